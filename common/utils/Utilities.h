// General helpers of the common library shared by the game and its libraries: dictionaries, random picks
// and ranges, per-frame movement and rotation towards a target, sprites, textures and camera captures,
// matrix builders, mesh combining, a delayed call and debug drawing.
//
// Textures and captures read pixels back from the current render system (none, or the no-draw mode,
// gives transparent pixels of the right size). Debug drawing goes to engine::DebugDraw / engine::Gizmos,
// shown while debug lines are visible. Main thread only.
// Depends on: engine (core, render, anim, routine), common/tween/Quaternion.h.
#pragma once
#include <functional>
#include <iterator>
#include <memory>
#include <ranges>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/tween/Quaternion.h"
#include "engine/core/Bounds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Random.h"
#include "engine/render/Layers.h"
#include "engine/render/Material.h"

namespace engine {
class Animator;
class Camera;
class MeshFilter;
class Renderer;
class RenderTexture;
class Sprite;
class Texture2D;
struct AnimState;
struct Mesh;
}  // namespace engine

namespace Brevant::Utils {

class Utilities {
 public:
  using Quaternion = Zeltor::Twindle::Quaternion;

  // ---- dictionaries, random picks, ranges

  // Stores value under key: replaces the existing value, or adds the key when missing. Works with any
  // dictionary offering find/end/emplace (std::map, std::unordered_map, OrderedDictionary).
  template <typename Dictionary, typename Key, typename Value>
  static void AddOrReplace(Dictionary& dictionary, const Key& key, Value&& value) {
    if (auto it = dictionary.find(key); it != dictionary.end())
      it->second = std::forward<Value>(value);
    else
      dictionary.emplace(key, typename Dictionary::mapped_type(std::forward<Value>(value)));
  }
  // The element at an index drawn uniformly from [0, count) in enumeration order (the engine's random
  // stream). Throws std::out_of_range for an empty collection.
  template <std::ranges::forward_range Collection>
  static std::ranges::range_reference_t<Collection> GetRandomElement(Collection&& collection) {
    const auto count = std::ranges::distance(collection);
    if (count <= 0) throw std::out_of_range("GetRandomElement: the collection is empty");
    auto it = std::ranges::begin(collection);
    std::ranges::advance(it, engine::Random::Range(0, static_cast<int>(count)));
    return *it;
  }
  // min < value < max (both bounds excluded).
  static bool InRange(float value, float min, float max) { return min < value && value < max; }
  // min <= value <= max (both bounds included).
  static bool InRange(int value, int min, int max) { return min <= value && value <= max; }
  // The clip (state) at `index` of the animator's controller, counting its states in order from 0;
  // nullptr when there are fewer states, no controller or no animator.
  static const engine::AnimState* GetClipByIndex(const engine::Animator* animation, int index);

  // ---- movement (call once per frame)

  // Moves the transform's world position towards target by at most vel × deltaTime; once closer than
  // 0.1 units it lands exactly on target and onEndMove (when given) is called, on every such call.
  static void TryMove2Target(engine::Transform* transform, engine::Vector3 target, float vel,
                             const std::function<void()>& onEndMove = {});
  // Turns the transform's world rotation towards target by at most vel × deltaTime degrees.
  static void TryRotate2Target(engine::Transform* transform, Quaternion target, float vel);

  // ---- numbers, colours, matrices

  // Exactly two decimals ("F2", ties away from zero): 1.005f → "1.00", 0.125f → "0.13", 2.5f → "2.50".
  static std::string FormatString(float f);
  // distance(value, a) / distance(b, a) over (r, g, b, a), at most 1; 0 when a equals b.
  static float InverseLerpColor(engine::Color a, engine::Color b, engine::Color value);
  static float ConvertDegToRad(float degrees) { return degrees * 0.017453292f; }
  // Identity with the last column (p, 1).
  static engine::Matrix4x4 GetTranslationMatrix(engine::Vector3 position);
  // Rx(x) · Ry(y) · Rz(z) of angles in degrees: z is applied first to a vector, x last.
  static engine::Matrix4x4 GetRotationMatrix(engine::Vector3 anglesDeg);
  // Diagonal (s.x, s.y, s.z, 1).
  static engine::Matrix4x4 GetScaleMatrix(engine::Vector3 scale);
  // Translation · rotation · scale.
  static engine::Matrix4x4 Get_TRS_Matrix(engine::Vector3 position, engine::Vector3 rotationAngles,
                                          engine::Vector3 scale);
  // Translation · rotation (a quaternion) · scale.
  static engine::Matrix4x4 TRS(engine::Vector3 position, Quaternion rotation, engine::Vector3 scale);

  // ---- meshes

  // One mesh of all the filters' meshes, centred on `pivot` = the average of their world positions:
  // each mesh is placed by TRS(world position − pivot, world rotation, world scale) and the triangles
  // are merged into one list. Filters without a mesh add to the pivot only. No filters: an empty mesh
  // and pivot (0, 0, 0).
  static std::shared_ptr<engine::Mesh> CombineMesh(const std::vector<engine::MeshFilter*>& meshFilters,
                                                   engine::Vector3& pivot);

  // ---- sprites, textures, captures

  // A blank (transparent) width × height texture in a sprite over all of it: pivot (0.5, 0.5), 100
  // pixels per unit.
  static std::shared_ptr<engine::Sprite> CreateSprite(int width, int height);
  // The render texture's pixels copied into a new texture of its size, in a sprite as above.
  static std::shared_ptr<engine::Sprite> CreateSpriteFromRenderTexture(
      const engine::RenderTexture& renderTexture);
  // The render texture's pixels in a new texture of its size (the engine's render textures are all
  // 8-bit RGBA, so the copy is too).
  static std::shared_ptr<engine::Texture2D> GetTexture2D(const engine::RenderTexture& renderTexture);
  // Frees the render texture's device copy and drops the handle; nothing for nullptr.
  static void ReleaseTexture(std::shared_ptr<engine::RenderTexture>& renderTexture);
  // Renders the camera once, limited to `layer`, into a temporary screen-sized render texture and returns
  // the pixels of `rect` (screen pixels, origin bottom left) as a new (int) width × (int) height texture.
  // The camera's culling mask and target come back as they were.
  static std::shared_ptr<engine::Texture2D> CaptureCamera(engine::Camera& camera, engine::Rect rect,
                                                          engine::LayerMask layer);
  // Renders the camera once, limited to `layer`, into a new screen-sized render texture, which the caller
  // owns (and releases with ReleaseTexture).
  static std::shared_ptr<engine::RenderTexture> CaptureCamera(engine::Camera& camera,
                                                              engine::LayerMask layer);
  // Gives the renderers private copies of their shared materials: cloneMat is emptied, then maps each
  // material's instance id to its copy, made the first time the id is met, so renderers that shared a
  // material keep sharing one copy. Null renderers and empty material slots are left as they are.
  static void CloneShareMaterial4Renderer(
      const std::vector<engine::Renderer*>& renderers,
      std::unordered_map<uint64_t, std::shared_ptr<engine::Material>>& cloneMat);

  // ---- routines

  // Starts a routine on host that waits `delay` seconds of game time, then calls action once. Returns its
  // handle (empty, and nothing started, without a host).
  static engine::Coroutine InvokeRoutine(engine::Component* host, std::function<void()> action, float delay);

  // ---- debug drawing

  // The 12 edges of the box as debug lines lasting `delay` seconds of real time.
  static void DebugDrawBounds(const engine::Bounds& bounds, engine::Color colour, float delay);
  // The 12 edges of the box as gizmo lines (this frame).
  static void GizmosDrawBounds(const engine::Bounds& bounds, engine::Color colour);
  // The 4 edges of the rectangle in the plane z = 0 as gizmo lines (this frame).
  static void GizmosDrawRect(const engine::Rect& rect, engine::Color colour);
};

}  // namespace Brevant::Utils
