/*
 * Stands in for the vendor's app check, analytics, crash reports, installations and messaging.
 * Analytics and crash calls are written to the Record at once, as JSON stamped with the
 * dispatcher's time. The asynchronous answers read the profile when they are requested, and a job
 * scheduled on the Dispatcher ends the task or calls the token handler later. Random ids and
 * tokens come from seeded streams, drawn on the calling thread and not inside the scheduled job.
 * Messaging handlers are the state shared between threads here, guarded by their own mutex.
 */
#include "sandbox/analytics/Analytics.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "sandbox/DeviceState.h"
#include "sandbox/Dispatcher.h"
#include "sandbox/Sandbox.h"
#include "sandbox/record/Record.h"

namespace sandbox {
namespace {

using Json = nlohmann::ordered_json;

// Characters as the service counts them: code points of UTF-8 (a stray byte counts as one).
size_t CharCount(std::string_view s) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is the two bytes C3 A9
  // and counts once.
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Plain ranges instead of std::isalpha, so the answer does not depend on the locale and bytes from
// 0x80 up are refused.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordChar(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

constexpr const char* RESERVED_PREFIXES[] = {"firebase_", "google_", "ga_"};

// Matches case and the underscore exactly: "ga_x" is reserved, "GA_x" and "gax" are not.
const char* ReservedPrefix(std::string_view name) {
  for (const char* p : RESERVED_PREFIXES)
    if (name.starts_with(p)) return p;
  return nullptr;
}

// Rules shared by event and parameter names; appends the violations of `name` described as `what`.
void CheckName(std::string_view name, const std::string& what, std::vector<std::string>& notes) {
  const size_t n = CharCount(name);
  // The early return also protects name[0] below, which needs a name that is not empty. The later
  // checks do not exclude one another: a name of 41 characters that starts with a digit gets two
  // notes.
  if (n == 0) {
    notes.push_back(what + " is empty (dropped)");
    return;
  }
  if (n > static_cast<size_t>(Analytics::MAX_NAME_LENGTH))
    notes.push_back(what + " has " + std::to_string(n) + " characters, more than 40 (dropped)");
  if (!IsAsciiLetter(name[0]) || !std::all_of(name.begin(), name.end(), IsWordChar))
    notes.push_back(what +
                    " must start with a letter and hold only letters, digits and underscores (dropped)");
  if (const char* p = ReservedPrefix(name))
    notes.push_back(what + " uses the reserved prefix '" + p + "' (dropped)");
}

// Gives "a; b" for two notes and an empty string for none, which is how Validate reports an event
// without violations.
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (auto& p : parts) {
    if (!out.empty()) out += "; ";
    out += p;
  }
  return out;
}

// ---- messaging state
struct MessagingState {
  std::mutex mutex;
  uint64_t nextId = 0;
  // Shared pointers let a delivery copy a handler out under the lock and call it after releasing
  // the lock.
  std::vector<std::pair<uint64_t, std::shared_ptr<Messaging::TokenHandler>>> handlers;
};
MessagingState& messaging() {
  static MessagingState* s = new MessagingState;
  return *s;
}

// A token of `length` characters from a seeded stream (the same run, the same token).
std::string Token(const char* stream, size_t length) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  engine::Rng rng = Sandbox::StreamFor(stream);
  std::string t;
  // The alphabet has 26 + 26 + 10 + 2 = 64 characters, so the remainder never reaches the
  // terminating zero. 64 divides 2^32, so each character is equally likely for a uniform 32-bit
  // draw.
  for (size_t i = 0; i < length; ++i) t += ALPHABET[rng.NextU32() % 64];
  return t;
}

}  // namespace

FACEDROP_ON_RESET(SandboxMessaging) {
  auto& m = messaging();
  std::lock_guard lock(m.mutex);
  // nextId is deliberately left running: an old Subscription or a delivery scheduled before the
  // reset still carries its id and must not match a handler added afterwards.
  m.handlers.clear();
}

const char* ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "UnavailableOther";
}

// Case and underscores are ignored on both sides, so "UNAVAILABLE_MISSING" and
// "UnavailableMissing" both become "unavailablemissing". Other separators stay and prevent a
// match.
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view text) {
  auto fold = [](std::string_view s) {
    std::string out;
    for (char c : s)
      if (c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string wanted = fold(text);
  // Walks the numeric values from 0 up to UnavailableOther, so that one has to remain the last
  // enumerator and the values must have no gaps.
  for (int i = 0; i <= static_cast<int>(DependencyStatus::UnavailableOther); ++i) {
    const auto st = static_cast<DependencyStatus>(i);
    if (fold(ToString(st)) == wanted) return st;
  }
  return std::nullopt;
}

// ---- app

FirebaseApp* FirebaseApp::DefaultInstance() {
  static FirebaseApp* app = new FirebaseApp;
  return app;
}

TaskPtr<DependencyStatus> FirebaseApp::CheckAndFixDependenciesAsync() {
  auto task = MakeTask<DependencyStatus>();
  // This snapshot settles both answer and delay; replacing the profile later does not change a
  // check already under way.
  const auto profile = Sandbox::profile();
  // A fault profile may have the check itself fail, as a broken services library would, instead of
  // answering with a status.
  std::string word;
  for (char c : profile->analytics.dependencyStatus)
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Tested before parsing, because "exception" is not a status and would otherwise be answered as
  // UnavailableOther.
  if (word == "exception") {
    Dispatcher::Schedule(profile->analytics.readyLatency, [task] {
      task->SetException(std::make_exception_ptr(std::runtime_error("the dependency check threw")));
    });
    return task;
  }
  auto status = ParseDependencyStatus(profile->analytics.dependencyStatus);
  if (!status) {
    engine::Log::Errorf(
        "sandbox profile: unknown analytics.dependencyStatus '{}'; answering UnavailableOther",
        profile->analytics.dependencyStatus);
    status = DependencyStatus::UnavailableOther;
  }
  // The job holds its own reference to the task, which therefore stays alive even if the caller
  // drops the returned pointer.
  Dispatcher::Schedule(profile->analytics.readyLatency, [task, s = *status] { task->SetResult(s); });
  return task;
}

// ---- analytics

std::string Analytics::Validate(const std::string& name, const std::vector<Parameter>& parameters) {
  // The notes only describe what the service would drop or cut. Nothing is removed here, and
  // LogEvent records the parameters in full beside them.
  std::vector<std::string> notes;
  CheckName(name, "event name", notes);
  if (parameters.size() > static_cast<size_t>(MAX_PARAMETERS))
    notes.push_back(std::to_string(parameters.size()) + " parameters, more than 25 (the rest dropped)");
  for (auto& p : parameters) {
    const std::string what = "parameter '" + p.name + "'";
    const size_t n = CharCount(p.name);
    if (n == 0)
      notes.push_back("a parameter name is empty (dropped)");
    else if (n > static_cast<size_t>(MAX_NAME_LENGTH))
      notes.push_back(what + " name has " + std::to_string(n) + " characters, more than 40 (dropped)");
    if (const char* prefix = ReservedPrefix(p.name))
      notes.push_back(what + " uses the reserved prefix '" + prefix + "' (dropped)");
    // Only string values have a length limit; a text of 120 characters is noted as cut, while
    // numbers pass.
    if (auto* s = std::get_if<std::string>(&p.value)) {
      const size_t len = CharCount(*s);
      if (len > static_cast<size_t>(MAX_STRING_VALUE_LENGTH))
        notes.push_back(what + " value has " + std::to_string(len) + " characters, more than 100 (cut)");
    }
  }
  return Join(notes);
}

std::string Analytics::ParametersJson(const std::vector<Parameter>& parameters) {
  Json j = Json::object();
  for (auto& p : parameters) {
    Json v;
    if (auto* s = std::get_if<std::string>(&p.value))
      v = *s;
    else if (auto* i = std::get_if<int64_t>(&p.value))
      v = *i;
    else if (auto* d = std::get_if<double>(&p.value))
      v = *d;
    // A repeated name keeps its first place and its last value, as a JSON object must.
    j[p.name] = std::move(v);
  }
  // -1 keeps the JSON on one line. The replace handler puts U+FFFD in place of invalid UTF-8,
  // where the default handler would throw out of a logging call. A double that is not finite is
  // written as null.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Analytics::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
  Record::Event(Dispatcher::Now(), name, ParametersJson(parameters), Validate(name, parameters));
}

void Analytics::SetUserProperty(const std::string& name, const std::string& value) {
  Record::UserProperty(Dispatcher::Now(), name, value);
}

// ---- crashlytics

void Crashlytics::SetCustomKey(const std::string& key, const std::string& value) {
  // Braced pairs that start with a string become a JSON object, here {"key":...,"value":...}. The
  // second argument tells the three sorts of crash rows apart.
  Record::Crash(Dispatcher::Now(), "key",
                Json{{"key", key}, {"value", value}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Crashlytics::Log(const std::string& message) {
  Record::Crash(Dispatcher::Now(), "log",
                Json{{"message", message}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Crashlytics::LogException(const std::string& type, const std::string& message) {
  Record::Crash(
      Dispatcher::Now(), "nonfatal",
      Json{{"type", type}, {"message", message}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// ---- installations

std::string Installations::Id() {
  const auto kept = DeviceState::Get("installationId");
  // A kept value that is empty or not a string counts as absent and is replaced by a new id.
  if (kept.is_string() && !kept.get<std::string>().empty()) return kept.get<std::string>();
  std::string id = Token("installations.id", 22);
  DeviceState::Set("installationId", id);
  return id;
}

TaskPtr<std::string> Installations::GetTokenAsync(bool /*forceRefresh*/) {
  auto task = MakeTask<std::string>();
  const auto profile = Sandbox::profile();
  const bool fail = profile->installations.fail;
  // Drawn before scheduling because Sandbox::StreamFor belongs to the main thread. The stream
  // starts over on each call, so repeated requests in a run get the same token, whatever the
  // ignored refresh flag says.
  std::string token = fail ? std::string() : Token("installations", 22);
  Dispatcher::Schedule(profile->installations.latency, [task, fail, token] {
    if (fail)
      task->SetException(std::make_exception_ptr(std::runtime_error("installations: token request failed")));
    else
      task->SetResult(token);
  });
  return task;
}

// ---- messaging

std::string Messaging::RegistrationToken() {
  // Two streams, so that the body does not begin with the same characters as the first part. The
  // length is 11 + 7 + 134 = 152.
  return Token("messaging", 11) + ":APA91b" + Token("messaging.body", 134);
}

engine::Subscription Messaging::AddTokenReceived(TokenHandler handler) {
  auto& m = messaging();
  uint64_t id;
  auto fn = std::make_shared<TokenHandler>(std::move(handler));
  {
    std::lock_guard lock(m.mutex);
    id = ++m.nextId;
    m.handlers.emplace_back(id, fn);
  }
  const auto profile = Sandbox::profile();
  const double issued = Sandbox::StartTime() + profile->messaging.tokenDelay;
  const double now = Dispatcher::Now();
  // The token is due at a fixed time after Start, not after subscribing. With a start at 10 and a
  // tokenDelay of 2 it is issued at 12: a handler added at 10.5 waits 1.5, one added at 20 gets
  // the minimum of 0.05 and still receives the token, after this method has returned.
  const double delay = std::max(issued - now, 0.05);
  // The job carries the id rather than the handler, so a subscription ended before the due time is
  // not called. The token is made while the capture is built, on the subscribing thread.
  Dispatcher::Schedule(delay, [id, token = RegistrationToken()] {
    std::shared_ptr<TokenHandler> h;
    {
      auto& ms = messaging();
      std::lock_guard lock(ms.mutex);
      for (auto& [hid, f] : ms.handlers)
        if (hid == id) h = f;
    }
    // Called without the lock, so the handler may itself add or end subscriptions, which lock the
    // same mutex. `h` keeps the handler alive if it is removed during the call.
    if (h) (*h)(nullptr, token);
  });
  return engine::Subscription([id] {
    auto& ms = messaging();
    std::lock_guard lock(ms.mutex);
    // Erasing by id does nothing when a reset has already cleared the list.
    std::erase_if(ms.handlers, [id](auto& p) { return p.first == id; });
  });
}

}  // namespace sandbox
