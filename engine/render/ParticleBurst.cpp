/*
 * Emits, moves and draws short-lived particles kept in one vector. Play appends a batch, Update
 * ages and moves the particles and drops those past their lifetime, and Draw and GetBounds read
 * what is left. While the vector is empty, GetBounds returns false and the render system passes
 * over the object.
 */
#include "engine/render/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ProceduralSprites.h"
#include "engine/time/Time.h"

namespace engine {

void ParticleBurst::OnEnable() {
  // The base call puts this object in the list of enabled renderers; without it the burst would
  // run but not be drawn.
  Renderer::OnEnable();
  if (playOnEnable) Play();
}

void ParticleBurst::Play() {
  // The engine is kept between bursts: a later Play continues the same sequence, and changing seed
  // after the first one has no effect.
  if (!_rng)
    _rng.emplace(seed != 0 ? seed : static_cast<uint32_t>(0x9E3779B9u ^ (creationOrder() * 2654435761u)));
  std::mt19937& rng = *_rng;
  const Vector3 origin = transform()->position();
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  const float spread = std::clamp(spreadDegrees, 0.f, 360.f);
  for (int i = 0; i < count; ++i) {
    // A spread of 90 gives directions from 45 to 135 degrees, with straight up in the middle.
    const float dir = (90.f + (unit(rng) - 0.5f) * spread) * Mathf::Deg2Rad;
    const float speed = Mathf::LerpUnclamped(speedMin, speedMax, unit(rng));
    Particle p;
    p.position = {origin.x, origin.y};
    p.velocity = {std::cos(dir) * speed, std::sin(dir) * speed};
    p.age = 0;
    p.rotation = unit(rng) * 360.f;
    p.spin = (unit(rng) * 2.f - 1.f) * spinMax;
    _particles.push_back(p);
  }
}

void ParticleBurst::Update() {
  if (_particles.empty()) return;
  const float dt = unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  for (Particle& p : _particles) {
    p.age += dt;
    p.velocity.y += gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  std::erase_if(_particles, [this](const Particle& p) { return p.age >= lifetime; });
}

void ParticleBurst::Draw(RenderContext& ctx) {
  const std::shared_ptr<const Sprite> spr = sprite ? sprite : ProceduralSprites::DefaultParticle();
  if (!spr || !spr->texture()) return;
  const Rect r = spr->rect();
  const float longest = std::max(r.width, r.height);
  if (longest <= 0) return;
  for (const Particle& p : _particles) {
    const float t = lifetime > 0 ? p.age / lifetime : 1.f;
    const float size = Mathf::Lerp(startSize, endSize, t);
    // The longer side gets the full size: a 64 × 32 source at size 0.4 is drawn 0.4 × 0.2.
    ctx.DrawWorldQuad(spr->texture().get(), r, p.position,
                      {size * r.width / longest, size * r.height / longest}, spr->pivot(), p.rotation, false,
                      false, Lerp(startColor, endColor, t));
  }
}

bool ParticleBurst::GetBounds(Rect& bounds) const {
  if (_particles.empty()) return false;
  float x0 = _particles[0].position.x, x1 = x0, y0 = _particles[0].position.y, y1 = y0;
  for (const Particle& p : _particles) {
    x0 = std::min(x0, p.position.x);
    x1 = std::max(x1, p.position.x);
    y0 = std::min(y0, p.position.y);
    y1 = std::max(y1, p.position.y);
  }
  const float pad = std::max(startSize, endSize);  // covers a turned sprite's corners
  bounds = Rect(x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad);
  return true;
}

}  // namespace engine
