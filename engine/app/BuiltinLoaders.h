// Registers the engine's resource loaders (audio clips, animator controllers, audio mixers; sprites
// and textures join when the renderer is installed). Runtime calls it; it is idempotent.
#pragma once

namespace engine {
void RegisterBuiltinLoaders();
}
