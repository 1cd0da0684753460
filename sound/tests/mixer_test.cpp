// The mixer operations on a register file at the card's mixer ports, and the mixer panel:
// its steps, switches, side modes, and no port touched for a base other than 220h or 240h.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "harness/harness.h"
#include "sound/mixer_panel.h"
#include "sound/output_devices.h"
#include "sound/pro_mixer.h"
#include "toolkit/toolkit.h"

namespace sound {
namespace {

// A mixer that keeps what is written, at base + 4 (index) and base + 5 (data).
struct RegisterFile {
  RegisterFile(platform::Machine& m, uint16_t base) {
    handle = m.ports().Attach(
        static_cast<uint16_t>(base + 4), static_cast<uint16_t>(base + 5),
        {[this, base](uint16_t port) { return port == base + 5 ? regs[index] : uint8_t{0xFF}; },
         [this, base](uint16_t port, uint8_t v) {
           if (port == base + 4) {
             index = v;
           } else {
             regs[index] = v;
           }
         }});
  }
  std::array<uint8_t, 256> regs{};
  uint8_t index = 0;
  platform::PortHandle handle;
};

TEST(MixerOps, SetAndGetOnTheRegisters) {
  struct Case {
    uint8_t op, value;
    uint8_t reg, before, after;
    uint8_t get_op, got;
  };
  const Case cases[] = {
      {0x01, 9, 0x22, 0x35, 0x99, 0x01, 9},      // master, both sides
      {0x41, 9, 0x22, 0x35, 0x95, 0x41, 9},      // left: the high nibble
      {0x81, 9, 0x22, 0x35, 0x39, 0x81, 9},      // right: the low nibble
      {0xC2, 0x1C, 0x04, 0x00, 0xCC, 0x02, 12},  // voice: the low 4 bits of the value
      {0x03, 4, 0x26, 0x8E, 0x44, 0x03, 4},
      {0x43, 0, 0x26, 0x37, 0x07, 0x03, 3},  // both: (0 + 7) / 2
      {0x44, 5, 0x28, 0x00, 0x55, 0x84, 5},  // CD: both nibbles always
      {0x05, 7, 0x0A, 0x00, 0x33, 0x05, 6},  // microphone: value / 2, read x 2
      {0x06, 2, 0x2E, 0xFF, 0x22, 0x06, 2},
      {0x07, 1, 0x0E, 0x20, 0x22, 0x07, 1},  // stereo on
      {0x07, 0, 0x0E, 0x22, 0x20, 0x07, 0},
      {0x08, 1, 0x0E, 0x22, 0x02, 0x08, 1},  // output filter on: bit 5 clear
      {0x08, 0, 0x0E, 0x02, 0x22, 0x08, 0},
      {0x09, 2, 0x0C, 0x00, 0x20, 0x09, 0},     // input filter: any value but 1 is off
      {0x0A, 1, 0x0C, 0xF0, 0xF1, 0x0A, 0xF1},  // input source
      {0x0A, 2, 0x0C, 0x20, 0x23, 0x0A, 0x23},
      {0x0A, 0x45, 0x0C, 0x00, 0x0F, 0x0A, 0x0F},
      {0x0B, 3, 0x06, 0x01, 0x61, 0x0B, 0x61},  // FM routing bits 5 and 6
  };
  for (const Case& c : cases) {
    harness::TestRun run("sound=none");
    run.Run([&] {
      RegisterFile chip(platform::Pc(), 0x220);
      chip.regs[0x26] = 0x5A;
      chip.regs[c.reg] = c.before;
      SetMixerCard(1, 0x220);
      SetMixer(c.op, c.value);
      EXPECT_EQ(chip.regs[c.reg], c.after) << std::hex << "op " << int{c.op};
      EXPECT_EQ(GetMixer(c.get_op), c.got) << std::hex << "op " << int{c.op};
      if (c.reg != 0x26) {
        EXPECT_EQ(chip.regs[0x26], 0x5A);  // FM routing keeps 26h
      }
      return 0;
    });
  }
}

// The panel on a register file at base, or on nothing; the run's screen and ports stay.
struct PanelRun {
  PanelRun(uint16_t sb_port, std::array<uint8_t, 256> start, const std::string& keys)
      : run("sound=none") {
    EXPECT_TRUE(run.SetKeys(keys + " wait:100")) << run.setup_error();
    run.RecordPorts();
    run.Run([&] {
      RegisterDevices();
      DeviceList().sb_port = sb_port;
      RegisterFile chip(platform::Pc(), 0x220);
      chip.regs = start;
      toolkit::InitToolkit();
      RunMixerPanel();
      ended = true;
      regs = chip.regs;
      return 0;
    });
  }
  harness::TestRun run;
  std::array<uint8_t, 256> regs{};
  bool ended = false;
};

std::array<uint8_t, 256> Levels(uint8_t master, uint8_t voice = 0x88) {
  std::array<uint8_t, 256> regs{};
  regs[0x22] = master;
  regs[0x04] = voice;
  return regs;
}

TEST(MixerPanel, StepsTheSelectedLevel) {
  struct Case {
    const char* keys;
    uint8_t master_before, master_after;
    uint8_t voice_after;
  };
  const Case cases[] = {
      {"Up Esc", 0xFF, 0x11, 0x88},          // 15 + 2 = 17, stored as 1
      {"Down Esc", 0x11, 0xEE, 0x88},        // 1 - 3 = -2, stored as 14
      {"Up Esc", 0x95, 0x99, 0x88},          // both: (9 + 5) / 2 + 2
      {"Down Esc", 0x95, 0x44, 0x88},        // (9 + 5) / 2 - 3
      {"\"l\" Up Esc", 0x95, 0xB5, 0x88},    // left only
      {"\"R\" Down Esc", 0x95, 0x92, 0x88},  // right only
      {"Right Up Esc", 0x95, 0x95, 0xAA},    // the next bar: voice
      {"Left Left Right Right Up Esc", 0x95, 0x99, 0x88},
      {"Left Up Esc", 0x95, 0x95, 0x88},  // wraps to line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PanelRun p(0x220, Levels(c.master_before), c.keys);
    EXPECT_TRUE(p.ended);
    EXPECT_EQ(p.regs[0x22], c.master_after);
    EXPECT_EQ(p.regs[0x04], c.voice_after);
  }
  PanelRun wrapped(0x220, Levels(0x95), "Left Up Esc");
  EXPECT_EQ(wrapped.regs[0x2E], 0x22);  // line from 0: 0 + 2
}

TEST(MixerPanel, SwitchesToggle) {
  std::array<uint8_t, 256> start{};
  start[0x0E] = 0x20;  // output filter off, mono
  PanelRun p(0x220, start, "\"fgs\" Esc");
  EXPECT_EQ(p.regs[0x0C], 0x20);  // input filter: on (bit 5 clear) -> off
  EXPECT_EQ(p.regs[0x0E], 0x02);  // output filter on, stereo on
}

TEST(MixerPanel, DrawsTheLevelsAndSwitches) {
  std::array<uint8_t, 256> start = Levels(0xF5);
  start[0x0E] = 0x02;  // stereo, output filter on
  start[0x0C] = 0x20;  // input filter off
  PanelRun p(0x220, start, "\"M\"");
  EXPECT_EQ(p.run.Chars(8).find(" SoundBlaster Pro Mixer Control "), 24u);
  EXPECT_EQ(p.run.Chars(10).substr(15, 4), "Mast");
  EXPECT_EQ(p.run.Screen().Attr(16, 10), 0x4E);
  EXPECT_EQ(p.run.Screen().Attr(24, 10), 0x7F);
  // Master: left 15 - 1 = 14 (7 cells), right 5 - 1 = 4 (2 cells).
  EXPECT_EQ(p.run.Chars(20).substr(14, 2), "14");
  EXPECT_EQ(p.run.Chars(20).substr(18, 2), "04");
  EXPECT_EQ(p.run.Chars(12)[15], '\xDB');
  EXPECT_EQ(p.run.Chars(17)[18], '\xDB');
  EXPECT_EQ(p.run.Chars(16)[18], ' ');
  EXPECT_EQ(p.run.Screen().Attr(16, 18), 0x1A);
  EXPECT_EQ(p.run.Chars(12)[62], ' ');     // input filter off
  EXPECT_EQ(p.run.Chars(13)[62], '\xFE');  // output filter on
  EXPECT_EQ(p.run.Chars(14)[62], '\xFE');  // stereo
  EXPECT_EQ(p.run.Chars(22).substr(8, 6), "middle");
}

TEST(MixerPanel, TouchesNoPortOffItsTwoBases) {
  for (uint16_t base : {0x230, 0x210, 0xFFFF}) {
    SCOPED_TRACE(base);
    PanelRun p(base, Levels(0x95), "Up Down \"fgs\" Left Up");
    EXPECT_EQ(p.run.exit_code(), 250);  // still open, to be looked at
    for (const platform::PortAccess& a : p.run.ports()) {
      EXPECT_FALSE(a.port >= 0x200 && a.port < 0x300) << std::hex << a.port;
    }
    // Every level reads 0, shown as 255.
    EXPECT_EQ(p.run.Chars(20).substr(14, 3), "255");
  }
}

}  // namespace
}  // namespace sound
