#include "engine/render/Font.h"

#include <atomic>

#include "engine/core/Statics.h"

namespace engine {
namespace {
std::atomic<uint64_t> nextFontId{0};
std::shared_ptr<const Font> defaultOverride;

std::filesystem::path FindFont(const char* file) {
  // The system's DejaVu first, then a copy shipped with the assets.
  const std::filesystem::path system = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file;
  std::error_code ec;
  if (std::filesystem::exists(system, ec)) return system;
#ifdef FACEDROP_DEFAULT_ASSETS_DIR
  const std::filesystem::path shipped = std::filesystem::path(FACEDROP_DEFAULT_ASSETS_DIR) / "Fonts" / file;
  if (std::filesystem::exists(shipped, ec)) return shipped;
#endif
  return system;  // fails at first use, with one error line
}
}  // namespace

FACEDROP_ON_RESET(FontDefault) { defaultOverride.reset(); }

Font::Font() : _id(++nextFontId) {}

std::shared_ptr<const Font> Font::Default() {
  if (defaultOverride) return defaultOverride;
  static const std::shared_ptr<const Font> dejavu =
      FromFile(FindFont("DejaVuSans.ttf"), FromFile(FindFont("DejaVuSans-Bold.ttf")));
  return dejavu;
}

void Font::SetDefault(std::shared_ptr<const Font> font) { defaultOverride = std::move(font); }

std::shared_ptr<Font> Font::FromFile(std::filesystem::path path, std::shared_ptr<const Font> bold) {
  std::shared_ptr<Font> f(new Font());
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
  const size_t slash = logicalPath.find_last_of('/');
  return Font::FromBytes(std::make_shared<const std::string>(bytes),
                         slash == std::string::npos ? logicalPath : logicalPath.substr(slash + 1));
}

}  // namespace engine
