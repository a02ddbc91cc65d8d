/*
 * Turns queued input events into a snapshot that stays fixed between polls. The injecting calls
 * append events to a queue under a mutex. Poll, hooked to the world's input event, puts the events
 * held back by the previous poll in front of the new ones and applies them in order through the
 * Applier. That updates the tracked touches and the held, down and up flags, and holds back again
 * whatever would show a press and its release in one frame. Poll ends by building the public touch
 * list, and the query functions only read this shared state.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

constexpr int kMouseButtons = 3;
constexpr int kKeys = static_cast<int>(KeyCode::Count);
// A second tap counts towards tapCount when it goes down this soon after the previous release, and
// this close to it (inches, so it means the same on any screen).
constexpr double kMultiTapSeconds = 0.3;
constexpr float kMultiTapInches = 0.3f;

using Kind = InputEvent::Kind;
using RawEvent = InputEvent;

// The public Touch plus what a poll needs beside it: previous yields the delta and the Moved
// phase, and beganNow makes a release or cancel wait for the next poll.
struct TrackedTouch {
  Touch touch;
  Vector2 previous;  // position at the start of this poll
  bool beganNow = false;
};

// The mutex guards the queue and the observer only. The snapshot has no lock, so Poll and the
// functions that read it must stay on one thread.
struct State {
  // Queue, shared with injecting threads.
  std::mutex mutex;
  std::vector<RawEvent> queue;
  std::atomic<bool> queued{false};  // queue may be non-empty: most polls find nothing and skip the lock
  std::function<void(const InputEvent&)> observer;

  // Snapshot (main thread).
  std::vector<TrackedTouch> tracked;
  std::vector<Touch> touches;
  std::array<bool, kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
  std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
  Vector2 mousePosition, scroll;
  bool touchSupported = true;
  std::vector<RawEvent> deferred;  // events left for the next poll, in order

  // Multi-tap bookkeeping.
  double lastTapTime = -1e9;
  Vector2 lastTapPosition;
  int lastTapCount = 0;

  // Poll stamp: one poll per frame however many hooks call it.
  const void* polledClock = nullptr;
  int polledFrame = -1;

  int screenWidth = Screen::kDefaultWidth, screenHeight = Screen::kDefaultHeight;
  float dpi = Screen::kDefaultDpi;
};

// A function-local static is built once, on first use, even if several injecting threads get here
// first at the same moment.
State& S() {
  static State s;
  return s;
}

void Enqueue(RawEvent e) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.queue.push_back(e);
  s.queued.store(true, std::memory_order_release);
  // Called on the injecting thread with the mutex still held, which keeps the observer in queue
  // order. The mutex is not recursive, so the observer must call neither Enqueue nor SetObserver.
  if (s.observer) s.observer(e);
}

bool ValidButton(int b) { return b >= 0 && b < kMouseButtons; }
bool ValidKey(int k) { return k > 0 && k < kKeys; }

TrackedTouch* FindLive(State& s, int id) {
  for (auto& t : s.tracked)
    if (t.touch.fingerId == id && t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled)
      return &t;
  return nullptr;
}

// Also finds touches that ended or were canceled in this poll, as they stay in the list until the
// next one. TouchDown relies on this to notice an id that comes back too soon.
TrackedTouch* FindAny(State& s, int id) {
  for (auto& t : s.tracked)
    if (t.touch.fingerId == id) return &t;
  return nullptr;
}

// The channel an event belongs to: once one event of a channel waits for the next poll, the later
// ones of that channel wait too, so each device's events keep their order.
int Channel(const RawEvent& e) {
  // For valid codes the ranges do not meet: finger 0 gives 1, the mouse gives -1, key 5 gives
  // -105. All mouse events share one channel, so a waiting left release also holds back later
  // moves and right clicks. Channel 0 never waits.
  switch (e.kind) {
    case Kind::TouchDown:
    case Kind::TouchMove:
    case Kind::TouchUp:
    case Kind::TouchCancel:
      return 1 + e.code;  // ids are >= 0
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseMove:
      return -1;
    case Kind::KeyDown:
    case Kind::KeyUp:
      return -100 - e.code;
    case Kind::Wheel:
    case Kind::ReleaseAll:
      return 0;
  }
  return 0;
}

// Lives for one poll. _blocked starts empty each time, so a channel held back in one poll gets a
// new try in the next.
class Applier {
 public:
  explicit Applier(State& s) : _s(s) {}

  void Run(std::vector<RawEvent>& events) {
    for (const RawEvent& e : events) Apply(e);
  }

 private:
  bool Blocked(int channel) const {
    return channel != 0 && std::find(_blocked.begin(), _blocked.end(), channel) != _blocked.end();
  }
  // Keeps the event for the next poll and closes its channel for the rest of this one. Down, up,
  // down, up of one button queued together thus take four polls: the first shows the press, the
  // second the release, the third the second press, the fourth its release.
  void Defer(const RawEvent& e) {
    const int ch = Channel(e);
    if (ch != 0 && !Blocked(ch)) _blocked.push_back(ch);
    _s.deferred.push_back(e);
  }

  void Apply(const RawEvent& e) {
    // Must come before the switch. Otherwise a move queued after a deferred release would still
    // reach the live finger and overtake that release.
    if (Blocked(Channel(e))) {
      _s.deferred.push_back(e);
      return;
    }
    switch (e.kind) {
      case Kind::TouchDown: {
        if (TrackedTouch* t = FindAny(_s, e.code)) {
          if (t->touch.phase == TouchPhase::Ended || t->touch.phase == TouchPhase::Canceled) {
            Defer(e);  // the same id again: the old touch must go first
          } else {
            t->touch.position = e.v;  // a repeated down of a live finger is a move
          }
          return;
        }
        TrackedTouch t;
        t.touch.fingerId = e.code;
        t.touch.position = t.previous = e.v;
        t.touch.phase = TouchPhase::Began;
        t.touch.tapCount = NextTapCount(e.v);
        t.beganNow = true;
        _s.tracked.push_back(t);
        return;
      }
      case Kind::TouchMove:
        if (TrackedTouch* t = FindLive(_s, e.code)) t->touch.position = e.v;
        return;
      case Kind::TouchUp:
      case Kind::TouchCancel: {
        // A release or cancel for a finger that is unknown or already finished has no effect.
        TrackedTouch* t = FindLive(_s, e.code);
        if (!t) return;
        if (t->beganNow) {
          Defer(e);  // seen as Began in this frame, ended in the next
          return;
        }
        if (e.kind == Kind::TouchUp) {
          t->touch.position = e.v;
          t->touch.phase = TouchPhase::Ended;
          // The time is that of the poll applying the release, not of its injection, and
          // NextTapCount reads the clock the same way. A canceled touch leaves the tap fields
          // alone, so it neither starts nor extends a series of taps.
          _s.lastTapTime = Time::realtimeSinceStartupAsDouble();
          _s.lastTapPosition = e.v;
          _s.lastTapCount = t->touch.tapCount;
        } else {
          t->touch.phase = TouchPhase::Canceled;
        }
        return;
      }
      case Kind::MouseDown:
        if (!ValidButton(e.code) || _s.mouseHeld[e.code]) return;
        // Down and up of one button are never both set in a frame: a press waits while up is set,
        // and a release waits while down is set. Keys follow the same rule.
        if (_s.mouseUp[e.code]) {
          Defer(e);
          return;
        }
        _s.mousePosition = e.v;
        _s.mouseHeld[e.code] = _s.mouseDown[e.code] = true;
        return;
      case Kind::MouseUp:
        if (!ValidButton(e.code) || !_s.mouseHeld[e.code]) return;
        if (_s.mouseDown[e.code]) {
          Defer(e);  // a click within one frame: pressed now, released next frame
          return;
        }
        _s.mousePosition = e.v;
        _s.mouseHeld[e.code] = false;
        _s.mouseUp[e.code] = true;
        return;
      case Kind::MouseMove:
        _s.mousePosition = e.v;
        return;
      case Kind::Wheel:
        // Several wheel events in one poll add up: two of (0, 1) read as (0, 2).
        _s.scroll += e.v;
        return;
      case Kind::KeyDown:
        // A key already held ignores further downs, which is what filters out auto-repeat.
        if (!ValidKey(e.code) || _s.keyHeld[e.code]) return;
        if (_s.keyUp[e.code]) {
          Defer(e);
          return;
        }
        _s.keyHeld[e.code] = _s.keyDown[e.code] = true;
        return;
      case Kind::KeyUp:
        if (!ValidKey(e.code) || !_s.keyHeld[e.code]) return;
        if (_s.keyDown[e.code]) {
          Defer(e);
          return;
        }
        _s.keyHeld[e.code] = false;
        _s.keyUp[e.code] = true;
        return;
      case Kind::ReleaseAll: {
        std::vector<int> ids;
        for (auto& t : _s.tracked)
          if (t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled)
            ids.push_back(t.touch.fingerId);
        // The releases go through Apply and obey the usual rules: a finger that began in this poll
        // is canceled in the next, and if button 0 was pressed in this poll, the release of a held
        // button 1 waits along with its own.
        for (int id : ids) Apply({Kind::TouchCancel, id, {}});
        for (int b = 0; b < kMouseButtons; ++b)
          if (_s.mouseHeld[b]) Apply({Kind::MouseUp, b, _s.mousePosition});
        for (int k = 1; k < kKeys; ++k)
          if (_s.keyHeld[k]) Apply({Kind::KeyUp, k, {}});
        return;
      }
    }
  }

  int NextTapCount(Vector2 p) const {
    const double now = Time::realtimeSinceStartupAsDouble();
    // At 160 dpi the radius is 0.3 × 160 = 48 pixels. A dpi of zero or less falls back to the
    // default, and comparing squares avoids a square root.
    const float radius = kMultiTapInches * (_s.dpi > 0 ? _s.dpi : Screen::kDefaultDpi);
    if (_s.lastTapCount > 0 && now - _s.lastTapTime <= kMultiTapSeconds &&
        (p - _s.lastTapPosition).sqrMagnitude() <= radius * radius)
      return _s.lastTapCount + 1;
    return 1;
  }

  State& _s;
  std::vector<int> _blocked;
};

}  // namespace

// Restores the starting values except for the observer, which stays installed, and
// lastTapPosition, which is not read while lastTapCount is 0.
FACEDROP_ON_RESET(Input) {
  auto& s = S();
  {
    std::lock_guard lock(s.mutex);
    s.queue.clear();
    s.queued.store(false, std::memory_order_release);
  }
  s.tracked.clear();
  s.touches.clear();
  s.deferred.clear();
  s.mouseHeld = s.mouseDown = s.mouseUp = {};
  s.keyHeld = s.keyDown = s.keyUp = {};
  s.mousePosition = s.scroll = {};
  s.touchSupported = true;
  s.lastTapTime = -1e9;
  s.lastTapCount = 0;
  s.polledClock = nullptr;
  s.polledFrame = -1;
  s.screenWidth = Screen::kDefaultWidth;
  s.screenHeight = Screen::kDefaultHeight;
  s.dpi = Screen::kDefaultDpi;
}

std::string_view KeyCodeName(KeyCode key) {
  // The entries must follow the order of KeyCode. An enumerator added without a name here still
  // compiles and leaves the last name empty.
  static constexpr std::array<std::string_view, kKeys> names = {
      "None",       "Escape",    "Return",     "Space",       "Backspace",
      "Tab",        "Delete",    "UpArrow",    "DownArrow",   "LeftArrow",
      "RightArrow", "LeftShift", "RightShift", "LeftControl", "RightControl",
      "LeftAlt",    "RightAlt",  "A",          "B",           "C",
      "D",          "E",         "F",          "G",           "H",
      "I",          "J",         "K",          "L",           "M",
      "N",          "O",         "P",          "Q",           "R",
      "S",          "T",         "U",          "V",           "W",
      "X",          "Y",         "Z",          "Alpha0",      "Alpha1",
      "Alpha2",     "Alpha3",    "Alpha4",     "Alpha5",      "Alpha6",
      "Alpha7",     "Alpha8",    "Alpha9",     "F1",          "F2",
      "F3",         "F4",        "F5",         "F6",          "F7",
      "F8",         "F9",        "F10",        "F11",         "F12"};
  const int i = static_cast<int>(key);
  return i >= 0 && i < kKeys ? names[i] : names[0];
}

int Screen::width() { return S().screenWidth; }
int Screen::height() { return S().screenHeight; }
float Screen::dpi() { return S().dpi; }
void Screen::SetSize(int width, int height) {
  S().screenWidth = std::max(0, width);
  S().screenHeight = std::max(0, height);
}
void Screen::SetDpi(float dpi) { S().dpi = dpi; }

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
  auto& t = S().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
// The next Poll refills this same vector, so iterators and element references must not be kept
// across polls.
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::touchSupported() { return S().touchSupported; }
void Input::SetTouchSupported(bool supported) { S().touchSupported = supported; }

bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().mouseDown[b]; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().mouseHeld[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().mouseUp[b]; }
Vector2 Input::mousePosition() { return S().mousePosition; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

bool Input::GetKeyDown(KeyCode k) { return ValidKey(int(k)) && S().keyDown[int(k)]; }
bool Input::GetKey(KeyCode k) { return ValidKey(int(k)) && S().keyHeld[int(k)]; }
bool Input::GetKeyUp(KeyCode k) { return ValidKey(int(k)) && S().keyUp[int(k)]; }
bool Input::anyKeyDown() {
  auto& s = S();
  return std::any_of(s.keyDown.begin(), s.keyDown.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

Subscription Input::Install(World& world) {
  return world.onInput.Add([] { Poll(); });
}

void Input::Poll() {
  auto& s = S();
  const void* clock = Time::clock();
  const int frame = Time::frameCount();
  // The clock is compared as well as the frame, so another clock at the same frame number still
  // gets its poll. At frame 0 nothing is skipped and each call polls again.
  if (frame > 0 && clock == s.polledClock && frame == s.polledFrame) return;
  s.polledClock = clock;
  s.polledFrame = frame;

  std::vector<RawEvent> events;
  // The swap empties s.deferred, which the Applier refills while it walks the local list.
  // Held-back events go first because they arrived before those still in the queue.
  events.swap(s.deferred);
  if (s.queued.load(std::memory_order_acquire)) {
    // The lock covers only the copy, so injecting threads do not wait while events are applied.
    std::lock_guard lock(s.mutex);
    events.insert(events.end(), s.queue.begin(), s.queue.end());
    s.queue.clear();
    s.queued.store(false, std::memory_order_release);
  }

  // What was finished last frame goes; the rest is held until an event says otherwise.
  std::erase_if(s.tracked, [](const TrackedTouch& t) {
    return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
  });
  for (auto& t : s.tracked) {
    t.previous = t.touch.position;
    t.touch.phase = TouchPhase::Stationary;
    t.beganNow = false;
  }
  // Clearing these flags before the events run is what lets a held-back press or release go
  // through now.
  s.mouseDown = s.mouseUp = {};
  s.keyDown = s.keyUp = {};
  s.scroll = {};

  Applier(s).Run(events);

  s.touches.clear();
  for (auto& t : s.tracked) {
    // Moves within one poll merge: from 100 over 110 to 130 gives one Moved touch with a delta of
    // 30. A finger that moves and returns to its start stays Stationary.
    if (t.touch.phase == TouchPhase::Stationary && t.touch.position != t.previous)
      t.touch.phase = TouchPhase::Moved;
    // A touch that began in this poll reports no movement even if later moves shifted its
    // position, while an ended one still reports its last step.
    t.touch.deltaPosition = t.touch.phase == TouchPhase::Began ? Vector2{} : t.touch.position - t.previous;
    s.touches.push_back(t.touch);
  }
}

void InputInjector::TouchDown(int id, Vector2 p) {
  // Channel maps a finger to 1 + id, so an id of -1 would land on channel 0, which never waits.
  if (id >= 0) Enqueue({Kind::TouchDown, id, p});
}
void InputInjector::TouchMove(int id, Vector2 p) {
  if (id >= 0) Enqueue({Kind::TouchMove, id, p});
}
void InputInjector::TouchUp(int id, Vector2 p) {
  if (id >= 0) Enqueue({Kind::TouchUp, id, p});
}
void InputInjector::TouchCancel(int id) {
  if (id >= 0) Enqueue({Kind::TouchCancel, id, {}});
}
// Button and key codes are not checked here. Apply ignores those out of range, but the observer
// has seen them by then.
void InputInjector::MouseDown(Vector2 p, int button) { Enqueue({Kind::MouseDown, button, p}); }
void InputInjector::MouseUp(Vector2 p, int button) { Enqueue({Kind::MouseUp, button, p}); }
void InputInjector::MouseMove(Vector2 p) { Enqueue({Kind::MouseMove, 0, p}); }
void InputInjector::MouseWheel(Vector2 d) { Enqueue({Kind::Wheel, 0, d}); }
void InputInjector::KeyDown(KeyCode k) { Enqueue({Kind::KeyDown, int(k), {}}); }
void InputInjector::KeyUp(KeyCode k) { Enqueue({Kind::KeyUp, int(k), {}}); }
void InputInjector::ReleaseAll() { Enqueue({Kind::ReleaseAll, 0, {}}); }
void InputInjector::Inject(const InputEvent& e) { Enqueue(e); }
void InputInjector::SetObserver(std::function<void(const InputEvent&)> observer) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.observer = std::move(observer);
}

// Nothing is reserved: two calls without a TouchDown between them return the same id.
int InputInjector::FreeFingerId() {
  auto& s = S();
  std::vector<int> used;
  // Touches that ended in the last poll still count as used, since a down with their id would
  // apply only after the next poll removes them.
  for (auto& t : s.tracked) used.push_back(t.touch.fingerId);
  for (auto& e : s.deferred)
    if (e.kind == Kind::TouchDown) used.push_back(e.code);
  {
    std::lock_guard lock(s.mutex);
    for (auto& e : s.queue)
      if (e.kind == Kind::TouchDown) used.push_back(e.code);
  }
  // With 0 and 2 in use this gives 1.
  int id = 0;
  while (std::find(used.begin(), used.end(), id) != used.end()) ++id;
  return id;
}

}  // namespace engine
