#include "settings_tool/frm_options_search.h"

#include <gtest/gtest.h>

#include "settings_tool/tests/settings_tool_support.h"

namespace rv {
namespace {

class FrmOptionsSearchTest : public ::testing::Test, public testing::KestrelFixture {
 protected:
  FrmOptionsSearchTest() { Prepare(); }
};

TEST_F(FrmOptionsSearchTest, OpeningMarksTheTopicAndCancelKeepsTheRest) {
  auto attributes = topic->Attributes(context.LinkNamespace);
  attributes->Set("Server", "Old/Server");
  attributes->Set("Max", "10");
  {
    frmOptionsSearch form(context);
    form.Load();
    EXPECT_EQ(form.Caption(), "Map Part settings for Notes search");
    EXPECT_EQ(form.lblOptions.Caption(), "Full-text search");
    EXPECT_EQ(form.lblMax.Caption(), "Max. quant. of documents");
    EXPECT_EQ(form.txtServer.Text(), "Old/Server");
    EXPECT_EQ(form.txtMax.Text(), "10");
    EXPECT_EQ(form.txtPath.Text(), "");
    form.txtServer.SetText("New/Server");
    form.cmdCancel.UserClick();
    EXPECT_FALSE(form.Loaded());
  }
  EXPECT_EQ(LinkAttributes()->values,
            (std::map<std::string, std::string>{
                {"M6NType", "Search"}, {"Server", "Old/Server"}, {"Max", "10"}}));
  // Nothing goes into the Category Manager namespace.
  EXPECT_EQ(CategoryManagerAttributes(), nullptr);
}

TEST_F(FrmOptionsSearchTest, OkWritesTheSixAttributesInOrderEmptyBoxesAsEmptyTexts) {
  context.settings.LNMaxDocs = 99;
  frmOptionsSearch form(context);
  form.Load();
  // No defaults, not even the general maximum.
  EXPECT_EQ(form.txtMax.Text(), "");
  form.cmdCurrentView.UserClick();
  EXPECT_EQ(form.txtView.Text(), "By Category");
  LinkAttributes()->writes.clear();
  form.cmdOK.UserClick();
  EXPECT_FALSE(form.Loaded());
  EXPECT_EQ(LinkAttributes()->writes, (std::vector<std::pair<std::string, std::string>>{
                                          {"M6NType", "Search"},
                                          {"Server", "Mail01/Ravelin"},
                                          {"Path", "projects\\tasks.nsf"},
                                          {"ReplicaID", "C1256F2A0047B1D2"},
                                          {"View", "By Category"},
                                          {"Max", ""},
                                      }));
}

TEST_F(FrmOptionsSearchTest, CurrentDatabaseEmptiesTheViewAndNoViewIsReported) {
  frmOptionsSearch form(context);
  form.Load();
  form.txtView.SetText("Old");
  form.cmdCurrentDatabase.UserClick();
  EXPECT_EQ(form.txtPath.Text(), "projects\\tasks.nsf");
  EXPECT_EQ(form.txtView.Text(), "");

  notes.workspace->current_view.reset();
  form.txtView.SetText("Kept");
  form.cmdCurrentView.UserClick();
  EXPECT_EQ(form.txtView.Text(), "Kept");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "The current view could not be found!");
}

TEST_F(FrmOptionsSearchTest, OkSavesToTheTopicItLoadedOrSaysThatTopicIsGone) {
  const std::string gone =
      "The topic of these map part settings has been deleted. The settings were not saved.";
  for (bool delete_it : {false, true}) {
    SCOPED_TRACE(delete_it ? "loaded topic deleted" : "another topic selected");
    topic = std::make_shared<testing::FakeTopic>();
    mindmanager.application->active->selection->primary = topic;
    ui.messages.clear();
    frmOptionsSearch form(context);
    form.Load();
    form.txtPath.SetText("sales\\leads.nsf");

    // Meanwhile the user selects another topic in MindManager.
    auto other = std::make_shared<testing::FakeTopic>();
    mindmanager.application->active->topics = {topic};
    mindmanager.application->active->selection->primary = other;
    if (delete_it) topic->Delete();
    LinkAttributes()->writes.clear();
    form.cmdOK.UserClick();

    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(other->In(context.LinkNamespace), nullptr);
    if (delete_it) {
      EXPECT_TRUE(LinkAttributes()->writes.empty());
      EXPECT_EQ(ui.messages,
                (std::vector<testing::MessageBoxCall>{{gone, mb::kExclamation, context.msgTitle}}));
    } else {
      EXPECT_EQ(LinkAttributes()->Get("Path"), "sales\\leads.nsf");
      EXPECT_EQ(LinkAttributes()->writes.size(), 6u);
      EXPECT_TRUE(ui.messages.empty());
    }
  }
}

}  // namespace
}  // namespace rv
