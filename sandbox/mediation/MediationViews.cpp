/*
 * Draws the simulated ads and the debugger as game UI and passes taps back to Mediation. Update
 * compares Mediation's viewer serial, the screen size and the built view objects with what it last
 * saw, and on a change brings the UI in line through SyncViews and SyncFullscreen. The countdown
 * and an open debugger are also refreshed between changes. Ad state is not decided here: buttons
 * only call Mediation, and the outcome comes back as a changed serial.
 */
#include "sandbox/mediation/MediationViews.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/app/Application.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "engine/ui/DefaultControls.h"

namespace sandbox::mediation {
namespace {

using engine::Color;
using engine::DefaultControls;
using engine::Vector2;

// Null when the art is not in the resources; callers then tint the plain image so the ad can still
// be seen.
std::shared_ptr<const engine::Sprite> SpriteOr(const std::string& path) {
  if (!engine::Resources::Exists<engine::Sprite>(path)) return nullptr;
  return engine::Resources::Load<engine::Sprite>(path);
}

// Names for people to read on ads and in the debugger; the words for records and keys come from
// RecordWord.
const char* FormatName(AdKind k) {
  switch (k) {
    case AdKind::Banner:
      return "Banner";
    case AdKind::MRec:
      return "MREC";
    case AdKind::Interstitial:
      return "Interstitial";
    case AdKind::AppOpen:
      return "App-open";
    case AdKind::Rewarded:
      return "Rewarded";
  }
  return "";
}

// Builds the key in the caller's string, so its storage is reused from call to call. The kind is
// part of the key: a banner and an MREC with the same unit id stay two views.
std::string& ViewKey(AdKind kind, const std::string& unit, std::string& out) {
  out.assign(RecordWord(kind));
  out += '_';
  out += unit;
  return out;
}
std::string ViewKey(AdKind kind, const std::string& unit) {
  std::string out;
  return ViewKey(kind, unit, out);
}

// Screen pixels per canvas design pixel. The result is always above 0, since callers divide by it:
// a missing canvas or a scale of 0 counts as 1.
float CanvasScale(engine::GameObject* canvasObject) {
  auto* canvas = canvasObject ? canvasObject->GetComponent<engine::Canvas>() : nullptr;
  const float s =
      canvas ? canvas->ScaleFor(engine::Graphics::screenWidth(), engine::Graphics::screenHeight()) : 1.f;
  return s > 0 ? s : 1.f;
}

}  // namespace

// Sets the viewer mode even when there is no world and null is returned. A second call in the same
// world gives back the instance found there instead of adding another, so it can be repeated.
MediationViews* MediationViews::Install(bool interactive) {
  Mediation::SetInteractiveViewer(interactive);
  engine::World* w = engine::World::Current();
  if (!w) return nullptr;
  if (auto* live = w->FindObjectOfType<MediationViews>(true)) return live;
  engine::GameObject* go = engine::GameObject::Create("MediationSandboxViews");
  engine::GameObject::DontDestroyOnLoad(go);
  return go->AddComponent<MediationViews>();
}

void MediationViews::Update() {
  if (engine::Application::isDebugBuild() && engine::Input::GetKeyDown(engine::KeyCode::F10)) {
    if (Mediation::IsDebuggerShown())
      Mediation::HideDebugger();
    else
      Mediation::ShowDebugger();
  }
  // The views and the full-screen ad are built and placed again only when the mediation says they changed
  // (or the screen did, or a view was destroyed); between changes only the countdown moves.
  const uint64_t serial = Mediation::ViewerSerial();
  const int w = engine::Graphics::screenWidth(), h = engine::Graphics::screenHeight();
  bool changed = !_synced || serial != _serial || w != _screenWidth || h != _screenHeight;
  // A view object destroyed from elsewhere does not change the serial, so the handles are checked
  // too; the loop stops at the first dead one.
  for (auto it = _views.begin(); !changed && it != _views.end(); ++it) changed = it->second.go.IsNull();
  if (changed) {
    _synced = true;
    // This is the count taken before the sync. A change that arrives from another thread during
    // the sync gives a different count on the next frame and is not lost.
    _serial = serial;
    _screenWidth = w;
    _screenHeight = h;
    SyncViews();
    SyncFullscreen();
  }
  // Runs after SyncFullscreen, which refreshes the copy of the ad that the countdown reads.
  ShowCountdown();
  // The debugger's list changes with every report: it follows each frame while it is up.
  if (changed || _debuggerUp) SyncDebugger();
}

// ---- full-screen ad

void MediationViews::BuildFullscreen(const FullscreenAd& ad) {
  // The canvas is created once and kept; only the backdrop with its children is built anew for
  // each ad.
  if (!_fullscreenRoot) {
    engine::Canvas* canvas =
        DefaultControls::CreateCanvas("MediationFullscreenAd", FULLSCREEN_SORTING_ORDER, transform());
    _fullscreenRoot = canvas->gameObject();
  }
  // The backdrop covers the game and takes every tap that misses the card and the close button.
  engine::Image* backdrop = DefaultControls::CreatePanel(_fullscreenRoot->transform(), "FullscreenAdView",
                                                         Color(0.05f, 0.05f, 0.08f, 1));
  _fullscreen = backdrop->gameObject();
  const char* cardPath = ad.kind == AdKind::Rewarded  ? "UI/Ads/TestAdCard_Rewarded"
                         : ad.kind == AdKind::AppOpen ? "UI/Ads/TestAdCard_AppOpen"
                                                      : "UI/Ads/TestAdCard";
  engine::Button* card =
      DefaultControls::CreateButton(backdrop->transform(), AD_CARD, "", {940, 1560}, {0, -40});
  if (auto* img = card->GetComponent<engine::Image>()) {
    img->sprite = SpriteOr(cardPath);
    img->preserveAspect = true;
    // Without card art the button gets a light plain colour.
    if (!img->sprite) img->SetColor(Color(0.95f, 0.95f, 0.98f, 1));
  }
  card->onClick.Add([] { Mediation::ClickFullscreen(); });
  const std::string label =
      fmt::format("{} test ad\n{}\n{}", FormatName(ad.kind), ad.info.networkName, ad.adUnit);
  engine::Text* text = DefaultControls::CreateText(card->transform(), "AdLabel", label, 44, Color::white(),
                                                   {860, 240}, {0, -620});
  // The text lies over the card; as a raycast target it would catch taps meant for the card's
  // button.
  text->raycastTarget = false;
  _countdown = DefaultControls::CreateText(backdrop->transform(), "AdCountdown", "", 46, Color::white(),
                                           {700, 90}, {-150, 900}, engine::TextAnchor::MiddleLeft);
  _countdown->raycastTarget = false;
  engine::Button* close =
      DefaultControls::CreateButton(backdrop->transform(), CLOSE_BUTTON, "", {130, 130}, {440, 880});
  if (auto* img = close->GetComponent<engine::Image>()) {
    img->sprite = SpriteOr("UI/Icons/Close");
    if (!img->sprite) img->SetColor(Color(0.9f, 0.9f, 0.9f, 1));
  }
  // Not forced, so Mediation still refuses a close that comes before closableAt.
  close->onClick.Add([] { Mediation::CloseFullscreen(); });
  _closeButton = close->gameObject();
  // Hidden at first; ShowCountdown activates it when the count reaches 0.
  _closeButton->SetActive(false);
}

// Rebuilds only when another ad is up. The display time is part of the comparison because the same
// unit can be shown twice in a row; a granted reward alone does not rebuild and only changes the
// countdown line.
void MediationViews::SyncFullscreen() {
  _fullscreenAd = Mediation::Fullscreen();
  // Forgets the last written countdown, so the next ShowCountdown sets the line and the close
  // button again, also for newly built objects.
  _countdownShown.reset();
  const std::optional<FullscreenAd>& ad = _fullscreenAd;
  const bool same = ad ? _fullscreenShown && _fullscreenShown->kind == ad->kind &&
                             _fullscreenShown->adUnit == ad->adUnit &&
                             _fullscreenShown->displayedAt == ad->displayedAt
                       : !_fullscreenShown;
  if (!same) {
    // Destroying the backdrop takes the card, countdown and close button with it, as they are its
    // children.
    if (auto* old = _fullscreen.get()) engine::GameObject::Destroy(old);
    _fullscreen.Reset();
    _fullscreenShown.reset();
    if (ad) {
      _fullscreenShown = ShownAd{ad->kind, ad->adUnit, ad->displayedAt};
      BuildFullscreen(*ad);
    }
  }
}

void MediationViews::ShowCountdown() {
  const std::optional<FullscreenAd>& ad = _fullscreenAd;
  if (!ad || !_fullscreen) return;
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  // Rounds up, so 4.8 s left shows 5 and 0 appears only at the end. The small subtraction absorbs
  // rounding noise: 3.0000001 s left shows 3, not 4.
  const int left = static_cast<int>(std::ceil(ad->closableAt - now - 1e-6));
  // The line changes once a second: between, there is nothing to write.
  if (_countdownShown && _countdownShown->first == left && _countdownShown->second == ad->rewardGranted &&
      _countdown)
    return;
  _countdownShown = std::pair{left, ad->rewardGranted};
  std::string line;
  if (ad->kind == AdKind::Rewarded)
    line = ad->rewardGranted ? "Reward granted" : (left > 0 ? fmt::format("Reward in {}", left) : "");
  else
    line = left > 0 ? fmt::format("Close in {}", left) : "";
  // Once the count is below 0 it still changes every second while the line stays the same, so the
  // text is compared before it is set.
  if (auto* t = _countdown.get(); t && t->text() != line) t->SetText(line);
  if (auto* close = _closeButton.get()) close->SetActive(left <= 0);
}

// ---- banners and medium rectangles

engine::GameObject* MediationViews::BuildView(const ViewAd& view) {
  if (!_viewsRoot) {
    engine::Canvas* canvas =
        DefaultControls::CreateCanvas("MediationAdViews", VIEWS_SORTING_ORDER, transform());
    _viewsRoot = canvas->gameObject();
  }
  const bool banner = view.kind == AdKind::Banner;
  // The size of 1 by 1 is only a start; SyncViews gives the view its real rectangle when it is
  // first shown.
  engine::Button* b = DefaultControls::CreateButton(_viewsRoot->transform(),
                                                    "AdView_" + ViewKey(view.kind, view.adUnit), "", {1, 1});
  if (auto* img = b->GetComponent<engine::Image>()) {
    img->sprite = SpriteOr(banner ? "UI/Ads/BannerFrame" : "UI/Ads/MrecFrame");
    if (!img->sprite) img->SetColor(Color(0.98f, 0.9f, 0.55f, 1));
  }
  // Copied for the click handler: `view` refers to an element of _viewAds, which later syncs
  // overwrite.
  const AdKind kind = view.kind;
  const std::string unit = view.adUnit;
  b->onClick.Add([kind, unit] { Mediation::ClickView(kind, unit); });
  // The frame art carries its own "test ad" lettering; without it, a label says what the view is.
  if (!b->GetComponent<engine::Image>()->sprite) {
    // Left empty here; SyncViews fills in the format and network.
    engine::Text* t = DefaultControls::CreateText(b->transform(), "AdViewLabel", "", banner ? 26 : 34,
                                                  Color(0.2f, 0.2f, 0.25f), {1, 1});
    engine::RectTransform::Of(t)->Stretch(8, 4, 8, 4);
    t->raycastTarget = false;
  }
  return b->gameObject();
}

// Matches the built objects to the views Mediation reports: finds or builds each one, shows or
// hides it, places it if something moved, then destroys those no longer reported.
void MediationViews::SyncViews() {
  // A stamp for this pass. Each reported view receives it, so an entry with an older stamp at the
  // end is gone from Mediation.
  const uint64_t sync = ++_syncs;
  float scale = 0;
  Mediation::Views(_viewAds);
  // Slot j remembers which built view belonged to position j last time. While the order holds, the
  // view is found without building a key or searching the map.
  if (_slots.size() > _viewAds.size()) _slots.resize(_viewAds.size());
  for (size_t j = 0; j < _viewAds.size(); ++j) {
    const ViewAd& v = _viewAds[j];
    BuiltView* cached = j < _slots.size() && _slots[j].kind == v.kind && _slots[j].adUnit == v.adUnit
                            ? _slots[j].view
                            : nullptr;
    if (!cached) {
      // A frame allocates nothing here once the views are known.
      auto found = _views.find(ViewKey(v.kind, v.adUnit, _keyScratch));
      if (found == _views.end()) found = _views.emplace(_keyScratch, BuiltView{}).first;
      // Slots keep this pointer across passes, so _views must be a container whose elements stay
      // in place when others are added.
      cached = &found->second;
      if (j < _slots.size()) {
        _slots[j].kind = v.kind;
        _slots[j].adUnit = v.adUnit;
        _slots[j].view = cached;
      } else {
        _slots.push_back({v.kind, v.adUnit, cached});
      }
    }
    BuiltView& view = *cached;
    view.seen = sync;
    // Empty for a new entry and for a view destroyed from elsewhere; both are built and then
    // placed afresh.
    if (!view.go) {
      view.go = BuildView(v);
      view.placed = false;
    }
    engine::GameObject* go = view.go.get();
    if (!go) continue;
    const bool shown = v.visible && v.loaded;
    if (go->activeSelf() != shown) go->SetActive(shown);
    // A hidden view is not placed. If its rectangle changed meanwhile, the comparison below
    // notices when it is shown again.
    if (!shown) continue;
    // Worked out at most once per pass, and only if a view is shown. 0 can mean "not yet known"
    // because CanvasScale never returns it.
    if (scale == 0) scale = CanvasScale(_viewsRoot.get());
    if (view.placed && view.rect == v.rect && view.scale == scale && view.network == v.network) continue;
    // Screen pixels to the canvas's design pixels, anchored at the bottom left.
    auto* rt = engine::RectTransform::Of(go);
    // Anchors and pivot sit in the bottom-left corner because the rectangles have their origin
    // there.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    // With a scale of 2, a 640 by 100 rectangle at (220, 0) becomes 320 by 50 at (110, 0).
    rt->SetAnchoredPosition(Vector2{v.rect.x, v.rect.y} / scale);
    rt->SetSizeDelta(Vector2{v.rect.width, v.rect.height} / scale);
    // Found only on views built without frame art.
    if (auto* label = go->transform()->Find("AdViewLabel")) {
      auto* text = label->gameObject()->GetComponent<engine::Text>();
      const std::string line =
          fmt::format("Test {} · {}", v.kind == AdKind::Banner ? "banner" : "MREC", v.network);
      if (text && text->text() != line) text->SetText(line);
    }
    view.placed = true;
    view.rect = v.rect;
    view.scale = scale;
    view.network = v.network;
  }
  for (auto it = _views.begin(); it != _views.end();) {
    if (it->second.seen == sync) {
      ++it;
      continue;
    }
    if (auto* go = it->second.go.get()) engine::GameObject::Destroy(go);
    it = _views.erase(it);
    // Slots may point at the erased entry, so all are dropped; the next pass fills them again
    // through the map.
    _slots.clear();
  }
}

// ---- debugger

void MediationViews::SyncDebugger() {
  const bool shown = Mediation::IsDebuggerShown();
  // While this is set, Update comes here every frame. The first call after the debugger opens or
  // closes comes from the changed serial.
  _debuggerUp = shown;
  if (!shown) {
    // The panel is only hidden and is used again at the next opening.
    if (auto* d = _debugger.get()) d->SetActive(false);
    return;
  }
  if (!_debugger) {
    engine::Canvas* canvas =
        DefaultControls::CreateCanvas("MediationDebugger", DEBUGGER_SORTING_ORDER, transform());
    engine::Image* dim =
        DefaultControls::CreatePanel(canvas->transform(), "DebuggerBackdrop", Color(0, 0, 0, 0.7f));
    engine::Image* panel = DefaultControls::CreateImage(dim->transform(), "DebuggerPanel",
                                                        Color(0.97f, 0.97f, 1, 1), {1000, 1500});
    engine::Text* title =
        DefaultControls::CreateText(panel->transform(), "DebuggerTitle", "Mediation debugger", 54,
                                    Color(0.1f, 0.1f, 0.2f), {940, 90}, {0, 680});
    title->bold = true;
    title->raycastTarget = false;
    _debuggerText =
        DefaultControls::CreateText(panel->transform(), "DebuggerUnits", "", 30, Color(0.15f, 0.15f, 0.2f),
                                    {940, 1180}, {0, 0}, engine::TextAnchor::UpperLeft);
    _debuggerText->raycastTarget = false;
    engine::Button* close = DefaultControls::CreateButton(
        panel->transform(), CLOSE_DEBUGGER, "Close", {300, 100}, {0, -660}, Color(0.85f, 0.88f, 0.95f, 1));
    close->onClick.Add([] { Mediation::HideDebugger(); });
    _debugger = canvas->gameObject();
  }
  _debugger->SetActive(true);
  std::string body;
  const auto units = Mediation::Units();
  if (units.empty()) body = "No ad unit used yet.";
  for (const UnitStatus& u : units)
    body += fmt::format("{} {}\n  state: {} · last: {}\n  network: {} · revenue ${:.4f} ({} impressions)\n",
                        FormatName(u.kind), u.adUnit, u.state, u.lastResult.empty() ? "-" : u.lastResult,
                        u.network.empty() ? "-" : u.network, u.revenue, u.impressions);
  // The body is put together every frame, but the text is set only if it differs.
  if (auto* t = _debuggerText.get(); t && t->text() != body) t->SetText(body);
}

// Empty until the debugger was first shown; after it is hidden, this still gives the last text.
std::string MediationViews::DebuggerText() const {
  auto* t = _debuggerText.get();
  return t ? t->text() : "";
}

}  // namespace sandbox::mediation
