/*
 * Keeps a two-state switch in step with a value in User. Start loads the value and places the
 * handle at once; OnClick then changes it, redraws, slides the handle and stores the result, with
 * _canInteract barring further clicks until the slide completes.
 */
#include "shell/ToggleSetting.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "game/User.h"

namespace shell {
using game::User;

void ToggleSetting::Start() {
  _handleRect = _handleImg ? _handleImg->rectTransform() : nullptr;
  // Clicks before this point are ignored, as _canInteract starts false.
  _canInteract = true;
  _isOn = User::GetValue(_key);
  SetSprite();
  if (engine::RectTransform* rt = _handleRect.get()) {
    const engine::Vector2 p = rt->anchoredPosition();
    rt->SetAnchoredPosition({_isOn == 1 ? HANDLE_X : -HANDLE_X, p.y});
  }
}

// The slide's completion callback captures this, so the tween must not outlive the component.
void ToggleSetting::OnDestroy() { _move.Kill(); }

void ToggleSetting::SetSprite() {
  if (engine::Image* bg = _bgImg.get()) bg->sprite = _isOn == 1 ? _bgOn : _bgOff;
  if (engine::Image* handle = _handleImg.get()) handle->sprite = _isOn == 1 ? _handleOn : _handleOff;
}

void ToggleSetting::OnClick() {
  if (!_canInteract) return;
  _canInteract = false;
  // |_isOn - 1| in 64 bits: a stored value is outside input and may sit at the int limits.
  _isOn = int(std::min<int64_t>(std::llabs(int64_t(_isOn) - 1), INT32_MAX));
  SetSprite();
  if (_handleRect) {
    engine::RectRef handle = _handleRect;
    _move = engine::Tweens::To<float>([handle] { return handle ? handle->anchoredPosition().x : 0.f; },
                                      [handle](float x) {
                                        if (auto* r = handle.get())
                                          r->SetAnchoredPosition({x, r->anchoredPosition().y});
                                      },
                                      _isOn == 1 ? HANDLE_X : -HANDLE_X, MOVE_DURATION)
                .SetUnscaledTime()
                .SetLink(gameObject()->weak_from_this())
                .OnComplete([this] { _canInteract = true; });
  } else {
    _canInteract = true;  // no handle to move: nothing to wait for
  }
  // Raised before the store is written: a listener should use the argument, since User still holds
  // the old value.
  onToggleSetting.Invoke(_isOn);
  User::SetValue(_key, _isOn);
  User::Save();
}

}  // namespace shell
