// Interactive widgets: Selectable (interactable flag, colour tint of a target graphic while pressed or
// disabled), Button (onClick on a completed click), Toggle (isOn, onValueChanged) and Slider (value in
// [minValue, maxValue], set by pressing and dragging, onValueChanged). They take pointer events from the
// event system; a canvas group above with interactable off disables them.
#pragma once
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct ColorBlock {
  Color normalColor = Color::white();
  Color pressedColor = Color::FromRGBA8(200, 200, 200);
  Color disabledColor = Color::FromRGBA8(200, 200, 200, 128);
};

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  Ref<Graphic> targetGraphic;  // tinted; default: the graphic on the same object
  ColorBlock colors;

  [[nodiscard]] bool interactable() const { return _interactable; }
  void SetInteractable(bool on);  // default true
  // Its own flag, and no canvas group above forbids it.
  [[nodiscard]] bool IsInteractable() const {
    if (!_interactable) return false;
    // Asked by every control each frame: most have no group above, as found at this epoch and serial.
    if (_groups.empty() && GroupsListed()) return true;
    return GroupsAllow();
  }
  [[nodiscard]] bool isPressed() const { return _pressed; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // The frame loop calls it only while active and enabled.
  void LateUpdate() override { UpdateTint(/*known active and enabled=*/true); }
  [[nodiscard]] bool WantsUpdate() const override { return true; }
  void UpdateTint(bool activeAndEnabled = false);

 private:
  [[nodiscard]] bool GroupsAllow() const;  // no canvas group above forbids it
  // The list below is as of the current hierarchy and groups.
  [[nodiscard]] bool GroupsListed() const {
    return _groupsEpoch != 0 && _groupsEpoch == GameObject::hierarchyEpoch() &&
           _groupsSerial == CanvasGroup::serial();
  }
  bool _interactable = true;
  bool _pressed = false;
  // The canvas groups above, nearest first, as of a hierarchy epoch and a group serial: asked by every
  // control each frame, and the walk over every ancestor's components showed in profiles.
  mutable uint64_t _groupsEpoch = 0, _groupsSerial = 0;
  mutable std::vector<const CanvasGroup*> _groups;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;  // a press and release inside the button, while interactable
  void OnPointerClick(PointerEventData& e) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;        // the check mark: enabled while on
  Event<bool> onValueChanged;  // raised when isOn changes

  [[nodiscard]] bool isOn() const { return _isOn; }
  void SetIsOn(bool on, bool notify = true);
  void OnPointerClick(PointerEventData& e) override;

 protected:
  void Start() override { ShowGraphic(); }

 private:
  void ShowGraphic();
  bool _isOn = true;
};

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  RectRef fillRect;    // stretched from the left up to the value
  RectRef handleRect;  // placed at the value
  float minValue = 0.f, maxValue = 1.f;
  bool wholeNumbers = false;
  Event<float> onValueChanged;  // raised when value changes

  [[nodiscard]] float value() const { return _value; }
  void SetValue(float v, bool notify = true);
  [[nodiscard]] float normalizedValue() const;
  void SetNormalizedValue(float t, bool notify = true);

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void OnDrag(PointerEventData& e) override;

 protected:
  void Start() override { UpdateVisuals(); }

 private:
  void SetFromPointer(Vector2 screen);
  void UpdateVisuals();
  float _value = 0.f;
};

}  // namespace engine
