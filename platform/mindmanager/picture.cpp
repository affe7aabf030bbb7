#include "platform/mindmanager/picture.h"

#include <new>  // bad_alloc
#include <vector>

#include "platform/mindmanager/modules.h"
#include "shared/automation_error.h"
#include "shared/text_date.h"

// Fontconfig keeps its font caches for the life of the process and never
// frees them; the leak checker of the sanitizer builds is told so, for
// every program that can draw a picture.
#if defined(__SANITIZE_ADDRESS__)
#define RV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RV_LEAK_CHECKED 1
#endif
#endif
#if defined(RV_LEAK_CHECKED)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n"
         "leak:libharfbuzz.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace rv::mm {
namespace {

// A title as a box shows it: its first line, at most kMaxTitleChars
// characters (a longer one ends in an ellipsis), control characters as
// blanks. A title that is no UTF-8 is taken as Windows-1252.
std::string DrawableTitle(const std::string& title) {
  std::string line = title.substr(0, title.find_first_of("\r\n"));
  if (!IsValidUtf8(line)) line = Win1252ToUtf8(line);
  std::size_t total = 0;
  for (unsigned char c : line) total += (c & 0xC0) != 0x80 ? 1 : 0;
  std::string out;
  std::size_t characters = 0;
  for (unsigned char c : line) {
    if ((c & 0xC0) != 0x80 && total > kMaxTitleChars && ++characters == kMaxTitleChars) {
      out += "\u2026";
      break;
    }
    out += c < 0x20 ? ' ' : static_cast<char>(c);
  }
  if (out.empty()) out = " ";
  return out;
}

void Check(PictureStatus status) {
  switch (status) {
    case PictureStatus::kOk:
      return;
    case PictureStatus::kOutOfMemory:
      throw std::bad_alloc();
    case PictureStatus::kCannotEncode:
      throw AutomationError(error_number::kFileAccess, "The picture cannot be encoded");
    case PictureStatus::kCannotDraw:
      break;
  }
  throw AutomationError(error_number::kFileAccess, "The picture cannot be drawn");
}

const PictureFunctions& Module() { return LoadPictureModule(PictureModuleFile()); }

}  // namespace

std::filesystem::path PictureModuleFile() { return RV_PICTURE_MODULE; }

const PictureFunctions& LoadPictureModule(const std::filesystem::path& file) {
  const auto* functions =
      static_cast<const PictureFunctions*>(LoadModuleEntry(file, kPictureEntryPoint, "picture"));
  if (functions->abi != kPictureAbi || !functions->draw || !functions->encode_jpeg) {
    ModuleOfAnotherBuild(file, "picture");
  }
  return *functions;
}

Raster RenderMap(const Map& map, const std::string& start_oid) {
  std::string start = start_oid.empty() ? map.CentralTopic() : start_oid;
  if (!map.HasTopic(start)) {
    throw AutomationError(error_number::kInvalidCall, "The picture's start topic does not exist");
  }
  // Breadth-first, so a cut-off map still shows its upper levels.
  std::vector<PictureBox> boxes;
  std::vector<std::string> oids;
  boxes.push_back({DrawableTitle(map.Text(start)), 0, {}});
  oids.push_back(start);
  std::size_t hidden = 0;
  for (std::size_t i = 0; i < oids.size(); ++i) {
    std::vector<std::string> children = map.SubTopics(oids[i]);
    for (const std::string& child : children) {
      if (boxes.size() >= kMaxPictureTopics) {
        ++hidden;
        continue;
      }
      boxes[i].children.push_back(boxes.size());
      boxes.push_back({DrawableTitle(map.Text(child)), boxes[i].depth + 1, {}});
      oids.push_back(child);
    }
  }
  if (hidden > 0) {
    boxes[0].children.push_back(boxes.size());
    boxes.push_back({"(" + std::to_string(hidden) + " more topics)", 1, {}});
  }
  Raster raster;
  Check(Module().draw(boxes, &raster));
  return raster;
}

std::string EncodeJpeg(const Raster& raster, int quality) {
  std::string bytes;
  Check(Module().encode_jpeg(raster, quality, &bytes));
  return bytes;
}

}  // namespace rv::mm
