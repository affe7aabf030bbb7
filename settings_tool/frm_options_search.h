#pragma once

// The Notes search map-part dialog: marks the selected topic as a search
// map part and stores which database and view it searches.

#include <memory>
#include <optional>
#include <string>

#include "settings_tool/kestrel_context.h"
#include "settings_tool/map_part.h"
#include "shared/forms.h"

namespace rv {

class MindManagerAttributes;

class frmOptionsSearch : public Form {
 public:
  explicit frmOptionsSearch(KestrelContext& context);

  void Form_Load() override;

  // Writes the search attributes from the controls to the topic the dialog
  // loaded; when that topic is gone, says so and writes nothing (false).
  bool SaveSearchSettings();

  void cmdCurrentDatabase_Click();
  void cmdCurrentView_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  Panel picOptions{*this, "picOptions"};
  Label lblOptions{*this, "lblOptions"};
  Label lblServer{*this, "lblServer"};
  TextBox txtServer{*this, "txtServer"};
  Label lblPath{*this, "lblPath"};
  TextBox txtPath{*this, "txtPath"};
  Label lblReplicaID{*this, "lblReplicaID"};
  TextBox txtReplicaID{*this, "txtReplicaID"};
  Label lblView{*this, "lblView"};
  TextBox txtView{*this, "txtView"};
  Label lblMax{*this, "lblMax"};
  TextBox txtMax{*this, "txtMax"};
  Button cmdCurrentDatabase{*this, "cmdCurrentDatabase"};
  Button cmdCurrentView{*this, "cmdCurrentView"};
  Button cmdOK{*this, "cmdOK"};
  Button cmdCancel{*this, "cmdCancel"};

 protected:
  // The attributes of the edited topic (the primary selected topic of the
  // active map when the dialog loads) in the link namespace.
  virtual std::shared_ptr<MindManagerAttributes> FindEditedTopic();
  // False when the topic the dialog loaded is no longer in its map.
  virtual bool EditedTopicExists();

 private:
  KestrelContext& context_;
  std::optional<EditedTopic> edited_;
  std::shared_ptr<MindManagerAttributes> attributes_;
};

}  // namespace rv
