// Part painters: one function per kind of face part ("eyes_round", "hair_bob", "hat_party" ...),
// each drawing onto the full face canvas around the head it belongs to.
#pragma once

#include <map>
#include <string>

#include "Head.h"

namespace facegen {

using Painter = std::function<void(cairo_t* cr, const Head& head, const Params& p)>;

const std::map<std::string, Painter>& Painters();
// The family of a kind ("eyes" for "eyes_round"), used to pick animation targets.
std::string RoleOf(const std::string& kind);

// Shared helpers that other painters (UI art) also use.
Pts Ribbon(const Pts& spine, const std::function<double(double u)>& width);
void DrawHairMass(cairo_t* cr, Color c, const std::vector<PathFn>& mass, const Pts& window,
                  const std::vector<Pts>& strands = {});
Pts Star(double cx, double cy, double outer, double inner, int points, double rotDeg = -90);

}  // namespace facegen
