#pragma once

// The general options dialog: how Notes documents are selected, how names
// and topic notes travel, the start time of new tasks, the default maximum
// of documents, a group of switches and a support panel.

#include <string>

#include "settings_tool/kestrel_context.h"
#include "shared/forms.h"

namespace rv {

class frmOptions : public Form {
 public:
  explicit frmOptions(KestrelContext& context);

  void Form_Load() override;

  // Copies the controls into the settings and writes them to the user part.
  void SaveOptions();

  void tvOptions_Click();
  void LNStartTime_Validate(bool& cancel);
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdCheckTool_Click();
  void cmdSupportOnline_Click();
  void cmdSupportMail_Click();
  void Label1_Click();
  void Label2_Click();
  void lblPartnerMail_Click();
  void lblPartnerURL_Click();

  // The reseller's support address read at load ("PartnerSupport").
  const std::string& PartnerSupport() const { return partner_support_; }

  Tree tvOptions{*this, "tvOptions"};
  ControlArray<Panel> picOptions{*this, "picOptions", {0, 1, 3}};
  ControlArray<Label> lblOptions{*this, "lblOptions", {0, 1, 3}};

  // Panel 0.
  Label lblTitleStartTime{*this, "lblTitleStartTime"};
  TextBox LNStartTime{*this, "LNStartTime"};
  Label lblMaxDocs{*this, "lblMaxDocs"};
  TextBox LNMaxDocs{*this, "LNMaxDocs"};
  List LNPicklist{*this, "LNPicklist"};
  List LNResName{*this, "LNResName"};
  List LNTextImport{*this, "LNTextImport"};
  List MMCommandsMP{*this, "MMCommandsMP"};
  List LNTaskFollow{*this, "LNTaskFollow"};

  // Panel 1.
  CheckBox chkPassword{*this, "chkPassword"};
  CheckBox chkCOM{*this, "chkCOM"};
  CheckBox chkDocContent{*this, "chkDocContent"};
  CheckBox chkDocAttachment{*this, "chkDocAttachment"};
  CheckBox chkClipboard{*this, "chkClipboard"};
  CheckBox chkRefresh{*this, "chkRefresh"};

  // Panel 3.
  Button cmdSupportMail{*this, "cmdSupportMail"};
  Button cmdSupportOnline{*this, "cmdSupportOnline"};
  Button cmdCheckTool{*this, "cmdCheckTool"};
  ControlArray<LinkLabel> Label1{*this, "Label1", {0, 1}};
  ControlArray<Label> lblPartner{*this, "lblPartner", {0, 1, 2, 3, 4, 5}};
  LinkLabel lblPartnerMail{*this, "lblPartnerMail"};
  LinkLabel lblPartnerURL{*this, "lblPartnerURL"};

  LinkLabel Label2{*this, "Label2"};
  Button cmdOK{*this, "cmdOK"};
  Button cmdCancel{*this, "cmdCancel"};
  Button cmdApply{*this, "cmdApply"};

 private:
  std::string Text(const std::string& key, const std::string& default_text);
  void ShowPanel(int index);
  void ReadReseller();
  void Open(const std::string& file, ShowState show);
  std::string SupportProgram(const std::string& name) const;

  KestrelContext& context_;
  std::string partner_support_;
};

// The start time as the dialog shows it: two-digit hours and minutes.
std::string StartTimeText(DateTime time, const Locale& locale);

}  // namespace rv
