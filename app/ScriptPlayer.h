// The script player: drives a headless game by a script, one command a line ('#' starts a comment).
// Every command acts only through injected input, the clock and the device state — never by calling a
// handler or setting game state — so a script tests what a player would do.
//
//   wait S | frames N | tap X Y | drag X1 Y1 X2 Y2 [SECONDS] | press NAME [TIMEOUT]
//   key back|F1..F12|NAME | network on|off
//   pause | resume | screenshot FILE | wait-screen NAME [TIMEOUT] | wait-load NAME [TIMEOUT]
//   expect-screen NAME | echo TEXT | quit
//
// Output: one line per step and per screen change, "t=<seconds> <what>"; a failed expectation prints
// "FAIL line N: <why>" and ends the run with status 1; a malformed script exits 2 before running.
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace facedrop_app {

// What the player needs of the device: input injection, the UI, screenshots. Design coordinates are
// those of the 1080 × 1920 reference, origin bottom left.
class ScriptDevice {
 public:
  virtual ~ScriptDevice() = default;
  virtual void TouchDown(engine::Vector2 design) = 0;
  // The finger (or button) that went down moves to `design`.
  virtual void TouchMove(engine::Vector2 design) = 0;
  virtual void TouchUp(engine::Vector2 design) = 0;
  virtual void KeyBack() = 0;
  // Any other key, pressed and released (the developer keys F1...F12, letters...).
  virtual void Key(engine::KeyCode key) {
    engine::InputInjector::KeyDown(key);
    engine::InputInjector::KeyUp(key);
  }
  // The centre of the UI object `name` when it can be pressed now (active, interactable, topmost hit at
  // its centre); otherwise nullopt with the reason.
  virtual std::optional<engine::Vector2> PressTarget(const std::string& name, std::string* why) = 0;
  virtual bool Screenshot(const std::string& path, std::string* why) = 0;
};

class ScriptPlayer {
 public:
  struct Line {
    int number = 0;
    std::string command;
    std::vector<std::string> args;
    std::string rest;  // the text after the command, as written (echo)
  };
  // What a step returns: empty = held; otherwise the failure.
  using Result = std::optional<std::string>;
  struct Command {
    int minArgs = 0, maxArgs = 0;
    // Checks the arguments at parse time; returns an error text or "".
    std::function<std::string(const Line&)> validate;
    std::function<Result(ScriptPlayer&, const Line&)> run;
    bool quiet = false;  // not narrated (a recording's many input and frame lines)
  };

  ScriptPlayer(engine::Runtime& runtime, ScriptDevice& device, std::ostream& out);

  // Games register further commands (the gameplay adds its own).
  static void RegisterCommand(const std::string& name, Command command);

  // Parses a whole script; false (with "line N: why") when it is malformed.
  bool Parse(const std::string& text, std::string* error);
  // Runs the parsed script: 0 when every expectation held, 1 on the first failure.
  int Run();

  // For commands: the runtime, output, and frame stepping.
  engine::Runtime& runtime() { return _runtime; }
  ScriptDevice& device() { return _device; }
  void Say(const std::string& what);
  void StepFrame();
  // Steps until pred() holds or `seconds` of real time pass; returns whether it held.
  bool StepUntil(const std::function<bool()>& pred, double seconds);
  bool quitRequested() const { return _quit; }
  void RequestQuit() { _quit = true; }

 private:
  engine::Runtime& _runtime;
  ScriptDevice& _device;
  std::ostream& _out;
  std::vector<Line> _lines;
  bool _quit = false;
  std::string _lastTop;
};

// Parses a number in the C locale; nullopt when the whole text is not one.
std::optional<double> ParseNumber(const std::string& s);

}  // namespace facedrop_app
