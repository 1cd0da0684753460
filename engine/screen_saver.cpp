// The screen saver.
#include "engine/screen_saver.h"

#include <string>

#include "platform/machine/regs.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"

namespace engine {

namespace {

constexpr uint8_t kSaverAttr = 0x07;
constexpr unsigned kStepMs = 100;
constexpr char kStars[] = {'\x0F', '*', '\xFA'};  // sun, star, middle dot

// Vertical position + 256 x horizontal position, in 16 bits.
uint16_t MousePosition() {
  const uint16_t y = toolkit::MouseY();
  // One word holds both coordinates, so a single comparison notices a change in either: x 3 and y
  // 5 give 773.
  return static_cast<uint16_t>(y + 256 * toolkit::MouseX());
}

}  // namespace

RandomSource RandomSource::FromClock() {
  platform::Regs r;
  r.ax = 0x0000;
  platform::Pc().Int(0x1A, r);
  // The BIOS returns the tick count with its high word in CX and its low word in DX.
  return RandomSource(static_cast<uint32_t>(r.cx) << 16 | r.dx);
}

uint16_t RandomSource::Next(uint16_t range) {
  seed_ = seed_ * 134775813u + 1;
  // The product needs 64 bits, and its high half is always below range: seed 80000000h with range
  // 80 gives 40.
  return static_cast<uint16_t>((uint64_t{seed_} * range) >> 32);
}

void RunScreenSaver() {
  RandomSource random = RandomSource::FromClock();
  rtl::SetTextAttr(kSaverAttr);
  const uint16_t start = MousePosition();
  uint16_t key_word = 0;  // the key read; 0 while none was
  bool moved = false;
  while (key_word == 0 && !moved) {
    // Clearing on each pass also removes the previous star, so its place need not be remembered.
    toolkit::ClearScreenFast();
    const int x = random.Next(80) + 1;
    const int y = random.Next(25) + 1;
    const char star = kStars[random.Next(3)];
    toolkit::PutStringAttr(x, y, std::string(1, star), kSaverAttr);
    rtl::Delay(kStepMs);
    if (rtl::KeyPressed()) key_word = toolkit::ReadBiosKey();
    // Compared with the position at the start, not with that of the last pass. Key and mouse are
    // looked at once per step, after the delay.
    moved = MousePosition() != start;
  }
}

}  // namespace engine
