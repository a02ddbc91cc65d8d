// Animator controllers: named states, each a clip of keyframed tracks on the animated object or its
// children, loaded from JSON (the content tools write the same form):
//
//   {"default": "Idle",
//    "states": {"Idle": {"loop": true, "length": 2.0,
//                        "tracks": [{"path": "Part/Eye", "property": "position", "ease": "InOutSine",
//                                    "keys": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [0, 0.05]}]}]}}}
//
// path: child path from the animated object ("" = the object itself). property: position or scale
// ([x, y], local; position in world units), rotation ([degrees about z]) or alpha ([0..1], through the
// object's Tintable component). ease: how values move between two keys (default Linear). Keys are in
// time order. loop defaults to false; length defaults to the last key's time. default defaults to the
// first state.
#pragma once
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tween/Ease.h"

namespace engine {

enum class AnimProperty { Position, Scale, Rotation, Alpha };

struct AnimKey {
  float t = 0;               // seconds into the state
  std::array<float, 2> v{};  // [x, y]; rotation and alpha use v[0]
};

struct AnimTrack {
  std::string path;
  AnimProperty property = AnimProperty::Position;
  Ease ease = Ease::Linear;   // the tween engine's curves
  std::vector<AnimKey> keys;  // at least one, in time order

  // The value at time t: the first key's before it, the last key's after it, eased in between.
  [[nodiscard]] std::array<float, 2> Evaluate(float t) const;
};

struct AnimState {
  std::string name;
  bool loop = false;
  float length = 0;  // seconds
  std::vector<AnimTrack> tracks;
};

class AnimatorController {
 public:
  // Parses the JSON form; nullptr with an error line naming what is wrong.
  static std::shared_ptr<AnimatorController> FromJson(std::string_view text, std::string name = "controller");
  // Reads and parses a file (name = the file's stem); nullptr with an error line.
  static std::shared_ptr<AnimatorController> FromFile(const std::filesystem::path& path);

  [[nodiscard]] const std::string& name() const { return _name; }
  [[nodiscard]] const std::string& defaultState() const { return _default; }
  [[nodiscard]] const std::vector<AnimState>& states() const { return _states; }  // in file order
  // The state of that name, or nullptr.
  [[nodiscard]] const AnimState* FindState(std::string_view name) const;

 private:
  std::string _name;
  std::string _default;
  std::vector<AnimState> _states;
};

}  // namespace engine
