/*
 * Builds toasts from a template registered during static initialization and removes them by timer
 * or button. ShowMessage instantiates the template and passes text and duration to Setup, which
 * fills the label and starts the timer routine. Awake connects the button and keeps the object
 * across scene loads. Both ways out destroy the toast's whole canvas object, not just the
 * component.
 */
#include "analytics/diagnostics/ToastMessage.h"

#include "analytics/Configure.h"
#include "engine/log/Log.h"
#include "engine/resources/Templates.h"
#include "engine/routine/Routine.h"
#include "engine/ui/DefaultControls.h"

namespace Brevant::Utils {
namespace {

// The parameters are taken by value, so they are copied into the coroutine frame and remain usable
// after Setup has returned.
engine::Routine Co_DestroyAfter(engine::GameObject* go, float seconds) {
  engine::WaitForSeconds wait(seconds);
  co_await wait;
  engine::GameObject::Destroy(go);
}

const bool templateRegistered = [] {
  ToastMessage::RegisterTemplate();
  return true;
}();

}  // namespace

void ToastMessage::RegisterTemplate() {
  engine::Templates::Register(TEMPLATE_NAME, [](const nlohmann::ordered_json*) {
    // A dark box near the bottom of the screen, above every other canvas, with an OK button.
    engine::Canvas* canvas = engine::DefaultControls::CreateCanvas(TEMPLATE_NAME, 30000);
    engine::GameObject* go = canvas->gameObject();
    engine::Transform* root = go->transform();
    engine::Image* box = engine::DefaultControls::CreateImage(
        root, "Box", engine::Color(0.08f, 0.08f, 0.1f, 0.88f), {980, 240}, {0, -640});
    engine::Text* label = engine::DefaultControls::CreateText(box->gameObject()->transform(), "Text", "", 36,
                                                              engine::Color::white(), {760, 210}, {-90, 0},
                                                              engine::TextAnchor::MiddleLeft);
    engine::DefaultControls::CreateButton(box->gameObject()->transform(), "OkButton", "OK", {150, 90},
                                          {385, 0});
    // Setup writes to the label through this reference; without it the toast would appear with an
    // empty text.
    Brevant::FirebaseManagerNS::AddConfigured<ToastMessage>(go, [label](ToastMessage& t) { t.text = label; });
    return go;
  });
}

void ToastMessage::ShowMessage(const std::string& msg, float destroyAfterSec) {
  if (!engine::Templates::Has(TEMPLATE_NAME)) {
    // The message is appended so that its text is not lost. This error line goes through the log
    // observers too; when ErrorLogger's toast hook made the call, its re-entry flag keeps the line
    // from coming back here.
    engine::Log::Error("[No toast message template \"ToastMessageCanvas\" found] " + msg);
    return;
  }
  engine::GameObject* go = engine::Templates::Instantiate(TEMPLATE_NAME);
  if (!go) return;
  if (auto* toast = go->GetComponent<ToastMessage>()) toast->Setup(msg, destroyAfterSec);
}

void ToastMessage::Awake() {
  // A layout without a button is valid: such a toast goes away by its timer alone.
  if (auto* b = gameObject()->GetComponentInChildren<engine::Button>(true)) {
    button = b;
    engine::Ref<ToastMessage> self(this);
    b->onClick.Add([self] {
      if (auto* t = self.get()) t->OnOkButtonClick();
    });
  }
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

// A second call replaces the text but does not cancel the first timer, so the earlier deadline
// wins: 5 seconds, then 10 seconds set one second later, still ends after 5.
void ToastMessage::Setup(const std::string& str, float destroyAfterSec) {
  if (auto* t = text.get()) t->SetText(str);
  StartCoroutine(Co_DestroyAfter(gameObject(), destroyAfterSec));
}

std::string ToastMessage::Message() const {
  auto* t = text.get();
  return t ? t->text() : std::string();
}

void ToastMessage::OnOkButtonClick() { engine::GameObject::Destroy(gameObject()); }

}  // namespace Brevant::Utils
