#include "icon_installer/icon_installer.h"

#include <memory>
#include <optional>
#include <string>

#include "shared/automation_error.h"
#include "shared/files.h"
#include "shared/notes_component.h"
#include "shared/settings.h"
#include "shared/value.h"

namespace rv {
namespace {

constexpr const char* kTitle = "Ravelin";
constexpr const char* kToolbarOutline = "UserToolbar";
constexpr const char* kBookmarkDatabase = "bookmark.nsf";
constexpr long kLowestBuild = 193;  // Notes 6 and later report more
constexpr std::int32_t kGerman = 1031;

// Ends the job with a status; caught once at the top.
struct Status {
  std::string code;
};

[[noreturn]] void Fail(const char* code) { throw Status{code}; }

// Every trailing separator goes, so that the paths built from the
// directory get exactly one before their next part.
std::string WithoutTrailingSeparator(std::string dir) {
  while (dir.size() > 1 &&
         (dir.back() == '\\' || dir.back() == '/' || dir.back() == PathSeparator())) {
    dir.pop_back();
  }
  return dir;
}

// The installation record: the first of the keys Ravelin38, Ravelin37,
// Ravelin3 that exists and names a language.
bool FindInstallation(IconInstallerContext& context) {
  for (const char* suffix : {"38", "37", "3"}) {
    context.main_dir.clear();
    context.language = 0;
    std::string key = std::string("Software\\Ravelin") + suffix + "\\Settings";
    if (!KeyExists(*context.registry, Hive::kLocalMachine, key)) continue;
    Value dir{std::string()};
    QueryValue(*context.registry, Hive::kLocalMachine, key, "MainDir", dir);
    if (dir.IsText()) context.main_dir = WithoutTrailingSeparator(dir.AsText());
    Value language{0};
    QueryValue(*context.registry, Hive::kLocalMachine, key, "Language", language);
    if (language.Kind() == ValueKind::kInteger && language.AsInteger() > 0) {
      context.language = language.AsInteger();
      return true;
    }
  }
  context.main_dir.clear();
  return false;
}

// The first entry of the outline whose label begins with the prefix.
std::shared_ptr<NotesOutlineEntry> FindEntry(NotesOutline& outline, const std::string& prefix) {
  for (auto entry = outline.GetFirst(); entry; entry = outline.GetNext(*entry)) {
    if (entry->Label().compare(0, prefix.size(), prefix) == 0) return entry;
  }
  return nullptr;
}

// After the last entry below the top level that follows the first entry
// (the end of the first toolbar's own icons). When the walk runs off the
// end, that is the outline's last entry; when the second entry is already
// at the top level, the new entry goes right after the first one.
std::shared_ptr<NotesOutlineEntry> InsertionPoint(NotesOutline& outline) {
  std::shared_ptr<NotesOutlineEntry> first = outline.GetFirst();
  if (!first) return nullptr;
  std::shared_ptr<NotesOutlineEntry> point;
  for (auto entry = outline.GetNext(*first); entry && entry->Level() != 0;
       entry = outline.GetNext(*entry)) {
    point = entry;
  }
  return point ? point : first;
}

std::shared_ptr<NotesOutlineEntry> FindTemplateEntry(NotesOutline* outline,
                                                     const std::string& label) {
  if (outline == nullptr) return nullptr;
  for (auto entry = outline->GetFirst(); entry; entry = outline->GetNext(*entry)) {
    if (entry->Label() == label) return entry;
  }
  return nullptr;
}

void Install(IconInstallerContext& context, const IconChoice& choice) {
  if (!FindInstallation(context)) Fail("NOT_MAINDIR");

  std::shared_ptr<DominoSession> session;
  try {
    session = CreateDominoSession(*context.notes);
  } catch (const AutomationError&) {
    Fail(kNoDominoStatus);  // no Domino objects: nothing to do, no message box
  }
  IgnoreErrors([&] { session->Initialize(""); });

  long build = 0;
  IgnoreErrors([&] { build = session->NotesBuildVersion(); });
  if (build <= kLowestBuild) Fail("REQUIRED");

  std::shared_ptr<NotesDatabase> bookmarks = session->GetDatabase("", kBookmarkDatabase, false);
  if (!bookmarks || !bookmarks->IsOpen()) Fail("NOT_BOOKMARK");
  std::shared_ptr<NotesOutline> toolbar = bookmarks->GetOutline(kToolbarOutline);
  // An outline without a single entry has no toolbar to put the icons in.
  if (!toolbar || !toolbar->GetFirst()) Fail("NOT_SYMBOL");

  std::optional<std::shared_ptr<NotesOutlineEntry>> present[3];
  for (const ToolbarIcon icon :
       {ToolbarIcon::kMindManager, ToolbarIcon::kRavelin, ToolbarIcon::kMM}) {
    const ToolbarIconInfo& info = ToolbarIcons()[static_cast<std::size_t>(icon)];
    present[static_cast<std::size_t>(icon)] = FindEntry(*toolbar, info.label_prefix);
  }

  // Never create-on-fail here: a missing template is an answer, not a
  // database to be made empty in the installation directory.
  std::shared_ptr<NotesDatabase> source =
      session->GetDatabase("", TemplateDatabasePath(context.main_dir), false);
  if (!source || !source->IsOpen()) Fail("NOT_TEMPLATE");
  std::shared_ptr<NotesOutline> source_toolbar = source->GetOutline(kToolbarOutline);

  for (const ToolbarIconInfo& info : ToolbarIcons()) {
    bool chosen = false;
    for (ToolbarIcon icon : choice.icons) chosen = chosen || icon == info.icon;
    if (!chosen) continue;
    const std::shared_ptr<NotesOutlineEntry>& existing =
        *present[static_cast<std::size_t>(info.icon)];
    if (existing) {
      toolbar->RemoveEntry(*existing);
    } else {
      std::shared_ptr<NotesDocument> design = source->GetDocumentByID(info.note_id);
      if (!design) Fail(info.missing);
      design->CopyToDatabase(*bookmarks);
    }
    std::shared_ptr<NotesOutlineEntry> point = InsertionPoint(*toolbar);
    std::string label = info.label_prefix + std::to_string(context.language);
    std::shared_ptr<NotesOutlineEntry> entry = FindTemplateEntry(source_toolbar.get(), label);
    if (!entry) Fail("UT");
    if (!point) Fail("NOT_SYMBOL");  // the toolbar lost its last entry
    toolbar->AddEntry(*entry, *point, true, false);
  }
  toolbar->Save();
  session->SetEnvironmentVar("RV_HOME", context.main_dir, false);
}

}  // namespace

const std::vector<ToolbarIconInfo>& ToolbarIcons() {
  static const std::vector<ToolbarIconInfo> icons = {
      {ToolbarIcon::kMM, "RVMM", "14E", "1BA"},
      {ToolbarIcon::kMindManager, "RVMindManager", "146", "18A"},
      {ToolbarIcon::kRavelin, "RVRavelin", "14A", "1B6"},
  };
  return icons;
}

IconChoice ParseIconCommandLine(const std::string& command_line) {
  IconChoice choice;
  std::string text = UpperCase(command_line);
  if (text.find("/SILENT") != std::string::npos) {
    choice.silent = true;
    text = ReplaceAll(text, "/SILENT", "");
  }
  text = Trim(text);
  if (text == "MM") {
    choice.icons = {ToolbarIcon::kMM};
  } else if (text == "MINDMANAGER") {
    choice.icons = {ToolbarIcon::kMindManager};
  } else if (text == "RAVELIN") {
    choice.icons = {ToolbarIcon::kRavelin};
  } else if (text == "ALL") {
    choice.icons = {ToolbarIcon::kMM, ToolbarIcon::kMindManager, ToolbarIcon::kRavelin};
  } else {
    choice.icons = {ToolbarIcon::kMindManager, ToolbarIcon::kRavelin};
  }
  return choice;
}

std::string TemplateDatabasePath(const std::string& main_dir) {
  const std::string sep(1, PathSeparator());
  return main_dir + sep + "Notes65" + sep + "Ravelin31.nsf";
}

std::string StatusMessage(const std::string& status, std::int32_t language,
                          const std::string& main_dir) {
  const bool german = language == kGerman;
  const std::string sep(1, PathSeparator());
  if (status == kNoDominoStatus) {
    return german ? "Die Domino-Objekte von Notes sind nicht verfügbar. Es wurden keine Icons "
                    "installiert."
                  : "The Domino objects of Notes are not available. No icons were installed.";
  }
  if (status == "NOT_MAINDIR") {
    return german ? "Das Verzeichnis von Ravelin konnte nicht gefunden werden. Die Installation "
                    "der Icons wird abgebrochen!"
                  : "The main directory of Ravelin could not be found. Icon installation "
                    "canceled!";
  }
  if (status == "REQUIRED") {
    return german ? "Es wird Notes 6.x/7.x/8.x benötigt." : "Lous Notes 6.x/7.x/8.x is required.";
  }
  if (status == "NOT_BOOKMARK") {
    return german ? "Bookmark.nsf nicht gefunden" : "Bookmark.nsf not found";
  }
  if (status == "NOT_SYMBOL") {
    return german ? "Symbolleisten nicht gefunden" : "Icon bar not found";
  }
  if (status == "NOT_TEMPLATE") {
    return TemplateDatabasePath(main_dir) + (german ? " nicht gefunden" : " not found");
  }
  // "18A", "UT", "1B6", "1BA": an element of the template is missing.
  std::string where = main_dir + sep + "Ravelin31.nsf";
  return german ? "Ein wichtiges Element (" + status + ") in " + where + " nicht gefunden"
                : "An important element (" + status + ") not found in " + where;
}

std::string GlyphsetMain(IconInstallerContext& context) {
  IconChoice choice = ParseIconCommandLine(context.command_line);
  context.silent = choice.silent;
  std::string status;
  try {
    Install(context, choice);
  } catch (const Status& ended) {
    status = ended.code;
  } catch (const AutomationError& error) {
    // A Notes failure the steps above do not expect: the outline is not
    // saved, and the user (unless silent) learns why nothing changed.
    context.status_text = error.Description();
    if (!context.silent && context.ui != nullptr) {
      context.ui->MessageBox(context.status_text, mb::kExclamation, kTitle);
    }
    return "ERROR";
  }
  if (status.empty()) return status;
  context.status_text = StatusMessage(status, context.language, context.main_dir);
  // Without the Domino objects the run ends without a message box.
  if (!context.silent && status != kNoDominoStatus && context.ui != nullptr) {
    context.ui->MessageBox(context.status_text, mb::kExclamation, kTitle);
  }
  return status;
}

}  // namespace rv
