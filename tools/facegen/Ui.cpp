/*
 * Paints the user interface sprites listed in ui/ui.json and can lay the finished images out on
 * one contact sheet. GenerateUi gives each entry a fresh canvas, picks a painter by its kind,
 * passes the whole entry along as options and writes a PNG. The painters keep no state between
 * calls: they read colours, texts and switches with defaults, then build the image from the back
 * layer to the front using the helpers in Style.h. RenderUiSheet reads the PNGs back from disk, so
 * they must already exist in the assets directory it is given.
 */
#include "Ui.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Canvas.h"
#include "Head.h"
#include "Parts.h"
#include "Style.h"

namespace facegen {

namespace fs = std::filesystem;

namespace {

// A small repeatable random source: the same seed gives the same image on each run. The state
// wraps at 32 bits, and the low 8 bits are dropped because they vary least well in this kind of
// generator. Next returns a value from 0 up to but not including 1; seed 1 first yields about
// 0.236.
struct Lcg {
  uint32_t s;
  double Next() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / 16777216.0;
  }
};

void Text(cairo_t* cr, const std::string& text, double cx, double cy, double size, Color fill, Color outline,
          double outlineW) {
  cairo_save(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_new_path(cr);
  // Centres the visible ink, not the advance box. With a width of 40, a bearing of 2 and cx 100,
  // the pen starts at 78 and the ink spans 80 to 120.
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_text_path(cr, text.c_str());
  if (outlineW > 0) {
    SetColor(cr, outline);
    // Doubled because the fill painted afterwards hides the inner half of the stroke.
    cairo_set_line_width(cr, outlineW * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  SetColor(cr, fill);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A soft drop shadow under a shape, so cards and buttons sit on the background.
void Shadow(cairo_t* cr, const PathFn& shape, double dy, double alpha) {
  cairo_save(cr);
  // Four passes with stroke widths 16, 12, 8 and 4 are stacked, each at a quarter of alpha. Only
  // the widest reaches the outer rim, 8 pixels beyond the shape, while the inside collects all
  // four, which makes the edge look blurred.
  for (int i = 4; i >= 1; --i) {
    cairo_new_path(cr);
    // The inner save limits the offset to building the path, so the drop shifts the shape but
    // nothing drawn later.
    cairo_save(cr);
    cairo_translate(cr, 0, dy);
    shape(cr);
    cairo_restore(cr);
    cairo_set_line_width(cr, i * 4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColor(cr, {0.2, 0.1, 0.2, alpha / 4});
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// ---- painters; every one draws into a w x h canvas

void Background(cairo_t* cr, double w, double h, const Params& p) {
  Color top = p.Col("top", "#FFE8D6"), bottom = p.Col("bottom", "#FFD1E8");
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  Lcg rnd{uint32_t(p.Num("seed", 1))};
  Color deco = p.Col("deco", "#FFFFFF");
  std::string motif = p.Str("motif", "dots");
  // Big soft blobs first, then small confetti on top.
  for (int i = 0; i < 6; ++i) {
    // Each blob takes three draws in a fixed order, with a radius from 18% to 38% of the width.
    // Adding or removing a draw here would move every later item.
    double x = rnd.Next() * w, y = rnd.Next() * h, r = w * (0.18 + rnd.Next() * 0.2);
    SoftSpot(cr, x, y, r, r, WithAlpha(deco, 0.28));
  }
  int n = int(p.Num("count", 40));
  for (int i = 0; i < n; ++i) {
    // Each item uses five draws, including the one for its alpha, before the motif is looked at.
    // Changing the motif therefore keeps all positions, and raising the count only adds items at
    // the end.
    double x = rnd.Next() * w, y = rnd.Next() * h, s = 6 + rnd.Next() * 12, a = rnd.Next() * 360;
    Color c = WithAlpha(deco, 0.35 + rnd.Next() * 0.25);
    // "mixed" cycles by index through stars, dots and smiles. A motif name without a branch below
    // leaves just the gradient and the blobs.
    std::string m = motif == "mixed" ? (i % 3 == 0 ? "stars" : i % 3 == 1 ? "dots" : "smiles") : motif;
    if (m == "dots") {
      FillStroke(cr, Ellipse(x, y, s * 0.6, s * 0.6), c, 0);
    } else if (m == "stars") {
      FillStroke(cr, Poly(Star(x, y, s, s * 0.45, 5, a)), c, 0);
    } else if (m == "smiles") {
      StrokeInk(cr, EllipsePts(x, y, s * 1.2, s * 1.2, 30), 3, c, true);
      FillStroke(cr, Ellipse(x - s * 0.4, y - s * 0.3, 2.2, 2.6), c, 0);
      FillStroke(cr, Ellipse(x + s * 0.4, y - s * 0.3, 2.2, 2.6), c, 0);
      // Positive sines lie below the centre because y points down, so this span is the lower part
      // of the ellipse and reads as a smile.
      StrokeInk(cr, EllipsePts(x, y + s * 0.05, s * 0.6, s * 0.5, 16, 0.3, kPi - 0.3), 2.5, c);
    } else if (m == "bolts") {
      Pts bolt = {{x - s * 0.3, y - s},       {x + s * 0.5, y - s}, {x, y - s * 0.1},
                  {x + s * 0.5, y - s * 0.1}, {x - s * 0.4, y + s}, {x, y + s * 0.1},
                  {x - s * 0.5, y + s * 0.1}};
      FillStroke(cr, Poly(bolt), c, 0);
    }
  }
}

void Button(cairo_t* cr, double w, double h, const Params& p, bool pressed) {
  Color c = p.Col("color", "#5BC85B");
  double lip = h * 0.1, r = h * 0.42;
  // A pressed face drops by the lip height onto the place of the base, which is then not drawn. At
  // h = 100 the lip is 10: the face spans 6 to 84 when up and 16 to 94 when pressed, exactly the
  // base's span.
  double y0 = 6 + (pressed ? lip : 0);
  PathFn face = RoundRect(6, y0, w - 12, h - 12 - lip, r);
  if (!pressed) {
    PathFn base = RoundRect(6, 6 + lip, w - 12, h - 12 - lip, r);
    DrawShaded(cr, base, Darken(c, 0.35), {.outline = 3, .shade = false});
  }
  Color top = pressed ? Darken(c, 0.12) : c;
  DrawShaded(cr, face, top, {.outline = 3, .light = 0.15, .outlineColor = Darken(c, 0.5)});
  // The glossy band across the upper half.
  cairo_save(cr);
  RoundRect(18, y0 + 8, w - 36, (h - 12 - lip) * 0.42, r * 0.7)(cr);
  // The gradient uses the same top and height as the band above, so the fade ends right at the
  // band's lower edge; change both together.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0 + 8, 0, y0 + 8 + (h - 12 - lip) * 0.42);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, pressed ? 0.25 : 0.45);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0.05);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

void Card(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#FFFFFF"), border = p.Col("border", "#F3C98B");
  // The bottom margin is 18 pixels against 10 at the top, leaving room for the shadow, which
  // reaches 6 + 8 = 14 pixels below the card.
  PathFn shape = RoundRect(14, 10, w - 28, h - 28, 36);
  Shadow(cr, shape, 6, 0.35);
  DrawShaded(cr, shape, c, {.outline = 0, .light = 0.05});
  cairo_save(cr);
  cairo_new_path(cr);
  RoundRect(20, 16, w - 40, h - 40, 30)(cr);
  cairo_set_line_width(cr, 8);
  SetColor(cr, border);
  cairo_stroke(cr);
  cairo_restore(cr);
  // A soft floor for the face to stand on.
  SoftSpot(cr, w / 2, h * 0.62, w * 0.38, h * 0.3, WithAlpha(p.Col("glow", "#FFF1DC"), 0.9));
}

// The colour option affects only the won state; the other state uses fixed greys and a letter
// without an outline, so the white passed as its outline colour goes unused.
void Mark(cairo_t* cr, double w, double h, const Params& p, bool won) {
  Color c = p.Col("color", "#FFC93C");
  Pts star = Star(w / 2, h / 2 + 2, w * 0.44, w * 0.2, 5);
  if (won) {
    DrawShaded(cr, Poly(star), c, {.outline = 3.5, .light = 0.3, .gloss = true, .glossAlpha = 0.5});
  } else {
    DrawShaded(cr, Poly(star), Hex("#D9D4DE"),
               {.outline = 3.5, .light = 0.1, .outlineColor = Hex("#9C93A6")});
  }
  Text(cr, p.Str("letter", "E"), w / 2, h / 2 + 4, h * 0.28, won ? kWhite : Hex("#9C93A6"),
       won ? Darken(c, 0.45) : kWhite, won ? 3 : 0);
}

void AdBadge(cairo_t* cr, double w, double h, const Params&) {
  PathFn box = RoundRect(6, 6, w - 12, h - 12, 20);
  DrawShaded(cr, box, Hex("#FF7A45"), {.outline = 4, .light = 0.2, .gloss = true});
  double cx = w * 0.32, cy = h / 2;
  // The triangle has a fixed size in pixels; only its centre follows the size of the badge.
  Pts tri = {{cx - 14, cy - 18}, {cx + 18, cy}, {cx - 14, cy + 18}};
  FillStroke(cr, Poly(tri), kWhite, 0);
  Text(cr, "AD", w * 0.68, h / 2, h * 0.36, kWhite, Darken(Hex("#FF7A45"), 0.45), 3);
}

void Tag(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#FF4F8B");
  Pts tag = {{14, 8}, {w - 30, 8}, {w - 8, h / 2}, {w - 30, h - 8}, {14, h - 8}};
  DrawShaded(cr, Poly(tag), c, {.outline = 4, .light = 0.2, .gloss = true});
  FillStroke(cr, Ellipse(w - 36, h / 2, 6, 6), Lighten(c, 0.7), 0);
  // The text sits left of the middle because the pointed end and its dot take up the right side.
  Text(cr, p.Str("text", "NEW"), w * 0.44, h / 2, h * 0.46, kWhite, Darken(c, 0.45), 3);
}

// Shares its name with the point helper from Parts.h; the argument types keep the two apart. This
// one hides the helper from plain lookup inside the unnamed namespace, which matters for the calls
// in Icon.
void Ribbon(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#FF5A36");
  // A corner sash across the top-left corner of a card.
  Pts band = {{0, h * 0.55}, {w * 0.55, 0}, {w * 0.85, 0}, {0, h * 0.85}};
  DrawShaded(cr, Poly(band), c, {.outline = 4, .light = 0.25});
  cairo_save(cr);
  cairo_translate(cr, w * 0.33, h * 0.33);
  // On a square sprite the band's edges also run at 45 degrees, so the text lies along the sash.
  cairo_rotate(cr, -kPi / 4);
  Text(cr, p.Str("text", "HOT"), 0, 0, h * 0.16, kWhite, Darken(c, 0.45), 3);
  cairo_restore(cr);
}

void Hand(cairo_t* cr, double w, double, const Params& p) {
  Color skin = p.Col("color", "#FFD7B5");
  // Coordinates are laid out for a width of 160 and scaled by width alone. The cuff ends at 196
  // units plus its 3.5 pixel outline, so a sprite 160 wide needs a height of about 200.
  double s = w / 160;
  auto S = [&](double x, double y) { return P{x * s, y * s}; };
  std::vector<PathFn> parts = {
      RoundRect(58 * s, 12 * s, 34 * s, 110 * s, 17 * s),                          // pointing finger
      RoundRect(40 * s, 90 * s, 96 * s, 96 * s, 34 * s),                           // palm and curled fingers
      Poly(Transform(EllipsePts(0, 0, 18 * s, 34 * s, 40), 40 * s, 120 * s, 35)),  // thumb
  };
  // All three pieces go into one call, so their outlines merge and no seams show where finger,
  // palm and thumb overlap.
  DrawShaded(cr, parts, skin, {.outline = 4.5, .light = 0.18});
  for (int i = 0; i < 3; ++i)
    StrokeInk(cr, {S(96, 110 + i * 22), S(126, 110 + i * 22)}, 3.5, OutlineOf(skin));
  FillStroke(cr, RoundRect(64 * s, 18 * s, 22 * s, 20 * s, 8 * s), Lighten(skin, 0.5), 0);
  DrawShaded(cr, RoundRect(48 * s, 178 * s, 80 * s, 18 * s, 6 * s), p.Col("cuff", "#5BC0EB"),
             {.outline = 3.5});
  // Tap ripples above the fingertip.
  for (int i = 0; i < 3; ++i) {
    // The rays start near -153 degrees and step by about 20, fanning to the upper left. Their
    // centre (75, 30) lies on the finger's axis, close to the middle of its rounded tip.
    double t = -kPi * 0.85 + i * 0.35;
    StrokeInk(cr,
              {S(75 + 34 * std::cos(t), 10 + 34 * std::sin(t) + 20),
               S(75 + 46 * std::cos(t), 10 + 46 * std::sin(t) + 20)},
              4, Hex("#FFFFFF"));
  }
}

void BarFrame(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#6B4F8C");
  DrawShaded(cr, RoundRect(4, 4, w - 8, h - 8, (h - 8) / 2), c, {.outline = 3, .light = 0.15});
  // The groove is inset 8 pixels further than the frame, and both use half their own height as
  // radius, so the rim stays even around the round ends.
  FillStroke(cr, RoundRect(12, 12, w - 24, h - 24, (h - 24) / 2), Darken(c, 0.35), 0);
}

void BarFill(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#7ED957");
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  Color lit = Lighten(c, 0.3), dark = Darken(c, 0.2);
  cairo_pattern_add_color_stop_rgb(g, 0, lit.r, lit.g, lit.b);
  cairo_pattern_add_color_stop_rgb(g, 1, dark.r, dark.g, dark.b);
  // A filled image shows a left part of this sprite, so keep the ends square: no cap that would clip oddly.
  RoundRect(0, 0, w, h, h * 0.2)(cr);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_save(cr);
  // The fill above used up the path, so the same outline is built again, this time as a clip for
  // the stripes and the sheen.
  RoundRect(0, 0, w, h, h * 0.2)(cr);
  cairo_clip(cr);
  SetColor(cr, WithAlpha(kWhite, 0.25));
  // Starts one height to the left so the slanted stripes also cover the left edge. At h = 40 each
  // stripe is 20 wide, leans 20 to the right and repeats every 48. All of them form one path and
  // are filled together after the loop.
  for (double x = -h; x < w + h; x += h * 1.2) {
    cairo_move_to(cr, x, h);
    cairo_line_to(cr, x + h * 0.5, h);
    cairo_line_to(cr, x + h, 0);
    cairo_line_to(cr, x + h * 0.5, 0);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  SetColor(cr, WithAlpha(kWhite, 0.35));
  cairo_rectangle(cr, 0, h * 0.12, w, h * 0.22);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Panel(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#FFF8EE"), head = p.Col("header", "#FF8FB1");
  // The panel ends 24 pixels above the canvas bottom, against 16 at the other sides, which leaves
  // space for the shadow shifted down by 10.
  PathFn shape = RoundRect(16, 16, w - 32, h - 40, 48);
  Shadow(cr, shape, 10, 0.4);
  DrawShaded(cr, shape, c, {.outline = 5, .light = 0.05, .outlineColor = Darken(head, 0.45)});
  cairo_save(cr);
  // Clipping to the panel lets plain rectangles form the header while its top corners stay
  // rounded.
  shape(cr);
  cairo_clip(cr);
  SetColor(cr, head);
  // The header height is a fraction of the whole canvas, measured from its top. At h = 1000 and
  // 0.18 the header shows from 16 to 180, and the line drawn after the restore uses the same value
  // to sit on its edge.
  cairo_rectangle(cr, 0, 0, w, h * p.Num("headerH", 0.18));
  cairo_fill(cr);
  SetColor(cr, WithAlpha(kWhite, 0.3));
  cairo_rectangle(cr, 0, 16, w, h * 0.05);
  cairo_fill(cr);
  cairo_restore(cr);
  StrokeInk(cr, {{16, h * p.Num("headerH", 0.18)}, {w - 16, h * p.Num("headerH", 0.18)}}, 5,
            Darken(head, 0.45));
}

void ToggleBg(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#7ED957");
  DrawShaded(cr, RoundRect(4, 4, w - 8, h - 8, (h - 8) / 2), c, {.outline = 3.5, .light = 0.12});
  cairo_save(cr);
  RoundRect(4, 4, w - 8, h - 8, (h - 8) / 2)(cr);
  cairo_clip(cr);
  // The spot is centred near the top edge and would spill outside, so the pill clip above is what
  // makes it look like an inner shadow.
  SoftSpot(cr, w / 2, 6, w * 0.5, h * 0.3, WithAlpha(Darken(c, 0.5), 0.3));  // inner shadow at the top
  cairo_restore(cr);
  std::string label = p.Str("text", "");
  // textX is a fraction of the width, so the label can be set to the side the handle leaves free;
  // an empty label draws nothing.
  if (!label.empty()) Text(cr, label, p.Num("textX", 0.3) * w, h / 2, h * 0.32, kWhite, Darken(c, 0.45), 2);
}

void ToggleHandle(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#FFFFFF");
  DrawShaded(cr, Ellipse(w / 2, h / 2, w / 2 - 6, h / 2 - 6), c,
             {.outline = 3.5, .light = 0.15, .gloss = true, .outlineColor = p.Col("outline", "#6B6475")});
  std::string glyph = p.Str("glyph", "");
  Color g = p.Col("glyphColor", "#7ED957");
  // Any glyph name other than "check" or "cross" leaves the handle blank.
  if (glyph == "check")
    StrokeInk(cr, {{w * 0.32, h * 0.52}, {w * 0.45, h * 0.65}, {w * 0.7, h * 0.36}}, 7, g);
  if (glyph == "cross") {
    StrokeInk(cr, {{w * 0.36, h * 0.36}, {w * 0.64, h * 0.64}}, 7, g);
    StrokeInk(cr, {{w * 0.64, h * 0.36}, {w * 0.36, h * 0.64}}, 7, g);
  }
}

// Icons: a white glyph with a dark outline, readable on any button colour.
void Icon(cairo_t* cr, double w, double, const Params& p) {
  std::string g = p.Str("glyph", "home");
  Color fill = p.Col("color", "#FFFFFF"), line = p.Col("outline", "#3B2F4A");
  double s = w / 96.0;
  cairo_save(cr);
  // Glyphs are laid out on a 96 x 96 grid and scaled by width alone. Line widths scale too: an
  // outline of 4 becomes 8 pixels on a sprite 192 wide. A glyph name without a branch below gives
  // an empty image, not an error.
  cairo_scale(cr, s, s);
  auto shape = [&](const std::vector<PathFn>& parts) {
    DrawShaded(cr, parts, fill, {.outline = 4, .light = 0.08, .outlineColor = line});
  };
  if (g == "home") {
    shape({Poly({{48, 12}, {86, 46}, {76, 46}, {76, 84}, {20, 84}, {20, 46}, {10, 46}})});
    FillStroke(cr, RoundRect(40, 58, 16, 26, 4), line, 0);
  } else if (g == "settings") {
    Pts gear;
    for (int i = 0; i < 64; ++i) {
      // The radius switches every 4 of the 64 points, which gives 8 teeth at radius 40 and 8 gaps
      // at radius 30.
      double t = 2 * kPi * i / 64, r = (i / 4) % 2 ? 30 : 40;
      gear.push_back({48 + r * std::cos(t + kPi / 16), 48 + r * std::sin(t + kPi / 16)});
    }
    shape({Poly(gear)});
    FillStroke(cr, Ellipse(48, 48, 13, 13), line, 0);
  } else if (g == "replay") {
    // Sweeps from -36 to 261 degrees, leaving a gap at the upper right where the arrowhead goes.
    Pts arc = EllipsePts(48, 50, 28, 28, 40, -kPi * 0.2, kPi * 1.45);
    // Finds the helper from Parts.h through its argument: the elements of Pts live in facegen, so
    // that namespace is searched as well, although the painter named Ribbon hides it from ordinary
    // lookup.
    shape({Poly(Ribbon(arc, [](double) { return 14; }))});
    shape({Poly({{62, 10}, {84, 30}, {56, 38}})});
  } else if (g == "next") {
    shape({Poly({{22, 14}, {80, 48}, {22, 82}})});
  } else if (g == "back") {
    shape({Poly({{12, 48}, {46, 16}, {46, 34}, {84, 34}, {84, 62}, {46, 62}, {46, 80}})});
  } else if (g == "challenge") {
    shape({Poly({{26, 14}, {70, 14}, {70, 40}}), RoundRect(24, 12, 48, 44, 20), RoundRect(42, 54, 12, 16, 2),
           RoundRect(28, 70, 40, 12, 4)});
    // This arc is the left half of an ellipse and the next one the right half, forming the two
    // handles of the cup.
    StrokeInk(cr, EllipsePts(20, 28, 10, 12, 20, kPi * 0.5, kPi * 1.5), 6, line);
    StrokeInk(cr, EllipsePts(76, 28, 10, 12, 20, -kPi * 0.5, kPi * 0.5), 6, line);
    FillStroke(cr, Poly(Star(48, 32, 12, 5, 5)), Hex("#FFC93C"), 0);
  } else if (g == "sound") {
    shape({Poly({{12, 36}, {30, 36}, {52, 16}, {52, 80}, {30, 60}, {12, 60}})});
    // Open arcs cannot go through DrawShaded, which would fill them. Stroking 10 wide in the line
    // colour and then 5 wide in the fill colour leaves a rim of 2.5 on each side; the haptics and
    // wifi_off glyphs are built the same way.
    StrokeInk(cr, EllipsePts(52, 48, 16, 18, 20, -kPi * 0.35, kPi * 0.35), 10, line);
    StrokeInk(cr, EllipsePts(52, 48, 16, 18, 20, -kPi * 0.35, kPi * 0.35), 5, fill);
    StrokeInk(cr, EllipsePts(52, 48, 30, 32, 20, -kPi * 0.35, kPi * 0.35), 10, line);
    StrokeInk(cr, EllipsePts(52, 48, 30, 32, 20, -kPi * 0.35, kPi * 0.35), 5, fill);
  } else if (g == "haptics") {
    shape({RoundRect(30, 12, 36, 72, 8)});
    FillStroke(cr, RoundRect(36, 20, 24, 50, 3), Hex("#9AD0F5"), 0);
    for (int side = -1; side <= 1; side += 2)
      for (int i = 0; i < 2; ++i) {
        // side mirrors the zigzags around the centre at 48: they start at 76 and 86 on the right,
        // and at 20 and 10 on the left.
        double x = 48 + side * (28 + i * 10);
        StrokeInk(cr, {{x, 30}, {x + side * 4, 40}, {x, 50}, {x + side * 4, 60}}, 8, line);
        StrokeInk(cr, {{x, 30}, {x + side * 4, 40}, {x, 50}, {x + side * 4, 60}}, 3.5, fill);
      }
  } else if (g == "heart") {
    Pts l = Bezier({48, 84}, {4, 54}, {10, 10}, {48, 30});
    // The second curve starts where the first ends, and Append drops that repeated point. It
    // finishes at the bottom tip where the outline began.
    Append(l, Bezier({48, 30}, {86, 10}, {92, 54}, {48, 84}));
    // Reads the colour again so that a heart without one turns out red rather than the white used
    // by the other glyphs.
    DrawShaded(cr, Poly(l), p.Col("color", "#FF4F6D"),
               {.outline = 4, .light = 0.25, .gloss = true, .outlineColor = line});
  } else if (g == "close") {
    // The list must be spelled out as Pts here: a bare braced list has no type, so the lookup
    // would not reach the helper in facegen.
    shape({Poly(Ribbon(Pts{{22, 22}, {74, 74}}, [](double) { return 16; })),
           Poly(Ribbon(Pts{{74, 22}, {22, 74}}, [](double) { return 16; }))});
  } else if (g == "wifi_off") {
    for (int i = 0; i < 3; ++i) {
      // The arcs have radii 16, 32 and 48 and run from about -140 to -40 degrees, evenly to both
      // sides of straight up.
      Pts arc = EllipsePts(48, 74, 16 + i * 16, 16 + i * 16, 24, -kPi * 0.78, -kPi * 0.22);
      StrokeInk(cr, arc, 12, line);
      StrokeInk(cr, arc, 6, fill);
    }
    FillStroke(cr, Ellipse(48, 74, 7, 7), fill, 3, line);
    StrokeInk(cr, {{16, 16}, {80, 80}}, 12, line);
    StrokeInk(cr, {{16, 16}, {80, 80}}, 6, Hex("#FF4F6D"));
  }
  cairo_restore(cr);
}

void StarFx(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#FFD23F");
  // Drawn before the star, and fades to nothing exactly at the canvas edges, so the glow shows no
  // cut.
  SoftSpot(cr, w / 2, h / 2, w / 2, h / 2, WithAlpha(Lighten(c, 0.4), 0.6));
  DrawShaded(
      cr, Poly(Star(w / 2, h / 2, w * 0.36, w * 0.15, 5)), c,
      {.outline = 2.5, .light = 0.35, .gloss = true, .glossAlpha = 0.7, .outlineColor = Darken(c, 0.35)});
}

void Logo(cairo_t* cr, double w, double h, const Params&) {
  const char* letters = "Facedrop";
  const Color colors[] = {Hex("#FF5C8A"), Hex("#FF9F43"), Hex("#FFC93C"), Hex("#7ED957"),
                          Hex("#4FC3F7"), Hex("#7A5CFA"), Hex("#E056FD"), Hex("#FF5C8A")};
  // The 8 must match the letter count, the colour table and the loop below. With w = 860 a step is
  // 100 and the first letter is centred at 80.
  double step = (w - 60) / 8;
  for (int i = 0; i < 8; ++i) {
    double x = 30 + step * (i + 0.5), y = h / 2 + std::sin(i * 0.9) * h * 0.07;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, std::sin(i * 1.7) * 0.12);
    std::string ch(1, letters[i]);
    // The darker copy sits 4 pixels lower with a wider outline, so it shows around and beneath the
    // coloured letter drawn over it.
    Text(cr, ch, 0, 4, h * 0.62, Darken(colors[i], 0.5), Darken(colors[i], 0.5), 9);
    Text(cr, ch, 0, 0, h * 0.62, colors[i], kWhite, 6);
    cairo_restore(cr);
  }
  // The dot of a falling part over the "o".
  DrawShaded(cr, Ellipse(30 + step * 6.5, h * 0.1, 14, 14), Hex("#FFC93C"), {.outline = 3, .gloss = true});
}

void AdCard(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#3F7CC4");
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
  Color a = Lighten(c, 0.2), b = Darken(c, 0.25);
  cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
  RoundRect(8, 8, w - 16, h - 16, 40)(cr);
  cairo_set_source(cr, g);
  // The path is kept so that the white border can be stroked along the same outline.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 8);
  SetColor(cr, kWhite);
  cairo_stroke(cr);
  // The fixed seed repeats the same scatter of stars from run to run.
  Lcg rnd{7};
  for (int i = 0; i < 24; ++i)
    FillStroke(cr, Poly(Star(rnd.Next() * w, rnd.Next() * h, 10 + rnd.Next() * 14, 5, 5, rnd.Next() * 90)),
               WithAlpha(kWhite, 0.15), 0);
  Text(cr, p.Str("text", "TEST AD"), w / 2, h * 0.42, w * 0.14, kWhite, Darken(c, 0.5), 5);
  Text(cr, p.Str("subtext", "sandbox advertisement"), w / 2, h * 0.52, w * 0.045, WithAlpha(kWhite, 0.9), c,
       0);
  DrawShaded(cr, RoundRect(w * 0.25, h * 0.68, w * 0.5, h * 0.09, h * 0.045), Hex("#7ED957"), {.outline = 4});
  // 0.725 is the button's top at 0.68 plus half its height of 0.09, so the text is centred in it.
  Text(cr, "INSTALL", w / 2, h * 0.725, w * 0.055, kWhite, Darken(Hex("#7ED957"), 0.5), 3);
}

void BannerFrame(cairo_t* cr, double w, double h, const Params& p) {
  Color c = p.Col("color", "#2E3A4F");
  DrawShaded(cr, RoundRect(4, 4, w - 8, h - 8, 14), c, {.outline = 3, .light = 0.12});
  FillStroke(cr, RoundRect(14, 14, w - 28, h - 28, 8), Lighten(c, 0.85), 0);
  DrawShaded(cr, RoundRect(22, h / 2 - 18, 56, 36, 8), Hex("#FFC93C"), {.outline = 2.5});
  Text(cr, "AD", 50, h / 2, 20, Darken(Hex("#FFC93C"), 0.5), kWhite, 0);
  // The smaller limit wins, so the text suits both flat and narrow banners: 640 x 100 gives 30,
  // while 400 x 100 gives 24. The outline width is 0, so the white is not used.
  Text(cr, p.Str("text", "Test banner"), w / 2, h / 2, std::min(h * 0.3, w * 0.06), c, kWhite, 0);
}

}  // namespace

// Returns the number of sprites written. A missing file, malformed JSON, an absent required key or
// an unknown kind throws and ends the run, leaving the sprites written before it on disk.
int GenerateUi(const fs::path& contentDir, const fs::path& outDir) {
  fs::path file = contentDir / "ui" / "ui.json";
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  nlohmann::json d = nlohmann::json::parse(in);
  int count = 0;
  for (const auto& item : d.at("sprites")) {
    std::string path = item.at("path"), kind = item.at("kind");
    int w = item.at("w"), h = item.at("h");
    Canvas c(w, h);
    // The whole entry becomes the options, so painter settings stand beside path, kind, w and h in
    // the JSON.
    Params p{item};
    if (kind == "background")
      Background(c.cr, w, h, p);
    else if (kind == "button")
      Button(c.cr, w, h, p, false);
    else if (kind == "button_pressed")
      Button(c.cr, w, h, p, true);
    else if (kind == "card")
      Card(c.cr, w, h, p);
    else if (kind == "mark_won")
      Mark(c.cr, w, h, p, true);
    else if (kind == "mark_not_won")
      Mark(c.cr, w, h, p, false);
    else if (kind == "ad_badge")
      AdBadge(c.cr, w, h, p);
    else if (kind == "tag")
      Tag(c.cr, w, h, p);
    else if (kind == "ribbon")
      Ribbon(c.cr, w, h, p);
    else if (kind == "hand")
      Hand(c.cr, w, h, p);
    else if (kind == "bar_frame")
      BarFrame(c.cr, w, h, p);
    else if (kind == "bar_fill")
      BarFill(c.cr, w, h, p);
    else if (kind == "panel")
      Panel(c.cr, w, h, p);
    else if (kind == "toggle_bg")
      ToggleBg(c.cr, w, h, p);
    else if (kind == "toggle_handle")
      ToggleHandle(c.cr, w, h, p);
    else if (kind == "icon")
      Icon(c.cr, w, h, p);
    else if (kind == "star")
      StarFx(c.cr, w, h, p);
    else if (kind == "logo")
      Logo(c.cr, w, h, p);
    else if (kind == "ad_card")
      AdCard(c.cr, w, h, p);
    else if (kind == "banner_frame")
      BannerFrame(c.cr, w, h, p);
    else
      throw std::runtime_error("ui: unknown kind " + kind + " for " + path);
    // Cairo keeps the first error in the context and ignores later drawing, so one check after
    // painting covers all the painter's calls. It comes before the write so a broken image is not
    // saved.
    if (cairo_status(c.cr) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error("ui: cairo error drawing " + path);
    WritePng(c.surface, outDir / (path + ".png"));
    ++count;
  }
  return count;
}

}  // namespace facegen

namespace facegen {

void RenderUiSheet(const fs::path& contentDir, const fs::path& assetsDir, const fs::path& file) {
  std::ifstream in(contentDir / "ui" / "ui.json");
  nlohmann::json d = nlohmann::json::parse(in);
  const int cols = 8, cell = 230;
  // Rounds up, so a partly filled last row still gets space: 17 sprites need 3 rows.
  int n = int(d.at("sprites").size()), rows = (n + cols - 1) / cols;
  Canvas sheet(cols * cell, rows * cell);
  cairo_t* cr = sheet.cr;
  // A checkerboard shows where sprites are transparent.
  for (int y = 0; y < rows * cell; y += 16)
    for (int x = 0; x < cols * cell; x += 16) {
      bool dark = ((x + y) / 16) % 2;
      cairo_set_source_rgb(cr, dark ? 0.86 : 0.94, dark ? 0.86 : 0.94, dark ? 0.9 : 0.97);
      cairo_rectangle(cr, x, y, 16, 16);
      cairo_fill(cr);
    }
  int i = 0;
  for (const auto& item : d["sprites"]) {
    std::string path = item["path"];
    cairo_surface_t* s = cairo_image_surface_create_from_png((assetsDir / (path + ".png")).c_str());
    double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Sprites shrink to fit but are never enlarged. One of 512 x 512 is limited by the height, 186
    // / 512, or about 0.36, because 44 pixels are kept back for the label and margins.
    double k = std::min(1.0, std::min((cell - 20) / w, (cell - 44) / h));
    double x = (i % cols) * cell, y = (i / cols) * cell;
    cairo_save(cr);
    // Moves before scaling, so the offset is in sheet pixels. The image is centred in a band 194
    // high that starts 8 below the cell's top; one 186 high begins at 12 and ends at 198, above
    // the label's baseline at 222.
    cairo_translate(cr, x + (cell - w * k) / 2, y + 8 + (cell - 36 - h * k) / 2);
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    // Drops the scale before the label is drawn, so the text has the same size in every cell.
    cairo_restore(cr);
    cairo_surface_destroy(s);
    // Cuts the first folder from the path. Without a slash, find returns npos, and adding 1 wraps
    // to 0, so the whole path is kept.
    std::string label = path.substr(path.find('/') + 1);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    SetColor(cr, kInk);
    cairo_move_to(cr, x + 6, y + cell - 8);
    cairo_show_text(cr, label.c_str());
    ++i;
  }
  WritePng(sheet.surface, file);
}

}  // namespace facegen
