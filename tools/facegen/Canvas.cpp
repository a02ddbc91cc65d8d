/*
 * Holds the drawing surface, finds the box around what was drawn and writes that part as a PNG.
 * OpaqueBox supplies the box that WriteCropped copies to a new surface and hands to WritePng.
 */
#include "Canvas.h"

#include <algorithm>
#include <stdexcept>

namespace facegen {

Canvas::Canvas(int w, int h) {
  surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
}

Canvas::~Canvas() {
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

Box OpaqueBox(cairo_surface_t* s, int margin) {
  // Pending drawing has to reach the memory before it is read directly.
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  // Starts inside out, so the first visible pixel sets all four sides and a blank surface leaves
  // the box empty.
  Box b{w, h, 0, 0};
  for (int y = 0; y < h; ++y) {
    // A pixel is one 32-bit value with alpha in the top byte. Alpha 3 is skipped and 4 counts.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      // Ignore nearly invisible fringes of soft glows so sprites stay tight.
      if ((row[x] >> 24) > 3) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
    }
  }
  if (b.Empty()) return {};
  b.x0 = std::max(0, b.x0 - margin);
  b.y0 = std::max(0, b.y0 - margin);
  b.x1 = std::min(w, b.x1 + margin);
  b.y1 = std::min(h, b.y1 + margin);
  // Even sizes keep the centre pivot on a whole pixel.
  if (b.W() % 2) b.x1 < w ? ++b.x1 : --b.x0;
  // Grows down, or up at the bottom edge: 51 rows become 52.
  if (b.H() % 2) b.y1 < h ? ++b.y1 : --b.y0;
  return b;
}

void WritePng(cairo_surface_t* s, const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  if (cairo_surface_write_to_png(s, file.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + file.string());
}

void WriteCropped(cairo_surface_t* s, const Box& box, const std::filesystem::path& file) {
  if (box.Empty()) throw std::runtime_error("nothing drawn for " + file.string());
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.W(), box.H());
  cairo_t* cr = cairo_create(out);
  // Moves the box's corner to 0, 0 of the new surface.
  cairo_set_source_surface(cr, s, -box.x0, -box.y0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  WritePng(out, file);
  cairo_surface_destroy(out);
}

}  // namespace facegen
