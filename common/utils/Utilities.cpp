/*
 * Moves and turns transforms, builds matrices, merges meshes, captures cameras into textures and
 * draws debug outlines, keeping no state between calls. The matrix builders feed each other:
 * CombineMesh places its vertices with TRS, which sets a quaternion's rotation between the
 * translation and scale matrices. Pixel copies pass through ReadBack into a texture, which
 * WholeSprite can wrap in a sprite. The captures borrow the caller's camera, so its mask and
 * target are saved before rendering and put back afterwards.
 */
#include "common/utils/Utilities.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "common/tween/TwindleSteps.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"

namespace Brevant::Utils {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

namespace {

// Straight-line distance with alpha counted like the other channels: opaque black to opaque white
// is sqrt(3), about 1.73.
float Distance(Color a, Color b) {
  const float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
  return std::sqrt(r * r + g * g + bl * bl + al * al);
}

// Vector3.MoveTowards: lands on the target when within reach (or already there).
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
  const Vector3 d = target - current;
  const float sq = d.sqrMagnitude();
  // The zero test also keeps the division below from dividing by 0. With 10 as the target and a
  // reach of 3, 8 lands on 10 (4 <= 9), while 0 goes to 3. A negative reach fails the test and
  // moves away from the target.
  if (sq == 0 || (maxDelta >= 0 && sq <= maxDelta * maxDelta)) return target;
  const float dist = std::sqrt(sq);
  return current + d / dist * maxDelta;
}

std::shared_ptr<engine::Sprite> WholeSprite(std::shared_ptr<engine::Texture2D> texture) {
  return engine::Sprite::Create(std::move(texture), {}, {0.5f, 0.5f}, 100.f);
}

// The render texture's pixels, or transparent ones of its size when nothing can be read back.
engine::PixelBuffer ReadBack(const engine::RenderTexture& rt) {
  engine::PixelBuffer p = rt.ReadPixels();
  // A size that differs from the texture's means the read gave nothing usable; the blank buffer
  // lets callers count on the texture's dimensions.
  if (p.width != rt.width() || p.height != rt.height()) p = engine::PixelBuffer(rt.width(), rt.height());
  return p;
}

std::vector<std::pair<Vector3, Vector3>> BoxEdges(const engine::Bounds& b) {
  const Vector3 lo = b.min(), hi = b.max();
  // Corners 0 to 3 go round the low-z face and 4 to 7 repeat that order at high z, so c[i] and c[4
  // + i] differ in z alone. The edge loop depends on this order.
  const Vector3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  std::vector<std::pair<Vector3, Vector3>> edges;
  for (int i = 0; i < 4; ++i) {
    // The modulo closes the ring: at i = 3 it joins corner 3 back to corner 0. Four passes of
    // three edges give the 12.
    edges.emplace_back(c[i], c[(i + 1) % 4]);          // near face
    edges.emplace_back(c[4 + i], c[4 + (i + 1) % 4]);  // far face
    edges.emplace_back(c[i], c[4 + i]);                // between them
  }
  return edges;
}

// The action is taken by value so that the coroutine holds its own copy during the wait; a
// reference could outlive the caller's function object.
engine::Routine Co_Invoke(std::function<void()> action, float delay) {
  co_await engine::WaitForSeconds(delay);
  if (action) action();
}

}  // namespace

const engine::AnimState* Utilities::GetClipByIndex(const engine::Animator* animation, int index) {
  // Negative indices must be refused before the cast to size_t, which would turn them into huge
  // values. The result points into the controller's own list, so it must not be kept after that
  // list changes.
  if (!animation || !animation->runtimeAnimatorController || index < 0) return nullptr;
  const auto& states = animation->runtimeAnimatorController->states();
  return index < static_cast<int>(states.size()) ? &states[static_cast<size_t>(index)] : nullptr;
}

void Utilities::TryMove2Target(engine::Transform* transform, Vector3 target, float vel,
                               const std::function<void()>& onEndMove) {
  if (!transform) return;
  const float step = vel * engine::Time::deltaTime();
  transform->SetPosition(MoveTowards(transform->position(), target, step));
  // The position is read again after the step, so the arriving step also snaps and reports in the
  // same call. With 0.5 left and a step of 0.45, 0.05 remains, and 0.0025 < 0.01 lands it. The
  // callback comes last and sees the final position.
  if ((transform->position() - target).sqrMagnitude() < 0.01f) {
    transform->SetPosition(target);
    if (onEndMove) onEndMove();
  }
}

void Utilities::TryRotate2Target(engine::Transform* transform, Quaternion target, float vel) {
  if (!transform) return;
  const float step = vel * engine::Time::deltaTime();
  const Quaternion current = Quaternion::Euler(Zeltor::Twindle::WorldEuler(*transform));
  // A quaternion and its negative are the same rotation, so the absolute value picks the shorter
  // way round. The cap at 1 keeps rounding errors from making acos return NaN.
  const float dot = std::min(
      std::fabs(current.x * target.x + current.y * target.y + current.z * target.z + current.w * target.w),
      1.f);
  // acos gives half the turn in radians, hence the doubling and the conversion to degrees: a dot
  // of 0.7071 is 90 degrees, and a step of 3 then gives Slerp 1/30. Above the threshold, about
  // 0.16 degrees apart, the angle counts as 0, which takes the target directly and avoids dividing
  // by it.
  const float angle = dot > 0.999999f ? 0.f : std::acos(dot) * 2.f * 57.29578f;
  const Quaternion next =
      angle == 0 ? target : Quaternion::Slerp(current, target, std::min(1.f, step / angle));
  Zeltor::Twindle::SetWorldEuler(*transform, next.eulerAngles());
}

std::string Utilities::FormatString(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // Ties go away from zero, as the "F2" format rounds (0.125 → "0.13"); fmt would round them to even.
  // f × 100 is exact in a double (24 + 7 bits), so a tie is seen exactly.
  const double hundredths = static_cast<double>(f) * 100.0;
  // Moving one whole hundredth away from zero needs the sign: -0.125 gives -12.5, truncated to
  // -12, then -13, written "-0.13".
  if (std::fabs(hundredths - std::trunc(hundredths)) == 0.5)
    return fmt::format("{:.2f}", (std::trunc(hundredths) + (hundredths < 0 ? -1.0 : 1.0)) / 100.0);
  return fmt::format("{:.2f}", f);
}

float Utilities::InverseLerpColor(Color a, Color b, Color value) {
  // This compares distances, not positions along the line from a to b. With equal alpha, greys a =
  // 0.5, b = 1 and value = 0.25 give 0.5, although value lies on the other side of a.
  const float span = Distance(b, a);
  if (span == 0) return 0;
  return std::min(1.f, Distance(value, a) / span);
}

Matrix4x4 Utilities::GetTranslationMatrix(Vector3 p) {
  Matrix4x4 m = Matrix4x4::identity();
  m.SetColumn(3, {p.x, p.y, p.z, 1});
  return m;
}

Matrix4x4 Utilities::GetRotationMatrix(Vector3 anglesDeg) {
  const float x = ConvertDegToRad(anglesDeg.x), y = ConvertDegToRad(anglesDeg.y),
              z = ConvertDegToRad(anglesDeg.z);
  const float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
              sz = std::sin(z);
  // Built from columns; each written here as its rows' entries.
  const Matrix4x4 rx = Matrix4x4::FromColumns({1, 0, 0, 0}, {0, cx, sx, 0}, {0, -sx, cx, 0}, {0, 0, 0, 1});
  // Each list is where one axis ends up: at 90 degrees the third becomes (1, 0, 0), so z turns
  // onto x.
  const Matrix4x4 ry = Matrix4x4::FromColumns({cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1});
  const Matrix4x4 rz = Matrix4x4::FromColumns({cz, sz, 0, 0}, {-sz, cz, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
  // The order matters: with x = y = 90, the vector (0, 0, 1) goes to (1, 0, 0), but swapping rx
  // and ry would send it to (0, -1, 0).
  return rx * ry * rz;
}

Matrix4x4 Utilities::GetScaleMatrix(Vector3 s) {
  return Matrix4x4::FromColumns({s.x, 0, 0, 0}, {0, s.y, 0, 0}, {0, 0, s.z, 0}, {0, 0, 0, 1});
}

Matrix4x4 Utilities::Get_TRS_Matrix(Vector3 position, Vector3 rotationAngles, Vector3 scale) {
  // Scaling first keeps the position unscaled: with scale 2 and position x = 5, a point at x = 1
  // lands on 7; translating first would give 12.
  return GetTranslationMatrix(position) * GetRotationMatrix(rotationAngles) * GetScaleMatrix(scale);
}

Matrix4x4 Utilities::TRS(Vector3 position, Quaternion q, Vector3 scale) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  // These terms hold for a unit quaternion, and nothing here normalises it. For z = w = 0.7071, a
  // quarter turn about z, the first column is (0, 1, 0).
  const Matrix4x4 r = Matrix4x4::FromColumns(
      {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
      {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
      {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0}, {0, 0, 0, 1});
  return GetTranslationMatrix(position) * r * GetScaleMatrix(scale);
}

std::shared_ptr<engine::Mesh> Utilities::CombineMesh(const std::vector<engine::MeshFilter*>& meshFilters,
                                                     Vector3& pivot) {
  auto combined = std::make_shared<engine::Mesh>();
  combined->name = "Combined Mesh";
  pivot = Vector3::zero();
  std::vector<const engine::MeshFilter*> filters;
  for (const engine::MeshFilter* f : meshFilters)
    if (f) filters.push_back(f);
  // An average of no positions has no value; an empty mesh at the origin is the safe answer.
  if (filters.empty()) return combined;
  for (const engine::MeshFilter* f : filters) pivot += f->transform()->position();
  pivot = pivot / static_cast<float>(filters.size());

  // This has to be known before vertices are merged. If a later mesh were the first to bring uvs
  // or colours, the vertices already added would have none, and the lists would no longer line up
  // by index.
  bool anyUv = false, anyColor = false;
  for (const engine::MeshFilter* f : filters)
    if (f->sharedMesh) {
      anyUv = anyUv || !f->sharedMesh->uv.empty();
      anyColor = anyColor || !f->sharedMesh->colors.empty();
    }
  for (const engine::MeshFilter* f : filters) {
    const engine::Mesh* mesh = f->sharedMesh.get();
    if (!mesh) continue;
    const engine::Transform* t = f->transform();
    // Vertices end up relative to the pivot: for filters at x = 0 and x = 4 the pivot is 2, and
    // the first mesh is placed at -2.
    const Matrix4x4 m =
        TRS(t->position() - pivot, Quaternion::Euler(Zeltor::Twindle::WorldEuler(*t)), t->lossyScale());
    // Read before this mesh adds its vertices, so its indices can be shifted past the earlier
    // ones: after a 4-vertex mesh, triangle 0, 1, 2 becomes 4, 5, 6.
    const int base = combined->vertexCount();
    const size_t n = mesh->vertices.size();
    for (size_t i = 0; i < n; ++i) {
      combined->vertices.push_back(m.MultiplyPoint3x4(mesh->vertices[i]));
      // Meshes without uvs or colours get neutral ones, so every vertex keeps one of each.
      if (anyUv) combined->uv.push_back(i < mesh->uv.size() ? mesh->uv[i] : engine::Vector2{});
      if (anyColor) combined->colors.push_back(i < mesh->colors.size() ? mesh->colors[i] : Color::white());
    }
    for (int index : mesh->triangles)
      if (index >= 0 && static_cast<size_t>(index) < n) combined->triangles.push_back(base + index);
  }
  return combined;
}

std::shared_ptr<engine::Sprite> Utilities::CreateSprite(int width, int height) {
  return WholeSprite(engine::Texture2D::Create(width, height));
}

std::shared_ptr<engine::Sprite> Utilities::CreateSpriteFromRenderTexture(const engine::RenderTexture& rt) {
  return WholeSprite(GetTexture2D(rt));
}

std::shared_ptr<engine::Texture2D> Utilities::GetTexture2D(const engine::RenderTexture& rt) {
  auto texture = engine::Texture2D::FromPixels(ReadBack(rt));
  texture->Apply();
  return texture;
}

void Utilities::ReleaseTexture(std::shared_ptr<engine::RenderTexture>& rt) {
  if (!rt) return;
  // The device copy goes even if other handles still share the object; the reset clears just the
  // caller's.
  rt->Release();
  rt.reset();
}

std::shared_ptr<engine::Texture2D> Utilities::CaptureCamera(engine::Camera& camera, engine::Rect rect,
                                                            engine::LayerMask layer) {
  const engine::LayerMask mask = camera.cullingMask;
  auto target = camera.targetTexture;
  camera.cullingMask = layer;
  auto temporary = engine::RenderTexture::CreateScreenSized("CaptureCamera");
  camera.targetTexture = temporary;
  camera.Render();
  camera.targetTexture = target;
  camera.cullingMask = mask;

  // The casts cut towards zero, so a width of 10.9 gives 10; negative sizes become 0 below.
  const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
  // The pixels must be copied out before the temporary is released further down.
  const engine::PixelBuffer all = ReadBack(*temporary);
  auto texture = engine::Texture2D::FromPixels(
      all.Region(static_cast<int>(rect.x), static_cast<int>(rect.y), std::max(0, w), std::max(0, h)));
  texture->Apply();
  temporary->Release();
  return texture;
}

std::shared_ptr<engine::RenderTexture> Utilities::CaptureCamera(engine::Camera& camera,
                                                                engine::LayerMask layer) {
  const engine::LayerMask mask = camera.cullingMask;
  auto target = camera.targetTexture;
  camera.cullingMask = layer;
  // No pixels are read back here; the rendered target itself is handed over, so it is not
  // released.
  auto result = engine::RenderTexture::CreateScreenSized("CaptureCamera");
  camera.targetTexture = result;
  camera.Render();
  camera.targetTexture = target;
  camera.cullingMask = mask;
  return result;
}

void Utilities::CloneShareMaterial4Renderer(
    const std::vector<engine::Renderer*>& renderers,
    std::unordered_map<uint64_t, std::shared_ptr<engine::Material>>& cloneMat) {
  cloneMat.clear();
  for (engine::Renderer* r : renderers) {
    if (!r) continue;
    // The new slots start out null, so skipping an empty material below leaves its slot empty and
    // the others at their index.
    std::vector<std::shared_ptr<engine::Material>> copies(r->sharedMaterials.size());
    for (size_t i = 0; i < copies.size(); ++i) {
      const auto& shared = r->sharedMaterials[i];
      if (!shared) continue;
      // Looking up an unseen id inserts a null handle, which the next line fills through the
      // reference. A second renderer with the same id finds it filled and shares that copy.
      auto& copy = cloneMat[shared->GetInstanceID()];
      if (!copy) copy = std::make_shared<engine::Material>(*shared);
      copies[i] = copy;
    }
    r->sharedMaterials = std::move(copies);
  }
}

engine::Coroutine Utilities::InvokeRoutine(engine::Component* host, std::function<void()> action,
                                           float delay) {
  if (!host) return {};
  return host->StartCoroutine(Co_Invoke(std::move(action), delay));
}

void Utilities::DebugDrawBounds(const engine::Bounds& bounds, Color colour, float delay) {
  for (const auto& [a, b] : BoxEdges(bounds)) engine::DebugDraw::Line(a, b, colour, delay);
}

void Utilities::GizmosDrawBounds(const engine::Bounds& bounds, Color colour) {
  for (const auto& [a, b] : BoxEdges(bounds)) engine::Gizmos::DrawLine(a, b, colour);
}

void Utilities::GizmosDrawRect(const engine::Rect& rect, Color colour) {
  const Vector3 bl{rect.xMin(), rect.yMin(), 0}, tl{rect.xMin(), rect.yMax(), 0},
      tr{rect.xMax(), rect.yMax(), 0}, br{rect.xMax(), rect.yMin(), 0};
  // The corners are joined in ring order, so each line starts where the last one ended and the
  // fourth closes the outline.
  engine::Gizmos::DrawLine(bl, tl, colour);
  engine::Gizmos::DrawLine(tl, tr, colour);
  engine::Gizmos::DrawLine(tr, br, colour);
  engine::Gizmos::DrawLine(br, bl, colour);
}

}  // namespace Brevant::Utils
