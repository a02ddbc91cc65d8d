// One tracked pointer (a touch, or the mouse's left button with id 0), pooled. The touch component owns
// the tracked fingers and recycles them: a handler given a finger must copy what it needs during the call.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "common/touch/ZeltPool.h"
#include "common/touch/ZeltSnapshot.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace Zeltor::ZeltTouch {

// Same names and values as the platform's touch phases.
using TouchPhase = engine::TouchPhase;

class ZeltTouch;

class ZeltFinger : public Common::ZeltPool<ZeltFinger> {
 public:
  [[nodiscard]] int Id() const { return _id; }                  // platform finger id; 0 for the mouse
  [[nodiscard]] float BirthTime() const { return _birthTime; }  // game time when it went down
  [[nodiscard]] TouchPhase Phase() const { return _phase; }
  [[nodiscard]] engine::Vector2 StartScreenPosition() const { return _startScreenPosition; }
  [[nodiscard]] engine::Vector2 CurrentScreenPosition() const { return _currentScreenPosition; }
  // Position at the previous update (equal to the current one after the down and after the up).
  [[nodiscard]] engine::Vector2 LastScreenPosition() const { return _lastScreenPosition; }
  // Whether the down position hit a UI element on the UI layer.
  [[nodiscard]] bool StartOverGui() const { return _startOverGui; }
  // Seconds in the current phase (game time; frozen while the time scale is 0).
  [[nodiscard]] float Timer() const { return _timer; }
  // Game time since it went down.
  [[nodiscard]] float Age() const;
  [[nodiscard]] std::span<const std::unique_ptr<ZeltSnapshot>> Snapshots() const { return _snapshots; }

  // Starts the finger at a position: birth now, all three positions there, over-GUI test, Began, timer 0.
  void BeganFinger(engine::Vector2 screenPosition);
  // Records the current position (age now − birth) and returns the snapshot (owned by the finger).
  ZeltSnapshot& TakeSnapshot();

 private:
  friend class ZeltTouch;
  friend class Common::ZeltPool<ZeltFinger>;
  ZeltFinger() = default;
  // A new phase resets the timer; the same phase changes nothing.
  void ChangePhase(TouchPhase phase);
  // Returns the snapshots and then the finger to their pools.
  static void Release(std::unique_ptr<ZeltFinger> finger);

  int _id = 0;
  float _birthTime = 0;
  TouchPhase _phase = TouchPhase::Began;
  engine::Vector2 _startScreenPosition;
  engine::Vector2 _currentScreenPosition;
  engine::Vector2 _lastScreenPosition;
  bool _startOverGui = false;
  float _timer = 0;
  std::vector<std::unique_ptr<ZeltSnapshot>> _snapshots;
};

}  // namespace Zeltor::ZeltTouch
