#include "shell/ButtonAudio.h"

#include "engine/ui/Selectable.h"
#include "shell/AudioManager.h"

namespace shell {

void ButtonAudio::Start() {
  if (auto* button = GetComponent<engine::Button>()) _click = button->onClick.Add([this] { Play(); });
}

void ButtonAudio::OnDestroy() { _pulse.Kill(); }

void ButtonAudio::Play() {
  if (AudioManager* m = AudioManager::Instance()) m->PlayButtonTapSfx();
  if (!_scaleAnim) return;
  // A pulse still running is finished first, so quick taps always return to the starting scale.
  _pulse.Kill(true);
  engine::Transform* t = transform();
  _pulse = engine::Tweens::To<engine::Vector3>([t] { return t->localScale; },
                                               [t](engine::Vector3 s) { t->localScale = s; },
                                               engine::Vector3{1.1f, 1.1f, 1.1f}, 0.2f)
               .SetLoops(2, engine::LoopType::Yoyo)
               .SetUnscaledTime()
               .SetLink(gameObject()->weak_from_this());
}

}  // namespace shell
