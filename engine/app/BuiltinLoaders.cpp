#include "engine/app/BuiltinLoaders.h"

#include <filesystem>

#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/render/Font.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {
std::string Stem(const std::string& logicalPath) {
  return std::filesystem::path(logicalPath).filename().string();
}
}  // namespace

void RegisterBuiltinLoaders() {
  static bool done = false;
  if (done) return;
  done = true;
  // Images keep only their size once loaded: their bytes are read again when a device decodes them
  // (thirty faces of sprites would otherwise sit in memory twice, encoded and uploaded).
  static const std::vector<std::string> kImages = {".png", ".jpg"};
  auto reader = [](const std::string& path) -> Texture2D::Reader {
    return [path, fs = Resources::GetFileSystem()]() -> std::shared_ptr<const std::string> {
      for (const std::string& ext : kImages)
        if (auto b = fs->Read(path + ext)) return std::make_shared<const std::string>(std::move(*b));
      return nullptr;
    };
  };
  Resources::RegisterLoader<Sprite>(kImages, [reader](const std::string& path, const std::string& bytes) {
    return LoadSpriteFromSource(path, bytes, reader(path));
  });
  Resources::RegisterLoader<Texture2D>(kImages, [reader](const std::string& path, const std::string& bytes) {
    return LoadTextureFromSource(path, bytes, reader(path));
  });
  Resources::RegisterLoader<Font>({".ttf", ".otf"}, &LoadFontFromBytes);
  Resources::RegisterLoader<AudioClip>(
      {".wav", ".ogg"}, [](const std::string& path, const std::string& bytes) {
        // Unloading a clip's data frees its bytes; the reloader reads them again from the same place.
        AudioClip::Reloader reload = [path]() -> std::vector<uint8_t> {
          auto fs = Resources::GetFileSystem();
          for (const char* ext : {".wav", ".ogg"})
            if (auto b = fs->Read(path + ext)) return {b->begin(), b->end()};
          return {};
        };
        // A music track is megabytes: kept shared with the file system's copy when it has one.
        if (auto shared = Resources::SharedBytes(bytes))
          return AudioClip::FromShared(Stem(path), shared, reload);
        return AudioClip::FromBytes(Stem(path), std::vector<uint8_t>(bytes.begin(), bytes.end()), reload);
      });
  Resources::RegisterLoader<AnimatorController>({".json"},
                                                [](const std::string& path, const std::string& bytes) {
                                                  return AnimatorController::FromJson(bytes, Stem(path));
                                                });
  Resources::RegisterLoader<AudioMixer>({".json"}, [](const std::string& path, const std::string& bytes) {
    return AudioMixer::FromJson(bytes, Stem(path));
  });
}

}  // namespace engine
