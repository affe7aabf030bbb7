#include "platform/windows/windows_ui.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui_headless/headless_renderer.h"
#include "platform/windows/win32.h"
#include "shared/testing/temp_folder.h"

namespace rv::win {
namespace {

// RAVELIN_UI for the time of one case.
class UiVariable {
 public:
  explicit UiVariable(const wchar_t* value) { ::SetEnvironmentVariableW(L"RAVELIN_UI", value); }
  ~UiVariable() { ::SetEnvironmentVariableW(L"RAVELIN_UI", L"headless"); }
  UiVariable(const UiVariable&) = delete;
  UiVariable& operator=(const UiVariable&) = delete;
};

TEST(WindowsUi, RavelinUiChoosesHeadlessOtherwiseTheWin32Dialogs) {
  struct Case {
    const wchar_t* value;
    const char* renderer;
  } cases[] = {{L"headless", "headless"},
               {nullptr, "win32"},
               {L"", "win32"},
               {L"win32", "win32"},
               {L"qt", "win32"}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.renderer);
    UiVariable variable(row.value);
    WindowsUi ui;
    EXPECT_EQ(ui.RendererName(), row.renderer);
  }
}

std::vector<nlohmann::json> JournalLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(WindowsUi, AProgressWindowIsJournaledWhenItOpensAndCloses) {
  testing::TempFolder folder;
  std::filesystem::path journal = folder.Path() / "journal.jsonl";
  desktop::UiScript script = desktop::UiScript::Parse(
      R"([{"progress": "cancel", "after": 3, "match": "Importing"}])", "script");
  WindowsUi ui(std::make_unique<desktop::HeadlessRenderer>(std::move(script)), journal);
  {
    std::unique_ptr<ProgressWindow> progress =
        ui.OpenProgress("Ravelin", "Importing document 1 of 60", "Abbrechen", 60);
    ASSERT_NE(progress, nullptr);
    for (int done = 1; done <= 3; ++done) {
      progress->Update(done, "Importing document " + std::to_string(done + 1) + " of 60");
    }
    EXPECT_TRUE(progress->CancelRequested());
    // One line when it opens; none per step.
    EXPECT_EQ(JournalLines(journal).size(), 1u);
  }
  std::vector<nlohmann::json> lines = JournalLines(journal);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "progress");
  EXPECT_EQ(lines[0]["state"], "open");
  EXPECT_EQ(lines[0]["total"], 60);
  EXPECT_EQ(lines[1]["state"], "closed");
  EXPECT_EQ(lines[1]["done"], 3);
  EXPECT_EQ(lines[1]["text"], "Importing document 4 of 60");
  EXPECT_EQ(lines[1]["cancelled"], true);
}

}  // namespace
}  // namespace rv::win
