/*
 * Keeps a bounded history and a running total of the presets played, and forwards each one to the
 * backend if there is one. Recording comes before forwarding and does not depend on a backend. The
 * shared state has no lock, so calls must not overlap between threads.
 */
#include "engine/app/Haptics.h"

#include <deque>

#include "engine/core/Statics.h"

namespace engine {
namespace {
struct State {
  Haptics::Backend backend;
  std::deque<HapticPreset> played;
  int count = 0;
};
State& st() {
  static State s;
  return s;
}
}  // namespace

// Clears the records but keeps the backend, which stays installed across a reset.
FACEDROP_ON_RESET(Haptics) {
  st().played.clear();
  st().count = 0;
}

const char* ToString(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::Selection:
      return "Selection";
    case HapticPreset::Success:
      return "Success";
    case HapticPreset::Warning:
      return "Warning";
    case HapticPreset::Failure:
      return "Failure";
    case HapticPreset::LightImpact:
      return "LightImpact";
    case HapticPreset::MediumImpact:
      return "MediumImpact";
    case HapticPreset::HeavyImpact:
      return "HeavyImpact";
    case HapticPreset::RigidImpact:
      return "RigidImpact";
    case HapticPreset::SoftImpact:
      return "SoftImpact";
  }
  return "Unknown";
}

void Haptics::PlayPreset(HapticPreset preset) {
  st().played.push_back(preset);
  // Drops the oldest entry once the limit is passed, while the count goes on, so PlayCount() can
  // exceed the size of played().
  if (st().played.size() > kMaxRecords) st().played.pop_front();
  ++st().count;
  if (st().backend) st().backend(preset);
}

void Haptics::SetBackend(Backend backend) { st().backend = std::move(backend); }

int Haptics::PlayCount() { return st().count; }
std::vector<HapticPreset> Haptics::played() { return {st().played.begin(), st().played.end()}; }

}  // namespace engine
