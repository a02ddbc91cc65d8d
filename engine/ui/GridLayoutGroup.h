// Places the active children of a rectangle in a grid of equal cells, row by row from the top left
// (the content of the face lists). With fitHeight the rectangle's own height follows the rows, so a
// scroll view's content grows with its elements. The canvas applies every group in its layout pass.
#pragma once
#include "engine/ui/RectTransform.h"

namespace engine {

class GridLayoutGroup : public Component {
 public:
  Vector2 cellSize{100.f, 100.f};  // design pixels
  Vector2 spacing{0.f, 0.f};
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  int constraintCount = 0;         // columns; 0: as many as fit the width
  bool centerHorizontally = true;  // centre the columns in the width (else from the left)
  bool fitHeight = false;          // set the rectangle's height to the rows

  // Places the children now.
  void SetLayout();
  // Every enabled group on an active object, parents before children; false when there is none.
  static bool ApplyAll();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  // What the last placing read, as it left it: the frame pass places again only when some of it moved.
  struct Inputs {
    Vector2 cellSize, spacing;
    float padding[4] = {};
    int constraintCount = 0;
    bool centerHorizontally = false, fitHeight = false;
    uint64_t epoch = 0;     // the hierarchy's (children added, removed, reordered, switched on or off)
    uint64_t versions = 0;  // sum of the rects' layout versions (each only grows, so any change shows)
    Rect rect;
    bool operator==(const Inputs&) const = default;
  };
  [[nodiscard]] bool ReadInputs(Inputs& out) const;  // false: something cannot be summed (a pending write)
  Inputs _placed;
  bool _havePlaced = false;
};

}  // namespace engine
