#pragma once

// What the linker does before an import: settings, captions, the
// MindManager version check and the registration of the installation (the
// interface-check gate of the first run, the user part of the settings,
// MindManager's package key, the one-time start of the icon installer).

#include <array>
#include <string>

#include "shared/platform.h"

namespace rv {

struct LinkerContext;

// The date of this release's Notes icon set; also the version stamp "V".
inline constexpr const char* kIconSetDate = "20090823";
inline constexpr const char* kMindManagerPackageKey =
    "Software\\Mindjet\\MindManager\\6\\Template\\Packages\\Ravelin";
inline constexpr const char* kSupportedVersionLow = "6.0.0";
inline constexpr const char* kSupportedVersionHigh = "6.99.999";
// The title of the set-up messages 9001 and 9002.
inline constexpr const char* kSetupTitle = "Ravelin Setup";
// The title the platform gives a message box that has none of its own.
inline constexpr const char* kApplicationTitle = "Ravelin";

// Major, minor, build at indices 1..3 (index 0 unused); -1 means "any".
using VersionTriple = std::array<int, 4>;

// True when the import may run.
bool PrepareStart(LinkerContext& context);
// True when the running MindManager is in the supported range.
bool CheckMindManagerVersion(LinkerContext& context);
// "6.2.399" gives 6, 2, 399; "6" gives 6, 0, 0; "6.x.1" gives 6, -1, 1.
VersionTriple ParseVersion(const std::string& text);
// False only when the user declines to start after a failed interface check.
bool RegisterInstallation(LinkerContext& context);
// Copies one value under the same name: kind 1 a text, kind 4 a 32-bit
// integer; any other kind does nothing. A missing source writes the empty
// text or 0.
void CopyRegistryValue(LinkerContext& context, Hive source_root, const std::string& source_key,
                       const std::string& value_name, int kind, Hive target_root,
                       const std::string& target_key);
// The icon installer below the installation directory: MainDir + "Notes65"
// + "Glyphset" + the platform's program suffix, one separator between each,
// whether or not MainDir ends with one. "" without an (absolute) MainDir.
std::string IconInstallerPath(const std::string& main_dir);

}  // namespace rv
