// Image decoding and PNG writing with SDL_image.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <system_error>

#include "engine/render/ImageCodec.h"

namespace engine {
namespace {
constexpr int MAX_SIDE = 16384;  // larger images are refused rather than allocated

// Hands back false in every case, so a caller can report and leave in one return statement. A null
// error pointer means the caller does not want the reason.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// Takes ownership of the loaded surface. A null one means the load itself failed, and SDL_image
// still holds the reason. The output buffer is assigned only after all checks, so a failure leaves
// it as it was.
bool FromSurface(SDL_Surface* loaded, PixelBuffer& out, std::string* error) {
  if (!loaded) return Fail(error, IMG_GetError());
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return Fail(error, SDL_GetError());
  if (s->w <= 0 || s->h <= 0 || s->w > MAX_SIDE || s->h > MAX_SIDE) {
    SDL_FreeSurface(s);
    return Fail(error, "image size out of range");
  }
  // Rows are copied one at a time because a surface row may be padded: its pitch can exceed width
  // * 4, while the buffer packs its rows without gaps.
  out = PixelBuffer(s->w, s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&out.argb[static_cast<size_t>(y) * static_cast<size_t>(s->w)],
                static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                static_cast<size_t>(s->w) * 4);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return true;
}

uint32_t BigEndian32(const unsigned char* p) {
  // Each byte is widened before the shift, since a plain unsigned char would promote to int and
  // could reach the sign bit. Bytes 00 00 02 80 give 2 * 256 + 128 = 640.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}  // namespace

bool DecodeImage(std::string_view bytes, PixelBuffer& out, std::string* error) {
  if (bytes.empty()) return Fail(error, "no data");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return Fail(error, SDL_GetError());
  // The 1 makes SDL_image close the stream, also when decoding fails.
  return FromSurface(IMG_Load_RW(rw, 1), out, error);
}

bool DecodeImageFile(const std::filesystem::path& path, PixelBuffer& out, std::string* error) {
  return FromSurface(IMG_Load(path.string().c_str()), out, error);
}

void PrepareImageDecodingOnThreads() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }

bool ReadImageSize(std::string_view bytes, int& width, int& height, std::string* error) {
  static constexpr unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), sig, 8) == 0) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, so width starts at 16,
    // height at 20, and 24 bytes are enough without decoding pixels.
    if (bytes.size() < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return Fail(error, "PNG header is damaged");
    const uint32_t w = BigEndian32(p + 16), h = BigEndian32(p + 20);
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) return Fail(error, "image size out of range");
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
  }
  // Other formats are decoded whole just to learn their size.
  PixelBuffer decoded;
  if (!DecodeImage(bytes, decoded, error)) return false;
  width = decoded.width;
  height = decoded.height;
  return true;
}

bool SavePng(const PixelBuffer& pixels, const std::filesystem::path& path, std::string* error) {
  if (pixels.empty()) return Fail(error, "nothing to save");
  // The surface borrows the buffer's memory instead of copying it, so the pixels must outlive it;
  // freeing the surface leaves them alone.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.argb.data()), pixels.width,
                                         pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return Fail(error, SDL_GetError());
  // Writing beside the target and renaming afterwards means a failed write leaves an existing
  // picture untouched.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  const int rc = IMG_SavePNG(s, tmp.string().c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return Fail(error, std::string("cannot write '") + path.string() + "': " + IMG_GetError());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return Fail(error, std::string("cannot write '") + path.string() + "': " + ec.message());
  }
  return true;
}

}  // namespace engine
