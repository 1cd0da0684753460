#pragma once
// The mouse driver (int 33h), present when the profile has a mouse; without one the vector
// keeps pointing at the IRET stub and host mouse events are dropped.
//
//   AX = 00h  reset: AX = FFFFh, BX = buttons; pointer hidden (counter -1), centred,
//             limits and counts cleared
//   01h / 02h show (counter + 1, at most 0; visible at 0) / hide (counter - 1)
//   03h       BX buttons (bit 0 left, 1 right, 2 middle), CX x, DX y
//   04h       CX x, DX y: pointer moved, clipped to the limits (to cells in text modes)
//   05h / 06h BX button: AX button state, BX presses / releases since the last call of
//             that function for that button (then 0), CX, DX where the last one happened
//   07h / 08h CX min, DX max: horizontal / vertical limits
//   21h       software reset: AX = FFFFh, BX = buttons, no position change
//   24h       BH.BL version 8.20, CH type 2 (serial), CL IRQ 4
//
// Coordinates are virtual-screen pixels: 640 wide; 200 high in 80 x 25 text (cells of
// 8 x 8) and rows x 8 on taller text screens; the pixel height in graphics modes. A host
// event given as a text cell lands in the middle of that cell.

#include <array>

#include "platform/input/input.h"
#include "platform/machine/machine.h"

namespace platform {

class MouseDriver : public Component {
 public:
  explicit MouseDriver(Machine& machine);
  ~MouseDriver() override;

  void Int33(Regs& r);
  // A host or script event (the machine's mouse sink).
  void Event(const InputEvent& event);

  int x() const { return x_; }
  int y() const { return y_; }
  bool pointer_visible() const { return show_counter_ >= 0; }

  static constexpr int kButtons = 3;

 private:
  struct ButtonLog {
    int presses = 0, releases = 0;
    int press_x = 0, press_y = 0, release_x = 0, release_y = 0;
  };
  void Reset();
  void ResetLimits();
  void MoveTo(int x, int y);
  bool TextMode() const;

  Machine& machine_;
  FarPtr handler_;
  int x_ = 0, y_ = 0;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int show_counter_ = -1;
  uint8_t buttons_ = 0;
  std::array<ButtonLog, kButtons> log_{};
};

}  // namespace platform
