#pragma once

// The Category Manager map-part dialog: which Notes database and documents a
// map part stands for, which items become which topic properties and how it
// is refreshed, stored as attributes of the selected topic.

#include <memory>
#include <optional>
#include <string>

#include "settings_tool/kestrel_context.h"
#include "settings_tool/map_part.h"
#include "shared/forms.h"

namespace rv {

class MindManagerAttributes;

class frmOptionsCM : public Form {
 public:
  explicit frmOptionsCM(KestrelContext& context);

  void Form_Load() override;

  // Writes every attribute from the controls, in their fixed order, to the
  // topic the dialog loaded; when that topic is gone, says so and writes
  // nothing (false).
  bool SaveMapPartSettings();

  void tvOptions_Click();
  void chkCMRemoveSelf_Click();
  void cmbSelectionType_Click();
  void cmdCurrentDatabase_Click();
  void cmdCurrentView_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  // The ten formula editor buttons: opens the editor on the field of a
  // column key ("Formula", "Title", ... "Save").
  void OpenFormulaEditor(const std::string& column);

  // Where the tree moves the panel in view and the others.
  static constexpr int kPanelInView = 2280;
  static constexpr int kPanelAway = -20000;

  Tree tvOptions{*this, "tvOptions"};
  ControlArray<Panel> picOptions{*this, "picOptions", {0, 1, 2}};
  ControlArray<Label> lblOptions{*this, "lblOptions", {0, 1, 2}};

  // Panel 0: the Notes database.
  Label lblServer{*this, "lblServer"};
  TextBox txtServer{*this, "txtServer"};
  Label lblPath{*this, "lblPath"};
  TextBox txtPath{*this, "txtPath"};
  Label lblReplicaID{*this, "lblReplicaID"};
  TextBox txtReplicaID{*this, "txtReplicaID"};
  Label lblView{*this, "lblView"};
  TextBox txtView{*this, "txtView"};
  Label lblSelectionType{*this, "lblSelectionType"};
  List cmbSelectionType{*this, "cmbSelectionType"};
  Label lblSelection{*this, "lblSelection"};
  TextBox txtSelection{*this, "txtSelection", TextBox::Style::kMultiLine};
  Label lblMax{*this, "lblMax"};
  TextBox txtMax{*this, "txtMax"};
  Button cmdCurrentDatabase{*this, "cmdCurrentDatabase"};
  Button cmdCurrentView{*this, "cmdCurrentView"};

  // Panel 1: the fields.
  Label lblCMFieldName{*this, "lblCMFieldName"};
  TextBox txtCMFieldName{*this, "txtCMFieldName"};
  Label lblCMDelimiter{*this, "lblCMDelimiter"};
  TextBox txtCMDelimiter{*this, "txtCMDelimiter"};
  Label lblCMFormula{*this, "lblCMFormula"};
  TextBox txtCMFormula{*this, "txtCMFormula", TextBox::Style::kMultiLine};
  Button cmdCMFormula{*this, "cmdCMFormula"};
  Label lblCMSubjectField{*this, "lblCMSubjectField"};
  TextBox txtCMSubjectField{*this, "txtCMSubjectField"};
  CheckBox IsFormulaTitle{*this, "IsFormulaTitle"};
  Button cmdCMTitle{*this, "cmdCMTitle"};
  Label lblCMCategoryField{*this, "lblCMCategoryField"};
  TextBox txtCMCategoryField{*this, "txtCMCategoryField"};
  CheckBox IsFormulaCat{*this, "IsFormulaCat"};
  Button cmdCMCategory{*this, "cmdCMCategory"};
  Label lblCMRessourceField{*this, "lblCMRessourceField"};
  TextBox txtCMRessourceField{*this, "txtCMRessourceField"};
  CheckBox IsFormulaRes{*this, "IsFormulaRes"};
  Button cmdCMResources{*this, "cmdCMResources"};
  Label lblCMStartField{*this, "lblCMStartField"};
  TextBox txtCMStartField{*this, "txtCMStartField"};
  CheckBox IsFormulaStart{*this, "IsFormulaStart"};
  Button cmdCMStart{*this, "cmdCMStart"};
  Label lblCMEndField{*this, "lblCMEndField"};
  TextBox txtCMEndField{*this, "txtCMEndField"};
  CheckBox IsFormulaEnd{*this, "IsFormulaEnd"};
  Button cmdCMEnd{*this, "cmdCMEnd"};
  Label lblCMPrioField{*this, "lblCMPrioField"};
  TextBox txtCMPrioField{*this, "txtCMPrioField"};
  CheckBox IsFormulaPrio{*this, "IsFormulaPrio"};
  Button cmdCMPriority{*this, "cmdCMPriority"};
  Label lblCMCompleteField{*this, "lblCMCompleteField"};
  TextBox txtCMCompleteField{*this, "txtCMCompleteField"};
  CheckBox IsFormulaComplete{*this, "IsFormulaComplete"};
  Button cmdCMComplete{*this, "cmdCMComplete"};
  Label lblCMIconsField{*this, "lblCMIconsField"};
  TextBox txtCMIconsField{*this, "txtCMIconsField"};
  CheckBox IsFormulaIcons{*this, "IsFormulaIcons"};
  Button cmdCMIcons{*this, "cmdCMIcons"};
  Label lblCMFormulaReturn{*this, "lblCMFormulaReturn"};
  TextBox txtCMFormulaReturn{*this, "txtCMFormulaReturn", TextBox::Style::kMultiLine};
  Button cmdCMSave{*this, "cmdCMSave"};

  // Panel 2: the options.
  CheckBox chkCMErase{*this, "chkCMErase"};
  CheckBox chkCMRemoveSelf{*this, "chkCMRemoveSelf"};
  CheckBox chkCMRemoveSelfAfter{*this, "chkCMRemoveSelfAfter"};
  CheckBox chkCMDocContent{*this, "chkCMDocContent"};
  Label lblCMDocContentForm{*this, "lblCMDocContentForm"};
  TextBox txtCMContentForm{*this, "txtCMContentForm"};
  CheckBox chkCMWithoutLinks{*this, "chkCMWithoutLinks"};
  CheckBox chkCMSilentRefresh{*this, "chkCMSilentRefresh"};
  CheckBox chkCMRefreshAll{*this, "chkCMRefreshAll"};
  Frame frmResponses{*this, "frmResponses"};
  ControlArray<OptionButton> optResponses{*this, "optResponses", {0, 1, 2, 3}};
  Label lblTextNotes{*this, "lblTextNotes"};
  ControlArray<OptionButton> optTextNotes{*this, "optTextNotes", {0, 1, 2}};

  Button cmdOK{*this, "cmdOK"};
  Button cmdCancel{*this, "cmdCancel"};

  // One of the ten formula-capable fields.
  struct FormulaField {
    const char* column;
    TextBox* text;
    Label* label;
  };
  // The fields in the formula editor's cycle, "Formula" first, "Save" last.
  static constexpr int kFormulaFieldCount = 10;
  const FormulaField& Field(int position) const { return formula_fields_[position]; }
  // The position of a column key in the cycle; -1 when it is none.
  int FieldPosition(const std::string& column) const;

  KestrelContext& Context() const { return context_; }

 protected:
  // The attributes of the edited topic (the primary selected topic of the
  // active map when the dialog loads) in the Category Manager namespace; a
  // topic without that namespace gets an empty "CMOptions" at once.
  virtual std::shared_ptr<MindManagerAttributes> FindEditedTopic();
  // False when the topic the dialog loaded is no longer in its map.
  virtual bool EditedTopicExists();

 private:
  struct FieldRow {
    const char* attribute;
    TextBox* text;
    CheckBox* formula;
  };

  std::string Text(const std::string& key, const std::string& default_text);
  void ShowPanel(int index);
  void ShowSelectionFormula(bool show);
  void LoadStored(MindManagerAttributes& attributes);
  void LoadDefaults();
  FieldRow FieldRows(int i);

  KestrelContext& context_;
  FormulaField formula_fields_[kFormulaFieldCount];
  std::optional<EditedTopic> edited_;
  std::shared_ptr<MindManagerAttributes> attributes_;
};

}  // namespace rv
