// Whether this build may start threads. The browser build has none (WebAssembly threads need a
// cross-origin-isolated page): there the engine's helpers that would run on a thread of their own — the
// sandbox's callback worker, the record writer — do their work on the main thread at the same point.
#pragma once

namespace engine {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace engine
