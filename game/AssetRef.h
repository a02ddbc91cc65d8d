// A reference from a data asset to another resource by its logical path ("Sprites/Faces/S07/Blank").
// The referenced resource is loaded on first use through the engine's resource cache, so a stage asset can
// be read (and tested) without decoding any image, and every holder of the path shares one object.
#pragma once
#include <memory>
#include <string>

#include "engine/resources/Resources.h"

namespace game {

template <typename T>
struct AssetRef {
  std::string path;  // logical resource path without extension; empty = no resource

  [[nodiscard]] bool empty() const { return path.empty(); }
  // The resource (the same object on every call while cached), or nullptr when empty or missing.
  [[nodiscard]] std::shared_ptr<const T> Get() const {
    return path.empty() ? nullptr : engine::Resources::Load<T>(path);
  }
  bool operator==(const AssetRef&) const = default;
};

}  // namespace game
