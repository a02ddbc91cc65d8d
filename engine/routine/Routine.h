// Cooperative routines on C++20 coroutines. A routine is started on a component (StartCoroutine), runs
// at once until its first co_await, and is resumed by the frame loop (after Update) when what it waits
// for is ready. It never outlives its owner: destroying or deactivating the owner destroys the routine,
// which runs the destructors of its locals, even before its first resume.
//
//   engine::Routine Co_Blink(Ref<GameObject> eye) {
//     co_await engine::WaitForSeconds(1.f);     // game time; frozen while the time scale is 0
//     co_await engine::WaitForSecondsRealtime(0.5f);
//     co_await engine::WaitUntil([&] { return ready; });
//     co_await engine::NextFrame();
//     co_await Co_Other();                      // nested routine
//   }
#pragma once
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    // What the routine waits for; empty = resume at the next tick.
    std::function<bool()> ready;
    // A nested routine being awaited: ticked first, the parent resumes when it is done.
    std::unique_ptr<Routine> child;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : _h(h) {}
  Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      _h = std::exchange(o._h, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  [[nodiscard]] bool Valid() const { return static_cast<bool>(_h); }
  [[nodiscard]] bool Done() const { return !_h || _h.done(); }

  // Runs the routine until its first suspension (StartCoroutine does this).
  void Start();
  // Resumes the routine if what it waits for is ready. Returns true when the routine has finished.
  // An exception escaping the routine is logged and ends it.
  bool Tick();

  // co_await on a routine runs it as a nested routine.
  struct Awaiter {
    Routine* routine;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() && { return Awaiter{this}; }

 private:
  void Destroy() {
    if (_h) {
      _h.destroy();
      _h = {};
    }
  }
  Handle _h;
};

// Base of the waits: sets the awaiting routine's readiness test.
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};

// Game time: resumes on the first frame whose game time has advanced >= seconds since the wait began.
struct WaitForSeconds : WaitBase {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  void await_suspend(Routine::Handle h) const;
};

// Unscaled real time (runs while the time scale is 0).
struct WaitForSecondsRealtime : WaitBase {
  float seconds;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  void await_suspend(Routine::Handle h) const;
};

// Resumes on a later frame.
struct NextFrame : WaitBase {
  void await_suspend(Routine::Handle h) const;
};

// Resumes once pred() is true (checked once per frame, from the frame the wait began).
struct WaitUntil : WaitBase {
  std::function<bool()> pred;
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  void await_suspend(Routine::Handle h) const { h.promise().ready = pred; }
};

// Resumes once pred() is false.
struct WaitWhile : WaitBase {
  std::function<bool()> pred;
  explicit WaitWhile(std::function<bool()> p) : pred(std::move(p)) {}
  void await_suspend(Routine::Handle h) const {
    auto p = pred;
    h.promise().ready = [p] { return !p(); };
  }
};

// Cooperative cancellation for asynchronous tasks (the `...Asyn` methods). Copies share one flag.
class CancellationToken {
 public:
  CancellationToken() = default;
  [[nodiscard]] bool IsCancellationRequested() const { return _flag && _flag->load(); }
  static CancellationToken None() { return {}; }

 private:
  friend class CancellationTokenSource;
  explicit CancellationToken(std::shared_ptr<std::atomic<bool>> f) : _flag(std::move(f)) {}
  std::shared_ptr<std::atomic<bool>> _flag;
};

class CancellationTokenSource {
 public:
  CancellationTokenSource() : _flag(std::make_shared<std::atomic<bool>>(false)) {}
  void Cancel() { _flag->store(true); }
  [[nodiscard]] bool IsCancellationRequested() const { return _flag->load(); }
  [[nodiscard]] CancellationToken Token() const { return CancellationToken(_flag); }

 private:
  std::shared_ptr<std::atomic<bool>> _flag;
};

}  // namespace engine
