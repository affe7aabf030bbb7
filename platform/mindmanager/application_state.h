#pragma once

// application.xml: the stand-in MindManager's own state (installed and
// running, version, main window, open documents with their working copies
// and selections, the active document, the add-in handlers).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/platform.h"  // WindowHandle

namespace rv::mm {

inline constexpr const char* kDefaultVersion = "6.2.399";
inline constexpr WindowHandle kDefaultWindowHandle = 0x20A4E;
// The largest document id (and "MapN" number): one whose successor fits in
// 32 bits.
inline constexpr int kMaxDocumentId = 2147483646;

struct DocumentEntry {
  int id = 0;
  std::string name;          // "Projects.mmap", or "Map1" for an unsaved map
  std::string full_name;     // absolute path of the saved map; "" when never saved
  std::string working_copy;  // file name inside the documents folder
  bool read_only = false;
  bool visible = true;
  std::vector<std::string> selection;  // OIds; the first is the primary topic
};

struct AddInHandlerEntry {
  std::string name;
  // The handler belongs to topics that carry attributes of this namespace;
  // empty: to every topic.
  std::string namespace_uri;
};

struct ApplicationState {
  bool installed = true;
  bool running = false;
  std::string version = kDefaultVersion;
  WindowHandle window_handle = kDefaultWindowHandle;
  int window_state = 1;  // 1 normal, 2 maximised, 3 minimised
  bool foreground = false;
  std::int32_t settings_property = 0;
  int active = 0;  // id of the active document; 0 for none
  int next_id = 1;
  int next_untitled = 1;  // the number of the next "MapN"
  std::vector<DocumentEntry> documents;
  std::vector<AddInHandlerEntry> handlers;

  // Hands out the counter's number and counts on; throws AutomationError
  // when that would go past kMaxDocumentId (`next_id`, `next_untitled`).
  static int TakeId(int& counter);

  DocumentEntry* Find(int id);
  const DocumentEntry* Find(int id) const;

  // Throws AutomationError for a file that is not a sound application.xml.
  static ApplicationState Parse(const std::string& xml);
  std::string ToXml() const;
};

// The state in a file; the defaults when the file does not exist.
ApplicationState ReadApplicationState(const std::filesystem::path& file);

}  // namespace rv::mm
