// How patient the simulated players are: the chances that end a session (after a full-screen ad, after a
// lost stage, per minute of play) and the chance to come back the next day, which falls with the ads of
// the day. Defaults come from a profile (assets/config/players.json, --players FILE); the simulate
// options override single values.
#pragma once
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace facedrop_app::sim {

struct Patience {
  double leaveAfterAd = 0;      // chance to end the session right after a full-screen ad...
  double leaveGrowthPerAd = 0;  // ...plus this for every other full-screen ad of the last adWindowMinutes
  double adWindowMinutes = 10;
  double leaveAfterLoss = 0;   // chance to end the session after a lost stage
  double leavePerMinute = 0;   // chance to end the session in a minute of play
  double returnNextDay = 1;    // chance to come back the next day after a day without full-screen ads...
  double returnDropPerAd = 0;  // ...less this for each full-screen ad of the day (not below 0)

  // The chance to leave after a full-screen ad when `recent` others were seen in the window.
  [[nodiscard]] double AfterAd(int recent) const;
  // The chance to leave over `seconds` of play.
  [[nodiscard]] double Over(double seconds) const;
  // The chance to come back after a day with `ads` full-screen ads.
  [[nodiscard]] double Return(int ads) const;
  [[nodiscard]] nlohmann::ordered_json ToJson() const;
};

// Reads a players profile (empty `file`: the assets' config/players.json). A missing or malformed file,
// or a value outside 0..1, is an error line on `err` and nullopt.
std::optional<Patience> LoadPatience(const std::string &file, std::ostream &err);

}  // namespace facedrop_app::sim
