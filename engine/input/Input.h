// Player input as a per-frame snapshot: touches (finger id, position, phase), the mouse buttons and
// position, keys (Escape doubles as the Android back key), and the screen's size and dpi.
//
// Positions are screen pixels with the origin at the bottom left, y up. The snapshot changes only when
// the world's frame polls input (World::onInput, see Input::Install); everything between two polls is
// queued and applied in order, so reads during a frame are stable.
//
// Sources of input: the window backend (engine/input/sdl) and InputInjector (headless runs, scripts,
// tests). Both go through the same queue and produce exactly the same snapshot. Rules of the queue:
// a press and its release that arrive between two polls are seen as a press in one frame and the
// release in the next (a fast click or tap is never lost); a touch cannot end in the frame it began.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace engine {

class World;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// One finger on the screen in this frame.
struct Touch {
  int fingerId = 0;       // small, reused ids: the lowest free one when the finger goes down
  Vector2 position;       // screen pixels, origin bottom left
  Vector2 deltaPosition;  // movement since the previous frame (0 in Began)
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;  // 2 for a quick second tap near the first, and so on
};

// Keys a game needs. Escape is also what the Android back button produces.
// clang-format off
enum class KeyCode {
  None = 0,
  Escape, Return, Space, Backspace, Tab, Delete,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
// clang-format on

// "Escape", "A", "F11"...; "None" for anything else.
[[nodiscard]] std::string_view KeyCodeName(KeyCode key);

// The game's screen in pixels: in the window, the letterboxed 9:16 area; headless, 1080 × 1920.
class Screen {
 public:
  // Defaults (headless): 1080 × 1920 pixels at 160 dpi, the density-1 baseline that the sandbox's
  // ad layout assumes too.
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
  static constexpr float kDefaultDpi = 160.f;

  [[nodiscard]] static int width();
  [[nodiscard]] static int height();
  [[nodiscard]] static float dpi();
  // Set by the window backend (on every resize) or a headless run.
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);
};

class Input {
 public:
  // Touches of this frame, in the order their fingers went down.
  [[nodiscard]] static int touchCount();
  // The i-th touch; a default Touch when i is out of range.
  [[nodiscard]] static Touch GetTouch(int index);
  [[nodiscard]] static const std::vector<Touch>& touches();
  // Whether the device has a touch screen. Headless runs report true (scripted taps are touches).
  [[nodiscard]] static bool touchSupported();
  static void SetTouchSupported(bool supported);

  // Mouse buttons: 0 left, 1 right, 2 middle. Down/Up are true in one frame only.
  [[nodiscard]] static bool GetMouseButtonDown(int button);
  [[nodiscard]] static bool GetMouseButton(int button);
  [[nodiscard]] static bool GetMouseButtonUp(int button);
  // Screen pixels, origin bottom left.
  [[nodiscard]] static Vector2 mousePosition();
  // Wheel movement in this frame (y > 0: away from the user).
  [[nodiscard]] static Vector2 mouseScrollDelta();

  // Keys: Down/Up are true in one frame only; GetKey while held. Auto-repeat does not count.
  [[nodiscard]] static bool GetKeyDown(KeyCode key);
  [[nodiscard]] static bool GetKey(KeyCode key);
  [[nodiscard]] static bool GetKeyUp(KeyCode key);
  [[nodiscard]] static bool anyKeyDown();  // a key or mouse button went down this frame

  // Hooks polling into the world's frame (World::onInput). Installing twice on one world is harmless:
  // a second poll in the same frame does nothing.
  [[nodiscard]] static Subscription Install(World& world);
  // Applies the queued input to the snapshot (what the frame hook calls).
  static void Poll();
};

// One queued input event, as the queue holds it: what a recording writes and a replay queues again.
struct InputEvent {
  enum class Kind {
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    MouseDown,
    MouseUp,
    MouseMove,
    Wheel,
    KeyDown,
    KeyUp,
    ReleaseAll
  };
  Kind kind = Kind::MouseMove;
  int code = 0;  // finger id, mouse button or key
  Vector2 v;     // position (screen pixels) or wheel delta
};

// Queues input for the next poll, exactly as the window backend does. The queueing calls may come from
// any thread; FreeFingerId reads the snapshot and belongs to the main thread.
class InputInjector {
 public:
  // Queues an event as it is (a replayed recording).
  static void Inject(const InputEvent& event);
  // Told of every event as it is queued, in queue order (a recording); nullptr: none. It must not queue.
  static void SetObserver(std::function<void(const InputEvent&)> observer);
  // Finger ids are >= 0; others are ignored.
  static void TouchDown(int fingerId, Vector2 position);
  static void TouchMove(int fingerId, Vector2 position);
  static void TouchUp(int fingerId, Vector2 position);
  static void TouchCancel(int fingerId);
  static void MouseDown(Vector2 position, int button = 0);
  static void MouseUp(Vector2 position, int button = 0);
  static void MouseMove(Vector2 position);
  static void MouseWheel(Vector2 delta);
  static void KeyDown(KeyCode key);
  static void KeyUp(KeyCode key);
  // Cancels every touch and releases every button and key (focus lost: their releases never come).
  static void ReleaseAll();
  // The lowest finger id that is neither on the screen nor queued to go down.
  [[nodiscard]] static int FreeFingerId();
};

}  // namespace engine
