#include "linker/import.h"

#include <cstdio>  // snprintf
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linker/tests/desktop_support.h"
#include "shared/automation_error.h"
#include "shared/captions.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_component.h"
#include "shared/notes_sessions.h"

namespace rv::linker_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::SizeIs;

using Attributes = std::vector<std::pair<std::string, std::string>>;

Attributes BindingAttributes(const std::string& view, const std::string& unid,
                             const std::string& end_field, const std::string& doc_content) {
  return {{"M6NType", "Notes"},
          {"Server", kServer},
          {"Path", kProjectsPath},
          {"ReplicaID", kReplica},
          {"View", view},
          {"Doc", unid},
          {"Type", "NEW"},
          {"CMRessourceField", ""},
          {"CMCategoryField", "Categories"},
          {"CMSubjectField", "Subject"},
          {"CMStartField", "StartDate"},
          {"CMEndField", end_field},
          {"CMCompleteField", ""},
          {"CMPrioField", "Priority"},
          {"CMIconField", ""},
          {"CMDocContent", doc_content},
          {"CMDocContentForm", ""},
          {"CMWithoutLinks", "0"}};
}

std::string DocumentLink(const std::string& unid) {
  return std::string("notes://Apps/") + kReplica + "//" + unid;
}

class ImportTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    PutDatabase(
        kServer, kProjectsPath,
        {
            {"Memo", Unid(1),
             TextItem("Subject", "Budget review") + TextListItem("Categories", {"Finance", "Q4"}) +
                 NumberItem("Priority", "2") + DateItem("StartDate", "20261201") +
                 DateItem("DueDate", "20261215") + DateItem("EndDate", "20261220")},
            {"Memo", Unid(2),
             TextItem("RavelinSubject", "Preferred title") + DateItem("EndDate", "20261230")},
            {"Person", Unid(3), TextItem("FirstName", "") + TextItem("LastName", "Miller")},
            {"Memo", Unid(4), TextItem("Body", "no title items")},
            {"", Unid(5), TextItem("Subject", "Open but without form")},
        });
  }
};

TEST_F(ImportTest, SelectedDocumentsBecomeSubtopicsInSelectionOrder) {
  SelectInView({Unid(3), Unid(1), Unid(4)});

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(3));
  EXPECT_EQ(MapData().Text(topics[0]), "Miller");
  EXPECT_EQ(MapData().Text(topics[1]), "Budget review");
  EXPECT_EQ(MapData().Text(topics[2]), "Memo: " + Unid(4));

  const std::string unids[] = {Unid(3), Unid(1), Unid(4)};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(unids[i]);
    // The first document keeps the end field of the settings (none); the
    // third keeps the second's choice, having no date of its own.
    EXPECT_EQ(LinkAttributes(topics[i]),
              BindingAttributes("Projects", unids[i], i == 0 ? "" : "DueDate", ""));
    EXPECT_EQ(MapData().HyperlinkAddress(topics[i]), DocumentLink(unids[i]));
  }

  mm::TaskFields task = MapData().Task(topics[1]);
  EXPECT_EQ(task.start, MakeDate(2026, 12, 1));
  EXPECT_EQ(task.due, MakeDate(2026, 12, 15));  // DueDate wins over EndDate
  EXPECT_EQ(task.priority, 2);
  EXPECT_EQ(task.categories, "Finance,Q4");
  EXPECT_EQ(MapData().Task(topics[0]).priority, 0);
  EXPECT_THAT(ui_.messages, IsEmpty());
  EXPECT_THAT(ui_.progress, IsEmpty());  // three documents need no progress window
  EXPECT_FALSE(context_.error_reported);
}

// A backend's call count that moves on by a fixed step each time it is read.
class SteppingCallCount : public AutomationCallCount {
 public:
  long NotesCalls() const override { return notes_ += 7; }
  long MindManagerCalls() const override { return mindmanager_ += 3; }

 private:
  mutable long notes_ = 0;
  mutable long mindmanager_ = 0;
};

TEST_F(ImportTest, WithRavelinDebugEachImportedDocumentReportsItsCallsToStderr) {
  SteppingCallCount count;
  rv::testing::FakeEnvironment environment;
  context_.platform.call_count = &count;
  context_.platform.environment = &environment;
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    if (debug) environment.variables["RAVELIN_DEBUG"] = "1";
    SelectInView({Unid(3), Unid(1)});
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(ImportNotesDocuments(context_));
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, debug ? "import: document 1: 7 Notes calls, 3 MindManager calls\n"
                               "import: document 2: 7 Notes calls, 3 MindManager calls\n"
                             : "");
  }
}

TEST_F(ImportTest, EndFieldFollowsEachDocumentAndKeepsThePreviousChoice) {
  // 2: only EndDate; 3: neither, so the previous choice stays; 1: both.
  SelectInView({Unid(2), Unid(3), Unid(1)});

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(3));
  EXPECT_EQ(MapData().Text(topics[0]), "Preferred title");
  EXPECT_EQ(MapData().Attribute(topics[0], kLinkNamespaceUri, "CMEndField"), "EndDate");
  EXPECT_EQ(MapData().Task(topics[0]).due, MakeDate(2026, 12, 30));
  EXPECT_EQ(MapData().Attribute(topics[1], kLinkNamespaceUri, "CMEndField"), "EndDate");
  EXPECT_EQ(MapData().Attribute(topics[2], kLinkNamespaceUri, "CMEndField"), "DueDate");
  EXPECT_EQ(context_.settings.Category.CMEndField, "DueDate");
}

TEST_F(ImportTest, TheSubjectSectionKeepsABetterTitle) {
  struct Case {
    const char* name;
    std::string items;
    std::string expected;
  };
  const Case cases[] = {
      {"a subject of blanks leaves the form title",
       TextItem("Subject", "   ") + TextItem("FormTitle", "Quarterly report"), "Quarterly report"},
      {"a chosen title stays",
       TextItem("RavelinSubject", "Chosen title") + TextItem("Subject", "Re: something else"),
       "Chosen title"},
      {"a chosen title of blanks chooses nothing",
       TextItem("RavelinSubject", "  ") + TextItem("Subject", "The subject"), "The subject"},
      {"every subject value, one per line", TextListItem("Subject", {"First", "Second"}),
       "First\r\nSecond"},
  };
  std::vector<DxlDocument> documents;
  std::vector<std::string> unids;
  for (const Case& c : cases) {
    unids.push_back(Unid(20 + static_cast<int>(unids.size())));
    documents.push_back({"Memo", unids.back(), c.items});
  }
  PutDatabase(kServer, kProjectsPath, documents);
  SelectInView(unids);

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(std::size(cases)));
  for (std::size_t i = 0; i < topics.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(MapData().Text(topics[i]), cases[i].expected);
  }
}

TEST_F(ImportTest, AnOpenDocumentWinsOverTheSelection) {
  SelectInView({Unid(3), Unid(4)});
  OpenDocument(Unid(1));

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(1));
  EXPECT_EQ(MapData().Text(topics[0]), "Budget review");
  EXPECT_EQ(LinkAttributes(topics[0]), BindingAttributes("", Unid(1), "DueDate", ""));
}

TEST_F(ImportTest, AnOpenDocumentWithoutFormLeavesTheViewInCharge) {
  SelectInView({Unid(4)});
  OpenDocument(Unid(5));

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(1));
  EXPECT_EQ(MapData().Attribute(topics[0], kLinkNamespaceUri, "Doc"), Unid(4));
  EXPECT_EQ(MapData().Attribute(topics[0], kLinkNamespaceUri, "View"), "Projects");
}

TEST_F(ImportTest, AnEmptySelectionTurnsTheTopicIntoAViewLink) {
  SelectInView({});

  EXPECT_FALSE(ImportNotesDocuments(context_));

  EXPECT_THAT(SubTopics(target_->Guid()), IsEmpty());
  EXPECT_THAT(
      LinkAttributes(target_->Guid()),
      ElementsAre(Pair("M6NType", "View"), Pair("Server", kServer), Pair("ReplicaID", kReplica),
                  Pair("Path", kProjectsPath), Pair("View", "Projects")));
  EXPECT_EQ(MapData().HyperlinkAddress(target_->Guid()),
            std::string("notes://Apps/") + kReplica + "/AAAA0000AAAA0000AAAA0000AAAA0001");
}

TEST_F(ImportTest, AViewLinkKeepsAnExistingHyperlinkAndRewritesTheBinding) {
  target_->CreateHyperlink("https://example.org/plan");
  target_->Attributes(kLinkNamespaceUri)->Set("View", "Old view");
  SelectInView({});

  EXPECT_FALSE(ImportNotesDocuments(context_));

  EXPECT_EQ(MapData().HyperlinkAddress(target_->Guid()), "https://example.org/plan");
  EXPECT_EQ(MapData().Attribute(target_->Guid(), kLinkNamespaceUri, "View"), "Projects");
}

// The client's window shows a view name the database no longer knows (a
// view renamed while its window is open).
class RenamedViewWorkspace : public NotesUIWorkspace {
 public:
  class RenamedView : public NotesUIView {
   public:
    explicit RenamedView(std::shared_ptr<NotesUIView> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<NotesView> View() override { return inner_->View(); }
    std::string VIEWNAME() override { return "Gone"; }
    std::shared_ptr<NotesDocumentCollection> Documents() override { return inner_->Documents(); }

   private:
    std::shared_ptr<NotesUIView> inner_;
  };
  explicit RenamedViewWorkspace(std::shared_ptr<NotesUIWorkspace> inner)
      : inner_(std::move(inner)) {}
  std::shared_ptr<NotesUIDocument> CURRENTDOCUMENT() override { return inner_->CURRENTDOCUMENT(); }
  std::shared_ptr<NotesUIView> CURRENTVIEW() override {
    return std::make_shared<RenamedView>(inner_->CURRENTVIEW());
  }
  std::shared_ptr<NotesUIDocument> COMPOSEDOCUMENT(const std::string& server,
                                                   const std::string& file,
                                                   const std::string& form) override {
    return inner_->COMPOSEDOCUMENT(server, file, form);
  }

 private:
  std::shared_ptr<NotesUIWorkspace> inner_;
};

TEST_F(ImportTest, AMissingViewIsReportedAndNothingIsCreated) {
  SelectInView({Unid(1)});
  ASSERT_TRUE(OpenNotesSession(context_));
  context_.notes.ole_workspace =
      std::make_shared<RenamedViewWorkspace>(context_.notes.ole_workspace);

  EXPECT_FALSE(ImportNotesDocuments(context_));

  EXPECT_THAT(SubTopics(target_->Guid()), IsEmpty());
  EXPECT_FALSE(MapData().HasAttributes(target_->Guid(), kLinkNamespaceUri));
  ASSERT_THAT(ui_.messages, SizeIs(1));
  EXPECT_EQ(ui_.messages[0].text, "The current view could not be found!");
  EXPECT_EQ(ui_.messages[0].title, "Ravelin");
  EXPECT_TRUE(context_.error_reported);
}

TEST_F(ImportTest, AViewWhoseDesignIsGoneFromTheDatabaseIsReported) {
  // The client's window still shows a view the database no longer has.
  SelectInView({}, "Gone");

  EXPECT_FALSE(ImportNotesDocuments(context_));

  EXPECT_THAT(SubTopics(target_->Guid()), IsEmpty());
  EXPECT_FALSE(MapData().HasAttributes(target_->Guid(), kLinkNamespaceUri));
  ASSERT_THAT(ui_.messages, SizeIs(1));
  EXPECT_EQ(ui_.messages[0].text, "The current view could not be found!");
}

TEST_F(ImportTest, NothingHappensWithoutASelectedTopicOrWithAReadOnlyMap) {
  SelectInView({Unid(1)});
  std::shared_ptr<MindManagerTopic> central = map_->CentralTopic();
  map_->State()->entry.selection.clear();
  map_->State()->WriteEntry();

  EXPECT_FALSE(ImportNotesDocuments(context_));
  EXPECT_THAT(SubTopics(target_->Guid()), IsEmpty());
  EXPECT_THAT(SubTopics(central->Guid()), SizeIs(1));

  target_->Select();
  map_->State()->entry.read_only = true;
  EXPECT_FALSE(ImportNotesDocuments(context_));
  EXPECT_THAT(SubTopics(target_->Guid()), IsEmpty());
  EXPECT_THAT(ui_.messages, IsEmpty());
  EXPECT_FALSE(context_.error_reported);  // ends silently: nothing to import into
}

TEST_F(ImportTest, TaskDocumentsGetDurationCompletionAndAssignees) {
  PutDatabase(
      kServer, kProjectsPath,
      {
          {"Task", Unid(11),
           TextItem("Subject", "Done") + TextItem("AssignState", "9") +
               NumberItem("Duration", "2.5") +
               TextListItem("AssignedTo", {"CN=Ann Lee/O=Acme", "CN=Bo Li/OU=X/O=Acme"}) +
               TextItem("SendTo", "CN=Cy Ng/O=Acme")},
          {"Task", Unid(12), TextItem("Subject", "Open") + TextItem("AssignState", "1")},
          {"task", Unid(13), TextItem("Subject", "Lower case form") + TextItem("AssignState", "9")},
      });
  SelectInView({Unid(11), Unid(12), Unid(13)});
  context_.settings.ResName = "CN";

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(3));
  mm::TaskFields done = MapData().Task(topics[0]);
  EXPECT_EQ(done.complete, 100);
  EXPECT_EQ(done.duration_days, 2);
  EXPECT_EQ(done.resources, "Ann Lee,Bo Li,Cy Ng");
  mm::TaskFields open = MapData().Task(topics[1]);
  EXPECT_EQ(open.complete, 0);
  EXPECT_TRUE(open.has_complete);
  EXPECT_FALSE(MapData().Task(topics[2]).has_complete);  // "Task" is matched exactly
}

TEST_F(ImportTest, ATaskDurationIsItsIntegerPartAndOneBeyondTheRangeOverflows) {
  struct Case {
    const char* duration;
    int expected;       // the duration set, when no error is expected
    const char* error;  // the description of the error that ends the import
  };
  const Case cases[] = {
      {"2.5", 2, nullptr},
      {"1000000.9", 1000000, nullptr},
      // MindManager refuses what it cannot plan, and says which number.
      {"-0.5", 0, "Invalid duration -1"},
      {"2147483647.9", 0, "Invalid duration 2147483647"},
      // Beyond the whole numbers a task holds.
      {"2147483648", 0, "Overflow"},
      {"-2147483648.5", 0, "Overflow"},
      {"1e300", 0, "Overflow"},
  };
  std::vector<DxlDocument> documents = {{"Task", Unid(99), TextItem("Subject", "Next")}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    documents.push_back({"Task", Unid(60 + static_cast<int>(i)),
                         TextItem("Subject", "Long") + NumberItem("Duration", cases[i].duration)});
  }
  PutDatabase(kServer, kProjectsPath, documents);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.duration);
    SelectInView({Unid(60 + static_cast<int>(i)), Unid(99)});
    const int before = target_->SubTopicCount();
    std::string error;
    try {
      EXPECT_TRUE(ImportNotesDocuments(context_));
    } catch (const AutomationError& e) {
      error = e.Description();
    }
    std::shared_ptr<MindManagerTopic> topic = target_->SubTopic(before + 1);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->Text(), "Long");
    if (!c.error) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(MapData().Task(topic->Guid()).duration_days, c.expected);
      EXPECT_EQ(target_->SubTopicCount(), before + 2);
    } else {
      // The topic stays, without a duration; the next document is not imported.
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(MapData().Task(topic->Guid()).duration_days, 0);
      EXPECT_EQ(target_->SubTopicCount(), before + 1);
    }
  }
}

TEST_F(ImportTest, NewTopicsTakeTheParentStyleOnlyWhenAsked) {
  target_->SetStyle("style-of-parent");
  target_->SetTextStyle("text-style-of-parent");
  SelectInView({Unid(1)});
  std::shared_ptr<MindManagerTopic> plain_topic;
  ASSERT_TRUE(ImportNotesDocuments(context_));
  plain_topic = target_->SubTopic(1);
  EXPECT_NE(plain_topic->Style(), "style-of-parent");

  context_.settings.InheritedStyle = ";STYLE;";
  ASSERT_TRUE(ImportNotesDocuments(context_));
  std::shared_ptr<MindManagerTopic> styled = target_->SubTopic(2);
  EXPECT_EQ(styled->Style(), "style-of-parent");
  EXPECT_EQ(styled->TextStyle(), "text-style-of-parent");
}

TEST_F(ImportTest, DocumentContentSwitchesTheNotesFlagButAlwaysLinks) {
  // Untouched means: as MindManager makes the notes of a new topic.
  const bool fresh = map_->CentralTopic()->AddSubTopic("fresh")->Notes()->Editable();
  struct Case {
    bool doc_content;
    std::string notes_option;
    bool notes_read_only;
    std::string expected_attribute;
    bool expected_editable;
  };
  const Case cases[] = {
      {true, "", true, "1", false},   {true, "", false, "1", true},   {true, "W", true, "1", true},
      {true, "R", false, "1", false}, {false, "R", false, "", fresh},
  };
  SelectInView({Unid(1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.doc_content << " '" << c.notes_option << "' " << c.notes_read_only);
    context_.settings.DocContent = c.doc_content;
    context_.notes_option = c.notes_option;
    context_.settings.NotesReadOnly = c.notes_read_only;
    ASSERT_TRUE(ImportNotesDocuments(context_));
    std::shared_ptr<MindManagerTopic> topic = target_->SubTopic(target_->SubTopicCount());
    EXPECT_EQ(topic->Attributes(kLinkNamespaceUri)->Get("CMDocContent"), c.expected_attribute);
    EXPECT_EQ(topic->Notes()->Editable(), c.expected_editable);
    EXPECT_EQ(topic->Notes()->Xhtml(), "");
    EXPECT_EQ(topic->Hyperlink()->Address(), DocumentLink(Unid(1)));
  }
}

TEST_F(ImportTest, WithoutCurrentDatabaseTheMailDatabaseBindsTheOpenDocument) {
  PutDatabase("", "names.nsf",
              {{"Location", Unid(40),
                TextItem("Name", "Office") + TextItem("Source", "*") + TextItem("MailType", "0") +
                    TextItem("MailServer", kServer) + TextItem("MailFile", kProjectsPath)}});
  OpenDocument(Unid(1));
  Client([](notes::ClientState& client) { client.current_database.reset(); });

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(1));
  EXPECT_EQ(MapData().Attribute(topics[0], kLinkNamespaceUri, "Server"), kServer);
  EXPECT_EQ(MapData().Attribute(topics[0], kLinkNamespaceUri, "Path"), kProjectsPath);
}

TEST_F(ImportTest, NoNotesClientMeansNoTopic) {
  SelectInView({Unid(1)});
  Client([](notes::ClientState& client) { client.running = false; });

  EXPECT_FALSE(ImportNotesDocuments(context_));

  EXPECT_THAT(SubTopics(target_->Guid()), IsEmpty());
  EXPECT_THAT(ui_.messages, SizeIs(1));  // the session's own error text
  EXPECT_TRUE(context_.error_reported);
}

// Many selected documents: the progress window from 50 on.
class LongImportTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    std::vector<DxlDocument> documents;
    for (int n = 1; n <= 60; ++n) {
      char subject[16];
      std::snprintf(subject, sizeof subject, "Item %02d", n);
      documents.push_back({"Memo", Unid(n), TextItem("Subject", subject)});
    }
    PutDatabase(kServer, kProjectsPath, documents);
  }
  std::vector<std::string> First(int count) {
    std::vector<std::string> unids;
    for (int n = 1; n <= count; ++n) unids.push_back(Unid(n));
    return unids;
  }
};

TEST_F(LongImportTest, FromFiftyDocumentsOnTheImportShowsItsProgress) {
  SelectInView(First(49));
  ASSERT_TRUE(ImportNotesDocuments(context_));
  EXPECT_THAT(ui_.progress, IsEmpty());
  EXPECT_THAT(SubTopics(target_->Guid()), SizeIs(49));

  SelectInView(First(50));
  ASSERT_TRUE(ImportNotesDocuments(context_));
  ASSERT_THAT(ui_.progress, SizeIs(1));
  const testing::FakeProgress::Log& log = ui_.progress[0];
  EXPECT_EQ(log.title, "Ravelin");
  EXPECT_EQ(log.cancel_caption, "Cancel");
  EXPECT_EQ(log.total, 50);
  ASSERT_THAT(log.updates, SizeIs(51));  // the opening text, 49 steps between, the end
  EXPECT_EQ(log.updates[0], std::make_pair(0, std::string("Importing document 1 of 50")));
  EXPECT_EQ(log.updates[1], std::make_pair(1, std::string("Importing document 2 of 50")));
  EXPECT_EQ(log.updates[49], std::make_pair(49, std::string("Importing document 50 of 50")));
  EXPECT_EQ(log.updates[50].first, 50);
  EXPECT_EQ(log.cancel_checks, 49);  // between documents only
  EXPECT_TRUE(log.closed);
  EXPECT_THAT(SubTopics(target_->Guid()), SizeIs(99));
}

TEST_F(LongImportTest, CancelStopsAfterTheCurrentDocumentAndWhatWasImportedStays) {
  SelectInView(First(60));
  ui_.cancel_progress_after = 12;

  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(12));
  EXPECT_EQ(MapData().Text(topics[0]), "Item 01");
  EXPECT_EQ(MapData().Text(topics[11]), "Item 12");
  EXPECT_EQ(MapData().HyperlinkAddress(topics[11]), DocumentLink(Unid(12)));
  ASSERT_THAT(ui_.progress, SizeIs(1));
  EXPECT_EQ(ui_.progress[0].updates.back().first, 12);
  EXPECT_TRUE(ui_.progress[0].closed);
  EXPECT_THAT(ui_.messages, IsEmpty());
  EXPECT_FALSE(context_.error_reported);  // a cancelled import is no error
  // MindManager still comes to the front with what was imported.
  EXPECT_THAT(windows_.foreground, SizeIs(1));
}

}  // namespace
}  // namespace rv::linker_testing
