/*
 * Turns the text of the --start option into a first screen for the main controller. DirectStart
 * registers the gameplay screens, has ParseStartTarget check the text, and stores a callback that
 * calls Open later, when the controller wants its first screen. Mistakes in the text are therefore
 * reported at once, before any screen loads, and Open can rely on a checked target.
 */
#include "app/DirectStart.h"

#include <algorithm>
#include <cctype>

#include "engine/screens/ScreenManager.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/GameplayController.h"
#include "game/GameplayScreen.h"
#include "game/LogText.h"
#include "game/SelectDifficultyController.h"
#include "shell/MainController.h"

namespace facedrop_app {
using game::Const;
using game::Difficulty;
using game::GameDatabase;
using game::GameplayController;
using game::LogText;
using game::SelectDifficultyController;
using shell::MainController;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

// NotSet is a real choice the user can type; nullopt means the word was not recognised. Case does
// not matter, so "HARD" gives Hard.
std::optional<Difficulty> ParseDifficulty(const std::string& s) {
  const std::string l = Lower(s);
  if (l == "easy") return Difficulty::Easy;
  if (l == "medium") return Difficulty::Medium;
  if (l == "hard") return Difficulty::Hard;
  if (l == "notset") return Difficulty::NotSet;
  return std::nullopt;
}

// Opens the target where the start-up flow would open the face list.
void Open(const StartTarget& target) {
  if (target.screen == GameplayController::SCENE_NAME && !target.face.empty()) {
    GameplayController::SceneData data;
    data.faceInGame = target.face;
    data.faceInAsset = GameDatabase::GetRealFace(target.face);
    // A typed difficulty wins, also over the default for challenge faces. Without one, a face with
    // the challenge prefix gets NotSet and other faces get Easy.
    data.difficulty = target.difficulty.value_or(
        GameDatabase::FacePrefix(target.face) == Const::Prefix_ChallengeStage ? Difficulty::NotSet
                                                                              : Difficulty::Easy);
    engine::ScreenManager::Load(target.screen, data);
  } else if (target.screen == SelectDifficultyController::SCENE_NAME && !target.face.empty()) {
    // This screen receives the face only; a difficulty given in the text is checked but not passed
    // on.
    engine::ScreenManager::Load(target.screen, SelectDifficultyController::SceneData{
                                                   target.face, GameDatabase::GetRealFace(target.face)});
  } else {
    // Reached without a face or for other screens, which load without scene data even if a face
    // was given.
    engine::ScreenManager::Load(target.screen);
  }
}

}  // namespace

std::optional<StartTarget> ParseStartTarget(const std::string& text, std::string* error) {
  // Stores the reason if the caller passed a place for it and yields the empty result, so a failed
  // check is a single return.
  auto fail = [error](std::string why) -> std::optional<StartTarget> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  StartTarget t;
  std::vector<std::string> parts;
  size_t from = 0;
  // Splits at colons and keeps empty parts: "Gameplay:s_7:Hard" gives three parts, while
  // "Gameplay:" gives "Gameplay" and an empty face, which then has to pass the face check. The
  // first part always exists, even for empty text, so parts[0] below is valid.
  for (;;) {
    const size_t colon = text.find(':', from);
    parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (parts.size() > 3 || parts[0].empty())
    return fail("--start expects SCREEN[:FACE[:DIFFICULTY]], for example Gameplay:s_7:Hard");
  t.screen = parts[0];
  // Looks the name up among the registered screens, which is why DirectStart registers the
  // gameplay screens before parsing.
  if (!engine::ScreenManager::IsRegistered(t.screen))
    return fail("--start: no screen named '" + LogText(t.screen) + "'");
  if (parts.size() > 1) {
    t.face = parts[1];
    if (!GameDatabase::FaceNumber(t.face)) return fail("--start: '" + LogText(t.face) + "' is not a face id");
    // A well-formed id is not enough: Open looks up the same asset again and passes the result on
    // without a check of its own.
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

bool DirectStart(const std::string& text, std::string* error) {
  game::RegisterGameplayScreens();
  auto target = ParseStartTarget(text, error);
  if (!target) return false;
  // The target is copied into the callback, because the local one is gone by the time the
  // controller calls it.
  MainController::SetFirstScreen([t = *target] { Open(t); });
  return true;
}

}  // namespace facedrop_app
