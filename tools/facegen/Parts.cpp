/*
 * Paints the parts of a face, each kind by a function found through the table in Painters. A
 * painter turns its description into canvas positions with At and Spacing, as fractions of the
 * head, so one description fits heads of different sizes. Most hairstyles build a mass, usually
 * with Cap, take a face opening from Window and hand both to DrawHairMass, which cuts one out of
 * the other. Painters keep no state between calls and draw straight onto the context they are
 * given, so the caller's order of calls decides which part covers which.
 */
#include "Parts.h"

#include <algorithm>
#include <cmath>

namespace facegen {

namespace {

// The mouth interior and tongue colours are fixed, so the mouths that show them match each other;
// descriptions cannot override them.
const Color kMouthIn{0.45, 0.12, 0.18, 1};
const Color kTongue{0.94, 0.47, 0.54, 1};

double Sq(double v) { return v * v; }

// Common anchors: every painter reads x/y as fractions of the head size from its centre.
struct Anchor {
  // Here x and y are already canvas pixels, while s stays a plain factor that each painter applies
  // to its own measure.
  double x, y, s;
};
// The description's x and y replace the defaults rather than add to them. On a default head
// centred at 632 and 470 high, y = 0.13 gives 693.1. The size never moves the anchor.
Anchor At(const Head& hd, const Params& p, double defY, double defX = 0) {
  return {hd.X(p.Num("x", defX)), hd.Y(p.Num("y", defY)), p.Num("size", 1)};
}
// This is the distance from the middle to one side, not between the pair: 0.2 on a 440 wide head
// puts each eye 88 pixels from the anchor. It ignores size, so enlarged eyes stay where they are
// and grow towards each other.
double Spacing(const Head& hd, const Params& p, double def = 0.2) { return hd.w * p.Num("spacing", def); }

// The hair cap: the head outline grown by `scale` over the crown, easing back to the outline at
// the sides so that hair meets the head at the temples instead of ending in a flat cut.
Pts Cap(const Head& hd, double scale, double yCut) {
  Pts out;
  int n = 360;
  // One full turn from the bottom through left, crown and right. The points that survive yCut
  // therefore form one unbroken arc from left to right, which a polygon closes with a straight
  // lower edge.
  double t0 = kPi * 0.5, t1 = kPi * 2.5;
  for (int i = 0; i <= n; ++i) {
    double t = t0 + (t1 - t0) * i / n;
    // Zero on the lower half and 1 at the crown, rising quickly because of the small exponent.
    // With scale 1.07 the cap lies at 0.992 of the outline at the sides, at about 1.045 where the
    // sine is 0.5, and at 1.07 on top.
    double up = std::pow(std::max(0.0, -std::sin(t)), 0.55);
    P q = hd.At(t, 0.992 + (scale - 0.992) * up);
    if (q.y < yCut) out.push_back(q);
  }
  return out;
}

void Ring(cairo_t* cr, const PathFn& shape, double width, Color c) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_new_path(cr);
  shape(cr);
  cairo_set_line_width(cr, width + 2 * 3.5);
  SetColor(cr, OutlineOf(c));
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, width);
  SetColor(cr, c);
  cairo_stroke_preserve(cr);
  // Cairo does not save the current path with the other state, so the preserved shape would
  // otherwise join whatever is drawn next.
  cairo_new_path(cr);
  cairo_restore(cr);
}

// Tints the glass and lays a slanted glare over it. The tint is translucent where the caller
// passes a low alpha, so the eyes painted before remain visible.
void Lens(cairo_t* cr, const PathFn& shape, Color tint, double glare) {
  cairo_save(cr);
  cairo_new_path(cr);
  shape(cr);
  double x0, y0, x1, y1;
  // Measured before the clip, which uses up the path. The glare is a band 30% of the width wide
  // that leans from the lower left to the upper right and spans the full height of any lens shape.
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  SetColor(cr, tint);
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  SetColor(cr, WithAlpha(kWhite, glare));
  double w = x1 - x0;
  cairo_move_to(cr, x0 + w * 0.15, y1);
  cairo_line_to(cr, x0 + w * 0.45, y1);
  cairo_line_to(cr, x0 + w * 0.95, y0);
  cairo_line_to(cr, x0 + w * 0.65, y0);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Highlight(cairo_t* cr, double x, double y, double r) { FillStroke(cr, Ellipse(x, y, r, r), kWhite, 0); }

// ---------------------------------------------------------------- eyes

void EyeRound(cairo_t* cr, double ex, double ey, double R, Color iris, int side, bool lashes) {
  DrawShaded(cr, Ellipse(ex, ey, R * 0.86, R), kWhite, {.outline = 3.5, .light = 0.1, .outlineColor = kInk});
  cairo_save(cr);
  Ellipse(ex, ey, R * 0.86, R)(cr);
  cairo_clip(cr);
  double ix = ex, iy = ey + R * 0.15;
  DrawShaded(cr, Ellipse(ix, iy, R * 0.6, R * 0.64), iris, {.outline = 0, .light = 0.3});
  FillStroke(cr, Ellipse(ix, iy, R * 0.3, R * 0.32), kInk, 0);
  cairo_restore(cr);
  Highlight(cr, ix - R * 0.22, iy - R * 0.26, R * 0.2);
  Highlight(cr, ix + R * 0.2, iy + R * 0.18, R * 0.09);
  // Angles between pi and 2 pi are the upper half, because y grows downwards. The heavier stroke
  // there reads as the lid.
  StrokeInk(cr, EllipsePts(ex, ey, R * 0.86, R, 30, kPi * 1.08, kPi * 1.92), 6.5);
  if (lashes) {
    for (int i = 0; i < 3; ++i) {
      // The first lash starts near the top and the next two step 0.2 radians towards the outer
      // corner: upwards from 1.65 pi for the right eye, downwards from 1.35 pi for the left.
      double t = (side > 0 ? kPi * 1.65 : kPi * 1.35) + side * i * 0.2;
      P a{ex + R * 0.86 * std::cos(t), ey + R * std::sin(t)};
      P b{ex + R * 1.28 * std::cos(t) + side * 6, ey + R * 1.3 * std::sin(t) - 4};
      StrokeInk(cr, Quad(a, {(a.x + b.x) / 2 + side * 3, (a.y + b.y) / 2}, b), 4.5);
    }
  }
}

void EyesRound(cairo_t* cr, const Head& hd, const Params& p, bool lashes) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p), R = hd.w * 0.072 * a.s;
  Color iris = p.Col("color", "#5A8FD8");
  for (int side = -1; side <= 1; side += 2) EyeRound(cr, a.x + side * sp, a.y, R, iris, side, lashes);
}

// Both highlights keep the same offset in both eyes instead of being mirrored, so the light seems
// to come from one side. Lashes are off unless the description gives a lash value above 0.
void EyesDot(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p), R = hd.w * 0.05 * a.s;
  Color c = p.Col("color", "#2E2230");
  for (int side = -1; side <= 1; side += 2) {
    double ex = a.x + side * sp;
    DrawShaded(cr, Ellipse(ex, a.y, R * 0.8, R * 1.05), c, {.outline = 0, .light = 0.25});
    Highlight(cr, ex - R * 0.25, a.y - R * 0.4, R * 0.3);
    Highlight(cr, ex + R * 0.25, a.y + R * 0.3, R * 0.13);
    if (p.Num("lash", 0) > 0)
      StrokeInk(cr,
                Quad({ex + side * R * 0.7, a.y - R * 0.5}, {ex + side * R * 1.2, a.y - R * 0.8},
                     {ex + side * R * 1.4, a.y - R * 1.2}),
                5);
  }
}

void EyesHappy(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p), R = hd.w * 0.06 * a.s;
  // The ellipse centre is lowered by 0.4 R, so the arch peaks 0.4 R above the anchor and its ends
  // fall slightly below it. That keeps closed eyes level with open ones.
  for (int side = -1; side <= 1; side += 2)
    StrokeInk(cr, EllipsePts(a.x + side * sp, a.y + R * 0.4, R, R * 0.8, 30, kPi * 1.1, kPi * 1.9), 8);
}

void EyesSleepy(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p), R = hd.w * 0.066 * a.s;
  Color iris = p.Col("color", "#6B4F3A");
  for (int side = -1; side <= 1; side += 2) {
    double ex = a.x + side * sp;
    DrawShaded(cr, Ellipse(ex, a.y, R, R * 0.9), kWhite,
               {.outline = 3.5, .light = 0.1, .outlineColor = kInk});
    cairo_save(cr);
    Ellipse(ex, a.y, R, R * 0.9)(cr);
    cairo_clip(cr);
    DrawShaded(cr, Ellipse(ex, a.y + R * 0.25, R * 0.58, R * 0.6), iris, {.outline = 0, .light = 0.3});
    FillStroke(cr, Ellipse(ex, a.y + R * 0.25, R * 0.28, R * 0.3), kInk, 0);
    Highlight(cr, ex - R * 0.2, a.y + R * 0.12, R * 0.14);
    // The heavy lid covers the upper half.
    SetColor(cr, Darken(hd.skin, 0.12));
    // The lid reaches from 1.2 R above the centre down to 0.05 R above it, and the clip trims it
    // to the eye. It has to follow the iris and highlight, since it covers their upper part. The
    // lid line comes after the restore because it runs past the white.
    cairo_rectangle(cr, ex - R * 1.2, a.y - R * 1.2, R * 2.4, R * 1.15);
    cairo_fill(cr);
    cairo_restore(cr);
    StrokeInk(cr, {{ex - R * 1.05, a.y - R * 0.02}, {ex + R * 1.05, a.y - R * 0.05}}, 6.5);
    StrokeInk(cr, EllipsePts(ex, a.y, R, R * 0.9, 30, kPi * 1.05, kPi * 1.95), 3.5);
  }
}

// The eye on the left of the canvas stays open and the right one closes. The colour and lash keys
// affect the open eye only.
void EyesWink(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p), R = hd.w * 0.07 * a.s;
  EyeRound(cr, a.x - sp, a.y, R, p.Col("color", "#4FA36B"), -1, p.Num("lash", 0) > 0);
  double ex = a.x + sp;
  StrokeInk(cr, Quad({ex - R * 0.9, a.y + R * 0.1}, {ex, a.y - R * 0.7}, {ex + R * 0.9, a.y + R * 0.1}), 8);
  StrokeInk(cr, {{ex + R * 0.9, a.y + R * 0.1}, {ex + R * 1.2, a.y - R * 0.15}}, 5);
}

// Differs from the other eyes in its defaults: lashes are on unless lash is set to 0, and the
// spacing is 0.21 to make room for the larger R.
void EyesBig(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p, 0.21), R = hd.w * 0.09 * a.s;
  Color iris = p.Col("color", "#7A58C9");
  for (int side = -1; side <= 1; side += 2) {
    double ex = a.x + side * sp;
    DrawShaded(cr, Ellipse(ex, a.y, R * 0.8, R), kWhite,
               {.outline = 3.5, .light = 0.08, .outlineColor = kInk});
    cairo_save(cr);
    Ellipse(ex, a.y, R * 0.8, R)(cr);
    cairo_clip(cr);
    // The iris fills most of the white: 0.66 R of 0.8 R in width, with its lower edge at 0.92 R.
    // The pale spot near the bottom must be painted after iris and pupil, as it lightens both.
    DrawShaded(cr, Ellipse(ex, a.y + R * 0.12, R * 0.66, R * 0.8), iris, {.outline = 0, .light = 0.35});
    FillStroke(cr, Ellipse(ex, a.y + R * 0.18, R * 0.34, R * 0.42), kInk, 0);
    SoftSpot(cr, ex, a.y + R * 0.6, R * 0.5, R * 0.3, WithAlpha(Lighten(iris, 0.6), 0.7));
    cairo_restore(cr);
    Highlight(cr, ex - R * 0.25, a.y - R * 0.3, R * 0.26);
    Highlight(cr, ex + R * 0.25, a.y + R * 0.12, R * 0.12);
    StrokeInk(cr, EllipsePts(ex, a.y, R * 0.8, R, 30, kPi * 1.05, kPi * 1.95), 8);
    if (p.Num("lash", 1) > 0)
      StrokeInk(cr,
                Quad({ex + side * R * 0.75, a.y - R * 0.45}, {ex + side * R * 1.1, a.y - R * 0.6},
                     {ex + side * R * 1.2, a.y - R * 0.95}),
                6);
  }
}

// A single eye on the anchor, so a spacing key has no effect. The side passed on is 1, which makes
// optional lashes lean to the right.
void EyesCyclops(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, -0.05);
  double R = hd.w * 0.16 * a.s;
  EyeRound(cr, a.x, a.y, R, p.Col("color", "#E0533D"), 1, p.Num("lash", 0) > 0);
}

void EyesThree(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p, 0.22), R = hd.w * 0.06 * a.s;
  Color iris = p.Col("color", "#F2B134");
  EyeRound(cr, a.x - sp, a.y, R, iris, -1, false);
  EyeRound(cr, a.x + sp, a.y, R, iris, 1, false);
  // The third eye sits 0.17 of the head height above the other two and is 15% larger; it moves
  // with the shared anchor.
  EyeRound(cr, a.x, a.y - hd.h * 0.17, R * 1.15, iris, 1, false);
}

void EyesRobot(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p, 0.2), R = hd.w * 0.085 * a.s;
  Color glow = p.Col("color", "#4FE3FF");
  for (int side = -1; side <= 1; side += 2) {
    double ex = a.x + side * sp;
    // Painted from back to front: dark socket, soft glow, bright core. The glow would vanish under
    // the socket in another order.
    DrawShaded(cr, RoundRect(ex - R, a.y - R * 0.8, R * 2, R * 1.6, R * 0.45), Hex("#26303D"),
               {.outline = 4, .light = 0.15});
    SoftSpot(cr, ex, a.y, R * 0.95, R * 0.8, WithAlpha(glow, 0.55));
    DrawShaded(cr, Ellipse(ex, a.y, R * 0.5, R * 0.5), glow, {.outline = 0, .light = 0.35});
    Highlight(cr, ex - R * 0.18, a.y - R * 0.18, R * 0.14);
  }
}

void EyesVisor(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double W = hd.w * 0.72 * a.s, H = hd.h * 0.17 * a.s;
  Color glow = p.Col("color", "#FF4F6D");
  DrawShaded(cr, RoundRect(a.x - W / 2, a.y - H / 2, W, H, H / 2), Hex("#202838"),
             {.outline = 4, .gloss = true, .glossAlpha = 0.2});
  SoftSpot(cr, a.x - W * 0.18, a.y, W * 0.22, H * 0.5, WithAlpha(glow, 0.6));
  SoftSpot(cr, a.x + W * 0.18, a.y, W * 0.22, H * 0.5, WithAlpha(glow, 0.6));
  // The left bar starts at -0.30 W and is 0.22 W wide, so it ends at -0.08 W and mirrors the right
  // one, which starts at 0.08 W. Changing one of these numbers alone breaks the symmetry.
  DrawShaded(cr, RoundRect(a.x - W * 0.3, a.y - H * 0.14, W * 0.22, H * 0.28, H * 0.14), glow,
             {.outline = 0});
  DrawShaded(cr, RoundRect(a.x + W * 0.08, a.y - H * 0.14, W * 0.22, H * 0.28, H * 0.14), glow,
             {.outline = 0});
}

void EyesCat(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p, 0.2), R = hd.w * 0.075 * a.s;
  Color iris = p.Col("color", "#B7D94C");
  for (int side = -1; side <= 1; side += 2) {
    double ex = a.x + side * sp;
    // The side factor lifts the outer corner by 0.1 R and lowers the inner one on both eyes. The
    // control points lie 1.35 R away, but the curves reach only half of that, about 0.68 R, which
    // still leaves room for the 0.55 R pupil.
    Pts almond = Quad({ex - R, a.y + side * R * 0.1}, {ex, a.y - R * 1.35}, {ex + R, a.y - side * R * 0.1});
    Append(almond,
           Quad({ex + R, a.y - side * R * 0.1}, {ex, a.y + R * 1.35}, {ex - R, a.y + side * R * 0.1}));
    DrawShaded(cr, Poly(almond), iris, {.outline = 4, .light = 0.3, .outlineColor = kInk});
    FillStroke(cr, Ellipse(ex, a.y, R * 0.16, R * 0.55), kInk, 0);
    Highlight(cr, ex - R * 0.35, a.y - R * 0.25, R * 0.15);
  }
}

void EyesGoogly(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p, 0.19), R = hd.w * 0.095 * a.s;
  // Pupil offsets as fractions of each eye's radius. No clip is needed: the larger offset is 0.46
  // long, and with the pupil radius of 0.42 it ends at 0.88, inside the white. Larger offsets
  // would have to keep that sum below 1.
  const double off[2][2] = {{-0.35, 0.3}, {0.3, -0.2}};
  for (int i = 0; i < 2; ++i) {
    double ex = a.x + (i ? 1 : -1) * sp * (i ? 1.05 : 1), r = R * (i ? 1.1 : 0.92);
    DrawShaded(cr, Ellipse(ex, a.y, r, r), kWhite, {.outline = 4, .light = 0.12, .outlineColor = kInk});
    FillStroke(cr, Ellipse(ex + off[i][0] * r, a.y + off[i][1] * r, r * 0.42, r * 0.42), kInk, 0);
    Highlight(cr, ex + off[i][0] * r - r * 0.14, a.y + off[i][1] * r - r * 0.14, r * 0.12);
  }
}

void EyesAlien(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p, 0.2), R = hd.w * 0.11 * a.s;
  Color c = p.Col("color", "#1E1A2E");
  for (int side = -1; side <= 1; side += 2) {
    // The ellipse is built around the origin, so the opposite tilts turn each eye about its own
    // centre before it is moved into place.
    Pts e = Transform(EllipsePts(0, 0, R * 0.62, R, 60), a.x + side * sp, a.y, side * -28);
    DrawShaded(cr, Poly(e), c, {.outline = 3, .light = 0.35, .gloss = true, .glossAlpha = 0.5});
    Highlight(cr, a.x + side * sp - R * 0.15, a.y - R * 0.35, R * 0.14);
  }
}

// Placed from the top of the head instead of the usual anchor, so x, y and spacing are not read.
// Each stalk starts 28 pixels below the crown, inside the head, and narrows from 26 to 16 pixels.
// The eye is painted last and covers the stalk's end.
void EyesStalk(cairo_t* cr, const Head& hd, const Params& p) {
  double R = hd.w * 0.08 * p.Num("size", 1);
  Color stalk = p.Col("stalk", Darken(hd.skin, 0.05));
  for (int side = -1; side <= 1; side += 2) {
    double bx = hd.cx + side * hd.w * 0.14, by = hd.Top() + 28;
    double tx = hd.cx + side * hd.w * 0.3, ty = hd.Top() - hd.h * 0.22;
    Pts spine = Quad({bx, by}, {bx + side * 4, ty + 40}, {tx, ty + R * 0.6});
    DrawShaded(cr, Poly(Ribbon(spine, [](double u) { return 26 - 10 * u; })), stalk, {.light = 0.15});
    EyeRound(cr, tx, ty, R, p.Col("color", "#E8608A"), side, false);
  }
}

// ---------------------------------------------------------------- brows

void BrowPair(cairo_t* cr, const Head& hd, const Params& p, double tilt, double arch, double thick) {
  // The arguments give the kind's character, and the description can still scale size and
  // thickness. On a 440 wide head L is 52.8, so a tilt of 0.9 lowers the inner end by 23.8 pixels
  // and raises the outer one by 9.5.
  auto a = At(hd, p, -0.15);
  double sp = Spacing(hd, p), L = hd.w * 0.12 * a.s;
  Color c = p.Col("color", "#5B3A29");
  thick *= p.Num("thick", 1);
  for (int side = -1; side <= 1; side += 2) {
    double bx = a.x + side * sp;
    // tilt > 0 lowers the inner end (angry); < 0 raises it (worried).
    P inner{bx - side * L, a.y + tilt * L * 0.5}, outer{bx + side * L, a.y - tilt * L * 0.2};
    P mid{bx, a.y - arch * L};
    Pts spine = Quad(inner, mid, outer, 24);
    // The spine runs from the inner to the outer end, so the brow tapers outwards on both sides.
    // The factor is about 1.15 at the inner end and 0.4 at the outer one: a thickness of 10 goes
    // from 11.5 to 4 pixels.
    Pts rib = Ribbon(
        spine, [&](double u) { return thick * (0.75 + 0.5 * std::sin(kPi * (0.3 + 0.7 * u)) - 0.35 * u); });
    DrawShaded(cr, Poly(rib), c, {.outline = 2.5, .light = 0.2});
  }
}

void BrowUni(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, -0.15);
  double sp = Spacing(hd, p), L = hd.w * 0.12 * a.s;
  Color c = p.Col("color", "#3B2A22");
  Pts spine = Bezier({a.x - sp - L, a.y + 6}, {a.x - sp * 0.5, a.y - L * 0.6},
                     {a.x + sp * 0.5, a.y - L * 0.6}, {a.x + sp + L, a.y + 6}, 40);
  // The squared sine gives four tufts along the brow, and the last term thins the ends. The width
  // is 8 at both ends, about 18.6 at the first tuft and 14 in the middle, where the tufts leave a
  // dip over the nose.
  Pts rib = Ribbon(spine, [](double u) {
    return 14 + 8 * std::sin(kPi * u * 4) * std::sin(kPi * u * 4) - 6 * Sq(2 * u - 1);
  });
  DrawShaded(cr, Poly(rib), c, {.outline = 2.5, .light = 0.2});
}

// ---------------------------------------------------------------- noses

void NoseButton(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.13);
  double r = hd.w * 0.05 * a.s;
  Color c = p.Col("color", Darken(hd.skin, 0.1));
  DrawShaded(cr, Ellipse(a.x, a.y, r * 1.15, r * 0.9), c, {.outline = 3, .light = 0.22});
  Highlight(cr, a.x - r * 0.4, a.y - r * 0.35, r * 0.22);
}

void NoseRound(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.13);
  double r = hd.w * 0.075 * a.s;
  DrawShaded(cr, Ellipse(a.x, a.y, r, r * 0.95), p.Col("color", "#E8453C"),
             {.light = 0.3, .gloss = true, .glossAlpha = 0.55});
}

void NoseTriangle(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.12);
  double L = hd.h * 0.1 * a.s;
  // Only the sign counts: a missing key or 0 means right, a negative value left. The same rule
  // holds for the other painters that read dir this way.
  int dir = p.Num("dir", 1) >= 0 ? 1 : -1;
  // The line colour comes from the skin, so this nose has no colour key of its own.
  Color line = OutlineOf(hd.skin);
  SoftSpot(cr, a.x + dir * L * 0.12, a.y + L * 0.15, L * 0.3, L * 0.6, WithAlpha(Darken(hd.skin, 0.4), 0.25));
  StrokeInk(cr,
            {{a.x - dir * 2, a.y - L},
             {a.x + dir * L * 0.42, a.y + L * 0.45},
             {a.x - dir * L * 0.2, a.y + L * 0.5}},
            5, line);
}

void NoseLong(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.12);
  double L = hd.h * 0.14 * a.s;
  Color c = p.Col("color", Darken(hd.skin, 0.06));
  // Two mirrored curves, from the bridge down to the tip and up the other side. The bridge is L
  // above the anchor and the tip 0.6 L below it, so a longer nose grows mostly upwards.
  Pts n = Bezier({a.x - L * 0.12, a.y - L}, {a.x - L * 0.3, a.y}, {a.x - L * 0.55, a.y + L * 0.55},
                 {a.x, a.y + L * 0.6});
  Append(n, Bezier({a.x, a.y + L * 0.6}, {a.x + L * 0.55, a.y + L * 0.55}, {a.x + L * 0.3, a.y},
                   {a.x + L * 0.12, a.y - L}));
  DrawShaded(cr, Poly(n), c, {.outline = 3.5, .light = 0.2});
  Highlight(cr, a.x - L * 0.12, a.y + L * 0.1, L * 0.08);
  StrokeInk(cr, EllipsePts(a.x - L * 0.22, a.y + L * 0.42, L * 0.1, L * 0.06, 12, 0, 2 * kPi), 3,
            OutlineOf(c));
  StrokeInk(cr, EllipsePts(a.x + L * 0.22, a.y + L * 0.42, L * 0.1, L * 0.06, 12, 0, 2 * kPi), 3,
            OutlineOf(c));
}

void NoseHook(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.12);
  double L = hd.h * 0.12 * a.s;
  Color c = p.Col("color", Darken(hd.skin, 0.08));
  // The curve is one-sided on purpose of its own points, bulging to the right, and reads no dir to
  // mirror it.
  Pts n = {{a.x - L * 0.1, a.y - L}};
  QuadTo(n, {a.x + L * 0.35, a.y - L * 0.2}, {a.x + L * 0.45, a.y + L * 0.35});
  QuadTo(n, {a.x + L * 0.3, a.y + L * 0.7}, {a.x - L * 0.05, a.y + L * 0.45});
  QuadTo(n, {a.x - L * 0.35, a.y + L * 0.55}, {a.x - L * 0.3, a.y + L * 0.25});
  DrawShaded(cr, Poly(n), c, {.outline = 3.5, .light = 0.2});
}

void NoseSnout(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.12);
  double r = hd.w * 0.11 * a.s;
  Color c = p.Col("color", "#F4A3B4");
  DrawShaded(cr, Ellipse(a.x, a.y, r, r * 0.72), c, {.light = 0.22, .gloss = true});
  for (int side = -1; side <= 1; side += 2)
    FillStroke(cr, Ellipse(a.x + side * r * 0.38, a.y + 2, r * 0.16, r * 0.28), Darken(c, 0.55), 0);
}

void NoseDot(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.13);
  double r = hd.w * 0.018 * a.s;
  Color c = p.Col("color", Darken(hd.skin, 0.5));
  for (int side = -1; side <= 1; side += 2)
    FillStroke(cr, Ellipse(a.x + side * r * 1.6, a.y, r, r * 1.3), c, 0);
}

void NoseCat(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.12);
  double r = hd.w * 0.055 * a.s;
  Color c = p.Col("color", "#F28BA0");
  // Three curves that meet end to end: the top edge, then the right side down to the point, then
  // the left side back up. The stroke below leads towards a mouth such as MouthCat.
  Pts tri = Quad({a.x - r, a.y - r * 0.5}, {a.x, a.y - r * 0.8}, {a.x + r, a.y - r * 0.5});
  Append(tri, Quad({a.x + r, a.y - r * 0.5}, {a.x + r * 0.2, a.y + r * 0.5}, {a.x, a.y + r * 0.6}));
  Append(tri, Quad({a.x, a.y + r * 0.6}, {a.x - r * 0.2, a.y + r * 0.5}, {a.x - r, a.y - r * 0.5}));
  DrawShaded(cr, Poly(tri), c, {.outline = 3.5, .light = 0.25, .gloss = true});
  StrokeInk(cr, {{a.x, a.y + r * 0.65}, {a.x, a.y + r * 1.5}}, 5);
}

void NoseDog(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.1);
  double r = hd.w * 0.085 * a.s;
  Color c = p.Col("color", "#2D2430");
  // Built like a closed loop in three runs, down the left and up the right before the top edge
  // returns to the start. The runs share their end points, so moving one corner means changing it
  // in two places.
  Pts n = Bezier({a.x - r, a.y - r * 0.35}, {a.x - r, a.y + r * 0.5}, {a.x - r * 0.3, a.y + r * 0.7},
                 {a.x, a.y + r * 0.7});
  Append(n, Bezier({a.x, a.y + r * 0.7}, {a.x + r * 0.3, a.y + r * 0.7}, {a.x + r, a.y + r * 0.5},
                   {a.x + r, a.y - r * 0.35}));
  Append(n, Quad({a.x + r, a.y - r * 0.35}, {a.x, a.y - r * 0.85}, {a.x - r, a.y - r * 0.35}));
  DrawShaded(cr, Poly(n), c, {.outline = 3, .light = 0.3, .gloss = true, .glossAlpha = 0.45});
  StrokeInk(cr, {{a.x, a.y + r * 0.7}, {a.x, a.y + r * 1.5}}, 5);
}

// ---------------------------------------------------------------- mouths

void MouthSmile(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.28);
  // The sign of curve turns the mouth over. For the default on a 440 wide head, mw is 61.6 and d
  // about 33.9; the middle hangs 0.675 d, some 23 pixels, below the anchor while the corners rise.
  // A negative value gives a frown, and the creases at the corners flip with it.
  double mw = hd.w * 0.14 * a.s, d = mw * p.Num("curve", 0.55);
  StrokeInk(cr,
            Bezier({a.x - mw, a.y - d * 0.3}, {a.x - mw * 0.5, a.y + d}, {a.x + mw * 0.5, a.y + d},
                   {a.x + mw, a.y - d * 0.3}),
            7.5);
  for (int side = -1; side <= 1; side += 2)
    StrokeInk(cr,
              Quad({a.x + side * mw * 0.88, a.y - d * 0.55}, {a.x + side * mw * 1.1, a.y - d * 0.3},
                   {a.x + side * mw * 0.95, a.y - d * 0.0}),
              5);
}

// Shared by grin, laugh and fangs, which differ in opening and contents. Open is the depth
// relative to the half width: with mw = 66, a grin of 0.75 is based on 49.5 pixels and a laugh of
// 1.1 on 72.6. The steps run fill, clipped contents, fangs, outline, and the outline has to be
// last to cover the edges of the others.
void OpenMouth(cairo_t* cr, const Head& hd, const Params& p, double open, bool teeth, bool tongue,
               bool fangs) {
  auto a = At(hd, p, 0.27);
  double mw = hd.w * 0.15 * a.s, depth = mw * open;
  Pts m = Quad({a.x - mw, a.y - depth * 0.1}, {a.x, a.y + depth * 0.12}, {a.x + mw, a.y - depth * 0.1}, 24);
  Append(m, Bezier({a.x + mw, a.y - depth * 0.1}, {a.x + mw * 0.9, a.y + depth * 0.9},
                   {a.x - mw * 0.9, a.y + depth * 0.9}, {a.x - mw, a.y - depth * 0.1}, 30));
  FillStroke(cr, Poly(m), kMouthIn, 0);
  cairo_save(cr);
  Poly(m)(cr);
  cairo_clip(cr);
  // The lower lip curve reaches 0.65 of the depth in the middle. The tongue's top lies at 0.40, so
  // a strip of it shows, and the clip cuts off the rest.
  if (tongue)
    DrawShaded(cr, Ellipse(a.x + mw * 0.1, a.y + depth * 0.78, mw * 0.55, depth * 0.38), kTongue,
               {.outline = 0, .light = 0.2});
  if (teeth) {
    SetColor(cr, kWhite);
    // The rectangle starts well above the lip and relies on the clip. In the middle only the strip
    // between the lip at 0.01 and 0.12 of the depth is seen.
    cairo_rectangle(cr, a.x - mw, a.y - depth * 0.3, mw * 2, depth * 0.42);
    cairo_fill(cr);
    StrokeInk(cr, {{a.x, a.y}, {a.x, a.y + depth * 0.12}}, 2, Hex("#D8CCD0"));
  }
  cairo_restore(cr);
  // Fangs are drawn outside the clip with an outline of their own, and their tops begin 2 pixels
  // above the anchor so that the lip line hides the join.
  if (fangs)
    for (int side = -1; side <= 1; side += 2) {
      double fx = a.x + side * mw * 0.55;
      Pts f = {
          {fx - mw * 0.14, a.y - 2}, {fx + mw * 0.14, a.y - 2}, {fx + side * mw * 0.02, a.y + depth * 0.5}};
      FillStroke(cr, Poly(f), kWhite, 3);
    }
  // The clip consumed the earlier path, so the mouth shape has to be laid down once more for its
  // outline.
  cairo_save(cr);
  cairo_new_path(cr);
  Poly(m)(cr);
  cairo_set_line_width(cr, 6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColor(cr, kInk);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void MouthO(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.3);
  double r = hd.w * 0.06 * a.s;
  FillStroke(cr, Ellipse(a.x, a.y, r * 0.85, r), kMouthIn, 6);
  cairo_save(cr);
  Ellipse(a.x, a.y, r * 0.85, r)(cr);
  cairo_clip(cr);
  // The tongue's centre lies near the lower edge, at 0.8 r, and the clip leaves only its upper
  // part visible as a mound.
  FillStroke(cr, Ellipse(a.x, a.y + r * 0.8, r * 0.6, r * 0.45), kTongue, 0);
  cairo_restore(cr);
}

void MouthSmirk(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.28);
  double mw = hd.w * 0.12 * a.s;
  // Lopsided by its points: the left corner stays low and the right one rises 0.35 mw, with a
  // small crease beside it. There is no dir key to turn it round.
  StrokeInk(cr,
            Bezier({a.x - mw, a.y + 4}, {a.x - mw * 0.2, a.y + mw * 0.3}, {a.x + mw * 0.6, a.y + mw * 0.1},
                   {a.x + mw * 1.05, a.y - mw * 0.35}),
            7.5);
  StrokeInk(cr,
            Quad({a.x + mw * 0.9, a.y - mw * 0.55}, {a.x + mw * 1.15, a.y - mw * 0.4},
                 {a.x + mw * 1.2, a.y - mw * 0.1}),
            5);
}

void MouthCat(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.24);
  double r = hd.w * 0.055 * a.s;
  // Angles from 0 to pi are the lower half of an ellipse. The two arcs sit one radius to either
  // side of the anchor, so they meet under the nose and form a rounded w; the trimmed angles keep
  // the ends from turning upwards.
  StrokeInk(cr, EllipsePts(a.x - r, a.y, r, r * 0.8, 24, 0.1, kPi * 0.95), 6);
  StrokeInk(cr, EllipsePts(a.x + r, a.y, r, r * 0.8, 24, kPi * 0.05, kPi - 0.1), 6);
}

void MouthBuck(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.28);
  double mw = hd.w * 0.13 * a.s;
  double tw = mw * 0.22;
  for (int side = -1; side <= 1; side += 2)
    FillStroke(cr, RoundRect(a.x + (side < 0 ? -tw - 1 : 1), a.y + mw * 0.2, tw, mw * 0.36, 4), kWhite, 3.5);
  StrokeInk(cr,
            Bezier({a.x - mw, a.y - mw * 0.1}, {a.x - mw * 0.5, a.y + mw * 0.35},
                   {a.x + mw * 0.5, a.y + mw * 0.35}, {a.x + mw, a.y - mw * 0.1}),
            7.5);
}

void MouthLips(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.29);
  double mw = hd.w * 0.12 * a.s;
  Color c = p.Col("color", "#E0465E");
  Pts up = Bezier({a.x - mw, a.y}, {a.x - mw * 0.6, a.y - mw * 0.35}, {a.x - mw * 0.25, a.y - mw * 0.45},
                  {a.x, a.y - mw * 0.22});
  Append(up, Bezier({a.x, a.y - mw * 0.22}, {a.x + mw * 0.25, a.y - mw * 0.45},
                    {a.x + mw * 0.6, a.y - mw * 0.35}, {a.x + mw, a.y}));
  Append(up, Quad({a.x + mw, a.y}, {a.x, a.y + mw * 0.12}, {a.x - mw, a.y}));
  // The lower lip begins with the same middle curve that ends the upper one, so the two meet
  // without a gap. The darker stroke below follows it a third time; all three must change
  // together.
  Pts lo = Quad({a.x - mw, a.y}, {a.x, a.y + mw * 0.12}, {a.x + mw, a.y});
  Append(lo, Bezier({a.x + mw, a.y}, {a.x + mw * 0.7, a.y + mw * 0.6}, {a.x - mw * 0.7, a.y + mw * 0.6},
                    {a.x - mw, a.y}));
  DrawShaded(cr, {Poly(up), Poly(lo)}, c, {.outline = 3, .light = 0.25});
  StrokeInk(cr, Quad({a.x - mw, a.y}, {a.x, a.y + mw * 0.12}, {a.x + mw, a.y}), 3.5, Darken(c, 0.5));
  SoftSpot(cr, a.x - mw * 0.3, a.y + mw * 0.3, mw * 0.25, mw * 0.1, WithAlpha(kWhite, 0.6));
}

void MouthTongue(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.28);
  double mw = hd.w * 0.13 * a.s;
  // The tongue comes first because the mouth line then crosses its root. It is set to the right of
  // the middle and has no key to move it alone.
  Pts t = {{a.x - mw * 0.05, a.y + mw * 0.22}};
  Append(t,
         Bezier({a.x - mw * 0.05, a.y + mw * 0.22}, {a.x - mw * 0.1, a.y + mw * 0.95},
                {a.x + mw * 0.65, a.y + mw * 0.95}, {a.x + mw * 0.55, a.y + mw * 0.2}),
         false);
  DrawShaded(cr, Poly(t), kTongue, {.outline = 3.5, .light = 0.2, .outlineColor = kInk});
  StrokeInk(cr, {{a.x + mw * 0.27, a.y + mw * 0.3}, {a.x + mw * 0.27, a.y + mw * 0.6}}, 3,
            Darken(kTongue, 0.35));
  StrokeInk(cr,
            Bezier({a.x - mw, a.y - mw * 0.1}, {a.x - mw * 0.5, a.y + mw * 0.35},
                   {a.x + mw * 0.5, a.y + mw * 0.35}, {a.x + mw, a.y - mw * 0.1}),
            7.5);
}

void MouthRobot(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.28);
  double mw = hd.w * 0.17 * a.s, mh = mw * 0.42;
  Color c = p.Col("color", "#4FE3FF");
  DrawShaded(cr, RoundRect(a.x - mw, a.y - mh / 2, mw * 2, mh, mh * 0.4), Hex("#26303D"), {.outline = 4});
  for (int i = 0; i < 6; ++i) {
    // Six bars spread evenly from -0.78 mw to 0.78 mw. Their half heights vary between 0.25 and
    // 0.55 of mh through a sine of the index, so they look irregular yet are the same in each run.
    double x = a.x - mw * 0.78 + i * mw * 0.312;
    double hh = mh * (0.25 + 0.3 * std::abs(std::sin(i * 1.3 + 0.4)));
    FillStroke(cr, RoundRect(x - 5, a.y - hh, 10, hh * 2, 5), c, 0);
  }
}

void MouthBeak(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.2);
  double r = hd.w * 0.12 * a.s;
  Color c = p.Col("color", "#F7A531");
  Pts top = {{a.x - r, a.y}, {a.x, a.y - r * 0.45}, {a.x + r, a.y}, {a.x, a.y + r * 0.55}};
  Pts bot = {{a.x - r * 0.8, a.y + r * 0.05}, {a.x + r * 0.8, a.y + r * 0.05}, {a.x, a.y + r * 0.85}};
  // The lower half is painted first and the upper one overlaps it. The upper tip is at 0.55 r and
  // the lower at 0.85 r, so 0.3 r of the darker half stays visible.
  DrawShaded(cr, Poly(bot), Darken(c, 0.15), {.light = 0.2});
  DrawShaded(cr, Poly(top), c, {.light = 0.25, .gloss = true});
}

void MouthZigzag(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.28);
  double mw = hd.w * 0.2 * a.s, mh = mw * 0.35;
  Pts top, bot;
  int n = 7;
  for (int i = 0; i <= n; ++i) {
    double x = a.x - mw + 2 * mw * i / n;
    // Odd points hang 0.45 mh below the even ones and become the tooth tips; with size 1 on a 440
    // wide head that is about 14 pixels. The other term lifts the middle slightly, so the row of
    // teeth follows an arched lip.
    top.push_back({x, a.y - mh * 0.15 * (1 - Sq(2.0 * i / n - 1)) + ((i % 2) ? mh * 0.45 : 0)});
  }
  Pts m = top;
  Append(m, Bezier({a.x + mw, a.y}, {a.x + mw * 0.7, a.y + mh * 1.6}, {a.x - mw * 0.7, a.y + mh * 1.6},
                   {a.x - mw, a.y}));
  FillStroke(cr, Poly(m), kMouthIn, 0);
  // Upper teeth are the white triangles above the zigzag.
  Pts teeth = {{a.x - mw, a.y - mh * 0.2}};
  for (auto q : top) teeth.push_back(q);
  teeth.push_back({a.x + mw, a.y - mh * 0.2});
  // Closes the teeth along the gum, from right to left. The mouth's outline is stroked after the
  // teeth and so runs over their tips.
  Append(teeth, Quad({a.x + mw, a.y - mh * 0.2}, {a.x, a.y - mh * 0.5}, {a.x - mw, a.y - mh * 0.2}));
  FillStroke(cr, Poly(teeth), kWhite, 3.5);
  cairo_save(cr);
  cairo_new_path(cr);
  Poly(m)(cr);
  cairo_set_line_width(cr, 6);
  SetColor(cr, kInk);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void MouthFlat(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.28);
  double mw = hd.w * 0.08 * a.s;
  StrokeInk(cr, Quad({a.x - mw, a.y}, {a.x, a.y + 4}, {a.x + mw, a.y - 2}), 7);
}

// ---------------------------------------------------------------- hair

double TempleY(const Head& hd, const Params& p) { return hd.Y(p.Num("hairline", -0.2)); }

// Hairline shapes for the face window: x -> y on the canvas.
std::function<double(double)> Hairline(const Head& hd, const Params& p, const std::string& def) {
  // The description's fringe wins over the default that each hairstyle passes. A name that matches
  // none of the branches gives a straight line at the hairline height.
  std::string s = p.Str("fringe", def.c_str());
  double hy = TempleY(hd, p), tw = hd.HalfWidthAt(hy) * 0.97, h = hd.h, cx = hd.cx;
  double drop = p.Num("sides", 0.16);
  int dir = p.Num("dir", 1) >= 0 ? 1 : -1;
  // Everything is captured by value because the function outlives this call; only copied numbers
  // and the name are used, not the head or the parameters.
  return [=](double x) {
    // Here u runs from 0 at the left temple to 1 at the right and is clamped, since the walk along
    // the outline can ask for x beyond them. The distance d is not clamped and keeps growing.
    double u = std::clamp((x - (cx - tw)) / (2 * tw), 0.0, 1.0);
    double d = std::abs(x - cx) / tw;
    // Hair comes down at the sides only in the outer 30%. With drop 0.16 on a 470 high head it
    // adds nothing up to d = 0.7, 18.8 pixels at 0.85 and 75.2 at the temple. Larger y means
    // lower, so more forehead is covered.
    double side = drop * h * std::pow(std::max(0.0, (d - 0.7) / 0.3), 2);
    double y = hy;
    if (s == "side") {
      double v = dir > 0 ? u : 1 - u;
      // Sweeps from 0.1 h below the base line to 0.04 h above it. With dir positive the fringe
      // hangs lowest on the left; otherwise v is reversed.
      y = hy + 0.1 * h * std::pow(1 - v, 1.6) - 0.04 * h * v;
    } else if (s == "scallop") {
      // The absolute sine gives five arches across the forehead, between 0.02 h above and 0.025 h
      // below the base line.
      y = hy + 0.045 * h * std::abs(std::sin(u * kPi * 5)) - 0.02 * h;
    } else if (s == "zigzag") {
      double t = u * 6;
      // A triangle wave with six teeth: 0 at each whole t and 1 halfway between, so the tips lie
      // 0.05 h below the base line.
      y = hy + 0.07 * h * (1 - 2 * std::abs(t - std::floor(t) - 0.5)) - 0.02 * h;
    } else if (s == "part") {
      // Highest at the middle, 0.04 h above the base line, and falling to 0.03 h below it at both
      // temples.
      y = hy - 0.07 * h * std::pow(1 - std::abs(2 * u - 1), 1.5) + 0.03 * h;
    } else if (s == "bangs") {
      y = hy + 0.06 * h + 0.02 * h * std::sin(u * kPi * 8);
    } else if (s == "arch") {
      y = hy + 0.06 * h * Sq(2 * u - 1);
    }
    return y + side;
  };
}

Pts Window(const Head& hd, const Params& p, const std::string& def) {
  // The default inset lies just inside the 0.992 that Cap uses at the sides, so a thin edge of
  // hair remains along the head after the cut.
  return FaceWindow(hd, p.Num("inset", 0.985), Hairline(hd, p, def));
}

std::vector<Pts> Strands(const Head& hd, int n, double y0, double y1, double spread) {
  std::vector<Pts> out;
  for (int i = 0; i < n; ++i) {
    // Takes the middle of each of n equal slots, which keeps strands off both ends. For n = 3 that
    // is -0.67, 0 and 0.67, or 73 pixels either way with spread 0.25 on a 440 wide head. The
    // offsets with u make the strands fan out downwards.
    double u = (i + 0.5) / n * 2 - 1;
    double x = hd.cx + u * hd.w * spread;
    out.push_back(Quad({x - u * 20, y0}, {x + 14, (y0 + y1) / 2}, {x + u * 30, y1}, 12));
  }
  return out;
}

// The plain form of the pattern the other capped styles follow: a cap ending just below the
// centre, an opening cut for the face, and a few light strands at the crown.
void HairShort(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#6B4226");
  Pts mass = Cap(hd, p.Num("volume", 1.07), hd.Y(0.05));
  DrawHairMass(cr, c, {Poly(mass)}, Window(hd, p, "side"),
               Strands(hd, 3, hd.Top() + 20, hd.Top() + 70, 0.25));
}

void HairSpiky(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#F2C94C");
  double vol = p.Num("volume", 1.06);
  int spikes = int(p.Num("spikes", 7));
  double amp = p.Num("amp", 0.2);
  Pts mass;
  // The range is symmetric about the crown at 1.5 pi, so an odd number of spikes puts one in the
  // middle: for 7 the phase there is 3.5, a tip.
  double t0 = kPi * 0.93, t1 = kPi * 2.07;
  int n = 400;
  for (int i = 0; i <= n; ++i) {
    double t = t0 + (t1 - t0) * i / n;
    double ph = (t - t0) / (t1 - t0) * spikes;
    // Rises from 0 between spikes to 1 at a tip. Upness then fades the spikes towards the sides;
    // at the crown the default tip reaches 1.06 + 0.2 = 1.26 times the outline.
    double tri = 1 - 2 * std::abs(ph - std::floor(ph) - 0.5);
    double upness = std::max(0.0, -std::sin(t));
    P q = hd.At(t, vol + amp * tri * upness);
    mass.push_back(q);
  }
  // Both ends drop straight down to one level, first the right, where the walk ended, then the
  // left. Swapping them would make the polygon cross itself.
  mass.push_back({mass.back().x, hd.Y(0.05)});
  mass.push_back({mass.front().x, hd.Y(0.05)});
  DrawHairMass(cr, c, {Poly(mass)}, Window(hd, p, "zigzag"),
               Strands(hd, 4, hd.Top() + 10, hd.Top() + 60, 0.28));
}

void HairBob(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#2F2A3A");
  double vol = p.Num("volume", 1.1), len = hd.Y(p.Num("length", 0.3));
  Pts mass = Cap(hd, vol, hd.Y(0.0));
  double hw = hd.HalfWidthAt(hd.cy, vol);
  std::vector<PathFn> parts{Poly(mass)};
  for (int side = -1; side <= 1; side += 2) {
    // Each lock goes down its outer edge, curls in at the length and returns at 0.6 of the half
    // width, well over the face. That is fine because the opening is cut from cap and locks
    // together.
    Pts s = {{hd.cx + side * hw, hd.Y(-0.05)}};
    QuadTo(s, {hd.cx + side * hw * 1.04, len - 30}, {hd.cx + side * hw * 0.93, len});
    QuadTo(s, {hd.cx + side * hw * 0.82, len + 8}, {hd.cx + side * hw * 0.72, len - 8});
    s.push_back({hd.cx + side * hw * 0.6, hd.Y(-0.05)});
    parts.push_back(Poly(s));
  }
  DrawHairMass(cr, c, parts, Window(hd, p, "bangs"), Strands(hd, 4, hd.Top() + 20, hd.Top() + 80, 0.3));
}

// With the default length 0.72 the locks end below the chin, which lies at 0.5. They swing outside
// the cap on the way down, so their lower parts fall beside the face opening and survive the cut.
void HairLong(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#8C4A2F");
  double vol = p.Num("volume", 1.08), len = hd.Y(p.Num("length", 0.72));
  Pts mass = Cap(hd, vol, hd.Y(0.05));
  double hw = hd.HalfWidthAt(hd.cy, vol);
  std::vector<PathFn> parts{Poly(mass)};
  for (int side = -1; side <= 1; side += 2) {
    Pts s = {{hd.cx + side * hw * 1.0, hd.Y(-0.15)}};
    Append(s,
           Bezier({hd.cx + side * hw, hd.Y(-0.15)}, {hd.cx + side * hw * 1.2, hd.Y(0.2)},
                  {hd.cx + side * hw * 1.25, len - 60}, {hd.cx + side * hw * 1.1, len}),
           false);
    QuadTo(s, {hd.cx + side * hw * 0.95, len + 12}, {hd.cx + side * hw * 0.78, len - 20});
    QuadTo(s, {hd.cx + side * hw * 0.86, hd.Y(0.3)}, {hd.cx + side * hw * 0.7, hd.Y(-0.1)});
    parts.push_back(Poly(s));
  }
  auto strands = Strands(hd, 4, hd.Top() + 20, hd.Top() + 80, 0.3);
  // The crown strands do not reach the locks, so each gets one of its own, running along its outer
  // part.
  for (int side = -1; side <= 1; side += 2)
    strands.push_back(Quad({hd.cx + side * hw * 1.02, hd.Y(0.05)}, {hd.cx + side * hw * 1.15, hd.Y(0.3)},
                           {hd.cx + side * hw * 1.02, len - 40}));
  DrawHairMass(cr, c, parts, Window(hd, p, "part"), strands);
}

void HairAfro(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#2B1D1A");
  double vol = p.Num("volume", 1.12), r = hd.w * 0.17 * p.Num("puff", 1);
  std::vector<PathFn> parts{Poly(Cap(hd, vol, hd.Y(0.08)))};
  // Puffs are centred on the cap's rim in steps of 0.26 radians. On a default head that is at most
  // about 68 pixels apart, less than their 74.8 radius, so they overlap into a closed cloud. A
  // small puff value or a wider step would open gaps.
  for (double t = kPi * 0.95; t <= kPi * 2.06; t += 0.26) {
    P q = hd.At(t, vol);
    parts.push_back(Ellipse(q.x, q.y, r, r));
  }
  DrawHairMass(cr, c, parts, Window(hd, p, "arch"), {});
  // A few curls of light for texture.
  for (double t = kPi * 1.1; t <= kPi * 1.9; t += 0.3) {
    // These curls are painted after the mass and straight onto the canvas, so no opening trims
    // them. They stay near the rim of the cap, above the sides, where the puffs lie under them.
    P q = hd.At(t, vol * 1.02);
    StrokeInk(cr, EllipsePts(q.x, q.y, 10, 8, 12, kPi, 2 * kPi), 3.5, WithAlpha(Lighten(c, 0.35), 0.7));
  }
}

void HairCurly(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#B5562E");
  double vol = p.Num("volume", 1.1);
  Pts mass;
  for (int i = 0; i <= 300; ++i) {
    double t = kPi * 0.9 + kPi * 1.2 * i / 300;
    // The arc covers 1.2 pi, and 7.5 times that is 9 pi: nine whole curls that begin and end at
    // zero. Changing the arc or the factor alone would cut off the last curl.
    double b = 0.06 * std::abs(std::sin((t - kPi * 0.9) * 7.5));
    mass.push_back(hd.At(t, vol + b));
  }
  mass.push_back({mass.back().x, hd.Y(0.1)});
  mass.push_back({mass.front().x, hd.Y(0.1)});
  DrawHairMass(cr, c, {Poly(mass)}, Window(hd, p, "scallop"), {});
  for (double t = kPi * 1.1; t <= kPi * 1.9; t += 0.22) {
    P q = hd.At(t, vol * 0.98);
    StrokeInk(cr, EllipsePts(q.x, q.y + 8, 9, 7, 14, kPi * 0.8, kPi * 2), 3.5,
              WithAlpha(Lighten(c, 0.35), 0.8));
  }
}

void HairBun(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#3A2B22");
  double r = hd.w * 0.17;
  // The bun's centre is 0.55 r above the head and its half height 0.9 r, so it dips into the cap
  // and becomes one mass with it. The tie is painted later over the join.
  std::vector<PathFn> parts{Poly(Cap(hd, 1.06, hd.Y(0.02))), Ellipse(hd.cx, hd.Top() - r * 0.55, r, r * 0.9)};
  DrawHairMass(cr, c, parts, Window(hd, p, "part"), Strands(hd, 3, hd.Top() + 20, hd.Top() + 70, 0.25));
  DrawShaded(cr, RoundRect(hd.cx - r * 0.55, hd.Top() + r * 0.15, r * 1.1, r * 0.3, r * 0.15),
             p.Col("tie", "#F25C78"), {.outline = 3});
}

void HairPigtails(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#E3A23B");
  double vol = 1.06, hw = hd.HalfWidthAt(hd.Y(-0.05), vol);
  std::vector<PathFn> parts{Poly(Cap(hd, vol, hd.Y(0.0)))};
  for (int side = -1; side <= 1; side += 2) {
    // The tail's centre is 0.1 of the head width outside the cap and its half width is 0.13, so
    // its inner edge overlaps the cap. The tie covers that place and must come after the mass.
    Pts tail = Transform(EllipsePts(0, 0, hd.w * 0.13, hd.h * 0.2, 60), hd.cx + side * (hw + hd.w * 0.1),
                         hd.Y(0.05), side * -25);
    parts.push_back(Poly(tail));
  }
  DrawHairMass(cr, c, parts, Window(hd, p, "bangs"), Strands(hd, 4, hd.Top() + 20, hd.Top() + 70, 0.28));
  for (int side = -1; side <= 1; side += 2)
    DrawShaded(cr, Ellipse(hd.cx + side * (hw + hd.w * 0.01), hd.Y(-0.12), 14, 14), p.Col("tie", "#5BC0EB"),
               {.outline = 3, .gloss = true});
}

void HairPonytail(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#4A2C1D");
  int dir = p.Num("dir", 1) >= 0 ? 1 : -1;
  double hw = hd.HalfWidthAt(hd.Y(-0.2), 1.06);
  std::vector<PathFn> parts{Poly(Cap(hd, 1.06, hd.Y(0.02)))};
  // The tail leaves the cap high on the side given by dir, swings out to its lowest point at 0.42
  // and returns along a narrower curve to the cap. As part of the same mass it shares the colour
  // and outline.
  Pts tail = {{hd.cx + dir * hw * 0.8, hd.Y(-0.35)}};
  Append(tail,
         Bezier(tail[0], {hd.cx + dir * hw * 1.7, hd.Y(-0.4)}, {hd.cx + dir * hw * 1.6, hd.Y(0.2)},
                {hd.cx + dir * hw * 1.25, hd.Y(0.42)}),
         false);
  Append(tail,
         Bezier({hd.cx + dir * hw * 1.25, hd.Y(0.42)}, {hd.cx + dir * hw * 1.35, hd.Y(0.05)},
                {hd.cx + dir * hw * 1.2, hd.Y(-0.15)}, {hd.cx + dir * hw * 0.95, hd.Y(-0.2)}),
         false);
  parts.push_back(Poly(tail));
  DrawHairMass(cr, c, parts, Window(hd, p, "side"), Strands(hd, 3, hd.Top() + 20, hd.Top() + 70, 0.25));
  DrawShaded(cr, Ellipse(hd.cx + dir * hw * 1.02, hd.Y(-0.3), 15, 15), p.Col("tie", "#FF7AA2"),
             {.outline = 3});
}

void HairMohawk(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#E0457B");
  Pts crest;
  int spikes = 5;
  double top = hd.Top();
  // Eleven points, of which the five odd ones are tips and the even ones the notches between. The
  // middle tip rises 0.28 of the head height above its base, and the base drops by up to 18 pixels
  // towards the ends to follow the round crown.
  for (int i = 0; i <= spikes * 2; ++i) {
    double u = double(i) / (spikes * 2);
    double x = hd.cx - hd.w * 0.1 + u * hd.w * 0.2;
    double base = top + 30 + (1 - std::sin(u * kPi)) * 18;
    double y = (i % 2) ? base - hd.h * (0.22 + 0.06 * std::sin(u * kPi)) : base - hd.h * 0.04;
    // Tips lean away from the middle, by 24 pixels at the outermost ones, so the crest fans out.
    crest.push_back({x + (i % 2 ? (u - 0.5) * 60 : 0), y});
  }
  crest.push_back({hd.cx + hd.w * 0.08, top + 60});
  crest.push_back({hd.cx - hd.w * 0.08, top + 60});
  DrawShaded(cr, Poly(crest), c, {.light = 0.25});
}

void HairBald(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#9A9AA5");
  // A fluffy band hugging each side of the head above the ear, thickest in its middle.
  std::vector<PathFn> parts;
  for (int side = -1; side <= 1; side += 2) {
    Pts band;
    int n = 60;
    // The right band starts slightly below the side of the head and climbs to -0.85 radians; the
    // left one mirrors that about pi.
    double t0 = side > 0 ? 0.08 : kPi - 0.08, t1 = side > 0 ? -0.85 : kPi + 0.85;
    for (int i = 0; i <= n; ++i) {
      double u = double(i) / n, t = t0 + (t1 - t0) * u, w = std::sin(kPi * u);
      band.push_back(hd.At(t, 1 + (0.075 + 0.03 * std::abs(std::sin(u * kPi * 4))) * w));
    }
    // Returns along the inner edge in reverse order, which makes the two runs one closed band.
    // Both sines vanish at the ends, so the edges meet on the outline; in the middle the band
    // spans from 0.95 to 1.075 of it.
    for (int i = n; i >= 0; --i) {
      double u = double(i) / n, t = t0 + (t1 - t0) * u;
      band.push_back(hd.At(t, 1 - 0.05 * std::sin(kPi * u)));
    }
    parts.push_back(Poly(band));
  }
  DrawShaded(cr, parts, c, {.light = 0.25});
  for (int side = -1; side <= 1; side += 2)
    for (int i = 0; i < 3; ++i) {
      double t = side > 0 ? -0.2 - i * 0.22 : kPi + 0.2 + i * 0.22;
      P a = hd.At(t, 1.0), b = hd.At(t - side * 0.08, 1.05);
      StrokeInk(cr, {a, b}, 3, WithAlpha(Lighten(c, 0.35), 0.8));
    }
  // A shine on the bald crown.
  SoftSpot(cr, hd.X(-0.1), hd.Y(-0.36), hd.w * 0.12, hd.h * 0.05, WithAlpha(kWhite, 0.55));
  if (p.Num("tuft", 0) > 0)
    StrokeInk(cr, Quad({hd.cx, hd.Top() + 4}, {hd.cx + 10, hd.Top() - 30}, {hd.cx + 30, hd.Top() - 26}), 5,
              OutlineOf(c));
}

void HairQuiff(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#1F1A24");
  std::vector<PathFn> parts{Poly(Cap(hd, 1.06, hd.Y(0.02)))};
  // A second lump starts at the left of the forehead, rises above the crown and comes down on the
  // right, leaning that way. It joins the cap in one mass, so the opening trims its lower end
  // together with the fringe.
  Pts q = {{hd.X(-0.38), hd.Y(-0.28)}};
  Append(q,
         Bezier(q[0], {hd.X(-0.4), hd.Top() - 70}, {hd.X(0.35), hd.Top() - 90}, {hd.X(0.45), hd.Top() - 10}),
         false);
  Append(q, Quad({hd.X(0.45), hd.Top() - 10}, {hd.X(0.2), hd.Top() + 10}, {hd.X(0.2), hd.Y(-0.3)}), false);
  parts.push_back(Poly(q));
  DrawHairMass(cr, c, parts, Window(hd, p, "arch"),
               {Quad({hd.X(-0.25), hd.Top() - 20}, {hd.X(0.05), hd.Top() - 70}, {hd.X(0.35), hd.Top() - 30}),
                Quad({hd.X(-0.2), hd.Top() + 5}, {hd.X(0.05), hd.Top() - 40}, {hd.X(0.3), hd.Top() - 5})});
}

void HairMane(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#C9772B");
  Pts mass;
  // The whole number of spikes makes the wave close where the turn ends. The radius goes from 1.18
  // between spikes to 1.34 at the tips.
  int n = 480, spikes = int(p.Num("spikes", 14));
  for (int i = 0; i < n; ++i) {
    double t = 2 * kPi * i / n;
    double ph = t / (2 * kPi) * spikes;
    double tri = 1 - 2 * std::abs(ph - std::floor(ph) - 0.5);
    mass.push_back(hd.At(t, 1.18 + 0.16 * tri));
  }
  // The opening is nearly the entire head and not a hairline window, so a ring of hair is left
  // around the face and no fringe. Strands would mostly fall into the hole, and none are passed.
  DrawHairMass(cr, c, {Poly(mass)}, hd.Outline(0.98, 360), {});
}

void HairTuft(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#7B4FB5");
  Pts t;
  double top = hd.Top();
  // The second number counts from the crown at -0.5, so the middle spike at -0.28 stands 0.28 of
  // the head height above the head. Notches lie 8 pixels and the two ends 40 pixels below the top,
  // which roots the tuft in the head.
  const double spikes[][2] = {{-0.14, -0.1}, {-0.07, -0.22}, {0.0, -0.28}, {0.08, -0.2}, {0.15, -0.08}};
  t.push_back({hd.X(-0.2), top + 40});
  for (int i = 0; i < 5; ++i) {
    t.push_back({hd.X(spikes[i][0]), hd.Y(-0.5 + spikes[i][1])});
    if (i < 4) t.push_back({hd.X((spikes[i][0] + spikes[i + 1][0]) / 2), top + 8});
  }
  t.push_back({hd.X(0.2), top + 40});
  DrawShaded(cr, Poly(t), c, {.light = 0.25});
}

// ---------------------------------------------------------------- hats

void HatCap(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#E84A5F");
  // The half width is 0.56 of the head, more than its own half, so the cap also encloses hair of
  // moderate volume. Size widens the hat but leaves its height alone.
  double top = hd.Top(), W = hd.w * 0.56 * p.Num("size", 1);
  double base = top + hd.h * 0.2;
  int dir = p.Num("dir", 1) >= 0 ? 1 : -1;
  // The upper half of an ellipse whose centre is 0.2 of the head height below the crown and whose
  // height is 0.3, so the dome clears the head by 0.1.
  Pts dome = EllipsePts(hd.cx, base, W, hd.h * 0.3, 60, kPi, 2 * kPi);
  DrawShaded(cr, Poly(dome), c, {.gloss = true, .glossAlpha = 0.25});
  Pts brim = Bezier({hd.cx - W * 0.85 * dir, base}, {hd.cx - W * 0.2 * dir, base + 34},
                    {hd.cx + W * 1.2 * dir, base + 40}, {hd.cx + W * 1.45 * dir, base + 6});
  Append(brim, Quad({hd.cx + W * 1.45 * dir, base + 6}, {hd.cx + W * 0.5 * dir, base - 16},
                    {hd.cx - W * 0.85 * dir, base}));
  DrawShaded(cr, Poly(brim), Darken(c, 0.12), {.light = 0.15});
  StrokeInk(cr,
            Quad({hd.cx, base - hd.h * 0.3}, {hd.cx - W * 0.15, base - hd.h * 0.12}, {hd.cx - W * 0.1, base}),
            3, Darken(c, 0.35));
  DrawShaded(cr, Ellipse(hd.cx, base - hd.h * 0.3, 12, 8), Darken(c, 0.1), {.outline = 3});
  // The key's presence switches the badge on, and its value is the colour. Something other than a
  // string, such as true, still shows it, in the default yellow.
  if (p.Has("badge"))
    DrawShaded(cr, Poly(Star(hd.cx + W * 0.3, base - hd.h * 0.14, 28, 12, 5)), p.Col("badge", "#FFD23F"),
               {.outline = 3});
}

void HatBeanie(cairo_t* cr, const Head& hd, const Params& p) {
  // The band colour derives from the hat colour unless it is given, and the pompom's does
  // likewise, so setting one colour is enough for a matching hat.
  Color c = p.Col("color", "#4E9F8D"), band = p.Col("band", Darken(c, 0.15));
  double top = hd.Top(), W = hd.w * 0.56;
  double base = top + hd.h * 0.22;
  DrawShaded(cr, Poly(EllipsePts(hd.cx, base, W * 0.96, hd.h * 0.36, 60, kPi, 2 * kPi)), c);
  for (int i = -2; i <= 2; ++i)
    StrokeInk(cr,
              Quad({hd.cx + i * W * 0.3, base - 4}, {hd.cx + i * W * 0.25, base - hd.h * 0.2},
                   {hd.cx + i * W * 0.1, base - hd.h * 0.33}),
              3, Darken(c, 0.25));
  DrawShaded(cr, RoundRect(hd.cx - W * 1.02, base - 24, W * 2.04, 56, 26), band);
  for (int i = -6; i <= 6; ++i)
    StrokeInk(cr, {{hd.cx + i * W * 0.15, base - 14}, {hd.cx + i * W * 0.15, base + 22}}, 3,
              Darken(band, 0.25));
  double pr = hd.w * 0.08;
  Pts pom;
  for (int i = 0; i < 120; ++i) {
    double t = 2 * kPi * i / 120;
    // The absolute sine of 6 t has twelve humps per turn, giving the pompom its scalloped edge.
    // The factor must stay whole for the ring to close.
    double r = pr * (1 + 0.12 * std::abs(std::sin(t * 6)));
    pom.push_back({hd.cx + r * std::cos(t), base - hd.h * 0.36 - pr * 0.5 + r * std::sin(t)});
  }
  DrawShaded(cr, Poly(pom), p.Col("pompom", Lighten(c, 0.5)));
}

void HatTop(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#2D2A3E");
  // Here top is the level of the brim, 0.12 of the head height below the crown, and the hat rises
  // by H from it. The brim is painted last to hide the lower edge of the cylinder.
  double top = hd.Top() + hd.h * 0.12, W = hd.w * 0.36, H = hd.h * 0.42;
  DrawShaded(cr, RoundRect(hd.cx - W, top - H, W * 2, H, 18), c, {.gloss = true, .glossAlpha = 0.2});
  DrawShaded(cr, RoundRect(hd.cx - W, top - H * 0.32, W * 2, H * 0.22, 4), p.Col("band", "#C0392B"),
             {.outline = 3});
  DrawShaded(cr, Ellipse(hd.cx, top, W * 1.6, 24), Darken(c, 0.05), {.light = 0.15});
}

void HatCrown(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#F5C542");
  double base = hd.Top() + hd.h * 0.1, W = hd.w * 0.3, H = hd.h * 0.22;
  Pts cr2 = {{hd.cx - W, base},       {hd.cx - W * 1.1, base - H},        {hd.cx - W * 0.5, base - H * 0.45},
             {hd.cx, base - H * 1.2}, {hd.cx + W * 0.5, base - H * 0.45}, {hd.cx + W * 1.1, base - H},
             {hd.cx + W, base}};
  DrawShaded(cr, Poly(cr2), c, {.light = 0.3, .gloss = true, .glossAlpha = 0.5});
  // The positions repeat the three high points of the crown shape, so a change to those points has
  // to be made here too. The gem key sets the middle stone only.
  for (P q : {P{hd.cx - W * 1.1, base - H}, P{hd.cx, base - H * 1.2}, P{hd.cx + W * 1.1, base - H}})
    DrawShaded(cr, Ellipse(q.x, q.y, 11, 11), c, {.outline = 3, .gloss = true});
  DrawShaded(cr, Ellipse(hd.cx, base - H * 0.3, 14, 16), p.Col("gem", "#E0457B"),
             {.outline = 3, .gloss = true});
  DrawShaded(cr, Ellipse(hd.cx - W * 0.6, base - H * 0.22, 10, 10), Hex("#3FA7D6"),
             {.outline = 3, .gloss = true});
  DrawShaded(cr, Ellipse(hd.cx + W * 0.6, base - H * 0.22, 10, 10), Hex("#59CD90"),
             {.outline = 3, .gloss = true});
}

void HatParty(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#7A5CFA"), s = p.Col("stripe", "#FFD23F");
  double base = hd.Top() + hd.h * 0.08, W = hd.w * 0.2, H = hd.h * 0.42;
  double tilt = p.Num("tilt", 12);
  // The cone stands on the origin, so the tilt turns it about the middle of its base and the hat
  // stays seated. Everything else on the hat uses the same offset and angle.
  Pts cone = Transform({{-W, 0}, {0, -H}, {W, 0}}, hd.cx + hd.w * 0.08, base, tilt);
  Pts coneR = Transform(Quad({-W, 0}, {0, 12}, {W, 0}), hd.cx + hd.w * 0.08, base, tilt);
  Pts shape = {cone[0], cone[1], cone[2]};
  // The base curve was built from left to right, but the outline arrives at the right corner, so
  // it is added in reverse. Otherwise the shape would cross itself.
  Append(shape, Pts(coneR.rbegin(), coneR.rend()));
  DrawShaded(cr, Poly(shape), c, {.light = 0.25});
  cairo_save(cr);
  Poly(shape)(cr);
  cairo_clip(cr);
  for (int i = 0; i < 4; ++i) {
    // Stripes lie at 0.12, 0.36, 0.60 and 0.84 of the height. They are 1.2 times as wide as the
    // base and slanted; the clip cuts them to the cone.
    double y = -H * (0.12 + i * 0.24);
    Pts st = Transform({{-W * 1.2, y + 16}, {W * 1.2, y - 14}, {W * 1.2, y - 34}, {-W * 1.2, y - 4}},
                       hd.cx + hd.w * 0.08, base, tilt);
    FillStroke(cr, Poly(st), s, 0);
  }
  cairo_restore(cr);
  // The cone's second point after the transform, so the pompom follows the tilt without further
  // calculation.
  P tip = cone[1];
  Pts pom;
  for (int i = 0; i < 80; ++i) {
    double t = 2 * kPi * i / 80, r = 20 * (1 + 0.15 * std::abs(std::sin(t * 5)));
    pom.push_back({tip.x + r * std::cos(t), tip.y + r * std::sin(t)});
  }
  DrawShaded(cr, Poly(pom), p.Col("pompom", "#FF6F91"));
}

void HatCowboy(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#B9763F");
  double base = hd.Top() + hd.h * 0.15, W = hd.w * 0.4, H = hd.h * 0.3;
  Pts crown = Bezier({hd.cx - W, base}, {hd.cx - W * 1.05, base - H}, {hd.cx - W * 0.4, base - H * 1.1},
                     {hd.cx, base - H * 0.85});
  Append(crown, Bezier({hd.cx, base - H * 0.85}, {hd.cx + W * 0.4, base - H * 1.1},
                       {hd.cx + W * 1.05, base - H}, {hd.cx + W, base}));
  DrawShaded(cr, Poly(crown), c, {.gloss = true, .glossAlpha = 0.2});
  DrawShaded(cr, RoundRect(hd.cx - W * 0.98, base - H * 0.3, W * 1.96, H * 0.22, 6), p.Col("band", "#5A3A22"),
             {.outline = 3});
  // The brim's ends turn up 40 pixels above the base. In the middle its lower edge sags 12.5
  // pixels and its upper edge stays 11.5 above, a band 24 pixels thick. It is painted last and
  // covers the bottom of the crown.
  Pts brim = Bezier({hd.cx - W * 2, base - 40}, {hd.cx - W * 1.6, base + 30}, {hd.cx + W * 1.6, base + 30},
                    {hd.cx + W * 2, base - 40});
  Append(brim, Bezier({hd.cx + W * 2, base - 40}, {hd.cx + W * 1.5, base - 2}, {hd.cx - W * 1.5, base - 2},
                      {hd.cx - W * 2, base - 40}));
  DrawShaded(cr, Poly(brim), Darken(c, 0.08), {.light = 0.18});
}

void HatBow(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#FF5C8A");
  int dir = p.Num("dir", 1) >= 0 ? 1 : -1;
  // The bx value is a distance from the middle and dir chooses the side, so the bow can change
  // sides without a new position.
  double bx = hd.X(dir * p.Num("bx", 0.26)), by = hd.Y(p.Num("by", -0.43)),
         r = hd.w * 0.11 * p.Num("size", 1);
  for (int side = -1; side <= 1; side += 2) {
    Pts loop = {{bx, by}};
    Append(loop,
           Bezier({bx, by}, {bx + side * r * 0.6, by - r * 1.1}, {bx + side * r * 1.5, by - r * 0.8},
                  {bx + side * r * 1.3, by}),
           false);
    Append(loop,
           Bezier({bx + side * r * 1.3, by}, {bx + side * r * 1.5, by + r * 0.8},
                  {bx + side * r * 0.6, by + r * 1.1}, {bx, by}),
           false);
    DrawShaded(cr, Poly(loop), c, {.light = 0.25, .gloss = true});
  }
  // The knot follows the loops because both of them start at its centre and their points have to
  // be hidden.
  DrawShaded(cr, Ellipse(bx, by, r * 0.35, r * 0.42), Darken(c, 0.1), {.light = 0.2});
  if (p.Num("dots", 1) > 0)
    for (P q : {P{bx - r * 0.8, by - r * 0.3}, P{bx + r * 0.9, by + r * 0.25}, P{bx - r * 0.7, by + r * 0.45},
                P{bx + r * 0.75, by - r * 0.45}})
      FillStroke(cr, Ellipse(q.x, q.y, 5, 5), kWhite, 0);
}

void HatChef(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#FFFFFF");
  double base = hd.Top() + hd.h * 0.12, W = hd.w * 0.34;
  // The three puffs and the band are passed as one list and shaded together as a single hat. The
  // band reaches down past the puffs, to 0.03 of the head height below the base level.
  std::vector<PathFn> puff{Ellipse(hd.cx - W * 0.55, base - hd.h * 0.25, W * 0.6, W * 0.55),
                           Ellipse(hd.cx + W * 0.55, base - hd.h * 0.25, W * 0.6, W * 0.55),
                           Ellipse(hd.cx, base - hd.h * 0.36, W * 0.7, W * 0.6),
                           RoundRect(hd.cx - W, base - hd.h * 0.22, W * 2, hd.h * 0.25, 10)};
  DrawShaded(cr, puff, c, {.light = 0.12, .outlineColor = Hex("#8C8AA0")});
  StrokeInk(cr, {{hd.cx - W * 0.95, base - hd.h * 0.04}, {hd.cx + W * 0.95, base - hd.h * 0.04}}, 3,
            Hex("#C8C6D6"));
}

// ---------------------------------------------------------------- glasses

void GlassesFrame(cairo_t* cr, const Head& hd, const Params& p, const std::string& shape) {
  // All frames but the monocle come through here; shape picks the lens, and a name without a
  // branch gets a round one. The "sun" shape also changes the default colour, the tint, the glare
  // and the rim width.
  auto a = At(hd, p, 0.0);
  double sp = Spacing(hd, p), R = hd.w * 0.105 * a.s;
  Color c = p.Col("color", shape == "sun" ? "#1F1F2B" : "#C0392B");
  Color tint = shape == "sun" ? Hex("#2B2F45F0") : WithAlpha(Hex("#D9F1FF"), 0.25);
  double glare = shape == "sun" ? 0.28 : 0.45;
  // Called anew for each lens, so tint and rim are built from the same outline and cannot drift
  // apart.
  auto lens = [&](double ex) -> PathFn {
    if (shape == "square") return RoundRect(ex - R * 1.05, a.y - R * 0.75, R * 2.1, R * 1.5, R * 0.35);
    if (shape == "sun") {
      Pts l = Bezier({ex - R * 1.1, a.y - R * 0.6}, {ex - R * 1.2, a.y + R * 0.8},
                     {ex + R * 0.9, a.y + R * 1.0}, {ex + R * 1.1, a.y - R * 0.5});
      Append(l, Quad({ex + R * 1.1, a.y - R * 0.5}, {ex, a.y - R * 0.8}, {ex - R * 1.1, a.y - R * 0.6}));
      return Poly(l);
    }
    if (shape == "star") return Poly(Star(ex, a.y, R * 1.3, R * 0.7, 5));
    if (shape == "heart") {
      Pts l = Bezier({ex, a.y + R * 0.95}, {ex - R * 1.6, a.y - R * 0.1}, {ex - R * 0.8, a.y - R * 1.3},
                     {ex, a.y - R * 0.45});
      Append(l, Bezier({ex, a.y - R * 0.45}, {ex + R * 0.8, a.y - R * 1.3}, {ex + R * 1.6, a.y - R * 0.1},
                       {ex, a.y + R * 0.95}));
      return Poly(l);
    }
    return Ellipse(ex, a.y, R, R);
  };
  for (int side = -1; side <= 1; side += 2) {
    double ex = a.x + side * sp;
    double hw = hd.HalfWidthAt(a.y);
    // The arms are drawn before the lenses, whose rims then cover the inner ends. They run to 4
    // pixels beyond the head edge at that height. Two strokes of 10 and 5 pixels leave an outline
    // of 2.5 on each side.
    StrokeInk(cr, {{ex + side * R * 1.0, a.y - R * 0.3}, {hd.cx + side * (hw + 4), a.y - R * 0.1}}, 10,
              OutlineOf(c));
    StrokeInk(cr, {{ex + side * R * 1.0, a.y - R * 0.3}, {hd.cx + side * (hw + 4), a.y - R * 0.1}}, 5, c);
  }
  for (int side = -1; side <= 1; side += 2) {
    Lens(cr, lens(a.x + side * sp), tint, glare);
    Ring(cr, lens(a.x + side * sp), shape == "sun" ? 7 : 9, c);
  }
  // The bridge starts at 0.95 R, just inside the rims. With 88 pixels of spacing and R = 46.2 it
  // spans about 44 pixels to either side of the middle. It comes after the lenses so that it lies
  // over the rims.
  Pts bridge =
      Quad({a.x - sp + R * 0.95, a.y - R * 0.2}, {a.x, a.y - R * 0.55}, {a.x + sp - R * 0.95, a.y - R * 0.2});
  StrokeInk(cr, bridge, 12, OutlineOf(c));
  StrokeInk(cr, bridge, 6, c);
}

void GlassesMonocle(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.0);
  // The lens sits over the eye on the right of the canvas, at the same default spacing as most
  // eyes. Eyes with another spacing need the same value here.
  double ex = a.x + Spacing(hd, p), R = hd.w * 0.1 * a.s;
  Color c = p.Col("color", "#D4A72C");
  Lens(cr, Ellipse(ex, a.y, R, R), WithAlpha(Hex("#D9F1FF"), 0.25), 0.45);
  Ring(cr, Ellipse(ex, a.y, R, R), 8, c);
  Pts chain =
      Quad({ex + R * 0.5, a.y + R * 0.9}, {ex + R * 1.2, a.y + R * 3.0}, {ex + R * 0.2, a.y + R * 4.2}, 20);
  // Uses every second point of the curve, which leaves space between the chain's beads.
  for (size_t i = 0; i < chain.size(); i += 2)
    FillStroke(cr, Ellipse(chain[i].x, chain[i].y, 4, 4), c, 1.5, OutlineOf(c));
}

// ---------------------------------------------------------------- facial hair

void MoustacheHandlebar(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.2);
  double L = hd.w * 0.2 * a.s;
  Color c = p.Col("color", "#4A2C1D");
  std::vector<PathFn> parts;
  for (int side = -1; side <= 1; side += 2) {
    Pts spine = Bezier({a.x, a.y - 4}, {a.x + side * L * 0.5, a.y - L * 0.2},
                       {a.x + side * L * 0.9, a.y + L * 0.25}, {a.x + side * L * 1.05, a.y - L * 0.2}, 30);
    Append(spine, Quad({a.x + side * L * 1.05, a.y - L * 0.2}, {a.x + side * L * 1.1, a.y - L * 0.45},
                       {a.x + side * L * 0.9, a.y - L * 0.4}, 10));
    parts.push_back(Poly(Ribbon(spine, [&](double u) {
      // Swells from about 12 pixels at the middle of the face to 31 at u = 0.38 and ends in a 3
      // pixel tip, for L = 88. The min holds the angle at pi: beyond it the sine is negative, and
      // a negative base with the exponent 0.8 gives NaN.
      return L * 0.32 * std::pow(std::sin(kPi * std::min(1.0, u * 1.1 + 0.08)), 0.8) + 3;
    })));
  }
  DrawShaded(cr, parts, c, {.outline = 3.5, .light = 0.25});
}

void MoustacheChevron(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.2);
  double L = hd.w * 0.16 * a.s;
  Color c = p.Col("color", "#3B2A22");
  // Four curves go round from the middle of the top edge: left side, lower left, lower right,
  // right side. The right half repeats the left with opposite signs, so edits belong in both.
  Pts m = Bezier({a.x, a.y - L * 0.28}, {a.x - L * 0.6, a.y - L * 0.45}, {a.x - L * 1.1, a.y - L * 0.1},
                 {a.x - L * 1.05, a.y + L * 0.35});
  Append(m, Quad({a.x - L * 1.05, a.y + L * 0.35}, {a.x - L * 0.5, a.y + L * 0.05}, {a.x, a.y + L * 0.12}));
  Append(m, Quad({a.x, a.y + L * 0.12}, {a.x + L * 0.5, a.y + L * 0.05}, {a.x + L * 1.05, a.y + L * 0.35}));
  Append(m, Bezier({a.x + L * 1.05, a.y + L * 0.35}, {a.x + L * 1.1, a.y - L * 0.1},
                   {a.x + L * 0.6, a.y - L * 0.45}, {a.x, a.y - L * 0.28}));
  DrawShaded(cr, Poly(m), c, {.outline = 3.5, .light = 0.25});
  for (int i = -3; i <= 3; ++i)
    StrokeInk(cr, {{a.x + i * L * 0.25, a.y - L * 0.15}, {a.x + i * L * 0.3, a.y + L * 0.05}}, 2.5,
              Lighten(c, 0.2));
}

void BeardFull(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#5A3A22");
  // The beard runs from the sideburns down around the jaw; its upper edge dips under the nose like a
  // cheek line, and the mouth shows through a hole.
  double side = hd.Y(p.Num("side", -0.02)), mid = hd.Y(p.Num("mid", 0.18));
  // The half width is taken at sideburn height, so the upper edge built below ends where the outer
  // edge was cut off.
  double hw = hd.HalfWidthAt(side) * 0.99;
  Pts shape;
  for (int i = 0; i <= 240; ++i) {
    // Walks the lower outline from right to left, starting a little above the side on both ends.
    // The scale moves between 1.04 and 1.07, which gives the jaw a curly edge outside the skin;
    // points above the sideburns are dropped.
    double t = -0.06 + (kPi + 0.12) * i / 240;
    double k = 1.04 + 0.03 * std::abs(std::sin(t * 11));
    P q = hd.At(t, k);
    if (q.y >= side) shape.push_back(q);
  }
  for (int i = 0; i <= 60; ++i) {
    double u = -1 + 2.0 * i / 60;
    // Runs back from left to right: at both ends the edge is at side, in the middle at mid, by
    // default from -0.02 to 0.18. The exponent keeps it low across the cheeks and lets it climb
    // near the ears.
    shape.push_back({hd.cx + u * hw, mid + (side - mid) * std::pow(std::abs(u), 1.7)});
  }
  // The hole does not know where the mouth really is. The default 0.28 agrees with several mouths,
  // but a mouth placed elsewhere needs the same value in mouthY to stay visible.
  double my = hd.Y(p.Num("mouthY", 0.28));
  Pts window = EllipsePts(hd.cx, my, hd.w * 0.15, hd.h * 0.07, 60);
  std::vector<Pts> curls;
  for (int row = 0; row < 3; ++row)
    for (int col = -3; col <= 3; ++col) {
      // Odd rows shift by 0.05 of the head width, so the curls interlock. The grid may go past the
      // beard, since DrawHairMass clips strands to the mass.
      double x = hd.cx + col * hd.w * 0.11 + (row % 2) * hd.w * 0.05, y = hd.Y(0.16 + row * 0.1);
      curls.push_back(EllipsePts(x, y, 12, 9, 12, kPi * 0.1, kPi * 0.9));
    }
  DrawHairMass(cr, c, {Poly(shape)}, window, curls);
}

void BeardGoatee(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#3B2A22");
  // Hangs on the real lowest point of the head instead of an anchor, so it follows a lumpy chin.
  // It starts 0.11 of the head height above that point and ends 0.1 below it.
  double by = hd.Bottom(), hw = hd.w * 0.09;
  Pts g = Quad({hd.cx - hw, by - hd.h * 0.11}, {hd.cx, by - hd.h * 0.13}, {hd.cx + hw, by - hd.h * 0.11});
  Append(g, Quad({hd.cx + hw, by - hd.h * 0.11}, {hd.cx + hw * 0.8, by + hd.h * 0.04},
                 {hd.cx, by + hd.h * 0.1}));
  Append(g, Quad({hd.cx, by + hd.h * 0.1}, {hd.cx - hw * 0.8, by + hd.h * 0.04},
                 {hd.cx - hw, by - hd.h * 0.11}));
  DrawShaded(cr, Poly(g), c, {.outline = 3.5});
}

// ---------------------------------------------------------------- small extras

void Freckles(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.13);
  double sp = Spacing(hd, p, 0.22);
  Color c = p.Col("color", Darken(hd.skin, 0.35));
  const double dots[][3] = {{-0.5, -0.4, 6},    {0.1, -0.55, 5}, {0.55, -0.2, 6},
                            {-0.25, 0.15, 5.5}, {0.3, 0.3, 4.5}, {-0.6, 0.35, 4}};
  for (int side = -1; side <= 1; side += 2)
    for (auto& d : dots)
      FillStroke(cr, Ellipse(a.x + side * sp + side * d[0] * 40, a.y + d[1] * 40, d[2], d[2] * 0.85),
                 WithAlpha(c, 0.9), 0);
}

// The soft spot is translucent and tints whatever is already there, so it belongs after the head.
// The three short strokes per cheek appear only with lines above 0.
void Blush(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.16);
  double sp = Spacing(hd, p, 0.27), r = hd.w * 0.07 * a.s;
  Color c = p.Col("color", "#FF7B8A");
  for (int side = -1; side <= 1; side += 2) {
    SoftSpot(cr, a.x + side * sp, a.y, r * 1.25, r * 0.8, WithAlpha(c, 0.55));
    if (p.Num("lines", 0) > 0)
      for (int i = -1; i <= 1; ++i)
        StrokeInk(cr, {{a.x + side * sp + i * 12 - 4, a.y + 6}, {a.x + side * sp + i * 12 + 4, a.y - 6}}, 3,
                  WithAlpha(Darken(c, 0.2), 0.7));
  }
}

void Earrings(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#F5C542");
  std::string style = p.Str("style", "hoop");
  for (int side = -1; side <= 1; side += 2) {
    P e = hd.EarAnchor(side);
    if (style == "hoop") {
      // The hoop's centre is 20 pixels below the ear anchor and its half height is 20, so its top
      // touches the lobe. Any style other than "hoop" or "drop" ends up as a stud.
      Ring(cr, Ellipse(e.x, e.y + 20, 17, 20), 5, c);
    } else if (style == "drop") {
      FillStroke(cr, Ellipse(e.x, e.y + 2, 5, 5), c, 2, OutlineOf(c));
      Pts d = Quad({e.x, e.y + 4}, {e.x + 18, e.y + 34}, {e.x, e.y + 40});
      Append(d, Quad({e.x, e.y + 40}, {e.x - 18, e.y + 34}, {e.x, e.y + 4}));
      DrawShaded(cr, Poly(d), p.Col("gem", "#5BC0EB"), {.outline = 3, .gloss = true, .glossAlpha = 0.6});
    } else {
      DrawShaded(cr, Ellipse(e.x, e.y + 4, 9, 9), c, {.outline = 3, .gloss = true, .glossAlpha = 0.7});
    }
  }
}

void Mole(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.2, 0.17);
  FillStroke(cr, Ellipse(a.x, a.y, 6 * a.s, 6 * a.s), p.Col("color", "#4A2C2A"), 0);
}

void Bandaid(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.12, -0.22);
  double L = hd.w * 0.11;
  cairo_save(cr);
  cairo_translate(cr, a.x, a.y);
  // Moves and turns the coordinate system, so the plaster is written down level and around the
  // origin. The restore at the end is essential, or the parts that follow would be turned too.
  cairo_rotate(cr, p.Num("angle", -30) * kPi / 180);
  DrawShaded(cr, RoundRect(-L, -L * 0.32, L * 2, L * 0.64, L * 0.3), p.Col("color", "#F3C89B"),
             {.outline = 3});
  FillStroke(cr, RoundRect(-L * 0.35, -L * 0.24, L * 0.7, L * 0.48, 6), Hex("#E8B07E"), 0);
  for (int i = -1; i <= 1; i += 2)
    for (int j = -1; j <= 1; j += 2)
      FillStroke(cr, Ellipse(i * L * 0.15, j * L * 0.1, 2.5, 2.5), Hex("#C88C5C"), 0);
  cairo_restore(cr);
}

void Bowtie(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#D7263D");
  // The neck length belongs to the head's description, not to the bow's own. Its default of 60
  // must agree with the one in DrawBlank, or the bow leaves the neck when the key is missing. By
  // default it sits 33 pixels below the chin.
  double bx = hd.cx, by = hd.Bottom() + Params{hd.desc}.Num("neckLen", 60) * p.Num("at", 0.55),
         r = hd.w * 0.1;
  for (int side = -1; side <= 1; side += 2) {
    Pts w = {{bx, by}, {bx + side * r * 1.3, by - r * 0.7}};
    QuadTo(w, {bx + side * r * 1.45, by}, {bx + side * r * 1.3, by + r * 0.7});
    DrawShaded(cr, Poly(w), c, {.light = 0.25});
  }
  DrawShaded(cr, RoundRect(bx - r * 0.3, by - r * 0.35, r * 0.6, r * 0.7, 8), Darken(c, 0.1),
             {.outline = 3.5});
  if (p.Num("dots", 0) > 0)
    for (P q : {P{bx - r * 0.9, by - r * 0.2}, P{bx + r * 0.8, by + r * 0.25}, P{bx - r * 0.7, by + r * 0.35},
                P{bx + r, by - r * 0.3}})
      FillStroke(cr, Ellipse(q.x, q.y, 5, 5), kWhite, 0);
}

void Necklace(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#FFF4E6");
  // Both neck measures repeat the keys and defaults of DrawBlank and have to change with them. The
  // beads then hang around the neck and reach a little below the shirt's neckline.
  double nl = Params{hd.desc}.Num("neckLen", 60), nw = hd.w * Params{hd.desc}.Num("neckW", 0.34);
  double y = hd.Bottom() + nl - 8;
  Pts arc = Quad({hd.cx - nw * 0.75, y - 10}, {hd.cx, y + 60}, {hd.cx + nw * 0.75, y - 10}, 14);
  for (auto q : arc)
    DrawShaded(cr, Ellipse(q.x, q.y, 9, 9), c, {.outline = 2.5, .gloss = true, .glossAlpha = 0.8});
  if (p.Has("pendant"))
    DrawShaded(cr, Poly(Star(hd.cx, y + 42, 18, 8, 5)), p.Col("pendant", "#F5C542"), {.outline = 3});
}

void Flower(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#FF8FB1");
  // Unlike the other painters with this key, a missing dir means the left side here.
  int dir = p.Num("dir", -1) >= 0 ? 1 : -1;
  double fx = hd.X(dir * p.Num("fx", 0.34)), fy = hd.Y(p.Num("fy", -0.32)),
         r = hd.w * 0.055 * p.Num("size", 1);
  std::vector<PathFn> petals;
  for (int i = 0; i < 5; ++i) {
    // Subtracting pi/2 puts the first petal at the top. Neighbouring petals are 1.18 r apart with
    // a radius of 0.75 r each, so they overlap and leave no gap around the centre.
    double t = i * 2 * kPi / 5 - kPi / 2;
    petals.push_back(Ellipse(fx + std::cos(t) * r, fy + std::sin(t) * r, r * 0.75, r * 0.75));
  }
  DrawShaded(cr, petals, c, {.light = 0.25});
  DrawShaded(cr, Ellipse(fx, fy, r * 0.5, r * 0.5), p.Col("center", "#FFD23F"),
             {.outline = 3, .gloss = true});
}

void Scar(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, -0.3, 0.1);
  double L = hd.w * 0.14;
  Color c = p.Col("color", Darken(hd.skin, 0.4));
  StrokeInk(cr, Quad({a.x - L, a.y + 6}, {a.x, a.y - 8}, {a.x + L, a.y + 4}), 5, c);
  for (int i = -2; i <= 2; ++i) {
    // The cross strokes sit lower towards the ends, 4 pixels at the outermost, because the scar
    // itself arches up in the middle.
    double x = a.x + i * L * 0.4, y = a.y - 2 + std::abs(i) * 2;
    StrokeInk(cr, {{x - 4, y - 12}, {x + 4, y + 12}}, 4, c);
  }
}

void Sweat(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, -0.25, 0.36);
  // The drop is sized in pixels and scales with size only, not with the head.
  double r = 16 * a.s;
  Pts d = Quad({a.x, a.y - r * 2}, {a.x + r * 1.2, a.y}, {a.x, a.y + r});
  Append(d, Quad({a.x, a.y + r}, {a.x - r * 1.2, a.y}, {a.x, a.y - r * 2}));
  DrawShaded(cr, Poly(d), p.Col("color", "#7FD3F7"), {.outline = 3, .gloss = true, .glossAlpha = 0.7});
}

// ---------------------------------------------------------------- creature extras

void Horns(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#F3E6C8");
  double spread = p.Num("spread", 0.3), len = hd.h * 0.32 * p.Num("size", 1);
  for (int side = -1; side <= 1; side += 2) {
    double ax = hd.X(side * spread);
    // The same ellipse rule as for ears on top of the head: with spread 0.3 the root is at 0.8 of
    // the half height. It sinks 26 pixels into the head, and the max covers spreads beyond 0.5.
    double ay = hd.cy - hd.h / 2 * std::sqrt(std::max(0.0, 1 - Sq(2 * spread))) + 26;
    Pts hrn = {{ax - side * 26, ay + 6}};
    Append(hrn,
           Bezier({ax - side * 26, ay + 6}, {ax - side * 20, ay - len * 0.7},
                  {ax + side * 20, ay - len * 0.95}, {ax + side * len * 0.35, ay - len}),
           false);
    Append(hrn,
           Bezier({ax + side * len * 0.35, ay - len}, {ax + side * 8, ay - len * 0.55},
                  {ax + side * 28, ay - len * 0.2}, {ax + side * 26, ay + 4}),
           false);
    DrawShaded(cr, Poly(hrn), c, {.light = 0.3, .gloss = true});
    for (int i = 1; i <= 2; ++i)
      StrokeInk(cr,
                Quad({ax - side * 22 + side * i * 4, ay - len * 0.25 * i}, {ax, ay - len * 0.25 * i - 6},
                     {ax + side * 24 - side * i * 8, ay - len * 0.25 * i - 2}),
                3, Darken(c, 0.3));
  }
}

void Antennae(cairo_t* cr, const Head& hd, const Params& p) {
  Color stalk = p.Col("stalk", "#4B4B5C"), ball = p.Col("color", "#FF5C8A");
  double spread = p.Num("spread", 0.16), len = hd.h * 0.3 * p.Num("size", 1);
  int count = int(p.Num("count", 2));
  for (int i = 0; i < count; ++i) {
    // A single antenna gets side 0, which removes every sideways term below and makes it stand
    // straight in the middle; with two, the first goes left and the second right.
    double side = count == 1 ? 0 : (i == 0 ? -1 : 1);
    double ax = hd.X(side * spread), ay = hd.Top() + 14 + std::abs(side) * 6;
    P tip{ax + side * len * 0.45, ay - len};
    StrokeInk(cr, Quad({ax, ay}, {ax + side * 6, ay - len * 0.7}, tip), 11, OutlineOf(stalk));
    StrokeInk(cr, Quad({ax, ay}, {ax + side * 6, ay - len * 0.7}, tip), 6, stalk);
    SoftSpot(cr, tip.x, tip.y, 34, 34, WithAlpha(ball, 0.35));
    DrawShaded(cr, Ellipse(tip.x, tip.y, 18, 18), ball, {.light = 0.3, .gloss = true, .glossAlpha = 0.6});
  }
  // Only the single antenna gets a base plate, painted last to cover the foot of the stalk.
  if (count == 1) {
    double ax = hd.cx, ay = hd.Top() + 10;
    DrawShaded(cr, RoundRect(ax - 22, ay - 14, 44, 22, 8), Darken(stalk, 0.1), {.outline = 3});
  }
}

void Bolts(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#A9B4C2");
  double nw = hd.w * Params{hd.desc}.Num("neckW", 0.34);
  double y = hd.Bottom() + Params{hd.desc}.Num("neckLen", 60) * p.Num("at", 0.2);
  for (int side = -1; side <= 1; side += 2) {
    // The shaft is 32 pixels wide and its centre 14 outside the neck, so it overlaps the skin by 2
    // pixels and looks screwed in. Neck width and length use the same defaults as DrawBlank.
    double x = hd.cx + side * (nw / 2 + 14);
    DrawShaded(cr, RoundRect(x - 16, y - 9, 32, 18, 4), Darken(c, 0.1), {.outline = 3});
    DrawShaded(cr, RoundRect(x + side * 14 - 9, y - 17, 18, 34, 5), c, {.outline = 3, .gloss = true});
  }
}

void Stitches(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, -0.33, -0.05);
  double L = hd.w * 0.22;
  Color c = p.Col("color", "#3B2F3F");
  StrokeInk(cr, Quad({a.x - L, a.y - 6}, {a.x, a.y + 12}, {a.x + L, a.y - 10}), 5, c);
  for (int i = -3; i <= 3; ++i) {
    // The cross threads follow the sag of the seam: the outermost lie 7.5 pixels higher than the
    // middle one.
    double x = a.x + i * L * 0.28, y = a.y + 6 - std::abs(i) * 2.5;
    StrokeInk(cr, {{x, y - 13}, {x, y + 13}}, 4, c);
  }
}

void Whiskers(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.2);
  double L = hd.w * 0.28, sp = hd.w * 0.12;
  Color c = p.Col("color", "#3B2F3F");
  for (int side = -1; side <= 1; side += 2)
    for (int i = -1; i <= 1; ++i) {
      P s{a.x + side * sp, a.y + i * 14};
      // Whiskers start 14 pixels apart and end 30 apart, so they fan out. The extra 6 lifts all
      // the ends a little.
      P e{a.x + side * (sp + L), a.y + i * 30 - 6};
      StrokeInk(cr, Quad(s, {(s.x + e.x) / 2, (s.y + e.y) / 2 - 8}, e), 4, c);
    }
}

void Tusks(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.3);
  double sp = hd.w * 0.11, L = hd.h * 0.1 * a.s;
  Color c = p.Col("color", "#FFF7E0");
  for (int side = -1; side <= 1; side += 2) {
    double x = a.x + side * sp;
    // A tusk grows upwards from 6 pixels below the anchor, and its tip leans outwards by 8 pixels.
    // Painted after the mouth it seems to come from the lower lip.
    Pts t = {{x - 11, a.y + 6}};
    QuadTo(t, {x - 12, a.y - L * 0.6}, {x + side * 8, a.y - L});
    QuadTo(t, {x + 6, a.y - L * 0.4}, {x + 11, a.y + 6});
    DrawShaded(cr, Poly(t), c, {.outline = 3.5, .light = 0.2, .outlineColor = kInk});
  }
}

void Spots(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#F28BA0");
  const double spots[][3] = {
      {-0.3, -0.3, 0.05}, {0.32, -0.26, 0.04}, {0.36, 0.18, 0.035}, {-0.36, 0.2, 0.04}, {0.06, -0.4, 0.03}};
  for (auto& s : spots)
    DrawShaded(cr, Ellipse(hd.X(s[0]), hd.Y(s[1]), hd.w * s[2], hd.w * s[2] * 0.85), c, {.outline = 3});
}

void Tentacles(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", Darken(hd.skin, 0.08));
  double y0 = hd.Y(p.Num("y", 0.34));
  std::vector<PathFn> parts;
  int n = int(p.Num("count", 5));
  for (int i = 0; i < n; ++i) {
    double u = (i + 0.5) / n * 2 - 1;
    double x = hd.cx + u * hd.w * 0.24;
    // Outer tentacles are shorter. For five of them u is -0.8, -0.4, 0, 0.4 and 0.8; on a 470 high
    // head the middle one is 141 pixels long and the outer ones about 111. Tips swing alternately
    // right and left by 24 pixels.
    double len = hd.h * (0.3 - 0.08 * std::abs(u));
    Pts spine = Bezier({x, y0}, {x + 10, y0 + len * 0.4}, {x - u * 40 - 20, y0 + len * 0.7},
                       {x + u * 30 + (i % 2 ? 24 : -24), y0 + len}, 30);
    parts.push_back(Poly(Ribbon(spine, [](double v) { return 30 * (1 - 0.8 * v) + 4; })));
  }
  DrawShaded(cr, parts, c, {.light = 0.2});
  for (int i = 0; i < n; ++i) {
    // Repeats the placement of the first loop to find each tentacle again. It is a separate loop
    // because the suckers must lie on top of all the tentacles, which are shaded together.
    double u = (i + 0.5) / n * 2 - 1;
    double x = hd.cx + u * hd.w * 0.24;
    for (int k = 1; k <= 2; ++k)
      FillStroke(cr, Ellipse(x + 3 - k * u * 6, y0 + k * 28, 5, 4), Lighten(c, 0.4), 0);
  }
}

void CheekLights(cairo_t* cr, const Head& hd, const Params& p) {
  auto a = At(hd, p, 0.17);
  double sp = Spacing(hd, p, 0.3);
  Color c = p.Col("color", "#FF7B8A");
  for (int side = -1; side <= 1; side += 2) {
    // The wide translucent spot is painted before the lamp, so it shows as a glow around its rim.
    SoftSpot(cr, a.x + side * sp, a.y, 40, 30, WithAlpha(c, 0.4));
    DrawShaded(cr, Ellipse(a.x + side * sp, a.y, 18, 14), c,
               {.outline = 3, .gloss = true, .glossAlpha = 0.6});
  }
}

void Sprout(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#59CD90");
  // Starts 14 pixels inside the head, so the stem has no visible gap at its foot. Here x is a
  // fraction of the head width, while heights are in pixels.
  double x = hd.X(p.Num("x", 0.02)), y = hd.Top() + 14;
  StrokeInk(cr, Quad({x, y}, {x - 6, y - 40}, {x + 4, y - 70}), 11, OutlineOf(c));
  StrokeInk(cr, Quad({x, y}, {x - 6, y - 40}, {x + 4, y - 70}), 6, Darken(c, 0.1));
  for (int side = -1; side <= 1; side += 2) {
    Pts leaf = Quad({x + 2, y - 66}, {x + side * 30, y - 110}, {x + side * 70, y - 84});
    Append(leaf, Quad({x + side * 70, y - 84}, {x + side * 34, y - 56}, {x + 2, y - 66}));
    DrawShaded(cr, Poly(leaf), c, {.light = 0.25, .gloss = true});
    StrokeInk(cr, Quad({x + side * 6, y - 68}, {x + side * 30, y - 82}, {x + side * 58, y - 82}), 3,
              Darken(c, 0.3));
  }
}

void Gills(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", Darken(hd.skin, 0.3));
  for (int side = -1; side <= 1; side += 2)
    for (int i = 0; i < 3; ++i) {
      // The width is asked for again in every row, so the slits keep 22 to 36 pixels from the edge
      // as the jaw narrows.
      double y = hd.Y(0.14 + i * 0.07), hw = hd.HalfWidthAt(y);
      StrokeInk(cr,
                Quad({hd.cx + side * (hw - 36), y - 12}, {hd.cx + side * (hw - 22), y},
                     {hd.cx + side * (hw - 36), y + 12}),
                5, c);
    }
}

void Halo(cairo_t* cr, const Head& hd, const Params& p) {
  Color c = p.Col("color", "#FFE066");
  // Measured from the bare head; hair and hats are not taken into account. The glow goes first so
  // that the ring stays crisp.
  double y = hd.Top() - 26;
  SoftSpot(cr, hd.cx, y, hd.w * 0.42, 46, WithAlpha(c, 0.35));
  Ring(cr, Ellipse(hd.cx, y, hd.w * 0.3, 22), 12, c);
}

}  // namespace

// Turns a line into a closed outline with a width that varies along it. U counts points, not
// distance, so the profile stretches where spine points lie far apart. For a spine going right
// with width 10, the two edges lie 5 pixels below and 5 above. An empty spine gives an empty
// outline.
Pts Ribbon(const Pts& spine, const std::function<double(double u)>& width) {
  Pts left, right;
  size_t n = spine.size();
  for (size_t i = 0; i < n; ++i) {
    // The direction is taken between the two neighbours, which smooths corners; at the ends the
    // point itself stands in for the missing neighbour.
    P a = spine[i == 0 ? 0 : i - 1], b = spine[i + 1 < n ? i + 1 : n - 1];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Coinciding neighbours give no direction. Dividing by 1 leaves a zero normal, so both edges
    // fall on the spine there instead of becoming NaN.
    if (len == 0) len = 1;
    double nx = -dy / len, ny = dx / len;
    double w = width(n > 1 ? double(i) / (n - 1) : 0) / 2;
    left.push_back({spine[i].x + nx * w, spine[i].y + ny * w});
    right.push_back({spine[i].x - nx * w, spine[i].y - ny * w});
  }
  Pts out = left;
  // The right edge is added backwards, so the outline goes up one side and down the other without
  // crossing.
  out.insert(out.end(), right.rbegin(), right.rend());
  return out;
}

// Paints hair with a real hole in it. An empty window leaves the mass whole. The group holds the
// hair on a layer of its own, because the erasing step would otherwise remove the face beneath as
// well.
void DrawHairMass(cairo_t* cr, Color c, const std::vector<PathFn>& mass, const Pts& window,
                  const std::vector<Pts>& strands) {
  cairo_push_group(cr);
  DrawShaded(cr, mass, c, {.light = 0.24});
  cairo_save(cr);
  cairo_new_path(cr);
  // All shapes go into one path, so the clip is their union and strands may cross from the cap
  // into a lock.
  for (auto& m : mass) m(cr);
  cairo_clip(cr);
  for (auto& s : strands) StrokeInk(cr, s, 4.5, WithAlpha(Lighten(c, 0.3), 0.75));
  cairo_restore(cr);
  if (!window.empty()) {
    // This operator removes what is already on the layer in proportion to the alpha painted. The
    // colour itself does not matter, only that white here is opaque.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_new_path(cr);
    Poly(window)(cr);
    SetColor(cr, kWhite);
    cairo_fill(cr);
    // The cut edge gets the same outline as the rest of the hair, but only where hair remains.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    cairo_new_path(cr);
    Poly(window)(cr);
    // Half of the stroke falls into the hole, where this operator draws nothing, so twice the
    // outline width is needed to leave one visible.
    cairo_set_line_width(cr, kOutline * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColor(cr, OutlineOf(c));
    cairo_stroke(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  // Only now does the finished hair, hole included, reach the canvas.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

// Alternates outer and inner radius, beginning with an outer tip at rotDeg. Five points give ten
// corners, 36 degrees apart.
Pts Star(double cx, double cy, double outer, double inner, int points, double rotDeg) {
  Pts out;
  for (int i = 0; i < points * 2; ++i) {
    double r = (i % 2) ? inner : outer;
    double t = rotDeg * kPi / 180 + i * kPi / points;
    out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return out;
}

// "hair_short" gives "hair". Without an underscore find returns npos, and the whole name is the
// role.
std::string RoleOf(const std::string& kind) { return kind.substr(0, kind.find('_')); }

// The one place where a kind's name is tied to its painter. A new kind needs an entry here, and
// its prefix up to the underscore matters because RoleOf derives the role from it. Lambdas stand
// where several kinds share a painter and differ in arguments.
const std::map<std::string, Painter>& Painters() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::map<std::string, Painter> painters = {
      {"eyes_round", [](cairo_t* c, const Head& h, const Params& p) { EyesRound(c, h, p, false); }},
      {"eyes_lashes", [](cairo_t* c, const Head& h, const Params& p) { EyesRound(c, h, p, true); }},
      {"eyes_dot", EyesDot},
      {"eyes_happy", EyesHappy},
      {"eyes_sleepy", EyesSleepy},
      {"eyes_wink", EyesWink},
      {"eyes_big", EyesBig},
      {"eyes_cyclops", EyesCyclops},
      {"eyes_three", EyesThree},
      {"eyes_robot", EyesRobot},
      {"eyes_visor", EyesVisor},
      {"eyes_cat", EyesCat},
      {"eyes_googly", EyesGoogly},
      {"eyes_alien", EyesAlien},
      {"eyes_stalk", EyesStalk},
      {"brows_arch", [](cairo_t* c, const Head& h, const Params& p) { BrowPair(c, h, p, 0, 0.35, 10); }},
      {"brows_thick", [](cairo_t* c, const Head& h, const Params& p) { BrowPair(c, h, p, 0, 0.18, 17); }},
      {"brows_angry", [](cairo_t* c, const Head& h, const Params& p) { BrowPair(c, h, p, 0.9, 0.05, 13); }},
      {"brows_worried",
       [](cairo_t* c, const Head& h, const Params& p) { BrowPair(c, h, p, -0.7, 0.15, 10); }},
      {"brows_uni", BrowUni},
      {"nose_button", NoseButton},
      {"nose_round", NoseRound},
      {"nose_triangle", NoseTriangle},
      {"nose_long", NoseLong},
      {"nose_hook", NoseHook},
      {"nose_snout", NoseSnout},
      {"nose_dot", NoseDot},
      {"nose_cat", NoseCat},
      {"nose_dog", NoseDog},
      {"mouth_smile", MouthSmile},
      {"mouth_grin",
       [](cairo_t* c, const Head& h, const Params& p) { OpenMouth(c, h, p, 0.75, true, true, false); }},
      {"mouth_laugh",
       [](cairo_t* c, const Head& h, const Params& p) { OpenMouth(c, h, p, 1.1, true, true, false); }},
      {"mouth_fangs",
       [](cairo_t* c, const Head& h, const Params& p) { OpenMouth(c, h, p, 0.8, false, true, true); }},
      {"mouth_o", MouthO},
      {"mouth_smirk", MouthSmirk},
      {"mouth_cat", MouthCat},
      {"mouth_buck", MouthBuck},
      {"mouth_lips", MouthLips},
      {"mouth_tongue", MouthTongue},
      {"mouth_robot", MouthRobot},
      {"mouth_beak", MouthBeak},
      {"mouth_zigzag", MouthZigzag},
      {"mouth_flat", MouthFlat},
      {"hair_short", HairShort},
      {"hair_spiky", HairSpiky},
      {"hair_bob", HairBob},
      {"hair_long", HairLong},
      {"hair_afro", HairAfro},
      {"hair_curly", HairCurly},
      {"hair_bun", HairBun},
      {"hair_pigtails", HairPigtails},
      {"hair_ponytail", HairPonytail},
      {"hair_mohawk", HairMohawk},
      {"hair_bald", HairBald},
      {"hair_quiff", HairQuiff},
      {"hair_mane", HairMane},
      {"hair_tuft", HairTuft},
      {"hat_cap", HatCap},
      {"hat_beanie", HatBeanie},
      {"hat_top", HatTop},
      {"hat_crown", HatCrown},
      {"hat_party", HatParty},
      {"hat_cowboy", HatCowboy},
      {"hat_bow", HatBow},
      {"hat_chef", HatChef},
      {"glasses_round", [](cairo_t* c, const Head& h, const Params& p) { GlassesFrame(c, h, p, "round"); }},
      {"glasses_square", [](cairo_t* c, const Head& h, const Params& p) { GlassesFrame(c, h, p, "square"); }},
      {"glasses_sun", [](cairo_t* c, const Head& h, const Params& p) { GlassesFrame(c, h, p, "sun"); }},
      {"glasses_star", [](cairo_t* c, const Head& h, const Params& p) { GlassesFrame(c, h, p, "star"); }},
      {"glasses_heart", [](cairo_t* c, const Head& h, const Params& p) { GlassesFrame(c, h, p, "heart"); }},
      {"glasses_monocle", GlassesMonocle},
      {"moustache_handlebar", MoustacheHandlebar},
      {"moustache_chevron", MoustacheChevron},
      {"beard_full", BeardFull},
      {"beard_goatee", BeardGoatee},
      {"extra_freckles", Freckles},
      {"extra_blush", Blush},
      {"extra_earrings", Earrings},
      {"extra_mole", Mole},
      {"extra_bandaid", Bandaid},
      {"extra_bowtie", Bowtie},
      {"extra_necklace", Necklace},
      {"extra_flower", Flower},
      {"extra_scar", Scar},
      {"extra_sweat", Sweat},
      {"extra_horns", Horns},
      {"extra_antennae", Antennae},
      {"extra_bolts", Bolts},
      {"extra_stitches", Stitches},
      {"extra_whiskers", Whiskers},
      {"extra_tusks", Tusks},
      {"extra_spots", Spots},
      {"extra_tentacles", Tentacles},
      {"extra_cheeklights", CheekLights},
      {"extra_sprout", Sprout},
      {"extra_gills", Gills},
      {"extra_halo", Halo},
  };
  return painters;
}

}  // namespace facegen
