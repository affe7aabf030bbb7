#include "settings_tool/frm_options_search.h"

#include "settings_tool/map_part.h"
#include "shared/automation_error.h"
#include "shared/helpers.h"
#include "shared/mindmanager_component.h"
#include "shared/strings.h"

namespace rv {
namespace {

constexpr const char* kSection = "frmOptionsSearch";
constexpr const char* kSearch = "Search";

}  // namespace

frmOptionsSearch::frmOptionsSearch(KestrelContext& context)
    : Form("frmOptionsSearch"), context_(context) {
  SetSize(7800, 4200);
  for (TextBox* box : {&txtServer, &txtPath, &txtReplicaID, &txtView}) box->SetWidth(4800);
  txtMax.SetWidth(900);
  Row({&picOptions}, RowStyle::kFlow);
  Row({&cmdOK, &cmdCancel}, RowStyle::kButtons);
  picOptions.Row({&lblOptions}, RowStyle::kFlow)
      .Row({&lblServer, &txtServer})
      .Row({&lblPath, &txtPath})
      .Row({&lblReplicaID, &txtReplicaID})
      .Row({&lblView, &txtView})
      .Row({&lblMax, &txtMax})
      .Row({&cmdCurrentDatabase, &cmdCurrentView}, RowStyle::kFlow);

  SetDefaultButton(&cmdOK);
  SetCancelButton(&cmdCancel);
  cmdCurrentDatabase.OnClick([this] { cmdCurrentDatabase_Click(); });
  cmdCurrentView.OnClick([this] { cmdCurrentView_Click(); });
  cmdOK.OnClick([this] { cmdOK_Click(); });
  cmdCancel.OnClick([this] { cmdCancel_Click(); });
}

std::shared_ptr<MindManagerAttributes> frmOptionsSearch::FindEditedTopic() {
  edited_ = SelectedTopicToEdit(context_);
  return edited_->topic->Attributes(context_.LinkNamespace);
}

bool frmOptionsSearch::EditedTopicExists() { return !edited_ || StillInMap(*edited_); }

void frmOptionsSearch::Form_Load() {
  // 1-2. Opening the dialog already marks the topic as a search map part.
  // The topic is kept: a topic the user selects meanwhile is not this one.
  attributes_ = FindEditedTopic();
  MindManagerAttributes& attributes = *attributes_;
  attributes.Set("M6NType", kSearch);

  // 3.
  auto text = [this](const char* key, const char* default_text) {
    return GetString(context_, kSection, key, 0, default_text);
  };
  SetCaption(text("Caption", "Map Part settings for Notes search"));
  lblOptions.SetCaption(text("lblOptions", "Full-text search"));
  cmdCancel.SetCaption(text("CaptionCancel", "Cancel"));
  cmdOK.SetCaption(text("CaptionOK", "OK"));
  cmdCurrentDatabase.SetCaption(text("cmdCurrentDatabase", "Connect with current database"));
  cmdCurrentView.SetCaption(text("cmdCurrentView", "Connect with current view"));
  lblServer.SetCaption(text("lblServer", "Server"));
  lblPath.SetCaption(text("lblPath", "Path"));
  lblReplicaID.SetCaption(text("lblReplicaID", "Replica ID"));
  lblView.SetCaption(text("lblView", "View"));
  lblMax.SetCaption(text("lblMax", "Max. quant. of documents"));

  // 4. No defaults: an absent attribute is an empty box.
  txtServer.SetText(attributes.Get("Server"));
  txtPath.SetText(attributes.Get("Path"));
  txtReplicaID.SetText(attributes.Get("ReplicaID"));
  txtView.SetText(attributes.Get("View"));
  txtMax.SetText(attributes.Get("Max"));

  // 5.
  IgnoreErrors([this] { CentreOnScreen(context_.ui().Screen()); });
}

bool frmOptionsSearch::SaveSearchSettings() {
  if (!attributes_) attributes_ = FindEditedTopic();
  if (!EditedTopicExists()) {
    ShowEditedTopicGone(context_);
    return false;
  }
  MindManagerAttributes& attributes = *attributes_;
  attributes.Set("M6NType", kSearch);
  attributes.Set("Server", txtServer.Text());
  attributes.Set("Path", txtPath.Text());
  attributes.Set("ReplicaID", txtReplicaID.Text());
  attributes.Set("View", txtView.Text());
  attributes.Set("Max", txtMax.Text());
  return true;
}

void frmOptionsSearch::cmdCurrentDatabase_Click() {
  std::optional<NotesBinding> binding = CurrentDatabaseForButton(context_);
  if (!binding) return;
  txtServer.SetText(binding->server);
  txtPath.SetText(binding->path);
  txtReplicaID.SetText(binding->replica_id);
  txtView.SetText("");
}

void frmOptionsSearch::cmdCurrentView_Click() {
  std::optional<NotesBinding> binding = CurrentViewForButton(context_);
  if (!binding) return;
  txtServer.SetText(binding->server);
  txtPath.SetText(binding->path);
  txtReplicaID.SetText(binding->replica_id);
  txtView.SetText(binding->view);
}

void frmOptionsSearch::cmdOK_Click() {
  SaveSearchSettings();
  Unload();
}

void frmOptionsSearch::cmdCancel_Click() { Unload(); }

}  // namespace rv
