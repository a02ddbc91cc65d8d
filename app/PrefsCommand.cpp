#include "app/PrefsCommand.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>

#include "engine/prefs/Prefs.h"

namespace facedrop_app {
namespace {
constexpr size_t MAX_SHOWN_CHARACTERS = 200;

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t countCharacters(std::string_view text) {
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return !isContinuationByte(static_cast<unsigned char>(c)); }));
}

// One line per entry, whatever the text holds, and no terminal control sequences from a stored file.
std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      out += fmt::format("\\x{:02x}", u);
    } else {
      out += c;
    }
  }
  return out;
}

// Cuts at a character boundary (UTF-8), counting characters, not bytes.
std::string shownString(const std::string& text) {
  const size_t characters = countCharacters(text);
  if (characters <= MAX_SHOWN_CHARACTERS) return escapeControls(text);
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    if (!isContinuationByte(static_cast<unsigned char>(text[end])) && seen++ == MAX_SHOWN_CHARACTERS) break;
  }
  return fmt::format("{}… ({} characters)", escapeControls(std::string_view(text).substr(0, end)),
                     characters);
}

std::string shownValue(const engine::PrefsValue& value) {
  if (const int* i = std::get_if<int>(&value)) return fmt::format("{}", *i);
  if (const float* f = std::get_if<float>(&value)) return fmt::format("{}", *f);  // shortest round-trip form
  return shownString(std::get<std::string>(value));
}
}  // namespace

int PrintPrefs(std::ostream& out, std::ostream& err) {
  // Only looks: a damaged store stays where it is for the game to move aside at its next start.
  std::vector<engine::PrefsEntry> entries;
  std::string why;
  switch (engine::Prefs::Inspect(entries, why)) {
    case engine::Prefs::Inspection::Damaged:
      err << fmt::format(
          "facedrop prefs: the settings store {} is damaged ({}); nothing was changed (the game moves "
          "it aside and starts a fresh store at its next start)\n",
          engine::Prefs::FilePath().string(), why);
      return 1;
    case engine::Prefs::Inspection::Unreadable:
      err << fmt::format("facedrop prefs: cannot read the settings store {} ({})\n",
                         engine::Prefs::FilePath().string(), why);
      return 1;
    case engine::Prefs::Inspection::Absent:
    case engine::Prefs::Inspection::Read:
      break;
  }
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  size_t keyWidth = 0;
  for (const auto& entry : entries) {
    // The empty key is a real key of the game; show it as "" rather than as a blank column.
    keys.push_back(entry.key.empty() ? std::string("\"\"") : escapeControls(entry.key));
    keyWidth = std::max(keyWidth, countCharacters(keys.back()));
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t pad = keyWidth - countCharacters(keys[i]);
    out << keys[i] << std::string(pad + 2, ' ')
        << fmt::format("{:<8}", engine::Prefs::KindName(entries[i].value)) << shownValue(entries[i].value)
        << '\n';
  }
  return 0;
}

bool PrefsStoreExists(std::ostream& err) {
  const std::filesystem::path file = engine::Prefs::FilePath();
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) return true;
  err << "facedrop prefs: no settings store at " << file.string() << " (run the game first)\n";
  return false;
}

}  // namespace facedrop_app
