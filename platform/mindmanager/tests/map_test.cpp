// The map's own work: its XML saved whole at any size, its attributes set in
// runs, and its dates across the epoch.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mindmanager/map.h"
#include "platform/mindmanager/mmap_archive.h"
#include "shared/automation_error.h"
#include "shared/value.h"

namespace rv::mm {
namespace {

// A map's XML is streamed into the archive in blocks: maps on both sides of
// a block's size, and across several, come back byte for byte.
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

constexpr const char* kLink = "urn:example:link";
const std::string kCentral = "AAAAAAAAAAAAAAAAAAAAAA==";
const std::string kChild = "BBBBBBBBBBBBBBBBBBBBBA==";
const std::string kOther = "CCCCCCCCCCCCCCCCCCCCCA==";

// The central topic's element binds the link namespace through the map's
// declaration only; the child's binds it twice, the attribute under the
// second prefix; the third topic has no attributes yet.
Map Declarations() {
  return Map::FromDocumentXml(
      std::string("<ap:Map xmlns:ap=\"") + kApNamespace + "\" xmlns:cor=\"" + kCorNamespace +
      "\" xmlns:lnk=\"" + kLink + "\"><ap:OneTopic><ap:Topic OId=\"" + kCentral +
      "\"><cor:Custom Uri=\"" + kLink + "\" Index=\"0\" lnk:Doc=\"old\"/><ap:SubTopics>" +
      "<ap:Topic OId=\"" + kChild + "\"><cor:Custom Uri=\"" + kLink + "\" Index=\"0\" xmlns:a=\"" +
      kLink + "\" xmlns:b=\"" + kLink + "\" b:Doc=\"old\"/></ap:Topic><ap:Topic OId=\"" + kOther +
      "\"/></ap:SubTopics></ap:Topic></ap:OneTopic></ap:Map>");
}

std::vector<std::pair<std::string, std::string>> LinkAttributes(const Map& map,
                                                                const std::string& oid) {
  for (const auto& [uri, values] : map.AllAttributes(oid)) {
    if (uri == kLink) return values;
  }
  return {};
}

// Attributes set in runs on one topic and switching between topics, over
// elements whose namespace is bound in every way a file can bind it: each
// value lands once, where the namespace already names it.
TEST(MapAttributes, SetInRunsAndAcrossTopicsLandOnce) {
  Map map = Declarations();
  struct Step {
    std::string oid;
    const char* name;
    const char* value;
  };
  const Step steps[] = {
      {kCentral, "Doc", "one"},   {kCentral, "Doc", "two"}, {kCentral, "View", "v"},
      {kChild, "Doc", "three"},   {kChild, "Doc", "four"},  {kOther, "Doc", "five"},
      {kOther, "View", "w"},      {kOther, "Doc", "six"},   {"", "Level", "map"},
      {kCentral, "Doc", "seven"},
  };
  for (const Step& step : steps) map.SetAttribute(step.oid, kLink, step.name, step.value);
  using Values = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(LinkAttributes(map, kCentral), (Values{{"Doc", "seven"}, {"View", "v"}}));
  EXPECT_EQ(LinkAttributes(map, kChild), (Values{{"Doc", "four"}}));
  EXPECT_EQ(LinkAttributes(map, kOther), (Values{{"Doc", "six"}, {"View", "w"}}));
  EXPECT_EQ(map.Attribute("", kLink, "Level"), "map");
  std::string xml = map.DocumentXml();
  // The central topic's value stays under the map's prefix, the child's
  // under its second one: neither gets a declaration of its own.
  EXPECT_NE(xml.find("lnk:Doc=\"seven\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("b:Doc=\"four\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("a:Doc"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("cst0:Doc=\"seven\""), std::string::npos) << xml;
}

// A topic deleted and made again under the same OId right after its
// attributes were set gets its attributes on the new element.
TEST(MapAttributes, TopicMadeAgainGetsItsOwnElement) {
  Map map = Declarations();
  map.SetAttribute(kOther, kLink, "Doc", "before");
  map.DeleteTopic(kOther);
  map.AddSubTopic(kCentral, "again", kOther);
  map.SetAttribute(kOther, kLink, "Doc", "after");
  map.SetAttribute(kOther, kLink, "View", "v");
  using Values = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(LinkAttributes(map, kOther), (Values{{"Doc", "after"}, {"View", "v"}}));
}

// Texts the plain date reader takes and those it leaves to the full one
// read the same as ever.
TEST(MapDateTest, XsdTextsOfEveryShape) {
  struct Case {
    const char* xsd;
    bool valid;
    double serial;
  };
  const double noon = 45351.5;  // 2024-02-29T12:00:00
  const Case cases[] = {
      {"2024-02-29T12:00:00", true, noon},
      {"2024-02-29T12:00:00Z", true, noon},
      {"2024-02-29T12:00:00+02:00", true, noon},
      {"2024-02-29T12:00:00-05:00", true, noon},
      {"2024-02-29T12:00:00.75", true, noon},
      {"  2024-02-29T12:00:00 ", true, noon},
      {"2024-02-29", true, 45351.0},
      {"2024-02-29T24:00:00", true, 45352.0},
      {"2024-13-01T00:00:00", false, 0},
      {"2024-02-29T12:60:00", false, 0},
      {"0099-01-01", false, 0},
      {"2024-02-x9", false, 0},
      {"2024-02-29T12:00", true, noon},  // no seconds: left to the full reader
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xsd);
    std::optional<DateTime> read = XsdToDateTime(c.xsd);
    ASSERT_EQ(read.has_value(), c.valid);
    if (c.valid) {
      EXPECT_NEAR(read->serial, c.serial, 1e-9);
    }
  }
  EXPECT_EQ(DateTimeToXsd(DateTime{noon}), "2024-02-29T12:00:00");
  EXPECT_EQ(DateTimeToXsd(DateTime{45351.0 + 86399.6 / 86400.0}), "2024-03-01T00:00:00");
}

// A map saved with its XML streamed into the archive reads back the same,
// in an archive of the form it always had (no ZIP64 headers: version 2.0
// is needed to extract Document.xml, the first entry).
TEST(MapSave, StreamedXmlReadsBackInTheUsualArchive) {
  Map map = Map::Create("central");
  const std::string long_text(700 * 1024, 'x');  // several blocks of the stream
  for (int i = 0; i < 4; ++i) map.AddSubTopic(map.CentralTopic(), long_text + std::to_string(i));
  for (int i = 0; i < 2000; ++i) map.AddSubTopic(map.CentralTopic(), "topic " + std::to_string(i));
  std::string saved = map.Save();
  ASSERT_GT(saved.size(), 30u);
  ASSERT_EQ(saved.compare(0, 4, "PK\x03\x04"), 0);
  EXPECT_EQ(static_cast<unsigned char>(saved[4]) | static_cast<unsigned char>(saved[5]) << 8, 20);
  EXPECT_EQ(saved.compare(30, 12, "Document.xml"), 0);
  EXPECT_EQ(Map::Load(saved).DocumentXml(), map.DocumentXml());
}

// A writer that fails, or writes other than it announced, fails the build
// with its own error; nothing half written comes back.
TEST(MapSave, FailingXmlWriterFailsTheArchive) {
  MmapArchive archive = Map::Create("c").Archive();
  const std::string block(300 * 1024, 'a');
  struct Case {
    const char* name;
    std::uint64_t size;
    int blocks;
    bool throws;
    const char* message;
  };
  const Case cases[] = {
      {"throws after blocks", 10 * block.size(), 6, true, "disk gone"},
      {"throws at once", 100, 0, true, "disk gone"},
      {"writes less", 10 * block.size(), 3, false, "changed its size"},
      {"writes more", block.size(), 2, false, "changed its size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      archive.ToBytesStreaming(c.size, [&](const std::function<void(std::string_view)>& put) {
        for (int i = 0; i < c.blocks; ++i) put(block);
        if (c.throws) throw AutomationError(error_number::kFileAccess, "disk gone");
      });
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_NE(error.Description().find(c.message), std::string::npos) << error.Description();
    }
  }
}

}  // namespace
}  // namespace rv::mm
