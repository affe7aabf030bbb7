#include "platform/desktop/journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/testing/temp_folder.h"

namespace rv::desktop {
namespace {

TEST(JournalEventRecorder, EachEventIsOneEntryWithItsTextFields) {
  rv::testing::TempFolder folder;
  Journal journal(folder.Path() / "journal.jsonl", "Ravelin31");
  JournalEventRecorder recorder(journal);

  recorder.Record("import.refresh", {{"topic", "T1"}, {"title", "Plan \"v2\"\r\nnext"}});
  recorder.Record("import.refresh.skipped", {});

  std::vector<nlohmann::json> entries = journal.Read();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (nlohmann::json{{"event", "import.refresh"},
                                        {"program", "Ravelin31"},
                                        {"topic", "T1"},
                                        {"title", "Plan \"v2\"\r\nnext"}}));
  EXPECT_EQ(entries[1]["event"], "import.refresh.skipped");
}

}  // namespace
}  // namespace rv::desktop
