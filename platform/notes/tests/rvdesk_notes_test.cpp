// rvdesk's notes commands end to end: import a DXL export, list and show
// what it holds, select documents in a view and see them as the client's
// selection from another process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/notes/tests/notes_test_support.h"
#include "shared/notes_component.h"
#include "shared/testing/run_process.h"

namespace rv::notes {
namespace {

using testing::DataFile;
using ::testing::HasSubstr;

struct Outcome {
  int status = -1;
  std::string out;
};

class RvdeskNotesTest : public testing::NotesDesktopTest {
 protected:
  void SetUp() override {
    testing::NotesDesktopTest::SetUp();
    ASSERT_EQ(Rvdesk({"init"}).status, 0);
  }

  // Runs rvdesk on the test desktop; no shell is involved.
  Outcome Rvdesk(std::vector<std::string> args) {
    args.insert(args.begin(), {"--desktop", root_.string()});
    rv::testing::ProcessResult run =
        rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args);
    return {run.code, run.out};
  }
};

TEST_F(RvdeskNotesTest, ImportedExportIsListedAndShownAsTheFileHoldsIt) {
  Outcome import = Rvdesk({"notes", "import", DataFile("mail.dxl").string()});
  ASSERT_EQ(import.status, 0);
  EXPECT_EQ(import.out, "imported mail/jdoe.nsf: 5 documents, 3 views\n");

  Outcome docs = Rvdesk({"--json", "notes", "docs", "mail/jdoe.nsf", "--view", "People"});
  ASSERT_EQ(docs.status, 0);
  auto listed = nlohmann::json::parse(docs.out);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["unid"], "D4D4D4D4D4D4D4D4D4D4D4D4D4D4D4D4");
  EXPECT_EQ(listed[0]["form"], "Person");

  Outcome show =
      Rvdesk({"--json", "notes", "show", "mail/jdoe.nsf", "A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1"});
  ASSERT_EQ(show.status, 0);
  auto document = nlohmann::json::parse(show.out);
  std::map<std::string, nlohmann::json> items;
  for (const auto& item : document["items"]) items[item["name"]] = item;
  EXPECT_EQ(items["SendTo"]["type"], "names");
  EXPECT_EQ(items["SendTo"]["values"],
            nlohmann::json({"CN=John Doe/OU=Sales/O=Acme", "CN=Jane Roe/O=Acme"}));
  EXPECT_EQ(items["Categories"]["type"], "textlist");
  EXPECT_EQ(items["Priority"]["values"], nlohmann::json({2.0}));
  EXPECT_EQ(items["Sizes"]["type"], "numberlist");
  EXPECT_EQ(items["DueDate"]["values"], nlohmann::json({"20261224T103000,00+02"}));
  EXPECT_EQ(items["Reminders"]["type"], "datetimelist");
  EXPECT_EQ(items["Body"]["type"], "richtext");
  EXPECT_THAT(items["Body"]["text"].get<std::string>(), HasSubstr("See the attached file."));
  EXPECT_EQ(items["Body"]["objects"][0]["source"], "figures.csv");
  EXPECT_EQ(items["$FILE"]["type"], "attachment");
  EXPECT_EQ(items["$FILE"]["source"], "figures.csv");

  Outcome text = Rvdesk({"notes", "show", "mail/jdoe.nsf", "A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1"});
  EXPECT_THAT(text.out, HasSubstr("Sizes (numberlist): 1; 2.5\n"));
  EXPECT_THAT(text.out, HasSubstr("  [attachment figures.csv]\n"));
}

TEST_F(RvdeskNotesTest, SelectionIsWhatTheNextProgramSees) {
  ASSERT_EQ(
      Rvdesk({"notes", "import", DataFile("mail.dxl").string(), "--as", "mail/jdoe.nsf"}).status,
      0);
  ASSERT_EQ(Rvdesk({"notes", "client", "--running", "yes", "--user", "John Doe/Sales/Acme"}).status,
            0);
  ASSERT_EQ(Rvdesk({"notes", "select", "mail/jdoe.nsf", "People",
                    "E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5", "C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3"})
                .status,
            0);
  auto workspace = CreateNotesUIWorkspace(*FreshStandIn());
  auto view = workspace->CURRENTVIEW();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->VIEWNAME(), "People");
  auto selected = view->Documents();
  ASSERT_EQ(selected->Count(), 2);
  EXPECT_EQ(selected->GetNthDocument(1)->UniversalID(), "E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5");
  EXPECT_EQ(workspace->CURRENTDOCUMENT(), nullptr);

  ASSERT_EQ(Rvdesk({"notes", "open", "mail/jdoe.nsf", "A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1"}).status,
            0);
  EXPECT_EQ(CreateNotesUIWorkspace(*FreshStandIn())
                ->CURRENTDOCUMENT()
                ->Document()
                ->GetItemValue("Subject"),
            ValueList{Value("Quarterly figures")});
  ASSERT_EQ(Rvdesk({"notes", "close"}).status, 0);
  EXPECT_EQ(CreateNotesUIWorkspace(*FreshStandIn())->CURRENTDOCUMENT(), nullptr);
  // Unknown documents and views are refused and change nothing.
  EXPECT_EQ(Rvdesk({"notes", "select", "mail/jdoe.nsf", "Nope"}).status, 1);
  EXPECT_EQ(Rvdesk({"notes", "open", "mail/jdoe.nsf", "0123456789ABCDEF0123456789ABCDEF"}).status,
            1);
  EXPECT_EQ(CreateNotesUIWorkspace(*FreshStandIn())->CURRENTVIEW()->VIEWNAME(), "People");
}

TEST_F(RvdeskNotesTest, ClientEnvironmentAndBadInput) {
  Outcome client = Rvdesk({"--json", "notes", "client", "--running", "yes", "--com", "yes",
                           "--password", "pw", "--build", "450"});
  ASSERT_EQ(client.status, 0);
  auto state = nlohmann::json::parse(client.out);
  EXPECT_EQ(state["build"], 450);
  EXPECT_EQ(state["password"], true);
  EXPECT_THAT(testing::ReadFile(paths_->NotesClient()), ::testing::Not(HasSubstr("\"pw\"")));
  EXPECT_EQ(state["share_password"], false);
  Outcome shared = Rvdesk({"--json", "notes", "client", "--share-password", "yes"});
  ASSERT_EQ(shared.status, 0);
  EXPECT_EQ(nlohmann::json::parse(shared.out)["share_password"], true);
  EXPECT_TRUE(ReadClientState(paths_->NotesClient()).share_password);
  EXPECT_EQ(Rvdesk({"notes", "client", "--share-password", "sometimes"}).status, 2);
  EXPECT_TRUE(ReadClientState(paths_->NotesClient()).share_password);
  EXPECT_EQ(Rvdesk({"notes", "client", "--running", "maybe"}).status, 2);
  EXPECT_EQ(Rvdesk({"notes", "client", "--build", "12x"}).status, 2);

  ASSERT_EQ(Rvdesk({"notes", "env", "set", "$RVCommand", "OPEN"}).status, 0);
  EXPECT_EQ(Rvdesk({"notes", "env", "get", "$rvcommand"}).out, "OPEN\n");
  EXPECT_EQ(Rvdesk({"notes", "env", "get", "Missing"}).status, 1);

  // A damaged export is refused and nothing is written.
  EXPECT_EQ(Rvdesk({"notes", "import", DataFile("plomino-dxlDatabaseBadDXL.xml").string(), "--as",
                    "bad.nsf"})
                .status,
            1);
  EXPECT_FALSE(std::filesystem::exists(notes_->DatabaseFile("", "bad.nsf")));
  // Server databases and the server's full name.
  ASSERT_EQ(Rvdesk({"notes", "import", DataFile("mail.dxl").string(), "--as", "crm.nsf", "--server",
                    "CN=Apps/O=Acme"})
                .status,
            0);
  EXPECT_EQ(FreshStandIn()->OpenDatabase("Apps", "crm.nsf")->Server(), "CN=Apps/O=Acme");
  EXPECT_EQ(Rvdesk({"notes", "docs", "crm.nsf"}).status, 1);  // not local
}

TEST_F(RvdeskNotesTest, ImportKeepsEveryDatabaseInsideTheDataFolder) {
  // The export names where it goes; a path that is absolute or climbs out
  // would overwrite a file anywhere. `--as` follows the same rule.
  std::string mail = testing::ReadFile(DataFile("mail.dxl"));
  std::filesystem::path victim = root_.parent_path() / ("victim-" + root_.filename().string());
  struct Case {
    const char* name;
    std::string dxl_path;
    std::vector<std::string> options;
    bool accepted;
  };
  const Case cases[] = {
      {"absolute in the export", victim.string(), {}, false},
      {"climbing in the export", "../" + victim.filename().string(), {}, false},
      {"backslashes climbing", "..\\..\\" + victim.filename().string(), {}, false},
      {"drive letter", "C:\\Windows\\win.nsf", {}, false},
      {"absolute --as", "mail/jdoe.nsf", {"--as", victim.string()}, false},
      {"climbing --as", "mail/jdoe.nsf", {"--as", "mail/../../x.nsf"}, false},
      {"climbing on a server", "mail/jdoe.nsf", {"--as", "../x.nsf", "--server", "Apps"}, false},
      {"folder inside", "archive/2024/old.nsf", {}, true},
      {"dot part inside", "mail/jdoe.nsf", {"--as", "./mail/./copy.nsf"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dxl = mail;
    std::string from = "path='mail/jdoe.nsf'";
    dxl.replace(dxl.find(from), from.size(), "path='" + c.dxl_path + "'");
    std::filesystem::path file = root_ / "export.dxl";
    std::ofstream(file, std::ios::binary) << dxl;
    std::vector<std::string> args = {"notes", "import", file.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.begin(), {"--desktop", root_.string()});
    rv::testing::ProcessResult run =
        rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args);
    EXPECT_EQ(run.code, c.accepted ? 0 : 1) << run.err;
    if (!c.accepted) {
      EXPECT_THAT(run.err, HasSubstr("is absolute or leaves the data folder"));
    }
    EXPECT_FALSE(std::filesystem::exists(victim));
  }
  EXPECT_TRUE(std::filesystem::exists(paths_->NotesData() / "archive/2024/old.nsf"));
  EXPECT_TRUE(std::filesystem::exists(paths_->NotesData() / "mail/copy.nsf"));
}

}  // namespace
}  // namespace rv::notes
