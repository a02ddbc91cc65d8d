/*
 * Turns colours, point lists and path closures into Cairo drawing. Shapes take two forms: Pts is
 * plain data that can be sampled, transformed, mirrored and joined, while a PathFn replays an
 * outline onto a context whenever called. That replay lets DrawShaded trace one shape several
 * times, for the outline, the fill and the gloss. The drawing routines save and restore the
 * context around their work, and because Cairo's saved state excludes the current path, they also
 * start a new path before tracing.
 */
#include "Style.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace facegen {

const Color kInk{0.20, 0.13, 0.16, 1};
const Color kWhite{1, 1, 1, 1};

Color Hex(const std::string& text) {
  // Runs only after the length checks below, so substr stays inside the text. For "#FF800040" the
  // last pair is 64, giving an alpha of about 0.25.
  auto hex = [&](size_t i) { return std::strtol(text.substr(i, 2).c_str(), nullptr, 16) / 255.0; };
  if (text.size() != 7 && text.size() != 9) return {1, 0, 1, 1};
  if (text[0] != '#') return {1, 0, 1, 1};
  Color c{hex(1), hex(3), hex(5), 1};
  if (text.size() == 9) c.a = hex(7);
  return c;
}

Color Mix(Color a, Color b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The target colour carries c.a, so mixing leaves the alpha as it was; Darken relies on the same
// trick.
Color Lighten(Color c, double t) { return Mix(c, {1, 1, 1, c.a}, t); }
Color Darken(Color c, double t) { return Mix(c, {0.16, 0.07, 0.12, c.a}, t); }
Color WithAlpha(Color c, double a) { return {c.r, c.g, c.b, a}; }
// White's red channel goes from 1 to 0.479 in Darken, then to about 0.38 after the ink mix. kInk
// is opaque, so a fill with alpha 0.5 gets an outline with alpha 0.675.
Color OutlineOf(Color fill) { return Mix(Darken(fill, 0.62), kInk, 0.35); }
void SetColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

PathFn Poly(Pts pts, bool closed) {
  // The closure owns its points, so it may outlive the caller's list.
  return [pts = std::move(pts), closed](cairo_t* cr) {
    if (pts.empty()) return;
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
    if (closed) cairo_close_path(cr);
  };
}

PathFn Ellipse(double cx, double cy, double rx, double ry) {
  return [=](cairo_t* cr) {
    // Cairo transforms points as they are added, so restoring here keeps the ellipse but drops the
    // uneven scale, and a later stroke has an even width.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
  };
}

PathFn RoundRect(double x, double y, double w, double h, double r) {
  // Keeps opposite corners from overlapping: a 100 x 40 box asked for radius 48 gets 20 and
  // becomes a pill.
  r = std::min({r, w / 2, h / 2});
  return [=](cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
  };
}

// Returns n + 1 points with both ends included, so a full turn repeats its first point at the end.
// With y pointing down, growing angles run clockwise on screen.
Pts EllipsePts(double cx, double cy, double rx, double ry, int n, double t0, double t1) {
  Pts out;
  for (int i = 0; i <= n; ++i) {
    double t = t0 + (t1 - t0) * i / n;
    out.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
  return out;
}

Pts Bezier(P a, P b, P c, P d, int n) {
  Pts out;
  for (int i = 0; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    out.push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                   u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y});
  }
  return out;
}

Pts Quad(P a, P b, P c, int n) {
  Pts out;
  for (int i = 0; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    out.push_back({u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y});
  }
  return out;
}

void Append(Pts& to, const Pts& from, bool skipFirst) {
  // The first point is dropped only when there is something to join to, since it would repeat the
  // end of the existing path.
  to.insert(to.end(), from.begin() + ((skipFirst && !to.empty() && !from.empty()) ? 1 : 0), from.end());
}

// The path must not be empty, because its last point becomes the start of the curve.
void QuadTo(Pts& path, P ctrl, P end, int n) { Append(path, Quad(path.back(), ctrl, end, n)); }

Pts Transform(const Pts& pts, double cx, double cy, double angleDeg, double sx, double sy) {
  double a = angleDeg * kPi / 180, c = std::cos(a), s = std::sin(a);
  Pts out;
  for (auto p : pts) {
    // Scale comes first, then rotation, then the move. Point (1, 0) with sx 2, 90 degrees and
    // centre (10, 10) becomes (2, 0) and lands on (10, 12).
    double x = p.x * sx, y = p.y * sy;
    out.push_back({cx + x * c - y * s, cy + x * s + y * c});
  }
  return out;
}

Pts MirrorX(const Pts& pts, double axis) {
  Pts out;
  for (auto p : pts) out.push_back({2 * axis - p.x, p.y});
  return out;
}

Pts ScaleAbout(const Pts& pts, P c, double sx, double sy) {
  Pts out;
  for (auto p : pts) out.push_back({c.x + (p.x - c.x) * sx, c.y + (p.y - c.y) * sy});
  return out;
}

namespace {
void Build(cairo_t* cr, const std::vector<PathFn>& paths) {
  cairo_new_path(cr);
  for (auto& p : paths) p(cr);
}
}  // namespace

void DrawShaded(cairo_t* cr, const std::vector<PathFn>& paths, Color fill, const ShadeOpts& o) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Build(cr, paths);
  double x0, y0, x1, y1;
  // The extents must be read before the stroke, which clears the path. They span all pieces, so
  // one gradient lights the whole group.
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  if (o.outline > 0) {
    SetColor(cr, o.outlineColor.r < 0 ? OutlineOf(fill) : o.outlineColor);
    // A stroke is centred on its path and the fill later covers the inner half, so doubling the
    // width leaves o.outline pixels visible outside the shape.
    cairo_set_line_width(cr, o.outline * 2);
    cairo_stroke(cr);
  }
  double w = x1 - x0, h = y1 - y0;
  cairo_pattern_t* pat = nullptr;
  if (o.shade) {
    // A 100 x 50 box puts the light at (36, 15) with a radius of 85; the plain fill colour is
    // reached at 55% of that distance.
    double cx = x0 + w * 0.36, cy = y0 + h * 0.30;
    pat = cairo_pattern_create_radial(cx, cy, 0, cx, cy, std::max(w, h) * 0.85);
    Color lit = Lighten(fill, o.light), mid = fill, dark = Darken(fill, o.light);
    cairo_pattern_add_color_stop_rgba(pat, 0, lit.r, lit.g, lit.b, lit.a);
    cairo_pattern_add_color_stop_rgba(pat, 0.55, mid.r, mid.g, mid.b, mid.a);
    cairo_pattern_add_color_stop_rgba(pat, 1, dark.r, dark.g, dark.b, dark.a);
  }
  // Each piece is filled on its own so that opposite windings never punch holes.
  for (auto& p : paths) {
    cairo_new_path(cr);
    p(cr);
    if (pat)
      cairo_set_source(cr, pat);
    else
      SetColor(cr, fill);
    cairo_fill(cr);
  }
  if (pat) cairo_pattern_destroy(pat);
  if (o.gloss) {
    // The fills consumed the path, so it is rebuilt as a clip that keeps the highlight inside the
    // shape. The final restore lifts the clip.
    Build(cr, paths);
    cairo_clip(cr);
    double gx = x0 + w * 0.32, gy = y0 + h * 0.24;
    SoftSpot(cr, gx, gy, w * 0.22, h * 0.14, WithAlpha(kWhite, o.glossAlpha));
  }
  cairo_restore(cr);
}

void DrawShaded(cairo_t* cr, const PathFn& path, Color fill, const ShadeOpts& o) {
  DrawShaded(cr, std::vector<PathFn>{path}, fill, o);
}

void StrokeInk(cairo_t* cr, const Pts& pts, double width, Color c, bool closed) {
  if (pts.size() < 2) return;
  cairo_save(cr);
  cairo_new_path(cr);
  Poly(pts, closed)(cr);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColor(cr, c);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void FillStroke(cairo_t* cr, const PathFn& path, Color fill, double width, Color line) {
  cairo_save(cr);
  cairo_new_path(cr);
  path(cr);
  SetColor(cr, fill);
  if (width > 0) {
    // The path is kept for the stroke, which goes on top here, so half the line width lies inside
    // the shape, unlike in DrawShaded.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColor(cr, line);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void SoftSpot(cairo_t* cr, double cx, double cy, double rx, double ry, Color c) {
  // A zero scale would put the context into a lasting error state and stop all later drawing on
  // it.
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_pattern_t* pat = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(pat, 0, c.r, c.g, c.b, c.a);
  cairo_pattern_add_color_stop_rgba(pat, 0.6, c.r, c.g, c.b, c.a * 0.55);
  cairo_pattern_add_color_stop_rgba(pat, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, pat);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(pat);
  cairo_restore(cr);
}

}  // namespace facegen
