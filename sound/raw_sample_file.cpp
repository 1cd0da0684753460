// The "Raw Sample File" device: no interrupt of its own. The client's loop calls Poll,
// which, paced by the BIOS tick count, fetches blocks and writes one mono byte per frame
// to the character device "SBDSP$", whose driver plays them at the rate set through the
// generic device control request.
#include <memory>
#include <vector>

#include "common/large_buffer.h"
#include "platform/machine/machine.h"
#include "rtl/system_files.h"
#include "sound/sample_output.h"
#include "sound/sample_output_detail.h"

namespace sound {

using namespace detail;

namespace {

constexpr const char* kDeviceName = "SBDSP$";
constexpr uint8_t kCategory = 0x80;
constexpr uint8_t kFunctionReset = 0;
constexpr uint8_t kFunctionRate = 1;
constexpr uint8_t kFunctionMode = 5;
constexpr uint32_t kBufferBytes = 1600;
// Passes per BIOS tick: 500 / 180, about 2.8, so about 50.6 passes a second.
constexpr int kPassesPerTick = 500;
constexpr int kPassDivisor = 180;
constexpr int kDryPasses = 3;  // more empty passes than this: the source has run dry

struct RawState {
  std::unique_ptr<rtl::File> file;
  platform::FarPtr parameter;  // the control request's word
  std::vector<uint8_t> buffer;
  uint8_t last_tick = 0;
  int remainder = 0;
  int empty = 0;
};

RawState& Raw() {
  return platform::RunState<RawState>();
}

// A generic control request on the open device; its result is not looked at.
void Control(uint8_t function, const uint16_t* word) {
  RawState& r = Raw();
  if (!r.file || !r.file->is_open()) return;
  platform::Regs regs;
  regs.ax = 0x440C;
  regs.bx = r.file->handle();
  regs.cx = static_cast<uint16_t>(kCategory << 8 | function);
  if (word != nullptr) {
    if (r.parameter.IsNull() && !common::HugeGetMem(r.parameter, 2)) return;
    Pc().memory().Write16(r.parameter, *word);
    regs.ds = r.parameter.segment;
    regs.dx = r.parameter.offset;
  }
  Pc().Int(0x21, regs);
}

void Open(uint16_t rate_hz) {
  RawState& r = Raw();
  r.file = std::make_unique<rtl::File>(kDeviceName);
  r.file->Rewrite();
  Control(kFunctionRate, &rate_hz);
}

void Flush() {
  RawState& r = Raw();
  if (!r.buffer.empty() && r.file && r.file->is_open()) r.file->BlockWriteAll(r.buffer);
  r.buffer.clear();
}

uint8_t TickLowByte() {
  return Pc().memory().Read8(platform::kBdaBase + 0x6C);
}

}  // namespace

namespace detail {

void RawStart(uint16_t rate_hz) {
  RawState& r = Raw();
  Open(rate_hz);
  const uint16_t mode = 0;
  Control(kFunctionMode, &mode);
  SetTimerRate(rate_hz);
  r.buffer.clear();
  r.last_tick = TickLowByte();
  r.remainder = 0;
  r.empty = 0;
}

void RawChangeRate(uint16_t rate_hz) {
  RawState& r = Raw();
  SetTimerRate(rate_hz);
  Control(kFunctionReset, nullptr);
  if (r.file) r.file->Close();
  Open(rate_hz);
}

bool RawPoll() {
  RawState& r = Raw();
  const uint8_t tick = TickLowByte();
  if (tick == r.last_tick) return true;
  r.last_tick = tick;
  r.remainder += kPassesPerTick;
  const int passes = r.remainder / kPassDivisor;
  r.remainder %= kPassDivisor;
  OutputState& s = Output();
  for (int pass = 0; pass < passes; ++pass) {
    const uint16_t frames = FetchBlock();
    if (frames != 0) {
      if (r.buffer.size() + frames > kBufferBytes) Flush();
      for (uint16_t i = 0; i < frames; ++i) r.buffer.push_back(OutputByte(MonoMix(s.frame[i])));
      s.frame += frames;
      s.remaining = 0;
      r.empty = 0;
    } else {
      ++r.empty;
    }
    if (s.client.tick_handler) s.client.tick_handler();
    if (r.empty > kDryPasses) {
      Flush();
      return false;
    }
  }
  return true;
}

void RawStop() {
  RawState& r = Raw();
  Flush();
  if (r.file) r.file->Close();
  r.file.reset();
  if (!r.parameter.IsNull()) common::HugeFreeMem(r.parameter, 2);
}

}  // namespace detail

}  // namespace sound
