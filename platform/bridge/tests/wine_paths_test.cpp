#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bridge/wine_paths.h"
#include "shared/testing/temp_folder.h"

namespace rv::bridge {
namespace {

TEST(WinePathMapper, MapsDrivesBothWays) {
  testing::TempFolder temp("rv_wine_paths");
  const std::filesystem::path prefix = temp.Path() / "prefix";
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directories(prefix / "drive_c" / "users");
  std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  std::filesystem::create_directory_symlink("/", prefix / "dosdevices" / "z:");
  // A drive whose folder is gone maps nothing.
  std::filesystem::create_directory_symlink("/no/such/folder", prefix / "dosdevices" / "d:");
  const std::string drive_c = std::filesystem::canonical(prefix / "drive_c").string();
  WinePathMapper paths(prefix);

  struct Case {
    std::string windows;
    std::string linux_path;
  };
  const Case both_ways[] = {
      {"Z:\\home\\anna\\Projekte\\Karte.mmap", "/home/anna/Projekte/Karte.mmap"},
      {"C:\\users\\anna\\Temp\\a b.txt", drive_c + "/users/anna/Temp/a b.txt"},
      {"C:\\", drive_c},
      {"Z:\\", "/"},
  };
  for (const Case& c : both_ways) {
    EXPECT_EQ(paths.ToServer(c.windows), c.linux_path) << c.windows;
    EXPECT_EQ(paths.ToClient(c.linux_path), c.windows) << c.linux_path;
  }
  // Forward slashes and lower-case drive letters, as programs also write them.
  EXPECT_EQ(paths.ToServer("z:/tmp/x"), "/tmp/x");
  // What is no path of a known drive stays as it is.
  for (const char* kept : {"D:\\data\\x", "relative\\name.txt", "", "Q", "notes://server/db"}) {
    EXPECT_EQ(paths.ToServer(kept), kept);
  }
  EXPECT_EQ(paths.ToClient("relative/name"), "relative/name");
  // The longest drive folder wins: a path below drive_c is no Z: path.
  EXPECT_EQ(paths.ToClient(drive_c + "/users"), "C:\\users");
  // A folder whose name only starts like drive_c's is not below it.
  std::string sibling = drive_c + "x/y";
  std::string expected = "Z:" + sibling;
  for (char& c : expected) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(paths.ToClient(sibling), expected);
}

}  // namespace
}  // namespace rv::bridge
