// A toast: a small window with a text (and optionally an OK button) over everything, that destroys itself
// after a time or on its button. ShowMessage builds one from the template "ToastMessageCanvas"; without the
// template it writes an error line instead. The toast survives screen changes. Main thread. Depends on:
// engine (components, templates, routines, UI).
#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Brevant::Utils {

class ToastMessage : public engine::Component {
 public:
  static constexpr const char* TEMPLATE_NAME = "ToastMessageCanvas";
  // (Re)registers the template (done at start-up; tests restore it with this).
  static void RegisterTemplate();

  // Builds a toast showing `msg` for `destroyAfterSec` seconds of game time.
  static void ShowMessage(const std::string& msg, float destroyAfterSec);

  engine::Ref<engine::Button> button;  // optional; found among the children when the toast is created
  engine::Ref<engine::Text> text;      // the label

  void Setup(const std::string& str, float destroyAfterSec);
  void OnOkButtonClick();
  // The label's text ("" without a label).
  [[nodiscard]] std::string Message() const;

 protected:
  void Awake() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace Brevant::Utils
