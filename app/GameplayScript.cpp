#include "app/GameplayScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "app/GameDevice.h"
#include "app/ScriptPlayer.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "game/GameplayController.h"
#include "game/GameplayHud.h"

namespace facedrop_app {
using game::FaceDetailGo;
using game::GameplayController;
using game::ResultPanel;

namespace {

using State = GameplayController::State;
using Line = ScriptPlayer::Line;
using Result = ScriptPlayer::Result;

constexpr double BEGIN_TIMEOUT = 10;   // seconds until play has begun
constexpr double STEP_TIMEOUT = 60;    // seconds a single part may take (a paused stage waits)
constexpr double RESULT_TIMEOUT = 10;  // seconds until the result panel is up after the last part
constexpr float BELOW_LINE = 0.3f;     // "well below" the controllable line, world units
constexpr int LEAD_FRAMES = 2;         // a tap stops the part up to two frames of fall later
// Where a tap leaves the part: the frame of fall in which the tap is read, and the scoring frame's last
// fall (which the last part does not get: the result runs instead).
constexpr int EXACT_LEAD_FRAMES = 2;

GameplayController* Controller() {
  // Found once per screen: searching every object each frame would cost more than the frame itself.
  static engine::Ref<GameplayController> last;
  if (GameplayController* c = last.get();
      c && !c->gameObject()->IsDestroyed() && c->gameObject()->activeInHierarchy())
    return c;
  engine::World* w = engine::World::Current();
  GameplayController* c = w ? w->FindObjectOfType<GameplayController>() : nullptr;
  last = engine::Ref<GameplayController>(c);
  return c;
}

// -1: perfect; otherwise the number of parts to place.
int Quota(const Line& l) {
  return l.args[0] == "perfect" ? -1 : l.args[0] == "none" ? 0 : std::stoi(l.args[0]);
}

}  // namespace

Result PlayStage(ScriptPlayer& p, const PartAim& aim, const std::string& label) {
  GameplayController* c = nullptr;
  if (!p.StepUntil([&] { return (c = Controller()) && c->state() == State::Playing; }, BEGIN_TIMEOUT))
    return "play: the stage did not begin within 10 s";

  const size_t n = c->steps().size();
  std::vector<bool> tapped(n, false);
  int taps = 0;
  double stepStarted = engine::Time::realtimeSinceStartupAsDouble();
  int lastIndex = -1;
  int aimedIndex = -1;
  std::optional<float> error;
  for (;;) {
    c = Controller();
    if (!c) return "play: the gameplay screen went away";
    if (c->state() == State::Result) break;
    const int i = c->currentIndex();
    if (i != lastIndex) {
      lastIndex = i;
      stepStarted = engine::Time::realtimeSinceStartupAsDouble();
    } else if (engine::Time::realtimeSinceStartupAsDouble() - stepStarted > STEP_TIMEOUT) {
      return fmt::format("play: part {} did not end within {} s", i + 1, STEP_TIMEOUT);
    }
    if (c->state() == State::Playing && i < static_cast<int>(n) && !tapped[static_cast<size_t>(i)]) {
      if (i != aimedIndex) {
        aimedIndex = i;
        error = aim(i);
      }
    }
    if (c->state() == State::Playing && error && i < static_cast<int>(n) && !tapped[static_cast<size_t>(i)]) {
      const GameplayController::GameStep& step = c->steps()[static_cast<size_t>(i)];
      const FaceDetailGo* part = step.detailGo.get();
      if (part && step.Initialize() && !step.EndStep()) {
        // Where the part belongs on the face, kept well inside the controllable band.
        const engine::Vector3 at = part->transform()->position();
        // (Through the face's own transform: its animation moves and squashes it.)
        const engine::Vector2 designed = part->Detail().pos;
        const engine::Transform* face = part->transform()->parent();
        const float targetY = face ? face->TransformPoint({designed.x, designed.y, 0}).y : designed.y;
        float target = std::min(targetY, GameplayController::GameStep::ControllableLine - BELOW_LINE);
        const float perFrame = step.fallSpeed * GameplayController::GameStep::MulSpeed *
                               std::max(engine::Time::deltaTime(), 1.f / 60.f);
        const float landing = at.y - perFrame * LEAD_FRAMES;
        const int lead = i + 1 == static_cast<int>(n) ? EXACT_LEAD_FRAMES - 1 : EXACT_LEAD_FRAMES;
        const float exactLanding = at.y - perFrame * static_cast<float>(lead);
        // An exact aim stops the part in the frame nearest its own target (and never outside the score
        // rectangle); an imprecise one just taps when its moment comes.
        const bool due = *error == 0
                             ? exactLanding <= target + perFrame / 2 && c->InScore({at.x, exactLanding})
                             : landing <= target - *error * perFrame;
        if (due) {
          // The middle of the score rectangle is play area (no control lies over the face).
          engine::Camera* cam = engine::Camera::main();
          const engine::Vector3 screen = cam ? cam->WorldToScreenPoint({at.x, at.y, 0}) : engine::Vector3{};
          const engine::Vector2 design = GameDevice::ScreenToDesign({screen.x, screen.y});
          p.device().TouchDown(design);
          p.StepFrame();
          p.device().TouchUp(design);
          tapped[static_cast<size_t>(i)] = true;
          ++taps;
        }
      }
    }
    p.StepFrame();
    if (p.quitRequested()) return std::nullopt;
  }

  const bool panelUp = p.StepUntil(
      [] {
        engine::World* w = engine::World::Current();
        ResultPanel* panel = w ? w->FindObjectOfType<ResultPanel>() : nullptr;
        return panel && panel->shown();
      },
      RESULT_TIMEOUT);
  if (!panelUp) return "play: the result panel did not appear";
  p.StepUntil([] { return false; }, 0.5);  // the panel's entrance
  c = Controller();
  p.Say(fmt::format("play {}: {} of {} parts tapped, {} correct, {}", label, taps, n,
                    c ? c->correctDetailCount() : 0, c && c->won().value_or(false) ? "won" : "lost"));
  return std::nullopt;
}

namespace {
Result Play(ScriptPlayer& p, const Line& l) {
  const int quota = Quota(l);
  return PlayStage(
      p,
      [quota](int i) -> std::optional<float> {
        return quota < 0 || i < quota ? std::optional<float>(0.f) : std::nullopt;
      },
      l.args[0]);
}
}  // namespace

void RegisterGameplayScript() {
  ScriptPlayer::Command play;
  play.minArgs = 1;
  play.maxArgs = 1;
  play.validate = [](const Line& l) -> std::string {
    const std::string& a = l.args[0];
    if (a == "perfect" || a == "none") return "";
    auto v = ParseNumber(a);
    if (!v || *v < 0 || *v > 1000 || *v != static_cast<int>(*v))
      return fmt::format("play expects 'perfect', 'none' or a number of parts, not '{}'", a);
    return "";
  };
  play.run = Play;
  ScriptPlayer::RegisterCommand("play", std::move(play));
}

}  // namespace facedrop_app
