// soundgen: renders the music loops and sound effects described in tools/content/sounds/*.json
// into 16-bit mono WAV files under assets/Sounds/<folder>/<name>.wav.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Synth.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace soundgen;

namespace {

constexpr double kTau = 6.283185307179586;
constexpr double kPeak = 0.89;  // -1 dBFS: loud, never clipped

// One entry of a note or pattern string: a note name, chord degree or "r" for a rest, with its
// length in beats.
struct Token {
  std::string what;
  double beats;
};

// Splits on white space; a length after a colon overrides the default. "C5:0.5 r | G4" gives C5
// for 0.5 beats, then r and G4 for 1 each.
std::vector<Token> Tokens(const std::string& text, double defBeats = 1) {
  std::vector<Token> out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    if (tok == "|") continue;  // bar lines are only for reading
    auto colon = tok.find(':');
    if (colon == std::string::npos)
      out.push_back({tok, defBeats});
    else
      out.push_back({tok.substr(0, colon), std::stod(tok.substr(colon + 1))});
  }
  return out;
}

// Chord symbol -> root midi (octave 0 based) and its intervals.
struct Chord {
  // Semitones with C as 0, so A is 9; Degree adds the octave.
  int root;
  // Semitones from the root to the third: 3 for minor, 4 for major.
  int third;
};
// An "m" straight after the root means minor, and anything else there counts as major. "F#m" gives
// NoteMidi("F#0") - 12 = 6 with a third of 3.
Chord ParseChord(const std::string& s) {
  std::string rootName = s.substr(0, (s.size() > 1 && (s[1] == '#' || s[1] == 'b')) ? 2 : 1);
  bool minor = s.size() > rootName.size() && s[rootName.size()] == 'm';
  return {NoteMidi(rootName + "0") - 12, minor ? 3 : 4};
}

// Turns a chord degree into a midi number in the given octave. For Am in octave 3 the base is 9 +
// 48 = 57, so "3" is 60 and "5" is 64. "-5" is 52, the fifth of the chord placed below the root.
int Degree(const Chord& c, const std::string& d, int octave) {
  int base = c.root + 12 * (octave + 1);
  if (d == "R" || d == "1") return base;
  if (d == "3") return base + c.third;
  if (d == "5") return base + 7;
  if (d == "8") return base + 12;
  if (d == "10") return base + 12 + c.third;
  if (d == "12") return base + 19;
  if (d == "-5") return base - 5;
  throw std::runtime_error("unknown chord degree " + d);
}

// Renders each track into its own buffer, applies that track's filter and echo, sums the tracks,
// then finishes the mix as a seamless loop. The chord list sets the loop length at one chord per
// bar, whatever the tracks contain.
Buffer RenderMusic(const json& d) {
  int rate = d.value("rate", 22050);
  double bpm = d.at("bpm"), beat = 60.0 / bpm;
  int bpb = d.value("beatsPerBar", 4);
  std::vector<std::string> chords = d.at("chords");
  double barSec = beat * bpb;
  // Four chords at 120 bpm with 4 beats a bar last 8 s, or 176400 samples at 22050.
  size_t length = size_t(std::llround(barSec * chords.size() * rate));
  Buffer mix;
  // Shared by the tracks in order, so adding or moving a track that draws noise changes the noise
  // in those after it.
  Noise noise;
  for (const auto& tr : d.at("tracks")) {
    Buffer buf;
    std::string type = tr.at("type");
    double gain = tr.value("gain", 0.3);
    int octave = tr.value("octave", 3);
    if (type == "melody") {
      Instrument ins = InstrumentByName(tr.at("instrument"));
      double t = tr.value("startBeat", 0.0) * beat, legato = tr.value("legato", 0.9);
      // Legato shortens what sounds, not the step to the next note: at 0.9 a one-beat note is held
      // for 0.9 beats, and its release fills the gap. Rests only move time on.
      for (auto& tk : Tokens(tr.at("notes"))) {
        if (tk.what != "r")
          AddNote(buf, rate, ins, t, NoteHz(tk.what), tk.beats * beat * legato, gain, noise);
        t += tk.beats * beat;
      }
    } else if (type == "bass" || type == "arp") {
      Instrument ins = InstrumentByName(tr.at("instrument"));
      double step = tr.value("step", 1.0), legato = tr.value("legato", 0.85);
      // Needs at least one token and lengths that move time forward, because the loop below ends
      // only when t reaches the end of the bar.
      auto pattern = Tokens(tr.at("pattern"), step);
      for (size_t b = 0; b < chords.size(); ++b) {
        Chord c = ParseChord(chords[b]);
        // Each bar starts from its own computed time and the first token, so rounding does not
        // pile up across bars. The small margin stops a sum that falls a hair short of the bar
        // line from starting an extra note there.
        double t = b * barSec, end = (b + 1) * barSec - 1e-9;
        for (size_t k = 0; t < end; k = (k + 1) % pattern.size()) {
          const auto& tk = pattern[k];
          if (tk.what != "r")
            AddNote(buf, rate, ins, t, MidiHz(Degree(c, tk.what, octave)), tk.beats * beat * legato, gain,
                    noise);
          t += tk.beats * beat;
        }
      }
    } else if (type == "pad") {
      Instrument ins = InstrumentByName(tr.at("instrument"));
      for (size_t b = 0; b < chords.size(); ++b) {
        Chord c = ParseChord(chords[b]);
        for (const char* deg : {"R", "3", "5"})
          AddNote(buf, rate, ins, b * barSec, MidiHz(Degree(c, deg, octave)), barSec * 0.95, gain, noise);
      }
    } else if (type == "drums") {
      std::string fill = tr.value("fillBar", std::string());
      for (size_t b = 0; b < chords.size(); ++b) {
        // Bars count from 1 here: a fillBar of "4" marks the 4th, 8th and so on. The value is a
        // string in the JSON.
        bool isFill = !fill.empty() && (b + 1) % std::stoul(fill) == 0;
        for (const char* part : {"kick", "snare", "hat", "openhat", "clap"}) {
          // On a fill bar "snareFill" replaces "snare" if present; a part without a fill pattern
          // keeps its usual one.
          std::string key =
              isFill && tr.contains(std::string(part) + "Fill") ? std::string(part) + "Fill" : part;
          if (!tr.contains(key)) continue;
          std::string pat = tr[key];
          // A pattern is stretched over the bar whatever its length: in a 2 s bar, 16 characters
          // step by 0.125 s and 8 by 0.25 s.
          double stepSec = barSec / pat.size();
          for (size_t s = 0; s < pat.size(); ++s) {
            if (pat[s] == '.') continue;
            // X is a full hit, o a soft one at 0.45, and any other mark except the dot plays at
            // 0.75.
            double g = gain * (pat[s] == 'X' ? 1.0 : pat[s] == 'o' ? 0.45 : 0.75);
            double t = b * barSec + s * stepSec;
            std::string p = part;
            if (p == "kick")
              AddKick(buf, rate, t, g);
            else if (p == "snare")
              AddSnare(buf, rate, t, g, noise);
            else if (p == "hat")
              AddHat(buf, rate, t, g, noise, false);
            else if (p == "openhat")
              AddHat(buf, rate, t, g, noise, true);
            else
              AddClap(buf, rate, t, g, noise);
          }
        }
      }
    } else {
      throw std::runtime_error("unknown track type " + type);
    }
    if (tr.contains("lowpass")) LowPass(buf, rate, tr["lowpass"]);
    // Echo time is given in beats so it follows the tempo. Echo does not lengthen buf, so repeats
    // past the track's last sample are dropped.
    if (tr.contains("echo"))
      Echo(buf, rate, beat * tr["echo"][0].get<double>(), tr["echo"][1], tr["echo"][2]);
    if (buf.size() > mix.size()) mix.resize(buf.size(), 0.0f);
    for (size_t i = 0; i < buf.size(); ++i) mix[i] += buf[i];
  }
  // Must come before the reverb, which cannot grow the buffer. Anything beyond these 3 extra
  // seconds is cut.
  mix.resize(length + size_t(3 * rate), 0.0f);  // room for tails before they are folded back
  if (d.contains("reverb")) Reverb(mix, rate, d["reverb"][0], d["reverb"][1]);
  // Filtering before the fold lets the filter's response to the loop's end carry into the tail and
  // wrap with it. Levels are set last because folding adds samples together and can raise the
  // peak.
  DcBlock(mix, rate);
  WrapTail(mix, length);
  Normalise(mix, kPeak);
  return mix;
}

// ---- effects: a list of timed events

void AddSweep(Buffer& buf, int rate, double at, double f0, double f1, double dur, double gain,
              double wobble) {
  size_t start = size_t(at * rate), n = size_t(dur * rate);
  double ph = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate, u = t / dur;
    // The glide moves by equal ratios, so it sounds even in pitch, and arrives after 62.5% of the
    // duration. From 200 to 800 Hz it passes 400 Hz at u = 0.3125. Both ends must be above zero,
    // as they are divided and raised to a power.
    double f = f0 * std::pow(f1 / f0, std::min(1.0, u * 1.6)) * (1 + wobble * std::sin(kTau * 6 * t));
    ph += f / rate;
    double env = std::min(1.0, t / 0.004) * std::pow(1 - u, 2.2);
    double v = std::sin(kTau * ph) + 0.2 * std::sin(kTau * ph * 2);
    size_t k = start + i;
    if (k >= buf.size()) buf.resize(k + 1, 0.0f);
    buf[k] += float(v * env * gain);
  }
}

// A brass-like "wah" that glides between two pitches through a closing filter.
void AddWah(Buffer& buf, int rate, double at, double f0, double f1, double dur, double gain) {
  size_t start = size_t(at * rate), n = size_t(dur * rate);
  double ph = 0, lp = 0, lp2 = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate, u = t / dur;
    // The squared term holds near the first pitch and bends late: from 300 to 200 Hz, halfway
    // through is still 275.
    double f = f0 + (f1 - f0) * u * u;
    f *= 1 + 0.012 * std::sin(kTau * 5 * t) * u;
    ph = std::fmod(ph + f / rate, 1.0);
    double saw = 2 * ph - 1;
    // The filter opens to 0.30 at about 38% of the duration and is back to 0.05 by about 77%,
    // which shapes the vowel. Running it twice gives a steeper cut.
    double cutoff = 0.05 + 0.25 * std::sin(3.14159 * std::min(1.0, u * 1.3));
    lp += (saw - lp) * cutoff;
    lp2 += (lp - lp2) * cutoff;
    double env = std::min(1.0, t / 0.03) * std::min(1.0, (1 - u) / 0.15);
    size_t k = start + i;
    if (k >= buf.size()) buf.resize(k + 1, 0.0f);
    buf[k] += float(lp2 * env * gain);
  }
}

// A 50 ms tick whose pitch drops to 65% of hz. The noise dies far faster than the tone, so it is
// heard only as the initial tap.
void AddClick(Buffer& buf, int rate, double at, double hz, double gain, Noise& noise) {
  size_t start = size_t(at * rate), n = size_t(0.05 * rate);
  double ph = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double f = hz * (1 - 0.35 * t / 0.05);
    ph += f / rate;
    double v = std::sin(kTau * ph) * std::exp(-t * 70) + 0.25 * noise.Next() * std::exp(-t * 400);
    size_t k = start + i;
    if (k >= buf.size()) buf.resize(k + 1, 0.0f);
    buf[k] += float(v * gain);
  }
}

// Mixes timed events into one buffer, then trims and levels it. Events may come in any time order,
// but those using noise draw from one source in list order.
Buffer RenderSfx(const json& d) {
  int rate = d.value("rate", 44100);
  Buffer buf;
  Noise noise;
  // Varies the noise between effects while keeping each repeatable; a missing seed counts as 1.
  noise.state ^= uint32_t(d.value("seed", 1));
  for (const auto& e : d.at("events")) {
    std::string kind = e.at("kind");
    double at = e.value("at", 0.0), gain = e.value("gain", 0.5), dur = e.value("dur", 0.2);
    // Accepts a pitch as a note name or a plain number, so "A4" and 440 mean the same.
    auto hz = [&](const char* key) {
      return e.at(key).is_string() ? NoteHz(e.at(key)) : e.at(key).get<double>();
    };
    if (kind == "note")
      AddNote(buf, rate, InstrumentByName(e.at("instrument")), at, hz("note"), dur, gain, noise);
    else if (kind == "sweep")
      AddSweep(buf, rate, at, hz("from"), hz("to"), dur, gain, e.value("wobble", 0.0));
    else if (kind == "wah")
      AddWah(buf, rate, at, hz("from"), hz("to"), dur, gain);
    else if (kind == "click")
      AddClick(buf, rate, at, hz("hz"), gain, noise);
    else if (kind == "hat")
      AddHat(buf, rate, at, gain, noise, e.value("open", false));
    else if (kind == "kick")
      AddKick(buf, rate, at, gain);
    else if (kind == "snare")
      AddSnare(buf, rate, at, gain, noise);
    else
      throw std::runtime_error("unknown effect event " + kind);
  }
  if (d.contains("reverb")) {
    // Adds silence for the reverb to ring into; without it the tail would stop at the last event's
    // end.
    buf.resize(buf.size() + size_t(d.value("tail", 0.4) * rate), 0.0f);
    Reverb(buf, rate, d["reverb"][0], d["reverb"][1]);
  }
  DcBlock(buf, rate);
  // Scaling to 1 first makes the trim threshold relative to the loudest sample, so a quiet effect
  // is not cut short. The second scaling sets the final level, after the fade may have lowered the
  // peak.
  Normalise(buf, 1.0);
  TrimSilence(buf, rate, 0.002);
  FadeEdges(buf, rate, 0.0, 0.01);
  Normalise(buf, d.value("peak", kPeak));
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path content = "tools/content", out = "assets";
  bool clean = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A path flag without a value fails this test and ends up as an unknown argument with status
    // 2.
    if ((a == "--content" || a == "--out") && i + 1 < argc)
      (a == "--content" ? content : out) = argv[++i];
    else if (a == "--clean")
      clean = true;
    else if (a == "--help" || a == "-h") {
      std::puts(
          "usage: soundgen [--content DIR] [--out DIR] [--clean]\n"
          "  renders DIR/sounds/*.json (default tools/content) into OUT/Sounds (default assets);\n"
          "  --clean first deletes OUT/Sounds");
      return 0;
    } else {
      std::fprintf(stderr, "soundgen: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  try {
    if (clean) fs::remove_all(out / "Sounds");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(content / "sounds"))
      if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified, so sorting keeps the order of work and log lines the same
    // between runs.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::ifstream in(f);
      json d = json::parse(in);
      std::string type = d.at("type");
      // Any type other than "music" is rendered as an effect.
      Buffer buf = type == "music" ? RenderMusic(d) : RenderSfx(d);
      // The buffer carries no rate, so these defaults must match those in RenderMusic and
      // RenderSfx. A mismatch would play the file at the wrong speed and pitch.
      int rate = d.value("rate", type == "music" ? 22050 : 44100);
      fs::path file =
          out / "Sounds" / d.at("folder").get<std::string>() / (d.at("name").get<std::string>() + ".wav");
      WriteWav(buf, rate, file);
      std::printf("soundgen: %s (%.2f s)\n", file.c_str(), double(buf.size()) / rate);
    }
  } catch (const std::exception& e) {
    // The first failure stops the run; WAV files already written stay in place.
    std::fprintf(stderr, "soundgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
