// A simple error dialog: a text label that code sets or extends, and a close. It moves itself to the scene
// root and survives screen changes when it starts.
// Depends on: common/utils (CommonFunctions), engine (components, UI).
#pragma once
#include <string>

#include "engine/core/GameObject.h"

namespace Brevant::Utils {

class ErrorDialog : public engine::Component {
 public:
  static constexpr const char* TEMPLATE_NAME = "ErrorDialog";

  void SetText(const std::string& text);
  void AddText(const std::string& text);
  void Close();
  [[nodiscard]] const std::string& errorText() const { return _errorText; }

 protected:
  void Start() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  std::string _errorText;
};

}  // namespace Brevant::Utils
