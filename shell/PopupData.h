// The request a caller gives the "Popup" screen: title, body, form (OK or Yes/No), the callbacks run
// after the popup has hidden, and optional button labels. Passed by value (or as a shared_ptr) as the
// screen's data.
//
//   engine::ScreenManager::Add(PopupController::POPUP_SCENE_NAME,
//                              PopupData(PopupType::OK, "No ad to show. Please try again later", {}, {}));
#pragma once
#include <functional>
#include <string>

#include "shell/PopupType.h"

namespace shell {

class PopupData {
 public:
  using Callback = std::function<void()>;
  static constexpr const char* DEFAULT_TITLE = "NOTICE";

  std::string title;
  std::string text;
  PopupType type = PopupType::OK;
  Callback onOk;           // run after hiding when closed by OK, Yes or a background tap
  Callback onCancel;       // run after hiding when closed by No (or any route but the buttons)
  std::string okText;      // label of the OK and Yes buttons; empty: the layout's
  std::string cancelText;  // label of the No button; empty: the layout's

  PopupData() = default;
  PopupData(PopupType type, std::string title, std::string text, Callback onOk, Callback onCancel)
      : title(std::move(title)),
        text(std::move(text)),
        type(type),
        onOk(std::move(onOk)),
        onCancel(std::move(onCancel)) {}
  // With the title "NOTICE".
  PopupData(PopupType type, std::string text, Callback onOk, Callback onCancel)
      : PopupData(type, DEFAULT_TITLE, std::move(text), std::move(onOk), std::move(onCancel)) {}

  PopupData& SetOkText(std::string text) {
    okText = std::move(text);
    return *this;
  }
  PopupData& SetCancelText(std::string text) {
    cancelText = std::move(text);
    return *this;
  }
};

}  // namespace shell
