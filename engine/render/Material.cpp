/*
 * Gives each material, copies included, its own id from one atomic counter; the increment comes
 * first, so ids start at 1.
 */
#include "engine/render/Material.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint64_t> nextId{0};
}

Material::Material() : _id(++nextId) {}
Material::Material(std::string n) : name(std::move(n)), _id(++nextId) {}
Material::Material(const Material& source)
    : name(source.name), color(source.color), mainTexture(source.mainTexture), _id(++nextId) {}

}  // namespace engine
