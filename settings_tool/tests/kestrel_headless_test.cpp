// Whole runs of the settings tool through the desktop's Ui with the headless
// renderer, driven by scripts as a person would drive the dialogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/desktop/journal.h"
#include "platform/ui_headless/desktop_ui.h"
#include "platform/ui_headless/headless_renderer.h"
#include "platform/ui_headless/ui_script.h"
#include "settings_tool/frm_options.h"
#include "settings_tool/kestrel_main.h"
#include "settings_tool/tests/settings_tool_support.h"
#include "shared/captions.h"
#include "shared/settings.h"
#include "shared/testing/temp_folder.h"

namespace rv {
namespace {

class KestrelHeadlessTest : public ::testing::Test {
 protected:
  KestrelHeadlessTest() { registry_.CreateKey(Hive::kCurrentUser, kSettingsKey, nullptr); }

  // One run of Kestrel31 with a command word and a script, on the shared
  // registry and topic.
  int Run(const std::string& command_line, const std::string& script) {
    runs_.push_back(std::make_unique<testing::KestrelFixture>());
    testing::KestrelFixture& run = *runs_.back();
    run.mindmanager.application->active->selection->primary = topic_;
    ui_ = std::make_unique<desktop::DesktopUi>(
        desktop::Journal(journal_file_, "Kestrel31"),
        std::make_unique<desktop::HeadlessRenderer>(desktop::UiScript::Parse(script, "script")));
    run.context.platform.registry = &registry_;
    run.context.platform.ui = ui_.get();
    run.environment.command_line = command_line;
    return KestrelMain(run.context);
  }
  std::string UserText(const std::string& name) {
    RegistryValue value;
    registry_.QueryValue(Hive::kCurrentUser, kSettingsKey, name, &value);
    EXPECT_EQ(value.type, RegistryType::kSz) << name;
    return value.text;
  }
  // The form entries of the journal, in order.
  std::vector<nlohmann::json> Forms() {
    std::vector<nlohmann::json> forms;
    for (const nlohmann::json& entry : desktop::Journal(journal_file_).Read()) {
      if (entry.value("event", "") == "form") forms.push_back(entry);
    }
    return forms;
  }

  testing::TempFolder folder_;  // the journal and its lock file
  std::filesystem::path journal_file_ = folder_.Path() / "journal.jsonl";
  testing::MemoryRegistry registry_;
  std::shared_ptr<testing::FakeTopic> topic_ = std::make_shared<testing::FakeTopic>();
  std::vector<std::unique_ptr<testing::KestrelFixture>> runs_;
  std::unique_ptr<desktop::DesktopUi> ui_;
};

TEST_F(KestrelHeadlessTest, OptionsRunStoresTheStartTimeNamesAndClearedSwitches) {
  ASSERT_EQ(Run("OPTIONS", R"js([{"form": "frmOptions", "actions": [
      {"set": "LNStartTime", "text": "8:30"},
      {"select": "LNResName", "item": "Resources as common name (Jo Sample)"},
      {"node": "tvOptions", "key": "P1"},
      {"check": "chkPassword", "value": false},
      {"check": "chkCOM", "value": false},
      {"check": "chkDocContent", "value": false},
      {"check": "chkDocAttachment", "value": false},
      {"check": "chkClipboard", "value": false},
      {"click": "cmdOK"}]}])js"),
            0);
  EXPECT_EQ(UserText("LNStartTime"), "08:30:00");
  EXPECT_EQ(UserText("ResName"), "CN");
  for (const char* name : {"COM", "DocContent", "NotesReadOnly", "LNClipboard"}) {
    EXPECT_EQ(UserText(name), "X") << name;
  }
  EXPECT_EQ(UserText("WP"), "");
  std::vector<nlohmann::json> forms = Forms();
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0]["closed_by"], "cmdOK");

  // The next opening shows the time with two-digit hours and leaves it.
  ASSERT_EQ(Run("options", R"js([{"form": "frmOptions", "actions": [{"click": "cmdCancel"}]}])js"),
            0);
  forms = Forms();
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[1]["closed_by"], "cmdCancel");
  EXPECT_EQ(forms[1]["controls"]["LNStartTime"], "08:30") << forms[1].dump();
  EXPECT_EQ(UserText("LNStartTime"), "08:30:00");
}

TEST_F(KestrelHeadlessTest, AWordForTheStartTimeIsRefusedWhenTheBoxIsLeft) {
  ASSERT_EQ(Run("OPTIONS", R"js([{"form": "frmOptions", "actions": [
      {"set": "LNStartTime", "text": "breakfast"},
      {"set": "LNMaxDocs", "text": "30"},
      {"click": "cmdOK"}]}])js"),
            0);
  EXPECT_EQ(UserText("LNStartTime"), "09:00:00");
  EXPECT_EQ(Forms().back()["controls"]["LNStartTime"], "09:00");
}

TEST_F(KestrelHeadlessTest, CategoryManagerRunStoresAFormulaFieldOnTheTopic) {
  ASSERT_EQ(Run("CMOPTIONS", R"js([{"form": "frmOptionsCM", "actions": [
      {"set": "txtCMCategoryField", "text": "Categories"},
      {"check": "IsFormulaCat"},
      {"click": "cmdOK"}]}])js"),
            0);
  testing::FakeAttributes* attributes = topic_->In(kCategoryManagerNamespaceUri);
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(attributes->Get("CMCategoryField"), "@Categories");
  EXPECT_EQ(attributes->Get("CMOptions"), "X");
  EXPECT_EQ(attributes->Get("CMSubjectField"), "Subject");
  // The link namespace is not touched.
  EXPECT_EQ(topic_->In(kLinkNamespaceUri), nullptr);
}

TEST_F(KestrelHeadlessTest, TheFormulaEditorStepsThroughFieldsAndWritesBack) {
  ASSERT_EQ(Run("CMOPTIONS", R"js([
      {"form": "frmOptionsCM", "actions": [
        {"set": "txtCMSubjectField", "text": "Subject"},
        {"click": "cmdCMTitle"},
        {"click": "cmdOK"}]},
      {"form": "frmFormulaEditor", "actions": [
        {"set": "txtFormula", "text": "@Subject"},
        {"click": "cmdFront"},
        {"set": "txtFormula", "text": "@Trim(Categories)"},
        {"click": "cmdBack"},
        {"click": "cmdBack"},
        {"set": "txtFormula", "text": "@Left(Categories; \"\\\\\")"},
        {"click": "cmdCheck"},
        {"click": "cmdOK"}]},
      {"msgbox": "ok", "match": "correct"}])js"),
            0);
  testing::FakeAttributes* attributes = topic_->In(kCategoryManagerNamespaceUri);
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(attributes->Get("CMSubjectField"), "@Subject");
  EXPECT_EQ(attributes->Get("CMCategoryField"), "@Trim(Categories)");
  EXPECT_EQ(attributes->Get("CMFormula"), "@Left(Categories; \"\\\\\")");
  EXPECT_EQ(attributes->Get("CMOptions"), ";Formula;");
  std::vector<nlohmann::json> forms = Forms();
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0]["form"], "frmFormulaEditor");
  EXPECT_EQ(forms[1]["form"], "frmOptionsCM");
}

TEST_F(KestrelHeadlessTest, SearchRunMarksTheTopicEvenWhenCancelled) {
  ASSERT_EQ(Run("SEARCH", R"js([{"form": "frmOptionsSearch", "actions": [
      {"set": "txtView", "text": "($All)"},
      {"click": "cmdCancel"}]}])js"),
            0);
  testing::FakeAttributes* attributes = topic_->In(kLinkNamespaceUri);
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(attributes->values, (std::map<std::string, std::string>{{"M6NType", "Search"}}));

  ASSERT_EQ(Run("SEARCH", R"js([{"form": "frmOptionsSearch", "actions": [
      {"set": "txtView", "text": "($All)"},
      {"set": "txtMax", "text": "250"},
      {"click": "cmdOK"}]}])js"),
            0);
  EXPECT_EQ(attributes->Get("View"), "($All)");
  EXPECT_EQ(attributes->Get("Max"), "250");
}

}  // namespace
}  // namespace rv
