// Decoding ahead the pictures of a UI hierarchy that is hidden now and shown later (a pooled list
// element), at the size a screen canvas of the design resolution will draw them, so that the screen that
// shows it finds them ready instead of decoding them in its first frame. Switched-off parts below the root
// are left out; the root itself may be switched off. Does nothing where the render device does not decode
// ahead (headless, the browser build). Main thread.
// Depends on: engine/ui (Image, RectTransform), engine/render (RenderSystem).
#pragma once

namespace engine {

class GameObject;

void WarmPictures(const GameObject& root);

}  // namespace engine
