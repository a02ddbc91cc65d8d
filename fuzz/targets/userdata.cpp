// The stored progress "UserData" as the progress store reads it, and the text it would save back: a
// document that reads must write a text that reads again, and saving settles after one round (a
// coordinate beyond float range reads as infinity, is saved as null and reads back as 0, so the first
// save may differ from the second; every later one must equal it).
#include "game/UserData.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "fuzz/FuzzSupport.h"
#include "game/User.h"

using game::ReadUserData;
using game::User;
using game::UserData;
using Zeltor::Common::JsonContractWriter;

namespace {

// Written as User::Save writes it.
std::string Write(const UserData& data) {
  JsonContractWriter writer(User::jsonSetting());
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
  std::string saved = Write(read);
  std::string previous;
  for (int round = 0; round < 2; ++round) {
    UserData again;
    try {
      again = ReadUserData(saved);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "saved progress does not read back: %s\n%s\n", e.what(), saved.c_str());
      std::abort();
    }
    previous = std::exchange(saved, Write(again));
  }
  if (saved != previous) {
    std::fprintf(stderr, "saved progress keeps changing:\n%s\n%s\n", previous.c_str(), saved.c_str());
    std::abort();
  }
  return 0;
}
