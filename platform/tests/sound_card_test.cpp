// The DMA controllers and the Sound Blaster (DSP and mixer chip): register read-back,
// the DSP's handshakes and commands, and sound played through DMA reaching a sink.
#include "platform/testing/sound_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/machine/dma.h"
#include "platform/machine/machine.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/sb_dsp.h"
#include "platform/testing/audio_capture.h"

namespace platform {
namespace {

using testing::CaptureAudioSink;
using testing::FindTones;
using testing::ProgramDma;
using testing::ReadDmaRegister;
using testing::SbCard;

// Exercises the DMA controllers, the DSP and the mixer chip through their ports, on machines built
// from a settings line and run on virtual time. A playing test resets the card, hooks its
// interrupt, programs the DMA channel and only then sends the DSP a rate and a start command,
// since the DSP pulls its data from a channel that must be ready. Time passes through Wait, so
// interrupt counts and register values can be worked out from the rate. Tests that listen attach a
// sink before playing and flush the audio mixer before looking at the samples.
std::unique_ptr<Machine> MakeMachine(const std::string& settings = "") {
  MachineProfile p;
  std::string error;
  EXPECT_TRUE(ParseMachineProfile(settings, p, error)) << error;
  return std::make_unique<Machine>(p, ClockMode::kVirtual);
}

// --- DMA ----------------------------------------------------------------------------------

TEST(Dma, RegistersReadBackAsTransfersRun) {
  // Mode bit 4 is auto-init and bit 5 makes the address count down. The count register holds the
  // transfers left minus one: 100 programmed and 40 taken leave 59, and a finished single cycle
  // reads FFFFh. Channels 4 and up count words in both registers, so 10 transfers on channel 5
  // move the address by 10 and not by 20.
  struct Case {
    int channel;
    uint8_t mode;
    uint32_t linear, units;
    int take;                 // transfers pulled
    uint16_t address, count;  // read back afterwards
    bool terminal_count, masked;
  } cases[] = {
      {1, 0x58, 0x23456, 100, 40, 0x3456 + 40, 59, false, false},
      {1, 0x58, 0x23456, 100, 100, 0x3456, 99, true, false},           // auto-init reloads
      {1, 0x48, 0x23456, 100, 150, 0x3456 + 100, 0xFFFF, true, true},  // single: masks itself
      {3, 0x78, 0x10100, 10, 4, 0x0100 - 4, 5, false, false},          // address decrements
      {5, 0x58, 0x40000, 64, 10, 10, 53, false, false},                // word address and count
      {7, 0x48, 0x3FFFE, 1, 1, 0x0000, 0xFFFF, true, true},            // (page & FEh), words
  };
  for (const Case& c : cases) {
    auto m = MakeMachine();
    Dma& dma = m->Get<Dma>();
    for (uint32_t i = 0; i < 0x100; ++i) m->memory().Write8(c.linear + i, static_cast<uint8_t>(i));
    ProgramDma(*m, c.channel, c.linear, c.units, c.mode);
    std::vector<uint16_t> out(c.take);
    const size_t got = dma.Transfer(c.channel, out);
    // Auto-init reloads and so fills any request, while single cycle stops at the programmed
    // length: 150 asked of 100 gives 100.
    EXPECT_EQ(got, std::min<size_t>(c.take, c.mode & 0x10 ? c.take : c.units)) << c.channel;
    EXPECT_EQ(ReadDmaRegister(*m, c.channel, false), c.address) << c.channel;
    EXPECT_EQ(ReadDmaRegister(*m, c.channel, true), c.count) << c.channel;
    // Each controller has its own status port and numbers its channels 0 to 3, so channel 5 is bit
    // 1 at port D0h.
    const uint16_t status_port = c.channel >= 4 ? 0xD0 : 0x08;
    const uint8_t bit = static_cast<uint8_t>(1 << (c.channel & 3));
    // Reading the status clears the terminal count bits, so this must be the first read; the next
    // line depends on its side effect.
    EXPECT_EQ((m->In8(status_port) & bit) != 0, c.terminal_count) << c.channel;
    EXPECT_EQ(m->In8(status_port) & bit, 0);  // the read cleared it
    EXPECT_EQ(dma.channel(c.channel).masked, c.masked) << c.channel;
  }
}

TEST(Dma, BytesAndWordsComeFromTheirPages) {
  auto m = MakeMachine();
  Dma& dma = m->Get<Dma>();
  m->memory().Write8(0x2FFFF, 0x11);
  m->memory().Write8(0x20000, 0x22);  // a byte channel wraps inside its 64 KB page
  // Only the 16-bit address counts and the page register stays as it is, so 2FFFFh is followed by
  // 20000h and not by 30000h.
  ProgramDma(*m, 1, 0x2FFFF, 2, 0x48);
  std::vector<uint16_t> bytes(2);
  ASSERT_EQ(dma.Transfer(1, bytes), 2u);
  EXPECT_EQ(bytes, (std::vector<uint16_t>{0x11, 0x22}));

  m->memory().Write16(0x5FFFE, 0xBEEF);
  m->memory().Write16(0x40000, 0x1234);  // a word channel wraps inside 128 KB
  // The 16-bit address counts words here. 5FFFEh is word FFFFh of the 128 KB block at 40000h, and
  // the next word wraps to the start of that block.
  ProgramDma(*m, 5, 0x5FFFE, 2, 0x48);
  std::vector<uint16_t> words(2);
  ASSERT_EQ(dma.Transfer(5, words), 2u);
  EXPECT_EQ(words, (std::vector<uint16_t>{0xBEEF, 0x1234}));
}

TEST(Dma, MasksFlipFlopAndMasterClear) {
  auto m = MakeMachine();
  Dma& dma = m->Get<Dma>();
  m->Out8(0x0E, 0);  // clear all masks
  EXPECT_EQ(m->In8(0x0F) & 0x0F, 0);
  // This port sets the four mask bits at once: 05h masks channels 0 and 2 and opens 1 and 3.
  m->Out8(0x0F, 0x05);
  EXPECT_EQ(m->In8(0x0F) & 0x0F, 0x05);
  EXPECT_TRUE(dma.channel(2).masked);
  EXPECT_FALSE(dma.channel(1).masked);
  // The flip-flop is shared by address and count: a stray read moves it on.
  m->Out8(0x0C, 0);
  // After the clear this is the low address byte, and it moves the flip-flop on. The next byte is
  // therefore taken as a high byte even though it goes to the count port.
  m->Out8(0x02, 0x34);
  m->Out8(0x03, 0x99);  // the high byte of channel 1's count
  m->Out8(0x0C, 0);
  m->Out8(0x02, 0x34);
  m->Out8(0x02, 0x12);
  EXPECT_EQ(dma.channel(1).address, 0x1234);
  EXPECT_EQ(dma.channel(1).count >> 8, 0x99);
  // A masked channel gives nothing.
  m->Out8(0x0A, 0x05);
  std::vector<uint16_t> out(4);
  EXPECT_EQ(dma.Transfer(1, out), 0u);
  m->Out8(0xDC, 0);  // the second controller's masks off; master clear masks them again
  EXPECT_FALSE(dma.channel(5).masked);
  m->Out8(0xDA, 0);
  EXPECT_TRUE(dma.channel(5).masked);
  // Page registers read back.
  m->Out8(0x83, 0x0A);
  EXPECT_EQ(m->In8(0x83), 0x0A);
}

// --- DSP handshakes and commands -------------------------------------------------------------

TEST(SbDsp, ResetAnswersAaAfterAMomentAndVersionsByCard) {
  struct Case {
    const char* sound;
    uint16_t base;
    int major, minor;
    bool copyright;
  } cases[] = {
      {"sound=sb:220:7:1", 0x220, 2, 1, false},
      {"sound=sbpro:240:5:1", 0x240, 3, 2, false},
      {"sound=sb16:220:5:1:5", 0x220, 4, 5, true},
  };
  for (const Case& c : cases) {
    auto m = MakeMachine(c.sound);
    SbCard card(*m, c.base);
    // A reset is a 1 and then a 0 written to base + 6.
    m->Out8(c.base + 6, 1);
    m->Out8(c.base + 6, 0);
    // Bit 7 of base + E says a byte is waiting. It can be tested just before the answer is due
    // because time moves on only as the machine runs.
    EXPECT_EQ(m->In8(c.base + 0xE) & 0x80, 0) << "the answer needs a moment";
    m->Wait(SbDsp::kResetAnswerNs);
    EXPECT_EQ(m->In8(c.base + 0xE) & 0x80, 0x80);
    EXPECT_EQ(m->In8(c.base + 0xA), 0xAA);
    EXPECT_EQ(m->In8(c.base + 0xA), 0xAA) << "nothing waiting: the last byte again";
    EXPECT_EQ(m->In8(c.base + 0xE) & 0x80, 0);
    EXPECT_EQ(m->In8(c.base + 0xC) & 0x80, 0) << "ready for a command";

    card.Write(0x0F);  // no such command: ignored
    card.Write(0xE1);
    EXPECT_EQ(card.Read(), c.major) << c.sound;
    EXPECT_EQ(card.Read(), c.minor) << c.sound;
    card.Write(0xE3);
    std::string text;
    // Ends at the string's zero byte or at a negative result, so a card without the string leaves
    // the text empty.
    for (int b = card.Read(); b > 0; b = card.Read()) text += static_cast<char>(b);
    EXPECT_EQ(text, c.copyright ? SbDsp::kCopyright : "") << c.sound;
    card.Write(0xE4);
    card.Write(0x5A);
    // E4h stored the byte and E8h reads it back, which shows that the data byte was not taken as a
    // command.
    card.Write(0xE8);
    EXPECT_EQ(card.Read(), 0x5A);
    // Speaker status: off after a reset except on the 16.
    card.Write(0xD8);
    EXPECT_EQ(card.Read(), c.copyright ? 0xFF : 0x00);
    card.Write(0xD1);
    card.Write(0xD8);
    EXPECT_EQ(card.Read(), 0xFF);
  }
  auto none = MakeMachine("sound=none");
  EXPECT_FALSE(SbCard(*none, 0x220).Reset());
  auto elsewhere = MakeMachine("sound=sbpro:240:5:1");
  // A card answers only at its configured base, so a program probing the usual addresses finds
  // nothing at the others.
  EXPECT_FALSE(SbCard(*elsewhere, 0x220).Reset());
  EXPECT_TRUE(SbCard(*elsewhere, 0x240).Reset());
}

TEST(SbDsp, CommandsOfALaterChipAreIgnoredByAnEarlierOne) {
  // 41h (rate) is the 16's: a Pro ignores it and takes its data bytes as commands, which
  // here are no commands either; the card still answers.
  auto m = MakeMachine("sound=sbpro:220:5:1");
  SbCard card(*m, 0x220);
  ASSERT_TRUE(card.Reset());
  for (uint8_t b : {0x41, 0x00, 0x00, 0xB6, 0x30, 0x00, 0x00, 0x47, 0xD9, 0xFF, 0x00}) {
    card.Write(b);
  }
  EXPECT_FALSE(m->Get<SbDsp>().transferring());
  card.Write(0xE1);
  // An answer here also shows that the DSP was not left waiting for the data bytes of an earlier
  // command.
  EXPECT_EQ(card.Read(), 3);
}

// Counts card interrupts and acknowledges them as a driver does.
struct CardIrq {
  CardIrq(Machine& m, int irq, uint16_t base, bool sixteen = false) {
    m.SetVector(static_cast<uint8_t>(irq < 8 ? irq + 8 : irq + 0x68),
                m.InstallHandler([this, &m, irq, base, sixteen](Regs&) {
                  times.push_back(m.now_ns());
                  // Reading base + E acknowledges an 8-bit transfer and base + F a 16-bit one. The
                  // card keeps its request up until the matching port is read.
                  m.In8(base + (sixteen ? 0xF : 0xE));
                  // Runs after the card is acknowledged but before the end of interrupt is sent,
                  // so a refill is complete before the line can be served again.
                  if (on_irq) on_irq();
                  if (irq >= 8) m.Out8(0xA0, 0x20);
                  m.Out8(0x20, 0x20);
                }));
    m.Out8(0x21, static_cast<uint8_t>(m.In8(0x21) & ~(1 << (irq & 7))));
  }
  std::vector<int64_t> times;
  std::function<void()> on_irq;
};

TEST(SbDsp, SingleCycleRaisesOneIrqAtTheEndAndCountsDown) {
  auto m = MakeMachine("sound=sbpro:220:7:1");
  SbCard card(*m, 0x220);
  ASSERT_TRUE(card.Reset());
  CardIrq irq(*m, 7, 0x220);
  // 10 000 bytes at 20 000 per second last 500 ms, and mode 48h stops the channel after them.
  ProgramDma(*m, 1, 0x20000, 10000, 0x48);
  card.Write(0x40);
  card.Write(206);  // 1 000 000 / 50 = 20 000 bytes per second
  card.Write(0x14);
  // The DSP takes the length minus one, low byte first: 9999 is 270Fh, sent as 0Fh and then 27h.
  card.Write(static_cast<uint8_t>(9999 & 0xFF));
  card.Write(static_cast<uint8_t>(9999 >> 8));
  const int64_t start = m->now_ns();
  m->Wait(100 * kNsPerMs);
  // 2000 bytes taken: the count reads 9999 - 2000, give or take the bus cycles of the reads.
  EXPECT_NEAR(ReadDmaRegister(*m, 1, true), 7999, 3);
  EXPECT_TRUE(irq.times.empty());
  // The two waits total 600 ms, well past the end at 500 ms, so a second interrupt would have had
  // time to show up.
  m->Wait(500 * kNsPerMs);
  ASSERT_EQ(irq.times.size(), 1u);
  EXPECT_NEAR(static_cast<double>(irq.times[0] - start) / kNsPerMs, 500.0, 0.1);
  EXPECT_FALSE(m->Get<SbDsp>().transferring());
  EXPECT_EQ(ReadDmaRegister(*m, 1, true), 0xFFFF);
}

TEST(SbDsp, AnUnacknowledgedCardFallsSilentOnItsLine) {
  auto m = MakeMachine("sound=sb16:220:5:1:5");
  SbCard card(*m, 0x220);
  ASSERT_TRUE(card.Reset());
  int delivered = 0;
  m->SetVector(0x0D, m->InstallHandler([&](Regs&) {
    ++delivered;
    m->Out8(0x20, 0x20);  // EOI but no read of base + E
  }));
  m->Out8(0x21, static_cast<uint8_t>(m->In8(0x21) & ~0x20));
  // F2h makes the card request an 8-bit interrupt at once. The first request is never acknowledged
  // at the card, so its line stays up and the second makes no new edge for the interrupt
  // controller.
  card.Write(0xF2);
  card.Write(0xF2);
  EXPECT_EQ(delivered, 1);
  // Mixer register 82h shows what is pending, bit 0 for 8-bit and bit 1 for 16-bit, so a value of
  // 1 means the 8-bit interrupt alone.
  m->Out8(0x224, 0x82);
  EXPECT_EQ(m->In8(0x225) & 3, 1) << "the 16's mixer tells the 8-bit interrupt";
  // This read drops the request, and the next F2h can raise the line again and be delivered.
  m->In8(0x22E);
  card.Write(0xF2);
  EXPECT_EQ(delivered, 2);
}

// --- sound through DMA -----------------------------------------------------------------------

// Plays a 440 Hz sine through an auto-init DMA ring of two halves, the interrupt refilling
// the half that has just played, as a program does.
struct RingPlayer {
  Machine& m;
  uint32_t ring;
  // Length of one half in DMA transfers, bytes or words, with both channels counted: 2000 units
  // are 2000 mono frames or 1000 stereo frames.
  uint32_t half_units;
  bool wide, stereo, is_signed;
  double rate;
  // Counts frames across all fills, which keeps the sine continuous from one half to the next; the
  // halves must be filled in the order they play.
  int64_t n = 0;
  // The half to refill next. It starts at 0 because the first interrupt comes when half 0 has just
  // finished playing.
  int half = 0;

  double Next() { return std::sin(2 * std::numbers::pi * 440 * static_cast<double>(n++) / rate); }
  void Fill(int which) {
    const uint32_t frames = stereo ? half_units / 2 : half_units;
    // Units become bytes here: half 1 starts 2000 bytes into a byte ring but 4000 bytes into a
    // word ring.
    uint32_t at = ring + which * half_units * (wide ? 2 : 1);
    for (uint32_t f = 0; f < frames; ++f) {
      const double v = 0.5 * Next();
      for (int side = 0; side < (stereo ? 2 : 1); ++side) {
        const double s = side == 1 ? 0 : v;  // stereo: the tone on the left only
        if (wide) {
          // Words are always written signed, so a wide case has to start the DSP in a signed mode.
          m.memory().Write16(at, static_cast<uint16_t>(static_cast<int16_t>(s * 32767)));
          at += 2;
        } else {
          // Unsigned samples rest at 128 and signed ones at 0. At half scale the sine stays within
          // 64 steps of that middle.
          const int b = static_cast<int>(std::lround(s * 127)) + (is_signed ? 0 : 128);
          m.memory().Write8(at++, static_cast<uint8_t>(b));
        }
      }
    }
  }
  void Refill() {
    Fill(half);
    half ^= 1;
  }
};

TEST(SbDsp, ToneThroughTheDmaRingAtTheCommandsRates) {
  struct Case {
    // 40h takes a time constant and 41h a rate with its high byte first, so 56h 22h is 22050. On
    // the Pro in stereo, 233 means 23 microseconds per byte, or 43478 bytes per second, and half
    // of that, 21739, for each channel.
    const char* sound;
    std::vector<uint8_t> set_rate;
    std::vector<uint8_t> start;  // with the length to fill in as the last two bytes
    double rate;
    bool wide, stereo, is_signed, pro_stereo;
  } cases[] = {
      {"sound=sb:220:7:1", {0x40, 206}, {0x48, 0, 0, 0x1C}, 20000, false, false, false, false},
      {"sound=sb:220:7:1", {0x40, 206}, {0x48, 0, 0, 0x90}, 20000, false, false, false, false},
      {"sound=sbpro:220:7:1", {0x40, 233}, {0x48, 0, 0, 0x1C}, 21739, false, true, false, true},
      {"sound=sb16:220:5:1:5",
       {0x41, 0x56, 0x22},
       {0xC6, 0x00, 0, 0},
       22050,
       false,
       false,
       false,
       false},
      {"sound=sb16:220:5:1:5",
       {0x41, 0x56, 0x22},
       {0xB6, 0x30, 0, 0},
       22050,
       true,
       true,
       true,
       false},
  };
  for (const Case& c : cases) {
    auto m = MakeMachine(c.sound);
    CaptureAudioSink sink;
    m->SetAudio(&sink);
    const uint16_t base = 0x220;
    SbCard card(*m, base);
    ASSERT_TRUE(card.Reset());
    const int irq_line = m->profile().sound.irq;
    CardIrq irq(*m, irq_line, base, c.wide);
    const uint32_t half_units = 2000;
    RingPlayer player{*m, 0x20000, half_units, c.wide, c.stereo, c.is_signed, c.rate};
    // Both halves are filled before the start, since the first refill comes only after half 0 has
    // played and half 1 is already sounding.
    player.Fill(0);
    player.Fill(1);
    irq.on_irq = [&] { player.Refill(); };
    // The DMA ring spans both halves while the DSP block is one half, which gives an interrupt at
    // the end of each half.
    ProgramDma(*m, c.wide ? 5 : 1, 0x20000, 2 * half_units);
    // Bit 1 of mixer register 0Eh switches the Pro to stereo; the other bits are read first and
    // kept.
    if (c.pro_stereo) card.SetMixer(0x0E, card.GetMixer(0x0E) | 0x02);
    card.Write(0xD1);
    for (uint8_t b : c.set_rate) card.Write(b);
    std::vector<uint8_t> start = c.start;
    const uint16_t len = half_units - 1;
    // 48h sets the block length and is followed by a separate start byte, so its length sits one
    // place earlier. For {48h, 0, 0, 1Ch} indices 1 and 2 are filled, for {C6h, 00h, 0, 0} indices
    // 2 and 3. The length 1999 is 07CFh, giving CFh and then 07h.
    start[start.size() - 2 - (start[0] == 0x48 ? 1 : 0)] = static_cast<uint8_t>(len);
    start[start.size() - 1 - (start[0] == 0x48 ? 1 : 0)] = static_cast<uint8_t>(len >> 8);
    for (uint8_t b : start) card.Write(b);
    m->Wait(kNsPerSecond);
    // Brings the sound up to the present moment into the sink before the samples are examined.
    m->Get<AudioMixer>().Flush();

    const double block_s = half_units / c.rate / (c.stereo && !c.pro_stereo ? 2 : 1);
    // In both stereo cases a block of 2000 units holds 1000 frames. At 21739 Hz that is 46 ms, or
    // about 22 interrupts in the second, against 10 for the mono case at 20 000 Hz.
    const double played_s = c.pro_stereo ? half_units / 2 / c.rate : block_s;
    EXPECT_NEAR(static_cast<double>(irq.times.size()), 1.0 / played_s, 1.5) << c.sound;
    auto tones = FindTones(sink.samples(), 1000);
    ASSERT_EQ(tones.size(), 1u) << c.sound << " " << static_cast<int>(c.start[0]);
    EXPECT_NEAR(tones[0].hz, 440, 440 * 0.005) << c.sound;
    EXPECT_GT(tones[0].end_s - tones[0].start_s, 0.95) << c.sound;
    // A stereo ring carries the tone on the left alone.
    if (c.stereo) {
      int right_peak = 0;
      // Samples alternate left and right, so the odd indices are the right channel.
      for (size_t i = 1; i < sink.samples().size(); i += 2) {
        right_peak = std::max(right_peak, std::abs(static_cast<int>(sink.samples()[i])));
      }
      EXPECT_LT(right_peak, 300) << c.sound;
    }
  }
}

TEST(SbDsp, ExitAutoInitEndsAfterTheBlockAndContinueCancelsIt) {
  auto m = MakeMachine("sound=sb16:220:5:1:5");
  SbCard card(*m, 0x220);
  ASSERT_TRUE(card.Reset());
  CardIrq irq(*m, 5, 0x220);
  ProgramDma(*m, 1, 0x20000, 2000);
  // 2710h is 10 000 Hz and 03E7h is 999, so each block of 1000 samples lasts 100 ms and the
  // interrupts fall at 100, 200, 300 ms and so on.
  for (uint8_t b : {0x41, 0x27, 0x10, 0xC6, 0x00, 0xE7, 0x03}) card.Write(b);  // 10 kHz, 1000
  m->Wait(250 * kNsPerMs);
  EXPECT_EQ(irq.times.size(), 2u);
  // Sent at 250 ms, this would end playback at 300 ms. With 45h cancelling it, the blocks ending
  // at 300 and 400 ms are both counted by 450 ms.
  card.Write(0xDA);
  card.Write(0x45);  // keeps it going after all
  m->Wait(200 * kNsPerMs);
  EXPECT_EQ(irq.times.size(), 4u);
  // The block in progress still plays out and raises the fifth interrupt at 500 ms; nothing
  // follows in the rest of the wait.
  card.Write(0xDA);
  m->Wait(500 * kNsPerMs);
  EXPECT_EQ(irq.times.size(), 5u);
  EXPECT_FALSE(m->Get<SbDsp>().transferring());
}

TEST(SbDsp, HighSpeedTakesNoCommandUntilTheBlockEnds) {
  auto m = MakeMachine("sound=sbpro:220:7:1");
  SbCard card(*m, 0x220);
  ASSERT_TRUE(card.Reset());
  CardIrq irq(*m, 7, 0x220);
  ProgramDma(*m, 1, 0x20000, 4410);
  // 1139h is 4409, so 4410 bytes at 43478 per second take about 101 ms, inside the 110 ms wait
  // below.
  for (uint8_t b : {0x40, 233, 0x48, 0x39, 0x11, 0x91}) card.Write(b);  // 4410 bytes at 43478/s
  EXPECT_EQ(m->In8(0x22C) & 0x80, 0x80);
  // Written straight to the command port while its busy bit is set, so the byte must be dropped
  // and must not be kept for later.
  m->Out8(0x22C, 0xE1);
  m->Wait(110 * kNsPerMs);
  ASSERT_EQ(irq.times.size(), 1u);
  EXPECT_EQ(m->In8(0x22C) & 0x80, 0);
  EXPECT_EQ(m->In8(0x22E) & 0x80, 0) << "the E1h sent while busy was lost";
}

TEST(SbDsp, AMaskedChannelStallsTheDspUntilUnmasked) {
  auto m = MakeMachine("sound=sb:220:7:1");
  SbCard card(*m, 0x220);
  ASSERT_TRUE(card.Reset());
  CardIrq irq(*m, 7, 0x220);
  ProgramDma(*m, 1, 0x20000, 1000, 0x48);
  // A time constant of 156 is 100 microseconds per byte, so the 1000 bytes need 100 ms of unmasked
  // time.
  for (uint8_t b : {0x40, 156, 0x14, 0xE7, 0x03}) card.Write(b);  // 10 000 bytes/s, 1000
  m->Wait(50 * kNsPerMs);
  m->Out8(0x0A, 0x05);  // mask channel 1 for 100 ms
  m->Wait(100 * kNsPerMs);
  // 500 bytes went out before the mask, and 999 - 500 = 499 must still stand after 100 ms of being
  // masked.
  EXPECT_NEAR(ReadDmaRegister(*m, 1, true), 499, 3);
  m->Out8(0x0A, 0x01);
  // Brings the playing time to 90 ms, just short of the end; the 20 ms that follow carry it past
  // 100.
  m->Wait(40 * kNsPerMs);
  EXPECT_TRUE(irq.times.empty());
  m->Wait(20 * kNsPerMs);
  EXPECT_EQ(irq.times.size(), 1u);
}

// --- the mixer chip --------------------------------------------------------------------------

TEST(SbMixer, RegistersReadBackAsTheChipGivesThem) {
  // On the Pro the level registers read bits 0 and 4 as ones, so 0Eh comes back as 1Fh and A5h as
  // B5h, while the 16 gives 22h back as written. Other registers keep only the bits they have,
  // such as 33h of FFh in 0Eh.
  struct Case {
    const char* sound;
    uint8_t index, written, read;
  } cases[] = {
      {"sound=sbpro:220:5:1", 0x22, 0xF3, 0xF3},  {"sound=sbpro:220:5:1", 0x22, 0x00, 0x11},
      {"sound=sbpro:220:5:1", 0x04, 0x0E, 0x1F},  {"sound=sbpro:220:5:1", 0x26, 0xA5, 0xB5},
      {"sound=sbpro:220:5:1", 0x0E, 0xFF, 0x33},  {"sound=sbpro:220:5:1", 0x0C, 0xFF, 0x3F},
      {"sound=sbpro:220:5:1", 0x0A, 0xFF, 0x06},  {"sound=sbpro:220:5:1", 0x2E, 0x66, 0x77},
      {"sound=sbpro:220:5:1", 0x06, 0x65, 0x65},  {"sound=sb16:220:5:1:5", 0x22, 0xF3, 0xF3},
      {"sound=sb16:220:5:1:5", 0x22, 0x00, 0x00}, {"sound=sb16:220:5:1:5", 0x04, 0x9A, 0x9A},
      {"sound=sb16:220:5:1:5", 0x0E, 0xFF, 0x00}, {"sound=sb16:220:5:1:5", 0x0C, 0xFF, 0x00},
      {"sound=sb16:220:5:1:5", 0x0A, 0xFF, 0x06}, {"sound=sb16:220:5:1:5", 0x30, 0xA8, 0xA8},
  };
  for (const Case& c : cases) {
    auto m = MakeMachine(c.sound);
    SbCard card(*m, 0x220);
    card.SetMixer(c.index, c.written);
    EXPECT_EQ(card.GetMixer(c.index), c.read)
        << c.sound << " register " << std::hex << static_cast<int>(c.index);
  }
  // The 16's views and its 5-bit registers are one: 22h is 30h/31h.
  auto m = MakeMachine("sound=sb16:220:5:1:5");
  SbCard card(*m, 0x220);
  card.SetMixer(0x22, 0x9C);
  // A 4-bit level n becomes 2n + 1 in the 5-bit register: the left 9 reads as 13h and the right Ch
  // as 19h.
  EXPECT_EQ(card.GetMixer(0x30) >> 3, 0x13);
  EXPECT_EQ(card.GetMixer(0x31) >> 3, 0x19);
  // A write to register 0 resets the mixer.
  card.SetMixer(0x00, 0);
  EXPECT_EQ(card.GetMixer(0x22), 0xFF) << "reset to full level";
  // A plain 2.0 has no mixer: its ports float.
  auto sb = MakeMachine("sound=sb:220:5:1");
  EXPECT_EQ(SbCard(*sb, 0x220).GetMixer(0x22), 0xFF);
}

// Peak level of the left (side 0) or right channel in a stretch of the capture.
int Peak(const CaptureAudioSink& sink, int side, double from_s, double to_s) {
  int peak = 0;
  const auto& s = sink.samples();
  // A frame is two samples, so frame i has its left at 2i and its right at 2i + 1; the size test
  // stops cleanly if the capture is shorter than the window.
  for (auto i = static_cast<size_t>(from_s * kAudioRateHz);
       i < static_cast<size_t>(to_s * kAudioRateHz) && 2 * i + 1 < s.size(); ++i) {
    // Widening to int first keeps the magnitude of -32768 representable.
    peak = std::max(peak, std::abs(static_cast<int>(s[2 * i + side])));
  }
  return peak;
}

TEST(SbMixer, LevelsAndSpeakerActOnWhatIsHeard) {
  auto m = MakeMachine("sound=sbpro:220:7:1");
  CaptureAudioSink sink;
  m->SetAudio(&sink);
  SbCard card(*m, 0x220);
  ASSERT_TRUE(card.Reset());
  // Direct output: a square wave of 80h +- 64 at 1 kHz for 0.1 s each step.
  const auto play = [&] {
    // 100 periods of two 0.5 ms steps make 0.1 s, so the four calls fill consecutive tenths of a
    // second and each window below belongs to one of them.
    for (int i = 0; i < 100; ++i) {
      card.Write(0x10);
      card.Write(0xC0);
      m->Wait(500'000);
      card.Write(0x10);
      card.Write(0x40);
      m->Wait(500'000);
    }
  };
  play();  // speaker off after reset: nothing
  card.Write(0xD1);
  play();                     // full level
  // The Pro uses the top three bits of each half: 9 is 1001 in binary, giving 4, and F gives 7.
  // This setting stays in force for the last stretch too.
  card.SetMixer(0x22, 0x9F);  // master left 4 of 7 (-12 dB), right full
  play();
  card.SetMixer(0x04, 0x0F);  // voice left off
  play();
  m->Get<AudioMixer>().Flush();
  // The windows start 10 ms into their step, which leaves out the moment when the level changes.
  EXPECT_LT(Peak(sink, 0, 0.01, 0.1), 10);
  const int full = Peak(sink, 0, 0.11, 0.2);
  // The steps are 40h, or 64, away from the middle, and a step of an 8-bit sample is 256 in the
  // 16-bit output: 16384.
  EXPECT_NEAR(full, 64 * 256, 300);
  // -12 dB is a factor of about 0.25, so the left channel should peak near 4100.
  EXPECT_NEAR(Peak(sink, 0, 0.21, 0.3), full * std::pow(10, -12 / 20.0), 300);
  EXPECT_NEAR(Peak(sink, 1, 0.21, 0.3), full, 300);
  EXPECT_LT(Peak(sink, 0, 0.31, 0.4), 10);
  EXPECT_NEAR(Peak(sink, 1, 0.31, 0.4), full, 300);
}

}  // namespace
}  // namespace platform
