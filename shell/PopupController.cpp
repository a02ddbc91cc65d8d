/*
 * Turns the data given at opening into the popup's look and, after hiding, into one callback.
 * OnActive stores the request, picks the buttons and wires them; each handler asks RequestClose
 * first and records its answer only if that was the first request. OnHidden then reads the
 * recorded answer to choose between the two callbacks.
 */
#include "shell/PopupController.h"

#include "engine/log/Log.h"

namespace shell {

namespace {
void Show(const engine::Ref<engine::Button>& b, bool show) {
  if (engine::Button* button = b.get()) button->gameObject()->SetActive(show);
}
void SetLabel(const engine::Ref<engine::Button>& b, const std::string& text) {
  if (engine::Button* button = b.get())
    if (auto* label = button->gameObject()->GetComponentInChildren<engine::Text>(true)) label->SetText(text);
}
}  // namespace

void PopupController::OnActive(std::any data) {
  // Must run before the code below, which moves the PopupData out of `data`.
  engine::Controller::OnActive(data);
  m_PopupData.reset();
  if (auto* value = std::any_cast<PopupData>(&data)) {
    m_PopupData = std::make_shared<PopupData>(std::move(*value));
  } else if (auto* shared = std::any_cast<std::shared_ptr<PopupData>>(&data)) {
    // The object is shared with the caller, not copied; a null pointer here behaves like opening
    // without data.
    m_PopupData = *shared;
  } else if (data.has_value()) {
    engine::Log::Errorf("Popup: opened with data of type '{}', not a PopupData; showing it without data",
                        data.type().name());
  }
  if (const PopupData* d = m_PopupData.get()) {
    switch (d->type) {
      case PopupType::OK:
        Show(m_OkButton, true);
        Show(m_YesButton, false);
        Show(m_NoButton, false);
        Show(m_CloseButton, true);
        break;
      case PopupType::YES_NO:
        Show(m_OkButton, false);
        Show(m_YesButton, true);
        Show(m_NoButton, true);
        Show(m_CloseButton, false);
        break;
      default:  // an unknown form keeps the layout's buttons
        break;
    }
    if (engine::Text* title = m_Title.get()) title->SetText(d->title);
    if (engine::Text* text = m_Text.get()) text->SetText(d->text);
    // One text serves both buttons because each form shows only one of them: with YES_NO and
    // okText "Buy", the visible Yes button reads "Buy".
    if (!d->okText.empty()) {
      SetLabel(m_YesButton, d->okText);
      SetLabel(m_OkButton, d->okText);
    }
    if (!d->cancelText.empty()) SetLabel(m_NoButton, d->cancelText);
  }
  // Drops the subscriptions of an earlier activation first, so the list holds one entry for each
  // button wired below.
  _clicks.clear();
  Wire(m_OkButton, &PopupController::OnOkButton);
  Wire(m_NoButton, &PopupController::OnCancelButton);
  Wire(m_YesButton, &PopupController::OnOkButton);
}

// The call through the member pointer is virtual, so a subclass's OnOkButton or OnCancelButton is
// the one that runs. A missing button is skipped.
void PopupController::Wire(const engine::Ref<engine::Button>& button, void (PopupController::*handler)()) {
  if (engine::Button* b = button.get())
    _clicks.emplace_back(b->onClick.Add([this, handler] { (this->*handler)(); }));
}

bool PopupController::RequestClose() {
  if (_closeRequested) return false;
  _closeRequested = true;
  engine::ScreenManager::Close();
  return true;
}

void PopupController::OnOkButton() {
  if (RequestClose()) m_OkTapped = true;
}

// The first answer stands: after Yes, a tap on No gets false from RequestClose, m_OkTapped stays
// true and onOk runs.
void PopupController::OnCancelButton() {
  if (RequestClose()) m_OkTapped = false;
}

void PopupController::OnBackgroundTap() {
  if (!m_PopupData || m_PopupData->type != PopupType::OK) return;
  if (RequestClose()) m_OkTapped = true;
}

void PopupController::OnHidden() {
  if (!m_PopupData) return;
  // Copied: a callback may open another popup, and this screen goes away with its data.
  auto callback = m_OkTapped ? m_PopupData->onOk : m_PopupData->onCancel;
  // Either callback may be left empty, and calling an empty std::function would throw.
  if (callback) callback();
}

}  // namespace shell
