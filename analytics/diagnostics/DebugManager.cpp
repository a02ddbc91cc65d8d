/*
 * Keeps the debug switch in file-level state, not in the component, so the static queries and
 * SetDebugModeActive work without a live manager. The component itself only claims the single
 * registered slot and gives it up when destroyed. A Statics reset restores the switch, the stage
 * details and the slot to their initial state and drops the listeners.
 */
#include "analytics/diagnostics/DebugManager.h"

#include "analytics/diagnostics/DebugModeToggle.h"
#include "common/utils/CommonFunctions.h"
#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/resources/Templates.h"

namespace Brevant::Utils {
namespace {

bool debugModeActive = false;
engine::Ref<DebugManager> registered;

// Initializing this constant runs RegisterTemplate, so the template is registered without an
// explicit call.
const bool templateRegistered = [] {
  DebugManager::RegisterTemplate();
  return true;
}();

}  // namespace

void DebugManager::RegisterTemplate() {
  engine::Templates::Register(TEMPLATE_NAME, [](const nlohmann::ordered_json*) {
    auto* go = engine::GameObject::Create(TEMPLATE_NAME);
    go->AddComponent<DebugManager>();
    // The development builds' key for the switch, wherever the game is (DebugModeToggle: F1).
    auto* toggle = go->AddComponent<DebugModeToggle>();
    // The field defaults to Button, which would make Start look for a button; Manual binds no
    // control and leaves the key polling in Update.
    toggle->uiType = DebugModeToggle::InteractType::Manual;
    return go;
  });
}

engine::Event<bool> DebugManager::onDebugModeChange;
std::string DebugManager::CurrentStageName;
int32_t DebugManager::currentSeed = 0;

FACEDROP_ON_RESET(DebugManager) {
  debugModeActive = false;
  registered.Reset();
  DebugManager::onDebugModeChange.Clear();
  DebugManager::CurrentStageName.clear();
  DebugManager::currentSeed = 0;
}

DebugManager* DebugManager::instance() { return registered.get(); }

bool DebugManager::DebugModeActive() { return debugModeActive; }

void DebugManager::SetDebugModeActive(bool value) {
  // Stored before notifying, because listeners such as DebugSwitchActive ignore the argument and
  // read the switch back.
  debugModeActive = value;
  if (!onDebugModeChange.Empty()) onDebugModeChange.Invoke(value);
}

bool DebugManager::IsDebugMode() { return engine::Application::isDebugBuild() && debugModeActive; }

bool DebugManager::CheckDebugFlag(DebugModeFlag flag) {
  const bool debug = engine::Application::isDebugBuild();
  // Compared as a whole before the bit tests: in a development build with the switch off, value 6
  // would pass the DevBuild test below, but here it gives false.
  if (flag == DebugModeFlag::DebugMode_DevBuild) return debug && debugModeActive;
  bool result = false;
  if (HasFlag(flag, DebugModeFlag::Release)) result = !debug;
  if (HasFlag(flag, DebugModeFlag::DevBuild)) result = result || debug;
  if (HasFlag(flag, DebugModeFlag::DebugMode)) result = result || debugModeActive;
  return result;
}

std::string DebugManager::LogCurrentGameDetail() {
  return CurrentStageName + "-" + std::to_string(currentSeed);
}

void DebugManager::Awake() {
  // The first manager wins; a later one destroys its whole object, including any toggle on it.
  if (auto* other = registered.get(); other && other != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  registered = engine::Ref<DebugManager>(this);
  CommonFunctions::SetRootThenDontDestroy(gameObject());
}

void DebugManager::OnDestroy() {
  // A rejected duplicate also ends here, and must not clear the first manager's registration.
  if (registered.get() == this) registered.Reset();
}

}  // namespace Brevant::Utils
