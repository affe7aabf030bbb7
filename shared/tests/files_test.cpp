#include "shared/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "shared/automation_error.h"
#include "shared/testing/temp_folder.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  long ErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const AutomationError& error) {
      return error.Number();
    }
    return 0;
  }

  testing::TempFolder folder_;
  std::string dir_ = Utf8FromPath(folder_.Path());
};

TEST_F(FilesTest, WritingReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  std::string file = JoinPath(dir_, "page.html");
  WriteFileBytes(file, "first version, longer than the second");
  WriteFileBytes(file, "second");
  EXPECT_EQ(ReadFileBytes(file), "second");
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(PathFromUtf8(dir_))) {
    names.insert(Utf8FromPath(entry.path().filename()));
  }
  EXPECT_EQ(names, (std::set<std::string>{"page.html"}));
}

// Names with letters outside ASCII land on disk under their own name and can
// be read back and found by listing the folder: never through a code page.
TEST_F(FilesTest, NamesOutsideAsciiKeepTheirSpelling) {
  for (const std::string name : {"Größe.txt", "Übersicht – Q4 €.html", "日本語.txt"}) {
    SCOPED_TRACE(name);
    std::string file = JoinPath(dir_, name);
    WriteFileBytes(file, "bytes of " + name);
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(ReadFileBytes(file), "bytes of " + name);
    bool listed = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(PathFromUtf8(dir_))) {
      if (Utf8FromPath(entry.path().filename()) == name) listed = true;
    }
    EXPECT_TRUE(listed);
  }
  std::string folder = JoinPath(dir_, "Anhänge");
  fs::create_directory(PathFromUtf8(folder));
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_FALSE(FileExists(folder));
}

TEST_F(FilesTest, FailuresCarryTheFileErrorNumbers) {
  EXPECT_EQ(ErrorOf([&] { ReadFileBytes(JoinPath(dir_, "missing.txt")); }),
            error_number::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { WriteFileBytes(JoinPath(JoinPath(dir_, "no folder"), "a.txt"), "x"); }),
            error_number::kPathNotFound);
  // A folder in the file's place is not replaced.
  std::string folder = JoinPath(dir_, "taken");
  fs::create_directory(PathFromUtf8(folder));
  fs::create_directory(PathFromUtf8(JoinPath(folder, "inside")));
  EXPECT_EQ(ErrorOf([&] { WriteFileBytes(folder, "x"); }), error_number::kFileAccess);
  EXPECT_TRUE(DirectoryExists(JoinPath(folder, "inside")));
  EXPECT_FALSE(FileExists(folder + ".tmp-write"));
}

TEST(PathText, Utf8RoundTripsThroughAPath) {
  for (const std::string text : {"plain", "Größe", "a/b", "€ 100", ""}) {
    EXPECT_EQ(Utf8FromPath(PathFromUtf8(text)), text) << text;
  }
}

TEST(InstallationPath, OneSeparatorBetweenMainDirAndEachPartAndNoneWithoutAnAbsoluteMainDir) {
  const std::string sep(1, PathSeparator());
  // A folder and a root that are absolute where the test runs.
  const bool windows = PathSeparator() == '\\';
  const std::string folder = windows ? "C:\\Ravelin3" : "/opt/Ravelin3";
  const std::string root = windows ? "C:\\" : "/";
  const std::string expected = folder + sep + "Notes65" + sep + "Glyphset";
  struct Case {
    std::string main_dir;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {folder + sep, expected},
      {folder, expected},
      // Written on the other platform, or twice.
      {folder + "\\", expected},
      {folder + "/", expected},
      {folder + "//", expected},
      {root, root + "Notes65" + sep + "Glyphset"},
      // Nothing relative to the current folder.
      {"", std::nullopt},
      {"Ravelin3/", std::nullopt},
      {"./", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("MainDir '" + c.main_dir + "'");
    EXPECT_EQ(InstallationPath(c.main_dir, {"Notes65", "Glyphset"}), c.path);
  }
}

}  // namespace
}  // namespace rv
