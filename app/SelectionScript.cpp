/*
 * Script checks on whether an object is on screen. One factory makes both commands: each resolves
 * a slash-separated path, compares the object's active state with the wanted one, and returns no
 * value on success or the failure text.
 */
#include "app/SelectionScript.h"

#include <fmt/format.h>

#include "app/ScriptPlayer.h"
#include "engine/core/World.h"

namespace facedrop_app {
namespace {
// The object at "Root/Child/...", or nullptr with the reason.
engine::GameObject* Resolve(const std::string& path, std::string& why) {
  engine::World* w = engine::World::Current();
  const size_t slash = path.find('/');
  // A path without a slash gives npos, so the whole string becomes the root's name; "s_1/WonEasy"
  // gives "s_1", and "WonEasy" is then looked up below it.
  const std::string rootName = path.substr(0, slash);
  engine::GameObject* root = w ? w->Find(rootName) : nullptr;
  if (!root) {
    why = fmt::format("no active object '{}'", rootName);
    return nullptr;
  }
  if (slash == std::string::npos) return root;
  engine::Transform* t = root->transform()->Find(path.substr(slash + 1));
  if (!t) why = fmt::format("'{}' has no child '{}'", rootName, path.substr(slash + 1));
  return t ? t->gameObject() : nullptr;
}

ScriptPlayer::Command Expect(bool visible) {
  return {1, 1, nullptr, [visible](ScriptPlayer&, const ScriptPlayer::Line& l) -> ScriptPlayer::Result {
            std::string why;
            engine::GameObject* go = Resolve(l.args[0], why);
            // An object that is not found counts as not shown, so expect-hidden passes for it too.
            const bool shown = go && go->activeInHierarchy();
            if (shown == visible) return std::nullopt;
            if (visible)
              return fmt::format("expected '{}' visible: {}", l.args[0], go ? "it is hidden" : why);
            return fmt::format("expected '{}' hidden, it is visible", l.args[0]);
          }};
}
}  // namespace

void RegisterSelectionScript() {
  ScriptPlayer::RegisterCommand("expect-visible", Expect(true));
  ScriptPlayer::RegisterCommand("expect-hidden", Expect(false));
}

}  // namespace facedrop_app
