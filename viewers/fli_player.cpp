#include "viewers/fli_player.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pit.h"
#include "platform/run.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "toolkit/input.h"
#include "viewers/decode/fli_decoder.h"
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

// Mode 13h's picture at A000h:0000 and the DAC, written as a program writes them.
class VideoScreen final : public FliScreen {
 public:
  VideoScreen() : machine_(platform::Pc()), memory_(machine_.memory()) {}
  void Fill(uint32_t offset, uint8_t value, uint32_t count) override {
    memory_.Fill(kVideoLinear + offset, value, count);
  }
  void Copy(uint32_t offset, std::span<const uint8_t> pixels) override {
    memory_.WriteBlock(kVideoLinear + offset, pixels);
  }
  void SetColours(uint8_t first, std::span<const uint8_t> rgb) override {
    machine_.Out8(kDacWriteIndex, first);
    for (uint8_t value : rgb) machine_.Out8(kDacData, value);
  }

 private:
  platform::Machine& machine_;
  platform::Memory& memory_;
};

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
  void DrawFrame(FliScreen& screen) {
    if (data_size_ == 0) return;
    platform::Machine& machine = platform::Pc();
    machine.Cli();
    DecodeFliFrame(std::span(buffer_).first(data_size_), chunks_, screen);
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
  VideoScreen screen;
  FrameStream frames(file);
  const uint16_t delay = header.DelayUnits();
  StartFineTimer();
  if (!frames.ReadFrame()) return;
  frames.DrawFrame(screen);
  const uint32_t second_frame = kFliHeaderSize + kFliFrameHeaderSize + frames.data_size();
  uint32_t t = ReadFineTimer();
  bool key = false;
  while (true) {
    for (uint32_t i = 1; i <= header.frames && !key; ++i) {
      key = toolkit::KeyWaiting();
      if (!frames.ReadFrame()) return;
      frames.DrawFrame(screen);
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
