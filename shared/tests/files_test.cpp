#include "shared/files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rv {
namespace {

TEST(InstallationPath, OneSeparatorBetweenMainDirAndEachPartAndNoneWithoutAnAbsoluteMainDir) {
  const std::string sep(1, PathSeparator());
  const std::string expected = "/opt/Ravelin3" + sep + "Notes65" + sep + "Glyphset";
  struct Case {
    std::string main_dir;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"/opt/Ravelin3/", expected},
      {"/opt/Ravelin3", expected},
      // Written on Windows, or twice.
      {"/opt/Ravelin3\\", expected},
      {"/opt/Ravelin3//", expected},
      {"/", "/Notes65" + sep + "Glyphset"},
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
