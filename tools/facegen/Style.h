// Drawing vocabulary shared by every painter: colours, point paths and the one shading recipe
// (dark outline, soft light from the top left, a little gloss) that makes all art look of a piece.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace facegen {

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
};

Color Hex(const std::string& text);     // "#RRGGBB" or "#RRGGBBAA"; anything else is magenta
Color Mix(Color a, Color b, double t);  // t = 0 gives a, 1 gives b
Color Lighten(Color c, double t);       // towards white
Color Darken(Color c, double t);        // towards a warm near-black, not grey
Color WithAlpha(Color c, double a);
Color OutlineOf(Color fill);  // the outline colour the style uses around a fill
void SetColor(cairo_t* cr, Color c);

struct P {
  double x = 0, y = 0;
};
using Pts = std::vector<P>;
using PathFn = std::function<void(cairo_t*)>;  // appends one or more closed sub-paths

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kOutline = 5.0;  // outline width in pixels at face scale
extern const Color kInk;                 // feature lines (mouths, brows, lids)
extern const Color kWhite;

PathFn Poly(Pts pts, bool closed = true);
PathFn Ellipse(double cx, double cy, double rx, double ry);
PathFn RoundRect(double x, double y, double w, double h, double r);
Pts EllipsePts(double cx, double cy, double rx, double ry, int n = 96, double t0 = 0, double t1 = 2 * kPi);
Pts Bezier(P a, P b, P c, P d, int n = 24);  // cubic, both ends included
Pts Quad(P a, P b, P c, int n = 20);         // quadratic, both ends included
void Append(Pts& to, const Pts& from, bool skipFirst = true);
void QuadTo(Pts& path, P ctrl, P end, int n = 20);  // continues the path from its last point
Pts Transform(const Pts& pts, double cx, double cy, double angleDeg, double sx = 1, double sy = 1);
Pts MirrorX(const Pts& pts, double axis = 0);
Pts ScaleAbout(const Pts& pts, P c, double sx, double sy);

struct ShadeOpts {
  double outline = kOutline;
  bool shade = true;    // radial light from the top left
  double light = 0.22;  // how far the lit side lightens, the far side darkens
  bool gloss = false;   // a soft white highlight near the top left
  double glossAlpha = 0.35;
  Color outlineColor{-1, 0, 0, 0};  // r < 0: derived from the fill
};

// Outline pass under the fill of all paths, so that overlapping pieces read as one shape.
void DrawShaded(cairo_t* cr, const std::vector<PathFn>& paths, Color fill, const ShadeOpts& o = {});
void DrawShaded(cairo_t* cr, const PathFn& path, Color fill, const ShadeOpts& o = {});
// A plain stroked line with round ends (mouth lines, brows, lashes).
void StrokeInk(cairo_t* cr, const Pts& pts, double width, Color c = kInk, bool closed = false);
// Filled shape with an ink outline and no shading (pupils, teeth, small details).
void FillStroke(cairo_t* cr, const PathFn& path, Color fill, double width, Color line = kInk);
// Soft round glow without outline (blush, shadows, highlights).
void SoftSpot(cairo_t* cr, double cx, double cy, double rx, double ry, Color c);

}  // namespace facegen
