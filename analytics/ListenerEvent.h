// The services' notifications (analytics readiness, remote configuration fetched): an event whose
// listeners are kept apart, so that one that throws cannot keep the news from the listeners after it or
// turn into a failure of the service. What a listener throws goes to the event's reporter, by default an
// error line naming the event.
// Depends on: engine/core (Event), engine/log.
#pragma once
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Event.h"
#include "engine/log/Log.h"

namespace Brevant::FirebaseManagerNS {

template <typename... Args>
class ListenerEvent : public engine::Event<Args...> {
 public:
  using Handler = typename engine::Event<Args...>::Handler;
  using Reporter = void (*)(std::exception_ptr);

  explicit ListenerEvent(const char* what, Reporter reporter = nullptr) : _what(what), _reporter(reporter) {}

  // Adds a listener whose exceptions stay inside it.
  engine::Subscription Add(Handler handler) {
    return engine::Event<Args...>::Add(
        [what = _what, reporter = _reporter, handler = std::move(handler)](Args... args) {
          try {
            if (handler) handler(args...);
          } catch (...) {
            if (reporter) {
              reporter(std::current_exception());
              return;
            }
            try {
              throw;
            } catch (const std::exception& e) {
              engine::Log::Error(std::string("exception in a listener of ") + what + ": " + e.what());
            } catch (...) {
              engine::Log::Error(std::string("unknown exception in a listener of ") + what);
            }
          }
        });
  }
  engine::Subscription operator+=(Handler handler) { return Add(std::move(handler)); }

 private:
  const char* _what;
  Reporter _reporter;
};

}  // namespace Brevant::FirebaseManagerNS
