#include "analytics/diagnostics/ErrorDialog.h"

#include "common/utils/CommonFunctions.h"

namespace Brevant::Utils {

void ErrorDialog::Start() { CommonFunctions::SetRootThenDontDestroy(gameObject()); }

void ErrorDialog::SetText(const std::string& text) { _errorText = text; }

void ErrorDialog::AddText(const std::string& text) { _errorText += text; }

void ErrorDialog::Close() { engine::GameObject::Destroy(gameObject()); }

}  // namespace Brevant::Utils
