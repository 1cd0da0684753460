#pragma once
// Keyboard and mouse input of the toolkit: one 16-bit key code space for every keystroke,
// the mouse driver (int 33h) behind calls that answer zeros when no mouse is installed or
// the toolkit's mouse switch is off, the two-tone error beep and the button-area loop.
//
// Key codes (GetKey): a key that yields a character gives that character (1-255); the
// cursor block gives the codes below; every other extended key gives its scan code + 300
// (F1 359, F10 368, Shift-Tab 315, Alt-C 346, Ctrl-End 417, Ctrl-Home 419).
//
// Mouse buttons are named by key codes: kKeyLeft (519) the left button, kKeyRight (504) the
// right one, 2 the middle one. Positions are the driver's virtual-screen pixels; in 80-column
// text a cell is 8 x 8 pixels.

#include <array>
#include <cstdint>
#include <string_view>

namespace toolkit {

constexpr uint16_t kKeyBackspace = 8;
constexpr uint16_t kKeyTab = 9;
constexpr uint16_t kKeyEnter = 13;
constexpr uint16_t kKeyEsc = 27;
constexpr uint16_t kKeyHome = 523;
constexpr uint16_t kKeyUp = 505;
constexpr uint16_t kKeyPgUp = 518;
constexpr uint16_t kKeyLeft = 519;
constexpr uint16_t kKeyRight = 504;
constexpr uint16_t kKeyEnd = 526;
constexpr uint16_t kKeyDown = 524;
constexpr uint16_t kKeyPgDn = 503;
constexpr uint16_t kKeyIns = 522;
constexpr uint16_t kKeyDel = 507;
constexpr uint16_t kExtendedKeyBase = 300;  // other extended keys: scan code + 300
constexpr uint16_t kKeyF1 = 359;
constexpr uint16_t kKeyF10 = 368;
constexpr uint16_t kKeyShiftTab = 315;
constexpr uint16_t kKeyCtrlEnd = 417;
constexpr uint16_t kKeyCtrlHome = 419;
constexpr uint16_t kMouseLeftButton = kKeyLeft;
constexpr uint16_t kMouseRightButton = kKeyRight;
constexpr uint16_t kMouseMiddleButton = 2;
// A left-button release inside RunButtonAreas; no key gives it.
constexpr uint16_t kMouseClickEvent = 10000;

// --- keyboard -------------------------------------------------------------------------------
// The key code of what the console's key reader gave: a character, or (ch = 0) the scan code
// of an extended key.
uint16_t KeyCode(uint8_t ch, uint8_t scan);
// Waits for a keystroke through the console's key reader and returns its key code.
uint16_t GetKey();
// Int 16h AH = 00h, untranslated: scan code << 8 | character.
uint16_t ReadBiosKey();
// True when the BIOS keyboard buffer's head and tail pointers differ; interrupts are enabled
// on return. Lets input arrive first (an empty buffer idles the machine briefly, as a polling
// program's pass takes time).
bool KeyWaiting();
// Empties the BIOS keyboard buffer.
void FlushKeyboard();
// Reads keys, upper-cased, until one is in keys; returns it upper-cased (the installer's
// yes/no question).
char WaitForKeyIn(std::string_view keys);

// --- mouse ------------------------------------------------------------------------------------
// The keyboard and mouse start-up: clears the bookkeeping, turns the mouse switch on.
void InitMouse();
bool MouseEnabled();
// Driver function 0 (skipped when the int 33h vector is null), then the pointer counts as
// hidden.
void ResetMouse();
// The int 33h vector points at something other than an IRET, and the switch is on.
bool MousePresent();
// AX = function; calls the driver with the register block when the switch is on, else zeroes
// the block.
struct MouseRegisters {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
void MouseCall(uint16_t function);
MouseRegisters& MouseRegs();
// Show and hide are remembered so that repeated requests do not stack in the driver.
void ShowMouse();
void HideMouse();
uint16_t MouseX();
uint16_t MouseY();
void SetMousePos(uint16_t x, uint16_t y);
// Consumes the releases of button (kMouseLeftButton, kMouseRightButton, kMouseMiddleButton)
// counted since the last call; true when there were any.
bool MouseReleased(uint16_t button);
// Driver function 24h: version from BX, type from CH, interrupt from CL.
void MouseVersion(uint16_t& version, uint8_t& type, uint8_t& irq);
constexpr int CellToPixel(int cell) {
  return (cell - 1) * 8;
}
constexpr int PixelToCell(int pixel) {
  return pixel / 8 + 1;
}

// --- beep and button areas -------------------------------------------------------------------
// 1000 Hz for 50 ms, then 2000 Hz for 50 ms, on the PC speaker.
void ErrorBeep();

struct ButtonArea {
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixels, both ends inclusive
  uint16_t key = 0;
};
constexpr int kMaxButtonAreas = 200;
using ButtonAreas = std::array<ButtonArea, kMaxButtonAreas>;  // entry i is area i + 1

// Fills area index (1-based; an index outside 1..200 is ignored).
void SetButtonArea(ButtonAreas& areas, int index, uint16_t x1, uint16_t y1, uint16_t x2,
                   uint16_t y2, uint16_t key);
// Waits until a key or a left click hits one of areas 1..count (a key hits the area bound
// to it, and any event hits the area under the pointer) and returns that area's number;
// every event that hits nothing sounds ErrorBeep. Shows the pointer while it waits.
uint8_t RunButtonAreas(const ButtonAreas& areas, int count);

}  // namespace toolkit
