// Text rasterisation with SDL_ttf. Open fonts are cached per (face, pixel size).
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/render/Font.h"

namespace engine {
namespace {
struct OpenFont {
  TTF_Font* font = nullptr;
  std::shared_ptr<const std::string> bytes;  // kept alive while SDL_ttf reads from them
};
using Key = std::tuple<uint64_t, int, bool>;  // face id, pixel size, emboldened by SDL_ttf

// Closes what is still open when the process ends.
struct FontCache : std::map<Key, OpenFont> {
  FontCache() = default;
  FontCache(const FontCache&) = delete;
  ~FontCache() {
    // SDL_ttf fonts may not be closed after the library has shut down; in that case the handles
    // are simply dropped.
    if (TTF_WasInit())
      for (auto& [k, f] : *this) TTF_CloseFont(f.font);
  }
};

FontCache& Cache() {
  static FontCache cache;
  return cache;
}
// Ids of faces that could not be opened. A failure at one size stops further attempts at the
// others, so the error appears once per face until a reset.
std::set<uint64_t>& Failed() {
  static std::set<uint64_t> failed;
  return failed;
}
// Counts textures actually produced, by the plain and the rich path alike, not requests.
int64_t rasterized = 0;
constexpr size_t MAX_OPEN = 48;  // sizes a game uses are few; beyond this start over

void CloseAll() {
  if (!TTF_WasInit()) {
    Cache().clear();
    return;
  }
  // Fonts are closed before the map is cleared, because clearing may free the bytes that an open
  // font still reads from.
  for (auto& [k, f] : Cache()) TTF_CloseFont(f.font);
  Cache().clear();
}

// Finds or opens a face at one pixel size; null means it could not be opened. The cache owns the
// returned font, so callers must not close it.
TTF_Font* Open(const std::shared_ptr<const Font>& requested, int px, bool bold) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    static bool logged = false;
    if (!logged) Log::Errorf("cannot start the font renderer: {}", TTF_GetError());
    logged = true;
    return nullptr;
  }
  const Font* face = bold && requested->boldFace() ? requested->boldFace().get() : requested.get();
  std::shared_ptr<const std::string> bytes = face->bytes();
  // Bold is imitated only when there is no bold face. A real bold face is cached under its own id
  // with this flag false, while the imitation needs its own entry because the style is set on the
  // font itself.
  const bool synthetic = bold && !requested->boldFace();
  const Key key{face->id(), px, synthetic};
  auto& cache = Cache();
  // Looked up before the failed set, so sizes already open keep working after another size of the
  // same face has failed.
  if (auto it = cache.find(key); it != cache.end()) return it->second.font;
  if (Failed().count(face->id())) return nullptr;
  if (cache.size() >= MAX_OPEN) CloseAll();
  TTF_Font* f = nullptr;
  // The 1 lets SDL_ttf close the stream, which does not own the bytes; that is why the cache entry
  // holds them.
  if (bytes)
    f = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, px);
  else
    f = TTF_OpenFont(face->path().string().c_str(), px);
  if (!f) {
    Failed().insert(face->id());
    Log::Errorf("cannot open font '{}': {}", bytes ? face->name() : face->path().string(), TTF_GetError());
    return nullptr;
  }
  if (synthetic) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  cache[key] = OpenFont{f, std::move(bytes)};
  return f;
}
// ---- rich text: runs of one colour and weight, laid out word by word

struct Run {
  std::string text;
  Color32 color;
  bool bold;
};

// Splits text at bold and colour tags into runs of one style. Tags may nest; one that is malformed
// or has no opening partner stays in the text as ordinary characters.
std::vector<Run> ParseRuns(const std::string& text, Color32 base, bool bold) {
  std::vector<Run> runs;
  std::vector<Color32> colors{base};
  int boldDepth = bold ? 1 : 0;
  std::string cur;
  // Must be called before the colour stack or bold depth changes, because it stamps the pending
  // text with their current values.
  auto flush = [&] {
    if (!cur.empty()) runs.push_back({std::move(cur), colors.back(), boldDepth > 0});
    cur.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::string_view rest = std::string_view(text).substr(i);
      if (rest.starts_with("<b>")) {
        flush();
        ++boldDepth;
        i += 3;
        continue;
      }
      // Requested bold starts the depth at 1, and a closing tag cannot go below that.
      if (rest.starts_with("</b>") && boldDepth > (bold ? 1 : 0)) {
        flush();
        --boldDepth;
        i += 4;
        continue;
      }
      // The base colour stays at the bottom of the stack, so colors.back() is valid throughout.
      if (rest.starts_with("</color>") && colors.size() > 1) {
        flush();
        colors.pop_back();
        i += 8;
        continue;
      }
      if (rest.starts_with("<color=")) {
        const size_t end = rest.find('>');
        std::string_view value = end == std::string_view::npos ? std::string_view{} : rest.substr(7, end - 7);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        Color32 c;
        // A colour that does not parse falls through, and its tag is copied as text from the
        // opening bracket on.
        if (!value.empty() && ParseHtmlColor(value, c)) {
          flush();
          colors.push_back(c);
          // `end` counts from the tag's start, not from the start of the text, so it is added to
          // i.
          i += end + 1;
          continue;
        }
      }
    }
    cur += text[i++];
  }
  flush();
  return runs;
}

// A word or a stretch of blanks within one run, with its measured width in pixels; the unit that
// line wrapping moves around.
struct Piece {
  std::string text;
  Color32 color;
  bool bold;
  int width;
  bool space;
};

// Blends a surface of ARGB8888 pixels over `dst` at (ox, oy), counted from the top left, and clips
// what falls outside.
void Over(PixelBuffer& dst, const SDL_Surface* s, int ox, int oy) {
  for (int y = 0; y < s->h; ++y) {
    const int dy = oy + y;
    if (dy < 0 || dy >= dst.height) continue;
    // Rows are stepped by pitch in bytes, since a surface row can be longer than its pixels.
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + ptrdiff_t(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const int dx = ox + x;
      if (dx < 0 || dx >= dst.width) continue;
      const Color32 sc = Color32::FromARGB(row[x]);
      // Skipping clear pixels also keeps oa above 0, which mix divides by.
      if (sc.a == 0) continue;
      uint32_t& d = dst.argb[size_t(dy) * size_t(dst.width) + size_t(dx)];
      const Color32 dc = Color32::FromARGB(d);
      // Source-over for non-premultiplied colours: white at alpha 128 over opaque black gives sa ≈
      // 0.502, da ≈ 0.498 and oa = 1, so each channel becomes 128.
      const float sa = sc.a / 255.f, da = dc.a / 255.f * (1 - sa), oa = sa + da;
      auto mix = [&](uint8_t a, uint8_t b) { return uint8_t((float(a) * sa + float(b) * da) / oa + 0.5f); };
      d = Color32{mix(sc.r, dc.r), mix(sc.g, dc.g), mix(sc.b, dc.b), uint8_t(oa * 255.f + 0.5f)}.ToARGB();
    }
  }
}

// Lays out measured pieces into lines first, as the buffer size depends on the widest line and the
// line count, then draws each word in its own colour and weight.
std::shared_ptr<Texture2D> RasterizeRich(const TextRequest& req, const std::shared_ptr<const Font>& font,
                                         int px) {
  TTF_Font* regular = Open(font, px, false);
  if (!regular) return nullptr;
  auto fontFor = [&](bool bold) { return bold ? Open(font, px, true) : regular; };
  std::vector<std::vector<Piece>> lines(1);
  std::vector<int> widths(1, 0);
  bool wrapped = false;
  auto newLine = [&](bool byWrap) {
    auto& line = lines.back();
    while (!line.empty() && line.back().space) {  // a wrapped line does not end in blanks
      widths.back() -= line.back().width;
      line.pop_back();
    }
    lines.emplace_back();
    widths.push_back(0);
    // Records how the new line began: blanks at its start are dropped after a wrap but kept as
    // indentation after a newline in the text.
    wrapped = byWrap;
  };
  for (const Run& run : ParseRuns(req.text, req.color, req.bold)) {
    TTF_Font* f = fontFor(run.bold);
    if (!f) return nullptr;
    size_t i = 0;
    while (i < run.text.size()) {
      if (run.text[i] == '\n') {
        newLine(false);
        ++i;
        continue;
      }
      const bool space = run.text[i] == ' ';
      size_t j = i;
      while (j < run.text.size() && run.text[j] != '\n' && (run.text[j] == ' ') == space) ++j;
      Piece p{run.text.substr(i, j - i), run.color, run.bold, 0, space};
      i = j;
      int w = 0, h = 0;
      TTF_SizeUTF8(f, p.text.c_str(), &w, &h);
      p.width = w;
      // With wrapWidth 100, a line at 60 plus a blank of 5 and a word of 40 reaches 105, so the
      // word moves down and the old line is trimmed back to 60. A word wider than the limit is not
      // split; it stands on a line and overflows.
      if (req.wrapWidth > 0 && !space && !lines.back().empty() && widths.back() + w > req.wrapWidth)
        newLine(true);
      if (space && lines.back().empty() && wrapped) continue;  // no blanks at the start of a wrapped line
      widths.back() += w;
      lines.back().push_back(std::move(p));
    }
  }
  int width = 0;
  for (int w : widths) width = std::max(width, w);
  const int skip = TTF_FontLineSkip(regular);
  if (width <= 0 || skip <= 0) return nullptr;
  // A glyph row can be taller than the line advance; the last line needs its full height or descenders
  // (underscores, "g", "y") are cut off.
  int glyphHeight = TTF_FontHeight(regular);
  if (TTF_Font* b = fontFor(true)) glyphHeight = std::max(glyphHeight, TTF_FontHeight(b));
  // Three lines with an advance of 20 and glyphs 24 high need 20 × 2 + 24 = 64 rows.
  PixelBuffer out(width, skip * (int(lines.size()) - 1) + std::max(skip, glyphHeight));
  for (size_t li = 0; li < lines.size(); ++li) {
    int x = req.align == TextAlignH::Center  ? (width - widths[li]) / 2
            : req.align == TextAlignH::Right ? width - widths[li]
                                             : 0;
    for (const Piece& p : lines[li]) {
      if (!p.space) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(fontFor(p.bold), p.text.c_str(),
                                                SDL_Color{p.color.r, p.color.g, p.color.b, p.color.a});
        if (s) {
          // Over reads 32-bit ARGB, so other formats are converted first. The converted copy is
          // freed separately, and only if one was made.
          SDL_Surface* c = s->format->format == SDL_PIXELFORMAT_ARGB8888
                               ? s
                               : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
          if (c) {
            SDL_LockSurface(c);
            Over(out, c, x, int(li) * skip);
            SDL_UnlockSurface(c);
            if (c != s) SDL_FreeSurface(c);
          }
          SDL_FreeSurface(s);
        }
      }
      x += p.width;
    }
  }
  ++rasterized;
  return Texture2D::FromPixels(std::move(out), "text");
}
}  // namespace

FACEDROP_ON_RESET(SdlFonts) {
  CloseAll();
  // Forgetting the failures lets those faces be tried, and reported, again.
  Failed().clear();
  rasterized = 0;
}

// Plain text is rendered white whatever the request's colour; only the rich path bakes colours
// into the pixels.
std::shared_ptr<Texture2D> RasterizeText(const TextRequest& req) {
  if (req.text.empty() || req.pixelSize <= 0) return nullptr;
  const std::shared_ptr<const Font> font = req.font ? req.font : Font::Default();
  if (req.rich) return RasterizeRich(req, font, std::min(req.pixelSize, 1024));
  TTF_Font* f = Open(font, std::min(req.pixelSize, 1024), req.bold);
  if (!f) return nullptr;
  // Alignment is stored on the cached font, so it has to be set on each call or the previous
  // request's would apply.
  TTF_SetFontWrappedAlign(f, req.align == TextAlignH::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : req.align == TextAlignH::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_LEFT);
  // A wrap width of 0 breaks lines only at newlines in the text.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, req.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                  static_cast<Uint32>(std::max(0, req.wrapWidth)));
  if (!s) return nullptr;  // only blanks, or a text SDL_ttf refuses
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return nullptr;
    s = c;
  }
  PixelBuffer px(s->w, s->h);
  SDL_LockSurface(s);
  // Copied row by row because the surface's pitch may include padding, while the buffer's rows are
  // packed.
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&px.argb[static_cast<size_t>(y) * static_cast<size_t>(s->w)],
                static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                static_cast<size_t>(s->w) * 4);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  ++rasterized;
  return Texture2D::FromPixels(std::move(px), "text");
}

// Uses the same cache and size cap as drawing, so the height matches the font that is drawn. It
// gives 0 when the font cannot be opened.
int FontLineHeight(const std::shared_ptr<const Font>& font, int pixelSize, bool bold) {
  if (pixelSize <= 0) return 0;
  TTF_Font* f = Open(font ? font : Font::Default(), std::min(pixelSize, 1024), bold);
  return f ? TTF_FontLineSkip(f) : 0;
}

int64_t TextRasterizations() { return rasterized; }

}  // namespace engine
