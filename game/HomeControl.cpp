#include "game/HomeControl.h"

#include "engine/routine/Routine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "game/Const.h"
#include "game/GameShell.h"

namespace game {

void HomeControl::CountDown() {
  // A second tap while counting would start a second count and a second StartGame.
  if (_counting) return;
  _counting = true;
  if (engine::GameObject* tap = _tap2Play.get()) tap->SetActive(false);
  if (engine::Text* label = _countDown.get()) label->gameObject()->SetActive(true);
  game_shell::PlaySfx("Countdown");
  StartCoroutine(Co_CountDown());
}

engine::Routine HomeControl::Co_CountDown() {
  for (int n = 3; n >= 1; --n) {
    ShowNumber(n);
    // Game time that passes while held does not count, so play never starts behind the settings screen.
    // (A sliver of rounding is allowed, as a timed wait does: sixty 1/60 s frames make one second.)
    float left = COUNT_STEP_SECONDS;
    while (left > 1e-4f) {
      co_await engine::NextFrame();
      if (!_held) left -= engine::Time::deltaTime();
    }
  }
  ExitHome();
}

void HomeControl::ShowNumber(int n) {
  engine::Text* label = _countDown.get();
  if (!label) return;
  label->SetText(std::to_string(n));
  // Each number lands with a small pop.
  engine::Ref<engine::GameObject> go(label->gameObject());
  go->transform()->localScale = engine::Vector3(1.6f, 1.6f, 1.f);
  engine::Tweens::To<engine::Vector3>(
      [go] { return go ? go->transform()->localScale : engine::Vector3::one(); },
      [go](engine::Vector3 v) {
        if (go) go->transform()->localScale = v;
      },
      engine::Vector3::one(), 0.35f)
      .SetEase(engine::Ease::OutBack)
      .SetLink(go.weak());
}

void HomeControl::ExitHome() {
  exitHome.Invoke();
  game_shell::PlayBgm(std::string(Const::MUSIC_GAMEPLAY));
  gameObject()->SetActive(false);
}

}  // namespace game
