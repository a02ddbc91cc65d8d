// The stored progress "UserData" as the progress store reads it, and the text it would save back: a
// document that reads must write a text that reads again to the same document.
#include <cstdlib>
#include <stdexcept>

#include "common/services/IgnoreSpecifiedPropertiesResolver.h"
#include "fuzz/FuzzSupport.h"
#include "game/UserData.h"

namespace {

// The progress store's writer settings (User::Save).
std::string Write(const UserData& data) {
  static const JsonSerializerSettings settings = [] {
    JsonSerializerSettings s;
    s.ContractResolver = std::make_shared<IgnoreSpecifiedPropertiesResolver>(
        std::vector<std::string>{"magnitude", "sqrMagnitude", "normalized"});
    s.referenceLoopHandling = ReferenceLoopHandling::Ignore;
    return s;
  }();
  JsonContractWriter writer(settings);
  return writer.Serialize(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  UserData read;
  try {
    read = ReadUserData(fuzz::Text(data, size));
  } catch (const std::runtime_error&) {
    return 0;  // refused with a reason: the store starts fresh and keeps a copy
  }
  const std::string saved = Write(read);
  UserData again;
  try {
    again = ReadUserData(saved);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saved progress does not read back: %s\n%s\n", e.what(), saved.c_str());
    std::abort();
  }
  if (Write(again) != saved) {
    std::fprintf(stderr, "saved progress changes on a second save:\n%s\n", saved.c_str());
    std::abort();
  }
  return 0;
}
