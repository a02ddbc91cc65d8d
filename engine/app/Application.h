// The application as the game sees it: build flags, data folder, pause/focus/quit notifications, network
// reachability and opening an address in the system browser. The window backend and the script player
// raise the notifications; the world dispatches them to components.
// Depends on: engine/core (Event, Statics), engine/log. No SDL.
//
// A Statics reset clears run-time state (pause, focus, quit request, subscribers, last opened address,
// reachability cache) and keeps what the command line configures (debug-build flag, reachability
// override, URL opener, data path).
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Event.h"

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
const char* ToString(NetworkReachability reachability);

class Application {
 public:
  // ---- build and platform
  // Development build. Default: the FACEDROP_DEV_BUILD compile definition; --dev/--release override.
  static bool isDebugBuild();
  static void SetDebugBuild(bool debugBuild);
  static std::string version();   // the project version, e.g. "0.1.0"
  static std::string platform();  // "Linux", "Android", "Windows", "macOS" or "Unknown"
  // Folder for persistent data (set by the app from its data folder). Default: empty.
  static std::string persistentDataPath();
  static void SetPersistentDataPath(std::string path);

  // ---- notifications (main thread; subscribe at run time, not from static initialisers).
  // Each raises only on a change of state.
  static Event<bool> onPause;  // true = paused (minimised, sent to background)
  static Event<bool> onFocus;  // true = focused
  static Event<> onQuit;       // raised once, when the application is about to quit
  static void NotifyPause(bool paused);
  static void NotifyFocus(bool focused);
  static void NotifyQuit();  // also sets quitRequested()
  static bool isPaused();    // default false
  static bool isFocused();   // default true
  // Asks the frame loop to end after the current frame.
  static void Quit();
  static bool quitRequested();

  // ---- network
  // The device's network state, from the OS's interface state (no traffic sent), unless overridden.
  // Re-read at most once per second of real time.
  static NetworkReachability internetReachability();
  // Fixed answer for internetReachability() (--offline, the script's network on/off, headless runs);
  // nullopt: ask the OS.
  static void SetReachabilityOverride(std::optional<NetworkReachability> reachability);
  static std::optional<NetworkReachability> ReachabilityOverride();
  // Reads a Linux /sys/class/net-style folder: LAN when a non-loopback interface is up, carrier data when
  // only a mobile-data interface (rmnet, ccmni, wwan...) is, otherwise not reachable. An unreadable
  // folder counts as reachable (a warning): the OS state is unknown and the game must stay playable.
  static NetworkReachability ReadInterfaceState(const std::filesystem::path& netClassDir);

  // ---- system browser
  // Opens an absolute http:// or https:// address with a host in the system browser, without waiting.
  // Anything else is refused with a warning. The opener is $FACEDROP_URL_OPENER or "xdg-open", started
  // with the address as its one argument (never through a shell). True when the opener was started.
  static bool OpenURL(const std::string& url);
  // Whether OpenURL would accept the address; `reason` receives why not.
  static bool IsOpenableUrl(const std::string& url, std::string* reason = nullptr);
  // Replaces starting the opener (tests, headless runs); nullptr: start the real opener.
  static void SetUrlOpener(std::function<bool(const std::string& url)> opener);
  // The last address OpenURL accepted and handed to the opener; empty if none.
  static std::string LastOpenedUrl();
};

}  // namespace engine
