#include "platform/desktop/desktop_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>  // chmod
#include <sys/wait.h>  // waitpid

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/desktop/desktop_windows.h"
#include "platform/desktop/state_file.h"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;

class DesktopShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("rv-shell-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string ReadWhenThere(const fs::path& file) {
    for (int i = 0; i < 200 && !fs::exists(file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(file);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      if (text.find("END") != std::string::npos) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }

  fs::path dir_;
};

TEST(SplitParameters, BlanksSeparateAndQuotesGroup) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"/SILENT", {"/SILENT"}},
      {"  a \t b ", {"a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"; rm -rf / | x", {";", "rm", "-rf", "/", "|", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DesktopShell::SplitParameters(c.text), c.words);
  }
}

TEST_F(DesktopShellTest, StartsAProgramWithItsParametersAsArgumentsAndNoInterpreter) {
  fs::path out = dir_ / "args.txt";
  fs::path program = dir_ / "record";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << out.string()
           << ".part'\necho END >> '" << out.string() << ".part'\nmv '" << out.string()
           << ".part' '" << out.string() << "'\n";
  }
  ::chmod(program.c_str(), 0755);
  Journal journal(dir_ / "journal.jsonl", "test");
  DesktopShell shell(journal);
  long result =
      shell.Open({"open", program.string(), "/SILENT $(touch x);echo", "", ShowState::kNormal});
  EXPECT_GT(result, 32);
  std::string recorded = ReadWhenThere(out);
  EXPECT_EQ(recorded, "[/SILENT]\n[$(touch]\n[x);echo]\nEND\n");
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  auto entries = journal.Read();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["event"], "process_started");
  int status = 0;
  ::waitpid(entries[0]["pid"].get<int>(), &status, 0);
}

// A program started from here sees the changes this one gathered so far.
TEST_F(DesktopShellTest, AStartedProgramSeesTheGatheredChanges) {
  fs::path state = dir_ / "notes.ini";
  fs::path out = dir_ / "seen.txt";
  fs::path program = dir_ / "look";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\n{ cat '" << state.string() << "'; echo END; } > '" << out.string()
           << ".part'\nmv '" << out.string() << ".part' '" << out.string() << "'\n";
  }
  ::chmod(program.c_str(), 0755);
  Journal journal(dir_ / "journal.jsonl", "test");
  DesktopShell shell(journal);
  WriteGathering gathering;
  GatherStateFileUpdate(state, [](const std::optional<std::string>&) {
    return std::optional<std::string>("RVCommand=\n");
  });
  EXPECT_GT(shell.Open({"open", program.string(), "", "", ShowState::kNormal}), 32);
  EXPECT_EQ(ReadWhenThere(out), "RVCommand=\nEND\n");
  int status = 0;
  ::waitpid(journal.Read().at(0)["pid"].get<int>(), &status, 0);
}

TEST_F(DesktopShellTest, AddressesGoToTheirSchemeOrAreJournaled) {
  Journal journal(dir_ / "journal.jsonl", "test");
  DesktopShell shell(journal);
  std::string seen;
  shell.RegisterScheme("notes", [&](const std::string& address) {
    seen = address;
    return address.find("good") != std::string::npos;
  });
  EXPECT_GT(shell.Open({"open", "Notes://srv/good", "", "", ShowState::kNormal}), 32);
  EXPECT_EQ(seen, "Notes://srv/good");
  EXPECT_LE(shell.Open({"open", "notes://srv/bad", "", "", ShowState::kNormal}), 32);
  EXPECT_GT(shell.Open({"open", "mailto:support@ravelin.example", "", "", ShowState::kNormal}), 32);
  EXPECT_LE(shell.Open({"open", "gopher://x", "", "", ShowState::kNormal}), 32);
  EXPECT_LE(shell.Open({"open", (dir_ / "missing.exe").string(), "", "", ShowState::kNormal}), 32);
  auto entries = journal.Read();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0]["result"], "opened");
  EXPECT_EQ(entries[1]["result"], "failed");
  EXPECT_EQ(entries[2]["address"], "mailto:support@ravelin.example");
  EXPECT_EQ(entries[4]["result"], "file not found");
}

TEST_F(DesktopShellTest, HelpPagesAreJournaledAndClosedTogether) {
  Journal journal(dir_ / "journal.jsonl", "test");
  DesktopHelpViewer help(journal);
  fs::create_directories(dir_ / "Help");
  std::ofstream(dir_ / "Help" / "Err_2.htm") << "<html/>";
  help.ShowTopic((dir_ / "Ravelin.chm").string(), "Err_2.htm");
  help.ShowTopic((dir_ / "Ravelin.chm").string(), "../../etc/passwd");
  help.CloseAll();
  help.CloseAll();
  auto entries = journal.Read();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["found"], true);
  EXPECT_EQ(entries[1]["page"], (dir_ / "Help" / "passwd").string());
  EXPECT_EQ(entries[2]["event"], "help_closed");
}

class FakeProvider : public WindowProvider {
 public:
  explicit FakeProvider(std::vector<WindowInfo> windows) : windows_(std::move(windows)) {}
  std::vector<WindowInfo> Windows() override { return windows_; }
  bool ShowMaximized(WindowHandle w) override { return Own(w) && (++maximized, true); }
  bool SetForeground(WindowHandle w) override { return Own(w) && (++foreground, true); }
  int maximized = 0;
  int foreground = 0;

 private:
  bool Own(WindowHandle w) const {
    for (const auto& info : windows_) {
      if (info.handle == w) return true;
    }
    return false;
  }
  std::vector<WindowInfo> windows_;
};

TEST(DesktopWindows, ListsEveryProviderAndForwardsToTheOwner) {
  auto notes = std::make_shared<FakeProvider>(
      std::vector<WindowInfo>{{11, "SWT_Window0", "Inbox - IBM Lotus Notes"}});
  auto mm = std::make_shared<FakeProvider>(std::vector<WindowInfo>{{22, "MindManager", "Map1"}});
  DesktopWindows windows;
  windows.AddProvider(notes);
  windows.AddProvider(mm);
  ASSERT_EQ(windows.EnumerateTopLevel().size(), 2u);
  EXPECT_TRUE(windows.SetForeground(22));
  EXPECT_TRUE(windows.ShowMaximized(11));
  EXPECT_FALSE(windows.SetForeground(0));
  EXPECT_FALSE(windows.SetForeground(33));
  EXPECT_EQ(mm->foreground, 1);
  EXPECT_EQ(notes->maximized, 1);
  EXPECT_EQ(notes->foreground, 0);
}

}  // namespace
}  // namespace rv::desktop
