// How a tween step joins the animation of its component.
#pragma once

namespace Zeltor::Twindle {

enum class TweenLink {
  Appear = 0,  // appended after what is already there
  Join = 1,    // runs together with the previously added step
  Await = 2,   // contributes only a pause of its duration
};

}  // namespace Zeltor::Twindle
