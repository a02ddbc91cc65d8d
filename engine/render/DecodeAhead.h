// Decoding and shrinking of images on background threads ahead of their upload, so that a screen showing
// many pictures, or a list flung onto pictures not seen yet, does not decode them all in one frame. The
// render device asks for a texture at the size it will upload (Request) and takes the pixels when it
// uploads (Take), waiting for a decode already under way rather than doing it twice. Pixels not taken are
// dropped when their texture goes, or refused beyond a memory cap. Only the window's device uses it, and
// only where threads exist (not in the browser build); results are the same pixels a decode on the main
// thread gives.
// Depends on: engine/render/Texture.h.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

class DecodeAhead {
 public:
  // `threads` background threads (at least one); `capBytes` the most pixels held or under way.
  explicit DecodeAhead(int threads, int64_t capBytes = int64_t(64) << 20);
  ~DecodeAhead();  // waits for the decodes under way; those not started are dropped
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Queues a decode of `texture` shrunk to width × height (at most its size). `urgent` ones go first (a
  // picture on screen waiting for them); asking again urgently moves a queued one to the front. False when
  // nothing was queued: a texture held in memory or broken, already asked for at this size, or over the cap.
  bool Request(const Texture2D& texture, int width, int height, bool urgent = false);

  enum class State { None, Queued, Running, Ready };
  [[nodiscard]] State StateOf(const Texture2D& texture, int width, int height) const;

  // The pixels of `texture` at width × height when they are ready, or (`wait`) once the decode under way
  // ends. A queued decode stays queued (nullopt). nullopt too when none was asked for, or it failed: the
  // caller then decodes as before, which reports the failure. Pixels taken are no longer held.
  std::optional<PixelBuffer> Take(const Texture2D& texture, int width, int height, bool wait = true);
  // Forgets what is held or queued for a texture (a decode under way finishes and is dropped).
  void Forget(const Texture& texture);

  // Drops what is held for textures that are gone.
  void Sweep();
  [[nodiscard]] int64_t bytesHeld() const;

 private:
  struct Slot {
    std::weak_ptr<const Texture> owner;
    uint64_t version = 0;
    int width = 0, height = 0;
    State state = State::Queued;
    bool ok = false;
    PixelBuffer pixels;
    std::function<bool(PixelBuffer&)> decode;
  };
  void Work();
  [[nodiscard]] static int64_t Bytes(const Slot& s) { return int64_t(s.width) * s.height * 4; }
  void Drop(std::unordered_map<uint64_t, std::shared_ptr<Slot>>::iterator it);

  mutable std::mutex _mutex;
  std::condition_variable _wake, _done;
  std::unordered_map<uint64_t, std::shared_ptr<Slot>> _slots;  // by texture id
  std::deque<std::shared_ptr<Slot>> _queue;
  int64_t _cap, _bytes = 0;
  bool _stop = false;
  std::vector<std::thread> _threads;
};

}  // namespace engine
