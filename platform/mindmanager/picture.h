#pragma once

// The picture export: a JPEG of the map from one topic, titles in boxes
// joined by lines, set with cairo and pango in a real font (antialiased,
// every character the font has).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mindmanager/map.h"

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

// The map drawn from `start_oid` (the central topic when empty).
Raster RenderMap(const Map& map, const std::string& start_oid);
// JPEG bytes of a raster; throws AutomationError when encoding fails.
std::string EncodeJpeg(const Raster& raster, int quality = 92);

}  // namespace rv::mm
