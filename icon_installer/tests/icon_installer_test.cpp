#include "icon_installer/icon_installer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/notes/client_state.h"
#include "platform/notes/notes_standin.h"
#include "shared/testing/fake_platform.h"
#include "shared/testing/memory_registry.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

TEST(IconCommandLine, SilentAnywhereAndTheWordChoosesTheIcons) {
  using I = ToolbarIcon;
  struct Case {
    std::string line;
    bool silent;
    std::vector<I> icons;
  };
  const Case cases[] = {
      {"", false, {I::kMindManager, I::kRavelin}},
      {"/silent mm", true, {I::kMM}},
      {"  MM /SILENT ", true, {I::kMM}},
      {"mindmanager", false, {I::kMindManager}},
      {"Ravelin", false, {I::kRavelin}},
      {"all/SILENT", true, {I::kMM, I::kMindManager, I::kRavelin}},
      {"MM RAVELIN", false, {I::kMindManager, I::kRavelin}},
      {"/SILENT", true, {I::kMindManager, I::kRavelin}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    IconChoice choice = ParseIconCommandLine(c.line);
    EXPECT_EQ(choice.silent, c.silent);
    EXPECT_EQ(choice.icons, c.icons);
  }
}

constexpr const char* kTemplate = R"(<?xml version='1.0' encoding='utf-8'?>
<database xmlns='http://www.lotus.com/dxl' version='8.5' path='Ravelin31.nsf' title='Toolbar'>
<databaseinfo replicaid='C1257B0A004F3E21'/>
<imageresource name='RVMM.png'><noteinfo noteid='14e' unid='00000000000000000000000000000E14'/></imageresource>
<imageresource name='RVMindManager.png'><noteinfo noteid='146' unid='00000000000000000000000000000614'/></imageresource>
<imageresource name='RVRavelin.png'><noteinfo noteid='14a' unid='00000000000000000000000000000A14'/></imageresource>
<outline name='UserToolbar'>
<outlineentry label='RVMM1031' level='0'/><outlineentry label='RVMM1033' level='0'/>
<outlineentry label='RVMindManager1031' level='0'/><outlineentry label='RVMindManager1033' level='0'/>
<outlineentry label='RVRavelin1031' level='0'/><outlineentry label='RVRavelin1033' level='0'/>
</outline>
</database>
)";

class IconInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("rv_glyphset_test_" + std::to_string(random()));
    paths_ = std::make_unique<desktop::DesktopPaths>(root_);
    fs::create_directories(paths_->NotesData());
    notes::UpdateClientState(paths_->NotesClient(), [](notes::ClientState& client) {
      client.com_installed = true;
      client.user = "CN=John Doe/O=Acme";
    });
    main_dir_ = (root_ / "programs" / "Ravelin3").string();
    fs::create_directories(fs::path(main_dir_) / "Notes65");
    Write(fs::path(main_dir_) / "Notes65" / "Ravelin31.nsf", kTemplate);
    Bookmarks(
        "<outlineentry label='Universal' level='0'/><outlineentry label='Back' level='1'/>"
        "<outlineentry label='Print' level='1'/><outlineentry label='Edit' level='0'/>"
        "<outlineentry label='Cut' level='1'/>");
    Install("Software\\Ravelin3\\Settings", main_dir_ + "/", 1033);
    notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
    context_.registry = &registry_;
    context_.ui = &ui_;
    context_.notes = notes_.get();
  }
  void TearDown() override {
    notes_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  void Bookmarks(const std::string& entries) {
    Write(paths_->NotesData() / "bookmark.nsf",
          "<?xml version='1.0' encoding='utf-8'?>\n<database xmlns='http://www.lotus.com/dxl' "
          "path='bookmark.nsf' title='Bookmarks'><databaseinfo replicaid='C1257A11002B3C60'/>"
          "<outline name='UserToolbar'>" +
              entries + "</outline></database>\n");
  }
  void Install(const std::string& key, const std::string& dir, int language) {
    bool created = false;
    registry_.CreateKey(Hive::kLocalMachine, key, &created);
    RegistryValue text;
    text.type = RegistryType::kSz;
    text.text = dir;
    registry_.SetValue(Hive::kLocalMachine, key, "MainDir", text);
    if (language > 0) {
      RegistryValue number;
      number.type = RegistryType::kDword;
      number.dword = static_cast<std::uint32_t>(language);
      registry_.SetValue(Hive::kLocalMachine, key, "Language", number);
    }
  }
  // The labels of the bookmark toolbar as the file holds them, with levels.
  std::vector<std::string> Toolbar() {
    std::ifstream in(paths_->NotesData() / "bookmark.nsf");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> labels;
    std::regex entry(R"(label=["']([^"']*)["'] level=["'](\d)["'])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it) {
      labels.push_back((*it)[2].str() + ":" + (*it)[1].str());
    }
    return labels;
  }
  // A new process: the stand-in reads the databases again.
  void Reload() {
    notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
    context_.notes = notes_.get();
  }
  std::string Run(const std::string& command_line) {
    context_.command_line = command_line;
    return GlyphsetMain(context_);
  }

  fs::path root_;
  std::unique_ptr<desktop::DesktopPaths> paths_;
  std::string main_dir_;
  testing::MemoryRegistry registry_;
  testing::FakeUi ui_;
  testing::FixedLocale locale_ = testing::FixedLocale::Mdy();
  testing::FixedClock clock_;
  std::unique_ptr<notes::NotesStandIn> notes_;
  IconInstallerContext context_;
};

TEST_F(IconInstallerTest, InstallsAfterTheFirstToolbarAndReplacesOnTheSecondRun) {
  const std::vector<std::string> expected = {
      "0:Universal",     "1:Back", "1:Print", "1:RVMindManager1033",
      "1:RVRavelin1033", "0:Edit", "1:Cut"};
  EXPECT_EQ(Run(""), "");
  EXPECT_EQ(Toolbar(), expected);
  notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
  context_.notes = notes_.get();
  EXPECT_EQ(Run("/SILENT"), "");
  EXPECT_EQ(Toolbar(), expected);
  EXPECT_TRUE(ui_.messages.empty());
  std::ifstream ini(paths_->NotesIni());
  std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("$RV_HOME=" + main_dir_ + "\n"), std::string::npos) << text;
}

TEST_F(IconInstallerTest, AMissingTemplateIsReportedInGermanAndNothingIsCreated) {
  registry_.DeleteKey(Hive::kLocalMachine, "Software\\Ravelin3\\Settings");
  Install("Software\\Ravelin3\\Settings", main_dir_ + "/", 1031);
  fs::remove(fs::path(main_dir_) / "Notes65" / "Ravelin31.nsf");
  EXPECT_EQ(Run(""), "NOT_TEMPLATE");
  EXPECT_FALSE(fs::exists(fs::path(main_dir_) / "Notes65" / "Ravelin31.nsf"));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, main_dir_ + "/Notes65/Ravelin31.nsf nicht gefunden");
  EXPECT_EQ(ui_.messages[0].style, mb::kExclamation);
  EXPECT_EQ(ui_.messages[0].title, "Ravelin");
}

TEST_F(IconInstallerTest, InstallationRecordTakesTheFirstKeyWithALanguage) {
  // Ravelin38 names no language and is skipped; Ravelin37 wins over Ravelin3.
  Install("Software\\Ravelin38\\Settings", "/nowhere/", 0);
  Install("Software\\Ravelin37\\Settings", "/elsewhere\\", 1031);
  EXPECT_EQ(Run(""), "NOT_TEMPLATE");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "/elsewhere/Notes65/Ravelin31.nsf nicht gefunden");

  ui_.messages.clear();
  registry_.DeleteKey(Hive::kLocalMachine, "Software\\Ravelin37\\Settings");
  registry_.DeleteKey(Hive::kLocalMachine, "Software\\Ravelin3\\Settings");
  EXPECT_EQ(Run(""), "NOT_MAINDIR");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text,
            "The main directory of Ravelin could not be found. Icon installation canceled!");
}

TEST_F(IconInstallerTest, ChecksEndTheRunWithTheirStatusAndSaveNothing) {
  const std::vector<std::string> before = Toolbar();
  // Build 193 is too old.
  notes::UpdateClientState(paths_->NotesClient(), [](notes::ClientState& c) { c.build = 193; });
  EXPECT_EQ(Run(""), "REQUIRED");
  notes::UpdateClientState(paths_->NotesClient(), [](notes::ClientState& c) { c.build = 405; });
  // Language 1033 has no Ravelin entry in the template: the entries added
  // before that are not saved.
  std::string text = kTemplate;
  text.replace(text.find("RVRavelin1033"), 13, "RVRavelin1034");
  Write(fs::path(main_dir_) / "Notes65" / "Ravelin31.nsf", text);
  notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
  context_.notes = notes_.get();
  EXPECT_EQ(Run("ALL"), "UT");
  EXPECT_EQ(Toolbar(), before);
  // Without the MM design document.
  text = kTemplate;
  text.replace(text.find("noteid='14e'"), 12, "noteid='999'");
  Write(fs::path(main_dir_) / "Notes65" / "Ravelin31.nsf", text);
  notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
  context_.notes = notes_.get();
  EXPECT_EQ(Run("mm"), "1BA");
  EXPECT_EQ(ui_.messages.back().text,
            "An important element (1BA) not found in " + main_dir_ + "/Ravelin31.nsf");
  Bookmarks("");
  Reload();
  EXPECT_EQ(Run("mindmanager"), "NOT_SYMBOL");
  fs::remove(paths_->NotesData() / "bookmark.nsf");
  Reload();
  EXPECT_EQ(Run("/silent"), "NOT_BOOKMARK");
  EXPECT_EQ(ui_.messages.size(), 4u);  // the silent run shows nothing
}

TEST_F(IconInstallerTest, WithoutDominoObjectsTheRunEndsSilently) {
  notes::UpdateClientState(paths_->NotesClient(),
                           [](notes::ClientState& c) { c.com_installed = false; });
  EXPECT_EQ(Run(""), kNoDominoStatus);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(IconInstallerTest, InsertionPointWhenTheToolbarHasNoChildrenOrOnlyChildren) {
  struct Case {
    std::string entries;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // The second entry is already at the top: each icon goes right after
      // the first entry, so the later one ends up in front.
      {"<outlineentry label='A' level='0'/><outlineentry label='B' level='0'/>",
       {"0:A", "0:RVRavelin1033", "0:RVMindManager1033", "0:B"}},
      // Every entry after the first is a child: after the last one.
      {"<outlineentry label='A' level='0'/><outlineentry label='a1' level='1'/>"
       "<outlineentry label='a2' level='2'/>",
       {"0:A", "1:a1", "2:a2", "2:RVMindManager1033", "2:RVRavelin1033"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    Bookmarks(c.entries);
    notes_ = std::make_unique<notes::NotesStandIn>(*paths_, locale_, clock_);
    context_.notes = notes_.get();
    EXPECT_EQ(Run("/SILENT"), "");
    EXPECT_EQ(Toolbar(), c.expected);
  }
}

}  // namespace
}  // namespace rv
