/*
 * Registers a code-built dialog template during static initialization and implements the dialogs
 * made from it. The builder creates the canvas, panel, label and close button, then hands the
 * label to the component, which reads and writes its text through that reference. A click on the
 * button ends in Close, which destroys the whole canvas object.
 */
#include "analytics/diagnostics/ErrorDialog.h"

#include "analytics/Configure.h"
#include "common/utils/CommonFunctions.h"
#include "engine/resources/Templates.h"
#include "engine/ui/DefaultControls.h"

namespace Brevant::Utils {
namespace {
const bool templateRegistered = [] {
  ErrorDialog::RegisterTemplate();
  return true;
}();
}  // namespace

void ErrorDialog::RegisterTemplate() {
  engine::Templates::Register(TEMPLATE_NAME, [](const nlohmann::ordered_json*) {
    engine::Canvas* canvas = engine::DefaultControls::CreateCanvas(TEMPLATE_NAME, 29000);
    engine::GameObject* go = canvas->gameObject();
    engine::Image* panel = engine::DefaultControls::CreateImage(
        go->transform(), "Panel", engine::Color(0.25f, 0.05f, 0.05f, 0.92f), {960, 900});
    engine::Transform* p = panel->gameObject()->transform();
    engine::Text* label = engine::DefaultControls::CreateText(
        p, "ErrorText", "", 34, engine::Color::white(), {900, 720}, {0, 60}, engine::TextAnchor::UpperLeft);
    engine::Button* close =
        engine::DefaultControls::CreateButton(p, "CloseButton", "Close", {260, 100}, {0, -370});
    // Without this hand-over errorText stays empty: SetText and AddText then do nothing and
    // CurrentText returns an empty string.
    auto* dialog = Brevant::FirebaseManagerNS::AddConfigured<ErrorDialog>(
        go, [label](ErrorDialog& d) { d.errorText = label; });
    // The click handler tests a Ref instead of keeping the raw pointer, so it does nothing once
    // the Ref yields null.
    engine::Ref<ErrorDialog> self(dialog);
    close->onClick.Add([self] {
      if (auto* d = self.get()) d->Close();
    });
    return go;
  });
}

void ErrorDialog::Start() { CommonFunctions::SetRootThenDontDestroy(gameObject()); }

void ErrorDialog::SetText(const std::string& text) {
  if (auto* t = errorText.get()) t->SetText(text);
}

// Appends without a separator: "a" followed by AddText("b") shows "ab", so callers must pass their
// own line breaks.
void ErrorDialog::AddText(const std::string& text) {
  if (auto* t = errorText.get()) t->SetText(t->text() + text);
}

std::string ErrorDialog::CurrentText() const {
  auto* t = errorText.get();
  return t ? t->text() : std::string();
}

void ErrorDialog::Close() { engine::GameObject::Destroy(gameObject()); }

}  // namespace Brevant::Utils
