/*
 * Runs worker threads that decode textures into slots, one per texture id. Request puts a slot in
 * the map and the queue, Work takes it from Queued through Running to Ready, and Take hands over
 * the pixels and removes it. One mutex guards the map, the queue, the byte count and the slot
 * states, while decoding itself runs outside it. Slots are shared, so a worker can finish one that
 * has meanwhile been dropped from the map.
 */
#include "engine/render/DecodeAhead.h"

#include <SDL.h>

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace engine {

DecodeAhead::DecodeAhead(int threads, int64_t capBytes) : _cap(capBytes) {
  // Workers use the mutex, queue and conditions at once; these exist by now because _threads is
  // declared last.
  for (int i = 0; i < std::max(1, threads); ++i) _threads.emplace_back([this] { Work(); });
}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard lock(_mutex);
    // Set under the lock: a worker between testing its condition and falling asleep would
    // otherwise miss the wake-up and join would hang.
    _stop = true;
    _queue.clear();
  }
  _wake.notify_all();
  for (std::thread& t : _threads) t.join();
}

bool DecodeAhead::Request(const Texture2D& texture, int width, int height, bool urgent) {
  if (width <= 0 || height <= 0 || width > texture.width() || height > texture.height()) return false;
  std::unique_lock lock(_mutex);
  if (auto it = _slots.find(texture.id()); it != _slots.end()) {
    Slot& s = *it->second;
    if (s.version == texture.version() && s.width == width && s.height == height) {
      if (urgent && s.state == State::Queued) {
        auto q = std::find(_queue.begin(), _queue.end(), it->second);
        if (q != _queue.end() && q != _queue.begin()) {
          std::shared_ptr<Slot> slot = *q;
          _queue.erase(q);
          _queue.push_front(std::move(slot));
        }
      }
      return false;
    }
    Drop(it);  // asked for at another size or version: that one is of no use any more
  }
  auto slot = std::make_shared<Slot>();
  slot->width = width, slot->height = height;
  // Counted at the requested size, 4 bytes a pixel: under the default cap sixteen 1024 × 1024
  // slots of 4 MiB fit exactly and a seventeenth is refused. Checked here first to spare making a
  // decoder in vain.
  if (_bytes + Bytes(*slot) > _cap) return false;
  lock.unlock();
  // Made outside the lock: a texture's reader may be slow to copy.
  slot->decode = texture.BackgroundDecoder();
  if (!slot->decode) return false;
  // Weak, so a waiting slot does not keep its texture alive and Sweep can tell when it is gone.
  slot->owner = texture.weak_from_this();
  slot->version = texture.version();
  lock.lock();
  // Checked again, since another call may have added this texture or used up the room while the
  // lock was open.
  if (_slots.count(texture.id()) || _bytes + Bytes(*slot) > _cap) return false;
  _slots[texture.id()] = slot;
  _bytes += Bytes(*slot);
  if (urgent)
    _queue.push_front(slot);
  else
    _queue.push_back(slot);
  lock.unlock();
  _wake.notify_one();
  return true;
}

DecodeAhead::State DecodeAhead::StateOf(const Texture2D& texture, int width, int height) const {
  std::lock_guard lock(_mutex);
  auto it = _slots.find(texture.id());
  if (it == _slots.end()) return State::None;
  const Slot& s = *it->second;
  if (s.version != texture.version() || s.width != width || s.height != height) return State::None;
  return s.state;
}

std::optional<PixelBuffer> DecodeAhead::Take(const Texture2D& texture, int width, int height, bool wait) {
  std::unique_lock lock(_mutex);
  auto it = _slots.find(texture.id());
  if (it == _slots.end()) return std::nullopt;
  // A pointer of its own: Forget may erase the map entry during the wait below, which also makes
  // the iterator unusable.
  std::shared_ptr<Slot> slot = it->second;
  if (slot->version != texture.version() || slot->width != width || slot->height != height) {
    Drop(it);
    return std::nullopt;
  }
  if (slot->state == State::Queued || (slot->state == State::Running && !wait)) return std::nullopt;
  // All slots share this condition, so a wake-up may be for another one. A failed decode becomes
  // Ready too, so the wait still ends.
  _done.wait(lock, [&] { return slot->state == State::Ready; });
  std::optional<PixelBuffer> out;
  if (slot->ok) out = std::move(slot->pixels);
  // Dropped by Forget or a new request while it ran: it is no longer counted.
  if (auto again = _slots.find(texture.id()); again != _slots.end() && again->second == slot) Drop(again);
  return out;
}

void DecodeAhead::Forget(const Texture& texture) {
  std::lock_guard lock(_mutex);
  if (auto it = _slots.find(texture.id()); it != _slots.end()) Drop(it);
}

void DecodeAhead::Sweep() {
  std::lock_guard lock(_mutex);
  for (auto it = _slots.begin(); it != _slots.end();) {
    // Taken before Drop, which erases the current entry and invalidates its iterator.
    auto next = std::next(it);
    if (it->second->owner.expired()) Drop(it);
    it = next;
  }
}

int64_t DecodeAhead::bytesHeld() const {
  std::lock_guard lock(_mutex);
  return _bytes;
}

// Under the lock.
void DecodeAhead::Drop(std::unordered_map<uint64_t, std::shared_ptr<Slot>>::iterator it) {
  const std::shared_ptr<Slot> slot = it->second;
  // A running slot has already left the queue; its worker holds its own pointer and finishes into
  // a slot nobody looks up.
  if (slot->state == State::Queued) std::erase(_queue, slot);
  slot->pixels = {};
  // The same product that Request added, as a slot's size does not change once it is in the map.
  _bytes -= Bytes(*slot);
  _slots.erase(it);
}

void DecodeAhead::Work() {
#if defined(__linux__)
  // Below the main thread: a frame being drawn comes before a picture it does not show yet.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
  // SDL keeps per-thread state (the error text a failed decode sets) that it frees for its own threads
  // only: this one gives it back before it ends.
  struct SdlThreadState {
    ~SdlThreadState() { SDL_TLSCleanup(); }
  } sdlThreadState;
  // Declared after sdlThreadState, so on return the mutex is released before SDL's cleanup runs.
  std::unique_lock lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
    if (_stop) return;
    std::shared_ptr<Slot> slot = std::move(_queue.front());
    _queue.pop_front();
    // Changed under the same lock as the pop, so Drop finds a Queued slot still in the queue.
    slot->state = State::Running;
    // Moved to a local, so whatever the decoder holds goes at the end of this pass and not with
    // the slot.
    auto decode = std::move(slot->decode);
    const int w = slot->width, h = slot->height;
    lock.unlock();
    PixelBuffer pixels;
    bool ok = decode(pixels);
    // The decoder may deliver another size than the one asked for, such as 2048 × 2048 for a 512 ×
    // 512 slot.
    if (ok && (w != pixels.width || h != pixels.height)) pixels = Downscale(pixels, w, h);
    ok = ok && pixels.width == w && pixels.height == h;
    lock.lock();
    slot->ok = ok;
    slot->pixels = std::move(pixels);
    slot->state = State::Ready;
    _done.notify_all();
  }
}

}  // namespace engine
