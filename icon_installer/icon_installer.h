#pragma once

// The icon installer: copies the system's toolbar entries (and, the first
// time, the design documents they need) from the installation's template
// database into the outline "UserToolbar" of the user's bookmark.nsf, and
// records the installation directory in the Notes environment as RV_HOME.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/platform.h"

namespace rv {

class NotesFactory;

// The platform seams the installer uses: the registry (read only), the
// message boxes, the Domino objects and the command line.
struct IconInstallerContext {
  Registry* registry = nullptr;
  Ui* ui = nullptr;
  NotesFactory* notes = nullptr;
  std::string command_line;

  // Found at start.
  std::string main_dir;  // without a trailing separator
  std::int32_t language = 0;
  bool silent = false;
  // The text of the status the run ended with (shown unless silent), empty
  // when the icons were installed.
  std::string status_text;
};

// The status of a run without the Domino objects: it ends without a message.
inline constexpr const char* kNoDominoStatus = "NO_DOMINO";

enum class ToolbarIcon { kMM, kMindManager, kRavelin };

struct ToolbarIconInfo {
  ToolbarIcon icon;
  const char* label_prefix;  // "RVMM": the entries of this icon begin with it
  const char* note_id;       // its design document in the template
  const char* missing;       // the status when that design document is missing
};

// MM, MindManager, Ravelin: the order in which they are installed.
const std::vector<ToolbarIconInfo>& ToolbarIcons();

struct IconChoice {
  bool silent = false;
  std::vector<ToolbarIcon> icons;  // in installation order
};

// Reads the command line: "/SILENT" anywhere (any case) makes the run
// silent; the word left chooses the icons ("MM", "MINDMANAGER", "RAVELIN",
// "ALL"; anything else the MindManager and Ravelin icons).
IconChoice ParseIconCommandLine(const std::string& command_line);

// The text of a status ("NOT_MAINDIR", "UT", "18A", ...) in German for
// language 1031, in English otherwise.
std::string StatusMessage(const std::string& status, std::int32_t language,
                          const std::string& main_dir);

// The template database below the installation directory.
std::string TemplateDatabasePath(const std::string& main_dir);

// The whole job. Returns the status it ended with, "" when the icons were
// installed: one of the statuses above, kNoDominoStatus (no message box) or
// "ERROR" (a Notes failure, its description shown).
std::string GlyphsetMain(IconInstallerContext& context);

}  // namespace rv
