#pragma once
// The FLI animation player of function code "0": the file streamed frame by frame from disk
// into mode 13h video memory and the DAC, paced by a fine timer, in a loop until a key.
//
// Fine time counts 1/256 of a BIOS timer tick (about 0.2146 ms): the low 24 bits of the BIOS
// tick count shifted left by 8, plus 256 minus the high byte of timer counter 0, modulo 256.
// Counter 0 must count down by one per clock for that, so the player first sets it to the
// rate generator with count 65536, which keeps the 18.2 Hz tick as it was.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/video/vga.h"
#include "viewers/decode/fli_decoder.h"

namespace viewers {

// The handler: 208 without a VGA; else the text screen saved, mode 13h, PlayFli, mode 3, the
// text screen back; 207 when PlayFli could not play the file, else 0.
uint16_t ViewFli(std::string_view name);

// Plays the animation until a key, which is taken out of the keyboard buffer. False when the
// name is empty, the file cannot be opened or its type is not AF11h. A file that ends inside
// a header or a frame stops the program with the run time's read error; a frame larger than
// the 65534-byte frame buffer ends the playing as a key does.
bool PlayFli(std::string_view name);

// Mode 13h's picture at A000h:0000 and the DAC of a machine, written as a program writes
// them: pixels through the CPU's window on video memory, colours through ports 3C8h/3C9h.
// While the VGA would store a CPU write's byte as it is (chain-4, all planes enabled, write
// mode 0 without set/reset, rotation, logical function or bit mask: the state a mode 13h
// set leaves), runs of pixels go to the planes where the window would put them (byte A in
// plane A AND 3 at A AND FFFCh) without the window's decoding of every byte. The VGA's state
// is taken when the screen is made: one screen serves one frame (see DrawFliFrame).
class VideoScreen final : public FliScreen {
 public:
  explicit VideoScreen(platform::Machine& machine);
  void Fill(uint32_t offset, uint8_t value, uint32_t count) override;
  void Copy(uint32_t offset, std::span<const uint8_t> pixels) override;
  void SetColours(uint8_t first, std::span<const uint8_t> rgb) override;
  // The planes while a write stores its byte as it is, else null.
  uint8_t* planes() const { return planes_; }

 private:
  platform::Machine& machine_;
  platform::Memory& memory_;
  uint8_t* planes_ = nullptr;
};

// Runs a frame's chunks into the machine's mode 13h picture and DAC, as the player draws
// every frame.
bool DrawFliFrame(platform::Machine& machine, std::span<const uint8_t> data, uint16_t chunks);

// Counter 0 to the rate generator, count 65536 (34h to port 43h, then 0 and 0 to port 40h).
void StartFineTimer();
// The fine time now (int 1Ah AH = 0, then counter 0 latched and read low byte, high byte).
uint32_t ReadFineTimer();
// Waits from fine time `from` until `from + delay`, and returns the time the wait ended. A
// tick count that falls back by more than a tick (midnight) moves the deadline back with it,
// so a wait lasts at most its delay and one tick.
uint32_t WaitFineTime(uint32_t from, uint16_t delay);

}  // namespace viewers
