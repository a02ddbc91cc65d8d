/*
 * Makes sprites over textures and loads textures from memory, a reader or a file. Each texture
 * loader first reads the image's size, logs an error and returns null if that fails, and then
 * creates the texture from the size and its source. The sprite loaders wrap the matching texture
 * loader, pass its null on, and otherwise cover the whole texture with a centred pivot at 100
 * pixels per unit.
 */
#include "engine/render/Sprite.h"

#include "engine/core/FileBytes.h"
#include "engine/log/Log.h"
#include "engine/render/ImageCodec.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, std::string name) {
  if (!texture) return nullptr;
  std::shared_ptr<Sprite> s(new Sprite());
  // An empty rectangle stands for the whole texture; the loaders below rely on this by passing {}.
  if (rect.width <= 0 || rect.height <= 0)
    rect = Rect(0, 0, float(texture->width()), float(texture->height()));
  s->_rect = rect;
  s->_pivot = pivot;
  s->_pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.f;
  // The name has to be taken before the next line moves the texture away.
  s->_name = name.empty() ? texture->name() : std::move(name);
  s->_texture = std::move(texture);
  return s;
}

namespace {
std::string StemOf(const std::string& logicalPath) {
  const size_t slash = logicalPath.find_last_of('/');
  std::string stem = slash == std::string::npos ? logicalPath : logicalPath.substr(slash + 1);
  // A logical path has no extension, but a caller may pass a file name.
  const size_t dot = stem.find_last_of('.');
  // A leading dot is not taken for an extension: "ui/star.png" gives "star", while ".star" stays
  // whole.
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  return stem;
}

// The file's first `limit` bytes (all of it when limit is 0).
bool ReadFile(const std::filesystem::path& path, std::string& out, size_t limit = 0) {
  auto bytes = ReadFileBytes(path, limit);
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}

bool IsPng(const std::string& bytes) {
  return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}
}  // namespace

std::shared_ptr<Texture2D> LoadTextureFromBytes(const std::string& logicalPath, const std::string& bytes) {
  int w = 0, h = 0;
  std::string error;
  if (!ReadImageSize(bytes, w, h, &error)) {
    Log::Errorf("'{}' is not a usable image: {}", logicalPath, error);
    return nullptr;
  }
  // The bytes are copied into a shared string, so the caller's buffer need not outlive this call.
  return Texture2D::FromEncoded(std::make_shared<const std::string>(bytes), w, h, StemOf(logicalPath));
}

std::shared_ptr<Texture2D> LoadTextureFromSource(const std::string& logicalPath, const std::string& bytes,
                                                 Texture2D::Reader read) {
  int w = 0, h = 0;
  std::string error;
  if (!ReadImageSize(bytes, w, h, &error)) {
    Log::Errorf("'{}' is not a usable image: {}", logicalPath, error);
    return nullptr;
  }
  // Here the bytes serve only to check the image and learn its size; the texture is given the
  // reader instead.
  return Texture2D::FromReader(std::move(read), w, h, StemOf(logicalPath));
}

std::shared_ptr<Sprite> LoadSpriteFromSource(const std::string& logicalPath, const std::string& bytes,
                                             Texture2D::Reader read) {
  auto tex = LoadTextureFromSource(logicalPath, bytes, std::move(read));
  // The texture is passed as a copy of the pointer, not moved, because tex->name() is evaluated in
  // the same call and in no fixed order.
  return tex ? Sprite::Create(tex, {}, {0.5f, 0.5f}, 100.f, tex->name()) : nullptr;
}

std::shared_ptr<Texture2D> LoadTextureFromFile(const std::filesystem::path& path) {
  // A PNG's size is in its header; other formats are decoded whole to learn it.
  std::string bytes;
  // The first read takes 64 bytes, enough for a PNG header. For other formats the second read
  // replaces them with the whole file, and a failure of either read ends in the same error.
  if (!ReadFile(path, bytes, 64) || (!IsPng(bytes) && !ReadFile(path, bytes))) {
    Log::Errorf("cannot read image file '{}'", path.string());
    return nullptr;
  }
  int w = 0, h = 0;
  std::string error;
  if (!ReadImageSize(bytes, w, h, &error)) {
    Log::Errorf("'{}' is not a usable image: {}", path.string(), error);
    return nullptr;
  }
  // The texture gets the path and size, not the bytes read above, which are dropped on return.
  return Texture2D::FromFile(path, w, h, path.stem().string());
}

std::shared_ptr<Sprite> LoadSpriteFromBytes(const std::string& logicalPath, const std::string& bytes) {
  auto tex = LoadTextureFromBytes(logicalPath, bytes);
  return tex ? Sprite::Create(tex, {}, {0.5f, 0.5f}, 100.f, tex->name()) : nullptr;
}

std::shared_ptr<Sprite> LoadSpriteFromFile(const std::filesystem::path& path) {
  auto tex = LoadTextureFromFile(path);
  return tex ? Sprite::Create(tex, {}, {0.5f, 0.5f}, 100.f, tex->name()) : nullptr;
}

}  // namespace engine
