#pragma once

// The one temporary folder of a test: fresh and empty when the test starts,
// named after the test (readable when a failed test leaves the folder to
// look at) with a random part, so two runs or two processes never share one,
// and removed with everything in it when the object goes. Declare it as the
// first member of a fixture, so it outlives everything that writes into it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace rv::testing {

class TempFolder {
 public:
  // Named after the running test.
  TempFolder() : TempFolder(CurrentTestName()) {}
  explicit TempFolder(const std::string& name) {
    static std::atomic<int> count{0};
    std::string leaf;
    for (char c : name) {
      bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_';
      leaf += plain ? c : '_';  // parameterized tests have a "/" in their name
    }
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("rv-" + leaf + "-" + std::to_string(random()) + "-" + std::to_string(count++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  static std::string CurrentTestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "-" + test->name() : "test";
  }

  std::filesystem::path path_;
};

}  // namespace rv::testing
