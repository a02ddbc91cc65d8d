// What the gameplay needs of the app shell, in one place: sound effects and music (the audio manager),
// the light haptic, the OK message popup, the button-tap sound and the settings screen's name. Main
// thread.
// Depends on: shell (audio manager, popup, button sound), engine haptics and screens.
#pragma once
#include <string>
#include <vector>

namespace engine {
class Button;
}

namespace game::game_shell {

inline constexpr const char* SETTING_SCENE = "Setting";
inline constexpr const char* POPUP_SCENE = "Popup";

// One effect once at volumeScale.
void PlaySfx(const std::string& name, float volumeScale = 1.f);
// One of the names chosen uniformly at random (nothing for an empty list).
void PlaySfx(const std::vector<std::string>& names, float volumeScale = 1.f);
// Starts the named music, looping (a track already playing goes on).
void PlayBgm(const std::string& name);
// Stops the music; with clearClip its clip is released too.
void StopBgm(bool clearClip);
// The haptics library's light impact.
void PlayLightHaptic();
// Opens the OK message popup on top of the current screen.
void ShowOkPopup(const std::string& text);
// The button-tap sound on every click of the button.
void AddButtonSound(engine::Button* button);

}  // namespace game::game_shell
