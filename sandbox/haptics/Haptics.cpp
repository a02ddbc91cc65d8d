#include "sandbox/haptics/Haptics.h"

#include "sandbox/Dispatcher.h"
#include "sandbox/Sandbox.h"
#include "sandbox/record/Record.h"

namespace sandbox {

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

bool Haptics::PlayPreset(HapticPreset preset) {
  Record::Haptics(Dispatcher::Now(), ToString(preset));
  return Sandbox::profile()->haptics.supported;
}

}  // namespace sandbox
