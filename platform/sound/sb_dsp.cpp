/*
 * Turns bytes written to the card's ports into commands, and commands into timed DMA playback.
 * WritePort feeds Command, which gathers data bytes until Execute can run; replies go to a queue
 * that ReadPort empties. A transfer advances lazily: CatchUp works out which units have come due,
 * fetches them from the DMA channel and hands them to TakeUnits, which records level changes in
 * the held signal that Render plays. Code that changes the rate, pause state or transfer must call
 * CatchUp first, since units already due belong to the old state. One event per block runs
 * BlockEnd.
 */
#include "platform/sound/sb_dsp.h"

#include <algorithm>

namespace platform {

namespace {
constexpr uint32_t kDefaultRateHz = 22050;

// The commands a DSP takes: code range, data bytes that follow, first version with it.
struct CommandInfo {
  uint8_t first, last;
  int params;
  uint16_t version;
};
constexpr CommandInfo kCommands[] = {
    {0x10, 0x10, 1, 0x100}, {0x14, 0x14, 2, 0x100}, {0x1C, 0x1C, 0, 0x200}, {0x40, 0x40, 1, 0x100},
    {0x41, 0x42, 2, 0x400}, {0x45, 0x45, 0, 0x400}, {0x47, 0x47, 0, 0x400}, {0x48, 0x48, 2, 0x200},
    {0x90, 0x91, 0, 0x201}, {0xB0, 0xCF, 3, 0x400}, {0xD0, 0xD1, 0, 0x100}, {0xD3, 0xD4, 0, 0x100},
    {0xD5, 0xD6, 0, 0x400}, {0xD8, 0xD8, 0, 0x100}, {0xD9, 0xD9, 0, 0x400}, {0xDA, 0xDA, 0, 0x200},
    {0xE1, 0xE1, 0, 0x100}, {0xE3, 0xE3, 0, 0x400}, {0xE4, 0xE4, 1, 0x100}, {0xE8, 0xE8, 0, 0x100},
    {0xF2, 0xF2, 0, 0x100}, {0xF3, 0xF3, 0, 0x400},
};

// A command too new for the chip gives null just like an unknown code: 41h on version 302h matches
// its range but needs 400h.
const CommandInfo* FindCommand(uint8_t code, uint16_t version) {
  for (const CommandInfo& c : kCommands) {
    if (code >= c.first && code <= c.last) return version >= c.version ? &c : nullptr;
  }
  return nullptr;
}

uint16_t VersionOf(SoundCardType type) {
  switch (type) {
    case SoundCardType::kSb16:
      return 0x0405;
    case SoundCardType::kSbPro:
      return 0x0302;
    default:
      return 0x0201;
  }
}
}  // namespace

SbDsp::SbDsp(Machine& machine, const SoundCardProfile& card, Dma& dma, SbMixer* mixer,
             AudioMixer& audio)
    : machine_(machine),
      card_(card),
      dma_(dma),
      mixer_(mixer),
      version_(VersionOf(card.type)),
      speaker_on_(card.type == SoundCardType::kSb16),
      rate_hz_(kDefaultRateHz) {
  PortHandlers handlers{.read8 = [this](uint16_t p) { return ReadPort(p); },
                        .write8 = [this](uint16_t p, uint8_t v) { WritePort(p, v); }};
  reset_port_ = machine.ports().Attach(card.port + 6, card.port + 6, handlers);
  ports_ = machine.ports().Attach(card.port + 0xA, card.port + 0xF, handlers);
  dma_.SetCatchUp(card.dma, [this] { CatchUp(machine_.now_ns()); });
  if (version_ >= 0x400) dma_.SetCatchUp(card.high_dma, [this] { CatchUp(machine_.now_ns()); });
  source_ = audio.AddSource(this);
}

SbDsp::~SbDsp() {
  // The source goes first because its final render calls CatchUp, which still needs the DMA
  // channel and the mixer.
  source_.Reset();
  dma_.SetCatchUp(card_.dma, nullptr);
  if (version_ >= 0x400) dma_.SetCatchUp(card_.high_dma, nullptr);
  machine_.events().Cancel(reset_event_);
  machine_.events().Cancel(block_end_event_);
}

// --- ports --------------------------------------------------------------------------------

uint8_t SbDsp::ReadPort(uint16_t port) {
  switch (port - card_.port) {
    case 0xA:
      if (!answers_.empty()) {
        last_read_ = answers_.front();
        answers_.pop_front();
      }
      return last_read_;
    case 0xC:
      return transfer_.active && transfer_.high_speed ? 0xFF : 0x7F;
    case 0xE:
      pending_irq8_ = false;
      // The status is rebuilt from the other flag, so acknowledging the 8-bit interrupt leaves a
      // pending 16-bit one visible.
      if (mixer_) mixer_->SetIrqStatus(pending_irq16_ ? 2 : 0);
      return answers_.empty() ? 0x7F : 0xFF;
    case 0xF:
      if (version_ < 0x400) return 0xFF;
      pending_irq16_ = false;
      if (mixer_) mixer_->SetIrqStatus(pending_irq8_ ? 1 : 0);
      return 0xFF;
    default:
      return 0xFF;
  }
}

void SbDsp::WritePort(uint16_t port, uint8_t value) {
  const int reg = port - card_.port;
  if (reg == 6) {
    if (value & 1) {
      Reset();
    } else if (in_reset_) {
      in_reset_ = false;
      // An answer still pending from an earlier reset is dropped, so that it and the new one do
      // not both arrive.
      machine_.events().Cancel(reset_event_);
      reset_event_ = machine_.events().Schedule(machine_.now_ns() + kResetAnswerNs, [this] {
        reset_event_ = 0;
        Answer(0xAA);
      });
    }
    return;
  }
  if (reg != 0xC || in_reset_) return;
  if (transfer_.active && transfer_.high_speed) return;  // deaf until the block ends
  Command(value);
}

// Stop runs first so that units due before the reset are still taken. The block size and the test
// register keep their values.
void SbDsp::Reset() {
  in_reset_ = true;
  Stop();
  answers_.clear();
  params_wanted_ = -1;
  params_.clear();
  pending_irq8_ = pending_irq16_ = false;
  if (mixer_) mixer_->SetIrqStatus(0);
  rate_hz_ = kDefaultRateHz;
  if (version_ < 0x400 && speaker_on_) {
    // Flush has to come before the switch changes; otherwise sound played with the speaker on
    // would be rendered as if it were off.
    if (AudioMixer* audio = machine_.Find<AudioMixer>()) audio->Flush();
    speaker_on_ = false;
  }
}

// Both interrupts share one line: F2h followed by F3h with no acknowledge between them leaves both
// status bits set but makes one request.
void SbDsp::RaiseIrq(bool sixteen) {
  const bool line_was_up = pending_irq8_ || pending_irq16_;
  (sixteen ? pending_irq16_ : pending_irq8_) = true;
  if (mixer_) mixer_->SetIrqStatus((pending_irq8_ ? 1 : 0) | (pending_irq16_ ? 2 : 0));
  // The line is edge-triggered: while it is still up there is no new request.
  if (!line_was_up) machine_.RaiseIrq(card_.irq);
}

// --- commands -----------------------------------------------------------------------------

void SbDsp::Command(uint8_t value) {
  // While a command is under way each byte is data, whatever its value. After 14h, the bytes FFh
  // 07h complete the command and start a block of 7FFh + 1 = 2048 bytes.
  if (params_wanted_ >= 0) {
    params_.push_back(value);
    if (static_cast<int>(params_.size()) == params_wanted_) Execute();
    return;
  }
  const CommandInfo* info = FindCommand(value, version_);
  if (!info) return;  // unknown to this chip: ignored, its data taken as commands
  command_ = value;
  params_.clear();
  params_wanted_ = info->params;
  if (info->params == 0) Execute();
}

void SbDsp::Execute() {
  // Cleared before anything else, so that the next byte written is read as a command on every path
  // out of here.
  params_wanted_ = -1;
  const uint8_t c = command_;
  const auto word = [this](size_t at) {
    return static_cast<uint32_t>(params_[at] | params_[at + 1] << 8);
  };
  const bool sb16 = version_ >= 0x400;
  if (c >= 0xB0 && c <= 0xCF) {
    // Input is turned down only now, after its three data bytes have been collected, so they are
    // not mistaken for commands.
    if (c & 0x08) return;  // input: this DSP has nothing to record
    const uint8_t mode = params_[0];
    // B6h 30h FFh 03h, for example, starts a 16-bit auto-init transfer, signed and stereo, of 3FFh
    // + 1 = 1024 units.
    Start(c < 0xC0, mode & 0x20, mode & 0x10, c & 0x04, word(1) + 1);
    return;
  }
  switch (c) {
    case 0x10:
      if (!transfer_.active) {
        // Centres the byte on zero and scales it to 16 bits: 00h gives -32768, 80h gives 0 and FFh
        // gives 32512.
        const int32_t level = (params_[0] - 128) * 256;
        signal_.Set(machine_.now_ns(), level, level);
      }
      break;
    case 0x14:
      StartLegacy(false, word(0) + 1);
      break;
    case 0x1C:
      StartLegacy(true, block_size_ + 1);
      break;
    case 0x40:
      // The divisor runs from 1 to 256, so it cannot be zero. A6h (166) gives 1 000 000 / 90 =
      // 11111.
      SetRate(1'000'000 / (256 - params_[0]));
      break;
    case 0x41:
    case 0x42:
      // The high byte comes first here, unlike in word(): 56h 22h is 22050.
      SetRate(
          std::clamp<uint32_t>(static_cast<uint32_t>(params_[0] << 8 | params_[1]), 5000, 45000));
      break;
    case 0x45:
    case 0x47:
      if (transfer_.active && transfer_.auto_init && transfer_.sixteen == (c == 0x47)) {
        transfer_.exit_pending = false;
      }
      break;
    case 0x48:
      block_size_ = word(0);
      break;
    case 0x90:
    case 0x91:
      StartLegacy(c == 0x90, block_size_ + 1, true);
      break;
    case 0xD0:
    case 0xD4:
    case 0xD5:
    case 0xD6: {
      const bool pause = c == 0xD0 || c == 0xD5;
      // A command for the other width, or one that repeats the present state, changes nothing.
      if (!transfer_.active || transfer_.sixteen != (c >= 0xD5) || transfer_.paused == pause) break;
      // Must precede the flag change. On a pause it takes the units due so far; on a continue the
      // flag is still set, so it returns at once and the paused time is not made up for.
      CatchUp(machine_.now_ns());
      transfer_.paused = pause;
      if (pause) {
        machine_.events().Cancel(block_end_event_);
        block_end_event_ = 0;
      } else {
        // The next unit becomes due now, and the rest of the block is timed from here.
        transfer_.base_unit = transfer_.done;
        transfer_.base_ns = machine_.now_ns();
        ScheduleBlockEnd();
      }
      break;
    }
    case 0xD1:
    case 0xD3:
      if (!sb16 && speaker_on_ != (c == 0xD1)) {
        if (AudioMixer* audio = machine_.Find<AudioMixer>()) audio->Flush();
        speaker_on_ = c == 0xD1;
      }
      break;
    case 0xD8:
      Answer(speaker_on_ ? 0xFF : 0x00);
      break;
    case 0xD9:
    case 0xDA:
      if (transfer_.active && transfer_.auto_init && transfer_.sixteen == (c == 0xD9)) {
        // Looked at only in BlockEnd, so the current block still plays to its end, and 45h or 47h
        // can clear it until then.
        transfer_.exit_pending = true;
      }
      break;
    case 0xE1:
      Answer(static_cast<uint8_t>(version_ >> 8));
      Answer(static_cast<uint8_t>(version_));
      break;
    case 0xE3:
      for (const char* p = kCopyright; *p; ++p) Answer(static_cast<uint8_t>(*p));
      Answer(0);
      break;
    case 0xE4:
      test_register_ = params_[0];
      break;
    case 0xE8:
      Answer(test_register_);
      break;
    case 0xF2:
    case 0xF3:
      RaiseIrq(c == 0xF3);
      break;
    default:
      break;
  }
}

// --- transfers ----------------------------------------------------------------------------

void SbDsp::StartLegacy(bool auto_init, uint32_t length, bool high_speed) {
  // The stereo switch is sampled here and kept in the transfer; moving it later has no effect
  // until another legacy command starts one.
  Start(false, mixer_ && mixer_->stereo(), false, auto_init, length, high_speed, true);
}

// Replaces the transfer with a fresh one, which also forgets a waiting left sample and a pending
// exit. The new state must be in transfer_ before UnitRate runs, since that reads it from there.
void SbDsp::Start(bool sixteen, bool stereo, bool is_signed, bool auto_init, uint32_t length,
                  bool high_speed, bool legacy) {
  Stop();
  const int64_t now = machine_.now_ns();
  Transfer t;
  t.active = true;
  t.sixteen = sixteen;
  t.stereo = stereo;
  t.is_signed = is_signed;
  t.auto_init = auto_init;
  t.high_speed = high_speed;
  t.channel = sixteen ? card_.high_dma : card_.dma;
  // ScheduleBlockEnd asks for unit length - 1, which would wrap around at zero.
  t.length = std::max<uint32_t>(length, 1);
  t.legacy = legacy;
  transfer_ = t;
  transfer_.unit_rate = UnitRate();
  // At 22050 units per second the period is 45351 ns, so a block started 10000 ns after the last
  // unit waits another 35351 ns.
  transfer_.base_ns = std::max(now, last_unit_ns_ + kNsPerSecond / transfer_.unit_rate);
  caught_up_ns_ = now;
  ScheduleBlockEnd();
}

void SbDsp::Stop() {
  if (transfer_.active) CatchUp(machine_.now_ns());
  machine_.events().Cancel(block_end_event_);
  block_end_event_ = 0;
  transfer_.active = false;
}

uint32_t SbDsp::UnitRate() const {
  // Legacy commands count bytes per second whatever the channels; the 16's commands
  // count frames.
  if (transfer_.legacy) return std::max<uint32_t>(rate_hz_, 1);
  return std::max<uint32_t>(rate_hz_, 1) * (transfer_.stereo ? 2 : 1);
}

// The order matters: CatchUp and Rebase both work with the old unit rate, and only then is the new
// one stored. The block's end moves with the rate, so its event is scheduled again.
void SbDsp::SetRate(uint32_t rate_hz) {
  if (transfer_.active) CatchUp(machine_.now_ns());
  rate_hz_ = rate_hz;
  if (!transfer_.active) return;
  Rebase(machine_.now_ns());
  transfer_.unit_rate = UnitRate();
  if (!transfer_.paused) ScheduleBlockEnd();
}

// Keeps the due time the next unit had at the old rate and counts on from it. Without this the new
// rate would be applied back to units already taken and shift the whole block.
void SbDsp::Rebase(int64_t t_ns) {
  const int64_t next = UnitNs(transfer_.done);
  transfer_.base_unit = transfer_.done;
  transfer_.base_ns = std::max(next, t_ns);
}

// Rounds up to the first whole nanosecond at which the unit is due, matching the count in CatchUp.
// At 22050 per second, the unit after the base comes 45352 ns after it.
int64_t SbDsp::UnitNs(uint32_t unit) const {
  const Transfer& t = transfer_;
  const int64_t k = static_cast<int64_t>(unit) - t.base_unit;
  return t.base_ns + (k * kNsPerSecond + t.unit_rate - 1) / t.unit_rate;
}

namespace {

// The times of every stride-th unit from unit k on: unit k is due at
// base_ns + ceil(k × 10^9 / rate), the quotient and remainder carried from one to the
// next instead of divided anew (without a branch: the carry comes unevenly).
class UnitTimes {
 public:
  // At rate 22050 and stride 1 the step is 45351 with remainder 10450. From k = 0 the offsets are
  // 0, 45352, 90703 and 136055, the last after a carry, the same as UnitNs gives.
  UnitTimes(int64_t base_ns, int64_t rate, int64_t k, int64_t stride)
      : base_ns_(base_ns),
        rate_(rate),
        step_q_(stride * kNsPerSecond / rate),
        step_r_(stride * kNsPerSecond % rate),
        q_(k * kNsPerSecond / rate),
        r_(k * kNsPerSecond % rate) {}
  int64_t Next() {
    const int64_t at = base_ns_ + q_ + (r_ > 0 ? 1 : 0);
    r_ += step_r_;
    // Both remainders are below the rate, so their sum holds at most one carry.
    const bool carry = r_ >= rate_;
    q_ += step_q_ + carry;
    r_ = carry ? r_ - rate_ : r_;
    return at;
  }

 private:
  int64_t base_ns_, rate_, step_q_, step_r_, q_, r_;
};

// Brings each sample format to the signed 16-bit scale. A narrow unit uses its low byte alone: FFh
// is -256 when signed and 32512 when unsigned, while a wide unsigned 8000h is 0.
template <bool kWide, bool kSigned>
int32_t LevelOf(uint16_t unit) {
  if constexpr (kWide) return kSigned ? int32_t{static_cast<int16_t>(unit)} : int32_t{unit} - 32768;
  return (kSigned ? int32_t{static_cast<int8_t>(unit)} : (unit & 0xFF) - 128) * 256;
}

}  // namespace

// Reads the due times from done and the base, so CatchUp must move those only after this returns.
template <bool kWide, bool kSigned, bool kStereo>
void SbDsp::TakeUnits(size_t count) {
  Transfer& t = transfer_;
  // The units counted from base_unit; the loops' state lives in locals, which the stores
  // of the changes cannot touch.
  const int64_t k = static_cast<int64_t>(t.done) - t.base_unit;
  const uint16_t* unit = units_.data();
  const auto level = [](uint16_t u) { return LevelOf<kWide, kSigned>(u); };
  if constexpr (!kStereo) {
    UnitTimes times(t.base_ns, t.unit_rate, k, 1);
    signal_.SetRun(count, [&](int64_t& at, int32_t& left, int32_t& right) {
      at = times.Next();
      left = right = level(*unit++);
    });
    return;
  }
  // A frame sounds when its right sample comes; a left one may wait for the next call.
  size_t rest = count;
  int64_t first = k;
  // The previous call ended on a left sample; the first unit now completes that frame and sets its
  // time.
  if (t.right_next && rest > 0) {
    signal_.Set(UnitTimes(t.base_ns, t.unit_rate, first, 1).Next(), t.left, level(*unit++));
    t.right_next = false;
    --rest;
    ++first;
  }
  UnitTimes times(t.base_ns, t.unit_rate, first + 1, 2);  // the right samples' times
  signal_.SetRun(rest / 2, [&](int64_t& at, int32_t& left, int32_t& right) {
    at = times.Next();
    left = level(unit[0]);
    right = level(unit[1]);
    unit += 2;
  });
  // Of five units that begin with a left sample, four make two frames and the fifth waits in left
  // for its partner. As this state belongs to the transfer, it also survives the join between
  // auto-init blocks.
  if (rest % 2 != 0) {
    t.left = level(unit[0]);
    t.right_next = true;
  }
}

void SbDsp::CatchUp(int64_t t_ns) {
  Transfer& t = transfer_;
  if (!t.active || t.paused) return;
  // Time does not run backwards here: a request earlier than the last one is treated as that last
  // one.
  t_ns = std::max(t_ns, caught_up_ns_);
  caught_up_ns_ = t_ns;
  if (t_ns < t.base_ns) return;
  // The unit at the base is due at base_ns itself, hence the + 1: 100000 ns later at 22050 per
  // second, 2.2 periods have passed and units 0, 1 and 2 are due. The cap keeps units of the next
  // block for BlockEnd to begin.
  const int64_t due = std::min<int64_t>(
      t.length, t.base_unit + (t_ns - t.base_ns) * t.unit_rate / kNsPerSecond + 1);
  if (due <= t.done) return;
  units_.resize(static_cast<size_t>(due - t.done));
  const size_t got = dma_.Transfer(t.channel, units_);
  // The width comes from the DMA channel, not from the command; t.sixteen still decides which
  // interrupt is raised.
  const bool wide = Dma::IsWide(t.channel);
  // One loop per kind of unit, so that none asks per unit what kind it is.
  switch ((wide ? 4 : 0) | (t.is_signed ? 2 : 0) | (t.stereo ? 1 : 0)) {
    case 0:
      TakeUnits<false, false, false>(got);
      break;
    case 1:
      TakeUnits<false, false, true>(got);
      break;
    case 2:
      TakeUnits<false, true, false>(got);
      break;
    case 3:
      TakeUnits<false, true, true>(got);
      break;
    case 4:
      TakeUnits<true, false, false>(got);
      break;
    case 5:
      TakeUnits<true, false, true>(got);
      break;
    case 6:
      TakeUnits<true, true, false>(got);
      break;
    default:
      TakeUnits<true, true, true>(got);
      break;
  }
  // Has to be worked out before done and the base move, because UnitNs depends on both.
  if (got > 0) last_unit_ns_ = UnitNs(t.done + static_cast<uint32_t>(got) - 1);
  t.done += static_cast<uint32_t>(got);
  if (got < units_.size()) {
    // The channel is masked or finished: the DSP waits and goes on when units come.
    t.base_unit = t.done;
    // The time spent waiting is not owed. With the old base, all units missed during the stall
    // would be fetched in one burst when the channel opens.
    t.base_ns = t_ns + 1;
  }
}

void SbDsp::ScheduleBlockEnd() {
  machine_.events().Cancel(block_end_event_);
  block_end_event_ = 0;
  if (!transfer_.active || transfer_.paused) return;
  // The last unit's time may already have passed, for instance after a late rate change, so the
  // event is never set before now.
  const int64_t at = std::max(UnitNs(transfer_.length - 1), machine_.now_ns());
  block_end_event_ = machine_.events().Schedule(at, [this] {
    block_end_event_ = 0;
    BlockEnd();
  });
}

void SbDsp::BlockEnd() {
  Transfer& t = transfer_;
  CatchUp(machine_.now_ns());
  if (t.done < t.length) {  // stalled: the end moved on
    ScheduleBlockEnd();
    return;
  }
  const bool sixteen = t.sixteen;
  if (t.auto_init && !t.exit_pending) {
    // Taken before the counters are cleared: it is one period after the last unit, which joins the
    // blocks without a gap.
    const int64_t next = UnitNs(t.length);
    t.done = t.base_unit = 0;
    t.base_ns = next;
    ScheduleBlockEnd();
  } else {
    t.active = false;
  }
  // Comes last, when the next block is already set up or the transfer has ended.
  RaiseIrq(sixteen);
}

// --- sound --------------------------------------------------------------------------------

void SbDsp::Render(const AudioBlock& block) {
  // Needed with the speaker off too: the DMA channel must advance even when its sound is thrown
  // away.
  CatchUp(block.to_ns());
  if (!speaker_on_) {
    signal_.Skip(block.to_ns());
    return;
  }
  signal_.Render(block, mixer_ ? mixer_->VoiceGain(0) : 1.0, mixer_ ? mixer_->VoiceGain(1) : 1.0);
}

void SbDsp::Skip(int64_t, int64_t end_frame) {
  CatchUp(AudioFrameNs(end_frame));
  signal_.Skip(AudioFrameNs(end_frame));
}

// A paused transfer still counts as active, and a steady level other than zero counts as sound
// unless the speaker is off.
bool SbDsp::Silent() const {
  return !transfer_.active && signal_.Steady() &&
         ((signal_.left() == 0 && signal_.right() == 0) || !speaker_on_);
}

}  // namespace platform
