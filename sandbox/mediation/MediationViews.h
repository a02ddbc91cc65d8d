// What the mediation stand-in shows on screen: the full-screen test ad over the whole game (a card naming
// the network and format, a countdown, a close button once it ends; a tap on the card is a click), the
// banners and medium rectangles where they were created at their measured size (a tap is a click), and
// the mediation debugger listing every ad unit (F10 in development builds). These are top-level canvases
// above every screen, not screens of the screen manager; the full-screen ad takes every tap while it is
// up.
//
// Install() puts the views in the current world once (kept across screen loads). With an interactive
// viewer (the window) the player closes full-screen ads; otherwise the simulated viewer does after the
// profile's view time, and the views only show what happens.
// Depends on: engine (ui, render, input, resources), sandbox/mediation/Mediation.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "sandbox/mediation/Mediation.h"

namespace engine {
class Text;
}

namespace sandbox::mediation {

class MediationViews : public engine::Component {
 public:
  static constexpr int VIEWS_SORTING_ORDER = 32000;
  static constexpr int FULLSCREEN_SORTING_ORDER = 32100;
  static constexpr int DEBUGGER_SORTING_ORDER = 32200;

  // The views of the current world (created once, kept across screen loads); sets the viewer mode.
  static MediationViews* Install(bool interactive);

  // Object names the scripts and tests press or look for.
  static constexpr const char* CLOSE_BUTTON = "CloseAd";
  static constexpr const char* AD_CARD = "AdCard";
  static constexpr const char* CLOSE_DEBUGGER = "CloseDebugger";

  // The debugger's text as last shown (tests).
  [[nodiscard]] std::string DebuggerText() const;

 protected:
  void Update() override;

 private:
  void SyncFullscreen();
  void ShowCountdown();
  void SyncViews();
  void SyncDebugger();
  void BuildFullscreen(const FullscreenAd& ad);
  engine::GameObject* BuildView(const ViewAd& view);

  engine::Ref<engine::GameObject> _fullscreenRoot;
  engine::Ref<engine::GameObject> _fullscreen;
  struct ShownAd {
    AdKind kind;
    std::string adUnit;
    double displayedAt;
  };
  std::optional<ShownAd> _fullscreenShown;              // which ad the built view shows
  std::optional<FullscreenAd> _fullscreenAd;            // the mediation's full-screen ad at the last sync
  std::optional<std::pair<int, bool>> _countdownShown;  // seconds left and reward granted, last written
  // What the last sync saw: Mediation::ViewerSerial() and the screen size.
  bool _synced = false;
  uint64_t _serial = 0;
  int _screenWidth = 0, _screenHeight = 0;
  bool _debuggerUp = false;  // shown at the last sync of the debugger
  engine::Ref<engine::Text> _countdown;
  engine::Ref<engine::GameObject> _closeButton;
  engine::Ref<engine::GameObject> _viewsRoot;
  // A built banner or MREC view and what was last applied to it: views are placed again only when the
  // mediation's layout or the screen changes, not every frame.
  struct BuiltView {
    engine::Ref<engine::GameObject> go;
    bool placed = false;
    engine::Rect rect;
    float scale = 0;
    std::string network;
    uint64_t seen = 0;
  };
  std::map<std::string, BuiltView> _views;
  std::vector<ViewAd> _viewAds;  // the mediation's views, refilled each frame
  std::string _keyScratch;
  // The entry each position of _viewAds found last frame: the list rarely changes, so the lookup by key is
  // skipped while a position still names the same view. Cleared when an entry goes.
  struct ViewSlot {
    AdKind kind;
    std::string adUnit;
    BuiltView* view;
  };
  std::vector<ViewSlot> _slots;
  uint64_t _syncs = 0;
  engine::Ref<engine::GameObject> _debugger;
  engine::Ref<engine::Text> _debuggerText;
};

}  // namespace sandbox::mediation
