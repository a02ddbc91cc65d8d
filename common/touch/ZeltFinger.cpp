/*
 * Keeps the record of one finger: a press stamps its birth and three positions, later phase
 * changes restart the phase timer, and snapshots pile up until release.
 */
#include "common/touch/ZeltFinger.h"

#include "common/touch/ZeltTouch.h"
#include "engine/time/Time.h"

namespace Zeltor::ZeltTouch {

float ZeltFinger::Age() const { return engine::Time::time() - _birthTime; }

void ZeltFinger::BeganFinger(engine::Vector2 screenPosition) {
  _birthTime = engine::Time::time();
  _startScreenPosition = _currentScreenPosition = _lastScreenPosition = screenPosition;
  _startOverGui = ZeltTouch::PointOverGui(screenPosition);
  _phase = TouchPhase::Began;
  _timer = 0;
}

ZeltSnapshot& ZeltFinger::TakeSnapshot() {
  auto snapshot = ZeltSnapshot::Pop();
  snapshot->ScreenPosition = _currentScreenPosition;
  snapshot->Age = engine::Time::time() - _birthTime;
  _snapshots.push_back(std::move(snapshot));
  return *_snapshots.back();
}

void ZeltFinger::ChangePhase(TouchPhase phase) {
  if (phase == _phase) return;  // the timer keeps running
  _timer = 0;
  _phase = phase;
}

void ZeltFinger::Release(std::unique_ptr<ZeltFinger> finger) {
  if (!finger) return;
  // Snapshots must leave before the finger is pushed: BeganFinger doesn't clear them, so the next
  // press to reuse this finger would inherit them.
  for (auto& s : finger->_snapshots) ZeltSnapshot::Push(std::move(s));
  finger->_snapshots.clear();
  ZeltFinger::Push(std::move(finger));
}

}  // namespace Zeltor::ZeltTouch
