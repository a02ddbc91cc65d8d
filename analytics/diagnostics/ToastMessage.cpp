#include "analytics/diagnostics/ToastMessage.h"

#include "engine/log/Log.h"
#include "engine/resources/Templates.h"
#include "engine/routine/Routine.h"

namespace Brevant::Utils {
namespace {

engine::Routine Co_DestroyAfter(engine::GameObject* go, float seconds) {
  co_await engine::WaitForSeconds(seconds);
  engine::GameObject::Destroy(go);
}

const bool templateRegistered = [] {
  ToastMessage::RegisterTemplate();
  return true;
}();

}  // namespace

void ToastMessage::RegisterTemplate() {
  engine::Templates::Register(TEMPLATE_NAME, [](const nlohmann::ordered_json*) {
    auto* go = engine::GameObject::Create(TEMPLATE_NAME);
    go->AddComponent<ToastMessage>();
    return go;
  });
}

void ToastMessage::ShowMessage(const std::string& msg, float destroyAfterSec) {
  if (!engine::Templates::Has(TEMPLATE_NAME)) {
    engine::Log::Error("[No toast message template \"ToastMessageCanvas\" found] " + msg);
    return;
  }
  engine::GameObject* go = engine::Templates::Instantiate(TEMPLATE_NAME);
  if (!go) return;
  if (auto* toast = go->GetComponent<ToastMessage>()) toast->Setup(msg, destroyAfterSec);
}

void ToastMessage::Awake() {
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

void ToastMessage::Setup(const std::string& str, float destroyAfterSec) {
  _text = str;
  StartCoroutine(Co_DestroyAfter(gameObject(), destroyAfterSec));
}

void ToastMessage::OnOkButtonClick() { engine::GameObject::Destroy(gameObject()); }

}  // namespace Brevant::Utils
