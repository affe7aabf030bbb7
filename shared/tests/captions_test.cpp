#include "shared/captions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shared/context.h"
#include "shared/testing/temp_folder.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

TEST(InitCaptions, DefaultsWithoutResourceFile) {
  testing::TempFolder folder;
  SharedContext context;
  context.settings.MainDir = (folder.Path() / "no_such_install/").string();
  InitCaptions(context);
  EXPECT_EQ(context.msgTitle, "Ravelin");
  // Our host, and exactly the paths the add-in in MindManager reads.
  EXPECT_EQ(context.LinkNamespace, "http://schemas.ravelin.example/30");
  EXPECT_EQ(context.CategoryManagerNamespace, "http://schemas.ravelin.example/30cm");
  EXPECT_EQ(context.CommandCaptions.front(), "Ravelin options...");
  EXPECT_EQ(context.CommandCaptions[8], "Refresh selected Map Parts");
  EXPECT_EQ(context.CommandCaptions[13], "Create Meeting with dialog");
  EXPECT_EQ(context.CommandCaptions.back(), "Update Categories");
  for (const auto& caption : context.CommandCaptions) EXPECT_FALSE(caption.empty());
}

TEST(InitCaptions, LocalizedTextsFromTheirSections) {
  testing::TempFolder folder;
  const fs::path& dir = folder.Path();
  std::ofstream(dir / "Res.rv3", std::ios::binary)
      << "RV3\r\n[msg]\r\nmsgTitle=Ravelin Verkn\xFCpfer\r\n"
         "[msgCommand]\r\nCaptionHelp=Hilfe\r\nstrCaptionRefreshSingleMapPart=Aktualisieren\r\n"
         "CaptionTask2=Aufgabe\r\n[end]\r\n";
  SharedContext context;
  context.settings.MainDir = dir.string() + "/";
  InitCaptions(context);
  EXPECT_EQ(context.msgTitle, "Ravelin Verknüpfer");
  EXPECT_EQ(context.CommandCaptions[7], "Hilfe");
  EXPECT_EQ(context.CommandCaptions[8], "Aktualisieren");
  EXPECT_EQ(context.CommandCaptions[19], "Aufgabe");
  EXPECT_EQ(context.CommandCaptions[20], "Contact");
}

}  // namespace
}  // namespace rv
