#pragma once

// The program context of Ravelin31: the shared state of every program plus
// what the linker keeps for one run.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "linker/check/check_context.h"
#include "linker/notes_selection.h"
#include "linker/template_cache.h"

namespace rv {

class MindManagerApplication;

struct LinkerContext : CheckContext {
  // The running MindManager, created at start and held for the run.
  std::shared_ptr<MindManagerApplication> MindManagerApp;
  // The line-break text (CR LF), set by the start-up.
  std::string LineBreak;
  // The parsed MindManager version, indices 1..3 (0 unused).
  std::array<int, 4> MindManagerVersion{};

  // Carried across the documents of one import run by the content
  // templates: the link-back flag and the notes option.
  bool link_back = false;
  std::string notes_option;

  // What Notes showed just before the welcome dialog of a first run; the
  // import of that run takes it instead of what the check left in Notes.
  // Empty on every other run, or when it could not be read.
  std::optional<NotesSelectionRecord> recorded_selection;

  // Held beside the Category Manager record (settings.Category) while one
  // document is imported: bring the document's content into the topic, the
  // content template set ("": the default set) and "work without links".
  bool CMDocContent = false;
  std::string CMDocContentForm;
  bool CMWithoutLinks = false;
  // True while a document imported before refreshes its topic: the
  // attachment subtopics it already has are used again.
  bool refreshing = false;

  // Template texts already read in this run, checked against their files.
  TemplateTextCache template_texts;
};

}  // namespace rv
