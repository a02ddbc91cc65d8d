/*
 * Turns the face descriptions of a content folder into cropped sprites, animation files and stage
 * files, and draws a contact sheet from them. GenerateFace draws the blank head first, because the
 * centre of its box is the origin for the parts, then paints each part on a canvas of its own and
 * notes its name by role and kind. BuildState uses those notes to choose what an animation moves.
 * RenderContactSheet reads the stage files and sprites back from disk, so it has to run after
 * GenerateFaces, on the same output folder. Bad input throws.
 */
#include "Faces.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "Canvas.h"
#include "Head.h"
#include "Parts.h"

namespace facegen {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

// Rounds to three decimals, so 1.23456 is stored as 1.235.
double Round3(double v) { return std::round(v * 1000) / 1000; }

// A missing file and a syntax error both end in an exception that names the file.
nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  try {
    return nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

// Keys keep the order in which they were inserted, because ojson is the ordered kind.
void WriteJson(const ojson& j, const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << j.dump(2) << "\n";
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// ---- animation states, built from the parts a face has

ojson Key(double t, std::vector<double> v) { return ojson{{"t", t}, {"v", v}}; }

ojson Track(const std::string& path, const std::string& prop, const std::string& ease,
            std::vector<ojson> keys) {
  return ojson{{"path", path}, {"property", prop}, {"ease", ease}, {"keys", keys}};
}

ojson State(bool loop, double length, std::vector<ojson> tracks) {
  return ojson{{"loop", loop}, {"length", length}, {"tracks", tracks}};
}

// Part names of the face grouped by role ("eyes", "mouth", ...) and by kind.
struct Roles {
  // Each part is listed in both maps. Most states choose by role; Wiggle and Blush need particular
  // kinds.
  std::map<std::string, std::vector<std::string>> byRole, byKind;
  // A role the face lacks gives an empty list, and the caller decides whether that is an error.
  std::vector<std::string> Of(const std::string& role) const {
    auto it = byRole.find(role);
    return it == byRole.end() ? std::vector<std::string>{} : it->second;
  }
};

// Only scale, rotation and alpha are animated: a position track would pin a falling part in place.
ojson BuildState(const std::string& name, const Roles& r, const std::string& faceId) {
  std::vector<ojson> tracks;
  // Refuses a state that would move nothing. The list is returned by value, so the loops below may
  // pass in the temporary that Of returns.
  auto need = [&](const std::vector<std::string>& parts) {
    if (parts.empty())
      throw std::runtime_error(faceId + ": animation state " + name + " has no part to move");
    return parts;
  };
  // Has no tracks and so works for a face with any set of parts.
  if (name == "Idle") return State(true, 2.0, {});
  // Both share the first blink, which shuts the eyes to a tenth of their height at 0.12 s and
  // opens them by 0.26 s. DoubleBlink rests until 0.4 s and repeats it, ending at 0.66 s, inside
  // its length of 0.7 s.
  if (name == "Blink" || name == "DoubleBlink") {
    double len = name == "Blink" ? 0.3 : 0.7;
    for (auto& p : need(r.Of("eyes"))) {
      std::vector<ojson> keys = {Key(0, {1, 1}), Key(0.12, {1, 0.1}), Key(0.26, {1, 1})};
      if (name == "DoubleBlink") {
        keys.push_back(Key(0.4, {1, 1}));
        keys.push_back(Key(0.52, {1, 0.1}));
        keys.push_back(Key(0.66, {1, 1}));
      }
      tracks.push_back(Track(p, "scale", "InOutSine", keys));
    }
    return State(false, len, tracks);
  }
  // The mouth grows by 18% in width and 12% in height, holds from 0.3 to 0.9 s and returns. The
  // states that do not loop all end on the resting value, so the face is left as it was drawn.
  if (name == "Smile") {
    for (auto& p : need(r.Of("mouth")))
      tracks.push_back(
          Track(p, "scale", "InOutSine",
                {Key(0, {1, 1}), Key(0.3, {1.18, 1.12}), Key(0.9, {1.18, 1.12}), Key(1.2, {1, 1})}));
    return State(false, 1.2, tracks);
  }
  if (name == "Surprise") {
    for (auto& p : need(r.Of("eyes")))
      tracks.push_back(
          Track(p, "scale", "OutBack",
                {Key(0, {1, 1}), Key(0.2, {1.15, 1.2}), Key(0.8, {1.15, 1.2}), Key(1.0, {1, 1})}));
    // Brows are optional, so they skip the check: a face with eyes and no brows can still be
    // surprised.
    for (auto& p : r.Of("brows"))
      tracks.push_back(
          Track(p, "scale", "OutBack",
                {Key(0, {1, 1}), Key(0.2, {1.1, 1.25}), Key(0.8, {1.1, 1.25}), Key(1.0, {1, 1})}));
    return State(false, 1.0, tracks);
  }
  if (name == "Wobble") {
    // The empty path names no part, so this state needs no particular role.
    tracks.push_back(Track("", "rotation", "InOutSine",
                           {Key(0, {0}), Key(0.2, {4}), Key(0.45, {-4}), Key(0.7, {2}), Key(0.9, {0})}));
    return State(false, 0.9, tracks);
  }
  if (name == "HatTip") {
    for (auto& p : need(r.Of("hat")))
      tracks.push_back(
          Track(p, "rotation", "InOutSine", {Key(0, {0}), Key(0.25, {-9}), Key(0.6, {-9}), Key(0.9, {0})}));
    return State(false, 0.9, tracks);
  }
  if (name == "Bounce") {
    for (auto& p : need(r.Of("hair")))
      tracks.push_back(
          Track(p, "scale", "InOutSine",
                {Key(0, {1, 1}), Key(0.2, {1.04, 0.95}), Key(0.45, {0.98, 1.03}), Key(0.7, {1, 1})}));
    return State(false, 0.7, tracks);
  }
  // Collects parts by kind, in the order of this list. In the looping states with tracks, the
  // first and last keys are equal, so the loop has no jump.
  if (name == "Wiggle") {
    std::vector<std::string> parts;
    for (const char* k : {"extra_antennae", "extra_horns", "extra_sprout", "extra_tentacles",
                          "extra_whiskers", "eyes_stalk"}) {
      auto it = r.byKind.find(k);
      if (it != r.byKind.end()) parts.insert(parts.end(), it->second.begin(), it->second.end());
    }
    for (auto& p : need(parts))
      tracks.push_back(
          Track(p, "rotation", "InOutSine", {Key(0, {0}), Key(0.25, {6}), Key(0.75, {-6}), Key(1.0, {0})}));
    return State(true, 1.0, tracks);
  }
  if (name == "Glow") {
    for (auto& p : need(r.Of("eyes")))
      tracks.push_back(Track(p, "alpha", "InOutSine", {Key(0, {1}), Key(0.5, {0.55}), Key(1.0, {1})}));
    return State(true, 1.0, tracks);
  }
  if (name == "Blush") {
    std::vector<std::string> parts;
    for (const char* k : {"extra_blush", "extra_cheeklights"}) {
      auto it = r.byKind.find(k);
      if (it != r.byKind.end()) parts.insert(parts.end(), it->second.begin(), it->second.end());
    }
    for (auto& p : need(parts))
      tracks.push_back(Track(p, "alpha", "InOutSine", {Key(0, {1}), Key(0.5, {0.35}), Key(1.0, {1})}));
    return State(true, 1.0, tracks);
  }
  throw std::runtime_error(faceId + ": unknown animation state " + name);
}

struct FaceId {
  bool challenge = false;
  int number = 0;
  // The number is padded to two digits: c_3 gives C03 and s_12 gives S12.
  std::string Folder() const {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%02d", challenge ? 'C' : 'S', number);
    return buf;
  }
  // Unlike the folder, the number is not padded: c_3 gives SetDetail/Challenge/Set_3.
  std::string StagePath() const {
    return std::string("SetDetail/") + (challenge ? "Challenge" : "Standard") + "/Set_" +
           std::to_string(number);
  }
};

FaceId ParseId(const std::string& id) {
  FaceId f;
  if (id.size() < 3 || (id[0] != 's' && id[0] != 'c') || id[1] != '_')
    throw std::runtime_error("bad face id " + id);
  f.challenge = id[0] == 'c';
  f.number = std::stoi(id.substr(2));
  // Turning the number back into text catches what stoi lets through: s_07 and s_7x both parse as
  // 7 but do not read back the same.
  if (std::to_string(f.number) != id.substr(2)) throw std::runtime_error("bad face id " + id);
  return f;
}

// Files are written as the work goes on, so an exception over a later part leaves the earlier
// sprites on disk.
FaceSummary GenerateFace(const nlohmann::json& d, const fs::path& outDir) {
  std::string id = d.at("id");
  FaceId fid = ParseId(id);
  std::string folder = fid.Folder();
  std::string spriteDir = "Sprites/Faces/" + folder;
  Head head(d.at("head"));

  // The blank face fixes the sprite centre that every part position is measured from.
  Canvas blank(kCanvasW, kCanvasH);
  DrawBlank(blank.cr, head);
  Box bb = OpaqueBox(blank.surface);
  // The box already includes the margin of 2 pixels, so a drawing that comes within 2 pixels of an
  // edge is refused too. An empty box is all zeros and also fails here.
  if (bb.x0 == 0 || bb.y0 == 0 || bb.x1 == kCanvasW || bb.y1 == kCanvasH)
    throw std::runtime_error(id + ": blank face touches the canvas edge");
  WriteCropped(blank.surface, bb, outDir / (spriteDir + "/Blank.png"));

  const auto& parts = d.at("parts");
  // Both ends are allowed: 5 to 10 parts for a standard face, 8 to 12 for a challenge.
  size_t lo = fid.challenge ? 8 : 5, hi = fid.challenge ? 12 : 10;
  if (parts.size() < lo || parts.size() > hi)
    throw std::runtime_error(id + ": " + std::to_string(parts.size()) + " parts, expected " +
                             std::to_string(lo) + ".." + std::to_string(hi));

  ojson details = ojson::array();
  std::set<std::string> names;
  Roles roles;
  int index = 0;
  for (const auto& part : parts) {
    std::string name = part.at("name"), kind = part.at("kind");
    // The name is also the sprite's file name, so a second part with the same name would overwrite
    // the first.
    if (!names.insert(name).second) throw std::runtime_error(id + ": duplicate part " + name);
    if (name == "Blank") throw std::runtime_error(id + ": the part name Blank is taken by the blank face");
    auto it = Painters().find(kind);
    if (it == Painters().end()) throw std::runtime_error(id + ": unknown part kind " + kind);
    // The part is painted at its place on the head, on a full-size canvas, so its position can be
    // read from its box.
    Canvas c(kCanvasW, kCanvasH);
    it->second(c.cr, head, Params{part});
    // A cairo context keeps its first error, so one check covers all the painter's calls.
    if (cairo_status(c.cr) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(id + ": cairo error drawing " + name);
    Box pb = OpaqueBox(c.surface);
    // Has to come before the edge test, which an empty box would also fail, with a misleading
    // message.
    if (pb.Empty()) throw std::runtime_error(id + ": part " + name + " draws nothing");
    if (pb.x0 == 0 || pb.y0 == 0 || pb.x1 == kCanvasW || pb.y1 == kCanvasH)
      throw std::runtime_error(id + ": part " + name + " touches the canvas edge");
    WriteCropped(c.surface, pb, outDir / (spriteDir + "/" + name + ".png"));
    roles.byRole[RoleOf(kind)].push_back(name);
    roles.byKind[kind].push_back(name);
    // The position runs from the centre of the blank face to the centre of the part, in units,
    // with y turned to point up. A part centred 100 pixels right of and 50 above the blank's
    // centre gets x = 100 / kPixelsPerUnit and y = 50 / kPixelsPerUnit. The layer follows the
    // order of the parts in the description.
    details.push_back(ojson{{"d_name", name},
                            {"spr", spriteDir + "/" + name},
                            {"pos",
                             {{"x", Round3((pb.Cx() - bb.Cx()) / kPixelsPerUnit)},
                              {"y", Round3(-(pb.Cy() - bb.Cy()) / kPixelsPerUnit)}}},
                            {"orderLayer", index}});
    ++index;
  }

  // Without animations the stage gets a null path and an empty object.
  ojson gameplayAnim = nullptr;
  ojson animInfo = ojson::object();
  if (d.contains("anim") && d["anim"].is_array() && !d["anim"].empty()) {
    ojson states = ojson::object();
    std::string first;
    for (const auto& entry : d["anim"]) {
      std::string state = entry.at(0);
      double hold = entry.at(1);
      // animInfo doubles as the record of states already seen.
      if (animInfo.contains(state))
        throw std::runtime_error(id + ": animation state " + state + " listed twice");
      // The first state listed becomes the default.
      if (first.empty()) first = state;
      // Needs the roles of all parts, so it has to follow the loop over them.
      states[state] = BuildState(state, roles, id);
      animInfo[state] = hold;
    }
    std::string animPath = "Animations/Faces/" + folder;
    WriteJson(ojson{{"default", first}, {"states", states}}, outDir / (animPath + ".json"));
    gameplayAnim = animPath;
  }

  // Fields read with at are required and throw when missing; the three flags default to false.
  ojson stage = {
      {"faceName", d.at("name")},
      {"emptyFace", spriteDir + "/Blank"},
      {"faceId", id},
      {"fallSpeed", d.at("fallSpeed")},
      {"rewardFace", d.value("rewardFace", false)},
      {"hotFace", d.value("hotFace", false)},
      {"newFace", d.value("newFace", false)},
      {"gameplayAnim", gameplayAnim},
      {"uiAnim", nullptr},
      {"animInfo", animInfo},
      {"details", details},
  };
  fs::path stageFile = outDir / (fid.StagePath() + ".json");
  // Written last, after all parts and animations of the face have passed their checks.
  WriteJson(stage, stageFile);
  return {id, folder, d.at("name"), stageFile};
}

}  // namespace

std::vector<FaceSummary> GenerateFaces(const fs::path& contentDir, const fs::path& outDir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(contentDir / "faces"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // A directory is listed in no fixed order. Sorting makes the faces run, and the first error
  // appear, in the same order each time.
  std::sort(files.begin(), files.end());
  std::vector<FaceSummary> out;
  for (const auto& f : files) out.push_back(GenerateFace(ReadJson(f), outDir));
  // Standard faces first, each family by number.
  std::sort(out.begin(), out.end(), [](const FaceSummary& a, const FaceSummary& b) {
    // Compares numbers, since as text s_10 would come before s_2. False sorts before true, which
    // puts the standard faces first.
    FaceId fa = ParseId(a.id), fb = ParseId(b.id);
    return std::pair(fa.challenge, fa.number) < std::pair(fb.challenge, fb.number);
  });
  return out;
}

// ---- contact sheet

namespace {

// The caller owns the surface and has to destroy it.
cairo_surface_t* LoadPng(const fs::path& file) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot read " + file.string());
  return s;
}

// Undoes the mapping of GenerateFace: units become pixels again and y is turned back to point
// down. A positive yShift raises a part, and parts past the end of the list stay in place.
void DrawFace(cairo_t* cr, const nlohmann::json& stage, const fs::path& assets, double cx, double cy,
              double scale, const std::vector<double>& yShift) {
  cairo_surface_t* blank = LoadPng(assets / (stage["emptyFace"].get<std::string>() + ".png"));
  int bw = cairo_image_surface_get_width(blank), bh = cairo_image_surface_get_height(blank);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, scale, scale);
  // From here the origin is the centre of the blank face. The cropped sizes are even, so half of
  // them is a whole number of pixels.
  cairo_set_source_surface(cr, blank, -bw / 2.0, -bh / 2.0);
  cairo_paint(cr);
  size_t i = 0;
  // Later parts are painted over earlier ones, in the order of their layers.
  for (const auto& d : stage["details"]) {
    cairo_surface_t* s = LoadPng(assets / (d["spr"].get<std::string>() + ".png"));
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    double x = d["pos"]["x"].get<double>() * kPixelsPerUnit;
    double y = -(d["pos"]["y"].get<double>() + (i < yShift.size() ? yShift[i] : 0)) * kPixelsPerUnit;
    cairo_set_source_surface(cr, s, x - w / 2.0, y - h / 2.0);
    cairo_paint(cr);
    cairo_surface_destroy(s);
    ++i;
  }
  cairo_restore(cr);
  cairo_surface_destroy(blank);
}

void Label(cairo_t* cr, const std::string& text, double cx, double y, double size, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  // Centres the visible ink, which starts x_bearing away from the pen. With a width of 100, a
  // bearing of 2 and cx = 200 the pen starts at 148 and the ink covers 150 to 250.
  cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, y);
  cairo_show_text(cr, text.c_str());
}

}  // namespace

void RenderContactSheet(const std::vector<FaceSummary>& faces, const fs::path& assetsDir,
                        const fs::path& file, double zoom, int cols) {
  const int cellW = int(300 * zoom), cellH = int(350 * zoom), top = 90;
  // One more than the faces, for the misplaced example.
  int cells = int(faces.size()) + 1;
  // Rounds up: 31 cells in 6 columns need 36 / 6 = 6 rows.
  int rows = (cells + cols - 1) / cols;
  Canvas sheet(cols * cellW, top + rows * cellH + 20);
  cairo_t* cr = sheet.cr;
  cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, top + rows * cellH);
  cairo_pattern_add_color_stop_rgb(bg, 0, 1.0, 0.96, 0.90);
  cairo_pattern_add_color_stop_rgb(bg, 1, 0.93, 0.90, 1.0);
  cairo_set_source(cr, bg);
  cairo_paint(cr);
  cairo_pattern_destroy(bg);
  SetColor(cr, kInk);
  // The title shrinks with the sheet: below a width of 1020 pixels its size is the width divided
  // by 30.
  Label(cr, "Facedrop faces: 20 standard, 10 challenge, and one misplaced", cols * cellW / 2.0, 56,
        std::min(34.0, cols * cellW / 30.0), true);
  auto cell = [&](int i, const FaceSummary& f, const std::string& caption, const std::vector<double>& shift) {
    // Integer division gives the row: with 6 columns, cell 7 lands in the second column of the
    // second row.
    double x = (i % cols) * cellW, y = top + (i / cols) * cellH;
    bool challenge = f.id[0] == 'c';
    SetColor(cr, challenge ? Hex("#E9E0FF") : Hex("#FFFFFF"));
    RoundRect(x + 10, y + 10, cellW - 20, cellH - 20, 24)(cr);
    // Keeps the path for the outline that follows.
    cairo_fill_preserve(cr);
    SetColor(cr, challenge ? Hex("#B9A6F0") : Hex("#F0D9C0"));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    nlohmann::json stage = ReadJson(f.stage);
    DrawFace(cr, stage, assetsDir, x + cellW / 2.0, y + 160 * zoom, 0.36 * zoom, shift);
    SetColor(cr, kInk);
    Label(cr, stage["faceName"].get<std::string>(), x + cellW / 2.0, y + cellH - 48, 20, true);
    Label(cr, caption, x + cellW / 2.0, y + cellH - 24, 15, false);
  };
  int i = 0;
  for (const auto& f : faces) {
    nlohmann::json stage = ReadJson(f.stage);
    std::string caption = f.id + " · " + std::to_string(stage["details"].size()) + " parts";
    if (stage["rewardFace"].get<bool>()) caption += " · reward";
    if (stage["hotFace"].get<bool>()) caption += " · hot";
    if (stage["newFace"].get<bool>()) caption += " · new";
    // The index runs on, so after the loop it points at the cell for the misplaced example.
    cell(i++, f, caption, {});
  }
  if (!faces.empty()) {
    // Parts fall straight down, so a miss differs only in height.
    cell(i, faces.front(), faces.front().id + " misplaced",
         {0.35, -0.5, 0.9, -0.3, 0.6, -0.8, 0.4, 0.2, -0.4, 0.3});
  }
  WritePng(sheet.surface, file);
}

}  // namespace facegen
