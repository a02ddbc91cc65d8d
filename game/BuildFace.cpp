/*
 * Draws a face as interface images: Create makes the blank image and its hidden slots, and Build
 * fills them from a stage. Build chooses a table of positions by part name, then asks SlotOf for
 * the part and image behind each name and sizes, places and shows that image. ReOrder repeats just
 * the placing, on the stage that Build kept in _setDetail, so it does nothing before a Build. Both
 * multiply by LayoutScale, which ties the parts to the size the blank face is drawn at.
 */
#include "game/BuildFace.h"

#include "engine/log/Log.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RectTransform.h"
#include "game/LogText.h"
#include "game/User.h"

namespace game {

namespace {
constexpr float PIXELS_PER_UNIT = 100.f;

// A missing sprite or texture counts as size zero, which LayoutScale answers with 0 and Build with
// an empty slot rectangle.
engine::Vector2 TextureSize(const std::shared_ptr<const engine::Sprite>& sprite) {
  if (!sprite || !sprite->texture()) return {};
  return {static_cast<float>(sprite->texture()->width()), static_cast<float>(sprite->texture()->height())};
}
}  // namespace

BuildFace* BuildFace::Create(engine::Transform* parent, engine::Vector2 size, engine::Vector2 position,
                             const std::string& name) {
  engine::GameObject* go = engine::GameObject::CreateUI(name, parent);
  auto* rt = engine::RectTransform::Of(go);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  auto* blank = go->AddComponent<engine::Image>();
  blank->raycastTarget = false;
  blank->preserveAspect = true;  // drawn at the layout scale, as the slots are
  go->SetActive(true);
  auto* picture = go->AddComponent<BuildFace>();
  picture->_faceEmpty = blank;
  for (int i = 0; i < SLOT_COUNT; ++i) {
    engine::GameObject* slot = engine::GameObject::CreateUI("Slot" + std::to_string(i), go->transform());
    auto* image = slot->AddComponent<engine::Image>();
    image->raycastTarget = false;
    slot->SetActive(false);
    // SlotOf indexes this vector by orderLayer, so the slots have to be appended in index order.
    picture->_faceDetailDisplay.emplace_back(image);
  }
  blank->SetColor(engine::Color::clear());  // nothing to show until a face is built
  return picture;
}

// The longer side of the texture decides: a 400 × 520 blank in a 220 × 260 rectangle gives 260 /
// 520 = 0.5.
float BuildFace::LayoutScale(const game::SetDetail& setDetail) const {
  engine::Image* blank = _faceEmpty.get();
  const engine::Vector2 tex = TextureSize(setDetail.emptyFace.Get());
  if (!blank || tex.x <= 0 || tex.y <= 0) return 0.f;
  const engine::Vector2 rect = blank->rectTransform()->sizeDelta();
  return tex.x > tex.y ? rect.x / tex.x : rect.y / tex.y;
}

engine::Image* BuildFace::SlotOf(const game::SetDetail& setDetail, const std::string& partName,
                                 const FaceDetail** part) const {
  for (const FaceDetail& d : setDetail.details) {
    if (d.d_name != partName) continue;
    *part = &d;
    // The range check comes before the cast, since a negative layer would become a huge index. The
    // part is already set here even though the result is null, so callers must test the returned
    // slot.
    if (d.orderLayer < 0 || d.orderLayer >= static_cast<int>(_faceDetailDisplay.size())) {
      engine::Log::Warningf("BuildFace: part '{}' of {} has slot {}, the picture has {}", LogText(partName),
                            LogText(setDetail.faceId), d.orderLayer, _faceDetailDisplay.size());
      return nullptr;
    }
    return _faceDetailDisplay[static_cast<size_t>(d.orderLayer)].get();
  }
  engine::Log::Warningf("BuildFace: {} has no part named '{}'", LogText(setDetail.faceId), LogText(partName));
  return nullptr;
}

void BuildFace::Build(std::shared_ptr<const game::SetDetail> setDetail, bool userCustom) {
  _setDetail = std::move(setDetail);
  const game::SetDetail* sd = _setDetail.get();
  engine::Image* blank = _faceEmpty.get();
  if (!sd || !blank) {
    engine::Log::Warning("BuildFace: nothing to build (no stage or no blank-face image)");
    return;
  }
  const float s = LayoutScale(*sd);

  DetailSaveTable positions;
  const auto& saved = User::StageSaveInfo();
  // saved.end() also stands for the designed layout, so one test below covers both cases.
  const auto it = userCustom ? saved.find(sd->faceId) : saved.end();
  if (it != saved.end()) {
    positions = it->second.detailSave;
  } else {
    if (userCustom)
      engine::Log::Warningf("BuildFace: no saved layout of {}; showing the designed one",
                            LogText(sd->faceId));
    for (const FaceDetail& d : sd->details) positions.insert_or_assign(d.d_name, d.pos);
  }

  blank->gameObject()->SetActive(true);
  blank->sprite = sd->emptyFace.Get();
  blank->SetColor(engine::Color::white());
  for (const auto& [name, position] : positions) {
    const FaceDetail* part = nullptr;
    engine::Image* slot = SlotOf(*sd, name, &part);
    // A name without a part or slot is skipped, and the remaining parts are still built.
    if (!slot) continue;
    auto sprite = part->spr.Get();
    const engine::Vector2 tex = TextureSize(sprite);
    engine::RectTransform* rt = slot->rectTransform();
    rt->SetSizeDelta({s * tex.x, s * tex.y});
    // World units become scaled pixels: x = 0.4 at s = 0.5 lands 0.4 × 100 × 0.5 = 20 from the
    // centre.
    rt->SetAnchoredPosition(position * PIXELS_PER_UNIT * s);
    slot->gameObject()->SetActive(true);
    slot->sprite = std::move(sprite);
  }
}

void BuildFace::ReOrder() {
  const game::SetDetail* sd = _setDetail.get();
  if (!sd) return;
  const auto& saved = User::StageSaveInfo();
  const auto it = saved.find(sd->faceId);
  if (it == saved.end()) return;
  const float s = LayoutScale(*sd);
  for (const auto& [name, position] : it->second.detailSave) {
    const FaceDetail* part = nullptr;
    if (engine::Image* slot = SlotOf(*sd, name, &part))
      slot->rectTransform()->SetAnchoredPosition(position * PIXELS_PER_UNIT * s);
  }
}

void BuildFace::PlayAnimIfPossible(engine::CancellationToken token) {
  // Calling an empty std::function would throw.
  if (_playAnimIfPossible) _playAnimIfPossible(token);
}

}  // namespace game
