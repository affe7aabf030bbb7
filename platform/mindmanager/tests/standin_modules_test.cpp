// The map layer's modules: libzip comes into a program with its first map,
// cairo and pango with its first picture, and a module that cannot be
// loaded is a clear error.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>  // puts
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mindmanager/picture.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/tests/standin_support.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

using testing::StandinTest;

bool Mapped(const std::string& part) {
  struct Search {
    std::string part;
    bool found = false;
  } search{part};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::string(info->dlpi_name).find(s->part) != std::string::npos) {
          s->found = true;
        }
        return 0;
      },
      &search);
  return search.found;
}

// This program reads no map and draws nothing before this test: what the
// start of any program that links the map layer maps is what it maps here.
TEST_F(StandinTest, OutsideLibrariesComeWithTheirFirstUse) {
  ASSERT_FALSE(Mapped("librv_mm_zip")) << "a map was read before this test";
  ASSERT_FALSE(Mapped("librv_mm_picture")) << "a picture was drawn before this test";
  EXPECT_FALSE(Mapped("libminizip")) << "minizip is loaded at start";
  EXPECT_FALSE(Mapped("libpango-1.0")) << "pango is loaded at start";
  EXPECT_FALSE(Mapped("libcairo")) << "cairo is loaded at start";
  StandinApplication app(desktop_.Paths());
  auto document = app.NewDocument("Map1");
  EXPECT_TRUE(Mapped("libminizip")) << "a new map is written as its working copy";
  // The ZIP code brings zlib and nothing else: no crypto library, whose
  // loading alone took longer than the rest of a back-link run.
  EXPECT_FALSE(Mapped("libcrypto"));
  EXPECT_FALSE(Mapped("libbz2"));
  EXPECT_FALSE(Mapped("libpango-1.0"));
  document->CentralTopic()->AddSubTopic("Child");
  std::filesystem::path file = desktop_.Root() / "Map1.jpg";
  auto exporter = document->ImageExporter();
  exporter->SetStartTopic(document->CentralTopic());
  exporter->Export(file.string());
  EXPECT_GT(std::filesystem::file_size(file), 100u);
  EXPECT_TRUE(Mapped("librv_mm_picture"));
  EXPECT_TRUE(Mapped("libpango-1.0"));
}

std::string LibraryOf(const void* function) {
  Dl_info info{};
  return dladdr(function, &info) && info.dli_fname ? info.dli_fname : "";
}

TEST_F(StandinTest, PictureModuleThatCannotBeLoadedIsAClearError) {
  std::filesystem::path text = desktop_.Root() / "librv_mm_picture.so";
  std::ofstream(text) << "not a shared object\n";
  struct Case {
    std::filesystem::path file;
    std::string why;
  } cases[] = {
      {desktop_.Root() / "missing" / "librv_mm_picture.so", "No such file"},
      {text, "cannot be loaded: "},
      // A shared object of the system that is no picture module.
      {LibraryOf(reinterpret_cast<const void*>(&std::puts)), "is no such module of this build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    ASSERT_FALSE(c.file.empty());
    try {
      LoadPictureModule(c.file);
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.Number(), error_number::kFileAccess);
      EXPECT_NE(error.Description().find("The picture module " + c.file.string()),
                std::string::npos)
          << error.Description();
      EXPECT_NE(error.Description().find(c.why), std::string::npos) << error.Description();
    }
  }
}

TEST_F(StandinTest, PictureModuleRefusesBoxesOutOfOrder) {
  const PictureFunctions& module = LoadPictureModule(PictureModuleFile());
  // A child before its parent, a child of itself, one past the end, a
  // negative depth, nothing at all: each a refused drawing, never a hang.
  std::vector<std::vector<PictureBox>> trees = {
      {{"Child", 1, {}}, {"Central", 0, {0}}},
      {{"Central", 0, {0}}},
      {{"Central", 0, {1}}},
      {{"Central", -1, {}}},
      {},
  };
  for (const auto& boxes : trees) {
    Raster raster;
    EXPECT_EQ(module.draw(boxes, &raster), PictureStatus::kCannotDraw);
  }
  Raster raster;
  ASSERT_EQ(module.draw({{"Central", 0, {1}}, {"Child", 1, {}}}, &raster), PictureStatus::kOk);
  EXPECT_EQ(raster.rgb.size(), static_cast<std::size_t>(raster.width * raster.height * 3));
  std::string jpeg;
  EXPECT_EQ(module.encode_jpeg(Raster{}, 92, &jpeg), PictureStatus::kCannotEncode);
}

}  // namespace
}  // namespace rv::mm
