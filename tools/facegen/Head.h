// The geometry of one head (outline, ears, neck) shared by the blank face and by every part painter,
// so that hair, hats and glasses follow the head they are drawn for.
#pragma once

#include <nlohmann/json.hpp>

#include "Style.h"

namespace facegen {

// Reads a part's or head's description with defaults.
struct Params {
  const nlohmann::json& j;
  double Num(const char* key, double def) const;
  Color Col(const char* key, Color def) const;
  Color Col(const char* key, const char* def) const { return Col(key, Hex(def)); }
  std::string Str(const char* key, const char* def) const;
  bool Has(const char* key) const { return j.is_object() && j.contains(key); }
};

struct Head {
  double cx = 600, cy = 650;     // canvas position of the head centre (canvas kCanvasW x kCanvasH)
  double w = 440, h = 470;       // full width and height of the head
  double nTop = 2, nBottom = 2;  // superellipse exponents: 2 round, larger squarer
  double taper = 0;              // > 0 wider jaw (pear), < 0 wider crown (egg)
  double chin = 0;               // 0..1 pinches the chin towards a point
  double bump = 0;               // furry or lumpy outline amplitude (fraction of radius)
  int bumps = 0;
  Color skin;
  nlohmann::json desc;  // the whole head description, for the blank painter

  explicit Head(const nlohmann::json& j);
  P At(double t, double scale = 1) const;  // t: 0 right, pi/2 bottom (y grows downwards)
  Pts Outline(double scale = 1, int n = 360) const;
  double HalfWidthAt(double y, double scale = 1) const;  // widest |x| of the outline at canvas y
  double Top() const { return cy - h / 2; }
  double Bottom() const;
  double Y(double f) const { return cy + f * h; }  // fraction of head height from the centre
  double X(double f) const { return cx + f * w; }
  P EarAnchor(int side) const;  // where a side ear's lobe sits (side -1 left, +1 right)
  double EarSize() const;
};

// Draws the head without features: shoulders, neck, ears, head and its decoration.
void DrawBlank(cairo_t* cr, const Head& head);

// The face opening of a hair painter: the head outline (inset) below a hairline curve.
// hairline(u) gives the canvas y for u in [0,1] from the left temple to the right one.
Pts FaceWindow(const Head& head, double inset, const std::function<double(double x)>& hairline);

}  // namespace facegen
