// The picture module: a map's boxes laid out, drawn with cairo and pango
// and encoded as JPEG. Loaded by the map layer on its first picture.

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <cairo.h>
#include <jpeglib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>  // memcpy
#include <functional>
#include <memory>
#include <new>  // bad_alloc
#include <string>
#include <utility>
#include <vector>

#include "platform/mindmanager/picture_module.h"

namespace rv::mm {
namespace {

constexpr int kGapY = 10, kGapX = 48;
constexpr double kRadius = 6.0;

// A box as laid out: where it sits and how wide it is.
struct Box {
  std::string text;
  int depth = 0;
  int x = 0, y = 0, w = 0;
  std::vector<std::size_t> children;
};

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
void FreeLayout(PangoLayout* layout) { g_object_unref(layout); }
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using Layout = std::unique_ptr<PangoLayout, Deleter<PangoLayout, FreeLayout>>;
using Font = std::unique_ptr<PangoFontDescription,
                             Deleter<PangoFontDescription, pango_font_description_free>>;

// One layout in the picture's font, reused for every title.
class TextSetter {
 public:
  explicit TextSetter(cairo_t* cairo)
      : layout_(pango_cairo_create_layout(cairo)),
        font_(pango_font_description_from_string(kPictureFont)) {
    pango_layout_set_font_description(layout_.get(), font_.get());
  }
  // Width and height of the text's logical extents, in pixels.
  std::pair<int, int> Measure(const std::string& text) {
    Set(text);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout_.get(), &w, &h);
    return {w, h};
  }
  void Draw(cairo_t* cairo, double x, double y, const std::string& text) {
    Set(text);
    cairo_move_to(cairo, x, y);
    pango_cairo_show_layout(cairo, layout_.get());
  }

 private:
  void Set(const std::string& text) {
    pango_layout_set_text(layout_.get(), text.data(), static_cast<int>(text.size()));
  }
  Layout layout_;
  Font font_;
};

void SetColor(cairo_t* cairo, std::uint32_t rgb) {
  cairo_set_source_rgb(cairo, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

void RoundedBox(cairo_t* cairo, double x, double y, double w, double h) {
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, x + w - kRadius, y + kRadius, kRadius, -G_PI / 2, 0);
  cairo_arc(cairo, x + w - kRadius, y + h - kRadius, kRadius, 0, G_PI / 2);
  cairo_arc(cairo, x + kRadius, y + h - kRadius, kRadius, G_PI / 2, G_PI);
  cairo_arc(cairo, x + kRadius, y + kRadius, kRadius, G_PI, 3 * G_PI / 2);
  cairo_close_path(cairo);
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

PictureStatus Draw(const std::vector<PictureBox>& input, Raster* out) {
  // Every child comes after its parent: the layout below walks the tree
  // from the first box and would never end on anything else.
  std::vector<Box> boxes;
  boxes.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i].depth < 0) return PictureStatus::kCannotDraw;
    for (std::size_t child : input[i].children) {
      if (child <= i || child >= input.size()) return PictureStatus::kCannotDraw;
    }
    boxes.push_back({input[i].text, input[i].depth, 0, 0, 0, input[i].children});
  }
  if (boxes.empty()) return PictureStatus::kCannotDraw;
  // Titles are measured on a scratch surface first: the picture's size
  // follows from them.
  Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  Cairo measure(cairo_create(scratch.get()));
  TextSetter measuring(measure.get());
  // Columns by depth, each as wide as its widest box; every box as high as
  // the font's line.
  std::vector<int> column_width;
  int text_height = 0;
  for (Box& box : boxes) {
    auto [text_w, text_h] = measuring.Measure(box.text);
    box.w = text_w + 2 * kPadX;
    text_height = std::max(text_height, text_h);
    if (column_width.size() <= static_cast<std::size_t>(box.depth)) {
      column_width.resize(static_cast<std::size_t>(box.depth) + 1, 0);
    }
    column_width[static_cast<std::size_t>(box.depth)] =
        std::max(column_width[static_cast<std::size_t>(box.depth)], box.w);
  }
  const int box_height = text_height + 2 * kPadY;
  std::vector<int> column_x(column_width.size(), kMargin);
  for (std::size_t d = 1; d < column_x.size(); ++d) {
    column_x[d] = column_x[d - 1] + column_width[d - 1] + kGapX;
  }
  // Leaves take the next free row; a parent sits centred on its children.
  int next_y = kMargin;
  std::function<void(std::size_t)> place = [&](std::size_t index) {
    Box& box = boxes[index];
    box.x = column_x[static_cast<std::size_t>(box.depth)];
    if (box.children.empty()) {
      box.y = next_y;
      next_y += box_height + kGapY;
      return;
    }
    for (std::size_t child : box.children) place(child);
    int top = boxes[box.children.front()].y;
    int bottom = boxes[box.children.back()].y;
    boxes[index].y = (top + bottom) / 2;
  };
  place(0);
  int width = column_x.back() + column_width.back() + kMargin;
  int height = next_y - kGapY + kMargin;

  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  Cairo cairo(cairo_create(surface.get()));
  if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) {
    return PictureStatus::kCannotDraw;
  }
  cairo_t* cr = cairo.get();
  constexpr std::uint32_t kPaper = 0xffffff, kLine = 0x7f8c9a, kFill = 0xdde8f6, kBorder = 0x2c4a70,
                          kInk = 0x000000;
  SetColor(cr, kPaper);
  cairo_paint(cr);
  // A curve from the right edge of a box to the left edge of each child.
  cairo_set_line_width(cr, 1.5);
  SetColor(cr, kLine);
  for (const Box& box : boxes) {
    double from_x = box.x + box.w, from_y = box.y + box_height / 2.0;
    for (std::size_t child : box.children) {
      const Box& c = boxes[child];
      double to_x = c.x, to_y = c.y + box_height / 2.0;
      double mid_x = (from_x + to_x) / 2;
      cairo_move_to(cr, from_x, from_y);
      cairo_curve_to(cr, mid_x, from_y, mid_x, to_y, to_x, to_y);
      cairo_stroke(cr);
    }
  }
  TextSetter setter(cr);
  for (const Box& box : boxes) {
    RoundedBox(cr, box.x + 0.75, box.y + 0.75, box.w - 1.5, box_height - 1.5);
    SetColor(cr, kFill);
    cairo_fill_preserve(cr);
    SetColor(cr, kBorder);
    cairo_stroke(cr);
    SetColor(cr, kInk);
    setter.Draw(cr, box.x + kPadX, box.y + kPadY, box.text);
  }
  cairo_surface_flush(surface.get());

  Raster raster{width, height, {}};
  raster.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(surface.get());
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + y * stride;
    for (int x = 0; x < width; ++x) {
      // RGB24 keeps each pixel as a native-endian 32-bit 0x00RRGGBB.
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, row + 4 * x, 4);
      raster.rgb[at++] = static_cast<std::uint8_t>(pixel >> 16);
      raster.rgb[at++] = static_cast<std::uint8_t>(pixel >> 8);
      raster.rgb[at++] = static_cast<std::uint8_t>(pixel);
    }
  }
  *out = std::move(raster);
  return PictureStatus::kOk;
}

PictureStatus EncodeJpeg(const Raster& raster, int quality, std::string* out) {
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return PictureStatus::kCannotEncode;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(raster.width);
  info.image_height = static_cast<JDIMENSION>(raster.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(raster.rgb.data() + static_cast<std::size_t>(info.next_scanline) *
                                                     static_cast<std::size_t>(raster.width) * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  out->assign(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return PictureStatus::kOk;
}

template <typename Function>
PictureStatus Guarded(Function function) noexcept {
  try {
    return function();
  } catch (const std::bad_alloc&) {
    return PictureStatus::kOutOfMemory;
  } catch (...) {
    return PictureStatus::kCannotDraw;
  }
}

PictureStatus DrawEntry(const std::vector<PictureBox>& boxes, Raster* out) noexcept {
  return Guarded([&] { return Draw(boxes, out); });
}

PictureStatus EncodeEntry(const Raster& raster, int quality, std::string* out) noexcept {
  return Guarded([&] { return EncodeJpeg(raster, quality, out); });
}

const PictureFunctions kFunctions{kPictureAbi, DrawEntry, EncodeEntry};

}  // namespace
}  // namespace rv::mm

extern "C" __attribute__((visibility("default"))) const void* rv_mm_picture_functions() {
  return &rv::mm::kFunctions;
}
