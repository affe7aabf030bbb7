#include "settings_tool/frm_options.h"

#include <cstdint>
#include <optional>

#include "settings_tool/settings_tool_util.h"
#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/settings.h"
#include "shared/strings.h"
#include "shared/value.h"

namespace rv {
namespace {

constexpr const char* kSection = "frmOptions";

struct Entry {
  const char* key;
  const char* default_text;
};

constexpr Entry kPicklist[] = {
    {"LNPicklistP", "Select Notes documents only by Dialog"},
    {"LNPicklistS", "Select Notes documents always by current view"},
    {"LNPicklistSP", "Select Notes documents by dialog, if nothing is selected"},
};
constexpr Entry kResName[] = {
    {"NameAbbreviate", "Resources as Notes name (Jo Sample/XXX/DE)"},
    {"NameCanonicalize", "Resources canonicalize (CN=Jo Sample/O=XXX/C=DE)"},
    {"NameCommon", "Resources as common name (Jo Sample)"},
};
constexpr Entry kTextImport[] = {
    {"LNTextImportText", "Topic notes transferred as unformatted text to Lotus Notes (faster)"},
    {"LNTextImportRTF", "Topic notes transferred as RTF object to Lotus Notes (slower)"},
    {"LNTextImportNone", "No transfer of topic notes to Lotus Notes"},
};
constexpr Entry kTaskFollow[] = {
    {"LNTaskFollowNone", "No task synchronization"},
    {"LNTaskFollowProfile", "Task synchronization according to calendar profile (min. Notes 6.x)"},
    {"LNTaskFollowAlways", "Task synchronization"},
};
constexpr Entry kCommandsMP[] = {
    {"StdCommands1", "Commands with dialog as default"},
    {"StdCommands2", "Commands with form as default"},
};

// Tree node key, caption key, default caption; the key's last digit is the
// panel it shows.
constexpr Entry kNodes[] = {{"O0", "Options 1"}, {"P1", "Options 2"}, {"V3", "Support"}};
constexpr const char* kNodeCaptionKeys[] = {"Node0", "Node1", "Node3"};

// A stored number that names no entry chooses none, so that saving keeps
// the stored number instead of failing or inventing one.
void ChooseStored(List& list, int stored) {
  list.SetListIndex(stored >= 0 && stored < list.ListCount() ? stored : -1);
}

Value TextValue(std::string text) { return Value(std::move(text)); }

}  // namespace

std::string StartTimeText(DateTime time, const Locale& locale) {
  CivilDateTime civil = SplitDateTime(time);
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return two(civil.hour) + locale.TimeSeparator() + two(civil.minute);
}

frmOptions::frmOptions(KestrelContext& context) : Form("frmOptions"), context_(context) {
  SetSize(10500, 6300);
  tvOptions.SetWidth(2000);
  tvOptions.SetHeight(4800);
  for (Panel* panel : picOptions.Elements()) {
    panel->SetWidth(8000);
    panel->SetHeight(4800);
  }

  Row({&tvOptions, &picOptions(0), &picOptions(1), &picOptions(3)}, RowStyle::kFlow);
  Row({&Label2, &cmdOK, &cmdCancel, &cmdApply}, RowStyle::kButtons);

  LNStartTime.SetWidth(900);
  LNMaxDocs.SetWidth(900);
  picOptions(0)
      .Row({&lblOptions(0)}, RowStyle::kFlow)
      .Row({&lblTitleStartTime, &LNStartTime})
      .Row({&lblMaxDocs, &LNMaxDocs})
      .Row({&LNPicklist}, RowStyle::kFlow)
      .Row({&LNResName}, RowStyle::kFlow)
      .Row({&LNTextImport}, RowStyle::kFlow)
      .Row({&MMCommandsMP}, RowStyle::kFlow)
      .Row({&LNTaskFollow}, RowStyle::kFlow);
  picOptions(1)
      .Row({&lblOptions(1)}, RowStyle::kFlow)
      .Row({&chkPassword}, RowStyle::kFlow)
      .Row({&chkCOM}, RowStyle::kFlow)
      .Row({&chkDocContent}, RowStyle::kFlow)
      .Row({&chkDocAttachment}, RowStyle::kFlow)
      .Row({&chkClipboard}, RowStyle::kFlow)
      .Row({&chkRefresh}, RowStyle::kFlow);
  picOptions(3)
      .Row({&lblOptions(3)}, RowStyle::kFlow)
      .Row({&cmdSupportMail, &cmdSupportOnline, &cmdCheckTool}, RowStyle::kFlow)
      .Row({&Label1(0)}, RowStyle::kFlow)
      .Row({&Label1(1)}, RowStyle::kFlow);
  for (Label* partner : lblPartner.Elements()) picOptions(3).Row({partner}, RowStyle::kFlow);
  picOptions(3).Row({&lblPartnerMail}, RowStyle::kFlow).Row({&lblPartnerURL}, RowStyle::kFlow);

  SetDefaultButton(&cmdOK);
  SetCancelButton(&cmdCancel);

  tvOptions.OnNodeClick([this](const Tree::Node&) { tvOptions_Click(); });
  LNStartTime.OnValidate([this](bool& cancel) { LNStartTime_Validate(cancel); });
  cmdApply.OnClick([this] { cmdApply_Click(); });
  cmdOK.OnClick([this] { cmdOK_Click(); });
  cmdCancel.OnClick([this] { cmdCancel_Click(); });
  cmdCheckTool.OnClick([this] { cmdCheckTool_Click(); });
  cmdSupportOnline.OnClick([this] { cmdSupportOnline_Click(); });
  cmdSupportMail.OnClick([this] { cmdSupportMail_Click(); });
  for (LinkLabel* label : Label1.Elements()) label->OnClick([this] { Label1_Click(); });
  Label2.OnClick([this] { Label2_Click(); });
  lblPartnerMail.OnClick([this] { lblPartnerMail_Click(); });
  lblPartnerURL.OnClick([this] { lblPartnerURL_Click(); });
}

std::string frmOptions::Text(const std::string& key, const std::string& default_text) {
  return GetString(context_, kSection, key, 0, default_text);
}

void frmOptions::Form_Load() {
  const Settings& settings = context_.settings;

  // 1. Captions, lists and the tree.
  SetCaption(Text("Caption", "Ravelin Settings"));
  lblTitleStartTime.SetCaption(Text("lblStartTime", "Start time"));
  lblMaxDocs.SetCaption(Text("lblMaxDocs", "Max. quantity of documents"));
  chkPassword.SetCaption(Text("chkPassword", "Input password with dialog"));
  chkCOM.SetCaption(Text("chkCOM", "Deactivate COM interface to Lotus Notes"));
  chkDocContent.SetCaption(Text("chkDocContent", "Document content as topic notes"));
  chkDocAttachment.SetCaption(Text("chkDocAttachment", "Document content is read only"));
  chkClipboard.SetCaption(
      Text("chkClipboard", "Activate clipboard (only for icon bar in Lotus Notes)"));
  chkRefresh.SetCaption(Text("chkRefresh", "Update topics already imported"));
  cmdSupportMail.SetCaption(Text("cmdSupportMail", "Service request"));
  cmdSupportOnline.SetCaption(Text("cmdSupportOnline", "Online support"));
  cmdCheckTool.SetCaption(Text("cmdCheckTool", "Interface check tool"));
  Label2.SetCaption(Text("CaptionSite", context_.maker.web_site_caption));
  cmdApply.SetCaption(Text("CaptionApply", "Apply"));
  cmdCancel.SetCaption(Text("CaptionCancel", "Cancel"));
  cmdOK.SetCaption(Text("CaptionOK", "OK"));
  Label1(0).SetCaption(context_.maker.name);
  Label1(1).SetCaption(context_.maker.contact_mail);

  auto fill = [this](List& list, const auto& entries) {
    list.Clear();
    for (const Entry& entry : entries) list.AddItem(Text(entry.key, entry.default_text));
  };
  fill(LNPicklist, kPicklist);
  fill(LNResName, kResName);
  fill(LNTextImport, kTextImport);
  fill(LNTaskFollow, kTaskFollow);
  fill(MMCommandsMP, kCommandsMP);

  tvOptions.ClearNodes();
  for (std::size_t i = 0; i < std::size(kNodes); ++i) {
    tvOptions.AddNode("", kNodes[i].key, Text(kNodeCaptionKeys[i], kNodes[i].default_text));
  }
  tvOptions.SetLineStyle(1);
  tvOptions.SelectNode("O0");

  // 2. Panel headings; the first panel is in view.
  for (const Tree::Node& node : tvOptions.Nodes()) {
    int index = node.key.back() - '0';
    lblOptions(index).SetCaption(" " + node.text);
  }
  ShowPanel(0);

  // 3. The controls from the settings.
  LNStartTime.SetText(StartTimeText(settings.LNStartTime, context_.locale()));
  ChooseStored(LNTextImport, settings.LNTextImport);
  LNPicklist.SetListIndex(settings.LNPickList == "S" ? 1 : settings.LNPickList == "SP" ? 2 : 0);
  LNResName.SetListIndex(settings.ResName == "C" ? 1 : settings.ResName == "CN" ? 2 : 0);
  MMCommandsMP.SetListIndex(UpperCase(settings.MP2) == "DIALOG" ? 0 : 1);
  ChooseStored(LNTaskFollow, settings.TaskFollow);
  LNMaxDocs.SetText(std::to_string(settings.LNMaxDocs));
  chkCOM.SetValue(settings.COM);
  chkDocContent.SetValue(settings.DocContent);
  chkDocAttachment.SetValue(settings.NotesReadOnly);
  chkClipboard.SetValue(settings.LNClipboard);
  chkPassword.SetValue(settings.WP == "P");
  chkRefresh.SetValue(settings.LNRefresh);

  // 4. Task synchronisation is not offered; its stored value is kept.
  LNTaskFollow.SetVisible(false);

  // 5. The reseller's lines, if the installation carries them.
  IgnoreErrors([this] { ReadReseller(); });

  // 6.
  IgnoreErrors([this] { CentreOnScreen(context_.ui().Screen()); });
}

void frmOptions::ReadReseller() {
  Registry& registry = context_.registry();
  if (!KeyExists(registry, Hive::kLocalMachine, kSettingsKey)) return;
  auto read = [&](const char* name) {
    Value value{std::string()};
    QueryValue(registry, Hive::kLocalMachine, kSettingsKey, name, value);
    return ToText(value, context_.locale());
  };
  std::string partner = read("Partner");
  if (!partner.empty()) {
    lblPartner(0).SetCaption(partner);
    for (int i = 1; i <= 5; ++i)
      lblPartner(i).SetCaption(read(("Partner" + std::to_string(i)).c_str()));
    lblPartnerMail.SetCaption(read("PartnerMail"));
    lblPartnerURL.SetCaption(read("PartnerURL"));
  }
  partner_support_ = read("PartnerSupport");
}

void frmOptions::ShowPanel(int index) {
  if (!picOptions.Contains(index)) return;
  for (int i : picOptions.Indices()) picOptions(i).SetVisible(i == index);
}

void frmOptions::SaveOptions() {
  Settings& settings = context_.settings;
  const Locale& locale = context_.locale();

  // 1-8: the controls into the settings; a value that does not read keeps
  // the setting as it was.
  if (std::optional<DateTime> time = TextToDate(LNStartTime.Text(), locale)) {
    settings.LNStartTime = *time;
  }
  if (LNTextImport.ListIndex() >= 0) settings.LNTextImport = LNTextImport.ListIndex();
  int pick = LNPicklist.ListIndex();
  settings.LNPickList = pick == 1 ? "S" : pick == 2 ? "SP" : "P";
  int res = LNResName.ListIndex();
  settings.ResName = res == 1 ? "C" : res == 2 ? "CN" : "A";
  settings.MP2 = MMCommandsMP.ListIndex() == 0 ? "Dialog" : "";
  if (LNTaskFollow.ListIndex() >= 0) {
    settings.TaskFollow = static_cast<std::int16_t>(LNTaskFollow.ListIndex());
  }
  if (std::optional<double> number = TextToNumber(LNMaxDocs.Text(), locale)) {
    IgnoreErrors([&] { settings.LNMaxDocs = ToInt32(Value(*number), locale); });
  }
  settings.WP = chkPassword.Value() ? "P" : "";
  settings.COM = chkCOM.Value();
  settings.DocContent = chkDocContent.Value();
  settings.NotesReadOnly = chkDocAttachment.Value();
  settings.LNClipboard = chkClipboard.Value();
  settings.LNRefresh = chkRefresh.Value();

  // 9. The options are the user's: a user part that is not there yet is
  // created rather than dropping what was just confirmed.
  Registry& registry = context_.registry();
  // One save is one change of the user's hive where the registry can make
  // it so: a crash leaves all the old options or all the new ones.
  RegistryWriteBatch batch(registry, Hive::kCurrentUser);
  if (!KeyExists(registry, Hive::kCurrentUser, kSettingsKey) &&
      CreateKey(registry, Hive::kCurrentUser, kSettingsKey) == 0) {
    return;
  }

  // 10. In the order the linker's settings table lists them.
  auto write = [&](const char* name, const Value& value) {
    IgnoreErrors([&] { SetValue(registry, Hive::kCurrentUser, kSettingsKey, name, value); });
  };
  write("LNMaxDocs", Value(static_cast<int>(settings.LNMaxDocs)));
  write("LNStartTime", TextValue(ToText(Value(settings.LNStartTime), locale)));
  write("LNTextImport", Value(static_cast<int>(settings.LNTextImport)));
  write("MP2", TextValue(settings.MP2));
  write("TaskFollow", Value(static_cast<int>(settings.TaskFollow)));
  write("COM", TextValue(settings.COM ? "D" : "X"));
  write("DocContent", TextValue(settings.DocContent ? "C" : "X"));
  write("NotesReadOnly", TextValue(settings.NotesReadOnly ? "R" : "X"));
  write("LNClipboard", TextValue(settings.LNClipboard ? "C" : "X"));
  write("WP", TextValue(settings.WP));
  write("ResName", TextValue(settings.ResName));
  write("LNPicklist", TextValue(settings.LNPickList));
  write("LNRefresh", TextValue(settings.LNRefresh ? "U" : "X"));
  IgnoreErrors([&] { batch.Commit(); });
}

void frmOptions::tvOptions_Click() {
  const Tree::Node* node = tvOptions.SelectedItem();
  if (node == nullptr || node->key.empty()) return;
  char last = node->key.back();
  if (last < '0' || last > '9') return;
  ShowPanel(last - '0');
}

void frmOptions::LNStartTime_Validate(bool&) {
  // The focus is not held back: the box simply shows the last good time.
  if (!TextToDate(LNStartTime.Text(), context_.locale())) {
    LNStartTime.SetText(StartTimeText(context_.settings.LNStartTime, context_.locale()));
  }
}

void frmOptions::cmdApply_Click() { SaveOptions(); }

void frmOptions::cmdOK_Click() {
  SaveOptions();
  Unload();
}

void frmOptions::cmdCancel_Click() { Unload(); }

std::string frmOptions::SupportProgram(const std::string& name) const {
  return InstallationPath(context_.settings.MainDir, {"Support", ProgramFileName(name)})
      .value_or("");
}

void frmOptions::Open(const std::string& file, ShowState show) {
  // Without an installation folder there is no support program to start,
  // and never one of the current folder.
  if (file.empty()) return;
  ShellOpen(context_.platform.shell, file, show);
}

void frmOptions::cmdCheckTool_Click() { Open(SupportProgram("Ravelin3Check"), ShowState::kHidden); }

void frmOptions::cmdSupportOnline_Click() { Open(SupportProgram("gast"), ShowState::kHidden); }

void frmOptions::cmdSupportMail_Click() {
  std::string address = partner_support_.empty() ? context_.maker.support_mail : partner_support_;
  std::string subject = context_.settings.Language == 1031
                            ? "?Subject=Ich habe eine Frage zu Ravelin"
                            : "?Subject=I have a question concerning Ravelin";
  Open("mailto:" + address + subject, ShowState::kHidden);
}

void frmOptions::Label1_Click() {
  Open("mailto:" + context_.maker.contact_mail, ShowState::kHidden);
}

void frmOptions::Label2_Click() {
  Open(GetString(context_, "msg", "msgURLHome", 0, context_.maker.web_site), ShowState::kHidden);
}

void frmOptions::lblPartnerMail_Click() {
  if (!lblPartnerMail.Caption().empty()) {
    Open("mailto:" + lblPartnerMail.Caption(), ShowState::kNormal);
  }
}

void frmOptions::lblPartnerURL_Click() {
  if (!lblPartnerURL.Caption().empty()) Open(lblPartnerURL.Caption(), ShowState::kHidden);
}

}  // namespace rv
