#pragma once

// The picture export: a JPEG of the map from one topic, titles in boxes
// joined by lines, set with cairo and pango in a real font (antialiased,
// every character the font has). The drawing itself lives in the picture
// module, loaded on the first picture.

#include <filesystem>
#include <string>

#include "platform/mindmanager/map.h"
#include "platform/mindmanager/picture_module.h"

namespace rv::mm {

// The map drawn from `start_oid` (the central topic when empty).
Raster RenderMap(const Map& map, const std::string& start_oid);
// JPEG bytes of a raster; throws AutomationError when encoding fails.
std::string EncodeJpeg(const Raster& raster, int quality = 92);

// The picture module of this build.
std::filesystem::path PictureModuleFile();
// Loads a picture module (once per file and process; it stays loaded).
// Throws AutomationError naming the file when it cannot be loaded or is
// no picture module of this build.
const PictureFunctions& LoadPictureModule(const std::filesystem::path& file);

}  // namespace rv::mm
