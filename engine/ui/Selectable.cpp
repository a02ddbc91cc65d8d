/*
 * Turns pointer events into pressed state, tint, clicks and values. Presses, clicks and drags
 * count only while IsInteractable() holds, which joins the control's own flag with a cached list
 * of canvas groups. Tints go through UpdateTint, which LateUpdate repeats so that a change in a
 * group shows without any event reaching the control. The Toggle and Slider setters drop an
 * unchanged value, then store, redraw and notify in that order, so listeners find the new state in
 * place.
 */
#include "engine/ui/Selectable.h"

#include <cmath>
#include <typeinfo>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"

namespace engine {

// ------------------------------------------------------------------------------------------- Selectable

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() { UpdateTint(); }

void Selectable::OnDisable() {
  // Without this, a control disabled in mid-press could come back in its pressed colour.
  _pressed = false;
  UpdateTint();
}

void Selectable::SetInteractable(bool on) {
  _interactable = on;
  if (!on) _pressed = false;
  UpdateTint();
}

bool Selectable::GroupsAllow() const {
  // The walk starts at the control's own object, so a group there counts too. Going upwards gives
  // the nearest-first order that the loop below depends on.
  if (!GroupsListed()) {
    _groups.clear();
    for (const GameObject* g = gameObject(); g; g = g->parent())
      for (const auto& c : g->components())
        if (c->kindBits() & Component::KIND_CANVAS_GROUP)
          _groups.push_back(static_cast<const CanvasGroup*>(c.get()));
    _groupsEpoch = GameObject::hierarchyEpoch();
    _groupsSerial = CanvasGroup::serial();
  }
  // Destroyed and disabled groups stay listed (both can change back or go without a new epoch): they are
  // skipped here.
  for (const CanvasGroup* group : _groups) {
    if (group->IsDestroyed() || !group->enabled()) continue;
    if (!group->interactable) return false;
    // Order matters: with this flag on the nearest group, a forbidding group further up is never
    // reached, but the nearest group's own interactable has already been tested.
    if (group->ignoreParentGroups) return true;
  }
  return true;
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  _pressed = true;
  UpdateTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // Not guarded by IsInteractable(): a group may have switched off during the press, and the
  // pressed state must still end.
  _pressed = false;
  UpdateTint();
}

void Selectable::UpdateTint(bool activeAndEnabled) {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  const bool usable = (activeAndEnabled || isActiveAndEnabled()) && IsInteractable();
  // Disabled wins over pressed.
  g->SetTint(!usable ? colors.disabledColor : _pressed ? colors.pressedColor : colors.normalColor);
}

// ---------------------------------------------------------------------------------------------- Button

void Button::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------- Toggle

void Toggle::SetIsOn(bool on, bool notify) {
  if (_isOn == on) return;
  _isOn = on;
  ShowGraphic();
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  SetIsOn(!_isOn);
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->SetEnabled(_isOn);
}

// ---------------------------------------------------------------------------------------------- Slider

float Slider::normalizedValue() const {
  // Also holds for reversed bounds: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75. Equal
  // bounds would divide by zero, so they give 0.
  return maxValue == minValue ? 0.f : Mathf::Clamp01((_value - minValue) / (maxValue - minValue));
}

void Slider::SetValue(float v, bool notify) {
  // Sorted because minValue may be the larger one, while the clamp needs low before high.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  // Compared after rounding, so a whole-number drag from 3.2 to 3.4 stays at 3 and raises nothing.
  if (v == _value) return;
  _value = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(v);
}

void Slider::SetNormalizedValue(float t, bool notify) {
  SetValue(Mathf::LerpUnclamped(minValue, maxValue, Mathf::Clamp01(t)), notify);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::SetFromPointer(Vector2 screen) {
  // The track is the area the handle or the fill moves in (their parent), else the slider itself.
  const RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.get()) area = dynamic_cast<RectTransform*>(h->parent());
  if (!area)
    if (RectTransform* f = fillRect.get()) area = dynamic_cast<RectTransform*>(f->parent());
  if (!area) area = RectTransform::Of(gameObject());
  if (!area) return;
  const Rect r = area->rect();
  if (r.width <= 0) return;
  const Vector2 local = area->ScreenPointToLocal(screen);
  // With xMin -100 and width 200, a local x of 50 gives 0.75.
  SetNormalizedValue((local.x - r.xMin()) / r.width);
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    // Only the x anchors follow the value; the y anchors keep their layout.
    f->SetAnchors({0, f->anchorMin().y}, {t, f->anchorMax().y});
  }
  if (RectTransform* h = handleRect.get()) {
    h->SetAnchors({t, h->anchorMin().y}, {t, h->anchorMax().y});
  }
}

}  // namespace engine
