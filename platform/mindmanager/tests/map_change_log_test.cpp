// The changes log of a live document: its shared texts read as each change's own.

#include "platform/mindmanager/map_change_log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/mindmanager/map.h"

namespace rv::mm {
namespace {

// The log shares the topic and description texts between its changes; each
// change still reads as its own, also after a rebase keeps some of them.
TEST(MapChangeLogTest, SharedTextsReadAsTheirOwn) {
  MapChangeLog log;
  const std::pair<const char*, const char*> made[] = {{"t1", "title"},
                                                      {"t1", "attribute Doc"},
                                                      {"t2", "attribute Doc"},
                                                      {"", "author"},
                                                      {"t1", "title"}};
  int applied = 0;
  for (const auto& [topic, what] : made) {
    log.push_back({std::string(topic), std::string(what), [&applied](Map&) { ++applied; }});
  }
  ASSERT_EQ(log.size(), 5u);
  std::vector<std::pair<std::string, std::string>> read;
  std::vector<MapChange> kept;
  for (MapChange& change : log) {
    read.emplace_back(change.topic, change.what);
    if (!change.topic.empty()) kept.push_back(std::move(change));
  }
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{{"t1", "title"},
                                                                    {"t1", "attribute Doc"},
                                                                    {"t2", "attribute Doc"},
                                                                    {"", "author"},
                                                                    {"t1", "title"}}));
  log = std::move(kept);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log.back().topic, std::string("t1"));
  EXPECT_EQ(log.back().what, std::string("title"));
  Map map = Map::Create("c");
  for (MapChange& change : log) change.apply(map);
  EXPECT_EQ(applied, 4);
  log.clear();
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace rv::mm
