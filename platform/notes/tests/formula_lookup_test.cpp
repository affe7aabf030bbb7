// Formulas that reach the desktop's databases: @DbLookup and @DbColumn over a
// view, @DbName, @Subject and @Author of the current document, and the
// @functions that need the Notes user interface.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/notes/tests/notes_test_support.h"
#include "shared/automation_error.h"
#include "shared/notes_component.h"

namespace rv::notes {
namespace {

using ::testing::HasSubstr;

constexpr const char* kMemo = "A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1";

class FormulaLookupTest : public testing::NotesDesktopTest {
 protected:
  void SetUp() override {
    NotesDesktopTest::SetUp();
    Import("mail.dxl", "mail/jdoe.nsf");
    Import("mail.dxl", "archive/old.nsf", "Hub/Acme");
    RunningClient();
    session_ = CreateDominoSession(*notes_);
    session_->Initialize("");
    mail_ = notes_->OpenDatabase("", "mail/jdoe.nsf");
    memo_ = mail_->GetDocumentByUNID(kMemo);
    ASSERT_NE(memo_, nullptr);
  }

  // The values as text, ";" between them; "ERROR: ..." for a formula error.
  std::string Run(const std::string& formula) {
    try {
      ValueList values = session_->Evaluate(formula, memo_.get());
      std::string out;
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ";";
        out += ToText(values[i], locale_);
      }
      return out;
    } catch (const AutomationError& error) {
      return std::string("ERROR: ") + error.what();
    }
  }

  std::shared_ptr<DominoSession> session_;
  std::shared_ptr<NotesDatabase> mail_;
  std::shared_ptr<NotesDocument> memo_;
};

TEST_F(FormulaLookupTest, DbLookupMatchesTheFirstSortedColumn) {
  struct Row {
    const char* formula;
    const char* expected;
  };
  const Row rows[] = {
      // The whole key, without regard to case; "" is the current database.
      {R"(@DbLookup("":"NoCache"; ""; "People"; "Miller"; 2))", "Tom"},
      {R"(@DbLookup(""; ""; "People"; "MILLER"; "FirstName"))", "Tom"},
      {R"f(@DbLookup("Notes":""; "":"mail/jdoe.nsf"; "($People)"; "adams"; 2))f", "Anna"},
      {R"(@DbLookup(""; ""; "People"; "Mill"; 2; [PARTIALMATCH]))", "Tom;Mary"},
      {R"(@DbLookup(""; ""; "People"; "Miller":"adams"; "FirstName"))", "Tom;Anna"},
      {R"(@DbLookup(""; ""; "People"; "adams"; 2; [RETURNDOCUMENTUNIQUEID]))",
       "D4D4D4D4D4D4D4D4D4D4D4D4D4D4D4D4"},
      {R"(@DbLookup(""; ""; "ByPriority"; 3; "LastName"))", "Miller"},
      {R"(@DbLookup(""; "Hub/Acme":"archive/old.nsf"; "People"; "Miller"; 2))", "Tom"},
      // A key that is not there is an error value; [FAILSILENT] makes it "".
      {R"(@DbLookup(""; ""; "People"; "Mill"; 2))", "ERROR: Notes error: Entry not found in index"},
      {R"(@IsError(@DbLookup(""; ""; "People"; "Smith"; 2)))", "1"},
      {R"(@DbLookup(""; ""; "People"; "Smith"; 2; [FAILSILENT]))", ""},
      {R"(@DbLookup(""; ""; "Unsorted"; "x"; 1))",
       "ERROR: Notes error: @DbLookup: the view Unsorted has no sorted column"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.formula);
    EXPECT_EQ(Run(row.formula), row.expected);
  }
}

TEST_F(FormulaLookupTest, DbColumnGivesAColumnInViewOrder) {
  EXPECT_EQ(Run(R"(@DbColumn(""; ""; "People"; 1))"), "adams;Miller;Millerson");
  EXPECT_EQ(Run(R"(@DbColumn("":"NoCache"; "":"mail/jdoe.nsf"; "People"; 2))"), "Anna;Tom;Mary");
  // A document without the item adds nothing to the column.
  EXPECT_EQ(Run(R"(@DbColumn(""; ""; "ByPriority"; 1))"), "5;3;2;1");
  // The reference's example of summing a view column.
  EXPECT_EQ(Run(R"(r := @DbColumn("":""; ""; "ByPriority"; 1); @Sum(r))"), "11");
  EXPECT_EQ(Run(R"(@Elements(@DbColumn(""; ""; "Unsorted"; 1)))"), "2");
  EXPECT_EQ(Run(R"(@DbColumn(""; ""; "People"; 3))"),
            "ERROR: Notes error: @DbColumn: the view has no column 3");
}

TEST_F(FormulaLookupTest, MissingDatabasesAndViewsAreErrorValues) {
  struct Row {
    const char* formula;
    const char* expected;
  };
  const Row rows[] = {
      {R"(@DbColumn(""; ""; "No such view"; 1))",
       "ERROR: Notes error: Cannot find view No such view"},
      {R"(@DbColumn(""; "":"nothing.nsf"; "People"; 1))",
       "ERROR: Notes error: Cannot open database nothing.nsf"},
      // Paths never leave the data folder.
      {R"(@DbColumn(""; "":"../outside.nsf"; "People"; 1))",
       "ERROR: Notes error: Cannot open database ../outside.nsf"},
      {R"(@DbColumn(""; "":"/etc/passwd"; "People"; 1))",
       "ERROR: Notes error: Cannot open database /etc/passwd"},
      {R"(@DbLookup(""; "Bad/../Name":"mail/jdoe.nsf"; "People"; "x"; 1))",
       "ERROR: Notes error: Cannot open database mail/jdoe.nsf"},
      {R"(@IsError(@DbColumn(""; "":"nothing.nsf"; "People"; 1)))", "1"},
      {R"(@DbColumn("ODBC":"NoCache"; "Oracle"; ""; ""; "MANUALS"; "PARTNO"; "":"Ascending"))",
       "ERROR: Notes error: @DbColumn with ODBC data sources cannot be evaluated here"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.formula);
    EXPECT_EQ(Run(row.formula), row.expected);
  }
}

TEST_F(FormulaLookupTest, TheCurrentDocumentAndDatabase) {
  // The file path as the database gives it (FilePath, with Notes' separator).
  EXPECT_EQ(Run("@DbName"), ";" + mail_->FilePath());
  EXPECT_EQ(Run("@DbTitle : @ReplicaID : @ServerName"), "John Doe Mail;85256A38005F8BFC;");
  EXPECT_EQ(Run("@Subject"), "Quarterly figures");
  EXPECT_EQ(Run(R"(@GetDocField("E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5"; "FirstName"))"), "Tom");
  EXPECT_EQ(Run(R"(@GetDocField("e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5"; "Priority") + 1)"), "4");
  EXPECT_EQ(Run(R"(@GetDocField("E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5E5"; "Nope"))"), "");
  EXPECT_EQ(Run(R"(@GetDocField("0000"; "Subject"))"), "");
  EXPECT_EQ(Run("@Author"), "");
  memo_->ReplaceItemValue("From", {Value("CN=John Doe/OU=Sales/O=Acme")});
  EXPECT_EQ(Run("@Author"), "John Doe/Sales/Acme");
  memo_->ReplaceItemValue("FromDomain", {Value("AcmeWest")});
  EXPECT_EQ(Run("@Author"), "John Doe/Sales/Acme@AcmeWest");
  auto archive = notes_->OpenDatabase("Hub/Acme", "archive/old.nsf");
  auto archived = archive->GetDocumentByUNID(kMemo);
  EXPECT_THAT(session_->Evaluate("@Implode(@DbName; \"!!\")", archived.get()),
              ::testing::ElementsAre(Value("CN=Hub/O=Acme!!" + archive->FilePath())));
  EXPECT_THAT(session_->Evaluate("@ServerName", archived.get()),
              ::testing::ElementsAre(Value("CN=Hub/O=Acme")));
  // An Authors item comes first, in the abbreviated form.
  testing::WriteFile(notes_->DatabaseFile("", "team.nsf"), R"(<?xml version='1.0'?>
<database xmlns='http://www.lotus.com/dxl' path='team.nsf' title='Team'>
<document form='Report'>
<noteinfo noteid='8f6' unid='C1C1C1C1C1C1C1C1C1C1C1C1C1C1C1C1'/>
<item name='From'><text>CN=Jane Roe/O=Acme</text></item>
<item name='DocAuthors' authors='true'><textlist><text>CN=Mary Tsen/OU=West/O=Acme</text><text>Joe</text></textlist></item>
</document>
</database>)");
  auto team = notes_->OpenDatabase("", "team.nsf");
  auto report = team->GetDocumentByUNID("C1C1C1C1C1C1C1C1C1C1C1C1C1C1C1C1");
  ASSERT_NE(report, nullptr);
  EXPECT_THAT(session_->Evaluate("@Author", report.get()),
              ::testing::ElementsAre(Value("Mary Tsen/West/Acme"), Value("Joe")));
  // The path @DbName gives finds the database again.
  EXPECT_EQ(Run(R"(@DbColumn(""; @DbName; "People"; 2))"), "Anna;Tom;Mary");
}

TEST_F(FormulaLookupTest, UserInterfaceFunctionsParseAndFailByName) {
  EXPECT_THAT(Run(R"(@Prompt([Ok]; "Title"; "Text"))"),
              HasSubstr("@Prompt needs the Notes user interface"));
  EXPECT_THAT(Run(R"(@PickList([Custom]; ""; "People"; "Title"; "Prompt"; 1))"),
              HasSubstr("@PickList needs the Notes user interface"));
  EXPECT_THAT(Run("@Command([FileSave])"), HasSubstr("@Command needs the Notes user interface"));
  EXPECT_THAT(Run("@If(@False; @Prompt([Ok]; \"a\"; \"b\"); \"not asked\")"), "not asked");
}

}  // namespace
}  // namespace rv::notes
