// A member filter for the JSON writer: members whose JSON name is in a fixed set are never written.
// The progress store builds it with "magnitude", "sqrMagnitude" and "normalized" so that every 2D vector
// is written as exactly `x` and `y`. Reading is not affected (a text with those members still reads).
#pragma once
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/services/JsonContract.h"

namespace Zeltor::Common {

class IgnoreSpecifiedPropertiesResolver : public JsonMemberResolver {
 public:
  // Names are compared exactly (case-sensitive).
  explicit IgnoreSpecifiedPropertiesResolver(std::vector<std::string> propNamesToIgnore);
  IgnoreSpecifiedPropertiesResolver(std::initializer_list<std::string> propNamesToIgnore);
  // As the default, then marked never written when its name is in ignoreProps().
  [[nodiscard]] JsonProperty CreateProperty(const JsonMemberInfo& member) const override;
  [[nodiscard]] const std::unordered_set<std::string>& ignoreProps() const { return _ignoreProps; }

 private:
  std::unordered_set<std::string> _ignoreProps;
};

}  // namespace Zeltor::Common
