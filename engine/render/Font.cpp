/*
 * Describes fonts without opening them, and reads the colours of rich text. The factories fill in
 * a name, a process-wide id and either a path or bytes, with an optional bold companion for files.
 * Default looks for DejaVu Sans once, unless SetDefault has put another font in its place.
 * HasRichTextMarkup relies on ParseHtmlColor to tell a real colour tag from plain text.
 */
#include "engine/render/Font.h"

#include <atomic>

#include "engine/core/Statics.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {
// Atomic, so fonts made on different threads still get different ids; the first is 1.
std::atomic<uint64_t> nextFontId{0};
std::shared_ptr<const Font> defaultOverride;

std::filesystem::path FindFont(const char* file) {
  // The system's DejaVu first, then a copy shipped with the assets.
  const std::filesystem::path system = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file;
  // With an error code, exists returns false on a failed lookup instead of throwing.
  std::error_code ec;
  if (std::filesystem::exists(system, ec)) return system;
  const std::filesystem::path shipped = Resources::Root() / "Fonts" / file;
  if (std::filesystem::exists(shipped, ec)) return shipped;
  return system;  // fails at first use, with one error line
}
}  // namespace

FACEDROP_ON_RESET(FontDefault) { defaultOverride.reset(); }

Font::Font() : _id(++nextFontId) {}

std::shared_ptr<const Font> Font::Default() {
  if (defaultOverride) return defaultOverride;
  // Searched for on the first call that finds no override, then kept: a reset clears the override
  // but not this font or the path it found.
  static const std::shared_ptr<const Font> dejavu =
      FromFile(FindFont("DejaVuSans.ttf"), FromFile(FindFont("DejaVuSans-Bold.ttf")));
  return dejavu;
}

void Font::SetDefault(std::shared_ptr<const Font> font) { defaultOverride = std::move(font); }

std::shared_ptr<Font> Font::FromFile(std::filesystem::path path, std::shared_ptr<const Font> bold) {
  // The constructor is private, out of reach of std::make_shared.
  std::shared_ptr<Font> f(new Font());
  // Read before path is moved from below. The stem drops the extension: "DejaVuSans.ttf" becomes
  // "DejaVuSans".
  f->_name = path.stem().string();
  f->_path = std::move(path);
  f->_bold = std::move(bold);
  return f;
}

std::shared_ptr<Font> Font::FromBytes(std::shared_ptr<const std::string> bytes, std::string name) {
  std::shared_ptr<Font> f(new Font());
  f->_name = std::move(name);
  f->_bytes = std::move(bytes);
  return f;
}

std::shared_ptr<Font> LoadFontFromBytes(const std::string& logicalPath, const std::string& bytes) {
  // "ui/Title.ttf" is named "Title.ttf": unlike in FromFile, an extension stays.
  const size_t slash = logicalPath.find_last_of('/');
  return Font::FromBytes(std::make_shared<const std::string>(bytes),
                         slash == std::string::npos ? logicalPath : logicalPath.substr(slash + 1));
}

}  // namespace engine

namespace engine {
namespace {
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ParseHtmlColor(std::string_view t, Color32& out) {
  if (!t.empty() && t[0] == '#') {
    t.remove_prefix(1);
    // All digits are checked first, so Hex cannot return -1 below, and out stays untouched on
    // failure.
    for (char c : t)
      if (Hex(c) < 0) return false;
    if (t.size() == 3 || t.size() == 4) {
      uint8_t v[4] = {0, 0, 0, 255};
      // Times 17 doubles the digit: "#f80" gives 255, 136, 0, and alpha stays 255 without a fourth
      // digit.
      for (size_t i = 0; i < t.size(); ++i) v[i] = uint8_t(Hex(t[i]) * 17);
      out = {v[0], v[1], v[2], v[3]};
      return true;
    }
    if (t.size() == 6 || t.size() == 8) {
      uint8_t v[4] = {0, 0, 0, 255};
      // Two digits make a byte: "80" is 8 × 16 + 0 = 128.
      for (size_t i = 0; i < t.size() / 2; ++i) v[i] = uint8_t(Hex(t[2 * i]) * 16 + Hex(t[2 * i + 1]));
      out = {v[0], v[1], v[2], v[3]};
      return true;
    }
    return false;
  }
  // Names match exactly, case included, so "Red" is refused. "green" is the half-bright 128; full
  // green is "lime".
  static const std::pair<std::string_view, Color32> names[] = {
      {"red", {255, 0, 0, 255}},      {"green", {0, 128, 0, 255}},     {"blue", {0, 0, 255, 255}},
      {"yellow", {255, 255, 0, 255}}, {"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}},
      {"grey", {128, 128, 128, 255}}, {"gray", {128, 128, 128, 255}},  {"cyan", {0, 255, 255, 255}},
      {"aqua", {0, 255, 255, 255}},   {"magenta", {255, 0, 255, 255}}, {"orange", {255, 165, 0, 255}},
      {"purple", {128, 0, 128, 255}}, {"brown", {165, 42, 42, 255}},   {"lightblue", {173, 216, 230, 255}},
      {"darkblue", {0, 0, 160, 255}}, {"lime", {0, 255, 0, 255}},      {"maroon", {128, 0, 0, 255}},
      {"navy", {0, 0, 128, 255}},     {"olive", {128, 128, 0, 255}},   {"silver", {192, 192, 192, 255}},
      {"teal", {0, 128, 128, 255}},
  };
  for (auto& [name, c] : names)
    if (t == name) {
      out = c;
      return true;
    }
  return false;
}

bool HasRichTextMarkup(const std::string& text) {
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    const std::string_view rest = std::string_view(text).substr(at);
    // One tag is enough, even a closing tag without its opening one.
    if (rest.starts_with("<b>") || rest.starts_with("</b>") || rest.starts_with("</color>")) return true;
    if (rest.starts_with("<color=")) {
      const size_t end = rest.find('>');
      Color32 c;
      // 7 is the length of "<color=". In "<color=#ff0000>" the '>' is at 14, so 7 characters,
      // "#ff0000", are parsed.
      if (end != std::string_view::npos && ParseHtmlColor(rest.substr(7, end - 7), c)) return true;
    }
    // Moves on by one character, so the tag in "<<b>" is still found.
    ++at;
  }
  return false;
}

}  // namespace engine
