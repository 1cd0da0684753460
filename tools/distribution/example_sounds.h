#pragma once
// The example files' sounds: voices computed from formulas (additive tones, a plucked
// string, noise), rendered as unsigned 8-bit mono at kRate, the WAVE form, and the list of
// sample files the distribution carries.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace examples {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 11025;

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

using Voice = std::function<double(double t)>;  // -1 ... 1 at t seconds

// Unsigned 8-bit samples of `voice` for `seconds`, clipped.
std::vector<uint8_t> Render(const Voice& voice, double seconds);
// A mono 8-bit WAVE file of the samples at kRate.
std::vector<uint8_t> Wave(const std::vector<uint8_t>& pcm);
double Decay(double t, double per_second);
// Additive tones: harmonic n at amplitude amps[n-1], all decaying.
Voice Harmonics(double hz, std::vector<double> amps, double decay);
// -1 ... 1, the same sequence in every run.
double Noise();
// A plucked string by the Karplus-Strong rule, unsigned 8-bit.
std::vector<uint8_t> Pluck(double hz, double seconds);

struct Sample {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
};
std::vector<Sample> Samples();

}  // namespace examples
