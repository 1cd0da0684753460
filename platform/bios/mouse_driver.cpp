#include "platform/bios/mouse_driver.h"

#include <algorithm>

#include "platform/bios/bios_video.h"

namespace platform {

MouseDriver::MouseDriver(Machine& machine) : machine_(machine) {
  handler_ = machine.InstallHandler([this](Regs& r) { Int33(r); });
  machine.SetVector(0x33, handler_);
  machine.SetMouseSink([this](const InputEvent& e) { Event(e); });
  Reset();
}

MouseDriver::~MouseDriver() {
  machine_.SetMouseSink(nullptr);
  machine_.RemoveHandler(handler_);
}

bool MouseDriver::TextMode() const {
  const VideoModeInfo* m = FindVideoMode(machine_.memory().Read8(kBdaBase + 0x49));
  return !m || m->text;
}

void MouseDriver::ResetLimits() {
  const VideoModeInfo* m = FindVideoMode(machine_.memory().Read8(kBdaBase + 0x49));
  int rows = machine_.memory().Read8(kBdaBase + 0x84) + 1;
  min_x_ = 0;
  max_x_ = 639;
  min_y_ = 0;
  max_y_ = (m && !m->text && m->height > 0 ? m->height : std::max(rows, 25) * 8) - 1;
}

void MouseDriver::Reset() {
  ResetLimits();
  x_ = (max_x_ + 1) / 2;
  y_ = (max_y_ + 1) / 2;
  if (TextMode()) {
    x_ &= ~7;
    y_ &= ~7;
  }
  show_counter_ = -1;
  buttons_ = 0;
  log_ = {};
}

void MouseDriver::MoveTo(int x, int y) {
  x_ = std::clamp(x, min_x_, max_x_);
  y_ = std::clamp(y, min_y_, max_y_);
}

void MouseDriver::Event(const InputEvent& e) {
  int x = e.x, y = e.y;
  if (e.in_cells) {
    // Cells are 8 x 8 in 80-column text; 40-column text has 16-pixel-wide cells.
    int cols = machine_.memory().Read16(kBdaBase + 0x4A);
    int cell_w = TextMode() && cols > 0 && cols < 80 ? 640 / cols : 8;
    x = (e.x - 1) * cell_w + cell_w / 2;
    y = (e.y - 1) * 8 + 4;
  }
  MoveTo(x, y);
  int b = static_cast<int>(e.button);
  if (b < 0 || b >= kButtons) return;
  ButtonLog& log = log_[b];
  bool press = e.kind == InputEvent::Kind::kMouseDown || e.kind == InputEvent::Kind::kClick;
  bool release = e.kind == InputEvent::Kind::kMouseUp || e.kind == InputEvent::Kind::kClick;
  if (press) {
    buttons_ = static_cast<uint8_t>(buttons_ | (1 << b));
    ++log.presses;
    log.press_x = x_;
    log.press_y = y_;
  }
  if (release) {
    buttons_ = static_cast<uint8_t>(buttons_ & ~(1 << b));
    ++log.releases;
    log.release_x = x_;
    log.release_y = y_;
  }
}

void MouseDriver::Int33(Regs& r) {
  // Position and button queries read input: they take the next scripted event, and the
  // button queries end a typical polling pass, so they may idle so that a loop waiting for a
  // click does not spin the host. Showing, hiding and moving the pointer read nothing, so a
  // program that hides it after its last key does not find the script used up.
  if (r.ax == 0x03 || r.ax == 0x05 || r.ax == 0x06) {
    machine_.PumpInput(/*may_idle=*/r.ax != 0x03, /*key_poll=*/false);
  }
  switch (r.ax) {
    case 0x00:
      Reset();
      r.ax = 0xFFFF;
      r.bx = kButtons;
      break;
    case 0x01:
      show_counter_ = std::min(show_counter_ + 1, 0);
      break;
    case 0x02:
      --show_counter_;
      break;
    case 0x03:
      r.bx = buttons_;
      r.cx = static_cast<uint16_t>(x_);
      r.dx = static_cast<uint16_t>(y_);
      break;
    case 0x04: {
      MoveTo(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      if (TextMode()) {
        x_ &= ~7;
        y_ &= ~7;
      }
      break;
    }
    case 0x05:
    case 0x06: {
      if (r.bx >= kButtons) break;
      ButtonLog& log = log_[r.bx];
      bool press = r.ax == 0x05;
      r.ax = buttons_;
      r.bx = static_cast<uint16_t>(press ? log.presses : log.releases);
      r.cx = static_cast<uint16_t>(press ? log.press_x : log.release_x);
      r.dx = static_cast<uint16_t>(press ? log.press_y : log.release_y);
      (press ? log.presses : log.releases) = 0;
      break;
    }
    case 0x07:
      min_x_ = std::min<int>(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      max_x_ = std::max<int>(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      MoveTo(x_, y_);
      break;
    case 0x08:
      min_y_ = std::min<int>(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      max_y_ = std::max<int>(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx));
      MoveTo(x_, y_);
      break;
    case 0x21:
      show_counter_ = -1;
      r.ax = 0xFFFF;
      r.bx = kButtons;
      break;
    case 0x24:
      r.bx = 0x0820;
      r.cx = 0x0204;
      break;
    default:
      break;
  }
}

}  // namespace platform
