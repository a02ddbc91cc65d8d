/*
 * Turns a flat JSON profile into bounds-checked numbers and computes leave and return chances from
 * them. The chance methods are pure: they draw no random numbers, and the session bot compares
 * AfterAd and Over with its own draws. Loading stops at the first bad value, so a caller never
 * gets a half-filled profile.
 */
#include "app/sim/Players.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "engine/resources/Resources.h"

namespace facedrop_app::sim {

double Patience::AfterAd(int recent) const {
  return std::clamp(leaveAfterAd + leaveGrowthPerAd * recent, 0.0, 1.0);
}

// Compounds the per-minute chance, so splitting a stretch of play into several checks leaves the
// total chance unchanged: 0.1 over 120 s gives 1 - 0.9^2 = 0.19. The min keeps the base of pow
// from going negative.
double Patience::Over(double seconds) const {
  if (seconds <= 0 || leavePerMinute <= 0) return 0;
  return 1 - std::pow(1 - std::min(1.0, leavePerMinute), seconds / 60);
}

double Patience::Return(int ads) const { return std::clamp(returnNextDay - returnDropPerAd * ads, 0.0, 1.0); }

nlohmann::ordered_json Patience::ToJson() const {
  return {{"leaveAfterAd", leaveAfterAd},       {"leaveGrowthPerAd", leaveGrowthPerAd},
          {"adWindowMinutes", adWindowMinutes}, {"leaveAfterLoss", leaveAfterLoss},
          {"leavePerMinute", leavePerMinute},   {"returnNextDay", returnNextDay},
          {"returnDropPerAd", returnDropPerAd}};
}

std::optional<Patience> LoadPatience(const std::string &file, std::ostream &err) {
  std::optional<std::string> text;
  const std::string shown = file.empty() ? "config/players.json in the assets" : file;
  if (file.empty()) {
    text = engine::Resources::GetFileSystem()->Read("config/players.json");
  } else if (std::ifstream in(file, std::ios::binary); in) {
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  if (!text) {
    err << "facedrop simulate: cannot read the players profile " << shown << "\n";
    return std::nullopt;
  }
  // With exceptions off, a syntax error yields a discarded value, which also fails the is_object
  // test below.
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object()) {
    err << "facedrop simulate: the players profile " << shown << " is not a JSON object\n";
    return std::nullopt;
  }
  Patience p;
  struct Field {
    const char *key;
    double *value;
    double max;
  } fields[] = {{"leaveAfterAd", &p.leaveAfterAd, 1},          {"leaveGrowthPerAd", &p.leaveGrowthPerAd, 1},
                {"adWindowMinutes", &p.adWindowMinutes, 1440}, {"leaveAfterLoss", &p.leaveAfterLoss, 1},
                {"leavePerMinute", &p.leavePerMinute, 1},      {"returnNextDay", &p.returnNextDay, 1},
                {"returnDropPerAd", &p.returnDropPerAd, 1}};
  // An absent key keeps the member's default, and unknown keys are ignored.
  for (const Field &f : fields) {
    const auto it = doc.find(f.key);
    if (it == doc.end()) continue;
    // The type test must come first, because get<double> throws on a non-number.
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
        it->get<double>() > f.max) {
      err << "facedrop simulate: the players profile " << shown << ": '" << f.key
          << "' must be a number from 0 to " << f.max << "\n";
      return std::nullopt;
    }
    *f.value = it->get<double>();
  }
  return p;
}

}  // namespace facedrop_app::sim
