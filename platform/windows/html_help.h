#pragma once

// HTML Help (hhctrl.ocx, loaded on the first topic): a topic of a compiled
// help file in the help viewer, and every help window closed again when the
// program asks or this object goes.

#include "shared/platform.h"

namespace rv::win {

class HtmlHelpViewer : public HelpViewer {
 public:
  HtmlHelpViewer() = default;
  // Closes what is still open.
  ~HtmlHelpViewer() override;
  HtmlHelpViewer(const HtmlHelpViewer&) = delete;
  HtmlHelpViewer& operator=(const HtmlHelpViewer&) = delete;

  // HH_DISPLAY_TOPIC of "FILE::/PAGE"; the page is the last path part of
  // the topic. As on Windows, a help file or page that is not there shows
  // nothing and is no error.
  void ShowTopic(const std::string& help_file, const std::string& topic) override;
  // HH_CLOSE_ALL, when a topic has been shown.
  void CloseAll() override;

  // Whether the last ShowTopic opened a help window.
  bool LastTopicShown() const { return last_shown_; }

 private:
  bool opened_ = false;
  bool last_shown_ = false;
};

}  // namespace rv::win
