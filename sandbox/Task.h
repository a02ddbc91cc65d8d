// The asynchronous answer of a stand-in service, shaped like the tasks the vendor SDKs hand out: it ends
// once, succeeded, faulted (with an exception) or cancelled; a continuation runs on the thread that ends
// it (the sandbox worker), or at once when the task has already ended. Thread-safe.
// Depends on: nothing beyond the standard library.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace sandbox {

enum class TaskStatus { Running, RanToCompletion, Faulted, Canceled };

// The result of a task that carries none.
using Unit = std::monostate;

template <typename T>
class Task {
 public:
  using Continuation = std::function<void(const Task<T>&)>;

  [[nodiscard]] TaskStatus Status() const {
    std::lock_guard lock(_mutex);
    return _status;
  }
  // Ended in any state.
  [[nodiscard]] bool IsCompleted() const { return Status() != TaskStatus::Running; }
  [[nodiscard]] bool IsCompletedSuccessfully() const { return Status() == TaskStatus::RanToCompletion; }
  [[nodiscard]] bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
  [[nodiscard]] bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
  // The exception of a faulted task, else null.
  [[nodiscard]] std::exception_ptr Exception() const {
    std::lock_guard lock(_mutex);
    return _error;
  }
  // The result; rethrows the exception of a faulted task; throws std::logic_error otherwise.
  [[nodiscard]] T Result() const {
    std::lock_guard lock(_mutex);
    if (_status == TaskStatus::Faulted) std::rethrow_exception(_error);
    if (_status != TaskStatus::RanToCompletion) throw std::logic_error("task has no result");
    return *_value;
  }
  // Rethrows the exception of a faulted task (what awaiting it does).
  void ThrowIfFaulted() const {
    if (auto e = Exception()) std::rethrow_exception(e);
  }

  // Runs `fn` when the task ends (at once, on this thread, if it has ended).
  void ContinueWith(Continuation fn) {
    {
      std::lock_guard lock(_mutex);
      if (_status == TaskStatus::Running) {
        _continuations.push_back(std::move(fn));
        return;
      }
    }
    fn(*this);
  }

  // ---- the producer's side; the first call wins.
  void SetResult(T value) {
    End([&] {
      _value = std::move(value);
      _status = TaskStatus::RanToCompletion;
    });
  }
  void SetException(std::exception_ptr error) {
    End([&] {
      _error = std::move(error);
      _status = TaskStatus::Faulted;
    });
  }
  void SetCanceled() {
    End([&] { _status = TaskStatus::Canceled; });
  }

 private:
  template <typename F>
  void End(F&& set) {
    std::vector<Continuation> run;
    {
      std::lock_guard lock(_mutex);
      if (_status != TaskStatus::Running) return;
      set();
      run.swap(_continuations);
    }
    for (auto& fn : run) fn(*this);
  }

  mutable std::mutex _mutex;
  TaskStatus _status = TaskStatus::Running;
  std::optional<T> _value;
  std::exception_ptr _error;
  std::vector<Continuation> _continuations;
};

template <typename T>
using TaskPtr = std::shared_ptr<Task<T>>;

template <typename T>
TaskPtr<T> MakeTask() {
  return std::make_shared<Task<T>>();
}

}  // namespace sandbox
