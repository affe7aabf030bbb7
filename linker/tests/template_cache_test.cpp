// The template text cache: a file is read once while it stays as it is, and
// read again after every change, also one within the file system's time
// granularity.

#include "linker/template_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "shared/files.h"
#include "shared/testing/temp_folder.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

class TemplateCacheTest : public ::testing::Test {
 protected:
  void Write(const std::string& text, std::chrono::seconds age) {
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(file_, fs::file_time_type::clock::now() - age);
  }
  std::string Read() {
    return cache_.Text(file_.string(), [this](const std::string& path) {
      ++reads_;
      return ReadFileBytes(path);
    });
  }

  testing::TempFolder folder_;
  fs::path file_ = folder_.Path() / "Memo.tsr";
  TemplateTextCache cache_;
  int reads_ = 0;
};

TEST_F(TemplateCacheTest, AnUnchangedFileIsReadOnce) {
  Write("FT:Subject\r\n", std::chrono::hours(1));
  EXPECT_EQ(Read(), "FT:Subject\r\n");
  EXPECT_EQ(Read(), "FT:Subject\r\n");
  EXPECT_EQ(Read(), "FT:Subject\r\n");
  EXPECT_EQ(reads_, 1);
}

TEST_F(TemplateCacheTest, AnEditedFileIsReadAgain) {
  struct Edit {
    const char* text;
    std::chrono::seconds age;  // of the edit, when the file is read next
  };
  // Same size and new size, settled and just written (a just written file is
  // never trusted: a second edit in the same clock tick keeps the stamp).
  const Edit edits[] = {{"FT:Subject\r\n", std::chrono::seconds(3600)},
                        {"FT:Categori\r\n", std::chrono::seconds(1800)},
                        {"FT:Priority\r\n", std::chrono::seconds(0)},
                        {"FT:DueDates\r\n", std::chrono::seconds(0)},
                        {"FT:Body\r\n", std::chrono::seconds(0)}};
  int expected_reads = 0;
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.text);
    Write(edit.text, edit.age);
    EXPECT_EQ(Read(), edit.text);
    EXPECT_EQ(reads_, ++expected_reads);
  }
}

TEST_F(TemplateCacheTest, ARemovedFileIsNotServedFromTheCache) {
  Write("FT:Subject\r\n", std::chrono::hours(1));
  EXPECT_EQ(Read(), "FT:Subject\r\n");
  fs::remove(file_);
  EXPECT_THROW(Read(), std::exception);
}

}  // namespace
}  // namespace rv
