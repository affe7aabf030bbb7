// Two programs on one map: what one commits is the other's live document too.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/journal.h"
#include "platform/mindmanager/application_state.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/tests/standin_support.h"
#include "shared/automation_error.h"
#include "shared/mindmanager_component.h"

namespace rv::mm {
namespace {

using testing::ExpectFilled;
using testing::Fill;
using testing::kCategory;
using testing::kLink;
using testing::StandinTest;

// Two programs on one map, each with its own application object: what one
// commits while the other still works is the other's live document too.
class LiveDocumentTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinApplication first(desktop_.Paths());
    auto document = first.NewDocument("Projects");
    document->CentralTopic()->SetText("Projects");
    document->CentralTopic()->AddSubTopic("Meetings");
    document->CentralTopic()->AddSubTopic("Planning");
  }
  static std::shared_ptr<MindManagerTopic> Child(MindManagerDocument& document,
                                                 const std::string& title) {
    auto central = document.CentralTopic();
    for (int i = 1; i <= central->SubTopicCount(); ++i) {
      if (central->SubTopic(i)->Text() == title) return central->SubTopic(i);
    }
    return nullptr;
  }
  std::vector<nlohmann::json> Journal(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& entry : desktop::Journal(desktop_.Paths().Journal()).Read()) {
      if (entry.value("event", "") == event) found.push_back(entry);
    }
    return found;
  }
};

TEST_F(LiveDocumentTest, EveryKindOfChangeIsAppliedAgainOnTheNewestCopy) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  // Another program commits while this one has all of its changes pending.
  {
    StandinApplication other(desktop_.Paths());
    auto theirs = other.ActiveDocument();
    theirs->CentralTopic()->Attributes("urn:other")->Set("Mark", "theirs");
    Child(*theirs, "Planning")->Delete();
  }
  Child(*document, "Meetings")->Delete();
  Fill(*document, desktop_.Root());
  program.Commit();

  StandinApplication reader(desktop_.Paths());
  auto result = reader.ActiveDocument();
  ExpectFilled(*result);
  EXPECT_EQ(result->CentralTopic()->Attributes("urn:other")->Get("Mark"), "theirs");
  EXPECT_TRUE(Journal("mm.change-dropped").empty());
}

TEST_F(LiveDocumentTest, TopicsAProgramAddedGoOverWholeOntoAnotherProgramsCommit) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  Child(*document, "Meetings")->Delete();
  Child(*document, "Planning")->Delete();
  Fill(*document, desktop_.Root());
  // A topic added, changed and deleted again before the commit leaves nothing.
  auto passing = document->CentralTopic()->AddSubTopic("Passing");
  passing->Attributes(kLink)->Set("Doc", "1");
  passing->AddSubTopic("Below")->SetText("Below it");
  passing->Delete();
  {
    StandinApplication other(desktop_.Paths());
    other.ActiveDocument()->CentralTopic()->Attributes("urn:other")->Set("Mark", "theirs");
  }
  program.Commit();

  StandinApplication reader(desktop_.Paths());
  auto result = std::dynamic_pointer_cast<StandinDocument>(reader.ActiveDocument());
  ExpectFilled(*result);
  EXPECT_EQ(result->CentralTopic()->Attributes("urn:other")->Get("Mark"), "theirs");
  // The archive entries of the added topic's attachment and custom icon came along.
  Map& map = result->MapData();
  std::string child = result->CentralTopic()->SubTopic(1)->Guid();
  EXPECT_EQ(map.AttachmentBytes(child, 0), "attached bytes");
  std::size_t bins = 0;
  for (const ArchiveEntry& entry : map.Archive().Entries())
    bins += entry.name.rfind("bin/", 0) == 0;
  EXPECT_EQ(bins, 2u);
  EXPECT_TRUE(Journal("mm.change-dropped").empty());
}

TEST_F(LiveDocumentTest, ParallelImportsOntoOneTopicAllArrive) {
  // Four programs take turns: each adds its subtopics while the others
  // commit theirs in between.
  std::vector<std::unique_ptr<StandinApplication>> programs;
  for (int p = 0; p < 4; ++p) {
    programs.push_back(std::make_unique<StandinApplication>(desktop_.Paths()));
  }
  for (int round = 0; round < 3; ++round) {
    for (int p = 0; p < 4; ++p) {
      auto meetings = Child(*programs[p]->ActiveDocument(), "Meetings");
      auto topic =
          meetings->AddSubTopic("import " + std::to_string(p) + "." + std::to_string(round));
      topic->Attributes(kLink)->Set("Doc", std::to_string(p * 10 + round));
      topic->Task()->SetPriority(p + 1);
      if (p % 2 == round % 2) programs[p]->Commit();
    }
  }
  programs.clear();  // the rest commit as their programs end

  StandinApplication reader(desktop_.Paths());
  auto meetings = Child(*reader.ActiveDocument(), "Meetings");
  ASSERT_EQ(meetings->SubTopicCount(), 12);
  std::set<std::string> titles;
  for (int i = 1; i <= 12; ++i) {
    auto topic = meetings->SubTopic(i);
    titles.insert(topic->Text());
    int p = topic->Text()[7] - '0', round = topic->Text()[9] - '0';
    EXPECT_EQ(topic->Attributes(kLink)->Get("Doc"), std::to_string(p * 10 + round));
    EXPECT_EQ(topic->Task()->Priority(), p + 1);
  }
  EXPECT_EQ(titles.size(), 12u);
}

TEST_F(LiveDocumentTest, SettingsOfOneProgramAndAnImportOfAnotherBothStay) {
  // The settings tool reads the topic, an import adds to it meanwhile; who
  // ends first does not matter.
  for (bool settings_first : {true, false}) {
    SCOPED_TRACE(settings_first ? "settings end first" : "import ends first");
    auto settings = std::make_unique<StandinApplication>(desktop_.Paths());
    auto import = std::make_unique<StandinApplication>(desktop_.Paths());
    auto topic = Child(*settings->ActiveDocument(), "Planning");
    EXPECT_EQ(topic->Attributes(kCategory)->Get("CMCategoryField"), settings_first ? "" : "@A");
    auto target = Child(*import->ActiveDocument(), "Planning");
    target->AddSubTopic(settings_first ? "Memo A" : "Memo B")
        ->Attributes(kLink)
        ->Set("M6NType", "Notes");
    topic->Attributes(kCategory)->Set("CMCategoryField", settings_first ? "@A" : "@B");
    topic->Attributes(kCategory)->Set("CMOptions", "X");
    if (settings_first) {
      settings.reset();
      import.reset();
    } else {
      import.reset();
      settings.reset();
    }
  }
  StandinApplication reader(desktop_.Paths());
  auto planning = Child(*reader.ActiveDocument(), "Planning");
  ASSERT_EQ(planning->SubTopicCount(), 2);
  EXPECT_EQ(planning->SubTopic(1)->Text(), "Memo A");
  EXPECT_EQ(planning->SubTopic(2)->Text(), "Memo B");
  EXPECT_EQ(planning->SubTopic(2)->Attributes(kLink)->Get("M6NType"), "Notes");
  EXPECT_EQ(planning->Attributes(kCategory)->Get("CMCategoryField"), "@B");
  EXPECT_EQ(planning->Attributes(kCategory)->Get("CMOptions"), "X");
}

TEST_F(LiveDocumentTest, AChangeToATopicAnotherProgramDeletedIsDroppedAndReported) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  auto meetings = Child(*document, "Meetings");
  const std::string gone = meetings->Guid();
  meetings->SetText("Weekly meetings");
  meetings->AddSubTopic("Minutes")->Attributes(kLink)->Set("Doc", "1");
  document->CentralTopic()->Attributes(kLink)->Set("MapKind", "Notes");
  {
    StandinApplication other(desktop_.Paths());
    Child(*other.ActiveDocument(), "Meetings")->Delete();
  }
  ::testing::internal::CaptureStderr();
  program.Commit();
  std::string errors = ::testing::internal::GetCapturedStderr();

  StandinApplication reader(desktop_.Paths());
  auto result = reader.ActiveDocument();
  EXPECT_EQ(result->CentralTopic()->SubTopicCount(), 1);  // Meetings is not brought back
  EXPECT_EQ(Child(*result, "Weekly meetings"), nullptr);
  EXPECT_EQ(result->CentralTopic()->Attributes(kLink)->Get("MapKind"), "Notes");
  std::vector<nlohmann::json> dropped = Journal("mm.change-dropped");
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[0]["topic"], gone);
  EXPECT_EQ(dropped[0]["reason"], "another program deleted the topic");
  ASSERT_EQ(dropped[0]["changes"].size(), 2u);
  EXPECT_EQ(dropped[0]["changes"][0], "title");
  // The new subtopic's own changes go with it.
  EXPECT_EQ(dropped[1]["changes"], nlohmann::json({"attribute Doc"}));
  EXPECT_EQ(dropped[0]["map"], "Projects");
  EXPECT_THAT(errors, ::testing::HasSubstr("2 changes to topic " + gone +
                                           " of 'Projects' dropped: another program deleted "
                                           "the topic"));
  // This program goes on with the map as it is now.
  EXPECT_EQ(document->CentralTopic()->SubTopicCount(), 1);
  EXPECT_EQ(document->TopicByGuid(gone), nullptr);
  EXPECT_THROW(meetings->SetText("again"), AutomationError);
}

TEST_F(LiveDocumentTest, ASelectionDoesNotUndoAnotherProgramsSave) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  std::filesystem::path file = desktop_.Root() / "Projects.mmap";
  {
    StandinApplication saver(desktop_.Paths());
    auto theirs = std::dynamic_pointer_cast<StandinDocument>(saver.ActiveDocument());
    saver.SaveAs(theirs, file);
  }
  Child(*document, "Planning")->Select();
  ApplicationState state = ReadApplicationState(desktop_.Paths().MindManagerApplication());
  ASSERT_EQ(state.documents.size(), 1u);
  EXPECT_EQ(state.documents[0].name, "Projects.mmap");
  EXPECT_EQ(state.documents[0].full_name, file.string());
  EXPECT_EQ(state.documents[0].selection.size(), 1u);
}

TEST_F(LiveDocumentTest, AProgramSeesWhatAnotherCommittedWhileKeepingItsOwnChanges) {
  StandinApplication program(desktop_.Paths());
  auto document = program.ActiveDocument();
  Child(*document, "Planning")->SetText("Plan");
  {
    StandinApplication other(desktop_.Paths());
    other.ActiveDocument()->CentralTopic()->AddSubTopic("Budget");
  }
  EXPECT_NE(Child(*document, "Budget"), nullptr);
  EXPECT_NE(Child(*document, "Plan"), nullptr);
  EXPECT_EQ(document->CentralTopic()->SubTopicCount(), 3);
}

}  // namespace
}  // namespace rv::mm
