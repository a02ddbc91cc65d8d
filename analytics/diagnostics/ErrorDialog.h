// A simple error dialog: a text label that code sets or extends, and a close. It moves itself to the scene
// root and survives screen changes when it starts.
// Depends on: common/utils (CommonFunctions), engine (components, UI).
#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace Brevant::Utils {

class ErrorDialog : public engine::Component {
 public:
  static constexpr const char* TEMPLATE_NAME = "ErrorDialog";
  // (Re)registers the template: a panel with the label and a close button.
  static void RegisterTemplate();

  engine::Ref<engine::Text> errorText;  // the label

  void SetText(const std::string& text);
  void AddText(const std::string& text);
  void Close();
  // The label's text ("" without a label).
  [[nodiscard]] std::string CurrentText() const;

 protected:
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }
};

}  // namespace Brevant::Utils
