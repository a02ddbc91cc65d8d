/*
 * Records each haptic preset asked for, supported or not, and answers the profile's supported
 * flag.
 */
#include "sandbox/haptics/Haptics.h"

#include "sandbox/Dispatcher.h"
#include "sandbox/Sandbox.h"
#include "sandbox/record/Record.h"

namespace sandbox {

bool Haptics::PlayPreset(HapticPreset preset) {
  Record::Haptics(Dispatcher::Now(), engine::ToString(preset));
  return Sandbox::profile()->haptics.supported;
}

}  // namespace sandbox
