// The map's own work: its XML saved whole at any size, and its dates across the epoch.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/mindmanager/map.h"
#include "shared/value.h"

namespace rv::mm {
namespace {

// A map's XML is saved in blocks of a megabyte: maps on both sides of a
// block's size, and across several, come back byte for byte.
TEST(MapSave, DocumentXmlOfAnySizeComesBackWhole) {
  for (std::size_t topics : {0u, 1u, 2500u, 9000u}) {
    SCOPED_TRACE(topics);
    Map map = Map::Create("Central");
    for (std::size_t i = 0; i < topics; ++i) {
      map.AddSubTopic(map.CentralTopic(), "Topic " + std::to_string(i) + std::string(300, 'x'));
    }
    std::string xml = map.DocumentXml();
    Map again = Map::Load(map.Save());
    EXPECT_EQ(again.DocumentXml(), xml);
    EXPECT_EQ(again.TopicCount(), topics + 1);
  }
}

TEST(MapDateTest, XsdDatesAcrossTheEpoch) {
  struct Case {
    double serial;
    const char* xsd;
  };
  const Case cases[] = {
      {0.0, "1899-12-30T00:00:00"},       {1.5, "1899-12-31T12:00:00"},
      {-1.25, "1899-12-29T06:00:00"},     {-1.0, "1899-12-29T00:00:00"},
      {61.0, "1900-03-01T00:00:00"},      {45351.75, "2024-02-29T18:00:00"},
      {-109512.5, "1600-02-29T12:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xsd);
    EXPECT_EQ(DateTimeToXsd(DateTime{c.serial}), c.xsd);
    auto back = XsdToDateTime(c.xsd);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->serial, c.serial, 1e-9);
  }
  // 24:00 is the start of the next day, before the epoch too.
  EXPECT_NEAR(XsdToDateTime("1899-12-29T24:00:00")->serial, 0.0, 1e-9);
  EXPECT_NEAR(XsdToDateTime("2024-02-29T24:00:00")->serial, 45352.0, 1e-9);
}

}  // namespace
}  // namespace rv::mm
