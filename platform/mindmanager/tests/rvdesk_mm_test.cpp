#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/tests/mm_support.h"
#include "shared/testing/run_process.h"

namespace rv::mm {
namespace {

using testing::DataDir;
using testing::TempDesktop;
using CommandResult = rv::testing::ProcessResult;

// Runs the built rvdesk on a desktop, its errors in its output.
CommandResult Rvdesk(const TempDesktop& desktop, std::vector<std::string> args) {
  args.insert(args.begin(), {"--desktop", desktop.Paths().Root().string()});
  rv::testing::ProcessOptions options;
  options.stderr_to_stdout = true;
  return rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args, options);
}

class RvdeskMm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build makes rvdesk before this test: a missing one is a fault.
    ASSERT_TRUE(std::filesystem::exists(rv::testing::BuiltFile("tools/rvdesk/rvdesk")))
        << "rvdesk is not built in " << rv::testing::BuiltFile("").string();
    ASSERT_EQ(Rvdesk(desktop_, {"init"}).code, 0);
  }
  TempDesktop desktop_;
};

TEST_F(RvdeskMm, MapsRoundTripThroughTheCommands) {
  ASSERT_EQ(Rvdesk(desktop_, {"mm", "new", "Map1"}).code, 0);
  {
    // What a program run changes, through the interfaces.
    StandinApplication app(desktop_.Paths());
    auto central = app.ActiveDocument()->CentralTopic();
    auto child = central->AddSubTopic("Child");
    child->Attributes("http://ravelin.example/30")->Set("M6NType", "Notes");
    child->Task()->SetPriority(3);
    child->Icons()->AddStockIcon(1);
    child->Notes()->SetXhtml("<p>Hello<br>World</p>");
    child->CreateHyperlink("notes://S/R//U");
  }
  CommandResult select = Rvdesk(desktop_, {"mm", "select", "Central Topic/Child"});
  ASSERT_EQ(select.code, 0) << select.out;
  CommandResult show = Rvdesk(desktop_, {"--json", "mm", "show"});
  ASSERT_EQ(show.code, 0) << show.out;
  nlohmann::json map = nlohmann::json::parse(show.out);
  ASSERT_EQ(map["topics"].size(), 2u);
  const nlohmann::json& child = map["topics"][1];
  EXPECT_EQ(child["title"], "Child");
  EXPECT_EQ(map["selection"][0], child["id"]);
  EXPECT_EQ(child["attributes"]["http://ravelin.example/30"]["M6NType"], "Notes");
  EXPECT_EQ(child["task"]["priority"], 3);
  EXPECT_EQ(child["icons"][0], "urn:mindjet:SmileyHappy");
  EXPECT_EQ(child["notes"]["text"], "Hello\r\nWorld");
  EXPECT_EQ(child["hyperlink"]["address"], "notes://S/R//U");
  CommandResult plain = Rvdesk(desktop_, {"mm", "show"});
  EXPECT_NE(plain.out.find("  - Child  ["), std::string::npos) << plain.out;

  std::filesystem::path file = desktop_.Root() / "Saved.mmap";
  ASSERT_EQ(Rvdesk(desktop_, {"mm", "save", file.string()}).code, 0);
  TempDesktop other;
  ASSERT_EQ(Rvdesk(other, {"init"}).code, 0);
  ASSERT_EQ(Rvdesk(other, {"mm", "open", file.string(), "--read-only"}).code, 0);
  nlohmann::json reopened = nlohmann::json::parse(Rvdesk(other, {"--json", "mm", "show"}).out);
  EXPECT_TRUE(reopened["read_only"].get<bool>());
  EXPECT_EQ(reopened["topics"], map["topics"]);
  CommandResult picture = Rvdesk(other, {"mm", "picture", (other.Root() / "map.jpg").string(),
                                         "--topic", "Central Topic/Child"});
  EXPECT_EQ(picture.code, 0) << picture.out;
  EXPECT_TRUE(std::filesystem::file_size(other.Root() / "map.jpg") > 100);
}

TEST_F(RvdeskMm, OutlineShowsWhatAPersonReadsOfEachTopic) {
  // A file path stays whole however long it is (text lines are cut at 120).
  const std::string kLongPath = "/maps/" + std::string(150, 'd') + "/b.png";
  ASSERT_EQ(Rvdesk(desktop_, {"mm", "new", "Map1"}).code, 0);
  {
    StandinApplication app(desktop_.Paths());
    auto central = app.ActiveDocument()->CentralTopic();
    auto branch = central->AddSubTopic("Branch");
    branch->AddSubTopic("Plain");
    auto imported = branch->AddSubTopic("Memo");
    imported->Attributes("http://ravelin.example/30")->Set("M6NType", "Notes");
    imported->Task()->SetPriority(2);
    imported->Notes()->SetXhtml(
        "<p>Subject</p><table><tr><td>From</td><td>Paul</td></tr></table><p></p><p>Line 3</p>"
        "<p>Line 4</p><p><a href=\"/maps/x/a.txt\">a.txt</a> <a href=\"/maps/x/a.txt\">again</a>"
        "<a href=\"" +
        kLongPath + "\">long</a></p>");
    imported->CreateHyperlink("notes://S/R//U");
  }
  CommandResult outline = Rvdesk(desktop_, {"mm", "outline", "--notes-lines", "3"});
  ASSERT_EQ(outline.code, 0) << outline.out;
  EXPECT_EQ(outline.out,
            "- Central Topic\n"
            "  - Branch\n"
            "    - Plain\n"
            "    - Memo   [from Notes]\n"
            "        link    notes://S/R//U\n"
            "        task    priority 2\n"
            "        notes   Subject\n"
            "                From Paul\n"
            "                Line 3\n"
            "                (2 more lines)\n"
            "        file    /maps/x/a.txt\n"
            "        file    " +
                kLongPath + "\n");
  // A branch by its title path, starting at the left margin.
  CommandResult branch = Rvdesk(
      desktop_, {"mm", "outline", "--topic", "Central Topic/Branch/Memo", "--notes-lines", "0"});
  ASSERT_EQ(branch.code, 0) << branch.out;
  EXPECT_EQ(branch.out.rfind("- Memo   [from Notes]\n", 0), 0u) << branch.out;
  EXPECT_NE(branch.out.find("(5 more lines)"), std::string::npos) << branch.out;
  const std::vector<std::vector<std::string>> bad_lines = {
      {"mm", "outline", "--notes-lines", "-1"},
      {"mm", "outline", "--notes-lines"},
      {"mm", "outline", "x"},
      {"mm", "outline", "--topic", "Central Topic/None"}};
  for (const std::vector<std::string>& bad : bad_lines) {
    SCOPED_TRACE(::testing::PrintToString(bad));
    EXPECT_NE(Rvdesk(desktop_, bad).code, 0);
  }
}

TEST_F(RvdeskMm, AppSettingsAndErrors) {
  CommandResult app =
      Rvdesk(desktop_, {"--json", "mm", "app", "--installed", "no", "--version", "7.0.1"});
  ASSERT_EQ(app.code, 0) << app.out;
  EXPECT_EQ(nlohmann::json::parse(app.out)["version"], "7.0.1");
  StandinMindManagerFactory factory(desktop_.Paths());
  EXPECT_THROW(factory.CreateApplication(), AutomationError);
  CommandResult refused = Rvdesk(desktop_, {"mm", "new", "Map1"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find("not installed"), std::string::npos) << refused.out;
  ASSERT_EQ(Rvdesk(desktop_, {"mm", "app", "--installed", "yes"}).code, 0);
  EXPECT_EQ(factory.CreateApplication()->Version(), "7.0.1");
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"mm", "app", "--installed", "maybe"}, 2},
      {{"mm", "show"}, 1},  // no open map
      {{"mm", "open", "/nonexistent/map.mmap"}, 1},
      {{"mm", "select", "Nowhere"}, 1},
      {{"mm", "save"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(Rvdesk(desktop_, c.args).code, c.code);
    if (c.args[1] == "open") Rvdesk(desktop_, {"mm", "new", "Map2"});
  }
}

}  // namespace
}  // namespace rv::mm
