#include "settings_tool/frm_options_cm.h"

#include <gtest/gtest.h>

#include "settings_tool/frm_formula_editor.h"
#include "settings_tool/tests/settings_tool_support.h"

namespace rv {
namespace {

class FrmOptionsCMTest : public ::testing::Test, public testing::KestrelFixture {
 protected:
  FrmOptionsCMTest() { Prepare(); }

  // Stores attributes on the topic as an earlier save would have.
  void Store(std::initializer_list<std::pair<std::string, std::string>> values) {
    auto attributes = topic->Attributes(context.CategoryManagerNamespace);
    for (const auto& [name, value] : values) attributes->Set(name, value);
    CategoryManagerAttributes()->writes.clear();
  }
  std::string Stored(const std::string& name) { return CategoryManagerAttributes()->Get(name); }
};

TEST_F(FrmOptionsCMTest, ATopicWithoutTheNamespaceGetsAnEmptyMarkerAndTheDefaults) {
  context.settings.Category.CMCategoryField = "Categories";
  context.settings.Category.CMFormula = "@Left(Subject; 3)";
  context.settings.LNMaxDocs = 42;
  {
    frmOptionsCM form(context);
    form.Load();
    ASSERT_NE(CategoryManagerAttributes(), nullptr);
    EXPECT_EQ(CategoryManagerAttributes()->values,
              (std::map<std::string, std::string>{{"CMOptions", ""}}));
    EXPECT_EQ(form.txtCMFieldName.Text(), "Categories");
    EXPECT_EQ(form.txtCMSubjectField.Text(), "Subject");
    EXPECT_EQ(form.txtCMCategoryField.Text(), "Categories");
    EXPECT_EQ(form.txtCMDelimiter.Text(), "\\");
    EXPECT_EQ(form.txtCMFormula.Text(), "@Left(Subject; 3)");
    EXPECT_EQ(form.txtMax.Text(), "42");
    EXPECT_EQ(form.txtServer.Text(), "");
    EXPECT_TRUE(form.optResponses(0).Value());
    EXPECT_TRUE(form.optTextNotes(0).Value());
    EXPECT_EQ(form.cmbSelectionType.ListIndex(), -1);
    EXPECT_FALSE(form.IsFormulaCat.Value());
    form.cmdCancel.UserClick();
    EXPECT_FALSE(form.Loaded());
  }
  // Cancel wrote nothing more; the next opening shows the defaults again.
  EXPECT_EQ(CategoryManagerAttributes()->writes.size(), 1u);
  frmOptionsCM again(context);
  again.Load();
  EXPECT_EQ(again.txtMax.Text(), "42");
  EXPECT_EQ(CategoryManagerAttributes()->writes.size(), 1u);
}

TEST_F(FrmOptionsCMTest, SaveWritesEveryAttributeInItsOrder) {
  frmOptionsCM form(context);
  form.Load();
  CategoryManagerAttributes()->writes.clear();
  form.SaveMapPartSettings();
  std::vector<std::string> names;
  for (const auto& [name, value] : CategoryManagerAttributes()->writes) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"CMFieldName",
                                             "CMRessourceField",
                                             "CMCategoryField",
                                             "CMSubjectField",
                                             "CMStartField",
                                             "CMEndField",
                                             "CMPrioField",
                                             "CMCompleteField",
                                             "CMIconField",
                                             "CMErase",
                                             "CMRemoveSelf",
                                             "CMRemoveSelfAfter",
                                             "CMDocContent",
                                             "CMDocContentForm",
                                             "CMWithoutLinks",
                                             "SilentRefresh",
                                             "RefreshAll",
                                             "CMDelimiter",
                                             "CMFormula",
                                             "CMOptions",
                                             "CMFormulaReturn",
                                             "Server",
                                             "Path",
                                             "ReplicaID",
                                             "View",
                                             "Selection",
                                             "Max",
                                             "CMResponses",
                                             "CMTextNotesReadWrite"}));
}

TEST_F(FrmOptionsCMTest, EveryValueRoundTripsThroughTheTopic) {
  {
    frmOptionsCM form(context);
    form.Load();
    form.txtCMFieldName.SetText("Project");
    form.txtCMDelimiter.SetText(";");
    form.txtCMFormula.SetText("@Subset(Categories; 1)");
    form.txtCMFormulaReturn.SetText("FIELD Categories := %1");
    form.txtCMSubjectField.SetText("Subject");
    form.IsFormulaTitle.SetValue(false);
    form.txtCMRessourceField.SetText("@Name([CN]; AssignedTo)");
    form.IsFormulaRes.SetValue(true);
    form.txtCMStartField.SetText("StartDate");
    form.txtCMEndField.SetText("DueDate");
    form.txtCMPrioField.SetText("Priority");
    form.txtCMCompleteField.SetText("Percent");
    form.txtCMIconsField.SetText("Icons");
    form.IsFormulaIcons.SetValue(true);
    form.txtServer.SetText("Mail01/Ravelin");
    form.txtPath.SetText("projects\\tasks.nsf");
    form.txtReplicaID.SetText("C1256F2A0047B1D2");
    form.txtView.SetText("By Category");
    form.txtSelection.SetText("SELECT Form = \"Task\"");
    form.txtMax.SetText("lots");
    form.txtCMContentForm.SetText("C:\\Templates");
    form.chkCMErase.SetValue(true);
    form.chkCMRemoveSelf.SetValue(true);
    form.chkCMRemoveSelfAfter.SetValue(true);
    form.chkCMDocContent.SetValue(true);
    form.chkCMWithoutLinks.SetValue(true);
    form.chkCMSilentRefresh.SetValue(true);
    form.chkCMRefreshAll.SetValue(true);
    form.optResponses(3).SetValue(true);
    form.optTextNotes(2).SetValue(true);
    form.cmdOK.UserClick();
    EXPECT_FALSE(form.Loaded());
  }
  EXPECT_EQ(Stored("CMOptions"), ";Formula;");
  EXPECT_EQ(Stored("CMRessourceField"), "@@Name([CN]; AssignedTo)");
  EXPECT_EQ(Stored("CMIconField"), "@Icons");
  EXPECT_EQ(Stored("CMErase"), "1");
  EXPECT_EQ(Stored("CMRemoveSelfAfter"), "1");
  EXPECT_EQ(Stored("SilentRefresh"), "ENABLED");
  EXPECT_EQ(Stored("RefreshAll"), "ENABLED");
  EXPECT_EQ(Stored("Max"), "lots");
  EXPECT_EQ(Stored("CMResponses"), "3");
  EXPECT_EQ(Stored("CMTextNotesReadWrite"), "W");

  frmOptionsCM form(context);
  form.Load();
  EXPECT_EQ(form.txtCMFieldName.Text(), "Project");
  EXPECT_EQ(form.txtCMDelimiter.Text(), ";");
  EXPECT_EQ(form.txtCMFormula.Text(), "@Subset(Categories; 1)");
  EXPECT_EQ(form.txtCMFormulaReturn.Text(), "FIELD Categories := %1");
  // A value stored with two "@" loses only the marker.
  EXPECT_EQ(form.txtCMRessourceField.Text(), "@Name([CN]; AssignedTo)");
  EXPECT_TRUE(form.IsFormulaRes.Value());
  EXPECT_EQ(form.txtCMIconsField.Text(), "Icons");
  EXPECT_TRUE(form.IsFormulaIcons.Value());
  EXPECT_FALSE(form.IsFormulaTitle.Value());
  EXPECT_EQ(form.txtServer.Text(), "Mail01/Ravelin");
  EXPECT_EQ(form.txtView.Text(), "By Category");
  EXPECT_EQ(form.txtMax.Text(), "lots");
  EXPECT_EQ(form.txtCMContentForm.Text(), "C:\\Templates");
  EXPECT_EQ(form.cmbSelectionType.ListIndex(), 0);
  for (CheckBox* box :
       {&form.chkCMErase, &form.chkCMRemoveSelf, &form.chkCMRemoveSelfAfter, &form.chkCMDocContent,
        &form.chkCMWithoutLinks, &form.chkCMSilentRefresh, &form.chkCMRefreshAll}) {
    EXPECT_TRUE(box->Value()) << box->Id();
  }
  EXPECT_TRUE(form.chkCMRemoveSelfAfter.Enabled());
  EXPECT_TRUE(form.optResponses(3).Value());
  EXPECT_TRUE(form.optTextNotes(2).Value());
}

TEST_F(FrmOptionsCMTest, FormulaMarkersFollowTheTextAndItsBox) {
  struct Case {
    const char* text;
    bool ticked;
    const char* stored;
    const char* reloaded;
    bool reloaded_ticked;
  } cases[] = {
      {"Categories", true, "@Categories", "Categories", true},
      {"Categories", false, "Categories", "Categories", false},
      {"", true, "", "", false},
      {"@Trim(x)", false, "@Trim(x)", "Trim(x)", true},
      {"  ", true, "@  ", "  ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" ticked " + (c.ticked ? "yes" : "no"));
    {
      frmOptionsCM form(context);
      form.Load();
      form.txtCMCategoryField.SetText(c.text);
      form.IsFormulaCat.SetValue(c.ticked);
      form.SaveMapPartSettings();
    }
    EXPECT_EQ(Stored("CMCategoryField"), c.stored);
    frmOptionsCM form(context);
    form.Load();
    EXPECT_EQ(form.txtCMCategoryField.Text(), c.reloaded);
    EXPECT_EQ(form.IsFormulaCat.Value(), c.reloaded_ticked);
  }
}

TEST_F(FrmOptionsCMTest, TheMarkerTellsWhetherAFormulaIsSet) {
  for (const char* formula : {"", "@True", " "}) {
    SCOPED_TRACE(std::string("\"") + formula + "\"");
    frmOptionsCM form(context);
    form.Load();
    form.txtCMFormula.SetText(formula);
    form.SaveMapPartSettings();
    EXPECT_EQ(Stored("CMOptions"), std::string(formula).empty() ? "X" : ";Formula;");
  }
}

TEST_F(FrmOptionsCMTest, StoredOptionValuesChooseTheirOptions) {
  struct Case {
    const char* responses;
    int response;
    const char* text_notes;
    int text_note;
  } cases[] = {
      {"0", 0, "", 0},  {"1", 1, "R", 1}, {"2", 2, "W", 2},   {"3", 3, "r", 0},
      {"7", 0, "X", 0}, {"", 0, "RW", 0}, {"33", 0, " W", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.responses) + " / " + c.text_notes);
    Store(
        {{"CMOptions", "X"}, {"CMResponses", c.responses}, {"CMTextNotesReadWrite", c.text_notes}});
    frmOptionsCM form(context);
    form.Load();
    for (int i : form.optResponses.Indices()) {
      EXPECT_EQ(form.optResponses(i).Value(), i == c.response) << "response " << i;
    }
    for (int i : form.optTextNotes.Indices()) {
      EXPECT_EQ(form.optTextNotes(i).Value(), i == c.text_note) << "text notes " << i;
    }
  }
}

TEST_F(FrmOptionsCMTest, RemoveSelfAfterNeedsRemoveSelf) {
  Store({{"CMOptions", "X"}, {"CMRemoveSelf", ""}, {"CMRemoveSelfAfter", "1"}});
  frmOptionsCM form(context);
  form.Load();
  EXPECT_FALSE(form.chkCMRemoveSelfAfter.Value());
  EXPECT_FALSE(form.chkCMRemoveSelfAfter.Enabled());

  form.tvOptions.UserSelectNode("O2");
  form.chkCMRemoveSelf.UserClick();
  EXPECT_TRUE(form.chkCMRemoveSelfAfter.Enabled());
  form.chkCMRemoveSelfAfter.UserClick();
  form.chkCMRemoveSelf.UserClick();
  // The tick stays but counts for nothing while its box is clear.
  EXPECT_FALSE(form.chkCMRemoveSelfAfter.Enabled());
  EXPECT_TRUE(form.chkCMRemoveSelfAfter.Value());
  form.SaveMapPartSettings();
  EXPECT_EQ(Stored("CMRemoveSelf"), "");
  EXPECT_EQ(Stored("CMRemoveSelfAfter"), "");
}

TEST_F(FrmOptionsCMTest, StoredSelectionsChooseTheirTypeAndFormulaBox) {
  struct Case {
    const char* selection;
    int type;
    bool formula_box;
  } cases[] = {
      {"SELECT @ALL", 2, false}, {"select @all", 2, false},
      {"%PICK.", 1, false},      {"%compose.Memo", 3, true},
      {"%COMPOSE.", 3, true},    {"SELECT Form = \"Task\"", 0, true},
      {"SELECT @ALL ", 0, true}, {"", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    Store({{"CMOptions", "X"}, {"Selection", c.selection}});
    frmOptionsCM form(context);
    form.Load();
    EXPECT_EQ(form.cmbSelectionType.ListIndex(), c.type);
    EXPECT_EQ(form.txtSelection.Visible(), c.formula_box);
    EXPECT_EQ(form.lblSelection.Visible(), c.formula_box);
    EXPECT_EQ(form.txtSelection.Text(), c.selection);
  }
}

TEST_F(FrmOptionsCMTest, ChoosingASelectionTypeSetsTheSelection) {
  struct Case {
    const char* before;
    int type;
    const char* after;
    bool formula_box;
  } cases[] = {
      {"SELECT Form = \"Task\"", 1, "%PICK.", false},
      {"SELECT Form = \"Task\"", 2, "SELECT @ALL", false},
      {"%PICK.", 0, "%PICK.", true},
      {"%Compose.Memo", 3, "%Compose.Memo", true},
      {"SELECT Form = \"Task\"", 3, "%COMPOSE.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + std::to_string(c.type));
    frmOptionsCM form(context);
    form.Load();
    form.tvOptions.UserSelectNode("D0");
    form.txtSelection.SetText(c.before);
    form.cmbSelectionType.UserSelect(c.type);
    EXPECT_EQ(form.txtSelection.Text(), c.after);
    EXPECT_EQ(form.txtSelection.Visible(), c.formula_box);
    EXPECT_EQ(form.lblSelection.Visible(), c.formula_box);
  }
}

TEST_F(FrmOptionsCMTest, MultiLineValuesGetCrLfLineEnds) {
  Store({{"CMOptions", ";Formula;"},
         {"CMFormula", "a\nb\r\nc\rd"},
         {"CMFormulaReturn", "x\ny"},
         {"Selection", "SELECT\nForm = \"Task\""},
         {"CMSubjectField", "@x\ny"}});
  frmOptionsCM form(context);
  form.Load();
  EXPECT_EQ(form.txtCMFormula.Text(), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(form.txtCMFormulaReturn.Text(), "x\r\ny");
  EXPECT_EQ(form.txtSelection.Text(), "SELECT\r\nForm = \"Task\"");
  EXPECT_EQ(form.txtCMSubjectField.Text(), "x\r\ny");
  form.SaveMapPartSettings();
  EXPECT_EQ(Stored("CMFormula"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(Stored("CMFormulaReturn"), "x\r\ny");
  EXPECT_EQ(Stored("Selection"), "SELECT\r\nForm = \"Task\"");
  EXPECT_EQ(Stored("CMSubjectField"), "@x\r\ny");
}

TEST_F(FrmOptionsCMTest, TheFieldsPanelIsInViewFirstAndTheTreeMovesPanels) {
  frmOptionsCM form(context);
  form.Load();
  EXPECT_EQ(form.tvOptions.SelectedItem()->key, "F1");
  EXPECT_EQ(form.lblOptions(0).Caption(), "Notes database");
  struct Case {
    const char* key;
    int panel;
  } cases[] = {{"F1", 1}, {"D0", 0}, {"O2", 2}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (!first) form.tvOptions.UserSelectNode(c.key);
    first = false;
    for (int i : form.picOptions.Indices()) {
      bool shown = i == c.panel;
      EXPECT_EQ(form.picOptions(i).Left(),
                shown ? frmOptionsCM::kPanelInView : frmOptionsCM::kPanelAway);
      EXPECT_EQ(form.picOptions(i).Enabled(), shown);
      EXPECT_EQ(form.picOptions(i).InSight(), shown);
    }
  }
}

TEST_F(FrmOptionsCMTest, CurrentDatabaseFillsTheDatabaseAndEmptiesTheView) {
  frmOptionsCM form(context);
  form.Load();
  form.txtView.SetText("Old view");
  form.cmdCurrentDatabase_Click();
  EXPECT_EQ(form.txtServer.Text(), "Mail01/Ravelin");
  EXPECT_EQ(form.txtPath.Text(), "projects\\tasks.nsf");
  EXPECT_EQ(form.txtReplicaID.Text(), "C1256F2A0047B1D2");
  EXPECT_EQ(form.txtView.Text(), "");

  notes.session->current.reset();
  form.txtView.SetText("Old view");
  form.cmdCurrentDatabase_Click();
  EXPECT_EQ(form.txtServer.Text(), "");
  EXPECT_EQ(form.txtPath.Text(), "");
  EXPECT_EQ(form.txtReplicaID.Text(), "");
  EXPECT_EQ(form.txtView.Text(), "");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FrmOptionsCMTest, CurrentViewFillsDatabaseViewAndSelection) {
  frmOptionsCM form(context);
  form.Load();
  form.cmbSelectionType.SetListIndex(2);
  form.cmdCurrentView_Click();
  EXPECT_EQ(form.txtServer.Text(), "Mail01/Ravelin");
  EXPECT_EQ(form.txtView.Text(), "By Category");
  EXPECT_EQ(form.txtSelection.Text(), "SELECT Form = \"Task\"\r\nAND Status != \"Done\"");
  EXPECT_EQ(form.cmbSelectionType.ListIndex(), 2);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FrmOptionsCMTest, NoCurrentViewShowsTheMessageAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void()> break_it;
  } cases[] = {
      {"no current view", [&] { notes.workspace->current_view.reset(); }},
      {"empty view name",
       [&] { static_cast<testing::FakeUIView&>(*notes.workspace->current_view).name = ""; }},
      {"view not in its database",
       [&] { static_cast<testing::FakeUIView&>(*notes.workspace->current_view).name = "Gone"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KestrelFixture fresh;
    fresh.Prepare();
    notes.workspace = fresh.notes.workspace;
    c.break_it();
    ui.messages.clear();
    frmOptionsCM form(context);
    form.Load();
    form.txtServer.SetText("kept");
    form.cmdCurrentView_Click();
    EXPECT_EQ(form.txtServer.Text(), "kept");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The current view could not be found!");
    EXPECT_EQ(ui.messages[0].style, mb::kOkOnly);
    EXPECT_EQ(ui.messages[0].title, "Ravelin");
  }
}

TEST_F(FrmOptionsCMTest, NotesNotRunningIsShownAndTheDialogStays) {
  notes.client_running = false;
  frmOptionsCM form(context);
  form.Load();
  form.txtServer.SetText("kept");
  form.cmdCurrentDatabase_Click();
  form.cmdCurrentView_Click();
  EXPECT_TRUE(form.Loaded());
  EXPECT_EQ(form.txtServer.Text(), "kept");
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "ActiveX component can't create object");
}

TEST_F(FrmOptionsCMTest, EachEditorButtonOpensTheEditorOnItsField) {
  frmOptionsCM form(context);
  form.Load();
  struct Case {
    Button* button;
    TextBox* box;
    const char* column;
    const char* label;
  } cases[] = {
      {&form.cmdCMFormula, &form.txtCMFormula, "Formula", "@Formula Category"},
      {&form.cmdCMTitle, &form.txtCMSubjectField, "Title", "Field MM-Title"},
      {&form.cmdCMCategory, &form.txtCMCategoryField, "Category", "Field MM-Category"},
      {&form.cmdCMResources, &form.txtCMRessourceField, "Resources", "Field MM-Resource"},
      {&form.cmdCMStart, &form.txtCMStartField, "Start", "Field MM-Startdate"},
      {&form.cmdCMEnd, &form.txtCMEndField, "End", "Field MM-Enddate"},
      {&form.cmdCMPriority, &form.txtCMPrioField, "Priority", "Field MM-Priority"},
      {&form.cmdCMComplete, &form.txtCMCompleteField, "Complete", "Field MM-Complete"},
      {&form.cmdCMIcons, &form.txtCMIconsField, "Icons", "Field MM-Icons"},
      {&form.cmdCMSave, &form.txtCMFormulaReturn, "Save", "Formula for Save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    c.box->SetText(std::string("text of ") + c.column);
    bool seen = false;
    ui.on_show_modal = [&](Form& shown) {
      seen = true;
      auto& editor = dynamic_cast<frmFormulaEditor&>(shown);
      EXPECT_TRUE(editor.Loaded());
      EXPECT_EQ(editor.Caption(), "Formula editor");
      EXPECT_EQ(editor.txtFormula.Text(), std::string("text of ") + c.column);
      EXPECT_EQ(editor.txtColumn.Text(), c.column);
      EXPECT_EQ(editor.lblColumn.Caption(), c.label);
      editor.txtFormula.SetText("edited");
      editor.cmdOK_Click();
    };
    c.button->UserClick();
    EXPECT_TRUE(seen);
    EXPECT_EQ(c.box->Text(), "edited");
  }
}

TEST_F(FrmOptionsCMTest, OkSavesToTheTopicItLoadedOrSaysThatTopicIsGone) {
  const std::string gone =
      "The topic of these map part settings has been deleted. The settings were not saved.";
  for (bool delete_it : {false, true}) {
    SCOPED_TRACE(delete_it ? "loaded topic deleted" : "another topic selected");
    topic = std::make_shared<testing::FakeTopic>();
    mindmanager.application->active->selection->primary = topic;
    ui.messages.clear();
    frmOptionsCM form(context);
    form.Load();
    form.txtCMFieldName.SetText("Region");

    // Meanwhile the user selects another topic in MindManager.
    auto other = std::make_shared<testing::FakeTopic>();
    mindmanager.application->active->topics = {topic};
    mindmanager.application->active->selection->primary = other;
    if (delete_it) topic->Delete();
    CategoryManagerAttributes()->writes.clear();
    form.cmdOK.UserClick();

    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(other->In(context.CategoryManagerNamespace), nullptr);
    if (delete_it) {
      EXPECT_TRUE(CategoryManagerAttributes()->writes.empty());
      EXPECT_EQ(ui.messages,
                (std::vector<testing::MessageBoxCall>{{gone, mb::kExclamation, context.msgTitle}}));
    } else {
      EXPECT_EQ(Stored("CMFieldName"), "Region");
      EXPECT_EQ(Stored("CMOptions"), "X");
      EXPECT_TRUE(ui.messages.empty());
    }
  }
}

}  // namespace
}  // namespace rv
