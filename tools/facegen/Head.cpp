/*
 * Builds the geometry of a head from its JSON description and paints the featureless figure from
 * it. Head::At is the root of it all: Outline samples it, and HalfWidthAt, Bottom and FaceWindow
 * work on sampled outlines, so a change to At moves ears, neck, hair and the features that ask the
 * head for its edge. DrawBlank paints back to front, each layer hiding the raw ends of the one
 * before. Nothing is cached; optional settings are read again from the stored description, with
 * the defaults written at each place of use.
 */
#include "Head.h"

#include <algorithm>
#include <cmath>

namespace facegen {

// Falls back to the default for a missing key, for a value of another type and when the
// description is not an object. A number written as a string, such as "440", therefore counts as
// absent and raises no error.
double Params::Num(const char* key, double def) const {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return def;
  return j[key].get<double>();
}
// The fallback covers only missing and non-string values. A string that is present goes to Hex as
// it stands.
Color Params::Col(const char* key, Color def) const {
  if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return def;
  return Hex(j[key].get<std::string>());
}
std::string Params::Str(const char* key, const char* def) const {
  if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return def;
  return j[key].get<std::string>();
}

// Keeps the whole description next to the parsed numbers, because ears, neck and decoration read
// their own keys from it later. The order matters in one place: nBottom takes nTop as its default,
// so a description that sets only nTop gets the same roundness above and below.
Head::Head(const nlohmann::json& j) : desc(j) {
  Params p{j};
  w = p.Num("w", 440);
  h = p.Num("h", 470);
  nTop = p.Num("nTop", 2);
  nBottom = p.Num("nBottom", nTop);
  taper = p.Num("taper", 0);
  chin = p.Num("chin", 0);
  bump = p.Num("bump", 0);
  bumps = int(p.Num("bumps", 0));
  skin = p.Col("skin", "#F6C29B");
  // Keep the whole figure (head, neck, shoulders) centred on the canvas.
  cy = 650 - p.Num("neckLen", 60) * 0.3;
}

// A superellipse point with signs handled apart, since pow of a negative base with a fractional
// exponent is NaN. With exponent 2, e is 1 and the curve is a plain ellipse; with 4, e is 0.5 and
// at t = pi/4 the factor 0.707 grows to 0.841, which pushes the corner outwards. For this reason t
// is a curve parameter and not a true angle. Both exponents must be above zero.
P Head::At(double t, double scale) const {
  double c = std::cos(t), s = std::sin(t);
  double n = s < 0 ? nTop : nBottom;
  double e = 2 / n;
  double x = (c < 0 ? -1 : 1) * std::pow(std::abs(c), e);
  double y = (s < 0 ? -1 : 1) * std::pow(std::abs(s), e);
  // Here y runs from -1 at the crown to 1 at the chin. A taper of 0.1 widens the lower half by up
  // to 10% and narrows the upper half by as much. The chin term is zero above the centre; chin 0.5
  // at y = 0.5 leaves 0.89 of the width.
  double prof = (1 + taper * y) * (1 - chin * std::pow(std::max(0.0, y), 2.2));
  double r = 1;
  // Bumps only add to the radius, from 1 up to 1 + bump. The whole number of bumps makes the wave
  // end where it began, so the outline closes without a step.
  if (bump > 0 && bumps > 0) r = 1 + bump * (0.5 + 0.5 * std::cos(bumps * t));
  return {cx + x * prof * w / 2 * scale * r, cy + y * h / 2 * scale * r};
}

// Points run from the right side through the bottom, left and top. The first point is not repeated
// at the end, so users have to close the ring themselves, and index n/4 is the bottom of the head.
Pts Head::Outline(double scale, int n) const {
  Pts out;
  for (int i = 0; i < n; ++i) out.push_back(At(2 * kPi * i / n, scale));
  return out;
}

// Intersects each edge of a fine outline, the closing one included, with the horizontal line at y
// and keeps the largest distance from cx on either side. Level edges are skipped, as they would
// divide by zero. The result is 0 when y misses the head.
double Head::HalfWidthAt(double y, double scale) const {
  double best = 0;
  Pts pts = Outline(scale, 720);
  for (size_t i = 0; i < pts.size(); ++i) {
    P a = pts[i], b = pts[(i + 1) % pts.size()];
    if ((a.y - y) * (b.y - y) <= 0 && a.y != b.y) {
      double t = (y - a.y) / (b.y - a.y);
      best = std::max(best, std::abs(a.x + (b.x - a.x) * t - cx));
    }
  }
  return best;
}

// Searches the outline because bumps can push it below cy + h / 2. With h = 470, bump 0.05 and 4
// bumps, a crest falls on t = pi/2 and the chin lies 246.75 below the centre, not 235.
double Head::Bottom() const {
  double b = cy;
  for (auto p : Outline(1, 720)) b = std::max(b, p.y);
  return b;
}

double Head::EarSize() const { return Params{desc}.Num("earSize", 1.0) * w * 0.095; }

// Matches the round ear of DrawEars, whose centre lies 0.35 ear sizes outside the head edge and
// whose half height is 1.1 ear sizes. Going 0.95 down from that centre lands just inside the lower
// rim, where earrings hang.
P Head::EarAnchor(int side) const {
  double y = Y(Params{desc}.Num("earY", 0.06));
  double x = cx + side * (HalfWidthAt(y) + EarSize() * 0.35);
  return {x, y + EarSize() * 0.95};
}

Pts FaceWindow(const Head& head, double inset, const std::function<double(double x)>& hairline) {
  // Walk the inset outline and keep the points under the hairline; where the outline crosses it,
  // follow the hairline instead. The outline is star-shaped about the centre, so this stays simple.
  Pts outline = head.Outline(inset, 720);
  auto below = [&](P p) { return p.y > hairline(p.x); };
  // Start from the bottom of the head (t = pi/2, index 180), which is always below the hairline.
  size_t n = outline.size(), start = n / 4;
  Pts out;
  // True only because the walk begins below the hairline. From there it goes up the left side,
  // over the crown and down the right, so an exit comes before a return and exitPt is set before
  // it is used.
  bool inside = true;
  P exitPt{};
  for (size_t k = 0; k <= n; ++k) {
    P a = outline[(start + k) % n], b = outline[(start + k + 1) % n];
    bool ba = below(a), bb = below(b);
    if (inside) out.push_back(a);
    if (ba != bb) {
      // Find the crossing by bisection.
      P lo = a, hi = b;
      // Halves the edge while lo stays on the same side as a and hi on the other. Thirty rounds
      // shrink an edge of a few pixels to far below anything visible.
      for (int i = 0; i < 30; ++i) {
        P mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
        if (below(mid) == ba)
          lo = mid;
        else
          hi = mid;
      }
      P cross = lo;
      if (ba) {
        inside = false;
        exitPt = cross;
        out.push_back(cross);
      } else {
        // Follow the hairline from where the outline left it to where it comes back.
        int steps = 60;
        // Runs from 1 to steps - 1 because both crossings are added on their own. For an exit at x
        // = 400 and a return at x = 800 the hairline is sampled about every 6.7 pixels, from left
        // to right.
        for (int i = 1; i < steps; ++i) {
          double x = exitPt.x + (cross.x - exitPt.x) * i / steps;
          out.push_back({x, hairline(x)});
        }
        out.push_back(cross);
        inside = true;
      }
    }
  }
  return out;
}

namespace {

// Places the shirt 18 pixels above the lower end of the neck, so it overlaps the skin drawn before
// it. The half width nh of the neck hole is 0.62 of the neck width, a little more than half, which
// leaves some neck-side gap: 92.8 against 74.8 on a 440 wide head with default neck.
void DrawShoulders(cairo_t* cr, const Head& hd, double neckBottom, double neckW) {
  Params p{hd.desc};
  std::string collar = p.Str("collar", "tee");
  if (collar == "none") return;
  Color shirt = p.Col("shirt", "#5B9BD5");
  double W = hd.w * p.Num("shoulders", 1.22);
  double ys = neckBottom - 18, yb = ys + p.Num("bodyH", 105);
  double cx = hd.cx, nh = neckW * 0.62;
  // The curves below use dip * 2 for their control point, because a quadratic curve reaches only
  // halfway to it. A tee thus dips 26 pixels in the middle, while the negative turtle value arches
  // the edge upwards. The "v" uses dip directly as a corner.
  double dip = collar == "v" ? 70 : collar == "turtle" ? -6 : 26;
  // The top edge dips around the neck so the shirt sits on the body rather than on a plate.
  Pts body = Bezier({cx - W / 2, yb}, {cx - W / 2, ys + 20}, {cx - W * 0.38, ys}, {cx - nh, ys});
  if (collar == "v") {
    body.push_back({cx, ys + dip});
  } else {
    Append(body, Quad({cx - nh, ys}, {cx, ys + dip * 2}, {cx + nh, ys}));
  }
  Append(body, Bezier({cx + nh, ys}, {cx + W * 0.38, ys}, {cx + W / 2, ys + 20}, {cx + W / 2, yb}));
  DrawShaded(cr, Poly(body), shirt, {.light = 0.18});
  Pts neckline = collar == "v" ? Pts{{cx - nh, ys}, {cx, ys + dip}, {cx + nh, ys}}
                               : Quad({cx - nh, ys}, {cx, ys + dip * 2}, {cx + nh, ys});
  // Trim is clipped to the shirt, so only the inner half of the 16 pixel neckline stroke shows.
  // The clip must end before the "shirt" and "turtle" collars, which rise above the body.
  cairo_save(cr);
  Poly(body)(cr);
  cairo_clip(cr);
  if (collar == "tee" || collar == "v" || collar == "hoodie") {
    StrokeInk(cr, neckline, 16, Lighten(shirt, 0.22));
    StrokeInk(cr, Transform(neckline, 0, 9, 0), 3, Darken(shirt, 0.2));
    if (collar == "hoodie") {
      StrokeInk(cr, {{cx - nh * 0.6, ys + 30}, {cx - nh * 0.65, ys + 82}}, 6, kWhite);
      StrokeInk(cr, {{cx + nh * 0.6, ys + 30}, {cx + nh * 0.65, ys + 82}}, 6, kWhite);
    }
  } else if (collar == "robot") {
    for (int i = -1; i <= 1; i += 2)
      DrawShaded(cr, Ellipse(cx + i * W * 0.3, ys + 50, 16, 16), p.Col("accent", "#FF6F61"),
                 {.outline = 3, .gloss = true});
    DrawShaded(cr, RoundRect(cx - 50, ys + 36, 100, 40, 10), Darken(shirt, 0.3), {.outline = 3});
  }
  cairo_restore(cr);
  if (collar == "shirt") {
    Color col = p.Col("collarColor", "#FFFFFF");
    Pts l = {{cx - nh - 6, ys - 8}, {cx - 2, ys + dip * 1.1}, {cx - nh * 0.9, ys + 50}};
    Pts r = MirrorX(l, cx);
    DrawShaded(cr, {Poly(l), Poly(r)}, col, {.outline = 3, .light = 0.12});
  } else if (collar == "turtle") {
    DrawShaded(cr, RoundRect(cx - nh - 4, ys - 34, (nh + 4) * 2, 50, 22), Lighten(shirt, 0.1),
               {.outline = 3.5});
    for (int i = -2; i <= 2; ++i)
      StrokeInk(cr, {{cx + i * nh * 0.36, ys - 24}, {cx + i * nh * 0.36, ys + 6}}, 3, Darken(shirt, 0.2));
  }
}

// The skin neck goes 40 pixels past its nominal end so that no gap opens where the shirt's
// neckline dips. The robot neck stops at the end and gets rings every 16 pixels: for a length of
// 120 they sit at 24, 40, 56, 72, 88 and 104.
void DrawNeck(cairo_t* cr, const Head& hd, double top, double bottom, double nw) {
  Params p{hd.desc};
  std::string neck = p.Str("neck", "normal");
  if (neck == "none") return;
  Color skin = Darken(hd.skin, 0.06);
  if (neck == "robot") {
    Color metal = p.Col("neckColor", Darken(hd.skin, 0.2));
    DrawShaded(cr, RoundRect(hd.cx - nw / 2, top, nw, bottom - top, 8), metal);
    for (double y = top + 24; y < bottom - 8; y += 16)
      StrokeInk(cr, {{hd.cx - nw / 2 + 4, y}, {hd.cx + nw / 2 - 4, y}}, 3, Darken(metal, 0.35));
    return;
  }
  Pts n = {{hd.cx - nw / 2, top},
           {hd.cx + nw / 2, top},
           {hd.cx + nw / 2, bottom + 40},
           {hd.cx - nw / 2, bottom + 40}};
  DrawShaded(cr, Poly(n), skin, {.light = 0.12});
  // Shadow of the chin on the neck.
  cairo_save(cr);
  Poly(n)(cr);
  cairo_clip(cr);
  SoftSpot(cr, hd.cx, top + (bottom - top) * 0.3, nw * 0.7, (bottom - top) * 0.45,
           WithAlpha(Darken(hd.skin, 0.5), 0.35));
  cairo_restore(cr);
}

// Handles two families: side ears placed on the outline at ear height, and top ears placed on the
// crown. The head is painted afterwards and hides their roots. A style matching no branch draws
// nothing, which is how a head goes without ears.
void DrawEars(cairo_t* cr, const Head& hd) {
  Params p{hd.desc};
  std::string ears = p.Str("ears", "round");
  Color skin = p.Col("earColor", hd.skin);
  Color inner = p.Col("earInner", Darken(hd.skin, 0.22));
  double s = hd.EarSize();
  double ey = hd.Y(p.Num("earY", 0.06));
  for (int side = -1; side <= 1; side += 2) {
    double edge = hd.cx + side * hd.HalfWidthAt(ey);
    if (ears == "round" || ears == "big" || ears == "small") {
      double k = ears == "big" ? 1.35 : ears == "small" ? 0.75 : 1.0;
      double ex = edge + side * s * 0.35 * k;
      DrawShaded(cr, Ellipse(ex, ey, s * 0.75 * k, s * 1.1 * k), skin);
      // The fold is the outward half of a smaller ellipse: angles around 0 for the right ear and
      // around pi for the left.
      StrokeInk(
          cr,
          EllipsePts(ex - side * s * 0.05, ey, s * 0.38 * k, s * 0.6 * k, 30,
                     side > 0 ? -kPi * 0.55 : kPi * 0.55 + kPi * 0.0, side > 0 ? kPi * 0.55 : kPi * 1.45),
          5, inner);
    } else if (ears == "pointy") {
      Pts e = {{edge - side * s * 0.3, ey - s * 0.7}};
      Append(e,
             Quad({edge + side * s * 0.9, ey - s * 1.2}, {edge + side * s * 1.9, ey - s * 1.9},
                  {edge + side * s * 1.7, ey - s * 2.3}),
             false);
      Append(e,
             Quad({edge + side * s * 1.2, ey + s * 0.2}, {edge + side * s * 0.6, ey + s * 1.1},
                  {edge - side * s * 0.2, ey + s * 0.9}),
             false);
      DrawShaded(cr, Poly(e), skin);
      StrokeInk(cr,
                Quad({edge + side * s * 0.3, ey + s * 0.2}, {edge + side * s * 1.1, ey - s * 0.6},
                     {edge + side * s * 1.45, ey - s * 1.8}),
                5, inner);
    } else if (ears == "fin") {
      Pts e = {{edge - side * s * 0.2, ey - s * 1.2},
               {edge + side * s * 1.6, ey - s * 1.6},
               {edge + side * s * 1.2, ey - s * 0.2},
               {edge + side * s * 1.7, ey + s * 0.6},
               {edge - side * s * 0.2, ey + s * 1.0}};
      DrawShaded(cr, Poly(e), p.Col("finColor", Darken(hd.skin, 0.12)));
      for (int i = 0; i < 3; ++i)
        StrokeInk(cr,
                  {{edge + side * s * 0.1, ey - s * 0.6 + i * s * 0.6},
                   {edge + side * s * (1.0 + (i == 1 ? -0.2 : 0.1)), ey - s * 1.0 + i * s * 0.8}},
                  3.5, Darken(hd.skin, 0.3));
    } else if (ears == "headphones") {
      Color c = p.Col("earColor", "#FF6F61");
      DrawShaded(cr, RoundRect(edge - side * s * 0.2 - s * 0.55, ey - s * 0.9, s * 1.1, s * 1.8, s * 0.4), c,
                 {.gloss = true});
      DrawShaded(cr, RoundRect(edge + side * s * 0.55 - s * 0.2, ey - s * 0.5, s * 0.4, s * 1.0, s * 0.2),
                 Darken(c, 0.3));
    }
  }
  // Ears on top of the head, for animals.
  double topY = hd.Top();
  if (ears == "cat" || ears == "bear" || ears == "bunny" || ears == "mouse" || ears == "horns") {
    for (int side = -1; side <= 1; side += 2) {
      double ax = hd.cx + side * hd.w * p.Num("earSpread", 0.3);
      // Solves a plain ellipse for the height of the crown at ax, whatever the exponents are. With
      // spread 0.3 the root is 0.6 - 1 of the half width apart from the rim, so sqrt(1 - 0.36) =
      // 0.8 of the half height, and 10 pixels more sink it into the head. The max keeps spreads
      // beyond 0.5 from giving NaN.
      double ay = hd.cy - hd.h / 2 * std::sqrt(std::max(0.0, 1 - std::pow(2 * (ax - hd.cx) / hd.w, 2))) + 10;
      if (ears == "cat") {
        double sz = hd.w * 0.2 * p.Num("earSize", 1);
        Pts e = {{ax - side * sz * 0.7, ay + sz * 0.3}};
        Append(e,
               Quad({ax - side * sz * 0.1, ay - sz * 0.6}, {ax + side * sz * 0.35, ay - sz * 1.25},
                    {ax + side * sz * 0.45, ay - sz * 1.3}),
               false);
        Append(e,
               Quad({ax + side * sz * 0.7, ay - sz * 0.6}, {ax + side * sz * 0.9, ay},
                    {ax + side * sz * 0.9, ay + sz * 0.4}),
               false);
        DrawShaded(cr, Poly(e), skin);
        FillStroke(cr, Poly(ScaleAbout(e, {ax + side * sz * 0.15, ay - sz * 0.05}, 0.55, 0.6)),
                   p.Col("earInner", "#F7A8B8"), 0);
      } else if (ears == "bear" || ears == "mouse") {
        double r = hd.w * (ears == "mouse" ? 0.2 : 0.13) * p.Num("earSize", 1);
        double ex = ax + side * r * 0.2, ey2 = ay - r * 0.35;
        DrawShaded(cr, Ellipse(ex, ey2, r, r), skin);
        FillStroke(cr, Ellipse(ex, ey2 + r * 0.08, r * 0.55, r * 0.55), inner, 0);
      } else if (ears == "bunny") {
        // The ellipse is built with its lower end on the origin, so the 12 degree lean turns the
        // ear about its root. The inner ear repeats the same transform and stays aligned.
        double len = hd.h * 0.55 * p.Num("earSize", 1), wd = hd.w * 0.09;
        Pts e = Transform(EllipsePts(0, -len / 2, wd, len / 2, 60), ax, ay + 20, side * 12);
        DrawShaded(cr, Poly(e), skin);
        FillStroke(
            cr,
            Poly(Transform(EllipsePts(0, -len / 2 + 10, wd * 0.5, len / 2 - 22, 60), ax, ay + 20, side * 12)),
            p.Col("earInner", "#F7A8B8"), 0);
      } else if (ears == "horns") {
        double len = hd.h * 0.28;
        Pts e = {{ax - side * 22, ay + 12}};
        QuadTo(e, {ax - side * 10, ay - len * 0.6}, {ax + side * 30, ay - len});
        QuadTo(e, {ax + side * 18, ay - len * 0.45}, {ax + side * 26, ay + 8});
        DrawShaded(cr, Poly(e), p.Col("hornColor", "#F3E6C8"), {.gloss = true});
      }
    }
  }
  (void)topY;
}

// Works inside the head outline, which lets stripes and screens run past the edge and be trimmed.
// The forehead light after the branches is painted for "none" too.
void DrawDecor(cairo_t* cr, const Head& hd) {
  Params p{hd.desc};
  std::string decor = p.Str("decor", "none");
  Pts outline = hd.Outline();
  cairo_save(cr);
  Poly(outline)(cr);
  cairo_clip(cr);
  if (decor == "rivets") {
    Color metal = Darken(hd.skin, 0.15);
    StrokeInk(cr, {{hd.X(-0.5), hd.Y(-0.3)}, {hd.X(0.5), hd.Y(-0.3)}}, 3, Darken(hd.skin, 0.25));
    for (int i = -3; i <= 3; ++i) {
      if (i == 0) continue;
      DrawShaded(cr, Ellipse(hd.X(i * 0.13), hd.Y(-0.38), 7, 7), metal, {.outline = 2, .gloss = true});
    }
    for (int side = -1; side <= 1; side += 2)
      for (int i = 0; i < 3; ++i)
        DrawShaded(cr, Ellipse(hd.X(side * 0.44), hd.Y(-0.1 + i * 0.18), 6, 6), metal, {.outline = 2});
  } else if (decor == "spots") {
    Color c = p.Col("decorColor", Darken(hd.skin, 0.2));
    const double spots[][3] = {{-0.33, -0.28, 0.07}, {0.3, -0.33, 0.05},   {0.38, 0.12, 0.06},
                               {-0.4, 0.14, 0.045},  {0.05, -0.42, 0.045}, {-0.15, 0.4, 0.035},
                               {0.22, 0.38, 0.04}};
    for (auto& s : spots)
      SoftSpot(cr, hd.X(s[0]), hd.Y(s[1]), hd.w * s[2] * 1.3, hd.w * s[2], WithAlpha(c, 0.8));
  } else if (decor == "stripes") {
    Color c = p.Col("decorColor", Darken(hd.skin, 0.25));
    for (int side = -1; side <= 1; side += 2)
      for (int i = 0; i < 3; ++i) {
        double y = hd.Y(-0.12 + i * 0.13);
        // Each wedge starts at 0.52 of the width, just outside a plain outline at 0.5, and points
        // inwards to 0.34.
        Pts s = {{hd.cx + side * hd.w * 0.52, y - 12},
                 {hd.cx + side * hd.w * 0.34, y},
                 {hd.cx + side * hd.w * 0.52, y + 12}};
        FillStroke(cr, Poly(s), c, 0);
      }
    Pts s = {{hd.X(-0.08), hd.Top()}, {hd.cx, hd.Y(-0.32)}, {hd.X(0.08), hd.Top()}};
    FillStroke(cr, Poly(s), c, 0);
  } else if (decor == "muzzle") {
    Color c = p.Col("decorColor", Lighten(hd.skin, 0.45));
    DrawShaded(cr, Ellipse(hd.cx, hd.Y(p.Num("muzzleY", 0.24)), hd.w * p.Num("muzzleW", 0.25), hd.h * 0.17),
               c, {.outline = 0, .light = 0.08});
  } else if (decor == "belly") {
    Color c = p.Col("decorColor", Lighten(hd.skin, 0.4));
    DrawShaded(cr, Ellipse(hd.cx, hd.Y(0.22), hd.w * 0.34, hd.h * 0.28), c, {.outline = 0, .light = 0.08});
  } else if (decor == "screen") {
    Color c = p.Col("decorColor", "#2E3A4F");
    DrawShaded(cr, RoundRect(hd.X(-0.4), hd.Y(-0.28), hd.w * 0.8, hd.h * 0.6, 40), c,
               {.outline = 4, .light = 0.15, .gloss = true, .glossAlpha = 0.18});
  }
  // A soft light on the forehead and a warm shade at the jaw make every head read as round.
  SoftSpot(cr, hd.X(-0.12), hd.Y(-0.28), hd.w * 0.3, hd.h * 0.16, WithAlpha(kWhite, 0.22));
  cairo_restore(cr);
}

}  // namespace

// The order is the layering: neck, shirt, ears, head, decoration. The neck begins 60 pixels above
// the chin, so the head covers its upper edge. For a default head the centre is at 632 and the
// chin at 867, so the neck spans 807 to 927. Setting the neck to "none" removes the shoulders as
// well.
void DrawBlank(cairo_t* cr, const Head& hd) {
  Params p{hd.desc};
  double nw = hd.w * p.Num("neckW", 0.34);
  double neckTop = hd.Bottom() - 60;
  double neckBottom = hd.Bottom() + p.Num("neckLen", 60);
  DrawNeck(cr, hd, neckTop, neckBottom, nw);
  if (p.Str("neck", "normal") != "none") DrawShoulders(cr, hd, neckBottom, nw);
  DrawEars(cr, hd);
  DrawShaded(cr, Poly(hd.Outline()), hd.skin, {.light = 0.16});
  DrawDecor(cr, hd);
}

}  // namespace facegen
