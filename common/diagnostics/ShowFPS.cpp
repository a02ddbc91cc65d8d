/*
 * Draws the current frame rate as a red overlay label in debug builds and keeps frame statistics
 * for gameplay. DisplayFPS() comes first, since it creates the persistent object the static calls
 * work through, and OnBeginDraw() must precede the play-time, lowest and highest queries. Two
 * samplers run apart: the one from Start() feeds the label through LateUpdate(), the other is
 * replaced at each OnBeginDraw().
 */
#include "common/diagnostics/ShowFPS.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Statics.h"
#include "engine/render/Font.h"
#include "engine/render/RenderSystem.h"

namespace Zeltor::Api {

namespace {

engine::Ref<ShowFPS> theInstance;

std::vector<ShowFPS*>& Live() {
  static std::vector<ShowFPS*> live;
  return live;
}

}  // namespace

FACEDROP_ON_RESET(ShowFPS) {
  theInstance.Reset();
  Live().clear();
}

void ShowFPS::DisplayFPS() {
  engine::GameObject* go = engine::GameObject::Create("Show FPS");
  go->SetActive(true);
  engine::GameObject::DontDestroyOnLoad(go);
  theInstance = go->AddComponent<ShowFPS>();
}

ShowFPS* ShowFPS::instance() { return theInstance.get(); }

// Gives the static calls their instance; what is the calling method's name, used in the exception
// text.
ShowFPS& ShowFPS::Require(const char* what) {
  ShowFPS* s = theInstance.get();
  if (!s) throw std::logic_error(std::string("ShowFPS::") + what + ": call ShowFPS::DisplayFPS() first");
  return *s;
}

void ShowFPS::OnBeginDraw() {
  ShowFPS& s = Require("OnBeginDraw");
  s._counterInGame.emplace();
  // The previous gameplay sampler's routine goes on, unobserved, holding its own samples.
  s._fpsGameplay.emplace();
  s.StartCoroutine(s._fpsGameplay->GetFPS());
}

float ShowFPS::PlayTimeSec() {
  ShowFPS& s = Require("PlayTimeSec");
  if (!s._counterInGame) throw std::logic_error("ShowFPS::PlayTimeSec: call ShowFPS::OnBeginDraw() first");
  return s._counterInGame->GetTime();
}

int ShowFPS::LowestFps() {
  ShowFPS& s = Require("LowestFps");
  if (!s._fpsGameplay) throw std::logic_error("ShowFPS::LowestFps: call ShowFPS::OnBeginDraw() first");
  return s._fpsGameplay->LowestFps();
}

int ShowFPS::HighestFps() {
  ShowFPS& s = Require("HighestFps");
  if (!s._fpsGameplay) throw std::logic_error("ShowFPS::HighestFps: call ShowFPS::OnBeginDraw() first");
  return s._fpsGameplay->HighestFps();
}

int ShowFPS::CurrentFPS() { return Require("CurrentFPS")._currentFPS; }

void ShowFPS::Start() {
  _fpsInGame = FPSDevide();
  StartCoroutine(_fpsInGame.GetFPS());
}

void ShowFPS::LateUpdate() {
  // In other builds the sampler still runs, but _currentFPS is not updated, so CurrentFPS() does
  // not follow it.
  if (engine::Application::isDebugBuild()) _currentFPS = _fpsInGame.Fps();
}

void ShowFPS::OnEnable() {
  // The static initialiser runs once, so enabling again or a second instance does not register
  // DrawAll twice.
  static const bool registered = (engine::RenderSystem::RegisterOverlay(100, &ShowFPS::DrawAll), true);
  (void)registered;
  Live().push_back(this);
}

void ShowFPS::OnDisable() { std::erase(Live(), this); }

void ShowFPS::DrawAll(engine::RenderSystem& rs) {
  if (!engine::Application::isDebugBuild() || !rs.device().DrawsPixels()) return;
  for (ShowFPS* s : Live()) s->Draw(rs);
}

void ShowFPS::Draw(engine::RenderSystem& rs) {
  const std::string text = std::to_string(_currentFPS);
  // A steady 60 keeps its texture from frame to frame; a change to 59 rasterises anew.
  if (text != _labelText) {  // also when the font cannot be opened: one try per new text
    engine::TextRequest request;
    request.text = text;
    request.pixelSize = FontSize;
    request.bold = true;
    _label = engine::RasterizeText(request);
    _labelText = text;
  }
  if (!_label) return;
  engine::RenderDevice& dev = rs.device();
  const engine::IntRect clip{int(LabelRect.x), int(LabelRect.y), int(LabelRect.width), int(LabelRect.height)};
  dev.SetClip(&clip);
  engine::DrawQuad q;
  q.texture = _label.get();
  q.source = engine::Rect(0, 0, float(_label->width()), float(_label->height()));
  // Drawn at the texture's own size, not stretched to LabelRect; the clip cuts what sticks out.
  q.dest = engine::Rect(LabelRect.x, LabelRect.y, float(_label->width()), float(_label->height()));
  q.color = engine::Color(1, 0, 0, 1);
  dev.Draw(q);
  // Lifts the clip, which would otherwise still apply to later draws.
  dev.SetClip(nullptr);
}

}  // namespace Zeltor::Api
