// Checks the shipped content: stage assets, their sprites and animation controllers, the sounds the
// game asks for, the interface art, the configuration assets, and that the generators reproduce
// every generated file byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

const fs::path kAssets = FACEDROP_ASSETS_DIR;
// Also the upper limit for a part's orderLayer, which must lie between 0 and 11.
constexpr int kPictureSlots = 12;  // slots of the face-list picture template

// A file that cannot be opened gives an empty string, not an error; the PNG and WAV readers reject
// that by its length. Binary mode matters for the byte comparison of the generators.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The ordered JSON type keeps members as they stand in the file, which the checks on field order
// and on the last member rely on. A missing file throws, which fails the test that asked for it.
ojson ReadJson(const fs::path& p) {
  std::ifstream in(p);
  if (!in) throw std::runtime_error("missing " + p.string());
  return ojson::parse(in);
}

// Resources are named without an extension, relative to the assets folder.
bool Exists(const std::string& resource, const char* ext) {
  return fs::is_regular_file(kAssets / (resource + ext));
}

struct PngSize {
  uint32_t w = 0, h = 0;
  bool ok = false;
};
// Reads only the header and decodes no pixels: 8 bytes of signature, 4 of chunk length, the name
// IHDR at 12, then width at 16 and height at 20. Anything else returns with ok still false.
PngSize ReadPngSize(const fs::path& p) {
  std::string b = ReadFile(p);
  PngSize s;
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return s;
  // PNG numbers are big-endian: bytes 0, 0, 2, 88 make 2 × 256 + 88 = 600. The cast to uint8_t
  // comes before the shift because a plain char may be negative and would spread its sign over the
  // higher bits.
  auto be = [&](size_t i) {
    return uint32_t(uint8_t(b[i])) << 24 | uint32_t(uint8_t(b[i + 1])) << 16 |
           uint32_t(uint8_t(b[i + 2])) << 8 | uint32_t(uint8_t(b[i + 3]));
  };
  s.w = be(16);
  s.h = be(20);
  s.ok = true;
  return s;
}

struct Wav {
  bool ok = false;
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
  // Divides by the rate alone, so this is the playing time only for one channel, which the sound
  // test also requires.
  double Seconds() const { return rate ? double(samples.size()) / rate : 0; }
};
// Walks the chunks after the 12-byte RIFF header until it finds the samples. ok becomes true only
// when a data chunk follows a format chunk and fits in the file; each other way out leaves it
// false.
Wav ReadWav(const fs::path& p) {
  std::string b = ReadFile(p);
  Wav w;
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  auto u16 = [&](size_t i) { return int(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8); };
  // WAV numbers are little-endian, so the low half comes first.
  auto u32 = [&](size_t i) { return uint32_t(u16(i)) | uint32_t(u16(i + 2)) << 16; };
  size_t pos = 12;
  bool fmt = false;
  while (pos + 8 <= b.size()) {
    std::string id = b.substr(pos, 4);
    uint32_t len = u32(pos + 4);
    if (id == "fmt ") {
      // The offsets count from the chunk's start, with its 8-byte header included: format at 8,
      // channels at 10, rate at 12 and bits at 22.
      if (u16(pos + 8) != 1) return w;  // PCM only
      w.channels = u16(pos + 10);
      w.rate = int(u32(pos + 12));
      w.bits = u16(pos + 22);
      fmt = true;
    } else if (id == "data" && fmt) {
      // A data chunk that claims more bytes than the file holds is refused before any are read.
      if (pos + 8 + len > b.size()) return w;
      // Takes two bytes per sample whatever the format chunk says, so callers must check bits as
      // well. An odd last byte is dropped.
      for (size_t i = 0; i + 1 < len; i += 2) w.samples.push_back(int16_t(u16(pos + 8 + i)));
      w.ok = true;
      return w;
    }
    // Chunks are padded to an even length that the length field does not count: a chunk of 5 bytes
    // takes 8 + 5 + 1 = 14.
    pos += 8 + len + (len & 1);
  }
  return w;
}

// Turns c_7 into SetDetail/Challenge/Set_7 and s_12 into SetDetail/Standard/Set_12; an ID that
// does not start with c counts as standard.
std::string StageResource(const std::string& id) {
  bool challenge = id[0] == 'c';
  return std::string("SetDetail/") + (challenge ? "Challenge" : "Standard") + "/Set_" + id.substr(2);
}

// Standard faces come first, which the speed test relies on. Adding a face means raising a limit
// here and the counts in the Stages test.
std::vector<std::string> AllFaceIds() {
  std::vector<std::string> ids;
  for (int i = 1; i <= 20; ++i) ids.push_back("s_" + std::to_string(i));
  for (int i = 1; i <= 10; ++i) ids.push_back("c_" + std::to_string(i));
  return ids;
}

// ---------------------------------------------------------------- stage assets

class StageAsset : public ::testing::TestWithParam<std::string> {};

TEST_P(StageAsset, ParsesWithEveryFieldAndNamesOnlyExistingSprites) {
  const std::string id = GetParam();
  ojson s = ReadJson(kAssets / (StageResource(id) + ".json"));
  ASSERT_TRUE(s.is_object());
  // Fields in declaration order, with their JSON types.
  const std::vector<std::pair<std::string, json::value_t>> fields = {
      {"faceName", json::value_t::string},    {"emptyFace", json::value_t::string},
      {"faceId", json::value_t::string},      {"fallSpeed", json::value_t::number_float},
      {"rewardFace", json::value_t::boolean}, {"hotFace", json::value_t::boolean},
      {"newFace", json::value_t::boolean},    {"gameplayAnim", json::value_t::null},
      {"uiAnim", json::value_t::null},        {"animInfo", json::value_t::object},
      {"details", json::value_t::array}};
  // Must hold before the loop, which walks the table and the object with one shared index.
  ASSERT_EQ(s.size(), fields.size());
  size_t i = 0;
  for (auto it = s.begin(); it != s.end(); ++it, ++i) {
    EXPECT_EQ(it.key(), fields[i].first) << id;
    // Two fields are looser than the table: gameplayAnim may be null or a path, and fallSpeed may
    // be written as a whole number, which JSON reads as an integer.
    if (fields[i].first == "gameplayAnim")
      EXPECT_TRUE(it->is_null() || it->is_string()) << id;
    else if (fields[i].first == "fallSpeed")
      EXPECT_TRUE(it->is_number()) << id;
    else
      EXPECT_EQ(it->type(), fields[i].second) << id << " " << it.key();
  }
  EXPECT_EQ(s["faceId"], id);
  EXPECT_FALSE(s["faceName"].get<std::string>().empty());
  // size() counts bytes, so an accented letter in UTF-8 uses up more than one of the 16.
  EXPECT_LE(s["faceName"].get<std::string>().size(), 16u) << "names must fit the list label";
  ASSERT_TRUE(Exists(s["emptyFace"], ".png")) << s["emptyFace"];
  PngSize blank = ReadPngSize(kAssets / (s["emptyFace"].get<std::string>() + ".png"));
  ASSERT_TRUE(blank.ok);
  // Only the longer side is limited, so a face may be narrow or flat.
  EXPECT_GE(std::max(blank.w, blank.h), 450u);
  EXPECT_LE(std::max(blank.w, blank.h), 720u);

  const auto& details = s["details"];
  bool challenge = id[0] == 'c';
  EXPECT_GE(details.size(), challenge ? 8u : 5u) << id;
  // The largest challenge face has twelve parts, one for each picture slot.
  EXPECT_LE(details.size(), challenge ? 12u : 10u) << id;
  std::set<std::string> names;
  std::set<int> layers;
  for (const auto& d : details) {
    // Stops the test here because the lines below index these members on a constant object, where
    // a missing key is undefined behaviour.
    ASSERT_TRUE(d.contains("d_name") && d.contains("spr") && d.contains("pos") && d.contains("orderLayer"))
        << id;
    std::string name = d["d_name"], spr = d["spr"];
    // Tracks find a part by this name, so two parts with the same name could not be told apart.
    EXPECT_TRUE(names.insert(name).second) << id << ": duplicate part " << name;
    EXPECT_NE(name, "Blank");
    EXPECT_TRUE(Exists(spr, ".png")) << id << ": missing sprite " << spr;
    // The part's scene object is named after its sprite; animation tracks address it by d_name.
    EXPECT_EQ(fs::path(spr).filename().string(), name) << id;
    PngSize ps = ReadPngSize(kAssets / (spr + ".png"));
    // An odd width such as 51 would put the centre at 25.5, between two pixels.
    EXPECT_TRUE(ps.ok && ps.w % 2 == 0 && ps.h % 2 == 0) << spr << ": even sizes keep the pivot centred";
    ASSERT_TRUE(d["pos"].is_object() && d["pos"]["x"].is_number() && d["pos"]["y"].is_number()) << id;
    // A designed position lies over the blank face (with room for hats and antennae above it).
    double x = d["pos"]["x"], y = d["pos"]["y"];
    // Positions are in units of 100 pixels from the centre of the face. A blank 600 pixels wide
    // and high allows x up to 3.0 and y up to (300 + 120) / 100 = 4.2.
    EXPECT_LE(std::abs(x) * 100, blank.w / 2.0) << id << " " << name;
    EXPECT_LE(std::abs(y) * 100, blank.h / 2.0 + 120) << id << " " << name;
    int layer = d["orderLayer"];
    EXPECT_GE(layer, 0);
    EXPECT_LT(layer, kPictureSlots) << id << " " << name;
    // Two parts in one slot would compete for the same picture.
    EXPECT_TRUE(layers.insert(layer).second) << id << ": two parts share slot " << layer;
  }
}

TEST_P(StageAsset, AnimationControllerMatchesTheFace) {
  const std::string id = GetParam();
  ojson s = ReadJson(kAssets / (StageResource(id) + ".json"));
  // A still face has neither a controller nor hold times, and there is nothing more to check for
  // it.
  if (s["gameplayAnim"].is_null()) {
    EXPECT_TRUE(s["animInfo"].empty()) << id << ": a hold table without a controller";
    return;
  }
  std::string path = s["gameplayAnim"];
  ASSERT_TRUE(Exists(path, ".json")) << path;
  ojson c = ReadJson(kAssets / (path + ".json"));
  ASSERT_TRUE(c["states"].is_object());
  EXPECT_TRUE(c["states"].contains(c["default"].get<std::string>()));
  // An empty hold table would make the gameplay loop spin without waiting.
  ASSERT_FALSE(s["animInfo"].empty()) << id;
  // Each key is a state of the controller and each value the time it is held, which must be above
  // zero. States without an entry are allowed.
  for (auto it = s["animInfo"].begin(); it != s["animInfo"].end(); ++it) {
    EXPECT_TRUE(c["states"].contains(it.key())) << id << ": animInfo names unknown state " << it.key();
    EXPECT_GT(it->get<double>(), 0.0);
  }
  std::set<std::string> parts;
  for (const auto& d : s["details"]) parts.insert(d["d_name"]);
  // How many numbers a key holds for each property. A bare number has size 1 in this library, so
  // rotation and alpha may be written with or without an array.
  const std::map<std::string, size_t> arity = {{"position", 2}, {"scale", 2}, {"rotation", 1}, {"alpha", 1}};
  for (auto st = c["states"].begin(); st != c["states"].end(); ++st) {
    EXPECT_TRUE((*st)["loop"].is_boolean());
    double length = (*st)["length"];
    EXPECT_GT(length, 0.0);
    for (const auto& tr : (*st)["tracks"]) {
      std::string p = tr["path"], prop = tr["property"];
      EXPECT_TRUE(p.empty() || parts.count(p)) << id << " " << st.key() << ": track on missing part " << p;
      ASSERT_TRUE(arity.count(prop)) << prop;
      // position stands in the table above although it is forbidden, so such a track fails with
      // this reason and not as an unknown property.
      EXPECT_NE(prop, "position") << "a position track would pin a falling part";
      // Starts below zero so that a first key at time 0 passes. Equal times are allowed, which
      // permits a sudden jump between two keys.
      double last = -1;
      for (const auto& k : tr["keys"]) {
        double t = k["t"];
        EXPECT_GE(t, last) << id << " " << st.key() << ": keys out of order";
        // The small margin absorbs rounding when a last key falls on the end of the state.
        EXPECT_LE(t, length + 1e-9);
        last = t;
        EXPECT_EQ(k["v"].size(), arity.at(prop));
      }
    }
  }
}

// Uses the ID as the name of the case, so a failure shows which face it is. GoogleTest accepts
// only letters, digits and underscores there, which IDs like s_1 satisfy.
INSTANTIATE_TEST_SUITE_P(AllFaces, StageAsset, ::testing::ValuesIn(AllFaceIds()),
                         [](const auto& info) { return info.param; });

TEST(Stages, ThereAreExactlyTwentyStandardAndTenChallengeFaces) {
  // Looks just past both ends of the numbering. The file count below then catches strays with
  // other names: 20 + 10 = 30.
  EXPECT_FALSE(Exists("SetDetail/Standard/Set_21", ".json"));
  EXPECT_FALSE(Exists("SetDetail/Challenge/Set_11", ".json"));
  EXPECT_FALSE(Exists("SetDetail/Standard/Set_0", ".json"));
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(kAssets / "SetDetail")) files += e.is_regular_file();
  EXPECT_EQ(files, 30u);
}

TEST(Stages, FlagsAndSpeedsFollowTheDesign) {
  double prev = 0, maxStandard = 0;
  int reward = 0, hot = 0, fresh = 0, still = 0;
  std::set<std::string> names;
  for (const auto& id : AllFaceIds()) {
    ojson s = ReadJson(kAssets / (StageResource(id) + ".json"));
    double speed = s["fallSpeed"];
    if (id[0] == 's') {
      // Equal speeds in neighbouring faces are fine; only a drop fails.
      EXPECT_GE(speed, prev) << id << ": standard speeds rise with the face number";
      prev = speed;
      maxStandard = std::max(maxStandard, speed);
    } else {
      // The standard faces are listed first, so the maximum is complete before the first challenge
      // face is compared with it.
      EXPECT_GT(speed, maxStandard) << id << ": challenge faces fall faster";
    }
    // Names must differ across both sets, not just within one.
    EXPECT_TRUE(names.insert(s["faceName"]).second) << "two faces named " << s["faceName"];
    // A flag counts as 0 or 1, so the sums are numbers of faces.
    reward += s["rewardFace"].get<bool>();
    hot += s["hotFace"].get<bool>();
    fresh += s["newFace"].get<bool>();
    still += s["gameplayAnim"].is_null();
  }
  for (const char* id : {"s_1", "s_2", "s_3"})
    EXPECT_FALSE(ReadJson(kAssets / (StageResource(id) + ".json"))["rewardFace"].get<bool>()) << id;
  EXPECT_GE(reward, 2);
  EXPECT_GE(hot, 2);
  EXPECT_GE(fresh, 2);
  EXPECT_GE(still, 1);
  // At most 5 still faces out of 30 leave at least 25 with a controller.
  EXPECT_LE(still, 5) << "most faces are animated";
}

// ---------------------------------------------------------------- sounds

TEST(Sounds, EveryClipTheGameAsksForExistsAndIsClean) {
  // A clip's path without its extension and the shortest and longest playing time allowed, in
  // seconds.
  struct Clip {
    const char* path;
    double minSec, maxSec;
  };
  const Clip clips[] = {{"Sounds/Bgm/Theme_select_level", 20, 40},
                        {"Sounds/Bgm/Theme_gameplay", 20, 40},
                        {"Sounds/Sfx/Tap_item_1", 0.05, 1.5},
                        {"Sounds/Sfx/Tap_item_2", 0.05, 1.5},
                        {"Sounds/Sfx/Tap_item_3", 0.05, 1.5},
                        {"Sounds/Sfx/Countdown", 3.0, 6.0},
                        {"Sounds/Sfx/Win", 1.0, 5.0},
                        {"Sounds/Sfx/Lose", 1.0, 5.0},
                        {"Sounds/Sfx/sfx_button_tap", 0.02, 0.5}};
  for (const auto& c : clips) {
    SCOPED_TRACE(c.path);
    Wav w = ReadWav(kAssets / (std::string(c.path) + ".wav"));
    ASSERT_TRUE(w.ok) << "missing or not 16-bit PCM WAV";
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_GE(w.Seconds(), c.minSec);
    EXPECT_LE(w.Seconds(), c.maxSec);
    int peak = 0;
    double sum = 0;
    for (int16_t v : w.samples) {
      // Widened to int first, so the lowest sample, -32768, has an absolute value of 32768 and not
      // an overflow.
      peak = std::max(peak, std::abs(int(v)));
      sum += v;
    }
    // Full scale in either direction fails, so the loudest sample may be 32766 at most.
    EXPECT_LT(peak, 32767) << "clipped";
    // About half of full scale; a quieter clip would sound weak beside the others.
    EXPECT_GT(peak, 16000) << "not normalised";
    // The mean of a balanced wave is near zero. 100 is about 0.3 % of full scale; a larger offset
    // can click when a clip starts or stops.
    EXPECT_LT(std::abs(sum / w.samples.size()), 100.0) << "DC offset";
  }
}

TEST(Sounds, MusicLoopsJoinWithoutAJump) {
  for (const char* path : {"Sounds/Bgm/Theme_select_level", "Sounds/Bgm/Theme_gameplay"}) {
    Wav w = ReadWav(kAssets / (std::string(path) + ".wav"));
    ASSERT_TRUE(w.ok);
    // The step across the seam is no larger than the largest step inside the clip.
    int maxStep = 0;
    for (size_t i = 1; i < w.samples.size(); ++i)
      maxStep = std::max(maxStep, std::abs(w.samples[i] - w.samples[i - 1]));
    // When the clip repeats, its last sample is followed by its first. If the largest inner step
    // is 900, an end at 200 and a start at -500 pass with a step of 700.
    EXPECT_LE(std::abs(w.samples.front() - w.samples.back()), maxStep) << path;
    // The two themes must also be different recordings, not one file under two names.
    EXPECT_NE(ReadFile(kAssets / "Sounds/Bgm/Theme_select_level.wav"),
              ReadFile(kAssets / "Sounds/Bgm/Theme_gameplay.wav"));
  }
}

// ---------------------------------------------------------------- interface art

TEST(InterfaceArt, EveryDescribedSpriteExistsAtItsDesignSize) {
  // The descriptions come from the tools folder and the pictures from the assets, so a size
  // changed in one place only shows up here.
  json ui = json::parse(ReadFile(fs::path(FACEDROP_TOOLS_DIR) / "content/ui/ui.json"));
  ASSERT_GT(ui["sprites"].size(), 40u);
  for (const auto& s : ui["sprites"]) {
    PngSize p = ReadPngSize(kAssets / (s["path"].get<std::string>() + ".png"));
    ASSERT_TRUE(p.ok) << s["path"];
    EXPECT_EQ(p.w, s["w"].get<uint32_t>()) << s["path"];
    EXPECT_EQ(p.h, s["h"].get<uint32_t>()) << s["path"];
  }
  // The pieces other screens name directly.
  for (const char* path : {"UI/Toggle/Bg_On",           "UI/Toggle/Bg_Off",
                           "UI/Toggle/Handle_On",       "UI/Toggle/Handle_Off",
                           "UI/FaceList/AdBadge",       "UI/FaceList/NewTag",
                           "UI/FaceList/HotRibbon",     "UI/Common/HintHand",
                           "UI/FaceList/Won_Easy",      "UI/FaceList/Won_Medium",
                           "UI/FaceList/Won_Hard",      "UI/FaceList/NotWon_Easy",
                           "UI/FaceList/NotWon_Medium", "UI/FaceList/NotWon_Hard",
                           "UI/Bars/Progress_Frame",    "UI/Bars/Progress_Fill",
                           "UI/Effects/Star",           "UI/Ads/TestAdCard",
                           "UI/Ads/BannerFrame",        "UI/Popup/Panel",
                           "UI/Icons/Settings",         "UI/Icons/Home"})
    EXPECT_TRUE(Exists(path, ".png")) << path;
  // The handle travels +-52 design pixels inside its background.
  PngSize bg = ReadPngSize(kAssets / "UI/Toggle/Bg_On.png"),
          handle = ReadPngSize(kAssets / "UI/Toggle/Handle_On.png");
  // The far edge of the handle may pass the edge of the background by 4 pixels at most. A 64-pixel
  // handle reaches 52 + 32 = 84, which just fits a background of 160, since 80 + 4 = 84.
  EXPECT_LE(52 + handle.w / 2, bg.w / 2 + 4);
}

// ---------------------------------------------------------------- configuration assets

TEST(Config, LevelOrderIsAFlatMapOfFaceIds) {
  ojson d = ReadJson(kAssets / "DefaultConfig.json");
  ASSERT_TRUE(d.is_object());
  // Accepts s_1 and c_10 but not s_0, s_01 or x_1.
  std::regex face("^[sc]_[1-9][0-9]*$");
  for (auto it = d.begin(); it != d.end(); ++it) {
    EXPECT_TRUE(std::regex_match(it.key(), face)) << it.key();
    ASSERT_TRUE(it->is_string());
    // The regular expression covers only the key; the value is checked by finding its stage file.
    // An empty map passes.
    EXPECT_TRUE(Exists(StageResource(it->get<std::string>()), ".json")) << *it;
  }
}

TEST(Config, NetworkConfigHasOneAdUnitPerFormatWithTheGamesPlacements) {
  ojson n = ReadJson(kAssets / "NetworkConfig.json");
  EXPECT_EQ(n["SelectedNework"], 5) << "AppLovinMAX";
  EXPECT_TRUE(n["SDKKey"].is_string());
  // Maps each ad format to its placement IDs. The lists are compared as vectors, so their order in
  // the file counts too.
  const std::map<int, std::vector<std::string>> expected = {
      {0, {"101"}}, {4, {"300", "301", "302", "303"}}, {5, {"200", "201"}}, {2, {"400", "401", "402"}}};
  std::map<int, std::vector<std::string>> found;
  // Exactly sixteen lower-case hexadecimal digits.
  std::regex hex16("^[0-9a-f]{16}$");
  for (const auto& unit : n["AdsFormatIDs"]) {
    int type = unit["AdType"];
    EXPECT_FALSE(found.count(type)) << "two ad units for format " << type;
    EXPECT_TRUE(std::regex_match(unit["AndroidAdID"].get<std::string>(), hex16)) << unit["AndroidAdID"];
    EXPECT_TRUE(unit["iOSAdID"].is_string());
    for (const auto& p : unit["AdsPlacementIDs"]) {
      EXPECT_TRUE(p["PlacementName"].is_string());
      found[type].push_back(p["PlacementID"]);
    }
  }
  // Whole maps are compared, so a format or placement too many fails just like one too few.
  EXPECT_EQ(found, expected);
}

TEST(Config, DefaultConfigValueCoversEveryRemoteKeyOnce) {
  ojson d = ReadJson(kAssets / "DefaultConfigValue.json");
  std::map<std::string, std::string> values;
  for (const auto& v : d["configValues"]) {
    // Data is always text, even for numbers and booleans: a timeout is "7", not 7.
    ASSERT_TRUE(v["Key"].is_string() && v["Data"].is_string());
    // emplace keeps the first entry and reports the second, so a repeated key fails here.
    EXPECT_TRUE(values.emplace(v["Key"], v["Data"]).second) << "duplicate key " << v["Key"];
  }
  const std::map<std::string, std::string> expected = {{"require_internet", "true"},
                                                       {"level_order", ""},
                                                       {"show_policy_on_start", "false"},
                                                       {"show_ad_stage_played", "1"},
                                                       {"ad_time_out", "7"},
                                                       {"time_between_inter_sec", "20"},
                                                       {"session_before_first_openAd", "2"},
                                                       {"is_using_collapsible", "true"}};
  for (const auto& [k, v] : expected) EXPECT_EQ(values[k], v) << k;
  // The placement table parses in the shape the ads remote configuration reads: its last member holds the
  // list.
  ASSERT_TRUE(values.count("ads_placement_config_2"));
  // This value is a JSON document stored as text inside the outer one, so it is parsed a second
  // time.
  ojson p = ojson::parse(values["ads_placement_config_2"]);
  // back() on an empty object is undefined, so emptiness has to be ruled out first.
  ASSERT_TRUE(p.is_object() && !p.empty());
  std::set<int> ids;
  // Takes the last member in file order, so a member added after the list would be read in its
  // place.
  for (const auto& e : p.back()) {
    ids.insert(e["placementID"].get<int>());
    EXPECT_TRUE(e["show"].get<bool>());
    EXPECT_TRUE(e["priority"].is_array());
    EXPECT_TRUE(e["timeBetweenShow"].is_number());
  }
  // The same ten IDs that the network configuration test expects; a new placement has to be added
  // in both.
  EXPECT_EQ(ids, (std::set<int>{101, 200, 201, 300, 301, 302, 303, 400, 401, 402}));
  for (const char* f : {"config/sandbox.json", "config/remote_config.json"})
    EXPECT_NO_THROW(ReadJson(kAssets / f)) << f;
}

// ---------------------------------------------------------------- generators

// Regenerates all content into a temporary folder and compares it with the committed files, both ways.
TEST(Generators, RegenerateTheCommittedAssetsByteForByte) {
#if defined(FACEDROP_FACEGEN) && defined(FACEDROP_SOUNDGEN)
  // The process ID keeps test runs at the same time out of each other's folders, and the next line
  // clears what an earlier run with that ID may have left.
  fs::path tmp = fs::temp_directory_path() / ("facedrop_content_" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  fs::path content = fs::path(FACEDROP_TOOLS_DIR) / "content";
  auto run = [&](const std::string& exe) {
    // The quotes keep paths with spaces in one piece. Output and errors go to a log that the next
    // run overwrites, so a failure prints it at once.
    std::string cmd = "'" + exe + "' --content '" + content.string() + "' --out '" + tmp.string() + "' > '" +
                      (tmp / "log.txt").string() + "' 2>&1";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(run(FACEDROP_FACEGEN), 0) << ReadFile(tmp / "log.txt");
  ASSERT_EQ(run(FACEDROP_SOUNDGEN), 0) << ReadFile(tmp / "log.txt");
  // Has to go before the folder is listed, or the log would count as a generated file with no
  // committed partner.
  fs::remove(tmp / "log.txt");
  std::set<std::string> generated;
  for (const auto& e : fs::recursive_directory_iterator(tmp)) {
    if (!e.is_regular_file()) continue;
    // Paths relative to their own root, with forward slashes, are what the two trees have in
    // common; both directions are matched by them.
    std::string rel = fs::relative(e.path(), tmp).generic_string();
    generated.insert(rel);
    ASSERT_TRUE(fs::exists(kAssets / rel)) << rel << " is generated but not committed";
    // Compared inside EXPECT_TRUE, so a difference does not print two whole binary files.
    EXPECT_TRUE(ReadFile(e.path()) == ReadFile(kAssets / rel))
        << rel << " differs from what the generators make";
  }
  // Nothing generated-looking may be committed without a description behind it.
  for (const char* dir : {"Sprites", "SetDetail", "Animations", "UI", "Sounds"}) {
    // The other direction: a file that was committed but not generated fails, for example a sprite
    // left behind after its description was deleted.
    for (const auto& e : fs::recursive_directory_iterator(kAssets / dir)) {
      if (!e.is_regular_file()) continue;
      EXPECT_TRUE(generated.count(fs::relative(e.path(), kAssets).generic_string()))
          << e.path() << " has no source description";
    }
  }
  // Reached only when no ASSERT above has failed; otherwise the generated files stay in the folder
  // and can be compared by hand.
  fs::remove_all(tmp);
#else
  // Both generator paths must be defined at compile time; with either missing, the test is
  // reported as skipped, not as passed.
  GTEST_SKIP() << "generators not built";
#endif
}

}  // namespace
