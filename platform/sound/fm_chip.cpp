/*
 * Turns port writes into timer state at once and into sound later. Data writes to registers other
 * than the timers' are queued with their emulated time; when the mixer asks for a block, each
 * frame first takes the writes due in it, then one sample pair from the core, which passes through
 * a DC blocker and the card's gains. Timer flags are worked out from elapsed time when status is
 * read or the timer control is written, so no event has to be scheduled. A count of unmoving
 * frames decides when the chip may rest.
 */
#include "platform/sound/fm_chip.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "platform/machine/run.h"
#include "platform/sound/sb_mixer.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace platform {

namespace {

// The core's three functions, looked up once for the process.
struct OplLibrary {
  decltype(&OPL3_Reset) reset = nullptr;
  decltype(&OPL3_WriteReg) write_reg = nullptr;
  decltype(&OPL3_GenerateResampled) generate = nullptr;
};

struct LoadedOpl {
  OplLibrary functions;
  std::string error;  // empty when the library and every function were found
};

// On success the handle stays open, since the function pointers are valid only while the library
// is loaded. When error is set the pointers must not be called.
LoadedOpl LoadOpl(const char* soname) {
  LoadedOpl out;
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    out.error = why ? why : std::string(soname) + ": cannot be opened";
    return out;
  }
  OplLibrary& f = out.functions;
  f.reset = reinterpret_cast<decltype(f.reset)>(dlsym(handle, "OPL3_Reset"));
  f.write_reg = reinterpret_cast<decltype(f.write_reg)>(dlsym(handle, "OPL3_WriteReg"));
  f.generate = reinterpret_cast<decltype(f.generate)>(dlsym(handle, "OPL3_GenerateResampled"));
  if (!f.reset || !f.write_reg || !f.generate) {
    out.error = std::string(soname) + " lacks the OPL3 core's functions";
    dlclose(handle);
  }
  return out;
}

constexpr int64_t kTimerStepNs[2] = {80'000, 320'000};
constexpr double kDcBlockHz = 10;
// The DC blocker's decay per frame: exp(-2π × 10 / 44100), about 0.9986.
const double kDcPole = std::exp(-2 * std::numbers::pi * kDcBlockHz / kAudioRateHz);
constexpr int64_t kStillFramesForSilence = kAudioRateHz;
constexpr int kStillSteps = 4;
}  // namespace

struct FmChip::Core {
  const OplLibrary* opl;
  opl3_chip chip;
};

const char kFmLibraryName[] = SNX_ADPLUG_SONAME;

std::string FmLibraryError(const char* soname) {
  return LoadOpl(soname).error;
}

FmChip::FmChip(Machine& machine, AudioMixer& audio, uint16_t card_base, SbMixer* mixer)
    : machine_(machine), mixer_(mixer) {
  // Bit 0 of the port tells data from index and bit 1 picks the bank. With a card at 220h, 222h
  // selects bank 1, while 220h and 228h both select bank 0.
  PortHandlers handlers{.read8 = [this](uint16_t p) -> uint8_t { return p & 1 ? 0xFF : Status(); },
                        .write8 =
                            [this](uint16_t p, uint8_t v) {
                              if (p & 1) {
                                WriteData(v);
                              } else {
                                WriteIndex(p & 2 ? 1 : 0, v);
                              }
                            }};
  ports_.push_back(machine.ports().Attach(0x388, 0x38B, handlers));
  if (card_base) {
    ports_.push_back(machine.ports().Attach(card_base, card_base + 3, handlers));
    ports_.push_back(machine.ports().Attach(card_base + 8, card_base + 9, handlers));
  }
  source_ = audio.AddSource(this);
}

FmChip::~FmChip() {
  // Detaching makes the mixer flush, which calls back into Render or Skip, so it must happen while
  // the core and the queued writes still exist.
  source_.Reset();
}

bool FmChip::StartCore() {
  if (core_) return true;
  if (core_failed_) return false;
  // Loaded by the first chip that needs it; the result, failure included, is kept for the whole
  // process.
  static const LoadedOpl loaded = LoadOpl(kFmLibraryName);
  if (!loaded.error.empty()) {
    // Once per chip: the machine goes on with a chip that takes writes and stays silent.
    core_failed_ = true;
    const std::string line = "no FM sound: " + loaded.error;
    if (ProgramRun* run = RunInProgress()) {
      run->WriteError(line);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    return false;
  }
  core_ = std::make_unique<Core>();
  core_->opl = &loaded.functions;
  core_->opl->reset(&core_->chip, kAudioRateHz);
  return true;
}

// --- registers ----------------------------------------------------------------------------

void FmChip::UpdateTimerFlags() {
  const int64_t now = machine_.now_ns();
  for (int i = 0; i < 2; ++i) {
    Timer& t = timers_[i];
    const bool masked = timer_control_ & (i == 0 ? 0x40 : 0x20);
    // The counter runs up from its start value to 256: for timer 1, FFh runs out after one step of
    // 80 us and 0 after 256 steps, 20.48 ms. The flag is only set here; clearing it is left to
    // WriteTimers.
    if (t.running && !masked && now - t.start_ns >= (256 - t.value) * kTimerStepNs[i]) {
      t.flag = true;
    }
  }
}

uint8_t FmChip::Status() {
  UpdateTimerFlags();
  uint8_t status = 0;
  if (timers_[0].flag) status |= 0x40;
  if (timers_[1].flag) status |= 0x20;
  if (status) status |= 0x80;
  return status;
}

void FmChip::WriteIndex(int bank, uint8_t index) {
  index_ = static_cast<uint16_t>(bank << 8 | index);
}

void FmChip::WriteTimers(uint8_t value) {
  // Brings the flags up to date under the old mask and run bits, so a timer that has already run
  // out is not lost when this write masks or stops it.
  UpdateTimerFlags();
  // With bit 7 set the other bits are ignored: mask and run state stay as they were.
  if (value & 0x80) {
    timers_[0].flag = timers_[1].flag = false;
    return;
  }
  timer_control_ = value;
  for (int i = 0; i < 2; ++i) {
    const bool start = value & (1 << i);
    // Only a stopped timer gets a new start time; writing the start bit again while it runs does
    // not restart the count.
    if (start && !timers_[i].running) timers_[i].start_ns = machine_.now_ns();
    timers_[i].running = start;
  }
}

void FmChip::WriteData(uint8_t value) {
  // The index carries the bank in bit 8, so these cases match bank 0 alone; register 04h of bank 1
  // is 104h and goes to the core.
  switch (index_) {
    case 0x02:
    case 0x03:
      timers_[index_ - 2].value = value;
      return;
    case 0x04:
      WriteTimers(value);
      return;
    default:
      break;
  }
  if (!StartCore()) return;
  writes_.push_back({machine_.now_ns(), index_, value});
}

// --- sound --------------------------------------------------------------------------------

void FmChip::ApplyWritesBefore(int64_t t_ns) {
  // Render passes the end of the frame it is about to make, so a write inside that frame is
  // applied before the frame is generated.
  while (next_write_ < writes_.size() && writes_[next_write_].t_ns < t_ns) {
    const Write& w = writes_[next_write_++];
    core_->opl->write_reg(&core_->chip, w.reg, w.value);
    written_ = true;
    still_frames_ = 0;
  }
  if (next_write_ == writes_.size()) {
    writes_.clear();
    next_write_ = 0;
  }
}

void FmChip::Render(const AudioBlock& block) {
  if (!core_) return;  // never written to: silent
  const double gain[2] = {mixer_ ? mixer_->FmGain(0) : 1.0, mixer_ ? mixer_->FmGain(1) : 1.0};
  for (size_t i = 0; i < block.frames(); ++i) {
    ApplyWritesBefore(block.FrameNs(i + 1));
    int16_t raw[2];
    core_->opl->generate(&core_->chip, raw);
    // Still: within a few steps of where the run began (a resting core may dither by one).
    const bool still = std::abs(raw[0] - still_raw_[0]) <= kStillSteps &&
                       std::abs(raw[1] - still_raw_[1]) <= kStillSteps;
    // Compared with the run's first output and not with the previous frame, so a slow drift counts
    // as movement: one step per frame ends the run at the fifth.
    if (still) {
      ++still_frames_;
    } else {
      still_frames_ = 0;
      still_raw_[0] = raw[0];
      still_raw_[1] = raw[1];
    }
    for (int side = 0; side < 2; ++side) {
      const double x = raw[side];
      // For a constant input the first two terms cancel and the output fades by the pole each
      // frame.
      dc_out_[side] = x - dc_in_[side] + kDcPole * dc_out_[side];
      dc_in_[side] = x;
      block.stereo[2 * i + side] += static_cast<int32_t>(std::lround(dc_out_[side] * gain[side]));
    }
  }
  // Checked once per block; a write still waiting keeps the chip running.
  if (still_frames_ >= kStillFramesForSilence && writes_.empty()) written_ = false;
}

void FmChip::Skip(int64_t first_frame, int64_t end_frame) {
  if (Silent()) return;  // the chip rests: nothing it does changes what is heard
  // Unheard frames still run the chip, so that notes and envelopes go on in time.
  std::vector<int32_t> scratch;
  while (first_frame < end_frame) {
    const int64_t frames = std::min<int64_t>(end_frame - first_frame, 2048);
    scratch.assign(static_cast<size_t>(frames) * 2, 0);
    Render(AudioBlock{first_frame, scratch});
    first_frame += frames;
    // Ends early once the core has come to rest, so a long gap costs about a second of generated
    // frames.
    if (Silent()) break;
  }
}

// Both tests are needed: a queued write must wake the chip before ApplyWritesBefore has set
// written_.
bool FmChip::Silent() const {
  // After a second at rest the DC blocker has settled too: what is left is inaudible.
  return !written_ && writes_.empty();
}

}  // namespace platform
