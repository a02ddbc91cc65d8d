// The gameplay screen's presentation around the play: parts waiting for their turn are not drawn (each
// fades in as its step begins; a part that missed fades away where it stopped), the tray of the face's parts
// at the bottom (the one falling highlighted, placed ones marked right or wrong), the "part k of n" counter,
// the first-part hint, a short "Nice!"/"Miss" word where each part lands, and the win and lose panels. It
// only reads the controller and calls its public result operations; no rule of the play lives here. Depends
// on: game/GameplayController, engine UI and tweens.
#pragma once
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace game {

class GameplayController;

class GameplayHud : public engine::Component {
 public:
  // ---- set by the layout
  engine::Ref<GameplayController> _controller;
  engine::RectRef _tray;                        // the row of part tiles is built into it once play is set up
  engine::Ref<engine::Text> _partCounter;       // "PART 2 / 6"
  std::pair<int, int> _counterShown{-1, -1};    // the part and count it shows
  engine::Ref<engine::GameObject> _hint;        // shown while the first part falls
  engine::Ref<engine::GameObject> _targetArea;  // the score rectangle's mark, shown while a part falls
  engine::RectRef _feedbackLayer;               // full-screen; the landing words are made in it
  float designPixelsPerWorldUnit = 120.f;       // the main camera's scale on the design canvas

  // The tile of part i (for tests and tools), or nullptr.
  [[nodiscard]] engine::GameObject* Tile(int i) const;

 protected:
  void LateUpdate() override;

 private:
  struct TileRefs {
    engine::Ref<engine::GameObject> tile;
    engine::Ref<engine::Image> background, mark;
    engine::Ref<engine::Text> markText;
  };
  void BuildTray();
  void ShowEnteredParts();
  void ShowLanding(int step, bool correct);
  void FadeMissed(int step);
  std::vector<TileRefs> _tiles;
  bool _built = false;
  int _shownResults = 0;
  int _highlighted = -1;
  int _entered = 0;  // parts shown so far (a part waiting for its turn is not drawn)
};

// The win and lose panels: a dimmed overlay with the result card. Show(win) brings the overlay in and
// chooses the title, the buttons and the texts of the outcome; the timed steps that follow (the capture
// of the face, the progress and likes counters, the native-ad slot) are the layout's callback sequences.
class ResultPanel : public engine::Component {
 public:
  // ---- set by the layout
  engine::Ref<engine::GameObject> _overlay;  // everything of the result; inactive until shown
  engine::Ref<engine::CanvasGroup> _fade;    // the overlay's group (faded in)
  engine::Ref<engine::GameObject> _card;     // the panel (pops in)
  engine::Ref<engine::Text> _title;
  engine::Ref<engine::GameObject> _winGroup, _loseGroup;  // buttons and texts of each outcome

  void Show(bool win);
  [[nodiscard]] bool shown() const { return _shown; }

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  bool _shown = false;
};

}  // namespace game
