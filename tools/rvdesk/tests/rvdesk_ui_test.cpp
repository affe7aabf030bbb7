// rvdesk ui preview, run as a user would.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/testing/run_process.h"

namespace {

namespace fs = std::filesystem;

class RvdeskUi : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(rv::testing::BuiltFile("plugins/librv_ui_qt.so"))) {
      GTEST_SKIP() << "built without the Qt dialogs";
    }
    std::vector<std::string> init = {"--desktop", (root_ / "desktop").string(), "init"};
    ASSERT_EQ(rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), init).code, 0);
  }

  int Run(const std::string& form, const fs::path& out,
          const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {
        "--desktop", (root_ / "desktop").string(), "ui", "preview", form, out.string()};
    args.insert(args.end(), options.begin(), options.end());
    rv::testing::ProcessOptions run;
    run.env["RAVELIN_SECRET_KEY_FILE"] = (root_ / "key").string();
    return rv::testing::RunProcess(rv::testing::BuiltFile("tools/rvdesk/rvdesk"), args, run).code;
  }

  rv::testing::TempFolder folder_{"rvdesk-ui"};
  fs::path root_ = folder_.Path();
};

TEST_F(RvdeskUi, PreviewDrawsAFormIntoAPngAndRefusesUnknownForms) {
  fs::path png = root_ / "password.png";
  ASSERT_EQ(Run("frmPassword", png), 0);
  std::ifstream in(png, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_GT(fs::file_size(png), 1000u);

  EXPECT_EQ(Run("frmNoSuchForm", root_ / "none.png"), 1);
  EXPECT_FALSE(fs::exists(root_ / "none.png"));
}

TEST_F(RvdeskUi, TheInterfaceCheckFormsPreview) {
  for (const char* form : {"frmNotesCheck", "dlgNotesTest"}) {
    SCOPED_TRACE(form);
    fs::path png = root_ / (std::string(form) + ".png");
    ASSERT_EQ(Run(form, png), 0);
    EXPECT_GT(fs::file_size(png), 1000u);
  }
}

TEST_F(RvdeskUi, APanelOfATreeIsDrawnAfterItsNodeIsClicked) {
  // Each node of the options tree shows its own panel, so each picture differs.
  std::string first;
  for (const char* key : {"O0", "P1", "V3"}) {
    SCOPED_TRACE(key);
    fs::path png = root_ / (std::string(key) + ".png");
    ASSERT_EQ(Run("frmOptions", png, {"--node", key}), 0);
    std::string bytes = rv::testing::ReadWholeFile(png);
    EXPECT_GT(bytes.size(), 1000u);
    if (first.empty()) {
      first = bytes;
    } else {
      EXPECT_NE(bytes, first);
    }
  }
  // A node the form does not have, or a form without a tree: no picture.
  EXPECT_EQ(Run("frmOptions", root_ / "none.png", {"--node", "X9"}), 1);
  EXPECT_EQ(Run("frmPassword", root_ / "none.png", {"--node", "O0"}), 1);
  EXPECT_FALSE(fs::exists(root_ / "none.png"));
}

}  // namespace
