/*
 * Marks members as ignored by name on top of the default description; the contract writer then
 * skips them before computing their values.
 */
#include "common/services/IgnorePropertiesResolver.h"

namespace Zeltor::Common {

IgnoreSpecifiedPropertiesResolver::IgnoreSpecifiedPropertiesResolver(
    std::vector<std::string> propNamesToIgnore)
    : _ignoreProps(propNamesToIgnore.begin(), propNamesToIgnore.end()) {}

IgnoreSpecifiedPropertiesResolver::IgnoreSpecifiedPropertiesResolver(
    std::initializer_list<std::string> propNamesToIgnore)
    : _ignoreProps(propNamesToIgnore.begin(), propNamesToIgnore.end()) {}

JsonProperty IgnoreSpecifiedPropertiesResolver::CreateProperty(const JsonMemberInfo& member) const {
  JsonProperty property = JsonMemberResolver::CreateProperty(member);
  // Matches the JSON name the base returned, not member.name; other members keep the base's
  // Ignored flag.
  if (_ignoreProps.count(property.PropertyName)) property.Ignored = true;
  return property;
}

}  // namespace Zeltor::Common
