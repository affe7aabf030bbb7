#include "settings_tool/frm_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings_tool/tests/settings_tool_support.h"
#include "shared/files.h"
#include "shared/settings.h"
#include "shared/testing/temp_folder.h"

namespace rv {
namespace {

// An installation folder that is absolute on the platform the test runs on.
const std::string kMainDir = PathSeparator() == '\\' ? "C:\\Ravelin\\" : "/opt/ravelin/";

class FrmOptionsTest : public ::testing::Test, public testing::KestrelFixture {
 protected:
  FrmOptionsTest() {
    Prepare();
    context.settings.MainDir = kMainDir;
    registry.CreateKey(Hive::kCurrentUser, kSettingsKey, nullptr);
  }

  RegistryValue User(const std::string& name) {
    RegistryValue value;
    registry.QueryValue(Hive::kCurrentUser, kSettingsKey, name, &value);
    return value;
  }
  std::string UserText(const std::string& name) {
    RegistryValue value = User(name);
    EXPECT_EQ(value.type, RegistryType::kSz) << name;
    return value.text;
  }
  std::uint32_t UserDword(const std::string& name) {
    RegistryValue value = User(name);
    EXPECT_EQ(value.type, RegistryType::kDword) << name;
    return value.dword;
  }
  bool UserHas(const std::string& name) { return User(name).type != RegistryType::kNone; }
};

TEST_F(FrmOptionsTest, LoadShowsTheSettingsInTheControls) {
  context.settings.LNStartTime = MakeTime(7, 5, 0);
  context.settings.LNTextImport = 1;
  context.settings.TaskFollow = 2;
  context.settings.LNMaxDocs = 35;
  context.settings.COM = true;
  context.settings.DocContent = false;
  context.settings.WP = "P";
  context.settings.LNRefresh = true;
  frmOptions form(context);
  form.Load();

  EXPECT_EQ(form.Caption(), "Ravelin Settings");
  EXPECT_EQ(form.LNStartTime.Text(), "07:05");
  EXPECT_EQ(form.LNMaxDocs.Text(), "35");
  EXPECT_EQ(form.LNTextImport.ListIndex(), 1);
  EXPECT_EQ(form.LNTaskFollow.ListIndex(), 2);
  EXPECT_FALSE(form.LNTaskFollow.Visible());
  EXPECT_EQ(form.LNPicklist.ListIndex(), 2);  // "SP"
  EXPECT_EQ(form.LNResName.ListIndex(), 0);
  EXPECT_EQ(form.MMCommandsMP.ListIndex(), 1);
  EXPECT_TRUE(form.chkCOM.Value());
  EXPECT_FALSE(form.chkDocContent.Value());
  EXPECT_TRUE(form.chkDocAttachment.Value());
  EXPECT_FALSE(form.chkClipboard.Value());
  EXPECT_TRUE(form.chkPassword.Value());
  EXPECT_TRUE(form.chkRefresh.Value());
  EXPECT_EQ(form.chkRefresh.Caption(), "Update topics already imported");
  EXPECT_EQ(form.LNResName.ItemText(2), "Resources as common name (Jo Sample)");
  EXPECT_EQ(form.LNTextImport.ListCount(), 3);
  EXPECT_EQ(form.MMCommandsMP.ItemText(0), "Commands with dialog as default");

  // The tree: three nodes, the first selected and its panel in view.
  ASSERT_EQ(form.tvOptions.Nodes().size(), 3u);
  EXPECT_EQ(form.tvOptions.SelectedItem()->key, "O0");
  EXPECT_EQ(form.tvOptions.LineStyle(), 1);
  EXPECT_EQ(form.lblOptions(3).Caption(), " Support");
  EXPECT_TRUE(form.picOptions(0).Visible());
  EXPECT_FALSE(form.picOptions(1).Visible());
  EXPECT_FALSE(form.picOptions(3).Visible());
  EXPECT_EQ(form.Label2.Caption(), "www.ravelin.example");
}

TEST_F(FrmOptionsTest, StoredCodesChooseTheirEntriesAndSaveBackNormalised) {
  struct Case {
    const char* res_name;
    int res_index;
    const char* res_saved;
    const char* picklist;
    int pick_index;
    const char* pick_saved;
    const char* mp2;
    int mp_index;
    const char* mp_saved;
  } cases[] = {
      {"A", 0, "A", "P", 0, "P", "Dialog", 0, "Dialog"},
      {"C", 1, "C", "S", 1, "S", "DIALOG", 0, "Dialog"},
      {"CN", 2, "CN", "SP", 2, "SP", "dIaLoG", 0, "Dialog"},
      {"c", 0, "A", "sp", 0, "P", "", 1, ""},
      {"XY", 0, "A", "", 0, "P", "Form", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.res_name) + "/" + c.picklist + "/" + c.mp2);
    context.settings.ResName = c.res_name;
    context.settings.LNPickList = c.picklist;
    context.settings.MP2 = c.mp2;
    frmOptions form(context);
    form.Load();
    EXPECT_EQ(form.LNResName.ListIndex(), c.res_index);
    EXPECT_EQ(form.LNPicklist.ListIndex(), c.pick_index);
    EXPECT_EQ(form.MMCommandsMP.ListIndex(), c.mp_index);
    form.SaveOptions();
    EXPECT_EQ(UserText("ResName"), c.res_saved);
    EXPECT_EQ(UserText("LNPicklist"), c.pick_saved);
    EXPECT_EQ(UserText("MP2"), c.mp_saved);
  }
}

TEST_F(FrmOptionsTest, SaveWritesEveryValueInTheTableOrderWithItsType) {
  frmOptions form(context);
  form.Load();
  form.LNStartTime.SetText("8:30");
  form.LNResName.SetListIndex(2);
  form.LNTextImport.SetListIndex(2);
  form.LNMaxDocs.SetText("75");
  for (CheckBox* box : {&form.chkPassword, &form.chkCOM, &form.chkDocContent,
                        &form.chkDocAttachment, &form.chkClipboard, &form.chkRefresh}) {
    box->SetValue(false);
  }
  registry.set_order.clear();
  form.SaveOptions();

  EXPECT_EQ(registry.set_order,
            (std::vector<std::string>{"LNMaxDocs", "LNStartTime", "LNTextImport", "MP2",
                                      "TaskFollow", "COM", "DocContent", "NotesReadOnly",
                                      "LNClipboard", "WP", "ResName", "LNPicklist", "LNRefresh"}));
  EXPECT_EQ(UserDword("LNMaxDocs"), 75u);
  EXPECT_EQ(UserText("LNStartTime"), "08:30:00");
  EXPECT_EQ(UserDword("LNTextImport"), 2u);
  EXPECT_EQ(UserDword("TaskFollow"), 0u);
  for (const char* name : {"COM", "DocContent", "NotesReadOnly", "LNClipboard", "LNRefresh"}) {
    EXPECT_EQ(UserText(name), "X") << name;
  }
  EXPECT_EQ(UserText("WP"), "");
  EXPECT_EQ(UserText("ResName"), "CN");
  // The settings of this run follow the dialog.
  EXPECT_EQ(context.settings.LNStartTime, MakeTime(8, 30, 0));
  EXPECT_EQ(context.settings.ResName, "CN");
  EXPECT_FALSE(context.settings.DocContent);

  // Ticked boxes store their letters.
  for (CheckBox* box : {&form.chkPassword, &form.chkCOM, &form.chkDocContent,
                        &form.chkDocAttachment, &form.chkClipboard, &form.chkRefresh}) {
    box->SetValue(true);
  }
  form.SaveOptions();
  EXPECT_EQ(UserText("LNRefresh"), "U");
  EXPECT_TRUE(context.settings.LNRefresh);
  EXPECT_EQ(UserText("COM"), "D");
  EXPECT_EQ(UserText("DocContent"), "C");
  EXPECT_EQ(UserText("NotesReadOnly"), "R");
  EXPECT_EQ(UserText("LNClipboard"), "C");
  EXPECT_EQ(UserText("WP"), "P");
}

TEST_F(FrmOptionsTest, WhatTheSettingsLoadReadsBackIsWhatWasSaved) {
  frmOptions form(context);
  form.Load();
  form.LNStartTime.SetText("17:45");
  form.LNResName.SetListIndex(1);
  form.LNPicklist.SetListIndex(0);
  form.chkClipboard.SetValue(false);
  form.chkCOM.SetValue(true);
  form.chkRefresh.SetValue(true);
  form.SaveOptions();

  Settings loaded = LoadSettings(registry, locale);
  EXPECT_TRUE(loaded.LNRefresh);
  EXPECT_EQ(loaded.LNStartTime, MakeTime(17, 45, 0));
  EXPECT_EQ(loaded.ResName, "C");
  EXPECT_EQ(loaded.LNPickList, "P");
  EXPECT_FALSE(loaded.LNClipboard);
  EXPECT_TRUE(loaded.COM);
  EXPECT_EQ(loaded.LNMaxDocs, 20);
}

TEST_F(FrmOptionsTest, TextsThatDoNotReadKeepTheSettingAsItWas) {
  struct Case {
    const char* start;
    const char* max;
    const char* start_saved;
    std::uint32_t max_saved;
  } cases[] = {
      {"Monday", "many", "09:00:00", 20},  {"", "", "09:00:00", 20},
      {"25:00", "12.5e9", "09:00:00", 20}, {"6:15", "0", "06:15:00", 0},
      {"23:59", " 40 ", "23:59:00", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " / " + c.max);
    context.settings.LNStartTime = MakeTime(9, 0, 0);
    context.settings.LNMaxDocs = 20;
    frmOptions form(context);
    form.Load();
    form.LNStartTime.SetText(c.start);
    form.LNMaxDocs.SetText(c.max);
    form.SaveOptions();
    EXPECT_EQ(UserText("LNStartTime"), c.start_saved);
    EXPECT_EQ(UserDword("LNMaxDocs"), c.max_saved);
  }
}

TEST_F(FrmOptionsTest, StartTimeFallsBackWhenTheBoxIsLeft) {
  frmOptions form(context);
  form.Load();
  form.LNStartTime.UserType("noon");
  form.LNMaxDocs.UserFocus();
  EXPECT_EQ(form.LNStartTime.Text(), "09:00");
  // The focus was not held back.
  EXPECT_EQ(form.Focused(), &form.LNMaxDocs);

  form.LNStartTime.UserType("8:30");
  form.LNMaxDocs.UserFocus();
  EXPECT_EQ(form.LNStartTime.Text(), "8:30");
}

TEST_F(FrmOptionsTest, HiddenTaskSynchronisationIsWrittenBackUnchanged) {
  for (int stored : {0, 1, 2, 7}) {
    SCOPED_TRACE(stored);
    context.settings.TaskFollow = static_cast<std::int16_t>(stored);
    frmOptions form(context);
    form.Load();
    form.SaveOptions();
    EXPECT_EQ(UserDword("TaskFollow"), static_cast<std::uint32_t>(stored));
  }
}

TEST_F(FrmOptionsTest, OkSavesAndClosesCancelOnlyClosesApplyStaysOpen) {
  {
    frmOptions form(context);
    form.Load();
    form.LNMaxDocs.SetText("33");
    form.cmdCancel.UserClick();
    EXPECT_FALSE(form.Loaded());
    EXPECT_FALSE(UserHas("LNMaxDocs"));
  }
  {
    frmOptions form(context);
    form.Load();
    form.LNMaxDocs.SetText("44");
    form.cmdApply.UserClick();
    EXPECT_TRUE(form.Loaded());
    EXPECT_EQ(UserDword("LNMaxDocs"), 44u);
    form.LNMaxDocs.SetText("45");
    form.cmdCancel.UserClick();
    EXPECT_EQ(UserDword("LNMaxDocs"), 44u);
  }
  {
    frmOptions form(context);
    form.Load();
    form.LNMaxDocs.SetText("55");
    form.cmdOK.UserClick();
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(UserDword("LNMaxDocs"), 55u);
  }
}

TEST_F(FrmOptionsTest, AMissingUserPartIsCreatedSoTheOptionsAreNotLost) {
  registry.DeleteKey(Hive::kCurrentUser, kSettingsKey);
  frmOptions form(context);
  form.Load();
  form.LNResName.SetListIndex(2);
  form.cmdOK.UserClick();
  EXPECT_TRUE(registry.KeyExists(Hive::kCurrentUser, kSettingsKey));
  EXPECT_EQ(UserText("ResName"), "CN");
}

TEST_F(FrmOptionsTest, TheTreeShowsThePanelItsNodeNames) {
  frmOptions form(context);
  form.Load();
  struct Case {
    const char* key;
    int panel;
  } cases[] = {{"P1", 1}, {"V3", 3}, {"O0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    form.tvOptions.UserSelectNode(c.key);
    for (int i : form.picOptions.Indices()) {
      EXPECT_EQ(form.picOptions(i).Visible(), i == c.panel) << "panel " << i;
    }
  }
}

TEST_F(FrmOptionsTest, ResellerLinesNeedTheFirstLineButItsSupportAddressDoesNot) {
  registry.PutText(Hive::kLocalMachine, kSettingsKey, "Partner1", "Street 1");
  registry.PutText(Hive::kLocalMachine, kSettingsKey, "PartnerMail", "desk@reseller.example");
  registry.PutText(Hive::kLocalMachine, kSettingsKey, "PartnerSupport", "help@reseller.example");
  {
    frmOptions form(context);
    form.Load();
    EXPECT_EQ(form.lblPartner(1).Caption(), "");
    EXPECT_EQ(form.lblPartnerMail.Caption(), "");
    EXPECT_EQ(form.PartnerSupport(), "help@reseller.example");
    form.cmdSupportMail_Click();
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].file,
              "mailto:help@reseller.example?Subject=I have a question concerning Ravelin");
    // An empty reseller label opens nothing.
    form.lblPartnerMail_Click();
    form.lblPartnerURL_Click();
    EXPECT_EQ(shell.requests.size(), 1u);
  }
  registry.PutText(Hive::kLocalMachine, kSettingsKey, "Partner", "Reseller Ltd");
  registry.PutText(Hive::kLocalMachine, kSettingsKey, "PartnerURL", "http://reseller.example");
  frmOptions form(context);
  form.Load();
  EXPECT_EQ(form.lblPartner(0).Caption(), "Reseller Ltd");
  EXPECT_EQ(form.lblPartner(1).Caption(), "Street 1");
  EXPECT_EQ(form.lblPartner(2).Caption(), "");
  EXPECT_EQ(form.lblPartnerMail.Caption(), "desk@reseller.example");
  EXPECT_EQ(form.lblPartnerURL.Caption(), "http://reseller.example");
}

TEST_F(FrmOptionsTest, SupportActionsOpenTheirTargetsThroughTheShell) {
  frmOptions form(context);
  form.Load();
  form.lblPartnerMail.SetCaption("desk@reseller.example");
  form.lblPartnerURL.SetCaption("http://reseller.example");
  // The programs of the Support folder, with the platform's separator and suffix.
  auto support = [](const std::string& name) {
    return JoinPath(JoinPath(kMainDir.substr(0, kMainDir.size() - 1), "Support"),
                    name + ProgramSuffix());
  };
  struct Case {
    std::function<void()> action;
    std::string file;
    ShowState show;
  } cases[] = {
      {[&] { form.cmdCheckTool_Click(); }, support("Ravelin3Check"), ShowState::kHidden},
      {[&] { form.cmdSupportOnline_Click(); }, support("gast"), ShowState::kHidden},
      {[&] { form.cmdSupportMail_Click(); },
       "mailto:support@ravelin.example?Subject=I have a question concerning Ravelin",
       ShowState::kHidden},
      {[&] { form.Label1_Click(); }, "mailto:info@ravelin.example", ShowState::kHidden},
      {[&] { form.Label2_Click(); }, "http://www.ravelin.example", ShowState::kHidden},
      {[&] { form.lblPartnerMail_Click(); }, "mailto:desk@reseller.example", ShowState::kNormal},
      {[&] { form.lblPartnerURL_Click(); }, "http://reseller.example", ShowState::kHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    shell.requests.clear();
    c.action();
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].verb, "open");
    EXPECT_EQ(shell.requests[0].file, c.file);
    EXPECT_EQ(shell.requests[0].parameters, "");
    EXPECT_EQ(shell.requests[0].directory, "");
    EXPECT_EQ(shell.requests[0].show, c.show);
  }

  context.settings.Language = 1031;
  shell.requests.clear();
  form.cmdSupportMail_Click();
  ASSERT_EQ(shell.requests.size(), 1u);
  EXPECT_EQ(shell.requests[0].file,
            "mailto:support@ravelin.example?Subject=Ich habe eine Frage zu Ravelin");
}

TEST_F(FrmOptionsTest, TheDialogIsCentredOnTheScreen) {
  ui.screen = ScreenSize{1280, 1024};
  frmOptions form(context);
  form.Load();
  EXPECT_EQ(form.Left(), (1280 * kTwipsPerPixel - form.Width()) / 2);
  EXPECT_EQ(form.Top(), (1024 * kTwipsPerPixel - form.Height()) / 2);
}

}  // namespace
}  // namespace rv
