// Fonts and text rasterisation with SDL_ttf (engine/render/sdl/SdlFont.cpp). A label is rasterised in
// white at the pixel size it is shown at, into an in-memory texture that the label keeps and tints with
// its colour, so an unchanged label costs one blit and a colour change costs nothing.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

enum class TextAlignH { Left, Center, Right };

class Font {
 public:
  // The default font: DejaVu Sans from fonts-dejavu-core (bold: DejaVu Sans Bold), unless replaced.
  static std::shared_ptr<const Font> Default();
  // Replaces the default (nullptr: back to DejaVu Sans). Reset with the process state.
  static void SetDefault(std::shared_ptr<const Font> font);
  // A font file, opened when first used; `bold` is its bold companion (none: emboldened by SDL_ttf).
  static std::shared_ptr<Font> FromFile(std::filesystem::path path,
                                        std::shared_ptr<const Font> bold = nullptr);
  // A font held in memory (a resource).
  static std::shared_ptr<Font> FromBytes(std::shared_ptr<const std::string> bytes, std::string name);

  [[nodiscard]] const std::string& name() const { return _name; }
  [[nodiscard]] uint64_t id() const { return _id; }
  [[nodiscard]] const std::filesystem::path& path() const { return _path; }
  [[nodiscard]] const std::shared_ptr<const std::string>& bytes() const { return _bytes; }
  [[nodiscard]] const std::shared_ptr<const Font>& boldFace() const { return _bold; }

 private:
  Font();
  uint64_t _id;
  std::string _name;
  std::filesystem::path _path;
  std::shared_ptr<const std::string> _bytes;
  std::shared_ptr<const Font> _bold;
};

// Resource loader of fonts (".ttf"): the bytes are kept, the font is opened when first drawn.
std::shared_ptr<Font> LoadFontFromBytes(const std::string& logicalPath, const std::string& bytes);

struct TextRequest {
  std::string text;                  // UTF-8; "\n" breaks lines
  std::shared_ptr<const Font> font;  // nullptr: Font::Default()
  int pixelSize = 32;
  bool bold = false;
  int wrapWidth = 0;                    // pixels; 0 = break only at "\n"
  TextAlignH align = TextAlignH::Left;  // of the lines within the block
  // Rich text: <color=name|#RRGGBB|#RRGGBBAA>…</color> and <b>…</b> are applied (other tags stay as
  // text), and the pixels take their colours, untagged runs `color`; otherwise the text is white.
  bool rich = false;
  Color32 color{255, 255, 255, 255};
  bool operator==(const TextRequest&) const = default;
};

// Whether a text holds rich-text markup that RasterizeText would apply.
bool HasRichTextMarkup(const std::string& text);
// Parses an HTML-style colour: "#RGB", "#RRGGBB", "#RRGGBBAA" or a name (red, green, blue, yellow,
// white, black, grey/gray, cyan, magenta, orange, purple, brown, lightblue, darkblue, lime, ...).
bool ParseHtmlColor(std::string_view text, Color32& out);

// The text in white on transparent (or in its colours when rich), or nullptr for an empty text or a font
// that cannot be opened (one error line per font).
std::shared_ptr<Texture2D> RasterizeText(const TextRequest& request);
// Height of one line in pixels at that size (0 when the font cannot be opened).
int FontLineHeight(const std::shared_ptr<const Font>& font, int pixelSize, bool bold);
// How many texts have been rasterised since start (the label cache's tests and benchmark).
int64_t TextRasterizations();

}  // namespace engine
