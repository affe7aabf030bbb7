#pragma once

// What the map layer hands the picture module and gets back. The module
// (picture/, a shared object of its own) holds everything that needs cairo,
// pango and libjpeg: the rendering libraries are loaded with it when the
// first picture is drawn, so a program that draws none never pays for them.
// Both sides are built together from this header; nothing throws across it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rv::mm {

// Topics drawn at most; the rest of a large map is summed up in one box.
inline constexpr std::size_t kMaxPictureTopics = 200;
// Characters of a title shown at most; a longer one ends in an ellipsis.
inline constexpr std::size_t kMaxTitleChars = 40;
// The titles' font, as fontconfig names it (Debian: fonts-dejavu-core).
inline constexpr const char* kPictureFont = "DejaVu Sans 11";
// Where the first box starts, and the room around a title inside its box.
inline constexpr int kMargin = 20;
inline constexpr int kPadX = 10;
inline constexpr int kPadY = 6;

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3
};

// One box of the picture: its title as drawn (UTF-8, one line), its depth
// from the start topic, and the boxes of its subtopics.
struct PictureBox {
  std::string text;
  int depth = 0;
  std::vector<std::size_t> children;
};

enum class PictureStatus { kOk, kCannotDraw, kCannotEncode, kOutOfMemory };

// The module's functions; `boxes[0]` is the start topic, every child comes
// after its parent.
struct PictureFunctions {
  int abi = 0;
  PictureStatus (*draw)(const std::vector<PictureBox>& boxes, Raster* out) noexcept = nullptr;
  PictureStatus (*encode_jpeg)(const Raster& raster, int quality,
                               std::string* out) noexcept = nullptr;
};

// Raised whenever PictureBox, Raster or PictureFunctions change shape.
inline constexpr int kPictureAbi = 1;
// The module's one exported symbol: `const void* rv_mm_picture_functions()`, which
// gives its PictureFunctions.
inline constexpr const char* kPictureEntryPoint = "rv_mm_picture_functions";

}  // namespace rv::mm
