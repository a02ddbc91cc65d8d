// SDL_mixer sound backend: real sound in the window. Every voice (a source's clip or a one-shot) plays
// on a mixer channel of its own; channels are added as needed. Clips are decoded on first play into
// the device's format and kept on the clip until it is unloaded; a voice with a pitch other than 1
// plays a resampled copy.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine::sdl {

// Opens the default sound device; nullptr with the reason in `error` when none opens.
[[nodiscard]] std::unique_ptr<AudioBackend> OpenAudioBackend(std::string& error);
// Installs the SDL_mixer backend into the audio system, or — with one warning line — the recording
// backend when no sound device opens. Returns whether real sound plays.
bool UseSdlAudio();

}  // namespace engine::sdl
