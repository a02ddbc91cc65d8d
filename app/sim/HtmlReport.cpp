/*
 * Turns the simulation's JSON report into one HTML page with inline styles, script and SVG charts,
 * so it loads nothing else. HtmlReport appends the sections in reading order to a single string,
 * and the helpers above it each return a finished fragment. Text from the report passes through
 * Escaped, while numbers passed to Figure also carry their JSON path and full value. The charts,
 * legends and arm tables share one palette indexed by position, so the order of the arms must stay
 * the same in all three.
 */
#include "app/sim/HtmlReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace facedrop_app::sim {
namespace {
using OJ = nlohmann::ordered_json;

// Works character by character in one pass, so the ampersands it writes are not escaped again:
// "<b>" becomes "&lt;b&gt;". Single quotes pass unchanged, so an attribute holding the result must
// use double quotes.
std::string Escaped(const std::string &s) {
  std::string out;
  for (char c : s) switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  return out;
}

// A figure with its source in the JSON report and its exact value.
std::string Figure(const std::string &key, double value, const char *format = "{:.4f}") {
  // Seventeen significant digits are enough to restore a double exactly: 0.1 shows as 0.1000 but
  // carries 0.10000000000000001. The pattern arrives at run time, so fmt checks it only when the
  // page is built, and one that doesn't suit a double throws.
  return fmt::format("<span class=\"fig\" data-key=\"{}\" data-value=\"{:.17g}\">{}</span>", Escaped(key),
                     value, fmt::format(fmt::runtime(format), value));
}

// Users index this modulo 6, so a change in its length must be made there too. A seventh series
// gets the first colour again.
const char *kColours[] = {"#2f6fba", "#d9822b", "#3a9d5d", "#b8436b", "#7a5cc2", "#8c7a3a"};

// A histogram of `values` in `bins` bins over [0, max], one bar set per series.
std::string Histogram(const std::string &title, const std::string &unit,
                      const std::vector<std::pair<std::string, std::vector<double>>> &series) {
  // The SVG is 30 pixels taller than H, which leaves room for the labels below the axis at y = H.
  constexpr int W = 520, H = 200, bins = 12;
  double max = 0;
  for (const auto &[name, v] : series)
    for (double x : v) max = std::max(max, x);
  // With no data, or only zeros, this avoids dividing by zero; zeros then fall in the first bin.
  if (max <= 0) max = 1;
  std::vector<std::vector<double>> shares;
  double top = 0;
  for (const auto &[name, v] : series) {
    std::vector<double> h(bins, 0);
    // The largest value gives index 12, one past the end, so it is clamped into the last bin. With
    // a maximum of 6, a value of 3 goes to bin 6.
    for (double x : v) h[std::min(bins - 1, static_cast<int>(x / max * bins))] += 1;
    for (double &c : h) {
      // Dividing by the series' own size makes arms with different numbers of samples comparable.
      c = v.empty() ? 0 : c / double(v.size());
      top = std::max(top, c);
    }
    shares.push_back(h);
  }
  // Only reached with zero when every series is empty; the bars then have no height.
  if (top <= 0) top = 1;
  std::string svg =
      fmt::format("<svg class=\"chart\" width=\"{}\" height=\"{}\" role=\"img\"><title>{}</title>", W, H + 30,
                  Escaped(title));
  // 480 pixels over 12 bins gives 40 per bin. Two series get 20 each, and their bars are drawn 19
  // wide to leave a gap.
  const double bw = double(W - 40) / bins, sw = bw / double(std::max<size_t>(1, series.size()));
  for (size_t s = 0; s < shares.size(); ++s)
    for (int b = 0; b < bins; ++b) {
      // Scaled to the highest share of all series, so the tallest bar is 180 pixels and its share
      // becomes the label at the top left.
      const double h = shares[s][b] / top * (H - 20);
      svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"/>",
                         30 + b * bw + double(s) * sw, H - h, std::max(1.0, sw - 1), h, kColours[s % 6]);
    }
  svg += fmt::format("<line x1=\"30\" y1=\"{0}\" x2=\"{1}\" y2=\"{0}\" stroke=\"#444\"/>", H, W - 10);
  svg += fmt::format(
      "<text x=\"30\" y=\"{}\">0</text><text x=\"{}\" y=\"{}\" text-anchor=\"end\">{:.3g} {}</text>", H + 16,
      W - 10, H + 16, max, Escaped(unit));
  svg += fmt::format("<text x=\"2\" y=\"14\">{:.0f} %</text></svg>", top * 100);
  return svg;
}

// The share of sessions still playing after each stage, one line per series.
std::string Survival(const std::vector<std::pair<std::string, std::vector<double>>> &stages) {
  constexpr int W = 520, H = 200;
  // Starts at 1 because the x position divides by it, even when no session finished a stage.
  int most = 1;
  for (const auto &[name, v] : stages)
    for (double x : v) most = std::max(most, static_cast<int>(x));
  std::string svg = fmt::format(
      "<svg class=\"chart\" width=\"{}\" height=\"{}\" role=\"img\"><title>sessions left after each "
      "stage</title>",
      W, H + 30);
  for (size_t s = 0; s < stages.size(); ++s) {
    const auto &v = stages[s].second;
    std::string points;
    for (int k = 0; k <= most; ++k) {
      // Counts the sessions that reached at least k stages. For 1, 3 and 3 stages the shares at k
      // = 0 to 3 are 1, 1, 0.67 and 0.67, and 0.67 is drawn at y = 80.
      const double left = v.empty()
                              ? 0
                              : double(std::count_if(v.begin(), v.end(), [k](double x) { return x >= k; })) /
                                    double(v.size());
      points += fmt::format("{:.1f},{:.1f} ", 30 + double(k) / most * (W - 40), H - left * (H - 20));
    }
    svg += fmt::format("<polyline fill=\"none\" stroke-width=\"2\" stroke=\"{}\" points=\"{}\"/>",
                       kColours[s % 6], points);
  }
  svg += fmt::format("<line x1=\"30\" y1=\"{0}\" x2=\"{1}\" y2=\"{0}\" stroke=\"#444\"/>", H, W - 10);
  svg += fmt::format(
      "<text x=\"30\" y=\"{}\">stage 0</text><text x=\"{}\" y=\"{}\" text-anchor=\"end\">stage {}</text>",
      H + 16, W - 10, H + 16, most);
  // The label is fixed because this chart's height isn't rescaled: a non-empty series starts at
  // 100 % for k = 0.
  svg += "<text x=\"2\" y=\"14\">100 %</text></svg>";
  return svg;
}

// Colours follow the position in the list, so the names must come in the same order as the series
// given to the charts.
std::string Legend(const std::vector<std::string> &names) {
  std::string out = "<p class=\"legend\">";
  for (size_t i = 0; i < names.size(); ++i)
    out += fmt::format("<span><i style=\"background:{}\"></i>{}</span>", kColours[i % 6], Escaped(names[i]));
  return out + "</p>";
}

std::string Timeline(const OJ &typical) {
  // The type test comes first so that a null session isn't indexed by key.
  if (!typical.is_object() || typical["timeline"].empty()) return "<p>No session kept a timeline.</p>";
  constexpr int W = 1060, H = 90;
  // At least one second, since the x scale divides by it.
  const double end = std::max(1.0, typical["minutes"].get<double>() * 60);
  std::string svg = fmt::format(
      "<svg class=\"chart\" width=\"{}\" height=\"{}\" role=\"img\"><title>timeline of session {}</title>", W,
      H, typical["index"].get<int>());
  // Keeps one colour per screen name, so a screen visited again looks the same and appears once in
  // the legend.
  std::map<std::string, std::string> colour;
  const auto &t = typical["timeline"];
  double screenAt = 0;
  std::string screen;
  // Maps seconds to pixels with a margin of 10 on both sides: 300 s of 600 lands at 530.
  auto x = [&](double s) { return 10 + s / end * (W - 20); };
  // Draws the screen that is currently open, up to the given time. A screen's end is known only
  // when the next one starts, so each bar is drawn one screen event late.
  auto closeScreen = [&](double until) {
    // Before the first screen event there is nothing to draw.
    if (screen.empty()) return;
    // The size is read before the insertion, so the first screen takes colour 0 and the next new
    // one colour 1.
    auto [it, fresh] = colour.try_emplace(screen, kColours[colour.size() % 6]);
    svg += fmt::format(
        "<rect x=\"{:.1f}\" y=\"20\" width=\"{:.1f}\" height=\"30\" fill=\"{}\" opacity=\"0.7\"><title>{} "
        "{:.1f}–{:.1f} s</title></rect>",
        x(screenAt), std::max(1.0, x(until) - x(screenAt)), it->second, Escaped(screen), screenAt, until);
  };
  for (const auto &e : t) {
    // An event is an array of seconds, kind and name. The events must be in time order, because
    // each screen is closed at the time of the next. Any kind other than "screen" is drawn as an
    // ad marker.
    const double at = e[0].get<double>();
    const std::string kind = e[1], name = e[2];
    if (kind == "screen") {
      closeScreen(at);
      screen = name;
      screenAt = at;
    } else {
      svg += fmt::format(
          "<path d=\"M{0:.1f} 55 l5 10 h-10 z\" fill=\"#c0392b\"><title>{1} ad at {2:.1f} s</title></path>",
          x(at), Escaped(name), at);
    }
  }
  // The last screen has no successor, so the end of the session closes it.
  closeScreen(end);
  svg += fmt::format(
      "<text x=\"10\" y=\"85\">0 s</text><text x=\"{}\" y=\"85\" text-anchor=\"end\">{:.0f} s</text>", W - 10,
      end);
  svg += "</svg>";
  std::string legend = "<p class=\"legend\">";
  // The map iterates by name, so the legend is alphabetical and not in order of appearance.
  for (const auto &[name, c] : colour)
    legend += fmt::format("<span><i style=\"background:{}\"></i>{}</span>", c, Escaped(name));
  legend += "<span><i style=\"background:#c0392b\"></i>full-screen ad</span></p>";
  return svg + legend;
}

}  // namespace

// Reads the report through a const reference, where indexing a missing key doesn't create it, so
// the keys used here must be present.
std::string HtmlReport(const OJ &r) {
  std::string page =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Facedrop "
      "simulation</title><style>"
      "body{font:14px/1.4 sans-serif;margin:24px;color:#222;max-width:1100px}h1{font-size:22px}"
      "h2{font-size:17px;margin-top:28px;border-bottom:1px solid #ccc}table{border-collapse:collapse}"
      "td,th{padding:3px 10px;text-align:left;border-bottom:1px solid "
      "#eee}.charts{display:flex;flex-wrap:wrap;gap:16px}"
      ".charts figure{margin:0}figcaption{font-weight:bold}svg text{font-size:11px;fill:#444}"
      ".legend span{margin-right:14px}.legend i{display:inline-block;width:12px;height:12px;margin-right:4px}"
      ".held{color:#2a7a3a}.failed{color:#b02a2a}.sig{font-weight:bold}</style></head><body>";
  page += "<h1>Facedrop simulation</h1><table>";
  const auto &pl = r["players"];
  // The figure goes in unescaped because it is already markup from Figure.
  auto row = [&](const char *label, const std::string &fig) {
    page += fmt::format("<tr><th>{}</th><td>{}</td></tr>", label, fig);
  };
  row("sessions", Figure("sessions", r["sessions"].get<double>(), "{:.0f}"));
  row("players", Figure("players.count", pl["count"].get<double>(), "{:.0f}"));
  row("days", Figure("players.days", pl["days"].get<double>(), "{:.0f}"));
  row("stages per session",
      Figure("stagesPerSession.played", r["stagesPerSession"]["played"].get<double>(), "{:.2f}"));
  row("session length (min)", Figure("sessionMinutes", r["sessionMinutes"].get<double>(), "{:.2f}"));
  row("interstitials per 10 min",
      Figure("interstitialsPer10Minutes", r["interstitialsPer10Minutes"].get<double>(), "{:.2f}"));
  row("revenue per session (USD)",
      Figure("revenuePerSession.mean", r["revenuePerSession"]["mean"].get<double>(), "{:.5f}"));
  row("revenue per player (USD)",
      Figure("players.revenuePerPlayer.mean", pl["revenuePerPlayer"]["mean"].get<double>(), "{:.5f}"));
  row("day-1 return", Figure("players.day1ReturnShare", pl["day1ReturnShare"].get<double>(), "{:.3f}"));
  page += "</table>";

  // The groups to compare: the arms of each experiment, or everybody.
  struct Group {
    // An empty experiment name stands for no filter, so the group takes in every session.
    std::string experiment, arm;
  };
  // Filled in the order of the report's experiments, so the index e below addresses both lists.
  std::vector<std::pair<std::string, std::vector<Group>>> sets;
  for (const auto &x : r["experiments"]) {
    std::vector<Group> g;
    for (const auto &a : x["arms"]) g.push_back({x["name"], a["name"]});
    sets.emplace_back(
        "Experiment " + x["name"].get<std::string>() + " (control " + x["control"].get<std::string>() + ")",
        g);
  }
  if (sets.empty()) sets.push_back({"All players", {Group{"", "all players"}}});
  for (size_t e = 0; e < sets.size(); ++e) {
    const auto &[title, groups] = sets[e];
    page += "<h2>" + Escaped(title) + "</h2>";
    std::vector<std::pair<std::string, std::vector<double>>> revenue, minutes, stages;
    std::vector<std::string> names;
    std::vector<double> inters;
    for (const auto &g : groups) {
      std::map<int, double> perPlayer;
      std::vector<double> m, st;
      double interSum = 0, secs = 0;
      for (const auto &s : r["perSession"]) {
        // The contains test must precede the lookup: a session without this experiment is skipped,
        // not indexed.
        if (!g.experiment.empty() && (!s["arms"].contains(g.experiment) || s["arms"][g.experiment] != g.arm))
          continue;
        // Sums over a player's sessions, so the histogram counts players: sessions of 0.01 and
        // 0.02 by one player give a single value of 0.03. Minutes and stages stay one value per
        // session.
        perPlayer[s["player"].get<int>()] += s["revenue"].get<double>();
        m.push_back(s["minutes"].get<double>());
        st.push_back(s["stagesPlayed"].get<double>());
      }
      (void)interSum;
      (void)secs;
      std::vector<double> rp;
      for (auto &[p, usd] : perPlayer) rp.push_back(usd);
      revenue.emplace_back(g.arm, rp);
      minutes.emplace_back(g.arm, m);
      stages.emplace_back(g.arm, st);
      names.push_back(g.arm);
    }
    page += Legend(names) + "<div class=\"charts\">";
    page += "<figure><figcaption>Revenue per player</figcaption>" +
            Histogram("revenue per player", "USD", revenue) + "</figure>";
    page += "<figure><figcaption>Session length</figcaption>" + Histogram("session length", "min", minutes) +
            "</figure>";
    page += "<figure><figcaption>Sessions still playing after each stage</figcaption>" + Survival(stages) +
            "</figure>";
    page += "</div>";
    // False only for the "All players" set, which exists when there are no experiments.
    if (e < r["experiments"].size()) {
      const auto &x = r["experiments"][e];
      page +=
          "<table><tr><th>arm</th><th>players</th><th>sessions</th><th>interstitials per 10 min (95 % "
          "interval)</th>"
          "<th>revenue per player</th><th>difference from the control</th></tr>";
      for (size_t a = 0; a < x["arms"].size(); ++a) {
        const auto &arm = x["arms"][a];
        // Start of the JSON path for this arm's figures, such as "experiments.0.arms.1.metrics.",
        // matching the positions in the report.
        const std::string base = fmt::format("experiments.{}.arms.{}.metrics.", e, a);
        const auto &ipm = arm["metrics"]["interstitialsPer10Minutes"],
                   &rpp = arm["metrics"]["revenuePerPlayer"];
        std::string diff;
        for (size_t d = 0; d < x["differences"].size(); ++d) {
          const auto &dd = x["differences"][d];
          // Finds this arm's revenue row by name, while d keeps its position for the figures'
          // paths. An arm without such a row leaves diff empty and shows "control" in the table.
          if (dd["arm"] != arm["name"] || dd["metric"] != "revenuePerPlayer") continue;
          diff = fmt::format("<span class=\"{}\">{} [{}, {}]{}</span>",
                             dd["significant"].get<bool>() ? "sig" : "",
                             Figure(fmt::format("experiments.{}.differences.{}.difference", e, d),
                                    dd["difference"].get<double>(), "{:+.5f}"),
                             Figure(fmt::format("experiments.{}.differences.{}.low", e, d),
                                    dd["low"].get<double>(), "{:+.5f}"),
                             Figure(fmt::format("experiments.{}.differences.{}.high", e, d),
                                    dd["high"].get<double>(), "{:+.5f}"),
                             dd["significant"].get<bool>() ? " significant" : "");
        }
        // The swatch uses the arm's position, the same index that coloured its bars and line
        // above.
        page += fmt::format(
            "<tr><td><i style=\"display:inline-block;width:10px;height:10px;background:{}\"></i> "
            "{}</td><td>{}</td><td>{}</td>"
            "<td>{} [{}, {}]</td><td>{} [{}, {}]</td><td>{}</td></tr>",
            kColours[a % 6], Escaped(arm["name"].get<std::string>()),
            Figure(fmt::format("experiments.{}.arms.{}.players", e, a), arm["players"].get<double>(),
                   "{:.0f}"),
            Figure(fmt::format("experiments.{}.arms.{}.sessions", e, a), arm["sessions"].get<double>(),
                   "{:.0f}"),
            Figure(base + "interstitialsPer10Minutes.mean", ipm["mean"].get<double>(), "{:.2f}"),
            Figure(base + "interstitialsPer10Minutes.low", ipm["low"].get<double>(), "{:.2f}"),
            Figure(base + "interstitialsPer10Minutes.high", ipm["high"].get<double>(), "{:.2f}"),
            Figure(base + "revenuePerPlayer.mean", rpp["mean"].get<double>(), "{:.5f}"),
            Figure(base + "revenuePerPlayer.low", rpp["low"].get<double>(), "{:.5f}"),
            Figure(base + "revenuePerPlayer.high", rpp["high"].get<double>(), "{:.5f}"),
            diff.empty() ? "control" : diff);
      }
      page += "</table>";
    } else {
      page += "<p>Interstitials per 10 minutes: " +
              Figure("interstitialsPer10Minutes", r["interstitialsPer10Minutes"].get<double>(), "{:.2f}") +
              "</p>";
    }
  }

  const auto &typical = r["typicalSession"];
  page += "<h2>A typical session</h2>";
  // A report without a typical session skips this sentence, and Timeline then prints its own
  // message.
  if (typical.is_object())
    page += fmt::format(
        "<p>Session {} (seed {}, the median revenue of the first sessions): {}, {} stages, ended {}.</p>",
        typical["index"].get<int>(), typical["seed"].get<uint64_t>(),
        Figure("typicalSession.revenue", typical["revenue"].get<double>(), "{:.5f} USD"),
        typical["stagesPlayed"].get<int>(), Escaped(typical["ended"].get<std::string>()));
  page += Timeline(typical);

  const auto &inv = r["invariants"];
  const int failed = inv["failedSessions"].get<int>();
  // One count picks both the style class and the wording. Either branch emits the figure under the
  // same key, so it can be found on the page whether or not a session failed.
  page +=
      "<h2>Invariants</h2><p class=\"" + std::string(failed ? "failed" : "held") + "\">" +
      (failed ? fmt::format("FAILED in {} session(s)", Figure("invariants.failedSessions", failed, "{:.0f}"))
              : "Held in every session " + Figure("invariants.failedSessions", 0, "({:.0f} failed)")) +
      "</p><ul>";
  for (const auto &c : inv["checked"]) page += "<li>" + Escaped(c.get<std::string>()) + "</li>";
  page += "</ul>";
  // Each failed session gets its seed and replay text, followed by the violations it recorded.
  for (const auto &f : inv["failures"]) {
    page += fmt::format("<p class=\"failed\">session {} (seed {}): <code>{}</code></p><ul>",
                        f["index"].get<int>(), f["seed"].get<uint64_t>(),
                        Escaped(f["replay"].get<std::string>()));
    for (const auto &v : f["violations"]) page += "<li>" + Escaped(v.get<std::string>()) + "</li>";
    page += "</ul>";
  }
  // Script errors are appended to the pre element, which must come before the script's use of it.
  // Once the document is parsed, the body is stamped with the number of SVG charts: three per set
  // plus one for the timeline, so 4 for a run without experiments that kept a timeline.
  page +=
      "<pre id=\"errors\"></pre><script>window.addEventListener('error',function(e){"
      "document.getElementById('errors').textContent+=e.message+'\\n';});"
      "document.addEventListener('DOMContentLoaded',function(){"
      "document.body.setAttribute('data-rendered',String(document.querySelectorAll('svg').length));});</"
      "script>"
      "</body></html>\n";
  return page;
}

}  // namespace facedrop_app::sim
