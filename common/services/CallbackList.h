// The callback list behind services and reactive values: adding or removing swaps in a new list, and
// a notification walks the list as it was when it began, so callbacks may subscribe or unsubscribe
// while it runs. Exceptions from a callback end the walk and reach the caller.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

template <typename... Args>
class CallbackList {
 public:
  using Fn = std::function<void(Args...)>;

  // Appends fn; returns its id for Remove.
  uint64_t Add(Fn fn) {
    auto next = std::make_shared<List>(*_list);
    const uint64_t id = ++_nextId;
    next->push_back({id, std::make_shared<Fn>(std::move(fn))});
    _list = std::move(next);
    return id;
  }
  // Replaces every callback by fn alone.
  uint64_t ReplaceAll(Fn fn) {
    _list = std::make_shared<List>();
    return Add(std::move(fn));
  }
  void Remove(uint64_t id) {
    auto next = std::make_shared<List>(*_list);
    std::erase_if(*next, [id](const Entry& e) { return e.id == id; });
    _list = std::move(next);
  }
  void Clear() { _list = std::make_shared<List>(); }
  [[nodiscard]] bool Empty() const { return _list->empty(); }
  [[nodiscard]] size_t Count() const { return _list->size(); }

  void Invoke(Args... args) const {
    const std::shared_ptr<const List> snapshot = _list;  // the list as it was when the call began
    for (const Entry& e : *snapshot) (*e.fn)(args...);
  }

 private:
  struct Entry {
    uint64_t id;
    std::shared_ptr<Fn> fn;
  };
  using List = std::vector<Entry>;
  std::shared_ptr<List> _list = std::make_shared<List>();
  uint64_t _nextId = 0;
};
