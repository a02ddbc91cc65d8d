// A small deterministic synthesiser: instruments, drums, a reverb and a WAV writer, enough for
// cheerful chiptune-like music loops and short effects. Same input, same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

using Buffer = std::vector<float>;

// A repeatable noise source (no global state, no time seed).
struct Noise {
  uint32_t state = 0x12345678u;
  float Next();  // uniform in [-1, 1)
};

double NoteHz(const std::string& name);  // "A4" = 440, "C#5", "Bb3"; throws on a bad name
double MidiHz(double midi);
int NoteMidi(const std::string& name);

enum class Instrument { Bell, Pluck, Lead, Bass, Pad, Marimba, Square, Chip };
Instrument InstrumentByName(const std::string& name);

// Adds one note into buf starting at sample `at`, lasting `dur` seconds (plus its release).
void AddNote(Buffer& buf, int rate, Instrument ins, double at, double hz, double dur, double gain,
             Noise& noise);
void AddKick(Buffer& buf, int rate, double at, double gain);
void AddSnare(Buffer& buf, int rate, double at, double gain, Noise& noise);
void AddHat(Buffer& buf, int rate, double at, double gain, Noise& noise, bool open = false);
void AddClap(Buffer& buf, int rate, double at, double gain, Noise& noise);

void Reverb(Buffer& buf, int rate, double mix, double room);  // small Schroeder room
void Echo(Buffer& buf, int rate, double seconds, double feedback, double mix);
void LowPass(Buffer& buf, int rate, double hz);
// Folds everything past `length` samples back onto the start, so a loop's tails continue across the seam.
void WrapTail(Buffer& buf, size_t length);
// Scales so the loudest sample sits at `peak` (linear); silence stays silence.
void Normalise(Buffer& buf, double peak);
void DcBlock(Buffer& buf, int rate);  // 20 Hz high-pass: no offset, no thump at the loop seam
// Cuts the tail below `threshold` (linear), keeping 10 ms after the last sound.
void TrimSilence(Buffer& buf, int rate, double threshold);
void FadeEdges(Buffer& buf, int rate, double inSec, double outSec);

void WriteWav(const Buffer& buf, int rate, const std::filesystem::path& file);

}  // namespace soundgen
