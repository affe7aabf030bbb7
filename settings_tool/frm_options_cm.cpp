#include "settings_tool/frm_options_cm.h"

#include "settings_tool/frm_formula_editor.h"
#include "settings_tool/map_part.h"
#include "settings_tool/settings_tool_util.h"
#include "shared/automation_error.h"
#include "shared/helpers.h"
#include "shared/mindmanager_component.h"
#include "shared/strings.h"
#include "shared/value.h"

namespace rv {
namespace {

constexpr const char* kSection = "frmOptionsCM";
constexpr const char* kPick = "%PICK.";
constexpr const char* kAll = "SELECT @ALL";
constexpr const char* kCompose = "%COMPOSE.";

struct Caption {
  const char* key;
  const char* default_text;
};

constexpr Caption kSelectionTypes[] = {
    {"cmbSelectionTypeF", "By selction formula"},
    {"cmbSelectionTypeD", "By dialog"},
    {"cmbSelectionTypeA", "All documents"},
    {"cmbSelectionTypeN", "New document"},
};
constexpr Caption kResponses[] = {
    {"optResponses0", "Responses as standard documents"},
    {"optResponses1", "Responses as hierarchical documents"},
    {"optResponses2", "Hide responses"},
    {"optResponses3",
     "Responses as standard documents, more responses are shown as hierarchical documents"},
};
constexpr Caption kTextNotes[] = {
    {"optTextNotes0", "Standard"}, {"optTextNotes1", "Yes"}, {"optTextNotes2", "No"}};
// The tree's nodes and panel headings; the key's last digit is the panel.
constexpr Caption kPanels[] = {
    {"lblOptions0", "Notes database"}, {"lblOptions1", "Fields"}, {"lblOptions2", "Options"}};
constexpr const char* kNodeKeys[] = {"D0", "F1", "O2"};

bool StartsWithCompose(const std::string& text) { return UpperCase(text.substr(0, 9)) == kCompose; }

}  // namespace

frmOptionsCM::frmOptionsCM(KestrelContext& context)
    : Form("frmOptionsCM"),
      context_(context),
      formula_fields_{
          {"Formula", &txtCMFormula, &lblCMFormula},
          {"Title", &txtCMSubjectField, &lblCMSubjectField},
          {"Category", &txtCMCategoryField, &lblCMCategoryField},
          {"Resources", &txtCMRessourceField, &lblCMRessourceField},
          {"Start", &txtCMStartField, &lblCMStartField},
          {"End", &txtCMEndField, &lblCMEndField},
          {"Priority", &txtCMPrioField, &lblCMPrioField},
          {"Complete", &txtCMCompleteField, &lblCMCompleteField},
          {"Icons", &txtCMIconsField, &lblCMIconsField},
          {"Save", &txtCMFormulaReturn, &lblCMFormulaReturn},
      } {
  SetSize(11700, 8400);
  tvOptions.SetWidth(2000);
  tvOptions.SetHeight(6600);
  for (Panel* panel : picOptions.Elements()) {
    panel->SetLeft(kPanelAway);
    panel->SetWidth(9100);
    panel->SetHeight(6600);
  }

  Row({&tvOptions, &picOptions(0), &picOptions(1), &picOptions(2)}, RowStyle::kFlow);
  Row({&cmdOK, &cmdCancel}, RowStyle::kButtons);

  for (TextBox* box : {&txtServer, &txtPath, &txtReplicaID, &txtView, &txtSelection}) {
    box->SetWidth(5200);
  }
  txtSelection.SetHeight(1500);
  txtMax.SetWidth(900);
  picOptions(0)
      .Row({&lblOptions(0)}, RowStyle::kFlow)
      .Row({&lblServer, &txtServer})
      .Row({&lblPath, &txtPath})
      .Row({&lblReplicaID, &txtReplicaID})
      .Row({&lblView, &txtView})
      .Row({&lblSelectionType, &cmbSelectionType})
      .Row({&lblSelection, &txtSelection})
      .Row({&lblMax, &txtMax})
      .Row({&cmdCurrentDatabase, &cmdCurrentView}, RowStyle::kFlow);

  // The "@" boxes mark a field value as a formula; "..." opens the editor.
  for (CheckBox* box : {&IsFormulaTitle, &IsFormulaCat, &IsFormulaRes, &IsFormulaStart,
                        &IsFormulaEnd, &IsFormulaPrio, &IsFormulaComplete, &IsFormulaIcons}) {
    box->SetCaption("@");
  }
  for (const FormulaField& field : formula_fields_) field.text->SetWidth(4200);
  txtCMFormula.SetHeight(900);
  txtCMFormulaReturn.SetHeight(900);
  txtCMFieldName.SetWidth(4200);
  txtCMDelimiter.SetWidth(600);
  picOptions(1)
      .Row({&lblOptions(1)}, RowStyle::kFlow)
      .Row({&lblCMFieldName, &txtCMFieldName})
      .Row({&lblCMDelimiter, &txtCMDelimiter})
      .Row({&lblCMFormula, &txtCMFormula, &cmdCMFormula})
      .Row({&lblCMSubjectField, &txtCMSubjectField, &IsFormulaTitle, &cmdCMTitle})
      .Row({&lblCMCategoryField, &txtCMCategoryField, &IsFormulaCat, &cmdCMCategory})
      .Row({&lblCMRessourceField, &txtCMRessourceField, &IsFormulaRes, &cmdCMResources})
      .Row({&lblCMStartField, &txtCMStartField, &IsFormulaStart, &cmdCMStart})
      .Row({&lblCMEndField, &txtCMEndField, &IsFormulaEnd, &cmdCMEnd})
      .Row({&lblCMPrioField, &txtCMPrioField, &IsFormulaPrio, &cmdCMPriority})
      .Row({&lblCMCompleteField, &txtCMCompleteField, &IsFormulaComplete, &cmdCMComplete})
      .Row({&lblCMIconsField, &txtCMIconsField, &IsFormulaIcons, &cmdCMIcons})
      .Row({&lblCMFormulaReturn, &txtCMFormulaReturn, &cmdCMSave});
  for (Button* button : {&cmdCMFormula, &cmdCMTitle, &cmdCMCategory, &cmdCMResources, &cmdCMStart,
                         &cmdCMEnd, &cmdCMPriority, &cmdCMComplete, &cmdCMIcons, &cmdCMSave}) {
    button->SetCaption("...");
  }

  txtCMContentForm.SetWidth(4200);
  for (OptionButton* option : optResponses.Elements()) frmResponses.Row({option}, RowStyle::kFlow);
  picOptions(2)
      .Row({&lblOptions(2)}, RowStyle::kFlow)
      .Row({&chkCMErase}, RowStyle::kFlow)
      .Row({&chkCMRemoveSelf, &chkCMRemoveSelfAfter}, RowStyle::kFlow)
      .Row({&chkCMDocContent}, RowStyle::kFlow)
      .Row({&lblCMDocContentForm, &txtCMContentForm})
      .Row({&chkCMWithoutLinks}, RowStyle::kFlow)
      .Row({&chkCMSilentRefresh}, RowStyle::kFlow)
      .Row({&chkCMRefreshAll}, RowStyle::kFlow)
      .Row({&frmResponses}, RowStyle::kFlow)
      .Row({&lblTextNotes, &optTextNotes(0), &optTextNotes(1), &optTextNotes(2)}, RowStyle::kFlow);
  // Follows its box: nothing to tick while the top topic stays.
  chkCMRemoveSelfAfter.SetEnabled(false);

  SetDefaultButton(&cmdOK);
  SetCancelButton(&cmdCancel);

  tvOptions.OnNodeClick([this](const Tree::Node&) { tvOptions_Click(); });
  chkCMRemoveSelf.OnClick([this] { chkCMRemoveSelf_Click(); });
  cmbSelectionType.OnClick([this] { cmbSelectionType_Click(); });
  cmdCurrentDatabase.OnClick([this] { cmdCurrentDatabase_Click(); });
  cmdCurrentView.OnClick([this] { cmdCurrentView_Click(); });
  cmdOK.OnClick([this] { cmdOK_Click(); });
  cmdCancel.OnClick([this] { cmdCancel_Click(); });
  cmdCMFormula.OnClick([this] { OpenFormulaEditor("Formula"); });
  cmdCMTitle.OnClick([this] { OpenFormulaEditor("Title"); });
  cmdCMCategory.OnClick([this] { OpenFormulaEditor("Category"); });
  cmdCMResources.OnClick([this] { OpenFormulaEditor("Resources"); });
  cmdCMStart.OnClick([this] { OpenFormulaEditor("Start"); });
  cmdCMEnd.OnClick([this] { OpenFormulaEditor("End"); });
  cmdCMPriority.OnClick([this] { OpenFormulaEditor("Priority"); });
  cmdCMComplete.OnClick([this] { OpenFormulaEditor("Complete"); });
  cmdCMIcons.OnClick([this] { OpenFormulaEditor("Icons"); });
  cmdCMSave.OnClick([this] { OpenFormulaEditor("Save"); });
}

std::string frmOptionsCM::Text(const std::string& key, const std::string& default_text) {
  return GetString(context_, kSection, key, 0, default_text);
}

int frmOptionsCM::FieldPosition(const std::string& column) const {
  for (int i = 0; i < kFormulaFieldCount; ++i) {
    if (column == formula_fields_[i].column) return i;
  }
  return -1;
}

// The eight attributes that pair a text with an "@" box, in saving order.
frmOptionsCM::FieldRow frmOptionsCM::FieldRows(int i) {
  const FieldRow rows[] = {
      {"CMRessourceField", &txtCMRessourceField, &IsFormulaRes},
      {"CMCategoryField", &txtCMCategoryField, &IsFormulaCat},
      {"CMSubjectField", &txtCMSubjectField, &IsFormulaTitle},
      {"CMStartField", &txtCMStartField, &IsFormulaStart},
      {"CMEndField", &txtCMEndField, &IsFormulaEnd},
      {"CMPrioField", &txtCMPrioField, &IsFormulaPrio},
      {"CMCompleteField", &txtCMCompleteField, &IsFormulaComplete},
      {"CMIconField", &txtCMIconsField, &IsFormulaIcons},
  };
  return rows[i];
}

std::shared_ptr<MindManagerAttributes> frmOptionsCM::FindEditedTopic() {
  edited_ = SelectedTopicToEdit(context_);
  const std::shared_ptr<MindManagerTopic>& topic = edited_->topic;
  const std::string& ns = context_.CategoryManagerNamespace;
  bool present = topic->HasAttributes(ns);
  std::shared_ptr<MindManagerAttributes> attributes = topic->Attributes(ns);
  if (!present) attributes->Set("CMOptions", "");
  return attributes;
}

bool frmOptionsCM::EditedTopicExists() { return !edited_ || StillInMap(*edited_); }

void frmOptionsCM::Form_Load() {
  // 1. The topic is kept: a topic the user selects meanwhile is not this one.
  attributes_ = FindEditedTopic();
  std::shared_ptr<MindManagerAttributes> attributes = attributes_;

  // 2. Captions, the selection types and the tree.
  SetCaption(Text("Caption", "Map Part settings for Category Manager"));
  cmdOK.SetCaption(Text("CaptionOK", "OK"));
  cmdCancel.SetCaption(Text("CaptionCancel", "Cancel"));
  lblCMFieldName.SetCaption(Text("lblCMFieldName", "Category Field"));
  lblCMDelimiter.SetCaption(Text("lblCMDelimiter", "Delimiter"));
  lblCMRessourceField.SetCaption(Text("lblCMRessourceField", "Field MM-Resource"));
  lblCMCategoryField.SetCaption(Text("lblCMCategoryField", "Field MM-Category"));
  lblCMSubjectField.SetCaption(Text("lblCMSubjectField", "Field MM-Title"));
  lblCMFormula.SetCaption(Text("lblCMFormula", "@Formula Category"));
  lblCMFormulaReturn.SetCaption(Text("lblCMFormulaReturn", "Formula for Save"));
  lblCMStartField.SetCaption(Text("lblCMStartField", "Field MM-Startdate"));
  lblCMEndField.SetCaption(Text("lblCMEndField", "Field MM-Enddate"));
  lblCMPrioField.SetCaption(Text("lblCMPrioField", "Field MM-Priority"));
  lblCMCompleteField.SetCaption(Text("lblCMCompleteField", "Field MM-Complete"));
  lblCMIconsField.SetCaption(Text("lblCMIconsField", "Field MM-Icons"));
  chkCMErase.SetCaption(Text("chkCMErase", "Delete subtopics before refresh"));
  chkCMRemoveSelf.SetCaption(Text("chkCMRemoveSelf", "Remove top level topic of Map Part"));
  chkCMRemoveSelfAfter.SetCaption(Text("chkCMRemoveSelfAfter", "After"));
  chkCMDocContent.SetCaption(Text("chkCMDocContent", "Load document content"));
  lblCMDocContentForm.SetCaption(Text("lblCMDocContentForm", "Basic path"));
  chkCMWithoutLinks.SetCaption(Text("chkCMWithoutLinks", "Do not create Notes links"));
  chkCMSilentRefresh.SetCaption(Text("chkCMSilentRefresh", "Silent Refresh"));
  chkCMRefreshAll.SetCaption(Text("chkCMRefreshAll", "Auto Refresh"));
  lblServer.SetCaption(Text("lblServer", "Server"));
  lblPath.SetCaption(Text("lblPath", "Path"));
  lblReplicaID.SetCaption(Text("lblReplicaID", "Replica ID"));
  lblView.SetCaption(Text("lblView", "View"));
  lblSelectionType.SetCaption(Text("lblSelectionType", "Type of selection"));
  lblSelection.SetCaption(Text("lblSelection", "Selection formula"));
  lblMax.SetCaption(Text("lblMax", "Max. quantity of documents"));
  cmdCurrentDatabase.SetCaption(Text("cmdCurrentDatabase", "Connect to current database"));
  cmdCurrentView.SetCaption(Text("cmdCurrentView", "Connect to current view"));
  frmResponses.SetCaption(Text("frmResponses", "Handling responses:"));
  for (int i = 0; i < 4; ++i) {
    optResponses(i).SetCaption(Text(kResponses[i].key, kResponses[i].default_text));
  }
  lblTextNotes.SetCaption(Text("lblTextNotes", "Text notes are read only"));
  for (int i = 0; i < 3; ++i) {
    optTextNotes(i).SetCaption(Text(kTextNotes[i].key, kTextNotes[i].default_text));
  }

  cmbSelectionType.Clear();
  for (int i = 0; i < 4; ++i) {
    cmbSelectionType.AddItem(Text(kSelectionTypes[i].key, kSelectionTypes[i].default_text), i);
  }
  tvOptions.ClearNodes();
  for (int i = 0; i < 3; ++i) {
    std::string caption = Text(kPanels[i].key, kPanels[i].default_text);
    tvOptions.AddNode("", kNodeKeys[i], caption);
    lblOptions(i).SetCaption(caption);
  }
  tvOptions.SetLineStyle(1);
  tvOptions.SelectNode("F1");

  // 3-5. A topic counts as configured once "CMOptions" holds anything.
  if (!attributes->Get("CMOptions").empty()) {
    LoadStored(*attributes);
  } else {
    LoadDefaults();
  }

  // 6. The fields are in view first.
  ShowPanel(1);

  // 7.
  IgnoreErrors([this] { CentreOnScreen(context_.ui().Screen()); });
}

void frmOptionsCM::LoadStored(MindManagerAttributes& attributes) {
  txtCMFieldName.SetText(attributes.Get("CMFieldName"));
  txtCMDelimiter.SetText(attributes.Get("CMDelimiter"));
  txtCMContentForm.SetText(attributes.Get("CMDocContentForm"));
  txtServer.SetText(attributes.Get("Server"));
  txtPath.SetText(attributes.Get("Path"));
  txtReplicaID.SetText(attributes.Get("ReplicaID"));
  txtView.SetText(attributes.Get("View"));
  txtMax.SetText(attributes.Get("Max"));

  for (int i = 0; i < 8; ++i) {
    FieldRow row = FieldRows(i);
    std::string value = NormaliseLineBreaks(attributes.Get(row.attribute));
    bool formula = !value.empty() && value.front() == '@';
    row.text->SetText(formula ? value.substr(1) : value);
    row.formula->SetValue(formula);
  }

  txtCMFormula.SetText(NormaliseLineBreaks(attributes.Get("CMFormula")));
  txtCMFormulaReturn.SetText(NormaliseLineBreaks(attributes.Get("CMFormulaReturn")));
  txtSelection.SetText(NormaliseLineBreaks(attributes.Get("Selection")));

  chkCMErase.SetValue(attributes.Get("CMErase") == "1");
  chkCMDocContent.SetValue(attributes.Get("CMDocContent") == "1");
  chkCMWithoutLinks.SetValue(attributes.Get("CMWithoutLinks") == "1");
  chkCMSilentRefresh.SetValue(attributes.Get("SilentRefresh") == "ENABLED");
  chkCMRefreshAll.SetValue(attributes.Get("RefreshAll") == "ENABLED");
  bool remove_self = attributes.Get("CMRemoveSelf") == "1";
  chkCMRemoveSelf.SetValue(remove_self);
  chkCMRemoveSelfAfter.SetEnabled(remove_self);
  chkCMRemoveSelfAfter.SetValue(remove_self && attributes.Get("CMRemoveSelfAfter") == "1");

  std::string responses = attributes.Get("CMResponses");
  int response =
      responses.size() == 1 && responses[0] >= '0' && responses[0] <= '3' ? responses[0] - '0' : 0;
  optResponses(response).SetValue(true);

  std::string text_notes = attributes.Get("CMTextNotesReadWrite");
  optTextNotes(text_notes == "R" ? 1 : text_notes == "W" ? 2 : 0).SetValue(true);

  std::string selection = UpperCase(txtSelection.Text());
  if (selection == kAll) {
    cmbSelectionType.SetListIndex(2);
    ShowSelectionFormula(false);
  } else if (selection == kPick) {
    cmbSelectionType.SetListIndex(1);
    ShowSelectionFormula(false);
  } else if (StartsWithCompose(selection)) {
    cmbSelectionType.SetListIndex(3);
    ShowSelectionFormula(true);
  } else {
    cmbSelectionType.SetListIndex(0);
    ShowSelectionFormula(true);
  }
}

void frmOptionsCM::LoadDefaults() {
  const CategorySettings& general = context_.settings.Category;
  txtCMFieldName.SetText(general.CMFieldName);
  txtCMRessourceField.SetText(general.CMRessourceField);
  txtCMCategoryField.SetText(general.CMCategoryField);
  txtCMSubjectField.SetText(general.CMSubjectField);
  txtCMDelimiter.SetText(general.CMDelimiter);
  txtCMFormula.SetText(general.CMFormula);
  txtCMFormulaReturn.SetText(general.CMFormulaReturn);
  for (TextBox* box :
       {&txtServer, &txtPath, &txtReplicaID, &txtView, &txtSelection, &txtCMContentForm}) {
    box->SetText("");
  }
  txtMax.SetText(std::to_string(context_.settings.LNMaxDocs));
  optResponses(0).SetValue(true);
  optTextNotes(0).SetValue(true);
}

void frmOptionsCM::ShowSelectionFormula(bool show) {
  txtSelection.SetVisible(show);
  lblSelection.SetVisible(show);
}

void frmOptionsCM::ShowPanel(int index) {
  if (!picOptions.Contains(index)) return;
  for (int i : picOptions.Indices()) {
    picOptions(i).SetLeft(i == index ? kPanelInView : kPanelAway);
    picOptions(i).SetEnabled(i == index);
  }
}

bool frmOptionsCM::SaveMapPartSettings() {
  if (!attributes_) attributes_ = FindEditedTopic();
  if (!EditedTopicExists()) {
    ShowEditedTopicGone(context_);
    return false;
  }
  MindManagerAttributes& to = *attributes_;

  auto flag = [](const CheckBox& box, const char* on) { return box.Value() ? on : ""; };

  to.Set("CMFieldName", txtCMFieldName.Text());
  for (int i = 0; i < 8; ++i) {
    // An empty text stays empty whatever its "@" box says; blanks count
    // as text.
    FieldRow row = FieldRows(i);
    const std::string& text = row.text->Text();
    to.Set(row.attribute, text.empty() ? "" : row.formula->Value() ? "@" + text : text);
  }
  to.Set("CMErase", flag(chkCMErase, "1"));
  to.Set("CMRemoveSelf", flag(chkCMRemoveSelf, "1"));
  to.Set("CMRemoveSelfAfter", chkCMRemoveSelf.Value() && chkCMRemoveSelfAfter.Value() ? "1" : "");
  to.Set("CMDocContent", flag(chkCMDocContent, "1"));
  to.Set("CMDocContentForm", txtCMContentForm.Text());
  to.Set("CMWithoutLinks", flag(chkCMWithoutLinks, "1"));
  to.Set("SilentRefresh", flag(chkCMSilentRefresh, "ENABLED"));
  to.Set("RefreshAll", flag(chkCMRefreshAll, "ENABLED"));
  to.Set("CMDelimiter", txtCMDelimiter.Text());
  // The multi-line boxes store CR LF line ends, whatever the renderer typed.
  std::string formula = NormaliseLineBreaks(txtCMFormula.Text());
  to.Set("CMFormula", formula);
  to.Set("CMOptions", formula.empty() ? "X" : ";Formula;");
  to.Set("CMFormulaReturn", NormaliseLineBreaks(txtCMFormulaReturn.Text()));
  to.Set("Server", txtServer.Text());
  to.Set("Path", txtPath.Text());
  to.Set("ReplicaID", txtReplicaID.Text());
  to.Set("View", txtView.Text());
  to.Set("Selection", NormaliseLineBreaks(txtSelection.Text()));
  to.Set("Max", txtMax.Text());
  int response = 0;
  for (int i : optResponses.Indices()) {
    if (optResponses(i).Value()) response = i;
  }
  to.Set("CMResponses", std::to_string(response));
  to.Set("CMTextNotesReadWrite", optTextNotes(1).Value()   ? "R"
                                 : optTextNotes(2).Value() ? "W"
                                                           : "");
  return true;
}

void frmOptionsCM::tvOptions_Click() {
  const Tree::Node* node = tvOptions.SelectedItem();
  if (node == nullptr || node->key.empty()) return;
  char last = node->key.back();
  if (last >= '0' && last <= '9') ShowPanel(last - '0');
}

void frmOptionsCM::chkCMRemoveSelf_Click() {
  chkCMRemoveSelfAfter.SetEnabled(chkCMRemoveSelf.Value());
}

void frmOptionsCM::cmbSelectionType_Click() {
  switch (cmbSelectionType.ListIndex()) {
    case 0:
      ShowSelectionFormula(true);
      break;
    case 1:
      ShowSelectionFormula(false);
      txtSelection.SetText(kPick);
      break;
    case 2:
      ShowSelectionFormula(false);
      txtSelection.SetText(kAll);
      break;
    case 3:
      ShowSelectionFormula(true);
      if (!StartsWithCompose(txtSelection.Text())) txtSelection.SetText(kCompose);
      break;
    default:
      break;
  }
}

void frmOptionsCM::cmdCurrentDatabase_Click() {
  std::optional<NotesBinding> binding = CurrentDatabaseForButton(context_);
  if (!binding) return;
  txtServer.SetText(binding->server);
  txtPath.SetText(binding->path);
  txtReplicaID.SetText(binding->replica_id);
  txtView.SetText("");
}

void frmOptionsCM::cmdCurrentView_Click() {
  std::optional<NotesBinding> binding = CurrentViewForButton(context_);
  if (!binding) return;
  txtServer.SetText(binding->server);
  txtPath.SetText(binding->path);
  txtReplicaID.SetText(binding->replica_id);
  txtView.SetText(binding->view);
  txtSelection.SetText(NormaliseLineBreaks(binding->selection_formula));
}

void frmOptionsCM::cmdOK_Click() {
  SaveMapPartSettings();
  Unload();
}

void frmOptionsCM::cmdCancel_Click() { Unload(); }

void frmOptionsCM::OpenFormulaEditor(const std::string& column) {
  int position = FieldPosition(column);
  if (position < 0) return;
  const FormulaField& field = formula_fields_[position];
  frmFormulaEditor editor(context_, *this);
  editor.Load();
  editor.txtFormula.SetText(field.text->Text());
  editor.txtColumn.SetText(field.column);
  editor.lblColumn.SetCaption(field.label->Caption());
  context_.ui().ShowModal(editor);
}

}  // namespace rv
