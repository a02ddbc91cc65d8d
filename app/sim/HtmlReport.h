// The simulator's report as one self-contained HTML page (inline SVG and style, no network, no external
// script): the headline figures, per arm of each experiment (or for all players) histograms of revenue per
// player and of session length, interstitials per ten minutes, the share of sessions still playing after
// each stage, the timeline of a typical session, and the invariants. Every figure shown carries its exact
// value in a data-value attribute beside a data-key naming where it comes from in the JSON report.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace facedrop_app::sim {

std::string HtmlReport(const nlohmann::ordered_json &report);

}  // namespace facedrop_app::sim
