/*
 * Each sound is either a function of time that Render samples at kRate or a noise-filled ring that
 * Pluck plays, and both give unsigned bytes centred on 128. The .wav entries then pass through
 * Wave for a header, while the .sam entries stay bare samples. Samples() hands out names with
 * closures, so no sound is computed until make is called. Noise draws on one state shared by the
 * whole program, so the bytes of noisy and plucked sounds depend on the order in which the makers
 * run.
 */
#include "tools/distribution/example_sounds.h"

#include <algorithm>
#include <cmath>

namespace examples {

// Calls the voice once per frame in rising time order, which voices that keep state between calls
// rely on. The frame count is cut to a whole number: 0.5 s gives 5512 frames.
std::vector<uint8_t> Render(const Voice& voice, double seconds) {
  std::vector<uint8_t> pcm;
  const int frames = static_cast<int>(seconds * kRate);
  for (int i = 0; i < frames; ++i) {
    const double v = std::clamp(voice(static_cast<double>(i) / kRate), -1.0, 1.0);
    // Silence becomes 128, a full 1 becomes 255 and -1 becomes 1, so 0 is never produced.
    pcm.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
  }
  return pcm;
}

std::vector<uint8_t> Wave(const std::vector<uint8_t>& pcm) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data chunk's header make 36, plus the samples.
  Put32(b, static_cast<uint32_t>(36 + pcm.size()));
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, kRate);
  // Bytes per second equal the sample rate because a mono 8-bit frame is one byte.
  Put32(b, kRate);
  Put16(b, 1);
  Put16(b, 8);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  Put32(b, static_cast<uint32_t>(pcm.size()));
  b.insert(b.end(), pcm.begin(), pcm.end());
  return b;
}

// The level falls to about 0.37 after 1/per_second seconds.
double Decay(double t, double per_second) {
  return std::exp(-t * per_second);
}

// Additive tones: harmonic n at amplitude amps[n-1], all decaying.
Voice Harmonics(double hz, std::vector<double> amps, double decay) {
  // Captures by value, since the voice outlives this call and its amps.
  return [=](double t) {
    double v = 0;
    for (size_t n = 0; n < amps.size(); ++n) v += amps[n] * std::sin(2 * kPi * hz * (n + 1) * t);
    // The last factor fades in over the first 5 ms, so the tone starts without a click. Amplitudes
    // are not normalised: the piano's add up to 1.93, and Render clips what passes 1.
    return v * Decay(t, decay) * std::min(1.0, t * 200);
  };
}

namespace {
uint32_t noise_state = 12345;
}  // namespace

// Steps a linear congruential generator, relying on unsigned wrap-around. It takes bits 16 to 30
// because the low bits repeat after short periods.
double Noise() {
  noise_state = noise_state * 1103515245u + 12345u;
  return ((noise_state >> 16) & 0x7FFF) / 16384.0 - 1.0;
}

// A plucked string by the Karplus-Strong rule.
std::vector<uint8_t> Pluck(double hz, double seconds) {
  // The ring holds one period in whole samples: 164.81 Hz gives 66. hz must not exceed kRate, or
  // the period is 0 and the modulo below divides by zero.
  const int period = static_cast<int>(kRate / hz);
  std::vector<double> ring(static_cast<size_t>(period));
  for (double& v : ring) v = Noise() * 0.8;
  std::vector<uint8_t> pcm;
  for (int i = 0; i < static_cast<int>(seconds * kRate); ++i) {
    const size_t at = static_cast<size_t>(i % period);
    // Averaging neighbours dulls the high harmonics first, and 0.498 instead of 0.5 makes the
    // whole string die away. The old value is output before its slot is replaced.
    const double next = 0.498 * (ring[at] + ring[(at + 1) % ring.size()]);
    pcm.push_back(static_cast<uint8_t>(std::lround(128 + std::clamp(ring[at], -1.0, 1.0) * 127)));
    ring[at] = next;
  }
  return pcm;
}

std::vector<Sample> Samples() {
  // Both lambdas copy, so each maker owns its voice and length after Samples() returns.
  auto wave = [](Voice v, double s) { return [=] { return Wave(Render(v, s)); }; };
  return {
      {"piano.wav", wave(Harmonics(261.63, {1, 0.5, 0.25, 0.12, 0.06}, 2.5), 2.0)},
      {"organ.wav", wave(Harmonics(220, {0.6, 0.4, 0.3, 0, 0.2, 0, 0, 0.1}, 0.2), 1.5)},
      {"bell.wav", wave(
                       [](double t) {
                         return (0.6 * std::sin(2 * kPi * 523.25 * t) +
                                 0.3 * std::sin(2 * kPi * 1410 * t) +
                                 0.2 * std::sin(2 * kPi * 2210 * t)) *
                                Decay(t, 1.5);
                       },
                       2.5)},
      {"bass.wav", wave(Harmonics(55, {1, 0.6, 0.3, 0.2}, 3), 1.5)},
      {"flute.wav",
       wave(
           [](double t) {
             // The noise adds breath and the level rises over 0.125 s. The peak of 1.05 times 0.8
             // stays below clipping.
             return (std::sin(2 * kPi * 587.33 * t * (1 + 0.004 * std::sin(2 * kPi * 5 * t))) +
                     0.05 * Noise()) *
                    std::min(1.0, t * 8) * 0.8;
           },
           1.5)},
      {"strings.wav", wave(
                          [](double t) {
                            double v = 0;
                            // Three sawtooths slightly apart in pitch beat against each other like
                            // several players; a third each keeps the sum within -1 to 1.
                            for (double d : {-0.006, 0.0, 0.005}) {
                              const double phase = std::fmod(196 * (1 + d) * t, 1.0);
                              v += (2 * phase - 1) / 3;
                            }
                            return v * std::min(1.0, t * 4) * 0.9;
                          },
                          2.0)},
      {"brass.wav", wave(
                        [](double t) {
                          const double phase = std::fmod(233.08 * t, 1.0);
                          return (phase < 0.3 ? 0.8 : -0.3) * std::min(1.0, t * 20) * Decay(t, 0.6);
                        },
                        1.5)},
      {"kick.wav", wave(
                       [](double t) {
                         // The phase is the integral of 50 + 60 * Decay(t, 25), so the pitch drops
                         // from 110 Hz towards 50 Hz.
                         return std::sin(2 * kPi * (50 * t + 60 * (1 - Decay(t, 25)) / 25)) *
                                Decay(t, 8);
                       },
                       0.5)},
      {"snare.wav", wave(
                        [](double t) {
                          return (0.7 * Noise() + 0.4 * std::sin(2 * kPi * 180 * t)) * Decay(t, 18);
                        },
                        0.4)},
      {"hihat.wav", wave([](double t) { return Noise() * Decay(t, 40) * 0.7; }, 0.2)},
      {"guitar.wav", [] { return Wave(Pluck(164.81, 2.0)); }},
      {"harp.wav", [] { return Wave(Pluck(392.0, 2.0)); }},
      {"marimba.wav", wave(Harmonics(440, {1, 0, 0, 0.3}, 6), 1.0)},
      {"choir.wav", wave(
                        [](double t) {
                          double v = 0;
                          for (double hz : {261.63, 329.63, 392.0})
                            v += std::sin(2 * kPi * hz * t) / 3;
                          return v * std::min(1.0, t * 3) * (0.8 + 0.2 * std::sin(2 * kPi * 4 * t));
                        },
                        2.5)},
      {"sweep.wav",
       wave([](double t) { return std::sin(2 * kPi * (100 * t + 400 * t * t)); }, 2.0)},
      {"siren.wav", wave(
                        [](double t) {
                          // Integrated likewise: the pitch swings between 400 and 800 Hz every 2
                          // s.
                          return std::sin(
                              2 * kPi *
                              (600 * t - 200 * std::cos(2 * kPi * 0.5 * t) / (2 * kPi * 0.5)));
                        },
                        3.0)},
      {"wind.wav", wave(
                       [](double t) {
                         // A low-pass filter over the noise. Its state is static, so a second
                         // rendering carries on from the first.
                         static double low = 0;
                         low = 0.97 * low + 0.03 * Noise();
                         return low * 4 * (0.6 + 0.4 * std::sin(2 * kPi * 0.3 * t));
                       },
                       3.0)},
      {"chime.sam",
       [] {
         return Render(Harmonics(880, {1, 0.3, 0.1}, 2), 1.5);
       }},
      {"laser.sam",
       [] {
         // The pitch, 2000 - 3000t, reaches 200 Hz at 0.6 s; a sound longer than 0.67 s would pass
         // zero and rise again.
         return Render(
             [](double t) { return std::sin(2 * kPi * (2000 * t - 1500 * t * t)) * Decay(t, 3); },
             0.6);
       }},
      {"drop.sam",
       [] {
         return Render(
             [](double t) { return std::sin(2 * kPi * (900 * t - 700 * t * t)) * Decay(t, 6); },
             0.5);
       }},
  };
}

}  // namespace examples
