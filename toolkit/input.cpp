/*
 * Turns keyboard and mouse input into key codes, button answers and area numbers. Extended keys
 * arrive as a zero and then a scan code, and the pair must be read together. Mouse calls share one
 * stored register set for arguments and answers, so a result has to be taken before the next call
 * overwrites it. RunButtonAreas polls both devices until a click or key picks an area.
 */
#include "toolkit/input.h"

#include <algorithm>

#include "common/text.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/console.h"

namespace toolkit {

namespace {

using platform::Pc;

constexpr uint32_t kKbdHead = platform::kBdaBase + 0x1A;
constexpr uint32_t kKbdTail = platform::kBdaBase + 0x1C;
// The head and tail words hold offsets within the BIOS data segment, so this start has no base
// added.
constexpr uint16_t kKbdBufferStart = 0x1E;
constexpr uint8_t kIret = 0xCF;

// The cursor block's scan codes and their key codes; other extended keys are scan + 300.
struct CursorKey {
  uint8_t scan;
  uint16_t code;
};
constexpr CursorKey kCursorKeys[] = {
    {0x47, kKeyHome}, {0x48, kKeyUp},   {0x49, kKeyPgUp}, {0x4B, kKeyLeft}, {0x4D, kKeyRight},
    {0x4F, kKeyEnd},  {0x50, kKeyDown}, {0x51, kKeyPgDn}, {0x52, kKeyIns},  {0x53, kKeyDel},
};

// Both flags start false, so the first ShowMouse or HideMouse reaches MouseCall whichever comes
// first.
struct MouseState {
  bool enabled = false;
  MouseRegisters regs;
  bool shown = false;
  bool hidden = false;
};

MouseState& Mouse() {
  return platform::RunState<MouseState>();
}

// A driver answers int 33h: the vector is set and does not point at a lone IRET.
bool DriverInstalled() {
  platform::FarPtr vector = Pc().GetVector(0x33);
  // An empty vector ends the test before its address is read.
  return !vector.IsNull() && Pc().memory().Read8(vector) != kIret;
}

}  // namespace

// --- keyboard -------------------------------------------------------------------------------

uint16_t KeyCode(uint8_t ch, uint8_t scan) {
  // A character passes through unchanged. F1 arrives as 0 with scan code 3Bh (59), is not in the
  // cursor table and becomes 359.
  if (ch != 0) return ch;
  for (const CursorKey& k : kCursorKeys) {
    if (k.scan == scan) return k.code;
  }
  return static_cast<uint16_t>(scan + kExtendedKeyBase);
}

uint16_t GetKey() {
  auto ch = static_cast<uint8_t>(rtl::ReadKey());
  if (ch != 0) return ch;
  // Left unread, the scan code would pass for a character at the next read.
  return KeyCode(0, static_cast<uint8_t>(rtl::ReadKey()));
}

uint16_t ReadBiosKey() {
  platform::Regs r;
  // Function 0 waits for a key and returns the scan code in the high byte and the character in the
  // low one, so Enter gives 1C0Dh.
  r.ax = 0x0000;
  Pc().Int(0x16, r);
  return r.ax;
}

bool KeyWaiting() {
  platform::Machine& m = Pc();
  m.PumpInput(true);
  // Equal pointers mean an empty buffer. Comparing them takes nothing out, so the key stays for
  // GetKey.
  bool waiting = m.memory().Read16(kKbdHead) != m.memory().Read16(kKbdTail);
  m.Sti();
  return waiting;
}

void FlushKeyboard() {
  platform::Memory& mem = Pc().memory();
  mem.Write16(kKbdHead, kKbdBufferStart);
  mem.Write16(kKbdTail, kKbdBufferStart);
}

char WaitForKeyIn(std::string_view keys) {
  while (true) {
    char ch = rtl::ReadKey();
    // An extended key arrives as 0 and then its scan code, which is no answer: Shift-F6
    // (scan code 59h) must not pass for "Y".
    if (ch == 0) {
      rtl::ReadKey();
      continue;
    }
    // The answer is upper-cased before the search, so keys must list capitals: "y" matches "Y" and
    // is returned as "Y".
    ch = common::UpperCase(std::string(1, ch))[0];
    if (keys.find(ch) != std::string_view::npos) return ch;
  }
}

// --- mouse ---------------------------------------------------------------------------------

void InitMouse() {
  MouseState& s = Mouse();
  s = {};
  s.enabled = true;
}

bool MouseEnabled() {
  return Mouse().enabled;
}

void ResetMouse() {
  // Function 0 also hides the pointer, so the flags are set to match and the next ShowMouse calls
  // the driver again.
  if (!Pc().GetVector(0x33).IsNull()) MouseCall(0x00);
  Mouse().shown = false;
  Mouse().hidden = true;
}

bool MousePresent() {
  return Mouse().enabled && DriverInstalled();
}

// Callers put arguments in the stored bx, cx and dx beforehand; whatever an earlier call left
// there is passed along too.
void MouseCall(uint16_t function) {
  MouseState& s = Mouse();
  s.regs.ax = function;
  // No driver behind the vector answers like the switch being off: all zeros.
  if (!s.enabled || !DriverInstalled()) {
    s.regs = {};
    return;
  }
  platform::Regs r;
  r.ax = s.regs.ax;
  r.bx = s.regs.bx;
  r.cx = s.regs.cx;
  r.dx = s.regs.dx;
  Pc().Int(0x33, r);
  s.regs = {r.ax, r.bx, r.cx, r.dx};
}

MouseRegisters& MouseRegs() {
  return Mouse().regs;
}

void ShowMouse() {
  MouseState& s = Mouse();
  // The driver counts hides against shows, so repeated calls must not reach it or one show would
  // no longer undo them.
  if (s.shown) return;
  MouseCall(0x01);
  s.shown = true;
  s.hidden = false;
}

void HideMouse() {
  MouseState& s = Mouse();
  if (s.hidden) return;
  MouseCall(0x02);
  s.hidden = true;
  s.shown = false;
}

uint16_t MouseX() {
  MouseCall(0x03);
  return Mouse().regs.cx;
}

uint16_t MouseY() {
  MouseCall(0x03);
  return Mouse().regs.dx;
}

void SetMousePos(uint16_t x, uint16_t y) {
  Mouse().regs.cx = x;
  Mouse().regs.dx = y;
  MouseCall(0x04);
}

bool MouseReleased(uint16_t button) {
  MouseRegisters& regs = Mouse().regs;
  // Function 6 takes the button number in bx and answers there with the releases since it was last
  // asked, so bx is set anew before each call.
  if (button == kMouseLeftButton) regs.bx = 0;
  if (button == kMouseRightButton) regs.bx = 1;
  if (button == kMouseMiddleButton) regs.bx = 2;
  MouseCall(0x06);
  return Mouse().regs.bx != 0;
}

void MouseVersion(uint16_t& version, uint8_t& type, uint8_t& irq) {
  MouseCall(0x24);
  const MouseRegisters& regs = Mouse().regs;
  version = regs.bx;
  type = platform::Hi(regs.cx);
  irq = platform::Lo(regs.cx);
}

// --- beep and button areas --------------------------------------------------------------------

void ErrorBeep() {
  for (unsigned hz : {1000u, 2000u}) {
    rtl::Sound(hz);
    rtl::Delay(50);
    rtl::NoSound();
  }
}

void SetButtonArea(ButtonAreas& areas, int index, uint16_t x1, uint16_t y1, uint16_t x2,
                   uint16_t y2, uint16_t key) {
  if (index < 1 || index > kMaxButtonAreas) return;
  areas[static_cast<size_t>(index - 1)] = {x1, y1, x2, y2, key};
}

uint8_t RunButtonAreas(const ButtonAreas& caller_areas, int count) {
  const ButtonAreas areas = caller_areas;
  // With a count of 0 no area can match, and the loop beeps at each event without returning.
  count = std::clamp(count, 0, kMaxButtonAreas);
  ShowMouse();
  while (true) {
    uint16_t event = 0;
    uint16_t mx = MouseX(), my = MouseY();
    if (MouseReleased(kMouseLeftButton)) event = kMouseClickEvent;
    // GetKey would wait, so it is called only when a key is there and the mouse polling goes on.
    if (KeyWaiting()) event = GetKey();  // a key in the same pass wins over the click
    if (event == 0) continue;
    for (int i = 0; i < count; ++i) {
      const ButtonArea& a = areas[static_cast<size_t>(i)];
      bool under_pointer = mx >= a.x1 && mx <= a.x2 && my >= a.y1 && my <= a.y2;
      // Edges belong to the area, and the lowest-numbered match wins.
      if (under_pointer || event == a.key) {
        HideMouse();
        return static_cast<uint8_t>(i + 1);
      }
    }
    ErrorBeep();
  }
}

}  // namespace toolkit
