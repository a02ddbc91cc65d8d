#include "app/DirectStart.h"

#include <algorithm>
#include <cctype>

#include "ads/AdsUtils.h"
#include "analytics/FirebaseManager.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/GameplayController.h"
#include "game/GameplayScreen.h"
#include "game/LogText.h"
#include "game/User.h"

namespace facedrop_app {
namespace {

constexpr float ANALYTICS_WAIT_SECONDS = 3.1f;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

std::optional<Difficulty> ParseDifficulty(const std::string& s) {
  const std::string l = Lower(s);
  if (l == "easy") return Difficulty::Easy;
  if (l == "medium") return Difficulty::Medium;
  if (l == "hard") return Difficulty::Hard;
  if (l == "notset") return Difficulty::NotSet;
  return std::nullopt;
}

// Opens the target once analytics is ready (or the wait is over), then removes itself.
class DirectStarter : public engine::Component {
 public:
  explicit DirectStarter(StartTarget target) : _target(std::move(target)) {}

 protected:
  void Start() override { StartCoroutine(Co_Open()); }
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Routine Co_Open() {
    auto ready = std::make_shared<bool>(false);
    Brevant::FirebaseManagerNS::FirebaseManager::CheckWaitForReady(
        [ready](const void*, bool) { *ready = true; });
    const float until = engine::Time::realtimeSinceStartup() + ANALYTICS_WAIT_SECONDS;
    // A named awaitable: a temporary holding captures inside co_await is destroyed twice by some compilers.
    engine::WaitUntil analyticsReady(
        [ready, until] { return *ready || engine::Time::realtimeSinceStartup() >= until; });
    co_await analyticsReady;
    AdsUtils::currentLevel = static_cast<int>(User::StageSaveInfo().size()) + 1;
    if (_target.screen == GameplayController::SCENE_NAME && !_target.face.empty()) {
      GameplayController::SceneData data;
      data.faceInGame = _target.face;
      data.faceInAsset = GameDatabase::GetRealFace(_target.face);
      data.difficulty = _target.difficulty.value_or(
          GameDatabase::FacePrefix(_target.face) == Const::Prefix_ChallengeStage ? Difficulty::NotSet
                                                                                 : Difficulty::Easy);
      engine::ScreenManager::Load(_target.screen, data);
    } else {
      engine::ScreenManager::Load(_target.screen);
    }
    engine::GameObject::Destroy(gameObject());
  }
  StartTarget _target;
};

}  // namespace

std::optional<StartTarget> ParseStartTarget(const std::string& spec, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<StartTarget> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  StartTarget t;
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t colon = spec.find(':', from);
    parts.push_back(spec.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (parts.size() > 3 || parts[0].empty())
    return fail("--start expects SCREEN[:FACE[:DIFFICULTY]], for example Gameplay:s_7:Hard");
  t.screen = parts[0];
  if (!engine::ScreenManager::IsRegistered(t.screen))
    return fail("--start: no screen named '" + LogText(t.screen) + "'");
  if (parts.size() > 1) {
    t.face = parts[1];
    if (!GameDatabase::FaceNumber(t.face)) return fail("--start: '" + LogText(t.face) + "' is not a face id");
    if (!GameDatabase::GetRealFace(t.face))
      return fail("--start: no stage asset for '" + LogText(t.face) + "'");
  }
  if (parts.size() > 2) {
    t.difficulty = ParseDifficulty(parts[2]);
    if (!t.difficulty)
      return fail("--start: '" + LogText(parts[2]) + "' is not Easy, Medium, Hard or NotSet");
  }
  return t;
}

bool DirectStart(const std::string& spec, std::string* error) {
  game::RegisterGameplayScreens();
  auto target = ParseStartTarget(spec, error);
  if (!target) return false;
  engine::GameObject* go = engine::GameObject::Create("DirectStart");
  engine::GameObject::DontDestroyOnLoad(go);
  go->AddComponent<DirectStarter>(std::move(*target));
  return true;
}

}  // namespace facedrop_app
