#include "viewers/fli_player.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/pit.h"
#include "platform/machine/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "toolkit/input.h"
#include "viewers/decode/fli_decoder.h"
#include "viewers/decode/fli_frame_decoder.h"
#include "viewers/graphics_mode.h"

namespace viewers {

namespace {

constexpr uint32_t kVideoLinear = 0xA0000;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kPitCounter0 = 0x40;
constexpr uint16_t kPitControl = 0x43;
constexpr uint8_t kCounter0RateGenerator = 0x34;  // counter 0, low then high byte, mode 2
// Counter 0's count latched (00h), then the same latch command with the BCD bit (01h), which
// the chip ignores while a latched count is still unread.
constexpr uint8_t kLatchCounter0 = 0x00;
constexpr uint8_t kLatchCounter0Again = 0x01;
constexpr int32_t kTickUnits = 256;
// One fine unit is 256 clocks of the timer chip.
constexpr int64_t kUnitNs = 256 * platform::kNsPerSecond / platform::kPitClockHz;
constexpr uint32_t kPlane = platform::Vga::kPlaneBytes;

// Byte a of the chain-4 window: plane a AND 3 at offset a AND FFFCh. From a multiple of 4,
// bytes j of a block of 16 go to plane j AND 3 at the block's offset + (j AND FFFCh), so
// each plane takes every fourth byte of the block moved down by its number; the planes'
// other bytes are kept.
inline __attribute__((always_inline)) void StoreChain4(uint8_t* planes, uint32_t a,
                                                       const uint8_t* from, uint32_t count) {
  const uint32_t end = a + count;
  for (; a < end && (a & 3) != 0; ++a) planes[(a & 3) * kPlane + (a & ~3u)] = *from++;
  using Block = uint8_t __attribute__((vector_size(16)));
  const Block every_fourth = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
  // A block reads 3 bytes past its 16 (plane 3's shift), so it stops 19 bytes before the end.
  for (; a + 19 <= end; a += 16, from += 16) {
    for (uint32_t p = 0; p < 4; ++p) {
      Block source, old;
      std::memcpy(&source, from + p, 16);
      std::memcpy(&old, planes + p * kPlane + a, 16);
      const Block merged = (old & ~every_fourth) | (source & every_fourth);
      std::memcpy(planes + p * kPlane + a, &merged, 16);
    }
  }
  for (; a + 4 <= end; a += 4, from += 4) {
    planes[a] = from[0];
    planes[kPlane + a] = from[1];
    planes[2 * kPlane + a] = from[2];
    planes[3 * kPlane + a] = from[3];
  }
  for (; a < end; ++a) planes[(a & 3) * kPlane + (a & ~3u)] = *from++;
}

inline __attribute__((always_inline)) void FillChain4(uint8_t* planes, uint32_t a, uint8_t value,
                                                      uint32_t count) {
  const uint32_t end = a + count;
  for (; a < end && (a & 3) != 0; ++a) planes[(a & 3) * kPlane + (a & ~3u)] = value;
  for (; a + 4 <= end; a += 4) {
    planes[a] = planes[kPlane + a] = planes[2 * kPlane + a] = planes[3 * kPlane + a] = value;
  }
  for (; a < end; ++a) planes[(a & 3) * kPlane + (a & ~3u)] = value;
}

// The planes alone, for the frame decoder's template: its pixel stores are inlined into the
// decoding loop; colours go to the video screen's DAC.
struct Chain4Screen {
  uint8_t* planes;
  VideoScreen& video;
  void Fill(uint32_t offset, uint8_t value, uint32_t count) {
    FillChain4(planes, offset, value, count);
  }
  void Copy(uint32_t offset, std::span<const uint8_t> pixels) {
    StoreChain4(planes, offset, pixels.data(), static_cast<uint32_t>(pixels.size()));
  }
  void SetColours(uint8_t first, std::span<const uint8_t> rgb) { video.SetColours(first, rgb); }
};

}  // namespace

VideoScreen::VideoScreen(platform::Machine& machine)
    : machine_(machine), memory_(machine.memory()) {
  const platform::Vga* vga = machine.Find<platform::Vga>();
  if (!vga) return;
  const platform::Vga& v = *vga;
  const bool plain = (v.gc(0x06) & 0x08) == 0 && (v.seq(0x04) & 0x08) != 0 &&
                     (v.seq(0x02) & 0x0F) == 0x0F && (v.gc(0x05) & 0x03) == 0 &&
                     (v.gc(0x01) & 0x0F) == 0 && v.gc(0x03) == 0 && v.gc(0x08) == 0xFF;
  // The four planes lie one after the other.
  if (plain) planes_ = machine.Get<platform::Vga>().plane(0).data();
}

void VideoScreen::Fill(uint32_t offset, uint8_t value, uint32_t count) {
  if (!planes_) return memory_.Fill(kVideoLinear + offset, value, count);
  FillChain4(planes_, offset, value, count);
}

void VideoScreen::Copy(uint32_t offset, std::span<const uint8_t> pixels) {
  if (!planes_) return memory_.WriteBlock(kVideoLinear + offset, pixels);
  StoreChain4(planes_, offset, pixels.data(), static_cast<uint32_t>(pixels.size()));
}

void VideoScreen::SetColours(uint8_t first, std::span<const uint8_t> rgb) {
  machine_.Out8(kDacWriteIndex, first);
  for (uint8_t value : rgb) machine_.Out8(kDacData, value);
}

bool DrawFliFrame(platform::Machine& machine, std::span<const uint8_t> data, uint16_t chunks) {
  VideoScreen screen(machine);
  if (!screen.planes()) return DecodeFliFrameTo(data, chunks, screen);
  Chain4Screen planes{screen.planes(), screen};
  return DecodeFliFrameTo(data, chunks, planes);
}

namespace {

// The frames of an open file as they are read from disk, into one frame buffer charged to
// the heap.
class FrameStream {
 public:
  explicit FrameStream(rtl::File& file) : file_(file) {}

  // Reads the next frame header and its data. False when the data do not fit the frame
  // buffer; a file that ends first stops the program with the read error.
  bool ReadFrame() {
    std::array<uint8_t, kFliFrameHeaderSize> header;
    file_.BlockReadAll(header);
    const FliFrameHeader frame = ParseFliFrameHeader(header);
    data_size_ = frame.DataSize();
    chunks_ = frame.chunks;
    if (!buffer_charge_.held()) {
      // The heap's blocks end at 65520 bytes, 14 short of the frame buffer: the buffer is
      // charged as the largest block there is.
      buffer_charge_ =
          rtl::ChargeMem(std::min(kFliFrameBufferSize, platform::DosHeap::kMaxBlockBytes));
      buffer_.resize(kFliFrameBufferSize);
    }
    if (data_size_ > kFliFrameBufferSize) return false;
    if (data_size_ > 0) file_.BlockReadAll(std::span(buffer_).first(data_size_));
    return true;
  }

  // Runs the frame's chunks with interrupts disabled; a tick due meanwhile comes after.
  void DrawFrame() {
    if (data_size_ == 0) return;
    platform::Machine& machine = platform::Pc();
    machine.Cli();
    DrawFliFrame(machine, std::span(buffer_).first(data_size_), chunks_);
    machine.Sti();
  }

  uint32_t data_size() const { return data_size_; }

 private:
  rtl::File& file_;
  std::vector<uint8_t> buffer_;
  rtl::HeapCharge buffer_charge_;
  uint32_t data_size_ = 0;
  uint16_t chunks_ = 0;
};

// Opens the file with I/O checking off for the open alone: true when it opened.
bool OpenQuietly(rtl::File& file) {
  const bool checking = rtl::IoChecking();
  rtl::SetIoChecking(false);
  file.Reset();
  const bool opened = rtl::IoResult() == 0;
  rtl::SetIoChecking(checking);
  return opened;
}

// Plays the open file from its first frame header until a key, or until a frame that does not
// fit the frame buffer.
void Play(rtl::File& file, const FliHeader& header) {
  FrameStream frames(file);
  const uint16_t delay = header.DelayUnits();
  StartFineTimer();
  if (!frames.ReadFrame()) return;
  frames.DrawFrame();
  const uint32_t second_frame = kFliHeaderSize + kFliFrameHeaderSize + frames.data_size();
  uint32_t t = ReadFineTimer();
  bool key = false;
  while (true) {
    for (uint32_t i = 1; i <= header.frames && !key; ++i) {
      key = toolkit::KeyWaiting();
      if (!frames.ReadFrame()) return;
      frames.DrawFrame();
      t = WaitFineTime(t, delay);
    }
    // A pass of no frames still looks at the keyboard once.
    if (header.frames == 0) key = toolkit::KeyWaiting();
    if (key) return;
    file.Seek(second_frame);
  }
}

}  // namespace

void StartFineTimer() {
  platform::Machine& machine = platform::Pc();
  machine.Out8(kPitControl, kCounter0RateGenerator);
  machine.Out8(kPitCounter0, 0);
  machine.Out8(kPitCounter0, 0);
}

uint32_t ReadFineTimer() {
  platform::Machine& machine = platform::Pc();
  platform::Regs regs;
  machine.Int(0x1A, regs);
  const uint32_t ticks = uint32_t{regs.cx} << 16 | regs.dx;
  machine.Out8(kPitControl, kLatchCounter0);
  machine.Out8(kPitControl, kLatchCounter0Again);
  machine.In8(kPitCounter0);  // the low byte, not used
  const uint8_t high = machine.In8(kPitCounter0);
  const uint32_t fine = (kTickUnits - high) % kTickUnits;
  return (ticks & 0xFFFFFF) << 8 | fine;
}

uint32_t WaitFineTime(uint32_t from, uint16_t delay) {
  // The fine time stays below 2^31 (a day has 1800B0h ticks), so signed comparisons hold.
  int32_t deadline = static_cast<int32_t>(from + delay);
  int32_t before = static_cast<int32_t>(from);
  int32_t t = 0;
  do {
    t = static_cast<int32_t>(ReadFineTimer());
    // Fallen back by more than a reading's own error (the tick may come between the tick
    // count and the latch): midnight, or a clock set back. The deadline moves with it; at
    // most the step since the last reading is lost.
    if (before - t > kTickUnits) deadline -= before - t;
    before = t;
    // The machine lets the time pass (sleeping in the window) instead of spinning on reads,
    // a tick at most at a time.
    if (t < deadline) platform::Pc().Wait(int64_t{std::min(deadline - t, kTickUnits)} * kUnitNs);
  } while (t < deadline);
  return static_cast<uint32_t>(t);
}

bool PlayFli(std::string_view name) {
  if (name.empty()) return false;
  rtl::File file(name);
  if (!OpenQuietly(file)) return false;
  std::array<uint8_t, kFliHeaderSize> bytes;
  file.BlockReadAll(bytes);
  const std::optional<FliHeader> header = ParseFliHeader(bytes);
  if (header) Play(file, *header);
  if (header) toolkit::FlushKeyboard();
  file.Close();
  return header.has_value();
}

uint16_t ViewFli(std::string_view name) {
  class Steps final : public ViewerSteps {
   public:
    explicit Steps(std::string_view name) : name_(name) {}
    std::string FileName() const override { return name_; }
    uint16_t Show() override { return PlayFli(name_) ? kViewerDone : kViewerLoadError; }

   private:
    std::string name_;
  };
  Steps steps(name);
  return RunViewerFrame(ViewerKind::kFli, steps);
}

}  // namespace viewers
