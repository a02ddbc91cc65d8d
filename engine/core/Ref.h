// Weak handle to an engine object (game object or component). Reads as null once its target has been
// destroyed, so code never holds a dangling pointer and never owns another object by raw pointer.
#pragma once
#include <memory>
#include <type_traits>

namespace engine {

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}                                      // NOLINT: implicit, like a null reference
  Ref(const std::shared_ptr<T>& p) : _p(p), _raw(p.get()) {}  // NOLINT
  Ref(std::weak_ptr<T> p) : _p(std::move(p)), _raw(_p.lock().get()) {}  // NOLINT
  // From a live engine object (anything owned through enable_shared_from_this).
  Ref(T* p) {  // NOLINT
    if constexpr (requires { p->shared_from_this(); }) {
      if (p) {
        _p = std::shared_ptr<T>(p->shared_from_this(), p);
        _raw = p;
      }
    }
  }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  Ref(const Ref<U>& o) : _p(o.weak()), _raw(o.get()) {}  // NOLINT

  // The target, or nullptr once destroyed. Valid for the rest of the frame: destruction is deferred
  // to the frame's end. An expiry test rather than a lock: the pointer handed out is raw either way, and
  // the lock's two atomic read-modify-writes showed in frame profiles (handles are read many times a
  // frame).
  [[nodiscard]] T* get() const { return _p.expired() ? nullptr : _raw; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return !_p.expired(); }
  [[nodiscard]] bool IsNull() const { return _p.expired(); }
  [[nodiscard]] const std::weak_ptr<T>& weak() const { return _p; }
  void Reset() {
    _p.reset();
    _raw = nullptr;
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.IsNull(); }

 private:
  std::weak_ptr<T> _p;
  T* _raw = nullptr;  // what _p points at, read only while _p has not expired
};

}  // namespace engine
