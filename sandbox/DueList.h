// Work a stand-in has scheduled for later: items with a due time and a scheduling sequence. The owner's
// lock guards the list; its earliest due time is also kept in an atomic, so that the per-frame pump sees
// without the lock that nothing is due, as on most frames.
// Depends on: nothing beyond the standard library.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace sandbox {

template <typename Item>  // with `double due` and `uint64_t seq`
class DueList {
 public:
  // Safe without the owner's lock.
  [[nodiscard]] bool NothingDueBy(double time) const {
    return _earliest.load(std::memory_order_acquire) > time;
  }

  // The rest under the owner's lock.
  void Add(Item item) {
    if (item.due < _earliest.load(std::memory_order_relaxed))
      _earliest.store(item.due, std::memory_order_release);
    _items.push_back(std::move(item));
  }
  // Takes out the items due by `time`, in due order and, at equal times, in the order they were scheduled.
  std::vector<Item> TakeDueBy(double time) {
    auto split =
        std::stable_partition(_items.begin(), _items.end(), [time](const Item& i) { return i.due > time; });
    std::vector<Item> due(std::make_move_iterator(split), std::make_move_iterator(_items.end()));
    _items.erase(split, _items.end());
    double earliest = kNever;
    for (const Item& i : _items) earliest = std::min(earliest, i.due);
    _earliest.store(earliest, std::memory_order_release);
    std::sort(due.begin(), due.end(),
              [](const Item& a, const Item& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    return due;
  }
  void Clear() {
    _items.clear();
    _earliest.store(kNever, std::memory_order_release);
  }
  [[nodiscard]] size_t size() const { return _items.size(); }

 private:
  static constexpr double kNever = std::numeric_limits<double>::infinity();
  std::vector<Item> _items;
  std::atomic<double> _earliest{kNever};
};

}  // namespace sandbox
