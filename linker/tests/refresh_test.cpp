#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linker/import.h"
#include "linker/tests/content_support.h"
#include "shared/captions.h"
#include "shared/mindmanager_component.h"
#include "shared/notes_sessions.h"
#include "shared/platform.h"

namespace rv::linker_testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

struct Event {
  std::string name;
  EventFields fields;
  friend bool operator==(const Event&, const Event&) = default;
  friend void PrintTo(const Event& event, std::ostream* out) {
    *out << event.name;
    for (const auto& [key, value] : event.fields) *out << " " << key << "=" << value;
  }
};

class RecordedEvents : public EventRecorder {
 public:
  void Record(const std::string& event, const EventFields& fields) override {
    events.push_back({event, fields});
  }
  std::vector<Event> events;
};

// A task whose template sets the title, the due date and an icon from the
// document and hangs its attachment under the topic as a linked subtopic.
class RefreshTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    PutTemplate("Task.tsr",
                "M:SUBJECT:Subject\r\nM:DUEDATE:DueDate\r\nM:ICONS:Icon\r\nF:S:Subject\r\n"
                "AT:FILES\r\n");
    PutTemplate("Task.html", "<p>@S@</p><p>@FILES@</p>");
    PutTask("Draft the plan", "20261215", "first draft");
    context_.platform.events = &events_;
    context_.settings.LNRefresh = true;
    SelectInView({Unid(1)});
  }

  // The document changed in Notes; the next import is a new program run
  // with a Notes client that reads the database afresh.
  void ChangeTask(const std::string& subject, const std::string& due, const std::string& bytes) {
    PutTask(subject, due, bytes);
    context_.notes = NotesSessions();
    notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
    context_.platform.notes = notes_.get();
    ASSERT_TRUE(OpenNotesSession(context_));
  }

  void PutTask(const std::string& subject, const std::string& due, const std::string& bytes) {
    PutDatabase(
        kServer, kProjectsPath,
        {{"Task", Unid(1),
          TextItem("Subject", subject) + DateItem("DueDate", due) + NumberItem("Icon", "3") +
              RichTextWithAttachments("Body", {"See the plan."}, {"plan.txt"}) +
              FileItem("plan.txt", bytes)},
         {"Task", Unid(2), TextItem("Subject", "Another task")}});
  }

  // A topic bound to the first task as the import binds it.
  void Bind(const std::shared_ptr<MindManagerTopic>& topic, const std::string& replica = kReplica) {
    std::shared_ptr<MindManagerAttributes> attributes = topic->Attributes(kLinkNamespaceUri);
    attributes->Set("M6NType", "Notes");
    attributes->Set("ReplicaID", replica);
    attributes->Set("Doc", Unid(1));
  }

  std::filesystem::path AttachmentFile() const { return TempDir() / "Map1" / Unid(1) / "plan.txt"; }

  RecordedEvents events_;
};

TEST_F(RefreshTest, ADocumentImportedAgainRewritesItsTopicInPlace) {
  ASSERT_TRUE(ImportNotesDocuments(context_));
  ASSERT_THAT(SubTopics(target_->Guid()), SizeIs(1));
  const std::string topic = SubTopics(target_->Guid())[0];
  const std::vector<std::string> icons = MapData().Icons(topic);
  ASSERT_THAT(icons, SizeIs(1));
  EXPECT_THAT(events_.events, IsEmpty());

  ChangeTask("Final plan", "20261222", "second draft");
  ASSERT_TRUE(ImportNotesDocuments(context_));

  ASSERT_THAT(SubTopics(target_->Guid()), ElementsAre(topic));
  EXPECT_EQ(MapData().Text(topic), "Final plan");
  EXPECT_EQ(MapData().Task(topic).due, MakeDate(2026, 12, 22));
  std::string notes = MapData().NotesXhtml(topic);
  EXPECT_THAT(notes, HasSubstr("Final plan"));
  EXPECT_THAT(notes, Not(HasSubstr("Draft")));
  EXPECT_THAT(notes, HasSubstr(AttachmentFile().string()));
  // The file is extracted again over the old one; its subtopic stays one.
  EXPECT_EQ(ReadAll(AttachmentFile()), "second draft");
  std::vector<std::string> subtopics = SubTopics(topic);
  ASSERT_THAT(subtopics, SizeIs(1));
  EXPECT_EQ(MapData().Text(subtopics[0]), "plan.txt");
  EXPECT_EQ(MapData().HyperlinkAddress(subtopics[0]), AttachmentFile().string());
  EXPECT_EQ(MapData().Icons(topic), icons);
  EXPECT_EQ(MapData().HyperlinkAddress(topic),
            std::string("notes://Apps/") + kReplica + "//" + Unid(1));
  EXPECT_EQ(MapData().Attribute(topic, kLinkNamespaceUri, "Doc"), Unid(1));
  EXPECT_EQ(MapData().Attribute(topic, kLinkNamespaceUri, "CMEndField"), "DueDate");
  EXPECT_THAT(events_.events, ElementsAre(Event{"import.refresh",
                                                {{"topic", topic},
                                                 {"title", "Draft the plan"},
                                                 {"doc", Unid(1)},
                                                 {"found", "subtopic"}}}));
  EXPECT_THAT(ui_.messages, IsEmpty());
}

TEST_F(RefreshTest, WhatTheUserAddedToTheTopicStays) {
  target_->AddSubTopic("Before");
  ASSERT_TRUE(ImportNotesDocuments(context_));
  target_->AddSubTopic("After");
  std::shared_ptr<MindManagerTopic> topic = target_->SubTopic(2);
  topic->AddSubTopic("My follow-up")->AddSubTopic("Call Ann");
  topic->Icons()->AddStockIcon(5);
  topic->Attributes("urn:example:mine")->Set("Owner", "me");
  topic->Attributes(kLinkNamespaceUri)->Set("Comment", "kept");
  topic->Task()->SetPriority(4);
  const std::vector<std::string> icons = MapData().Icons(topic->Guid());

  ChangeTask("Final plan", "20261222", "second draft");
  ASSERT_TRUE(ImportNotesDocuments(context_));

  std::vector<std::string> siblings = SubTopics(target_->Guid());
  ASSERT_THAT(siblings, SizeIs(3));
  EXPECT_EQ(siblings[1], topic->Guid());  // in its place
  EXPECT_EQ(topic->Text(), "Final plan");
  std::vector<std::string> subtopics = SubTopics(topic->Guid());
  ASSERT_THAT(subtopics, SizeIs(2));
  EXPECT_EQ(MapData().Text(subtopics[0]), "plan.txt");
  EXPECT_EQ(MapData().Text(subtopics[1]), "My follow-up");
  EXPECT_THAT(SubTopics(subtopics[1]), SizeIs(1));
  EXPECT_EQ(MapData().Icons(topic->Guid()), icons);
  EXPECT_EQ(MapData().Attribute(topic->Guid(), "urn:example:mine", "Owner"), "me");
  EXPECT_EQ(MapData().Attribute(topic->Guid(), kLinkNamespaceUri, "Comment"), "kept");
  // The document has no priority: the user's stays.
  EXPECT_EQ(MapData().Task(topic->Guid()).priority, 4);
  EXPECT_THAT(events_.events, SizeIs(1));
}

TEST_F(RefreshTest, ATopicTheUserMovedIsFoundAndOtherCopiesAreNamed) {
  std::shared_ptr<MindManagerTopic> central = map_->CentralTopic();
  std::shared_ptr<MindManagerTopic> archive = central->AddSubTopic("Archive");
  std::shared_ptr<MindManagerTopic> view_link = archive->AddSubTopic("Now a view link");
  Bind(view_link);
  view_link->Attributes(kLinkNamespaceUri)->Set("M6NType", "View");
  std::shared_ptr<MindManagerTopic> other_replica = archive->AddSubTopic("Other database");
  Bind(other_replica, "C1257A2B00FFFFFF");
  std::shared_ptr<MindManagerTopic> moved = archive->AddSubTopic("Moved");
  Bind(moved);
  // Nearer the central topic, but later in map order.
  std::shared_ptr<MindManagerTopic> copy = central->AddSubTopic("Copy");
  Bind(copy);

  ASSERT_TRUE(ImportNotesDocuments(context_));

  EXPECT_THAT(SubTopics(target_->Guid()), IsEmpty());
  EXPECT_EQ(moved->Text(), "Draft the plan");
  EXPECT_EQ(MapData().Task(moved->Guid()).due, MakeDate(2026, 12, 15));
  EXPECT_EQ(moved->Parent()->Guid(), archive->Guid());
  EXPECT_EQ(MapData().Attribute(moved->Guid(), kLinkNamespaceUri, "Type"), "NEW");
  EXPECT_EQ(copy->Text(), "Copy");
  EXPECT_EQ(MapData().Attribute(copy->Guid(), kLinkNamespaceUri, "Type"), "");
  EXPECT_EQ(other_replica->Text(), "Other database");
  EXPECT_EQ(view_link->Text(), "Now a view link");
  EXPECT_THAT(
      events_.events,
      ElementsAre(
          Event{
              "import.refresh",
              {{"topic", moved->Guid()}, {"title", "Moved"}, {"doc", Unid(1)}, {"found", "moved"}}},
          Event{"import.refresh.skipped",
                {{"topic", copy->Guid()},
                 {"title", "Copy"},
                 {"doc", Unid(1)},
                 {"refreshed", moved->Guid()}}}));
}

TEST_F(RefreshTest, ASubtopicOfTheSelectedTopicWinsOverOneEarlierInTheMap) {
  std::shared_ptr<MindManagerTopic> central = map_->CentralTopic();
  Bind(central);
  std::shared_ptr<MindManagerTopic> first = target_->AddSubTopic("First copy");
  std::shared_ptr<MindManagerTopic> second = target_->AddSubTopic("Second copy");
  Bind(first);
  Bind(second);

  ASSERT_TRUE(ImportNotesDocuments(context_));

  EXPECT_THAT(SubTopics(target_->Guid()), ElementsAre(first->Guid(), second->Guid()));
  EXPECT_EQ(first->Text(), "Draft the plan");
  EXPECT_EQ(second->Text(), "Second copy");
  EXPECT_EQ(central->Text(), "Central Topic");
  ASSERT_THAT(events_.events, SizeIs(3));
  EXPECT_EQ(events_.events[0].fields[0].second, first->Guid());
  EXPECT_THAT(events_.events[0].fields,
              Contains(std::pair<std::string, std::string>("found", "subtopic")));
  EXPECT_EQ(events_.events[1].fields[0].second, central->Guid());
  EXPECT_EQ(events_.events[2].fields[0].second, second->Guid());
}

TEST_F(RefreshTest, AnAttachedFileIsReplacedOnItsSubtopic) {
  PutTemplate("Task.tsr", "M:SUBJECT:Subject\r\nAU:FILES\r\n");
  ASSERT_TRUE(ImportNotesDocuments(context_));
  const std::string topic = SubTopics(target_->Guid())[0];
  const std::string sub = SubTopics(topic)[0];
  MapData().AddAttachment(sub, "mine.txt", "the user's");

  ChangeTask("Final plan", "20261222", "second draft");
  ASSERT_TRUE(ImportNotesDocuments(context_));

  ASSERT_THAT(SubTopics(topic), ElementsAre(sub));
  EXPECT_THAT(MapData().Attachments(sub), ElementsAre("mine.txt", "plan.txt"));
  EXPECT_EQ(MapData().AttachmentBytes(sub, 1), "second draft");
  EXPECT_FALSE(std::filesystem::exists(TempDir() / "plan.txt"));
}

TEST_F(RefreshTest, WithTheOptionOffOrForANewDocumentATopicIsAdded) {
  ASSERT_TRUE(ImportNotesDocuments(context_));
  context_.settings.LNRefresh = false;
  ASSERT_TRUE(ImportNotesDocuments(context_));
  ASSERT_THAT(SubTopics(target_->Guid()), SizeIs(2));
  // Without the option the second topic's attachment subtopic is its own too.
  EXPECT_THAT(SubTopics(SubTopics(target_->Guid())[1]), SizeIs(1));

  // With it, a document not in the map yet still gets a new topic.
  context_.settings.LNRefresh = true;
  SelectInView({Unid(2)});
  ASSERT_TRUE(ImportNotesDocuments(context_));
  std::vector<std::string> topics = SubTopics(target_->Guid());
  ASSERT_THAT(topics, SizeIs(3));
  EXPECT_EQ(MapData().Text(topics[2]), "Another task");
  EXPECT_THAT(events_.events, IsEmpty());
}

}  // namespace
}  // namespace rv::linker_testing
