// Changes gathered between save points: seen by the program at once,
// written once, merged with what others wrote meanwhile, and never lost
// however the program ends.

#include <gtest/gtest.h>
#include <sys/stat.h>  // stat
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/desktop/state_file.h"
#include "shared/automation_error.h"
#include "shared/testing/run_process.h"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;

// A change that appends a line (each change owns its text).
StateChange Append(std::string line) {
  return [line](const std::optional<std::string>& old) {
    return std::optional<std::string>(old.value_or("") + line + "\n");
  };
}

std::string OnDisk(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

ino_t InodeOf(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

class WriteGatheringTest : public ::testing::Test {
 protected:
  // Runs `body` in a child process and returns its wait status.
  template <typename Body>
  static int InChild(Body body) {
    pid_t child = ::fork();
    if (child == 0) {
      body();
      std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }

  rv::testing::TempFolder folder_{std::string("gathering-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path file_ = folder_.Path() / "notes.ini";
};

TEST_F(WriteGatheringTest, ChangesAreSeenAtOnceAndWrittenOnceMergedWithOthers) {
  WriteStateFileAtomically(file_, "[Notes]\n");
  ino_t before = InodeOf(file_);
  {
    WriteGathering gathering;
    GatherStateFileUpdate(file_, Append("A=1"));
    GatherStateFileUpdate(file_, Append("B=2"));
    EXPECT_EQ(*ReadStateFile(file_), "[Notes]\nA=1\nB=2\n");
    EXPECT_EQ(OnDisk(file_), "[Notes]\n") << "written before a save point";
    // Another program writes meanwhile: its line stays, ours go on top.
    WriteStateFileAtomically(file_, "[Notes]\nOther=x\n");
    EXPECT_EQ(*ReadStateFile(file_), "[Notes]\nOther=x\nA=1\nB=2\n");
    before = InodeOf(file_);
  }
  EXPECT_EQ(OnDisk(file_), "[Notes]\nOther=x\nA=1\nB=2\n");
  EXPECT_NE(InodeOf(file_), before);
  // Nothing is gathered any more: a change is written at once.
  GatherStateFileUpdate(file_, Append("C=3"));
  EXPECT_EQ(OnDisk(file_), "[Notes]\nOther=x\nA=1\nB=2\nC=3\n");
}

TEST_F(WriteGatheringTest, SavePointsWriteWhatIsGatheredInOrder) {
  fs::path other = folder_.Path() / "application.xml";
  WriteGathering gathering;
  GatherStateFileUpdate(file_, Append("A=1"));
  GatherStateFileUpdate(other, Append("<a/>"));
  // An update of the same file takes the gathered changes along, first.
  UpdateStateFile(file_, Append("B=2"));
  EXPECT_EQ(OnDisk(file_), "A=1\nB=2\n");
  EXPECT_FALSE(fs::exists(other));
  // A flush writes every file; the gathering goes on afterwards.
  FlushGatheredWrites();
  EXPECT_EQ(OnDisk(other), "<a/>\n");
  GatherStateFileUpdate(file_, Append("C=3"));
  EXPECT_EQ(OnDisk(file_), "A=1\nB=2\n");
  FlushGatheredWrites();
  EXPECT_EQ(OnDisk(file_), "A=1\nB=2\nC=3\n");
}

TEST_F(WriteGatheringTest, AFailedWriteKeepsTheChangesForTheNextSavePoint) {
  // A folder where the file should be: it can be neither read nor replaced.
  fs::create_directories(file_);
  WriteGathering gathering;
  GatherStateFileUpdate(file_, Append("A=1"));
  EXPECT_THROW(FlushGatheredWrites(), AutomationError);
  GatherStateFileUpdate(file_, Append("B=2"));
  fs::remove(file_);
  EXPECT_EQ(*ReadStateFile(file_), "A=1\nB=2\n");
  FlushGatheredWrites();
  EXPECT_EQ(OnDisk(file_), "A=1\nB=2\n");
}

// However the program ends, what it gathered is on disk: at the end of the
// gathering, at exit() while it is still open, and on an exception that
// nothing catches.
TEST_F(WriteGatheringTest, NothingGatheredIsLostWhenTheProgramEnds) {
  struct Case {
    const char* name;
    void (*end)();
  } cases[] = {
      {"exit", [] { std::exit(0); }},
      // Thrown where nothing catches it: the program terminates.
      {"uncaught exception",
       [] { std::thread([] { throw std::runtime_error("uncaught"); }).join(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    int status = InChild([&] {
      WriteGathering gathering;
      GatherStateFileUpdate(file_, Append("A=1"));
      GatherStateFileUpdate(file_, Append("B=2"));
      c.end();
    });
    EXPECT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
    EXPECT_EQ(OnDisk(file_), "A=1\nB=2\n");
  }
}

}  // namespace
}  // namespace rv::desktop
