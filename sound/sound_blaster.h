#pragma once
// The Sound Blaster card as the output devices use it: finding the DSP at its base port,
// reading its version, switching its speaker, and the Pro / 16 test for a mixer chip.
//
// Ports from the base b:
//   b+4 / b+5   mixer index / data (Pro and 16)
//   b+6         DSP reset: 1, a short delay, 0; then AAh waits at b+A
//   b+A         DSP read data
//   b+C         write a command or data; read: bit 7 = 1 busy
//   b+E         read: bit 7 = 1 data waiting; reading acknowledges the 8-bit interrupt
//   b+F         read (16): acknowledges the 16-bit interrupt
//
// Every wait on the DSP is a bounded number of polls, so a card that never answers only
// makes detection false.

#include <cstdint>
#include <string>

namespace sound {

struct SbPorts {
  uint16_t mixer_index = 0, mixer_data = 0, reset = 0, read = 0, write = 0, read_status = 0,
           ack16 = 0;
};
SbPorts SbPortsAt(uint16_t base);

struct SoundBlasterState {
  SbPorts ports;
  bool detected = false;
  bool initialised = false;  // version read and speaker on
  uint16_t dsp_version = 0;  // major × 256 + minor
  std::string version_text;  // "4.05"
  bool mixer_present = false;
  bool pro = false;
  bool sb16 = false;
  bool high_speed = false;
  std::string dsp_id;  // the 16's identification text (E3h), at most 80 characters
};

constexpr int kResetPolls = 100;
constexpr int kVersionTries = 10;
constexpr std::size_t kMaxDspId = 80;

// A byte from the DSP after up to `polls` looks at the read-status port; timed_out (when
// given) says whether no data came within them.
uint8_t DspRead(int polls, bool* timed_out = nullptr);
// Writes a command or data byte, waiting at most DspTimeout polls on the busy bit (and once
// more after reading the acknowledge port).
void DspWrite(uint8_t value);
// The reset handshake at the present ports; true when AAh came back.
bool ResetDsp();

// Detection of devices 5 and 7: the stored answer once initialised; a reset of a card
// found before; otherwise a search of SbPort alone (below 8000h) or 210h to 280h.
bool DetectSoundBlaster();
// Version, high speed and speaker on, once per detection.
void InitSoundBlaster();
// Speaker on (D1h) / off (D3h); off also clears the initialised mark.
void SpeakerOff();
// Detection of device 6: the card, then the mixer test on register 22h; true for a Pro or
// a 16 (whose identification text is then read).
bool DetectSoundBlasterPro();

}  // namespace sound
