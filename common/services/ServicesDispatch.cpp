#include "common/services/ServicesDispatch.h"

#include "engine/core/Statics.h"

std::unordered_map<std::type_index, ServicesDispatch::ByName>& ServicesDispatch::services() {
  static std::unordered_map<std::type_index, ByName> s;
  return s;
}

FACEDROP_ON_RESET(ServicesDispatch) { ServicesDispatch::RemoveAll(); }
