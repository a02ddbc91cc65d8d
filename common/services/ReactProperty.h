// An observable value: setting a different value calls every subscriber with it, in subscription
// order. Its JSON form is exactly the JSON form of its value, through nlohmann (any basic_json) and
// through the contract writer (so the writer's member filter applies inside it).
//
// Equality is value equality: shared pointers compare what they point to when that can be compared, and
// two absent references are equal. A copy carries the value, not the subscriptions. Main thread only.
#pragma once
#include <concepts>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "common/services/CallbackDisposable.h"
#include "common/services/JsonContract.h"
#include "engine/core/Event.h"

namespace Zeltor::Common {
namespace react_property_detail {

template <typename T>
struct SharedPointer : std::false_type {};
template <typename U>
struct SharedPointer<std::shared_ptr<U>> : std::true_type {
  using element = U;
};

template <typename T>
concept Comparable = SharedPointer<T>::value || std::equality_comparable<T>;

template <typename T>
bool Equal(const T& a, const T& b) {
  if constexpr (SharedPointer<T>::value) {
    if (!a || !b) return !a && !b;
    if (a == b) return true;
    if constexpr (std::equality_comparable<typename SharedPointer<T>::element>)
      return *a == *b;
    else
      return false;  // no value equality: identity decides
  } else {
    return a == b;
  }
}

}  // namespace react_property_detail

template <typename T>
class ReactProperty {
  static_assert(react_property_detail::Comparable<T>,
                "ReactProperty<T> needs T == T to tell a change from setting the same value");

 public:
  ReactProperty() = default;
  explicit ReactProperty(T value) : _value(std::move(value)) {}
  ReactProperty(const ReactProperty& other) : _value(other._value) {}
  ReactProperty(ReactProperty&& other) noexcept
      : _value(std::move(other._value)), _callbacks(std::exchange(other._callbacks, NewList())) {}
  // Replaces the value and drops this property's subscriptions (the other's are not carried over).
  ReactProperty& operator=(const ReactProperty& other) {
    if (this != &other) {
      _value = other._value;
      _callbacks = NewList();
    }
    return *this;
  }
  ReactProperty& operator=(ReactProperty&& other) noexcept {
    if (this != &other) {
      _value = std::move(other._value);
      _callbacks = std::exchange(other._callbacks, NewList());
    }
    return *this;
  }

  [[nodiscard]] const T& Value() const { return _value; }
  // An equal value changes nothing; otherwise every subscriber is called with the new value. An
  // exception from a subscriber ends the notification and reaches the caller.
  void SetValue(T value) {
    if (react_property_detail::Equal(value, _value)) return;
    _value = std::move(value);
    if (!_callbacks->Empty()) _callbacks->Invoke(_value);
  }

  // Appends callback (not called with the current value); disposing the handle removes it.
  CallbackDisposable Subscription(std::function<void(const T&)> callback) {
    return CallbackDisposable([s = _callbacks->Add(std::move(callback))]() mutable { s.Remove(); });
  }
  [[nodiscard]] size_t SubscriberCount() const { return _callbacks->Count(); }

 private:
  // Behind a pointer so that a move hands the subscriptions over.
  static std::unique_ptr<engine::Event<const T&>> NewList() {
    return std::make_unique<engine::Event<const T&>>();
  }
  T _value{};
  std::unique_ptr<engine::Event<const T&>> _callbacks = NewList();
};

// The JSON converter of a reactive property: write its value with the serializer in use; read one T into
// a new property (through the setter, no subscriptions).
template <typename T>
struct ReactPropertyConverter {
  template <typename BasicJson>
  static void Write(BasicJson& j, const ReactProperty<T>& p) {
    j = p.Value();
  }
  static nlohmann::ordered_json Write(JsonContractWriter& writer, const ReactProperty<T>& p) {
    return writer.ToJson(p.Value());
  }
  template <typename BasicJson>
  static ReactProperty<T> Read(const BasicJson& j) {
    ReactProperty<T> p;
    p.SetValue(j.template get<T>());
    return p;
  }
};

template <typename T>
struct JsonConverter<ReactProperty<T>> {
  static nlohmann::ordered_json Write(const ReactProperty<T>& p, JsonContractWriter& writer) {
    return ReactPropertyConverter<T>::Write(writer, p);
  }
};

}  // namespace Zeltor::Common

namespace nlohmann {
template <typename T>
struct adl_serializer<Zeltor::Common::ReactProperty<T>> {
  template <typename BasicJson>
  static void to_json(BasicJson& j, const Zeltor::Common::ReactProperty<T>& p) {
    Zeltor::Common::ReactPropertyConverter<T>::Write(j, p);
  }
  // The property read into is replaced whole: subscriptions on it are not carried over.
  template <typename BasicJson>
  static void from_json(const BasicJson& j, Zeltor::Common::ReactProperty<T>& p) {
    p = Zeltor::Common::ReactPropertyConverter<T>::Read(j);
  }
};
}  // namespace nlohmann
