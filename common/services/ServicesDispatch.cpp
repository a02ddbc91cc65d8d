/*
 * Keeps the registry's single map in a function-local static, so even callers during static
 * initialisation find it built.
 */
#include "common/services/ServicesDispatch.h"

#include "engine/core/Statics.h"

namespace Zeltor::Common {

std::unordered_map<std::type_index, ServicesDispatch::ByName>& ServicesDispatch::services() {
  static std::unordered_map<std::type_index, ByName> s;
  return s;
}

FACEDROP_ON_RESET(ServicesDispatch) { ServicesDispatch::RemoveAll(); }

}  // namespace Zeltor::Common
