/*
 * Builds sound by adding voices into a shared mono float buffer, then shaping the whole buffer in
 * place and storing it as 16-bit PCM. Notes and drums turn a start time in seconds into a sample
 * index and mix on top of what is there, growing the buffer when needed. The effects work on the
 * buffer at its current length, so room for a reverb or echo tail must be added before they run.
 * Noise is passed in by the caller and advances with each draw, so the order of calls affects the
 * result.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace soundgen {

namespace {
constexpr double kTau = 6.283185307179586;

// Adds rather than overwrites, so voices may overlap freely. Writing past the end grows the buffer
// and fills the gap with silence.
void Put(Buffer& buf, size_t i, double v) {
  if (i >= buf.size()) buf.resize(i + 1, 0.0f);
  buf[i] += float(v);
}

// Correction that rounds off a waveform's jump within one sample step on either side of the phase
// wrap, which reduces aliasing. It runs from -1 at t = 0 to 0 at t = dt, and climbs to 1 as t
// nears 1. A raw saw at phase 0 is -1, so subtracting this gives 0, the middle of the jump.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// Band-limited saw and square from a phase in [0, 1).
double Saw(double ph, double dt) { return 2 * ph - 1 - PolyBlep(ph, dt); }
// The rising edge sits at phase 0 and the falling edge at pw, so the second correction uses a
// phase shifted to be 0 there. With pw = 0.25 the raw mean is -0.5; removing it leaves levels of
// 1.5 and -0.5.
double Square(double ph, double dt, double pw = 0.5) {
  double v = ph < pw ? 1 : -1;
  v += PolyBlep(ph, dt);
  v -= PolyBlep(std::fmod(ph + 1 - pw, 1.0), dt);
  return v - (2 * pw - 1);  // a narrow pulse has a DC offset of its own
}
double Triangle(double ph) { return 1 - 4 * std::abs(ph - 0.5); }

// Attack, decay and sustain level by time, then a linear release of r seconds once t passes dur.
// The release multiplies whatever stage is current, so a note shorter than its attack and decay
// still fades without a jump. With a = 0.01, d = 0.12, s = 0.7, t = 0.07 gives 1 - 0.3 * 0.5 =
// 0.85. The times a, d and r must be above zero.
double Env(double t, double a, double d, double s, double dur, double r) {
  double v;
  if (t < a)
    v = t / a;
  else if (t < a + d)
    v = 1 - (1 - s) * (t - a) / d;
  else
    v = s;
  if (t > dur) {
    double k = 1 - (t - dur) / r;
    v *= std::max(0.0, k);
  }
  return v;
}
}  // namespace

float Noise::Next() {
  // The unsigned state wraps by design. The shift drops the weaker low bits and leaves 24, which
  // divide into [0, 2) before the shift down to [-1, 1).
  state = state * 1664525u + 1013904223u;
  return float((state >> 8) * (1.0 / 8388608.0) - 1.0);
}

// Middle octaves follow A4 = 69: "C#5" gives 12 * 6 + 0 + 1 = 73. The letter may be in either
// case, but a flat must be a lower-case b. A missing octave makes stoi throw.
int NoteMidi(const std::string& name) {
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2) throw std::runtime_error("bad note " + name);
  char l = char(std::toupper(name[0]));
  if (l < 'A' || l > 'G') throw std::runtime_error("bad note " + name);
  int semis = base[l - 'A'];
  size_t i = 1;
  if (name[i] == '#') {
    ++semis;
    ++i;
  } else if (name[i] == 'b') {
    --semis;
    ++i;
  }
  int octave = std::stoi(name.substr(i));
  return 12 * (octave + 1) + semis;
}

double MidiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }
double NoteHz(const std::string& name) { return MidiHz(NoteMidi(name)); }

Instrument InstrumentByName(const std::string& n) {
  if (n == "bell") return Instrument::Bell;
  if (n == "pluck") return Instrument::Pluck;
  if (n == "lead") return Instrument::Lead;
  if (n == "bass") return Instrument::Bass;
  if (n == "pad") return Instrument::Pad;
  if (n == "marimba") return Instrument::Marimba;
  if (n == "square") return Instrument::Square;
  if (n == "chip") return Instrument::Chip;
  throw std::runtime_error("unknown instrument " + n);
}

// `at` is in seconds here: 0.5 at a rate of 22050 starts at sample 11025.
void AddNote(Buffer& buf, int rate, Instrument ins, double at, double hz, double dur, double gain,
             Noise& noise) {
  size_t start = size_t(at * rate);
  double dt = hz / rate;
  // The release extends the note beyond dur, so a 0.5 s bell occupies 1.7 s. Bell and marimba
  // never use it as a fade; they decay on their own and it only gives them time to ring.
  double release = 0.08, total = dur;
  switch (ins) {
    case Instrument::Bell:
      release = 1.2;
      break;
    case Instrument::Marimba:
      release = 0.5;
      break;
    case Instrument::Pluck:
      release = 0.35;
      break;
    case Instrument::Pad:
      release = 0.6;
      break;
    case Instrument::Bass:
      release = 0.06;
      break;
    default:
      release = 0.07;
      break;
  }
  size_t n = size_t((total + release) * rate);
  if (ins == Instrument::Pluck) {
    // Karplus-Strong: a burst of noise circulating through a softened delay line.
    size_t period = std::max<size_t>(2, size_t(std::round(rate / hz)));
    // One period of noise sets the pitch: 440 Hz at 22050 gives 50 samples. Rounding to whole
    // samples makes high notes slightly off pitch.
    std::vector<double> line(period);
    for (auto& v : line) v = noise.Next();
    double prev = 0;
    for (size_t i = 0; i < n; ++i) {
      size_t k = i % period;
      double cur = line[k];
      // Averaging neighbours wears down high harmonics faster than low ones, and 0.996 makes the
      // whole string die away.
      double next = 0.5 * (cur + line[(k + 1) % period]) * 0.996;
      line[k] = next;
      double t = double(i) / rate;
      double env = t > dur ? std::max(0.0, 1 - (t - dur) / release) : 1;
      double out = 0.5 * (cur + prev);  // gentle low-pass for a rounder tone
      prev = cur;
      Put(buf, start + i, out * env * gain);
    }
    return;
  }
  // Phases count cycles, not radians, and stay in [0, 1) because the saw and square corrections
  // depend on it.
  double ph = 0, ph2 = 0, ph3 = 0, lp = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate, v = 0;
    switch (ins) {
      case Instrument::Bell: {
        // Two-operator FM with a decaying index: bright strike, soft ring.
        double idx = 2.2 * std::exp(-t * 7);
        double mod = std::sin(kTau * ph2) * idx;
        v = std::sin(kTau * ph + mod) * std::exp(-t * 2.2) +
            0.25 * std::sin(kTau * ph * 2) * std::exp(-t * 5);
        v *= std::min(1.0, t / 0.004);
        ph2 = std::fmod(ph2 + dt * 3.5, 1.0);
        break;
      }
      case Instrument::Marimba: {
        v = std::sin(kTau * ph) * std::exp(-t * 6) + 0.35 * std::sin(kTau * ph * 4) * std::exp(-t * 20);
        v *= std::min(1.0, t / 0.003);
        break;
      }
      case Instrument::Lead: {
        double vib = 1 + 0.004 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.25);
        double s = 0.6 * Square(ph, dt, 0.5) + 0.4 * Saw(ph2, dt);
        // The smoothing factor is per sample, so the same instrument sounds brighter at a higher
        // rate.
        lp += (s - lp) * 0.22;
        v = lp * Env(t, 0.01, 0.12, 0.7, dur, release);
        ph2 = std::fmod(ph2 + dt * 1.003 * vib, 1.0);
        ph = std::fmod(ph + dt * vib, 1.0) - dt;  // the common advance below adds dt back
        break;
      }
      case Instrument::Square: {
        double s = Square(ph, dt, 0.25);
        lp += (s - lp) * 0.3;
        v = lp * Env(t, 0.005, 0.08, 0.6, dur, release);
        break;
      }
      case Instrument::Chip: {
        v = Triangle(ph) * Env(t, 0.003, 0.05, 0.8, dur, release);
        break;
      }
      case Instrument::Bass: {
        v = (0.7 * Triangle(ph) + 0.5 * std::sin(kTau * ph3)) * Env(t, 0.005, 0.15, 0.75, dur, release);
        ph3 = std::fmod(ph3 + dt * 0.5, 1.0);
        break;
      }
      case Instrument::Pad: {
        double s = Saw(ph, dt) + Saw(ph2, dt * 1.006) + 0.5 * Saw(ph3, dt * 0.497);
        lp += (s - lp) * 0.06;
        // The three saws can add up to about 2.5, and 0.4 brings that back to 1.
        v = lp * 0.4 * Env(t, 0.25, 0.3, 0.8, dur, release);
        ph2 = std::fmod(ph2 + dt * 1.006, 1.0);
        ph3 = std::fmod(ph3 + dt * 0.497, 1.0);
        break;
      }
      default:
        break;
    }
    ph = std::fmod(ph + dt, 1.0);
    // Fmod keeps the sign of its argument, so rounding in the lead's subtract-and-add could leave
    // a phase just below zero.
    if (ph < 0) ph += 1;
    Put(buf, start + i, v * gain);
  }
}

void AddKick(Buffer& buf, int rate, double at, double gain) {
  size_t start = size_t(at * rate), n = size_t(0.35 * rate);
  double ph = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double f = 48 + 110 * std::exp(-t * 28);
    // Pitch falls from 158 Hz towards 48, so phase is summed step by step; multiplying a changing
    // frequency by t would give the wrong pitch.
    ph += f / rate;
    double v = std::sin(kTau * ph) * std::exp(-t * 9) + 0.3 * std::exp(-t * 200);
    Put(buf, start + i, v * gain);
  }
}

void AddSnare(Buffer& buf, int rate, double at, double gain, Noise& noise) {
  size_t start = size_t(at * rate), n = size_t(0.22 * rate);
  double lp = 0, hpPrev = 0, hp = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double x = noise.Next();
    lp += (x - lp) * 0.5;
    hp = 0.85 * (hp + lp - hpPrev);
    hpPrev = lp;
    double v = hp * std::exp(-t * 18) * 0.9 + std::sin(kTau * 185 * t) * std::exp(-t * 30) * 0.5;
    Put(buf, start + i, v * gain);
  }
}

void AddHat(Buffer& buf, int rate, double at, double gain, Noise& noise, bool open) {
  size_t start = size_t(at * rate), n = size_t((open ? 0.25 : 0.06) * rate);
  double prev = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double x = noise.Next();
    double hp = x - prev;  // crude high-pass: hats live at the top
    prev = x;
    Put(buf, start + i, hp * std::exp(-t * (open ? 14 : 60)) * gain * 0.5);
  }
}

// Three snares 12 ms apart, the last twice as loud, blur into one clap.
void AddClap(Buffer& buf, int rate, double at, double gain, Noise& noise) {
  for (int k = 0; k < 3; ++k) AddSnare(buf, rate, at + k * 0.012, gain * (k == 2 ? 0.8 : 0.4), noise);
}

// Four parallel damped combs feed two short delays in series. The length stays fixed, so the tail
// is cut at the end of buf. Keep room below 1 or the feedback may grow, and rate high enough that
// each delay is at least one sample.
void Reverb(Buffer& buf, int rate, double mix, double room) {
  const double combMs[4] = {29.7, 37.1, 41.1, 43.7};
  const double apMs[2] = {5.0, 1.7};
  size_t n = buf.size();
  Buffer wet(n, 0.0f);
  for (double ms : combMs) {
    size_t d = size_t(ms * 0.001 * rate);
    std::vector<double> line(d, 0.0);
    double lp = 0;
    for (size_t i = 0; i < n; ++i) {
      double y = line[i % d];
      lp += (y - lp) * 0.45;
      line[i % d] = buf[i] + lp * room;
      wet[i] += float(y * 0.25);
    }
  }
  for (double ms : apMs) {
    size_t d = size_t(ms * 0.001 * rate);
    std::vector<double> line(d, 0.0);
    for (size_t i = 0; i < n; ++i) {
      double x = wet[i], y = line[i % d];
      double out = -x * 0.5 + y;
      line[i % d] = x + y * 0.5;
      wet[i] = float(out);
    }
  }
  for (size_t i = 0; i < n; ++i) buf[i] = float(buf[i] * (1 - mix * 0.5) + wet[i] * mix);
}

void Echo(Buffer& buf, int rate, double seconds, double feedback, double mix) {
  size_t d = size_t(seconds * rate);
  if (d == 0) return;
  Buffer wet(buf.size(), 0.0f);
  // Reading wet as well as buf makes repeats feed on themselves: feedback 0.5 with mix 0.4 gives
  // echoes of 0.2, then 0.1.
  for (size_t i = d; i < buf.size(); ++i) wet[i] = float((buf[i - d] + wet[i - d]) * feedback);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] += float(wet[i] * mix);
}

void LowPass(Buffer& buf, int rate, double hz) {
  double a = 1 - std::exp(-kTau * hz / rate), y = 0;
  for (auto& v : buf) {
    y += (v - y) * a;
    v = float(y);
  }
}

void WrapTail(Buffer& buf, size_t length) {
  if (buf.size() <= length) {
    buf.resize(length, 0.0f);
    return;
  }
  // The modulo lets a tail longer than the loop wrap repeatedly: with length 100, sample 230 lands
  // on 30.
  for (size_t i = length; i < buf.size(); ++i) buf[(i - length) % length] += buf[i];
  buf.resize(length);
}

void DcBlock(Buffer& buf, int rate) {
  double r = 1 - kTau * 20.0 / rate, x1 = 0, y1 = 0;
  for (auto& v : buf) {
    double y = v - x1 + r * y1;
    x1 = v;
    y1 = y;
    v = float(y);
  }
}

void TrimSilence(Buffer& buf, int rate, double threshold) {
  size_t last = 0;
  for (size_t i = 0; i < buf.size(); ++i)
    if (std::abs(buf[i]) > threshold) last = i;
  // A buffer with nothing above the threshold keeps its first sample plus 10 ms, or less if it is
  // shorter; an empty one stays empty.
  buf.resize(std::min(buf.size(), last + 1 + size_t(0.01 * rate)));
}

void Normalise(Buffer& buf, double peak) {
  double m = 0;
  for (float v : buf) m = std::max(m, double(std::abs(v)));
  if (m <= 0) return;
  double k = peak / m;
  for (auto& v : buf) v = float(v * k);
}

void FadeEdges(Buffer& buf, int rate, double inSec, double outSec) {
  size_t a = size_t(inSec * rate), b = size_t(outSec * rate);
  for (size_t i = 0; i < a && i < buf.size(); ++i) buf[i] *= float(double(i) / a);
  // Counts back from the end, so the final sample becomes exactly zero. A zero duration skips its
  // loop and so never divides by zero.
  for (size_t i = 0; i < b && i < buf.size(); ++i) buf[buf.size() - 1 - i] *= float(double(i) / b);
}

void WriteWav(const Buffer& buf, int rate, const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](uint16_t v) {
    out.put(char(v & 0xff));
    out.put(char(v >> 8));
  };
  uint32_t dataBytes = uint32_t(buf.size() * 2);
  out.write("RIFF", 4);
  // RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(uint32_t(rate));
  u32(uint32_t(rate * 2));
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (float v : buf) {
    double c = std::clamp(double(v), -1.0, 1.0);
    // Going through int16_t keeps the two's complement bits: -1.0 becomes -32767, stored as
    // 0x8001.
    u16(uint16_t(int16_t(std::lround(c * 32767))));
  }
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace soundgen
