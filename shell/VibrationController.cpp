/*
 * Gates haptic presets by the stored switch first, then by a shared deadline.
 */
#include "shell/VibrationController.h"

#include "engine/core/Statics.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "game/Const.h"

namespace shell {
using game::Const;

float VibrationController::nextTimePlay = 0.f;

FACEDROP_ON_RESET(VibrationController) { VibrationController::nextTimePlay = 0.f; }

void VibrationController::PlayByPreset(engine::HapticPreset type) {
  if (engine::Prefs::GetInt(Const::PREF_VIBRATION, 1) == 0) return;
  const float now = engine::Time::time();
  if (now < nextTimePlay) return;
  engine::Haptics::PlayPreset(type);
  // Refused calls do not move the deadline: a preset at 2.0 s blocks others until 2.1005 s.
  nextTimePlay = now + DELAY_HAPTIC_SECOND;
}

}  // namespace shell
