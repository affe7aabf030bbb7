// The picture of a map: a JPEG with the titles drawn in a real font.

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/mindmanager/picture.h"
#include "platform/mindmanager/standin.h"
#include "platform/mindmanager/tests/mm_support.h"
#include "platform/mindmanager/tests/standin_support.h"
#include "shared/automation_error.h"

namespace rv::mm {
namespace {

using testing::ReadFile;
using testing::StandinTest;

struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

Decoded DecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  Decoded out;
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width * out.height * 3));
    while (info.output_scanline < info.output_height) {
      unsigned char* row =
          out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return out;
}

// The rows that hold ink (dark pixels) inside the box of a one-topic
// picture, away from its frame: the title's glyphs.
struct Ink {
  int top = -1, bottom = -1;
  long count = 0;
};

Ink TitleInk(const Decoded& image) {
  Ink ink;
  for (int y = kMargin + 3; y < image.height - kMargin - 3; ++y) {
    for (int x = kMargin + 4; x < image.width - kMargin - 4; ++x) {
      std::size_t at = static_cast<std::size_t>((y * image.width + x) * 3);
      if (image.rgb[at] + image.rgb[at + 1] + image.rgb[at + 2] >= 3 * 110) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      ++ink.count;
    }
  }
  return ink;
}

TEST_F(StandinTest, PictureIsAJpegWithTitlesInARealFont) {
  StandinApplication app(desktop_.Paths());
  auto document = app.NewDocument("Map1");
  auto central = document->CentralTopic();
  auto exporter = document->ImageExporter();
  exporter->SetStartTopic(central);
  std::filesystem::path file = desktop_.Root() / "Map1.jpg";
  auto draw = [&](const std::string& title) {
    central->SetText(title);
    exporter->Export(file.string());
    return DecodeJpeg(ReadFile(file));
  };
  // Umlauts reach above the capitals, descenders below the baseline: the
  // font's own glyphs, not a stand-in mark.
  Decoded plain = draw("Ubersicht acme");
  Decoded umlaut = draw(
      "\xc3\x9c"
      "bersicht acme");
  Decoded descenders = draw("Ubersicht gjpqy");
  ASSERT_GT(plain.width, 0);
  Ink a = TitleInk(plain), b = TitleInk(umlaut), c = TitleInk(descenders);
  ASSERT_GT(a.count, 50) << "no title drawn";
  EXPECT_LT(b.top, a.top - 1) << "the umlaut's dots are missing";
  EXPECT_EQ(b.bottom, a.bottom);
  EXPECT_GT(c.bottom, a.bottom + 1) << "the descenders are missing";
  EXPECT_EQ(c.top, a.top);
  EXPECT_EQ(plain.height, descenders.height) << "a box is as high as the font's line";
  // A readable size: one box, a little larger than its text.
  EXPECT_GT(plain.width, 2 * kMargin + 60);
  EXPECT_LT(plain.width, 2 * kMargin + 300);
  EXPECT_GT(plain.height, 2 * kMargin + 12);
  EXPECT_LT(plain.height, 2 * kMargin + 60);
  // A long title is cut; bytes that are no UTF-8 still draw.
  Decoded long_title = draw(std::string(200, 'W'));
  EXPECT_LT(long_title.width, 2 * kMargin + 40 * 20);
  EXPECT_GT(TitleInk(draw("caf\xe9 \xff")).count, 20);
  // Starting from a subtopic leaves the rest of the map out.
  central->SetText("Central");
  auto child = central->AddSubTopic("Child");
  child->AddSubTopic("Leaf");
  exporter->SetStartTopic(child);
  exporter->Export(file.string());
  Decoded part = DecodeJpeg(ReadFile(file));
  Raster whole = RenderMap(std::dynamic_pointer_cast<StandinDocument>(document)->MapData(), "");
  EXPECT_GT(part.width, 0);
  EXPECT_LT(part.width, whole.width);
  EXPECT_EQ(whole.rgb.size(), static_cast<std::size_t>(whole.width * whole.height * 3));
}

TEST_F(StandinTest, PictureIntoAMissingFolderFailsAndCreatesNothing) {
  StandinApplication app(desktop_.Paths());
  auto document = app.NewDocument("Map1");
  auto exporter = document->ImageExporter();
  exporter->SetStartTopic(document->CentralTopic());
  std::filesystem::path file = desktop_.Root() / "missing" / "Map1.jpg";
  try {
    exporter->Export(file.string());
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Number(), error_number::kPathNotFound);
    EXPECT_EQ(error.Description(), "Path not found: " + file.string());
  }
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

}  // namespace
}  // namespace rv::mm
