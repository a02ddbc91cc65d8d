// What the gameplay needs of the app shell, in one place: sound effects and music, the light haptic,
// the OK message popup and the settings screen's name. When the shell's audio manager, haptics and popup
// are built into the program the calls go to them; until then a small built-in player plays the same clips
// from the same folders ("Sounds/Sfx/<name>", "Sounds/Bgm/<name>") on two persistent sources, the haptic
// goes to the device stand-in, and the popup is only logged. Main thread.
// Depends on: engine (audio, resources, screens, log), sandbox haptics.
#pragma once
#include <string>
#include <vector>

namespace engine {
class Button;
}

namespace game_shell {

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

}  // namespace game_shell
