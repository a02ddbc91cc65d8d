/*
 * Polls the controller once per frame and turns changes in its state into tray colours, fades and
 * short-lived words. LateUpdate drives it all: it builds the tray as soon as the controller has
 * steps, shows parts whose step has begun, then compares the counter, hint, target area, results
 * and highlight with what was last shown. The members _entered, _shownResults, _highlighted and
 * _counterShown are that memory, so an effect starts on a change and not again on the next frame.
 * ResultPanel stands apart from this polling and acts when Show is called.
 */
#include "game/GameplayHud.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/render/ProceduralSprites.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/RectTransform.h"
#include "game/GameplayController.h"
#include "game/GameplayStyle.h"

namespace game {

namespace {
using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// Sizes in design pixels. Up to eight parts keep the full tile, as 8 × 112 + 7 × 12 = 980 fits;
// nine would need 1104, so each shrinks to (1000 - 96) / 9, about 100.
constexpr float TRAY_WIDTH = 1000.f;
constexpr float TILE_MAX = 112.f;
constexpr float TILE_GAP = 12.f;
constexpr float MISSED_FADE_DELAY = 0.35f;  // a part that did not count fades away after its word shows

// Scale of an object tweened to `to`.
void ScaleTo(GameObject* go, float to, float seconds, engine::Ease ease) {
  // The tween outlives this call, so both lambdas hold a Ref and test it at each use instead of
  // keeping the raw pointer.
  Ref<GameObject> ref(go);
  engine::Tweens::To<Vector3>([ref] { return ref ? ref->transform()->localScale : Vector3::one(); },
                              [ref](Vector3 v) {
                                if (ref) ref->transform()->localScale = v;
                              },
                              Vector3(to, to, 1.f), seconds)
      .SetEase(ease)
      .SetLink(ref.weak());
}
}  // namespace

// ============================================================================================== the HUD

GameObject* GameplayHud::Tile(int i) const {
  // Before the tray is built _tiles is empty, so each index gives nullptr.
  if (i < 0 || i >= static_cast<int>(_tiles.size())) return nullptr;
  return _tiles[static_cast<size_t>(i)].tile.get();
}

// Lays out one tile per step, in step order, so index i means the same part in _tiles, in the
// controller's steps and in StepResult.
void GameplayHud::BuildTray() {
  GameplayController* c = _controller.get();
  engine::RectTransform* tray = _tray.get();
  // Leaves _built false while there are no steps, so LateUpdate tries again on the next frame.
  // Once past this line the tray is not built a second time.
  if (!c || !tray || c->steps().empty()) return;
  _built = true;
  const int n = static_cast<int>(c->steps().size());
  const float tile =
      std::min(TILE_MAX, (TRAY_WIDTH - TILE_GAP * static_cast<float>(n - 1)) / static_cast<float>(n));
  const float step = tile + TILE_GAP;
  // Centres the row on the tray: six parts give a step of 124 and tile centres from -310 to 310.
  const float x0 = -step * static_cast<float>(n - 1) / 2.f;
  auto tileSprite = engine::ProceduralSprites::RoundedRect(128, 128, 30, {255, 255, 255, 255}, "Tile");
  auto markSprite = engine::ProceduralSprites::Circle(64, {255, 255, 255, 255}, "Mark");
  for (int i = 0; i < n; ++i) {
    TileRefs refs;
    GameObject* go = GameObject::CreateUI(fmt::format("Tile{}", i), tray);
    auto* rt = engine::RectTransform::Of(go);
    rt->SetSizeDelta({tile, tile});
    rt->SetAnchoredPosition({x0 + step * static_cast<float>(i), 0});
    auto* bg = go->AddComponent<engine::Image>();
    bg->sprite = tileSprite;
    bg->raycastTarget = false;
    bg->SetColor(style::TILE_IDLE);
    refs.tile = go;
    refs.background = bg;

    GameObject* iconGo = GameObject::CreateUI("Icon", go->transform());
    auto* irt = engine::RectTransform::Of(iconGo);
    irt->SetSizeDelta({tile * 0.8f, tile * 0.8f});
    auto* icon = iconGo->AddComponent<engine::Image>();
    icon->raycastTarget = false;
    icon->preserveAspect = true;
    if (const FaceDetailGo* part = c->steps()[static_cast<size_t>(i)].detailGo.get())
      icon->sprite = part->Detail().spr.Get();

    GameObject* markGo = GameObject::CreateUI("Mark", go->transform());
    auto* mrt = engine::RectTransform::Of(markGo);
    // The mark grows with the tile (about 43 on a full one) but stays at least 30, a floor that
    // takes effect from twelve parts on. Centred 0.38 of a tile out on both axes, it reaches past
    // the corner: 0.38 + 0.19 = 0.57 against the tile's half size of 0.5.
    const float m = std::max(30.f, tile * 0.38f);
    mrt->SetSizeDelta({m, m});
    mrt->SetAnchoredPosition({tile * 0.38f, tile * 0.38f});
    auto* mark = markGo->AddComponent<engine::Image>();
    mark->sprite = markSprite;
    mark->raycastTarget = false;
    auto* markText = engine::DefaultControls::CreateText(markGo->transform(), "Text", "",
                                                         static_cast<int>(m * 0.7f), Color::white(), {m, m});
    markText->bold = true;
    markText->raycastTarget = false;
    markGo->SetActive(false);
    refs.mark = mark;
    refs.markText = markText;
    _tiles.push_back(std::move(refs));
  }
}

// Starts at the first part not yet shown, so a part already faded in is left alone and FadeMissed
// can take its alpha down later without this method raising it again. Needs a controller;
// LateUpdate has checked it before the call.
void GameplayHud::ShowEnteredParts() {
  GameplayController* c = _controller.get();
  const auto& steps = c->steps();
  for (size_t i = static_cast<size_t>(_entered); i < steps.size(); ++i) {
    const FaceDetailGo* part = steps[i].detailGo.get();
    engine::SpriteRenderer* r = part ? part->_sprite.get() : nullptr;
    if (!r) continue;
    if (!steps[i].Initialize()) {
      if (r->enabled()) r->SetEnabled(false);
      continue;
    }
    // Moving the mark past this part makes the fade-in start once. Alpha goes to 0 right after the
    // renderer is enabled, so the part does not show at full strength before the tween.
    _entered = static_cast<int>(i) + 1;
    r->SetEnabled(true);
    r->SetAlpha(0.f);
    Ref<engine::SpriteRenderer> ref(r);
    engine::Tweens::To<float>([ref] { return ref ? ref->color().a : 1.f; },
                              [ref](float a) {
                                if (ref) ref->SetAlpha(a);
                              },
                              1.f, 0.18f)
        .SetLink(ref.weak());
  }
}

void GameplayHud::LateUpdate() {
  GameplayController* c = _controller.get();
  if (!c) return;
  if (!_built) BuildTray();
  ShowEnteredParts();
  const int n = static_cast<int>(c->steps().size());
  const int current = c->currentIndex();
  const bool playing = c->state() == GameplayController::State::Playing;

  if (engine::Text* counter = _partCounter.get();
      counter && _counterShown != std::pair{std::min(current + 1, n), n}) {
    // After the last part the index equals n, so the minimum keeps the text at "PART 6 / 6" and
    // not 7 / 6. The start value {-1, -1} matches no real pair, which forces the first write; with
    // no steps the text is empty.
    _counterShown = {std::min(current + 1, n), n};
    counter->SetText(n == 0 ? std::string() : fmt::format("PART {} / {}", _counterShown.first, n));
  }
  if (GameObject* hint = _hint.get()) {
    const bool show = playing && current == 0;
    if (hint->activeSelf() != show) hint->SetActive(show);
  }
  if (GameObject* area = _targetArea.get()) {
    const bool show = playing && current < n;
    if (area->activeSelf() != show) area->SetActive(show);
  }

  // Newly scored parts: their tile gets its mark, and a word shows where the part landed.
  for (; _shownResults < n; ++_shownResults) {
    // Results arrive in step order, so the first unscored one ends the loop and is asked for again
    // next frame. _shownResults then stays on it, which gives each part its mark and word once.
    const std::optional<bool> r = c->StepResult(_shownResults);
    if (!r) break;
    if (_shownResults < static_cast<int>(_tiles.size())) {
      TileRefs& t = _tiles[static_cast<size_t>(_shownResults)];
      if (engine::Image* bg = t.background.get()) bg->SetColor(*r ? style::TILE_RIGHT : style::TILE_WRONG);
      if (engine::Image* mark = t.mark.get()) {
        mark->SetColor(*r ? style::GREEN : style::RED);
        mark->gameObject()->SetActive(true);
        ScaleTo(mark->gameObject(), 1.f, 0.25f, engine::Ease::OutBack);
        mark->gameObject()->transform()->localScale = Vector3(0.2f, 0.2f, 1.f);
      }
      if (engine::Text* mt = t.markText.get()) mt->SetText(*r ? "\u2713" : "\u2717");
      if (GameObject* tile = t.tile.get()) ScaleTo(tile, 1.f, 0.2f, engine::Ease::OutQuad);
    }
    ShowLanding(_shownResults, *r);
    if (!*r) FadeMissed(_shownResults);
  }

  // The falling part's tile stands out.
  const int highlight = c->state() == GameplayController::State::Result ? -1 : current;
  // Runs after the results above, so in the frame a part is scored its tile shrinks back in its
  // result colour while the next one grows to 1.18. In the Result state the highlight is -1, and
  // an index past the last tile is skipped, so no tile stands out.
  if (highlight != _highlighted) {
    if (highlight >= 0 && highlight < static_cast<int>(_tiles.size())) {
      TileRefs& t = _tiles[static_cast<size_t>(highlight)];
      if (engine::Image* bg = t.background.get()) bg->SetColor(style::TILE_CURRENT);
      if (GameObject* tile = t.tile.get()) ScaleTo(tile, 1.18f, 0.25f, engine::Ease::OutBack);
    }
    _highlighted = highlight;
  }
}

// Together with MISSED_FADE_DELAY the part is gone 0.85 s after it was scored. The renderer stays
// enabled with alpha 0.
void GameplayHud::FadeMissed(int step) {
  GameplayController* c = _controller.get();
  const FaceDetailGo* part = c->steps()[static_cast<size_t>(step)].detailGo.get();
  engine::SpriteRenderer* r = part ? part->_sprite.get() : nullptr;
  if (!r) return;
  Ref<engine::SpriteRenderer> ref(r);
  engine::Tweens::To<float>([ref] { return ref ? ref->color().a : 1.f; },
                            [ref](float a) {
                              if (ref) ref->SetAlpha(a);
                            },
                            0.f, 0.5f)
      .SetDelay(MISSED_FADE_DELAY)
      .SetLink(ref.weak());
}

void GameplayHud::ShowLanding(int step, bool correct) {
  GameplayController* c = _controller.get();
  engine::RectTransform* layer = _feedbackLayer.get();
  if (!c || !layer || step >= static_cast<int>(c->steps().size())) return;
  const FaceDetailGo* part = c->steps()[static_cast<size_t>(step)].detailGo.get();
  if (!part) return;
  // Turns the world position into an offset from the layer's centre, which holds for a full-screen
  // layer under a camera at the origin. At 120 pixels per unit a part at y = -4 is clamped to
  // -1.6, so its word starts from -192 and not -480.
  const Vector3 world = part->transform()->position();
  // A part that fell through lies under the chin; its word stays above the tray.
  const Vector2 at{world.x * designPixelsPerWorldUnit, std::max(world.y, -1.6f) * designPixelsPerWorldUnit};
  auto* word = engine::DefaultControls::CreateText(layer, "Landing", correct ? "Nice!" : "Miss",
                                                   correct ? 64 : 56, correct ? style::GREEN : style::RED,
                                                   {420, 100}, at + Vector2{0, 40});
  word->bold = true;
  word->raycastTarget = false;
  Ref<GameObject> go(word->gameObject());
  Ref<engine::Text> text(word);
  go->transform()->localScale = Vector3(0.5f, 0.5f, 1.f);
  ScaleTo(go.get(), 1.f, 0.25f, engine::Ease::OutBack);
  auto rise = engine::Tweens::To<Vector2>(
      [go] { return go ? engine::RectTransform::Of(go.get())->anchoredPosition() : Vector2{}; },
      [go](Vector2 v) {
        if (go) engine::RectTransform::Of(go.get())->SetAnchoredPosition(v);
      },
      at + Vector2{0, 150}, 0.9f);
  rise.SetEase(engine::Ease::OutCubic).SetLink(go.weak());
  // The fade waits 0.55 s and lasts 0.35 s, ending with the 0.9 s rise. Its completion destroys
  // the word, so words do not pile up in the layer; keep the two lengths in step when changing
  // one.
  engine::Tweens::To<float>([text] { return text ? text->color().a : 0.f; },
                            [text](float a) {
                              if (text) text->SetAlpha(a);
                            },
                            0.f, 0.35f)
      .SetDelay(0.55f)
      .SetLink(go.weak())
      .OnComplete([go] {
        if (go) GameObject::Destroy(go.get());
      });
}

// ======================================================================================== result panel

void ResultPanel::Show(bool win) {
  // Sets the outcome's texts and groups before the overlay is activated, and the starting alpha
  // and card scale before their tweens, so both effects run from their low values. Every reference
  // is optional: a missing one skips just its own part.
  _shown = true;
  if (engine::Text* t = _title.get()) t->SetText(win ? "AWESOME!" : "OOPS!");
  if (GameObject* g = _winGroup.get()) g->SetActive(win);
  if (GameObject* g = _loseGroup.get()) g->SetActive(!win);
  if (GameObject* o = _overlay.get()) o->SetActive(true);
  if (engine::CanvasGroup* fade = _fade.get()) {
    Ref<engine::CanvasGroup> ref(fade);
    fade->alpha = 0;
    engine::Tweens::To<float>([ref] { return ref ? ref->alpha : 1.f; },
                              [ref](float a) {
                                if (ref) ref->alpha = a;
                              },
                              1.f, 0.3f)
        .SetLink(ref.weak());
  }
  if (GameObject* card = _card.get()) {
    card->transform()->localScale = Vector3(0.6f, 0.6f, 1.f);
    ScaleTo(card, 1.f, 0.4f, engine::Ease::OutBack);
  }
}

}  // namespace game
