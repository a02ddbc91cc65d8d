// The browser's side of the platform (WebAssembly build only): the frame loop on animation frames, the
// data folder on IndexedDB, the network state from the browser's online/offline events, links opened in
// a new tab, and the browser's back gesture as the back key. The page glue (web/) mounts the data folder
// and fills it from IndexedDB before main() runs; this side copies it back after every committed write.
// Depends on: engine/app (Application), engine/prefs (DataFolder), engine/log, SDL2, emscripten.
#pragma once
#include <functional>
#include <string>

namespace engine::web {

// Where the page mounts the player's data (IndexedDB-backed, or memory only in a private window).
inline constexpr const char* DATA_DIR = "/data";

// Hooks the browser into the engine: storage copy after writes, network state, link opener, back
// gesture. Call once, before the first frame.
void Install();
// False when the page could not open IndexedDB (a private window): progress then lasts for the page.
bool StoragePersistent();
// Runs `frame` once per animation frame for the rest of the page's life. Does not return: the caller's
// stack is given up, so whatever the frame uses must live on the heap. `onTimer`: at 60 a second on the
// page's timer instead, until FramesOnAnimation() (animation frames wait for the browser's compositor,
// which waits for its GPU: a page with nothing drawn yet would be held up with it).
[[noreturn]] void RunFrameLoop(std::function<void()> frame, bool onTimer = false);
// From the next frame on, frames follow the display's animation frames.
void FramesOnAnimation();
// Tells the page a piece of the game's state: sets the data attribute `key` of the page's root element
// (data-screen, data-script...), which the page's own script and browser tests read.
void Report(const char* key, const std::string& value);
// Milliseconds of a high-resolution clock (the browser's performance.now).
double NowMs();
// Whether a WebGL context can be made now without waiting for the browser's GPU to start (the page
// asks for one off its main thread first).
bool GpuReady();
// A named point of the page's start-up on the browser's performance timeline (the benchmark's split).
void Mark(const char* name);

}  // namespace engine::web
