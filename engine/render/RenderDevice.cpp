#include "engine/render/RenderDevice.h"

namespace engine {

IntRect LetterboxRect(int outW, int outH, int aspectW, int aspectH) {
  if (outW <= 0 || outH <= 0 || aspectW <= 0 || aspectH <= 0)
    return {0, 0, std::max(0, outW), std::max(0, outH)};
  // Integer arithmetic, so a window of exactly the aspect gets the whole output.
  int w = outW, h = static_cast<int>(static_cast<int64_t>(outW) * aspectH / aspectW);
  if (h > outH) {
    h = outH;
    w = static_cast<int>(static_cast<int64_t>(outH) * aspectW / aspectH);
  }
  return {(outW - w) / 2, (outH - h) / 2, w, h};
}

}  // namespace engine
