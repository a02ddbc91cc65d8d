// Offscreen canvases, tight cropping to the drawn pixels, and PNG output.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>

namespace facegen {

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1/y1 exclusive
  int W() const { return x1 - x0; }
  int H() const { return y1 - y0; }
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  double Cx() const { return (x0 + x1) / 2.0; }
  double Cy() const { return (y0 + y1) / 2.0; }
};

struct Canvas {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Canvas(int w, int h);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
};

// Bounding box of every pixel with any coverage, grown by margin and clamped to the canvas.
Box OpaqueBox(cairo_surface_t* s, int margin = 2);
// Writes the box of the surface as a PNG, creating folders; throws on failure.
void WriteCropped(cairo_surface_t* s, const Box& box, const std::filesystem::path& file);
void WritePng(cairo_surface_t* s, const std::filesystem::path& file);

}  // namespace facegen
