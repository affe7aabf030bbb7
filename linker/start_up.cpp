#include "linker/start_up.h"

#include <climits>  // INT_MAX
#include <cstdint>
#include <string>

#include "linker/check/welcome.h"
#include "linker/linker_context.h"
#include "linker/linker_main.h"
#include "linker/notes_selection.h"
#include "shared/automation_error.h"
#include "shared/captions.h"
#include "shared/files.h"
#include "shared/helpers.h"
#include "shared/mindmanager_component.h"
#include "shared/settings.h"
#include "shared/strings.h"
#include "shared/value.h"

namespace rv {
namespace {

constexpr int kStringValue = 1;
constexpr int kDwordValue = 4;

void ReloadSettings(LinkerContext& context) {
  context.settings = LoadSettings(context.registry(), context.locale());
  InitCaptions(context);
}

// Every interface test the resource file requires has passed.
bool InterfaceOk(LinkerContext& context) {
  std::string required = GetString(context, "RVCheck", "Pro", 0, "1234");
  const Settings& s = context.settings;
  bool ok = true;
  if (required.find('1') != std::string::npos) ok = ok && s.Check1;
  if (required.find('2') != std::string::npos) ok = ok && s.Check2;
  if (required.find('3') != std::string::npos) ok = ok && s.Check3;
  if (required.find('4') != std::string::npos) ok = ok && s.Check4;
  return ok;
}

bool EndsWithSeparator(const std::string& text) {
  return !text.empty() &&
         (text.back() == '\\' || text.back() == '/' || text.back() == PathSeparator());
}

}  // namespace

VersionTriple ParseVersion(const std::string& text) {
  std::string s = " " + UpperCase(ReplaceAll(text, ".", " ")) + " 0 0 0 0 0 ";
  std::size_t at = 0;
  auto is_part = [&](char c) { return c == 'X' || (c >= '0' && c <= '9'); };
  VersionTriple version{};
  for (int i = 1; i <= 3; ++i) {
    // Wide enough to hold any digit run until it is clamped: an absurd
    // version text must not overflow.
    std::int64_t component = 0;
    while (at < s.size() && !is_part(s[at])) ++at;
    while (at < s.size() && is_part(s[at])) {
      if (s[at] == 'X') {
        component = -1;
      } else {
        component = component * 10 + (s[at] - '0');
        if (component > INT_MAX) component = INT_MAX;
        if (component < -INT_MAX) component = -INT_MAX;
      }
      ++at;
    }
    version[static_cast<std::size_t>(i)] = static_cast<int>(component);
  }
  return version;
}

bool CheckMindManagerVersion(LinkerContext& context) {
  VersionTriple v = ParseVersion(context.MindManagerApp->Version());
  context.MindManagerVersion = v;
  VersionTriple lo = ParseVersion(kSupportedVersionLow);
  VersionTriple hi = ParseVersion(kSupportedVersionHigh);
  for (std::size_t i = 1; i <= 3; ++i) {
    if (lo[i] < 0) lo[i] = v[i];
    if (v[i] < lo[i]) return false;
    if (hi[i] < 0) hi[i] = v[i];
    if (v[i] > hi[i]) return false;
    // The first component above the lower bound's decides.
    if (v[i] > lo[i]) return true;
  }
  return true;
}

void CopyRegistryValue(LinkerContext& context, Hive source_root, const std::string& source_key,
                       const std::string& value_name, int kind, Hive target_root,
                       const std::string& target_key) {
  Value value;
  if (kind == kStringValue) {
    value = Value(std::string());
  } else if (kind == kDwordValue) {
    value = Value(0);
  } else {
    return;
  }
  QueryValue(context.registry(), source_root, source_key, value_name, value);
  SetValue(context.registry(), target_root, target_key, value_name, value);
}

std::string IconInstallerPath(const std::string& main_dir) {
  return InstallationPath(main_dir, {"Notes65", "Glyphset" + ProgramSuffix()}).value_or("");
}

bool RegisterInstallation(LinkerContext& context) {
  Registry& registry = context.registry();
  if (!KeyExists(registry, Hive::kCurrentUser, kSettingsKey)) {
    CreateKey(registry, Hive::kCurrentUser, kSettingsKey);
  }

  if (context.settings.CheckFirst && !InterfaceOk(context)) {
    // The check opens the inbox and composes a memo: what the user had
    // selected is taken down first, for the import of this run.
    context.recorded_selection = RecordNotesSelection(context);
    ShowWelcomeDialog(context);
    context.settings = LoadSettings(registry, context.locale());
    if (!InterfaceOk(context)) {
      std::string question = GetString(
          context, "RVCheck", "CheckQuestion", 0,
          "The required interface of Lotus Notes are not recognised correctly. Not all functions "
          "of Ravelin will work. Would like you to start Ravelin, nevertheless?");
      int answer = context.ui().MessageBox(
          question, mb::kYesNo | mb::kCritical | mb::kDefaultButton2, kApplicationTitle);
      if (answer == answer::kNo) {
        // Stopped on the failed interface check the user was just told of.
        context.error_reported = true;
        return false;
      }
    }
  }

  if (!KeyExists(registry, Hive::kLocalMachine, kSettingsKey)) {
    ShowMessage(
        context,
        GetString(context, "msg", "msg9001", 0, "9001: Error reading the application settings!"),
        mb::kCritical, kSetupTitle);
    return true;
  }
  if (!KeyExists(registry, Hive::kCurrentUser, kMindManagerPackageKey) &&
      CreateKey(registry, Hive::kCurrentUser, kMindManagerPackageKey) == 0) {
    ShowMessage(context,
                GetString(context, "msg", "msg9002", 0, "9002: Error creating the user settings!"),
                mb::kCritical, kSetupTitle);
    return true;
  }

  SetValue(registry, Hive::kCurrentUser, kSettingsKey, "V", Value(kIconSetDate));
  CopyRegistryValue(context, Hive::kLocalMachine, kSettingsKey, "MainDir", kStringValue,
                    Hive::kCurrentUser, kSettingsKey);
  CopyRegistryValue(context, Hive::kLocalMachine, kSettingsKey, "Language", kDwordValue,
                    Hive::kCurrentUser, kSettingsKey);
  SetValue(registry, Hive::kCurrentUser, kSettingsKey, "Links", Value("W"));

  Value main_dir{std::string()};
  QueryValue(registry, Hive::kLocalMachine, kSettingsKey, "MainDir", main_dir);
  std::string package_path = main_dir.IsText() ? main_dir.AsText() : std::string();
  if (EndsWithSeparator(package_path)) package_path.pop_back();

  if (!KeyExists(registry, Hive::kCurrentUser, kMindManagerPackageKey)) {
    CreateKey(registry, Hive::kCurrentUser, kMindManagerPackageKey);
  }
  SetValue(registry, Hive::kCurrentUser, kMindManagerPackageKey, "Path", Value(package_path));
  SetValue(registry, Hive::kCurrentUser, kMindManagerPackageKey, "Type", Value(0));

  if (context.settings.RVSymbols < kIconSetDate) {
    // Without an installation directory the name would be relative and
    // could start whatever lies in the current folder: that counts as an
    // installer that cannot be started.
    std::string installer = IconInstallerPath(context.settings.MainDir);
    if (!installer.empty() && context.platform.shell != nullptr) {
      context.platform.shell->Open({"open", installer, "/SILENT", "", ShowState::kNormal});
    }
    context.settings.RVSymbols = kIconSetDate;
    SetValue(registry, Hive::kCurrentUser, kSettingsKey, "RVSymbols", Value(kIconSetDate));
  }
  return true;
}

bool PrepareStart(LinkerContext& context) {
  context.LineBreak = "\r\n";
  try {
    context.MindManagerApp = context.platform.mindmanager->CreateApplication();
    ReloadSettings(context);
    if (!CheckMindManagerVersion(context)) {
      ShowMessage(context,
                  GetString(context, "msg", "msgWrongVersion", 0,
                            "This MindManager version is not supported!"),
                  mb::kOkOnly);
      context.error_reported = true;
      return false;
    }
    if (!RegisterInstallation(context)) return false;
    ReloadSettings(context);
    return true;
  } catch (const AutomationError& error) {
    ShowStartupError(context, error.Description());
    return false;
  }
}

}  // namespace rv
