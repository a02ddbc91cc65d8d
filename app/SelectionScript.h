// Script expectations about what the screens show: whether a UI object is visible now.
//
//   expect-visible s_1/WonEasy     the object at that path (the first name an active object anywhere, the
//   expect-hidden s_6/AdBadge      rest a path below it) is active in the hierarchy — or is not
#pragma once

namespace facedrop_app {

// Adds `expect-visible` and `expect-hidden` to the script player's commands (idempotent).
void RegisterSelectionScript();

}  // namespace facedrop_app
