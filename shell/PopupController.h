// The message popup ("Popup"): a title, a body and either an OK button or Yes/No buttons, opened with
// a PopupData. The popup's callback runs after it has hidden: onOk when it was closed by OK, Yes or a
// background tap (OK form only), onCancel otherwise (No, or any other way it went). The back key does
// not dismiss it.
//
// Opened with data of another type, it logs an error and behaves as opened without data (the layout's
// texts, buttons that close it, no callback), so the player is never left under a popup that cannot be
// closed. Once a close has been asked for, further taps are ignored: a second close would take the
// screen below with it.
#pragma once
#include <any>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/screens/ScreenManager.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "shell/PopupData.h"

namespace shell {

class PopupController : public engine::Controller {
 public:
  static constexpr const char* POPUP_SCENE_NAME = "Popup";
  static constexpr bool autoAddListenerToButtons = true;  // the buttons are wired by code

  // ---- set by the layout (each may be missing)
  engine::Ref<engine::Text> m_Title, m_Text;
  engine::Ref<engine::Button> m_OkButton, m_YesButton, m_NoButton;
  engine::Ref<engine::Button> m_CloseButton;  // optional; shown with the OK form, not wired by code

  [[nodiscard]] std::string SceneName() const override { return POPUP_SCENE_NAME; }
  // Accepts a PopupData (by value or as std::shared_ptr<PopupData>) or nothing.
  void OnActive(std::any data) override;
  void OnHidden() override;
  void OnKeyBack() override {}

  virtual void OnOkButton();
  virtual void OnCancelButton();
  // Bound by the layout to the dimmed background.
  void OnBackgroundTap();

  [[nodiscard]] const std::shared_ptr<PopupData>& popupData() const { return m_PopupData; }
  [[nodiscard]] bool okTapped() const { return m_OkTapped; }

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  // Asks the screen manager to close this popup once; false when a close is already under way.
  bool RequestClose();
  void Wire(const engine::Ref<engine::Button>& button, void (PopupController::*handler)());

  std::shared_ptr<PopupData> m_PopupData;
  bool m_OkTapped = false;
  bool _closeRequested = false;
  std::vector<engine::ScopedSubscription> _clicks;
};

}  // namespace shell
