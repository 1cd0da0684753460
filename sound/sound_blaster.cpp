// Sound Blaster detection and initialisation, DSP reads and writes.
#include "sound/sound_blaster.h"

#include "common/format.h"
#include "platform/machine/run.h"
#include "sound/output_devices.h"

namespace sound {

namespace {

// The byte the DSP returns after a successful reset. InitSoundBlaster also uses it to skip a stale
// answer while it waits for the version.
constexpr uint8_t kResetAnswer = 0xAA;
constexpr uint8_t kCmdVersion = 0xE1;
constexpr uint8_t kCmdIdentify = 0xE3;
constexpr uint8_t kCmdSpeakerOn = 0xD1;
constexpr uint8_t kCmdSpeakerOff = 0xD3;
constexpr uint16_t kFirstBase = 0x210;
constexpr uint16_t kLastBase = 0x280;
constexpr uint16_t kSearchFrom = 0x8000;  // SbPort at or above this means "search"
constexpr uint8_t kMixerTestRegister = 0x22;
constexpr uint8_t kMixerTestValue = 0xF3;
// The reset pulse: the delay loop of 100 counts holds the reset line a few microseconds.
constexpr int64_t kResetHoldNs = 3000;

SoundBlasterState& Card() {
  return DeviceList().sb;
}

uint8_t In(uint16_t port) {
  return platform::Pc().In8(port);
}
void Out(uint16_t port, uint8_t value) {
  platform::Pc().Out8(port, value);
}

}  // namespace

// The values are positional and must follow the member order of SbPorts. Base 0x220 gives 0x224,
// 0x225, 0x226, 0x22A, 0x22C, 0x22E and 0x22F.
SbPorts SbPortsAt(uint16_t b) {
  return {static_cast<uint16_t>(b + 4),   static_cast<uint16_t>(b + 5),
          static_cast<uint16_t>(b + 6),   static_cast<uint16_t>(b + 0xA),
          static_cast<uint16_t>(b + 0xC), static_cast<uint16_t>(b + 0xE),
          static_cast<uint16_t>(b + 0xF)};
}

// Bit 7 of the status port says that a byte is ready. After a timeout the data port is read all
// the same, so the result counts only if timed_out stays false; with polls at 0 it is always a
// timeout.
uint8_t DspRead(int polls, bool* timed_out) {
  const SbPorts& p = Card().ports;
  bool waiting = false;
  for (int i = 0; i < polls && !waiting; ++i) waiting = (In(p.read_status) & 0x80) != 0;
  if (timed_out != nullptr) *timed_out = !waiting;
  return In(p.read);
}

void DspWrite(uint8_t value) {
  const SbPorts& p = Card().ports;
  const int timeout = DeviceList().dsp_timeout;
  auto ready = [&] {
    for (int i = 0; i < timeout; ++i) {
      if ((In(p.write) & 0x80) == 0) return true;
    }
    return false;
  };
  if (!ready()) {
    // A DSP that holds an unacknowledged interrupt may stay busy: acknowledge and retry.
    In(p.read_status);
    ready();
  }
  // The byte is sent even if the DSP never became ready, so the wait is bounded and callers get no
  // error.
  Out(p.write, value);
}

// Works on the ports in the shared state, which must be set first. Returns true as soon as the
// answer byte is read and false after kResetPolls attempts.
bool ResetDsp() {
  const SbPorts& p = Card().ports;
  Out(p.reset, 1);
  platform::Pc().Spend(kResetHoldNs);
  Out(p.reset, 0);
  for (int i = 0; i < kResetPolls; ++i) {
    In(p.read_status);
    if (In(p.read) == kResetAnswer) return true;
  }
  return false;
}

bool DetectSoundBlaster() {
  OutputDeviceState& list = DeviceList();
  SoundBlasterState& card = list.sb;
  if (card.initialised) return card.detected;
  // Found earlier but not initialised, as after SpeakerOff: the DSP is reset again and no search
  // is made.
  if (card.detected) {
    ResetDsp();
    return true;
  }
  auto try_base = [&](uint16_t base) {
    // The ports are stored before the reset because ResetDsp reads them from the card state. After
    // a failure they keep the last base tried, so only detected tells whether they are valid.
    card.ports = SbPortsAt(base);
    if (!ResetDsp()) return false;
    list.sb_port = base;
    card.detected = true;
    return true;
  };
  if (list.sb_port < kSearchFrom) {
    try_base(list.sb_port);
  } else {
    // Tries the eight bases 0x210 to 0x280 and stops at the first that answers. A hit replaces the
    // search value in sb_port; a miss leaves it, so the next call searches again.
    for (uint16_t base = kFirstBase; base <= kLastBase && !try_base(base); base += 0x10) {
    }
  }
  return card.detected;
}

// Does nothing unless a card was detected and is not yet initialised, so repeated calls are
// harmless.
void InitSoundBlaster() {
  OutputDeviceState& list = DeviceList();
  SoundBlasterState& card = list.sb;
  if (!card.detected || card.initialised) return;
  DspWrite(kCmdVersion);
  uint8_t major = 0;
  for (int tries = 0; tries < kVersionTries; ++tries) {
    bool timed_out = false;
    major = DspRead(list.dsp_timeout, &timed_out);
    if (major != kResetAnswer && !timed_out) break;
  }
  const uint8_t minor = DspRead(list.dsp_timeout);
  // Major in the high byte, minor in the low: answers 2 and 1 give 0x201 and the text 2.01, which
  // passes the 0x200 test for high speed.
  card.dsp_version = static_cast<uint16_t>(major << 8 | minor);
  card.version_text = common::IntToStr(major) + "." + common::IntToStrZero(minor, 2);
  card.high_speed = card.dsp_version >= 0x200 && list.high_speed_allowed != 0;
  DspWrite(kCmdSpeakerOn);
  card.initialised = true;
}

// Clears initialised but not detected, so the next detection resets the DSP and InitSoundBlaster
// runs in full again.
void SpeakerOff() {
  DspWrite(kCmdSpeakerOff);
  Card().initialised = false;
}

bool DetectSoundBlasterPro() {
  SoundBlasterState& card = Card();
  DetectSoundBlaster();
  InitSoundBlaster();
  if (!card.detected) return false;
  const SbPorts& p = card.ports;
  Out(p.mixer_index, kMixerTestRegister);
  // The mixer is recognised by a register that keeps what is written to it. Its old value is saved
  // first and put back afterwards, and the index is selected anew before each data access.
  const uint8_t saved = In(p.mixer_data);
  Out(p.mixer_index, kMixerTestRegister);
  Out(p.mixer_data, kMixerTestValue);
  Out(p.mixer_index, kMixerTestRegister);
  card.mixer_present = In(p.mixer_data) == kMixerTestValue;
  Out(p.mixer_index, kMixerTestRegister);
  Out(p.mixer_data, saved);
  // The DSP version tells the two apart, so InitSoundBlaster has to run first: 0x302 makes a Pro,
  // 0x405 a 16.
  card.pro = card.mixer_present && card.dsp_version < 0x400;
  card.sb16 = card.mixer_present && card.dsp_version >= 0x400;
  // The identification is asked for once and kept. It ends at a zero byte, at a timeout or at
  // kMaxDspId characters.
  if (card.sb16 && card.dsp_id.empty()) {
    DspWrite(kCmdIdentify);
    for (std::size_t i = 0; i < kMaxDspId; ++i) {
      bool timed_out = false;
      const uint8_t c = DspRead(DeviceList().dsp_timeout, &timed_out);
      if (c == 0 || timed_out) break;
      card.dsp_id.push_back(static_cast<char>(c));
    }
  }
  return card.pro || card.sb16;
}

}  // namespace sound
