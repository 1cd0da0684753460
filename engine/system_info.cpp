/*
 * Measures the machine and shows the results as text beside their labels, in one window that stays
 * until it is dismissed. ShowSystemInfo leads: it opens the window, runs the probes, and prints
 * the values once all of them are known. The probes ask DOS, the BIOS, drivers and the hardware
 * itself, and small formatting functions turn the answers into text, with a fixed word where
 * something is absent. Two screen copies pass through one shared slot in the graphics mode state,
 * so their order matters. The changed glyph, the screen and the sound kit's open services are put
 * back at the end.
 */
#include "engine/system_info.h"

#include <array>

#include "common/format.h"
#include "common/large_buffer.h"
#include "common/path_utils.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "platform/machine/cpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "sound/kit/kit.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"
#include "viewers/graphics_mode.h"
#include "viewers/video_detect.h"

namespace engine {

namespace {

using common::IntToStr;
using platform::Hi;
using platform::Lo;
using platform::Pc;
using platform::Regs;

constexpr int kValueColumn = 22;
constexpr int32_t kFirstLabelLine = 165;
constexpr int kLabelLines = 16;
constexpr uint32_t kDetectRateHz = 10000;
constexpr uint16_t kKitBufferBytes = 2048;

// Character 255 while the screen is up: an arrow, 14 lines from the top down.
constexpr std::array<uint8_t, 14> kArrowGlyph = {0x00, 0x40, 0x60, 0x70, 0x78, 0x7C, 0x7E,
                                                 0x78, 0x6C, 0x4C, 0x0C, 0x0C, 0x06, 0x00};

Regs Call(uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  Pc().Int(vector, r);
  return r;
}

std::string MemoryText(uint32_t total, uint32_t free) {
  return IntToStr(static_cast<int32_t>(total)) + " total, " + IntToStr(static_cast<int32_t>(free)) +
         " free";
}

std::string QemmText() {
  uint8_t major = 0, minor = 0;
  if (!common::QemmVersion(major, minor)) return "Not Installed";
  return "v" + IntToStr(major) + "." + common::IntToStrZero(minor, 2);
}

std::string ExpandedText() {
  if (!common::EmsPresent()) return "None";
  const common::EmsFigures ems = common::ExpandedMemory();
  return MemoryText(ems.total_bytes, ems.free_bytes);
}

std::string ExtendedText() {
  if (!common::XmsPresent()) return "None";
  return IntToStr(static_cast<int32_t>(common::ExtendedMemoryFree())) + " bytes free";
}

std::string MouseText() {
  // The driver is asked for its version only when one is present; BH and BL hold the version and
  // CL the interrupt line.
  if (!toolkit::MousePresent()) return "Not Installed";
  const Regs r = Call(0x33, 0x0024);
  return "Installed, v" + IntToStr(Hi(r.bx)) + "." + IntToStr(Lo(r.bx)) +
         ", Irq: " + IntToStr(Lo(r.cx));
}

// The kit's detection leaves the card's driver and the timer service open; the screen
// closes them when it closes.
std::string SoundCardText() {
  if (kit::KitInitDetect(kDetectRateHz, kKitBufferBytes, 0) != 0) return "None";
  return kit::KitCard().name;
}

std::string TempDirText() {
  const std::string& dir = Engine().temp_dir;
  uint32_t free = 0;
  if (!dir.empty()) {
    // Clearing bit 5 turns a small letter into a capital, 'c' (63h) into 'C' (43h). A directory
    // that does not begin with a letter skips the query and shows 0 bytes free.
    const char letter = static_cast<char>(dir[0] & ~0x20);
    if (letter >= 'A' && letter <= 'Z') {
      // DOS counts drives from 1 for A, so 'C' (67) gives 3.
      const Regs r = Call(0x21, 0x3600, 0, static_cast<uint16_t>(letter - 64));
      // AX is FFFFh for an invalid drive, otherwise the sectors per cluster; CX is the bytes per
      // sector and BX the free clusters. 8 x 512 x 1000 gives 4096000, and the first factor is
      // widened so that the product is formed in 32 bits.
      if (r.ax != 0xFFFF) free = uint32_t{r.ax} * r.cx * r.bx;
    }
  }
  return dir + " (" + IntToStr(static_cast<int32_t>(free)) + " bytes free)";
}

// Puts the ROM glyph of character 255 back for the present character height.
void RestoreGlyph255() {
  const uint8_t height = Pc().memory().Read8(0x485);
  const uint8_t table = height >= 16 ? 6 : height >= 14 ? 2 : 3;  // 8x16, 8x14, 8x8
  Regs r;
  r.ax = 0x1130;
  r.bx = static_cast<uint16_t>(table << 8);
  Pc().Int(0x10, r);
  // ES:BP points at the glyph of character 0 and each glyph takes height bytes, so at height 16
  // the wanted one starts 4080 bytes further on.
  const platform::FarPtr glyphs{r.es, static_cast<uint16_t>(r.bp + 255 * height)};
  toolkit::LoadUserFont(0, 255, height, 1, glyphs);
}

}  // namespace

int ClockMhzFromCount(int clocks_per_instruction, uint32_t elapsed) {
  if (elapsed == 0) return 0;
  // The timer runs at 1193180 Hz; with a tenth of that the quotient is MHz x 100000. For 42 clocks
  // and 30 counts it is 3340904, so whole is 33, hundredths is 41 and the result 33.
  const uint32_t d = static_cast<uint32_t>(clocks_per_instruction) * 20u * 119318u / elapsed;
  const uint32_t hundredths = ((d % 100000) + 500) / 1000;  // 0 to 100
  const uint32_t whole = d / 100000;
  return static_cast<int>(whole + (hundredths >= 50 ? 1 : 0));
}

int MeasureClockMhz(int cpu_class) {
  static constexpr int kClocks[] = {165, 165, 25, 103, 42};
  // A class outside 0 to 4 is timed with the figure of class 4.
  const int clocks = kClocks[cpu_class >= 0 && cpu_class <= 4 ? cpu_class : 4];
  platform::Machine& pc = Pc();
  pc.Out8(0x43, 0xB8);  // counter 2, low then high byte, mode 4
  const uint8_t gate = pc.In8(0x61);
  // Bit 0 opens the gate of counter 2 so that it counts; clearing bit 1 keeps the speaker silent
  // meanwhile. The old value is written back at the end.
  pc.Out8(0x61, static_cast<uint8_t>((gate & ~0x02) | 0x01));
  // A count of 0 stands for 65536, the longest run the counter has.
  pc.Out8(0x42, 0);
  pc.Out8(0x42, 0);
  // An interrupt handler running during the timed instructions would be counted as their time, so
  // interrupts stay off until the counter has been read.
  pc.Cli();
  pc.Get<platform::Cpu>().Execute(
      cpu_class >= 3 ? platform::CpuOp::kBsf32 : platform::CpuOp::kIdivWord, 20);
  // The latch freezes one value, so the two byte reads below belong to the same moment.
  pc.Out8(0x43, 0x80);  // latch counter 2
  const uint8_t low = pc.In8(0x42);
  const uint8_t high = pc.In8(0x42);
  pc.Sti();
  pc.Out8(0x61, gate);
  // The counter runs down from 65536: a reading of 65506 means 30 counts. The result lies between
  // 1 and 65536 and so is never the zero that ClockMhzFromCount guards against.
  const uint32_t elapsed = 65536u - (uint32_t{high} << 8 | low);
  return ClockMhzFromCount(clocks, elapsed);
}

int CoprocessorClass() {
  platform::Cpu& cpu = Pc().Get<platform::Cpu>();
  cpu.Fninit();
  const uint16_t control = cpu.Fnstcw(0x0000);
  // FNINIT leaves 03h in the high byte of the control word; anything else means that no
  // coprocessor answered.
  if (Hi(control) != 0x03) return 0;
  cpu.Fldcw(static_cast<uint16_t>(control & ~0x0080));
  cpu.Fdisi();
  // Only the 8087 carries out FDISI, which sets bit 7 again after it was cleared above; later
  // chips ignore the instruction.
  if (cpu.Fnstcw(0x0000) & 0x0080) return 1;
  // After FNINIT the 80287 treats plus and minus infinity as equal, the 80387 does not.
  return cpu.InfinitiesEqual() ? 2 : 3;
}

// Class 3 gives "8" + "03" + "86", that is "80386".
std::string CpuText(int cpu_class, int mhz) {
  // An 8086 or 8088 is "8086", not the class digits "00" between "8" and "86".
  const std::string name =
      cpu_class == 0 ? "8086" : "8" + common::IntToStrZero(cpu_class, 2) + "86";
  return name + " (" + IntToStr(mhz) + "MHz)";
}

std::string CoprocessorText(int coprocessor) {
  static constexpr const char* kNames[] = {"none", "Intel 8087", "Intel 80287", "Intel 80387"};
  return kNames[coprocessor >= 0 && coprocessor <= 3 ? coprocessor : 0];
}

std::string VideoMemoryText(uint8_t memory_code) {
  static constexpr const char* kSizes[] = {"64k",  "128k", "192k", "256k",
                                           "512k", "768k", "1M",   "2M"};
  if (memory_code > 7) return "";
  return std::string(" (") + kSizes[memory_code] + ")";
}

void ShowSystemInfo() {
  using namespace toolkit;
  EngineState& engine = Engine();
  viewers::SaveTextScreen();
  // The second SaveTextScreen below uses the same slot, so the copy without the window is moved
  // out first, together with its heap charge.
  std::vector<uint8_t> first_copy = std::move(viewers::GraphicsMode().saved_screen);
  rtl::HeapCharge first_charge = std::move(viewers::GraphicsMode().saved_screen_charge);
  OpenColorWindow(2, 4, 60, 22, "", kDoubleFrame, kTitleTopLeft, 3, 0x4F, 0x4F, 0x4F, 0x07, true);
  // This copy includes the window; it brings the screen back after the video detection.
  viewers::SaveTextScreen();

  viewers::VideoFacts video;
  viewers::DetectVideo(video);
  EnableBrightBackgrounds();
  if (engine.screen_lines == 28) LoadRomFont(kRomFont8x14);
  if (engine.screen_lines > 40) LoadRomFont(kRomFont8x8);
  viewers::RestoreTextScreen();
  SetCursorShape(kCursorHidden);

  const std::vector<std::string> labels = ReadMessages(kFirstLabelLine, kLabelLines);
  for (int i = 0; i < kLabelLines; ++i) PutChars(5, 5 + i, labels[static_cast<size_t>(i)]);

  const int cpu_class = common::CpuClass();
  const Regs dos = Call(0x21, 0x3000);
  const uint32_t conv_total = common::MemoryTop();
  // Function 62h returns the segment of the program's prefix, and 16 bytes per segment give its
  // address. All memory from there up counts as free, the program's own included.
  const uint32_t conv_free = conv_total - uint32_t{Call(0x21, 0x6200).bx} * 16;
  const struct {
    int row;
    std::string text;
  } values[] = {
      {15, video.adapter + VideoMemoryText(video.memory_code)},
      {16, video.primary_monitor.empty() ? "Unknown" : video.primary_monitor},
      {17, video.chipset.empty() ? "Unknown" : video.chipset},
      {7, CpuText(cpu_class, MeasureClockMhz(cpu_class))},
      {8, CoprocessorText(CoprocessorClass())},
      {9, "v" + IntToStr(Lo(dos.ax)) + "." + IntToStr(Hi(dos.ax))},
      {10, QemmText()},
      {11, MemoryText(conv_total, conv_free)},
      {12, ExpandedText()},
      {13, ExtendedText()},
      {14, MouseText()},
      {18, SoundCardText()},
      {19, IntToStr(static_cast<int32_t>(rtl::MaxAvail())) + " bytes"},
      {20, TempDirText()},
  };
  // The probes ran in the order of the table while it was built, so the heap figure was taken
  // after the sound card detection.
  for (const auto& v : values) PutChars(kValueColumn, v.row, v.text);

  DrawBox(44, 7, 55, 9, 1, 1, 14);
  PutStringAttr(45, 8, "  [Exit]  ", 0x1E);
  LoadUserFont(0, 255, 14, 1, kArrowGlyph);
  ButtonAreas areas{};
  // The area is in pixels, 8 to a character: columns 45 to 54 are 352 to 431 and row 8 is 56 to
  // 63. A click there counts as Esc.
  SetButtonArea(areas, 1, 352, 56, 431, 63, kKeyEsc);
  RunButtonAreas(areas, 1);

  CloseWindow();
  RestoreGlyph255();
  // The first copy goes back into the slot before the restore, which would otherwise not bring
  // back the screen from before the window.
  viewers::GraphicsMode().saved_screen = std::move(first_copy);
  viewers::GraphicsMode().saved_screen_charge = std::move(first_charge);
  viewers::RestoreTextScreen();
  // Closes what the detection in SoundCardText left open.
  kit::KitCloseMixer();
  kit::KitCloseTimer();
}

}  // namespace engine
