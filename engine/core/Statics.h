// Process-wide state registry. Every static store, cache or singleton registers a reset here so that a
// test (or a simulated session) can start from a fresh process state without a new process.
#pragma once
#include <functional>

namespace engine {

class Statics {
 public:
  // Registers a reset; safe to call from static initialisers. Resets run in registration order.
  static void OnReset(std::function<void()> reset);
  // Runs every registered reset.
  static void ResetAll();
};

}  // namespace engine

// Registers a reset at static-initialisation time: FACEDROP_ON_RESET(MyStore) { _cache.clear(); }
#define FACEDROP_CONCAT_INNER(a, b) a##b
#define FACEDROP_CONCAT(a, b) FACEDROP_CONCAT_INNER(a, b)
#define FACEDROP_ON_RESET(tag)                                                        \
  static void FACEDROP_CONCAT(FacedropReset_, tag)();                                 \
  [[maybe_unused]] static const bool FACEDROP_CONCAT(facedropResetRegistered_, tag) = \
      (::engine::Statics::OnReset(&FACEDROP_CONCAT(FacedropReset_, tag)), true);      \
  static void FACEDROP_CONCAT(FacedropReset_, tag)()
