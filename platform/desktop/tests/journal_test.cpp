#include "platform/desktop/journal.h"

#include <gtest/gtest.h>
#include <unistd.h>  // getpid

#include <filesystem>
#include <string>

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;

TEST(JournalEventRecorder, EachEventIsOneEntryWithItsTextFields) {
  fs::path dir = fs::temp_directory_path() / ("rv-journal-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Journal journal(dir / "journal.jsonl", "Ravelin31");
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
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rv::desktop
