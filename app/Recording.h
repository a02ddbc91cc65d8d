// `--record FILE`: the session as a script that `facedrop --headless --script FILE` replays to the same
// outcome (the same screens at the same frames, the same stored progress, the same sandbox record apart
// from wall-clock stamps), whatever the window's frame times were.
//
// A recording holds what the game consumed, not wall-clock guesses:
//   header    recorded window|headless · seed N · sandbox FILE|default · remote-config FILE|default
//             fixed-dt S · build dev|release · wall-clock SECONDS · screen W H DPI touch|mouse
//             start SCREEN[:FACE[:DIFFICULTY]] · store N · pref KIND KEY VALUE · device-state JSON
//   per frame the input queued before it (touch, mouse, wheel, key-down, key-up, release-all), device
//             events (network on|off, app pause|resume|focus|blur), then `tick N [DT]`: N frames of DT
//             seconds each (default: the fixed step), DT in whole microseconds.
// The header comes first: the replay applies it before the game starts (a value given on the command line
// wins). Texts in `pref` and `device-state` are percent-encoded (space, '#', '%' and control bytes), "-"
// for the empty text. Coordinates are screen pixels of the recorded screen, origin bottom left.
// Depends on: engine (input queue, clock, prefs), sandbox/DeviceState, the script player.
#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/prefs/Prefs.h"

namespace engine {
class World;
}

namespace facedrop_app {

// What a recording's header says about its run: everything a replay needs besides the input.
struct RecordingHeader {
  bool present = false;  // a header line was seen: the script is a recording
  std::optional<bool> window;
  std::optional<uint64_t> seed;
  std::optional<std::string> sandbox;       // a profile file; "" = the default profile
  std::optional<std::string> remoteConfig;  // a served remote configuration; "" = the default one
  std::optional<double> fixedDt;
  std::optional<bool> dev;
  std::optional<int64_t> wallClockMicros;  // since the Unix epoch
  struct Screen {
    int width = 0, height = 0;
    float dpi = 0;
    bool touch = false;
  };
  std::optional<Screen> screen;
  std::optional<std::string> start;
  std::optional<int> storeSize;  // the settings the store held when the recording began
  std::vector<engine::PrefsEntry> prefs;
  std::optional<std::string> deviceState;  // the stand-ins' device state document, as it was
};

// Reads the header of a script: its lines before the first other command. False with "line N: why" when a
// header line is malformed or comes after the input has begun.
bool ReadRecordingHeader(const std::string& text, RecordingHeader& out, std::string* error);

// Whether the current data folder holds nothing a recording would start from (no stored setting, no
// stand-in device state): a replay plays only there, so it never alters a player's own progress.
bool DataFolderIsFresh(std::string* why);
// Puts the recorded store and device state in place (the data folder must be fresh).
void ApplyRecordedStart(const RecordingHeader& header);

// Adds the recording's commands to the script player (idempotent).
void RegisterRecordingScript();

// Percent-encoding of the header's texts.
std::string EncodeText(const std::string& text);
std::optional<std::string> DecodeText(const std::string& text);

class Recorder {
 public:
  struct Setup {
    bool window = false;  // in the window: frame steps from the real clock, a player at the controls
    uint64_t seed = 0;
    std::string sandbox;       // as given on the command line ("" = default)
    std::string remoteConfig;  // same
    double fixedDt = 1.0 / 60.0;
    std::string start;
  };
  // Starts recording into `path` (replaced); call after the runtime exists and before the game's scene is
  // built, so that the store is read as the game will find it. nullptr with the reason when the file
  // cannot be written.
  static std::unique_ptr<Recorder> Open(const std::string& path, const Setup& setup, engine::World& world,
                                        std::string* why);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  [[nodiscard]] long frames() const { return _frames; }

 private:
  Recorder() = default;
  void BeforeFrame();
  void Write(const std::string& line);
  void EndRun();
  // A device notification (pause, focus) from outside the game: between frames.
  void Note(std::string line);

  std::ofstream _out;
  std::string _path;
  bool _window = false;
  std::mutex _mutex;                 // _queued: input may be queued from any thread
  std::vector<std::string> _queued;  // input and device lines since the last frame
  long _runFrames = 0;
  std::optional<int64_t> _runStep;
  long _frames = 0;
  std::optional<bool> _network;
  int _screenW = 0, _screenH = 0;
  int64_t _startNs = 0;
  bool _inFrame = false;
  std::vector<engine::ScopedSubscription> _hooks;
};

}  // namespace facedrop_app
