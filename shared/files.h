#pragma once

// File access for the Parts. Failures reach the caller as AutomationError
// (53 file not found, 75 access error, 76 path not found).

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace rv {

// Paths are UTF-8 text everywhere in the system. These two turn such a text
// into a file-system path and back, so that no path ever passes through the
// platform's narrow code page (which Windows would read as ANSI).
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

bool FileExists(const std::string& path);  // a normal file
bool DirectoryExists(const std::string& path);
std::string ReadFileBytes(const std::string& path);
// Writes the whole file through a temporary file that then replaces the old
// one in a single step.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The platform's path separator.
char PathSeparator();
// The suffix of a program file: ".exe" on Windows, none elsewhere.
std::string ProgramSuffix();
// Joins a folder and a name with one separator.
std::string JoinPath(const std::string& folder, const std::string& name);
// A path below the installation folder `main_dir` (the MainDir setting):
// the parts joined to it with exactly one separator each, whatever
// separators of either platform MainDir ends with. nullopt when MainDir is
// empty or not an absolute path: nothing is ever looked up relative to the
// current folder.
std::optional<std::string> InstallationPath(const std::string& main_dir,
                                            std::initializer_list<std::string> parts);
// True when a name taken from outside (a document, a template) is a plain
// file name: no separator of either platform, no "..", not empty.
bool IsPlainFileName(const std::string& name);
// The last path part of a name ("a/b\\c.txt" gives "c.txt").
std::string LastPathPart(const std::string& name);

}  // namespace rv
