#pragma once
// The screen saver of the function code "15": a blank text screen with one twinkling star at
// a random place, moved ten times a second, until a key is pressed or the mouse moves.

#include <cstdint>

namespace engine {

// The run time's random numbers: a 32-bit linear congruential sequence (seed := seed x
// 134775813 + 1), each number the high half of seed x range.
class RandomSource {
 public:
  explicit RandomSource(uint32_t seed) : seed_(seed) {}
  // Seeded from the BIOS clock ticks (int 1Ah), as the run time's Randomize seeds from the
  // clock.
  static RandomSource FromClock();
  // A number from 0 to range - 1, each equally likely; 0 when range is 0.
  uint16_t Next(uint16_t range);

 private:
  uint32_t seed_;
};

// Runs until a key (which it consumes) or a mouse movement; no result. Stars appear in the
// top 25 rows only, however many rows the screen has; the whole screen is blanked.
void RunScreenSaver();

}  // namespace engine
