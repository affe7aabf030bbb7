#include "linker/content.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linker/automation_objects.h"
#include "linker/import.h"
#include "linker/templates.h"
#include "linker/tests/content_support.h"
#include "shared/captions.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_sessions.h"
#include "shared/platform.h"

namespace rv::linker_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr const char* kMemoItems =
    "<item name='From'><text>CN=Jane Roe/O=Acme</text></item>"
    "<item name='SendTo'><textlist><text>CN=John Doe/OU=Sales/O=Acme</text>"
    "<text>CN=Ann Lee/O=Acme</text></textlist></item>"
    "<item name='PostedDate'><datetime>20261201T093000,00+02</datetime></item>";

class ContentImportTest : public ContentTest {};

TEST_F(ContentImportTest, MemoWithTwoAttachmentsGetsFilledMemoPageAndExtractedFiles) {
  PutDatabase(kServer, kProjectsPath,
              {{"Memo", Unid(1),
                TextItem("Subject", "Plan &amp; budget &lt;Q1&gt;") + kMemoItems +
                    RichTextWithAttachments("Body", {"Hello John,", "see the files."},
                                            {"plan.txt", "budget.csv"}) +
                    FileItem("plan.txt", "the plan") + FileItem("budget.csv", "a;b\n1;2\n")}});
  InstallTemplateSet();
  std::filesystem::path map_file = SaveMap("Projects.mmap");
  OpenDocument(Unid(1));

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(1));
  std::filesystem::path folder = map_file.parent_path() / "Projects" / Unid(1);
  EXPECT_EQ(ReadAll(folder / "plan.txt"), "the plan");
  EXPECT_EQ(ReadAll(folder / "budget.csv"), "a;b\n1;2\n");

  std::string notes = MapData().NotesXhtml(topics[0]);
  EXPECT_THAT(notes, HasSubstr("<a href=\"" + (folder / "plan.txt").string() +
                               "\"><span>plan.txt</span></a>"));
  EXPECT_THAT(notes, HasSubstr("<a href=\"" + (folder / "budget.csv").string() +
                               "\"><span>budget.csv</span></a>"));
  EXPECT_THAT(notes, HasSubstr("Plan &amp; budget &lt;Q1&gt;"));
  EXPECT_THAT(notes, HasSubstr("Jane Roe/Acme"));
  EXPECT_THAT(notes, HasSubstr("John Doe/Sales/Acme,Ann Lee/Acme"));
  EXPECT_THAT(notes, HasSubstr("12/01/2026"));
  EXPECT_THAT(notes, HasSubstr("Hello John,"));
  EXPECT_THAT(notes, HasSubstr("see the files."));
  EXPECT_FALSE(std::regex_search(notes, std::regex("@[A-Z]+@"))) << notes;
  EXPECT_THAT(ui_.messages, IsEmpty());
  // The template set no link of its own: the document link is still added.
  EXPECT_EQ(MapData().HyperlinkAddress(topics[0]),
            std::string("notes://Apps/") + kReplica + "//" + Unid(1));
}

TEST_F(ContentImportTest, TaskTemplateSetsTitleDatesAndPriority) {
  PutDatabase(
      kServer, kProjectsPath,
      {{"Task", Unid(2),
        TextItem("Subject", "Write the report") + DateItem("StartDate", "20261207") +
            DateItem("DueDate", "20261218") + NumberItem("Importance", "1") +
            TextListItem("Categories", {"Reports", "Q4"}) + RichTextItem("Body", {"Two pages."})}});
  InstallTemplateSet();
  OpenDocument(Unid(2));

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(1));
  std::shared_ptr<MindManagerTopic> topic = map_->TopicByGuid(topics[0]);
  EXPECT_EQ(topic->Text(), "Write the report");
  std::shared_ptr<MindManagerTask> task = topic->Task();
  EXPECT_EQ(task->StartDate(), MakeDate(2026, 12, 7));
  EXPECT_EQ(task->DueDate(), MakeDate(2026, 12, 18));
  EXPECT_EQ(task->Priority(), 1);
  EXPECT_EQ(task->Categories(), "Reports,Q4");
  std::string notes = MapData().NotesXhtml(topics[0]);
  EXPECT_THAT(notes, HasSubstr("Two pages."));
  EXPECT_THAT(notes, HasSubstr("12/18/2026"));
  EXPECT_THAT(ui_.messages, IsEmpty());
}

TEST_F(ContentImportTest, ReplyAndDocumentWithoutFormUseTheMemoFiles) {
  PutDatabase(kServer, kProjectsPath,
              {{"Reply", Unid(3), TextItem("Subject", "Re: plan")},
               {"", Unid(4), TextItem("Subject", "No form")}});
  PutTemplate("Memo.html", "<p>memo @S@</p>");
  PutTemplate("Memo.tsr", "F:S:Subject\r\n");
  PutTemplate("Default.html", "<p>default</p>");
  PutTemplate("Default.tsr", "F:S:Subject\r\n");
  for (const std::string& unid : {Unid(3), Unid(4)}) {
    SCOPED_TRACE(unid);
    std::shared_ptr<MindManagerTopic> topic = NewTopic();
    std::string subject = unid == Unid(3) ? "Re: plan" : "No form";
    EXPECT_EQ(ApplyTemplate(context_, Document(unid), topic), "<p>memo " + subject + "</p>");
  }
}

// ---------------------------------------------------------------- line kinds

class ApplyTemplateTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    PutDatabase(
        kServer, kProjectsPath,
        {{"Note", Unid(1),
          TextListItem("Subject", {"First line", "Second line"}) + NumberItem("Priority", "2") +
              TextItem("Word", "high") + DateItem("StartDate", "20261207") +
              TextItem("NoDate", "soon") + TextItem("Room", "A1") + TextItem("Location", "Berlin") +
              TextItem("Link", "https://example.com/x") + TextItem("Mail", "jane@example.com") +
              TextItem("Icons", "11, smile.ico,,5") +
              TextItem("Missing", "nothere.ico, ../programs/Icons/smile.ico") +
              TextItem("Holidays", "12/24/2026;12/25/2026") +
              TextItem("People", "CN=Ann Lee/O=Acme;CN=Bob Ray/O=Acme") +
              RichTextItem("Body", {"One", "Two"})}});
    std::filesystem::create_directories(IconsDir());
    std::ofstream(IconsDir() / "smile.ico") << "icon";
    topic_ = NewTopic("Topic");
  }

  // Runs a descriptor (lines joined by CR LF) with the page `html`.
  std::string Run(const std::vector<std::string>& lines, const std::string& html = "") {
    std::string descriptor;
    for (const std::string& line : lines) descriptor += line + "\r\n";
    PutTemplate("Note.tsr", descriptor);
    PutTemplate("Note.html", html);
    return ApplyTemplate(context_, Document(Unid(1)), topic_);
  }

  std::shared_ptr<MindManagerTopic> topic_;
};

TEST_F(ApplyTemplateTest, ErrorInThirdLineKeepsFirstTwoEffectsAndReports4012) {
  std::string html = Run({"M:SUBJECT:Subject:<br>", "M:PRIORITY:Priority", "ML:ICONS:999",
                          "M:COMPLETE:Priority", "F:X:Subject"},
                         "<p>@X@</p>");

  EXPECT_EQ(html, "");
  EXPECT_EQ(topic_->Text(), "First line\r\nSecond line");
  EXPECT_EQ(topic_->Task()->Priority(), 2);
  EXPECT_EQ(topic_->Task()->Complete(), 0);
  ASSERT_THAT(ui_.messages, SizeIs(1));
  EXPECT_THAT(ui_.messages[0].text, StartsWith("4012: \r\n"));
  EXPECT_GT(ui_.messages[0].text.size(), std::string("4012: \r\n").size());
  EXPECT_EQ(ui_.messages[0].style, mb::kExclamation);
  EXPECT_EQ(ui_.messages[0].title, "First line - First line\r\nSecond line");
}

TEST_F(ApplyTemplateTest, TopicTargets) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::function<void(MindManagerTopic&)> check;
  };
  const Case cases[] = {
      {"two-line title",
       {"M:Subject::<br>"},
       [](MindManagerTopic& t) { EXPECT_EQ(t.Text(), "First line\r\nSecond line"); }},
      {"values run together",
       {"M:Subject:"},
       [](MindManagerTopic& t) { EXPECT_EQ(t.Text(), "First lineSecond line"); }},
      {"title flag with R even for an empty value",
       {"M:SUBJECT:Nothing::R"},
       [](MindManagerTopic& t) {
         EXPECT_EQ(t.Text(), "Topic");
         EXPECT_TRUE(t.Title()->Flag());
       }},
      {"dates",
       {"M:STARTDATE:StartDate", "M:DUEDATE:NoDate"},
       [](MindManagerTopic& t) {
         EXPECT_EQ(t.Task()->StartDate(), MakeDate(2026, 12, 7));
         EXPECT_EQ(t.Task()->DueDate(), std::nullopt);
       }},
      {"priority numeric and not",
       {"M:PRIORITY:Priority", "M:PRIORITY:Word"},
       [](MindManagerTopic& t) { EXPECT_EQ(t.Task()->Priority(), 2); }},
      {"resources and categories",
       {"ML:RESOURCES:Ann<br>Bob", "ML:CATEGORIES:Room<br>Q4"},
       [](MindManagerTopic& t) {
         EXPECT_EQ(t.Task()->Resources(), "Ann,Bob");
         EXPECT_EQ(t.Task()->Categories(), "Room,Q4");
       }},
      {"mail address",
       {"M:MAILADDRESS:Mail"},
       [](MindManagerTopic& t) { EXPECT_EQ(t.Hyperlink()->Address(), "mailto:jane@example.com"); }},
      {"icons up to the first empty item",
       {"M:ICONS:Icons"},
       [&](MindManagerTopic& t) { EXPECT_THAT(MapData().Icons(t.Guid()), SizeIs(2)); }},
      {"icon files outside the icons folder are no icons",
       {"M:ICONS:Missing"},
       [&](MindManagerTopic& t) { EXPECT_THAT(MapData().Icons(t.Guid()), IsEmpty()); }},
      {"unknown target",
       {"M:NOWHERE:Subject"},
       [](MindManagerTopic& t) { EXPECT_EQ(t.Text(), "Topic"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    topic_ = NewTopic("Topic");
    Run(c.lines);
    c.check(*topic_);
  }
  EXPECT_THAT(ui_.messages, IsEmpty());
}

TEST_F(ApplyTemplateTest, HtmlLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* html;
    const char* expected;
  };
  const Case cases[] = {
      {"item values joined",
       {"F:S:Subject:<br>"},
       "<p>@S@</p>",
       "<p>First line<br>Second line</p>"},
      {"alternatives and blanks", {"F:R:Nothing,Room+Location:<space>"}, "@R@", "A1 Berlin"},
      {"rich text lines", {"F:B:Body:<br>"}, "@B@", "One<br>Two"},
      {"every occurrence", {"F:P:Priority"}, "@P@-@P@", "2-2"},
      {"case-sensitive names", {"F:p:Priority"}, "@P@", "@P@"},
      {"later line replaces again", {"FL:A:@B@", "F:B:Room"}, "@A@", "A1"},
      {"no placeholder, no error", {"D:BODY"}, "<p>none</p>", "<p>none</p>"},
      {"whole document rendered", {"D:DOC"}, "@DOC@", nullptr},
      {"after an empty line nothing runs", {"F:S:Room", "", "F:T:Room"}, "@S@@T@", "A1@T@"},
      {"unknown line kinds do nothing", {"X:S:Room", "f:S:Room"}, "@S@", "@S@"},
      {"document text is escaped",
       {"FL:S:a<b>", "F:T:Link"},
       "@S@ @T@",
       "a<b> https://example.com/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html = Run(c.lines, c.html);
    if (c.expected) {
      EXPECT_EQ(html, c.expected);
    } else {
      EXPECT_THAT(html, HasSubstr("Room: A1<br>"));
    }
  }
  EXPECT_THAT(ui_.messages, IsEmpty());
}

TEST_F(ApplyTemplateTest, DocumentMarkupCharactersBecomeEntities) {
  PutDatabase(kServer, kProjectsPath,
              {{"Note", Unid(1),
                TextItem("Subject", "Tom &amp; Jerry &lt;tom@example.com&gt;") +
                    TextListItem("Tags", {"a&lt;b", "c&amp;d"}) +
                    RichTextItem("Body", {"a &lt; b", "c &amp; d"})}});
  EXPECT_EQ(Run({"F:S:Subject", "F:B:Body:<br>"}, "@S@|@B@"),
            "Tom &amp; Jerry &lt;tom@example.com&gt;|a &lt; b<br>c &amp; d");

  // Each value is escaped on its own: the join text of field 4 is markup.
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"F:X:Tags:</li><li>", "<ul><li>a&lt;b</li><li>c&amp;d</li></ul>"},
      {"F:X:Body:</li><li>", "<ul><li>a &lt; b</li><li>c &amp; d</li></ul>"},
      {"F:X:Tags+Subject:<br/>",
       "<ul><li>a&lt;b<br/>c&amp;d<br/>Tom &amp; Jerry "
       "&lt;tom@example.com&gt;</li></ul>"},
      // Formulas and placeholders are the author's: nothing is escaped.
      {"FF:X:@\"<b>x</b>\"", "<ul><li><b>x</b></li></ul>"},
      {"FL:X:<i>x</i>", "<ul><li><i>x</i></li></ul>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run({c.line}, "<ul><li>@X@</li></ul>"), c.expected);
  }
  EXPECT_THAT(ui_.messages, IsEmpty());
}

TEST_F(ApplyTemplateTest, HyperlinkTargetsAndLinkBack) {
  struct Case {
    const char* name;
    std::string line;
    bool link_back;
    const char* address;  // nullptr: no hyperlink
  };
  const Case cases[] = {
      {"address", "ML|HYPERLINK|https://example.com/a", false, "https://example.com/a"},
      {"empty address keeps the flag", "ML|HYPERLINK|!!x", true, nullptr},
      {"H line", "H", false, nullptr},
      {"only a bare H", "HX", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    topic_ = NewTopic("Topic");
    context_.link_back = true;
    Run({":|", c.line});
    EXPECT_EQ(context_.link_back, c.link_back);
    if (c.address) {
      EXPECT_EQ(topic_->Hyperlink()->Address(), c.address);
    } else {
      EXPECT_FALSE(topic_->HasHyperlink());
    }
  }
  // A link to another topic of the map, by its identifier.
  std::shared_ptr<MindManagerTopic> other = NewTopic("Other");
  topic_ = NewTopic("Topic");
  Run({":|", "ML|HYPERLINK|https://example.com/b!!" + other->Guid() + "!!rest"});
  EXPECT_EQ(MapData().HyperlinkTarget(topic_->Guid()), other->Guid());
  // A link to the topic itself is not made.
  topic_ = NewTopic("Topic");
  Run({"ML:HYPERLINK:" + topic_->Guid()});
  EXPECT_FALSE(topic_->HasHyperlink());
}

TEST_F(ApplyTemplateTest, NotesOptionCarriesAcrossDocumentsOfTheRun) {
  context_.notes_option = "";
  Run({"O:notes:::R"});
  EXPECT_EQ(context_.notes_option, "R");
  Run({"F:S:Room"});
  EXPECT_EQ(context_.notes_option, "R");
  Run({"O:OTHER:::W"});
  EXPECT_EQ(context_.notes_option, "R");
}

TEST_F(ApplyTemplateTest, PropertyRows) {
  Run({"B:Priority:Priority", "B:Place:Room+Location:<space>:WEV"});
  std::shared_ptr<MindManagerPropertyContainer> container = topic_->PropertyContainer();
  ASSERT_EQ(container->Kind(), MindManagerPropertyContainer::kPropertyTable);
  EXPECT_TRUE(container->Shown());
  std::shared_ptr<MindManagerPropertyTable> table = container->Table();
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_TRUE(table->Row(1)->ReadOnly());
  EXPECT_TRUE(table->Row(1)->Flag());
  EXPECT_EQ(table->Row(2)->Value(), "A1 Berlin");
  EXPECT_FALSE(table->Row(2)->ReadOnly());
  EXPECT_FALSE(table->Row(2)->Flag());

  // An existing row is rewritten, not added again.
  Run({"BL:Priority:7<br>8"});
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->Value("Priority"), "7,8");
}

TEST_F(ApplyTemplateTest, PlannerHolidaysAppendToTheCentralTopicCalendar) {
  Run({"M:HOLIDAY_PTM:Holidays"});
  std::shared_ptr<MindManagerTopic> central = map_->CentralTopic();
  // 24 and 25 December 2026 as day serials.
  EXPECT_EQ(central->Attributes(kPlannerNamespaceUri)->Get("Calendar"), "0111110;46380;46381");
  Run({"ML:HOLIDAY_PTM:12/31/2026;;1/1/2027"});
  EXPECT_EQ(central->Attributes(kPlannerNamespaceUri)->Get("Calendar"),
            "0111110;46380;46381;46387");
  central->Attributes(kPlannerNamespaceUri)->Set("Calendar", "1111100");
  Run({"ML:HOLIDAY_PTM:no date"});
  EXPECT_EQ(central->Attributes(kPlannerNamespaceUri)->Get("Calendar"), "1111100");
  Run({"ML:HOLIDAY_PTM:1/1/2027"});
  EXPECT_EQ(central->Attributes(kPlannerNamespaceUri)->Get("Calendar"), "1111100;46388");
}

TEST_F(ApplyTemplateTest, MapResourcesAreFormattedNames) {
  context_.settings.ResName = "CN";
  Run({"M:RESOURCES_MMG:People"});
  std::shared_ptr<MindManagerResourceList> resources = map_->ResourceList();
  ASSERT_EQ(resources->Count(), 2);
  EXPECT_EQ(resources->Item(1), "Ann Lee");
  EXPECT_EQ(resources->Item(2), "Bob Ray");
  // Field 4 chooses the separator of the split.
  context_.settings.ResName = "A";
  Run({"ML:RESOURCES_MMG:CN=Cy Dee/O=Acme,CN=Di Eve/O=Acme:,"});
  ASSERT_EQ(resources->Count(), 4);
  EXPECT_EQ(resources->Item(4), "Di Eve/Acme");
}

TEST_F(ApplyTemplateTest, MessageLines) {
  context_.msgTitle = "Ravelin";
  Run({"ZL:Check:%0.M.SUBJECT%", "ZL::value", "ZL:Empty:%0.M.HYPERLINK%"});
  ASSERT_THAT(ui_.messages, SizeIs(2));
  EXPECT_EQ(ui_.messages[0].text, "Topic");
  EXPECT_EQ(ui_.messages[0].title, "Check");
  EXPECT_EQ(ui_.messages[0].style, mb::kOkOnly);
  EXPECT_EQ(ui_.messages[1].title, "Ravelin");
}

// ---------------------------------------------------------------- templates

TEST(DescriptorReaderTest, LinesFieldsAndSeparators) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::vector<std::string>> lines;  // prefix, name, source, separator, options
  };
  const Case cases[] = {
      {"five fields, the rest dropped", "F:A:B:C:D:E\r\n", {{"F", "A", "B", "C", "D"}}},
      {"source falls back to the name", "M:Subject\r\n", {{"M", "Subject", "Subject", "", ""}}},
      {"<space> in the join separator", "F:A:B:<space>-<space>\r\n", {{"F", "A", "B", " - ", ""}}},
      {"comments", "; F:X\r\nF:A\r\n", {{"F", "A", "A", "", ""}}},
      {"the first empty line ends", "F:A\r\n\r\nF:BODY\r\n", {{"F", "A", "A", "", ""}}},
      {"colon-hash separator",
       "::#\r\nF:#A:#B\r\n",
       {{":", "", "", "", ""}, {"F", "A", "B", "", ""}}},
      {"bar separator", ":|\r\nF|A|B:C\r\n", {{":", "", "", "", ""}, {"F", "A", "B:C", "", ""}}},
      {"semicolon separator makes comments",
       ":;\r\nF;A\r\n;F;B\r\n",
       {{":", "", "", "", ""}, {"F", "A", "A", "", ""}}},
      {"a lone colon keeps the separator",
       ":\r\nF:A\r\n",
       {{"", "", "", "", ""}, {"F", "A", "A", "", ""}}},
      {"bare line feeds end lines too",
       "F:A\nF:B",
       {{"F", "A", "A", "", ""}, {"F", "B", "B", "", ""}}},
      {"empty template", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DescriptorReader reader(c.text);
    DescriptorLine line;
    std::vector<std::vector<std::string>> read;
    while (reader.Next(line)) {
      read.push_back({line.prefix, line.name, line.source, line.separator, line.options});
    }
    EXPECT_EQ(read, c.lines);
  }
}

class LoadTemplateTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    PutDatabase(kServer, kProjectsPath,
                {{"Task", Unid(1), TextItem("Kind", "Appointment")},
                 {"Task", Unid(2), TextItem("FormTessera", "Person")},
                 {"../../secret", Unid(3), ""}});
  }
};

TEST_F(LoadTemplateTest, FileLookupOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      {"set: own file",
       {"Sales/Task.tsr", "Sales/Default.tsr", "Task.tsr"},
       "Sales",
       "Sales/Task.tsr"},
      {"set: its default", {"Sales/Default.tsr", "Task.tsr"}, "Sales", "Sales/Default.tsr"},
      {"set empty: own file, then default", {"Task.tsr", "Default.tsr"}, "Sales", "Task.tsr"},
      {"only the default", {"Default.tsr"}, "Sales", "Default.tsr"},
      {"no set", {"Sales/Task.tsr", "Default.tsr"}, "", "Default.tsr"},
      {"other case as Windows finds it", {"sales/task.TSR"}, "Sales", "sales/task.TSR"},
      {"a set name with path parts finds nothing", {"Task.tsr"}, "../XHTML", "Task.tsr"},
      {"nothing", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root_ / "programs" / "XHTML");
    for (const std::string& file : c.files) PutTemplate(file, file);
    context_.CMDocContentForm = c.set;
    EXPECT_EQ(LoadTemplate(context_, Document(Unid(1)), kDescriptorExtension, ""), c.expected);
  }
}

TEST_F(LoadTemplateTest, FormNameSources) {
  PutTemplate("Task.tsr", "task");
  PutTemplate("Person.tsr", "person");
  PutTemplate("Appointment.tsr", "appointment");
  PutTemplate("Default.tsr", "default");
  PutTemplate("Sales/Default.tsr", "sales");
  EXPECT_EQ(LoadTemplate(context_, Document(Unid(1)), kDescriptorExtension, ""), "task");
  EXPECT_EQ(LoadTemplate(context_, Document(Unid(2)), kDescriptorExtension, ""), "person");
  EXPECT_EQ(LoadTemplate(context_, Document(Unid(1)), kDescriptorExtension, "Person"), "person");

  // The profile names the form item, by name or by a formula, and the set.
  std::string profile =
      "<profiledocument name='RavelinPro'><item name='FormField'><text>@\"Ki\" + \"nd\"</text>"
      "</item><item name='FormPath'><text>Sales</text></item></profiledocument>";
  PutDatabase(kServer, kProjectsPath,
              {{"Task", Unid(1),
                TextItem("Kind", "Appointment") + "</document>" + profile +
                    "<document form='Task'><noteinfo noteid='990' unid='" + Unid(9) + "'/>"}});
  notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
  context_.platform.notes = notes_.get();
  context_.notes = NotesSessions();
  ASSERT_TRUE(OpenNotesSession(context_));
  EXPECT_EQ(TemplateFormName(context_, Document(Unid(1)), ""), "Appointment");
  // The set of the profile: no Appointment file there, so its default.
  EXPECT_EQ(LoadTemplate(context_, Document(Unid(1)), kDescriptorExtension, ""), "sales");
}

TEST_F(LoadTemplateTest, AFormNameWithPathPartsFallsBackToTheDefault) {
  // Files that such a name would reach if it became a path, or if only its
  // last part were taken.
  PutTemplate("Sales/Quote.tsr", "sales quote");
  PutTemplate("Quote.tsr", "quote");
  PutTemplate("Task.tsr", "task");
  PutTemplate("Task.tsrf", "task formula");
  PutTemplate("Default.tsr", "default");
  PutTemplate("Default.tsrf", "default formula");
  PutTemplate("Sets/Default.tsr", "set default");
  PutTemplate("Sets/Quote.tsr", "set quote");
  struct Case {
    const char* form;
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      {"Sales\\Quote", "", "default"},
      {"Sales/Quote", "", "default"},
      {"C:Quote", "", "default"},
      {"../../secret", "", "default"},
      {"Sales\\Quote", "Sets", "set default"},
      {"..\\Sets\\Quote", "Sets", "set default"},
  };
  std::vector<DxlDocument> documents;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    documents.push_back({cases[i].form, Unid(40 + static_cast<int>(i)), ""});
  }
  PutDatabase(kServer, kProjectsPath, documents);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string(cases[i].form) + " in '" + cases[i].set + "'");
    context_.CMDocContentForm = cases[i].set;
    EXPECT_EQ(
        LoadTemplate(context_, Document(Unid(40 + static_cast<int>(i))), kDescriptorExtension, ""),
        cases[i].expected);
  }
  // A formula file name given by a line, likewise.
  context_.CMDocContentForm = "";
  EXPECT_EQ(LoadTemplate(context_, Document(Unid(40)), kFormulaExtension, "..\\Task"),
            "default formula");
}

TEST_F(LoadTemplateTest, TemplatesAreReadAsUtf8OrWindows1252) {
  PutTemplate("Task.html", "\xEF\xBB\xBF<p>\xC3\xBC</p>");
  EXPECT_EQ(LoadTemplate(context_, Document(Unid(1)), kHtmlExtension, ""), "<p>\xC3\xBC</p>");
  PutTemplate("Task.html", "<p>\xFC</p>");
  EXPECT_EQ(LoadTemplate(context_, Document(Unid(1)), kHtmlExtension, ""), "<p>\xC3\xBC</p>");
}

TEST_F(LoadTemplateTest, FormulaValueFromTextOrFile) {
  PutTemplate("Twice.tsrf", "Kind + \"-\" + Kind");
  PutTemplate("List.tsrf", "\"a\" : \"b\" : \"%0.M.SUBJECT%\"");
  std::shared_ptr<MindManagerTopic> topic = NewTopic("Topic");
  EXPECT_EQ(FormulaValue(context_, " @Kind", "", Document(Unid(1)), topic), "Appointment");
  EXPECT_EQ(FormulaValue(context_, "Twice", "", Document(Unid(1)), topic),
            "Appointment-Appointment");
  EXPECT_EQ(FormulaValue(context_, "List", "; ", Document(Unid(1)), topic), "a; b; Topic");
  // A failing formula gives no value and no error.
  EXPECT_EQ(FormulaValue(context_, "@@Nonsense(", "", Document(Unid(1)), topic), "");
  EXPECT_EQ(FormulaValue(context_, "Missing", "", Document(Unid(1)), topic), "");
  // The COM channel switched off.
  context_.settings.COM = true;
  context_.notes.com_session.reset();
  context_.notes.com_initialised = false;
  EXPECT_EQ(FormulaValue(context_, "@Kind", "", Document(Unid(1)), topic), "");
}

}  // namespace
}  // namespace rv::linker_testing
