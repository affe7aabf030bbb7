// The back-end objects over a DXL database: views, items, attachments,
// profiles, outlines, and what is saved to the file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork

#include "platform/notes/dxl.h"
#include "platform/notes/objects.h"
#include "platform/notes/tests/notes_test_support.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"

namespace rv::notes {
namespace {

using testing::DataFile;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kMemo = "A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1";
constexpr const char* kLoose = "B2B2B2B2B2B2B2B2B2B2B2B2B2B2B2B2";

class DatabaseTest : public testing::NotesDesktopTest {
 protected:
  void SetUp() override {
    NotesDesktopTest::SetUp();
    mail_file_ = Import("mail.dxl", "mail/jdoe.nsf");
    mail_ = notes_->OpenDatabase("", "mail/jdoe.nsf");
    ASSERT_TRUE(mail_->IsOpen());
  }

  std::shared_ptr<DominoSession> Domino() {
    RunningClient();
    auto session = CreateDominoSession(*notes_);
    session->Initialize("");
    return session;
  }

  static std::vector<std::string> Unids(NotesView& view) {
    std::vector<std::string> unids;
    for (auto document = view.GetFirstDocument(); document;
         document = view.GetNextDocument(*document)) {
      unids.push_back(document->UniversalID().substr(0, 2));
    }
    return unids;
  }

  static std::vector<std::string> Unids(NotesDocumentCollection& collection) {
    std::vector<std::string> unids;
    for (int n = 1; n <= collection.Count(); ++n) {
      unids.push_back(collection.GetNthDocument(n)->UniversalID().substr(0, 2));
    }
    return unids;
  }

  std::filesystem::path mail_file_;
  std::shared_ptr<NotesDatabase> mail_;
};

TEST_F(DatabaseTest, DatabaseProperties) {
  EXPECT_EQ(mail_->Server(), "");
  EXPECT_EQ(mail_->FilePath(), "mail\\jdoe.nsf");
  // One spelling however the path was written; a full path outside the data
  // folder stays the file-system path it is.
  EXPECT_EQ(notes_->OpenDatabase("", " mail\\jdoe.nsf")->FilePath(), "mail\\jdoe.nsf");
  EXPECT_EQ(notes_->OpenDatabase("", "a/b/c.nsf")->FilePath(), "a\\b\\c.nsf");
  EXPECT_EQ(notes_->OpenDatabase("", mail_file_.string())->FilePath(), mail_file_.string());
  EXPECT_TRUE(notes_->OpenDatabase("", mail_file_.string())->IsOpen());
  EXPECT_EQ(mail_->ReplicaID(), "85256A38005F8BFC");
  EXPECT_EQ(mail_->Title(), "John Doe Mail");
  auto missing = notes_->OpenDatabase("", "nothing.nsf");
  EXPECT_FALSE(missing->IsOpen());
  EXPECT_FALSE(missing->Open());
  try {
    missing->ReplicaID();
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), notes_error::kDatabaseNotOpen);
  }
  EXPECT_THROW(notes_->OpenDatabase("", "../outside.nsf"), AutomationError);
}

TEST_F(DatabaseTest, ViewsSelectWithTheirFormulaAndSortByTheFirstSortedColumn) {
  struct Row {
    const char* view;
    std::vector<std::string> order;
  };
  const Row rows[] = {
      {"People", {"D4", "E5", "C3"}},                  // adams, Miller, Millerson: case ignored
      {"($People)", {"D4", "E5", "C3"}},               // by alias
      {"bypriority", {"B2", "E5", "A1", "C3", "D4"}},  // 5, 3, 2, 1, none last when descending
      {"Unsorted", {"A1", "B2"}},                      // file order
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.view);
    auto view = mail_->GetView(row.view);
    ASSERT_NE(view, nullptr);
    EXPECT_THAT(Unids(*view), ElementsAreArray(row.order));
  }
  auto people = mail_->GetView("People");
  EXPECT_EQ(people->Name(), "People");
  EXPECT_EQ(people->UniversalID(), "11111111111111111111111111111111");
  EXPECT_EQ(people->SelectionFormula(), "SELECT Form = \"Person\"");
  EXPECT_EQ(people->Parent()->FilePath(), "mail\\jdoe.nsf");
  EXPECT_EQ(mail_->GetView("No such view"), nullptr);
}

TEST_F(DatabaseTest, GetAllDocumentsByKeyExactAndPartial) {
  auto people = mail_->GetView("People");
  struct Row {
    Value key;
    bool exact;
    std::vector<std::string> found;
  };
  const Row rows[] = {
      {Value("Miller"), true, {"E5"}},
      {Value("Miller"), false, {"E5", "C3"}},
      {Value("mill"), false, {"E5", "C3"}},
      {Value("mill"), true, {}},
      {Value("ADAMS"), true, {"D4"}},
      {Value("Smith"), false, {}},
      {Value(3.0), true, {}},  // a number never matches a text column
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToText(row.key, locale_) + (row.exact ? " exact" : " partial"));
    auto found = people->GetAllDocumentsByKey(row.key, row.exact);
    EXPECT_THAT(Unids(*found), ElementsAreArray(row.found));
  }
  auto by_priority = mail_->GetView("ByPriority")->GetAllDocumentsByKey(Value(3), true);
  EXPECT_THAT(Unids(*by_priority), ElementsAre("E5"));
  // Walking a key collection as the location lookup does.
  auto collection = people->GetAllDocumentsByKey(Value("Mill"), false);
  auto first = collection->GetFirstDocument();
  ASSERT_NE(first, nullptr);
  auto second = collection->GetNextDocument(*first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->UniversalID().substr(0, 2), "C3");
  EXPECT_EQ(collection->GetNextDocument(*second), nullptr);
  EXPECT_EQ(collection->GetNthDocument(0), nullptr);
  EXPECT_EQ(collection->GetNthDocument(3), nullptr);
  try {
    mail_->GetView("Unsorted")->GetAllDocumentsByKey(Value("x"), false);
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), notes_error::kNotSorted);
  }
}

TEST_F(DatabaseTest, ItemValuesAsNotesGivesThem) {
  auto memo = mail_->GetDocumentByUNID(kMemo);
  EXPECT_EQ(memo->UniversalID(), kMemo);
  EXPECT_EQ(memo->NoteID(), "8F6");
  EXPECT_EQ(memo->GetItemValue("subject"), ValueList{Value("Quarterly figures")});
  EXPECT_EQ(memo->GetItemValue("Missing"), ValueList{Value("")});
  EXPECT_TRUE(memo->HasItem("SENDTO"));
  EXPECT_FALSE(memo->HasItem("Missing"));
  EXPECT_EQ(memo->GetFirstItem("Missing"), nullptr);
  auto send_to = memo->GetFirstItem("SendTo");
  EXPECT_EQ(send_to->Type(), notes_item_type::kNames);
  EXPECT_EQ(send_to->GetFormattedText(false, 0), "CN=John Doe/OU=Sales/O=Acme; CN=Jane Roe/O=Acme");
  std::vector<std::string> names;
  for (const auto& item : memo->Items()) names.push_back(item->Name());
  EXPECT_THAT(names, ElementsAre("Form", "Subject", "SendTo", "Categories", "Priority", "Sizes",
                                 "DueDate", "StartDate", "Reminders", "Body", "$FILE"));
  EXPECT_EQ(memo->ParentDatabase()->FilePath(), "mail\\jdoe.nsf");
  try {
    mail_->GetDocumentByUNID("0123456789ABCDEF0123456789ABCDEF");
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), notes_error::kInvalidUnid);
  }
  EXPECT_EQ(mail_->GetDocumentByID("8fe")->UniversalID().substr(0, 2), "C3");
  EXPECT_EQ(mail_->GetDocumentByID("12a")->GetItemValue("Form"), ValueList{Value("")});
  EXPECT_EQ(mail_->GetDocumentByID("fff"), nullptr);
}

TEST_F(DatabaseTest, RichTextIsWrappedAtTheLineLength) {
  auto body = mail_->GetDocumentByUNID(kMemo)->GetFirstItem("Body");
  ASSERT_EQ(body->Type(), notes_item_type::kRichText);
  EXPECT_EQ(body->GetFormattedText(false, 255),
            "The figures for the fourth quarter.\r\nSee the attached file.\r\nKind regards\r\n");
  EXPECT_EQ(body->GetFormattedText(false, 12),
            "The figures\r\nfor the\r\nfourth\r\nquarter.\r\nSee the\r\nattached\r\nfile.\r\nKind "
            "regards\r\n");
  EXPECT_EQ(WrapText("abcdefghij", 4, false), "abcd\r\nefgh\r\nij");
  EXPECT_EQ(WrapText("a\tb", 0, true), "ab");
  EXPECT_EQ(WrapText("\xC3\xA4\xC3\xB6\xC3\xBC", 2, false), "\xC3\xA4\xC3\xB6\r\n\xC3\xBC");
}

// Loaded values are read from the database's XML when first asked for:
// also through the document's own copy of its items once it changed, after
// the file was rewritten and loaded afresh, and when the changed document
// is saved with items nobody read (written as they were loaded).
TEST_F(DatabaseTest, ItemsNotYetReadSurviveChangesRewritesAndSaving) {
  const std::string body_text =
      "The figures for the fourth quarter.\r\nSee the attached file.\r\nKind regards\r\n";
  auto memo = mail_->GetDocumentByUNID(kMemo);
  memo->ReplaceItemValue("Status", {Value("Filed")});  // nothing of it read before
  // Saving another document rewrites the file; `memo` keeps the data it came from.
  mail_->GetDocumentByUNID(kLoose)->CopyToDatabase(*mail_);
  EXPECT_EQ(memo->GetItemValue("Form"), ValueList{Value("Memo")});
  EXPECT_EQ(memo->GetItemValue("Sizes"), (ValueList{Value(1.0), Value(2.5)}));
  auto body = std::dynamic_pointer_cast<NotesRichTextItem>(memo->GetFirstItem("Body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->Values(), ValueList{Value(body_text)});
  EXPECT_EQ(body->GetFormattedText(false, 0), body_text);
  ASSERT_EQ(body->EmbeddedObjects().size(), 1u);
  EXPECT_EQ(body->EmbeddedObjects()[0]->Source(), "figures.csv");

  auto domino = Domino();
  auto copy = domino->GetDatabase("", "archive/unread.nsf", true);
  ASSERT_NE(copy, nullptr);
  auto unread = mail_->GetDocumentByUNID(kMemo);
  unread->ReplaceItemValue("Status", {Value("Filed")});
  unread->CopyToDatabase(*copy);
  std::string saved = ReadFile(notes_->DatabaseFile("", "archive/unread.nsf"));
  EXPECT_THAT(saved, HasSubstr("<document form=\"Memo\">"));
  EXPECT_THAT(saved, HasSubstr("<item name=\"Reminders\">\n      <datetimelist>\n"
                               "        <datetime>20261222T120000,00+01</datetime>"));
  EXPECT_THAT(saved, HasSubstr("<created>\n        <datetime>20261220T080000,00+01</datetime>"));
  auto reread = FreshStandIn()->OpenDatabase("", "archive/unread.nsf")->GetDocumentByUNID(kMemo);
  EXPECT_EQ(reread->GetFirstItem("Body")->GetFormattedText(false, 0), body_text);
  EXPECT_EQ(reread->GetItemValue("Status"), ValueList{Value("Filed")});
  EXPECT_EQ(reread->GetItemValue("Form"), ValueList{Value("Memo")});
}

TEST_F(DatabaseTest, InMemoryChangesStayInMemory) {
  std::string before = ReadFile(mail_file_);
  auto memo = mail_->GetDocumentByUNID(kMemo);
  auto item = memo->ReplaceItemValue("Subject", {Value("Changed"), Value(2)});
  EXPECT_EQ(item->Type(), notes_item_type::kText);
  EXPECT_EQ(memo->GetItemValue("Subject"), (ValueList{Value("Changed"), Value(2.0)}));
  memo->ReplaceItemValue("Count", {Value(3)});
  EXPECT_EQ(memo->GetFirstItem("Count")->Type(), notes_item_type::kNumbers);
  memo->GetFirstItem("Categories")->Remove();
  EXPECT_FALSE(memo->HasItem("Categories"));
  auto fresh = mail_->GetDocumentByUNID(kMemo);
  EXPECT_EQ(fresh->GetItemValue("Subject"), ValueList{Value("Quarterly figures")});
  EXPECT_TRUE(fresh->HasItem("Categories"));
  EXPECT_EQ(ReadFile(mail_file_), before);
}

TEST_F(DatabaseTest, AttachmentsInRichTextAndInFileItems) {
  auto memo = mail_->GetDocumentByUNID(kMemo);
  EXPECT_TRUE(memo->HasEmbedded());
  EXPECT_TRUE(memo->EmbeddedObjects().empty());  // attachments are not among them
  auto body = std::dynamic_pointer_cast<NotesRichTextItem>(memo->GetFirstItem("Body"));
  ASSERT_NE(body, nullptr);
  auto objects = body->EmbeddedObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->Source(), "figures.csv");
  EXPECT_EQ(objects[0]->Type(), notes_object_type::kAttachment);
  std::filesystem::path target = root_ / "out";
  std::filesystem::create_directories(target);
  objects[0]->ExtractFile((target / "figures.csv").string());
  EXPECT_EQ(ReadFile(target / "figures.csv"), "a,b\n1,2\n");
  EXPECT_EQ(memo->GetAttachment("nothing.txt"), nullptr);
  EXPECT_FALSE(mail_->GetDocumentByUNID("C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3")->HasEmbedded());
}

TEST_F(DatabaseTest, FileItemLoopAndAnAttachmentNameThatWouldLeaveItsFolder) {
  // The attachment loop over "$FILE" items: read, extract, remove in memory,
  // then reload the document.
  auto loose = mail_->GetDocumentByUNID(kLoose);
  std::filesystem::path folder = root_ / "map" / "doc";
  std::filesystem::create_directories(folder);
  std::vector<std::string> found;
  while (auto item = loose->GetFirstItem("$FILE")) {
    std::string name = item->Values()[0].AsText();
    found.push_back(name);
    auto attachment = loose->GetAttachment(name);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->Source(), "../../escape.txt");
    attachment->ExtractFile((folder / attachment->Source()).string());
    item->Remove();
  }
  EXPECT_THAT(found, ElementsAre("../../escape.txt"));
  EXPECT_EQ(ReadFile(folder / "escape.txt"), "do not escape");
  EXPECT_FALSE(std::filesystem::exists(root_ / "escape.txt"));
  EXPECT_TRUE(mail_->GetDocumentByUNID(kLoose)->HasItem("$FILE"));
}

TEST_F(DatabaseTest, ProfileDocuments) {
  auto profile = mail_->GetProfileDocument("ravelinpro", "");
  EXPECT_EQ(profile->GetItemValue("FormField"), ValueList{Value("FormTessera")});
  auto missing = mail_->GetProfileDocument("Other", "");
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->HasItem("FormField"));
}

TEST_F(DatabaseTest, RenderToRTItemUsesTheFormWhenTheDatabaseHasIt) {
  auto target = mail_->CreateDocument();
  auto body = target->CreateRichTextItem("Body");
  auto memo = mail_->GetDocumentByUNID(kMemo);
  EXPECT_TRUE(memo->RenderToRTItem(*body));
  EXPECT_EQ(body->GetFormattedText(false, 255),
            "Subject: Quarterly figures\r\nTo: CN=John Doe/OU=Sales/O=Acme, CN=Jane Roe/O=Acme\r\n"
            "The figures for the fourth quarter.\r\nSee the attached file.\r\nKind regards\r\n");
  // Without a form of that name: the visible items.
  memo->ReplaceItemValue("Form", {Value("Unknown")});
  memo->RenderToRTItem(*body);
  EXPECT_THAT(body->GetFormattedText(false, 0), HasSubstr("Subject: Quarterly figures\r\n"));
  EXPECT_THAT(body->GetFormattedText(false, 0), HasSubstr("Priority: 2\r\n"));
  EXPECT_THAT(body->GetFormattedText(false, 0), ::testing::Not(HasSubstr("$FILE")));
}

TEST_F(DatabaseTest, CopyToDatabaseIsSavedAtomicallyAndReadByAnotherProcess) {
  auto domino = Domino();
  auto copy = domino->GetDatabase("", "archive/copy.nsf", true);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->IsOpen());
  auto memo = mail_->GetDocumentByUNID(kMemo);
  memo->ReplaceItemValue("Subject", {Value("Copied")});
  auto saved = memo->CopyToDatabase(*copy);
  EXPECT_EQ(saved->UniversalID(), kMemo);  // the target had no note of that ID
  EXPECT_EQ(saved->GetItemValue("Subject"), ValueList{Value("Copied")});
  // A second copy of the same document gets an ID of its own.
  auto again = memo->CopyToDatabase(*copy);
  EXPECT_NE(again->UniversalID(), kMemo);

  std::filesystem::path file = notes_->DatabaseFile("", "archive/copy.nsf");
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "copy.nsf" || name == "copy.nsf.lock") << name;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another process: nothing loaded, everything read from the file.
    int status = 1;
    try {
      auto other = FreshStandIn();
      auto document = other->OpenDatabase("", "archive/copy.nsf")->GetDocumentByUNID(kMemo);
      bool ok = document->GetItemValue("Subject") == ValueList{Value("Copied")} &&
                document->GetItemValue("Priority") == ValueList{Value(2.0)} &&
                document->GetFirstItem("SendTo")->Type() == notes_item_type::kNames &&
                document->GetAttachment("figures.csv") != nullptr &&
                std::abs(document->GetItemValue("DueDate")[0].AsDate().serial -
                         ParseDxlDateTime("20261224T093000,00+01")->serial) < 1e-6;
      status = ok ? 0 : 2;
    } catch (...) {
      status = 3;
    }
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The source database is unchanged.
  EXPECT_EQ(ReadFile(mail_file_), ReadFile(DataFile("mail.dxl")));
}

TEST_F(DatabaseTest, SavingIntoADamagedDatabaseLeavesItAsItWas) {
  auto domino = Domino();
  std::filesystem::path file = notes_->DatabaseFile("", "good.nsf");
  WriteFile(file, ReadFile(DataFile("plomino-dxlDatabase.xml")));
  auto good = domino->GetDatabase("", "good.nsf", false);
  ASSERT_TRUE(good->IsOpen());
  // Damaged by someone else after it was opened here.
  std::string damaged = ReadFile(DataFile("plomino-dxlDatabaseBadXML.xml"));
  WriteFile(file, damaged);
  try {
    mail_->GetDocumentByUNID(kMemo)->CopyToDatabase(*good);
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), notes_error::kBadDatabase);
    EXPECT_THAT(error.Description(), HasSubstr(file.string()));
    EXPECT_THAT(error.Description(), HasSubstr("line 15"));
  }
  EXPECT_EQ(ReadFile(file), damaged);
  // Opened fresh, the damaged file is the same clear error.
  EXPECT_THROW(FreshStandIn()->OpenDatabase("", "good.nsf"), AutomationError);
}

TEST_F(DatabaseTest, CreateOnFailCreatesOnlyWhenAsked) {
  auto domino = Domino();
  EXPECT_EQ(domino->GetDatabase("", "Notes65/Ravelin31.nsf", false), nullptr);
  EXPECT_FALSE(std::filesystem::exists(notes_->DatabaseFile("", "Notes65/Ravelin31.nsf")));
  auto created = domino->GetDatabase("", "Notes65/Ravelin31.nsf", true);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->IsOpen());
  EXPECT_EQ(created->ReplicaID().size(), 16u);
  EXPECT_EQ(created->GetView("($All)"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(notes_->DatabaseFile("", "Notes65/Ravelin31.nsf")));
}

TEST_F(DatabaseTest, DesignNotesAreFoundByNoteIdAndCopiedWhole) {
  auto domino = Domino();
  std::filesystem::path template_file = root_ / "programs" / "Notes65" / "Ravelin31.nsf";
  WriteFile(template_file,
            "<database xmlns='http://www.lotus.com/dxl'>\n"
            "<imageresource name='rv.gif'><noteinfo noteid='14e' "
            "unid='0000000000000000000000000000014E'/>"
            "<item name='$TITLE'><text>rv.gif</text></item><gif>R0lGODlhAQABAAAAACw=</gif>"
            "<item name='$Flags'><text>i</text></item></imageresource>\n</database>");
  auto templates = domino->GetDatabase("", template_file.string(), false);
  auto design = templates->GetDocumentByID("14E");
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(design->GetItemValue("$TITLE"), ValueList{Value("rv.gif")});
  EXPECT_EQ(templates->GetDocumentByID("146"), nullptr);
  design->CopyToDatabase(*mail_);
  std::string saved = ReadFile(mail_file_);
  EXPECT_THAT(saved, HasSubstr("<item name=\"$TITLE\">\n      <text>rv.gif</text>\n    </item>\n"
                               "    <gif>R0lGODlhAQABAAAAACw=</gif>\n    <item name=\"$Flags\">"));
  // The next free note ID (the outline holds 90e).
  auto again = FreshStandIn()->OpenDatabase("", "mail/jdoe.nsf")->GetDocumentByID("912");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->UniversalID(), "0000000000000000000000000000014E");
  EXPECT_EQ(again->GetItemValue("$Flags"), ValueList{Value("i")});
}

TEST_F(DatabaseTest, ServerDatabasesLiveInTheServersFolder) {
  Client([](ClientState& client) { client.servers = {"CN=Apps/O=Acme"}; });
  Import("mail.dxl", "apps/crm.nsf", "Apps/Acme");
  EXPECT_TRUE(std::filesystem::exists(paths_->NotesServers() / "Apps" / "apps" / "crm.nsf"));
  auto database = notes_->OpenDatabase("Apps", "apps/crm.nsf");
  ASSERT_TRUE(database->IsOpen());
  EXPECT_EQ(database->Server(), "CN=Apps/O=Acme");
  EXPECT_FALSE(notes_->OpenDatabase("Other", "apps/crm.nsf")->IsOpen());
  // The full name follows the client when it learns the server anew.
  Client([](ClientState& client) { client.servers = {"CN=Apps/OU=West/O=Acme"}; });
  EXPECT_EQ(database->Server(), "CN=Apps/OU=West/O=Acme");
}

TEST_F(DatabaseTest, OutlineEntriesAreCopiedRemovedAndSaved) {
  auto domino = Domino();
  std::filesystem::path template_file = root_ / "programs" / "Notes65" / "Ravelin31.nsf";
  WriteFile(template_file,
            "<database xmlns='http://www.lotus.com/dxl'><outline name='UserToolbar'>"
            "<outlineentry label='RVMM1031' level='0' type='action'><code event='onclick'>"
            "<formula>@Command([ToolsRunMacro])</formula></code></outlineentry>"
            "</outline></database>");
  auto bookmarks = domino->GetDatabase("", "mail/jdoe.nsf", false);
  auto templates = domino->GetDatabase("", template_file.string(), false);
  ASSERT_TRUE(templates->IsOpen());
  auto outline = bookmarks->GetOutline("UserToolbar");
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(bookmarks->GetOutline("Nothing"), nullptr);
  auto labels = [](NotesOutline& o) {
    std::vector<std::string> result;
    for (auto entry = o.GetFirst(); entry; entry = o.GetNext(*entry)) {
      result.push_back(entry->Label() + ":" + std::to_string(entry->Level()));
    }
    return result;
  };
  EXPECT_THAT(labels(*outline),
              ElementsAre("Toolbar:0", "Mail:1", "Calendar:1", "Second toolbar:0"));
  auto first = outline->GetFirst();
  auto calendar = outline->GetNext(*outline->GetNext(*first));
  auto source = templates->GetOutline("UserToolbar")->GetFirst();
  outline->AddEntry(*source, *calendar, true, false);
  outline->AddEntry(*source, *first, false, false);
  EXPECT_THAT(labels(*outline), ElementsAre("RVMM1031:0", "Toolbar:0", "Mail:1", "Calendar:1",
                                            "RVMM1031:1", "Second toolbar:0"));
  // A top-level entry goes with its children.
  outline->RemoveEntry(*outline->GetNext(*outline->GetFirst()));
  EXPECT_THAT(labels(*outline), ElementsAre("RVMM1031:0", "Second toolbar:0"));
  // Nothing is written before Save.
  EXPECT_EQ(ReadFile(mail_file_), ReadFile(DataFile("mail.dxl")));
  outline->Save();
  auto reread = FreshStandIn()->OpenDatabase("", "mail/jdoe.nsf")->GetOutline("UserToolbar");
  EXPECT_THAT(labels(*reread), ElementsAre("RVMM1031:0", "Second toolbar:0"));
  EXPECT_THAT(ReadFile(mail_file_), HasSubstr("@Command([ToolsRunMacro])"));
  // Documents and other design elements are still there.
  EXPECT_EQ(FreshStandIn()->OpenDatabase("", "mail/jdoe.nsf")->GetView("People")->UniversalID(),
            "11111111111111111111111111111111");
}

}  // namespace
}  // namespace rv::notes
