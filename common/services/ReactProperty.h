// An observable value: setting a different value calls every subscriber with it, in subscription
// order. Its JSON form is exactly the JSON form of its value.
#pragma once
#include <nlohmann/json.hpp>

#include <memory>

#include "common/services/CallbackDisposable.h"
#include "common/services/CallbackList.h"

template <typename T>
class ReactProperty {
 public:
  ReactProperty() = default;
  explicit ReactProperty(T value) : _value(std::move(value)) {}

  [[nodiscard]] const T& Value() const { return _value; }
  // Equal values change nothing; an exception from a callback reaches the caller.
  void SetValue(T value) {
    if (value == _value) return;
    _value = std::move(value);
    if (!_callbacks->Empty()) _callbacks->Invoke(_value);
  }

  // Not called with the current value at subscription.
  CallbackDisposable Subscription(std::function<void(const T&)> callback) {
    const uint64_t id = _callbacks->Add(std::move(callback));
    std::weak_ptr<CallbackList<const T&>> list = _callbacks;
    return CallbackDisposable([list, id] {
      if (auto l = list.lock()) l->Remove(id);
    });
  }

 private:
  T _value{};
  std::shared_ptr<CallbackList<const T&>> _callbacks = std::make_shared<CallbackList<const T&>>();
};

// The JSON converter: write the value itself; read one T into a new property (no subscriptions).
template <typename T>
struct ReactPropertyConverter {
  static void Write(nlohmann::json& j, const ReactProperty<T>& p) { j = p.Value(); }
  static ReactProperty<T> Read(const nlohmann::json& j) {
    ReactProperty<T> p;
    p.SetValue(j.get<T>());
    return p;
  }
};

namespace nlohmann {
template <typename T>
struct adl_serializer<ReactProperty<T>> {
  static void to_json(json& j, const ReactProperty<T>& p) { ReactPropertyConverter<T>::Write(j, p); }
  static void from_json(const json& j, ReactProperty<T>& p) { p = ReactPropertyConverter<T>::Read(j); }
};
}  // namespace nlohmann
