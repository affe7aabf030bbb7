#include "platform/desktop/state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>  // chmod, stat
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork

#include <filesystem>
#include <fstream>
#include <string>

#include "shared/testing/run_process.h"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;

class StateFileTest : public ::testing::Test {
 protected:
  unsigned ModeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
  }
  // The id of a process that has ended (and been reaped).
  static pid_t EndedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
  }

  rv::testing::TempFolder folder_{std::string("state-file-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path root_ = folder_.Path();
};

TEST_F(StateFileTest, ReplacingAFileKeepsItsPermissions) {
  fs::path file = root_ / "HKEY_CURRENT_USER.reg";
  for (unsigned mode : {0600u, 0640u, 0604u, 0664u}) {
    SCOPED_TRACE(mode);
    WriteStateFileAtomically(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    WriteStateFileAtomically(file, "new");
    EXPECT_EQ(ModeOf(file), mode);
    UpdateStateFile(file, [](const std::optional<std::string>& old) { return *old + "!"; });
    EXPECT_EQ(ModeOf(file), mode);
    EXPECT_EQ(*ReadStateFile(file), "new!");
  }
}

// A read-modify-write that changes nothing leaves the file as it was (the
// same inode: not rewritten); one that changes a byte replaces it; a file
// that did not exist is made even when the new text is empty.
TEST_F(StateFileTest, AnUpdateWithTheSameBytesWritesNothing) {
  fs::path file = root_ / "application.xml";
  auto inode = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_ino;
  };
  UpdateStateFile(file, [](const std::optional<std::string>& old) {
    EXPECT_FALSE(old);
    return std::optional<std::string>("");
  });
  ASSERT_TRUE(fs::exists(file));
  WriteStateFileAtomically(file, "<a/>");
  auto written = inode();
  UpdateStateFile(file, [](const std::optional<std::string>& old) { return old; });
  EXPECT_EQ(inode(), written);
  UpdateStateFile(file, [](const std::optional<std::string>& old) { return *old + "\n"; });
  EXPECT_NE(inode(), written);
  EXPECT_EQ(*ReadStateFile(file), "<a/>\n");
}

TEST_F(StateFileTest, TheNextWriterRemovesTemporariesOfEndedWriters) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(::getppid());
  // A crashed writer's leftover goes; everything else in the folder stays.
  const fs::path leftover = root_ / ("notes.ini.tmp-" + ended);
  const fs::path other_leftover = root_ / ("client.xml.tmp-" + ended);
  const fs::path still_writing = root_ / ("client.xml.tmp-" + running);
  const fs::path not_a_pid = root_ / "notes.ini.tmp-backup";
  const fs::path folder = root_ / ("archive.tmp-" + ended);
  // A name of no state file there: someone else's file, which stays.
  const fs::path foreign = root_ / ("report.txt.tmp-" + ended);
  for (const fs::path& file :
       {leftover, other_leftover, still_writing, not_a_pid, foreign, root_ / "client.xml"}) {
    std::ofstream(file) << "half";
  }
  fs::create_directories(folder);

  WriteStateFileAtomically(root_ / "notes.ini", "[Notes]\n");

  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(other_leftover));
  EXPECT_TRUE(fs::exists(still_writing));
  EXPECT_TRUE(fs::exists(not_a_pid));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_EQ(*ReadStateFile(root_ / "notes.ini"), "[Notes]\n");
  // Nothing of our own write is left behind either.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_)) ++files;
  EXPECT_EQ(files, 6);
}

}  // namespace
}  // namespace rv::desktop
