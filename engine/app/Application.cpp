/*
 * Keeps the application's process-wide state in one record and serves it through static functions.
 * The Notify functions change that record under its mutex and raise their event once the mutex is
 * released, and only when something changed. Reachability comes from the override, else from a
 * reading less than a second old, else from the interface files. OpenURL checks the address,
 * records it, then passes it to the installed opener or starts a program.
 */
#include "engine/app/Application.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"

// Handed to posix_spawnp so that the opener inherits this process's environment.
extern char** environ;

#ifndef FACEDROP_DEV_BUILD
#define FACEDROP_DEV_BUILD 0
#endif
#ifndef FACEDROP_VERSION
#define FACEDROP_VERSION "0.0.0"
#endif

namespace engine {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The mutex guards the plain fields; the atomics may be read without it. A new field needs a place
// in the reset below if it is run-time state.
struct State {
  std::mutex mutex;
  // configuration (kept by a reset)
  std::atomic<bool> debugBuild{FACEDROP_DEV_BUILD != 0};  // asked many times a frame: read without the lock
  std::string persistentDataPath;
  // The reachability override as an int (-1: none): read every frame, so kept where no lock is needed.
  std::atomic<int> overrideCode{-1};
  std::function<bool(const std::string&)> urlOpener;
  // run-time state
  bool paused = false;
  bool focused = true;
  std::atomic<bool> quitRequested{false};  // polled every frame: read without the lock
  // Separate from quitRequested because Quit() sets only the request; a NotifyQuit() that follows
  // must still raise onQuit.
  bool quitNotified = false;
  std::string lastOpenedUrl;
  // Empty means there is no reading yet, and cachedAt has no meaning until this is set.
  std::optional<NetworkReachability> cachedReachability;
  SteadyClock::time_point cachedAt;
};

// Built on first use, which C++ makes thread-safe, so a static initialiser elsewhere can call in
// without depending on initialisation order.
State& state() {
  static State s;
  return s;
}

// Keeps a refused address from forging log lines and from flooding the log.
std::string Printable(const std::string& s) {
  // Counts input bytes, not output: an escaped byte grows to four characters, as a newline does
  // when it becomes \x0a.
  constexpr size_t kMax = 200;
  std::string out;
  for (size_t i = 0; i < s.size() && i < kMax; ++i) {
    // Through a signed char, UTF-8 bytes from 0x80 up would be negative and be escaped as control
    // characters; unsigned, they pass unchanged.
    const auto ch = static_cast<unsigned char>(s[i]);
    if (ch < 0x20 || ch == 0x7f)
      out += fmt::format("\\x{:02x}", ch);
    else
      out += static_cast<char>(ch);
  }
  if (s.size() > kMax) out += "...";
  return out;
}

// Only `s` is folded to lower case, so `prefix` must already be lower case. The folding is plain
// ASCII and ignores the locale.
bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Missing, unreadable and empty files all give "", which matches none of the values the callers
// compare with. Trailing spaces and carriage returns are dropped.
std::string ReadFirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Matches from the start of the name, so "rmnet" covers "rmnet0" but not "v4-rmnet0", which needs
// its own entry.
bool IsMobileDataInterface(const std::string& name) {
  for (std::string_view prefix : {"rmnet", "ccmni", "wwan", "pdp", "v4-rmnet", "seth", "usb_rmnet"})
    if (name.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// The browser runs on; the waiter only reaps it so no zombie is left behind.
void ReapInBackground(pid_t pid, std::string opener) {
  // The thread outlives this call, so it owns its copy of the pid and the opener's name.
  std::thread([pid, opener = std::move(opener)] {
    int status = 0;
    // A signal can interrupt the wait before the child ends; giving up then would leave it
    // unreaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      Log::Warningf("OpenURL: '{}' exited with status {}", opener, WEXITSTATUS(status));
  }).detach();
}

// True means the program was started, not that the address opened. A failing exit status shows up
// later, in the log only.
bool SpawnOpener(const std::string& url) {
#if defined(__EMSCRIPTEN__)
  // A page starts no programs; the browser's backend installs its own opener (a new tab).
  Log::Warningf("OpenURL: no opener in this build for '{}'", Printable(url));
  return false;
#endif
  const char* env = std::getenv("FACEDROP_URL_OPENER");
  // A variable that is set but empty counts as unset.
  std::string opener = env && *env ? env : "xdg-open";
  // argv takes non-const pointers, so the strings are local copies that outlive the spawn call.
  std::string arg = url;
  char* argv[] = {opener.data(), arg.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener's chatter must not mix with our stdout (scripts and commands print machine-readable lines).
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Standard error is not redirected, so the opener's own error messages remain visible.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A child inherits the signal mask of the thread that starts it; an empty mask keeps signals
  // blocked here from staying blocked in the opener.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Ignored signals stay ignored across exec. An ignored SIGCHLD, for instance, would disturb an
  // opener that waits for children of its own.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Without these flags the mask and the default set above have no effect.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  // Searches PATH when the name has no slash. The error number is the return value, not errno,
  // hence strerror(rc) below.
  const int rc = posix_spawnp(&pid, opener.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Log::Warningf("OpenURL: could not start '{}': {}", Printable(opener), std::strerror(rc));
    return false;
  }
  ReapInBackground(pid, std::move(opener));
  return true;
}

}  // namespace

Event<bool> Application::onPause;
Event<bool> Application::onFocus;
Event<> Application::onQuit;

// Clears the record under the lock and the events after it. Dropping the cached reading makes the
// next reachability query look at the interfaces again.
FACEDROP_ON_RESET(Application) {
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.paused = false;
    s.focused = true;
    s.quitRequested = false;
    s.quitNotified = false;
    s.lastOpenedUrl.clear();
    s.cachedReachability.reset();
  }
  Application::onPause.Clear();
  Application::onFocus.Clear();
  Application::onQuit.Clear();
}

const char* ToString(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable:
      return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
      return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      return "ReachableViaLocalAreaNetwork";
  }
  // Reached only by a value outside the enum, such as one cast from an arbitrary int.
  return "NotReachable";
}

// ---- build and platform ----------------------------------------------------------------------------------

bool Application::isDebugBuild() { return state().debugBuild.load(std::memory_order_relaxed); }

void Application::SetDebugBuild(bool debugBuild) { state().debugBuild.store(debugBuild); }

std::string Application::version() { return FACEDROP_VERSION; }

std::string Application::platform() {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__linux__)
  return "Linux";
#elif defined(_WIN32)
  return "Windows";
#elif defined(__APPLE__)
  return "macOS";
#else
  return "Unknown";
#endif
}

std::string Application::persistentDataPath() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // The copy is made while the lock is held, so a later SetPersistentDataPath cannot change the
  // string a caller holds.
  return s.persistentDataPath;
}

void Application::SetPersistentDataPath(std::string path) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.persistentDataPath = std::move(path);
}

// ---- notifications ---------------------------------------------------------------------------------------

void Application::NotifyPause(bool paused) {
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.paused == paused) return;
    s.paused = paused;
  }
  // Raised with the mutex released: a handler that calls isPaused() would otherwise lock the same
  // non-recursive mutex again and hang.
  onPause.Invoke(paused);
}

void Application::NotifyFocus(bool focused) {
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.focused == focused) return;
    s.focused = focused;
  }
  onFocus.Invoke(focused);
}

void Application::NotifyQuit() {
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Set before the early return, so a repeated call still leaves the request standing even
    // though onQuit is not raised again.
    s.quitRequested = true;
    if (s.quitNotified) return;
    s.quitNotified = true;
  }
  onQuit.Invoke();
}

bool Application::isPaused() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.paused;
}

bool Application::isFocused() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.focused;
}

// Only sets the flag that quitRequested() reports; onQuit is raised by NotifyQuit().
void Application::Quit() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.quitRequested = true;
}

bool Application::quitRequested() { return state().quitRequested.load(std::memory_order_acquire); }

// ---- network ---------------------------------------------------------------------------------------------

NetworkReachability Application::internetReachability() {
  auto& s = state();
  // The override wins over the cache and needs no lock. Zero is a valid enum value, so only
  // negative codes mean that none is set.
  if (const int code = s.overrideCode.load(std::memory_order_acquire); code >= 0)
    return static_cast<NetworkReachability>(code);
  {
    std::lock_guard lock(s.mutex);
    // The steady clock keeps the one-second age right when the system's wall clock is changed.
    if (s.cachedReachability && SteadyClock::now() - s.cachedAt < std::chrono::seconds(1))
      return *s.cachedReachability;
  }
  // The files are read with the mutex released, so other queries do not wait for them. Two threads
  // may both read at once; the later store wins.
  const auto reachability = ReadInterfaceState("/sys/class/net");
  std::lock_guard lock(s.mutex);
  s.cachedReachability = reachability;
  s.cachedAt = SteadyClock::now();
  return reachability;
}

void Application::SetReachabilityOverride(std::optional<NetworkReachability> reachability) {
  state().overrideCode.store(reachability ? static_cast<int>(*reachability) : -1, std::memory_order_release);
}

std::optional<NetworkReachability> Application::ReachabilityOverride() {
  const int code = state().overrideCode.load(std::memory_order_acquire);
  if (code < 0) return std::nullopt;
  return static_cast<NetworkReachability>(code);
}

NetworkReachability Application::ReadInterfaceState(const std::filesystem::path& netClassDir) {
  constexpr int kLoopbackType = 772;  // ARPHRD_LOOPBACK
  std::error_code ec;
  std::filesystem::directory_iterator it(netClassDir, ec);
  if (ec) {
    // Lasts for the whole process and is not cleared by a reset, so repeated queries do not repeat
    // the warning.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
      Log::Warningf("Network state unknown ({} unreadable: {}); reporting reachable", netClassDir.string(),
                    ec.message());
    return NetworkReachability::ReachableViaLocalAreaNetwork;
  }
  bool lan = false;
  bool mobile = false;
  for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    // An error part way through ends the scan, and the answer rests on the interfaces seen so far.
    if (ec) break;
    const auto dir = it->path();
    const auto name = dir.filename().string();
    // The type file holds the number as text, so it is compared as a string; this catches loopback
    // interfaces not named "lo".
    if (name == "lo" || ReadFirstLine(dir / "type") == std::to_string(kLoopbackType)) continue;
    const auto operstate = ReadFirstLine(dir / "operstate");
    // Point-to-point links (VPN, PPP) often report "unknown" while carrying traffic.
    const bool up = operstate == "up" || (operstate == "unknown" && ReadFirstLine(dir / "carrier") == "1");
    if (!up) continue;
    (IsMobileDataInterface(name) ? mobile : lan) = true;
  }
  // Local network wins when both kinds are up, for example wlan0 together with rmnet0.
  if (lan) return NetworkReachability::ReachableViaLocalAreaNetwork;
  if (mobile) return NetworkReachability::ReachableViaCarrierDataNetwork;
  return NetworkReachability::NotReachable;
}

// ---- system browser --------------------------------------------------------------------------------------

bool Application::IsOpenableUrl(const std::string& url, std::string* reason) {
  // Returns false in every case, so each check can store its reason and leave in one statement.
  const auto refuse = [reason](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  // Must come first, since front() is undefined on an empty string.
  if (url.empty()) return refuse("empty address");
  // The address becomes a program argument, where a leading dash would read as an option.
  if (url.front() == '-') return refuse("starts with '-'");
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7f) return refuse("contains whitespace or a control character");
  size_t authorityStart;
  if (StartsWithNoCase(url, "https://"))
    authorityStart = 8;
  else if (StartsWithNoCase(url, "http://"))
    authorityStart = 7;
  else
    return refuse("not an absolute http:// or https:// address");
  const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  std::string_view authority = std::string_view(url).substr(
      authorityStart, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
  // Drops the user part, whose own colon would otherwise be taken for the port's: user:pw@host:80
  // becomes host:80.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // The address inside the brackets contains colons, so the port is looked for only after the
  // closing one. For [::1]:80, close is 4, the host is [::1] and the port is 80; close == 1 means
  // empty brackets.
  if (!authority.empty() && authority.front() == '[') {  // IPv6 literal
    const auto close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return refuse("malformed host");
    host = authority.substr(0, close + 1);
    const auto rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return refuse("malformed host");
    if (!rest.empty()) port = rest.substr(1);
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return refuse("no host");
  // Five digits are enough for the highest port, 65535. An empty port, as in "host:", is accepted.
  if (port.size() > 5) return refuse("malformed port");
  for (char ch : port)
    if (ch < '0' || ch > '9') return refuse("malformed port");
  return true;
}

bool Application::OpenURL(const std::string& url) {
  std::string reason;
  if (!IsOpenableUrl(url, &reason)) {
    Log::Warningf("OpenURL refused '{}': {}", Printable(url), reason);
    return false;
  }
  std::function<bool(const std::string&)> opener;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Recorded before the opener runs, so the address stays recorded even if starting it fails.
    s.lastOpenedUrl = url;
    // Copied so that it can be called without the lock: an opener may then call LastOpenedUrl() or
    // SetUrlOpener() itself.
    opener = s.urlOpener;
  }
  return opener ? opener(url) : SpawnOpener(url);
}

void Application::SetUrlOpener(std::function<bool(const std::string& url)> opener) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.urlOpener = std::move(opener);
}

std::string Application::LastOpenedUrl() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.lastOpenedUrl;
}

}  // namespace engine
