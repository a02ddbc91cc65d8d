/*
 * Supplies the property access behind the transform steps: PropertyStep's getter and setter
 * lambdas call the static Get and Set here with a target they have just checked. The functions
 * keep no state, so each Set works on the transform as it is at that moment. MovetoTarget, whose
 * values are other transforms, builds its tween itself at the end.
 */
#include "common/tween/TwindleSteps.h"

namespace Zeltor::Twindle {

using engine::Transform;
using engine::Vector3;

Vector3 WorldEuler(const Transform& t) { return {t.localEulerAngles.x, t.localEulerAngles.y, t.rotationZ()}; }

// Must mirror WorldEuler's mix of local x and y with world z, or writing back a value just read
// would turn the object. Writing localEulerAngles.z directly would leave out the parent's turn.
void SetWorldEuler(Transform& t, Vector3 degrees) {
  t.localEulerAngles.x = degrees.x;
  t.localEulerAngles.y = degrees.y;
  t.SetRotationZ(degrees.z);
}

Vector3 TransfromDoMoveTween::Get(Transform& t) { return t.position(); }
void TransfromDoMoveTween::Set(Transform& t, Vector3 v) { t.SetPosition(v); }
float TransfromDoMoveXTween::Get(Transform& t) { return t.position().x; }
// The position is read again on each write, so y and z keep what other tweens give them meanwhile:
// at (1, 2, 3), v = 5 gives (5, 2, 3).
void TransfromDoMoveXTween::Set(Transform& t, float v) {
  Vector3 p = t.position();
  p.x = v;
  t.SetPosition(p);
}
float TransfromDoMoveYTween::Get(Transform& t) { return t.position().y; }
void TransfromDoMoveYTween::Set(Transform& t, float v) {
  Vector3 p = t.position();
  p.y = v;
  t.SetPosition(p);
}
float TransfromDoMoveZTween::Get(Transform& t) { return t.position().z; }
void TransfromDoMoveZTween::Set(Transform& t, float v) {
  Vector3 p = t.position();
  p.z = v;
  t.SetPosition(p);
}

Vector3 TransfromDoLocalMoveTween::Get(Transform& t) { return t.localPosition; }
void TransfromDoLocalMoveTween::Set(Transform& t, Vector3 v) { t.localPosition = v; }
float TransfromDoLocalMoveXTween::Get(Transform& t) { return t.localPosition.x; }
void TransfromDoLocalMoveXTween::Set(Transform& t, float v) { t.localPosition.x = v; }
// The word order differs from the X and Z classes, and the macro makes the class name the layout's
// type name, so renaming it would break layouts.
float TransfromLocalDoMoveYTween::Get(Transform& t) { return t.localPosition.y; }
void TransfromLocalDoMoveYTween::Set(Transform& t, float v) { t.localPosition.y = v; }
float TransfromDoLocalMoveZTween::Get(Transform& t) { return t.localPosition.z; }
void TransfromDoLocalMoveZTween::Set(Transform& t, float v) { t.localPosition.z = v; }

Vector3 TransformDORotateTween::Get(Transform& t) { return WorldEuler(t); }
// The angles may lie outside 0..360: going from 350 to 10 the short way adds 20 and ends by
// writing 370.
void TransformDORotateTween::Set(Transform& t, Vector3 v) { SetWorldEuler(t, v); }
Quaternion TransformDORotateQuaternionTween::Get(Transform& t) { return Quaternion::Euler(WorldEuler(t)); }
// One rotation has several Euler triples, so the angles written need not be those a layout gave.
void TransformDORotateQuaternionTween::Set(Transform& t, Quaternion q) { SetWorldEuler(t, q.eulerAngles()); }
Vector3 TransformDOLocalRotateTween::Get(Transform& t) { return t.localEulerAngles; }
void TransformDOLocalRotateTween::Set(Transform& t, Vector3 v) { t.localEulerAngles = v; }
Quaternion TransformDOLocalRotateQuaternionTween::Get(Transform& t) {
  return Quaternion::Euler(t.localEulerAngles);
}
void TransformDOLocalRotateQuaternionTween::Set(Transform& t, Quaternion q) {
  t.localEulerAngles = q.eulerAngles();
}

Vector3 TransfromDoScaleTween::Get(Transform& t) { return t.localScale; }
void TransfromDoScaleTween::Set(Transform& t, Vector3 v) { t.localScale = v; }
float TransfromDoScaleXTween::Get(Transform& t) { return t.localScale.x; }
void TransfromDoScaleXTween::Set(Transform& t, float v) { t.localScale.x = v; }
float TransfromDoScaleYTween::Get(Transform& t) { return t.localScale.y; }
void TransfromDoScaleYTween::Set(Transform& t, float v) { t.localScale.y = v; }
float TransfromDoScaleZTween::Get(Transform& t) { return t.localScale.z; }
void TransfromDoScaleZTween::Set(Transform& t, float v) { t.localScale.z = v; }

engine::Tween MovetoTarget::Play() {
  Transform* target = RequireTarget();
  if (!target) return {};
  Transform* end = _endValue.get();
  if (!end) {
    engine::Log::Warning("Twindle: MovetoTarget has no end transform; it builds no tween");
    return {};
  }
  // The lambdas hold a weak reference, not the raw pointer, because the tween can outlive its
  // target.
  TargetRef<Transform> ref(target);
  auto t = engine::Tweens::To<Vector3>(
      [ref] {
        Transform* x = ref.get();
        return x ? x->position() : Vector3{};
      },
      [ref](Vector3 v) {
        if (Transform* x = ref.get()) x->SetPosition(v);
      },
      end->position(), _duration);
  // Unlike a missing end, a missing start is no error, and no warning is logged.
  if (Transform* start = _startValue.get()) t.From(start->position(), true);
  Configure(t);
  return t;
}

}  // namespace Zeltor::Twindle
