// The kit on the virtual PC: detection through the ports, the timer service and its
// giving back, module files through the run time, closing in any order.
#include "sound/kit/kit.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"
#include "sound/kit/kit_state.h"
#include "sound/kit/testing/amf_writer.h"

namespace kit {
namespace {

// Reads the BIOS tick count, the 32-bit value at linear address 46Ch that the INT 08h handler
// advances about 18.2 times a second.
uint32_t BiosTicks(platform::Machine& pc) {
  return pc.memory().Read32(0x46C);
}

TEST(KitDetect, NoCardAnswersNonZeroWithoutHanging) {
  harness::TestRun run("sound=none");
  int64_t spent_ns = 0;
  int result = 0;
  bool timer_open = true;
  run.Run([&] {
    // Time is taken from the emulated machine's clock, so the limit below covers both the bare
    // probe and the full init, whatever the host's speed.
    int64_t start = platform::Pc().now_ns();
    SoundCard card;
    EXPECT_FALSE(DetectCard(card));
    result = KitInitDetect(22000, 2048, 0);
    timer_open = KitTimerOpen();
    spent_ns = platform::Pc().now_ns() - start;
    return 0;
  });
  EXPECT_NE(result, 0);
  EXPECT_FALSE(timer_open);
  EXPECT_LT(spent_ns, 100'000'000);  // well under a tenth of a second of emulated time
}

// Every Sound Blaster port is tried in order, and the Aria and Pro Audio Spectrum probes
// come first.
TEST(KitDetect, ProbesTheSoundBlasterPortsInOrder) {
  harness::TestRun run("sound=none");
  run.RecordPorts();
  run.Run([] {
    SoundCard card;
    DetectCard(card);
    return 0;
  });
  std::vector<uint16_t> resets;
  // Starting at the end of the log lets std::min pull this down to the earliest reset.
  size_t first_reset = run.ports().size();
  size_t last_other = 0;
  for (size_t i = 0; i < run.ports().size(); ++i) {
    const auto& access = run.ports()[i];
    // A reset port is a base plus 6, and only the write of 1 counts, so each reset is recorded
    // once. A 1 written to 226h is stored as base 220h.
    bool reset = (access.port & 0xF) == 6 && access.port >= 0x210 && access.port <= 0x266;
    if (reset && access.write && access.value == 1) {
      resets.push_back(static_cast<uint16_t>(access.port - 6));
      first_reset = std::min(first_reset, i);
    }
    if (access.port == 0x0B8B || (access.port >= 0x290 && access.port <= 0x2B4)) last_other = i;
  }
  std::vector<uint16_t> once(std::begin(kSoundBlasterPorts), std::end(kSoundBlasterPorts));
  std::vector<uint16_t> expected;
  // The whole port list is expected three times over, not each port three times in a row.
  for (int probe = 0; probe < 3; ++probe) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(resets, expected);
  EXPECT_LT(last_other, first_reset);
}

TEST(KitTimer, KeepsTheBiosClockAndGivesVectorAndRateBack) {
  harness::TestRun run("sound=none");
  uint32_t bios_ticks = 0, service_ticks = 0;
  platform::FarPtr before, after;
  run.Run([&] {
    auto& pc = platform::Pc();
    // The vector must be read before OpenTimer for the comparison at the end to mean anything.
    before = pc.GetVector(0x08);
    detail::OpenTimer();
    uint32_t start = BiosTicks(pc);
    pc.Wait(10'000'000'000);  // 10 s
    bios_ticks = BiosTicks(pc) - start;
    service_ticks = KitTimerTicks();
    KitCloseTimer();
    // The second close must leave the vector and rate as the first one restored them.
    KitCloseTimer();
    after = pc.GetVector(0x08);
    start = BiosTicks(pc);
    pc.Wait(1'000'000'000);
    // Packs both counts into one number: 182 and 18 become 18218, which / 100 and % 100 split
    // again. This holds while the second count stays below 100.
    bios_ticks = bios_ticks * 100 + (BiosTicks(pc) - start);
    return 0;
  });
  EXPECT_NEAR(bios_ticks / 100, 182, 1);  // 18.2 a second while the service runs
  EXPECT_NEAR(bios_ticks % 100, 18, 1);   // and at the BIOS rate after it closed
  // 1000 ticks in 10 s means the service runs at 100 Hz.
  EXPECT_NEAR(service_ticks, 1000, 2);
  EXPECT_EQ(after, before);
}

TEST(KitLoadModule, ErrorsAndSuccessThroughTheRunTime) {
  test::AmfSong song(4, 11);
  song.Order(song.AddPattern({{{0, 60, 64}}, {}, {}, {}}));
  std::vector<uint8_t> bytes = song.Bytes();
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {{"SONG.AMF", 0}, {"TEXT.AMF", -3}, {"MISSING.AMF", -2}};
  for (const Case& k : cases) {
    harness::TestRun run("sound=none");
    harness::TempDrive& c = run.AddDrive('C');
    c.dir.WriteFile("SONG.AMF", std::string(bytes.begin(), bytes.end()));
    c.dir.WriteFile("TEXT.AMF", "this is no module at all, only text that runs on for a while");
    // 99 matches no expected code, so a case fails if the lambda never reaches KitModuleError.
    int error = 99;
    int channels = 0;
    bool loaded = false;
    run.Run([&] {
      auto module = KitLoadModule(std::string("C:\\") + k.name, false);
      loaded = module != nullptr;
      // The module is local to the lambda, so its channel count is copied out here; after a failed
      // load it stays 0.
      if (module) channels = module->channel_count;
      error = KitModuleError();
      return 0;
    });
    EXPECT_EQ(run.exit_code(), 0) << k.name;
    EXPECT_EQ(error, k.error) << k.name;
    EXPECT_EQ(loaded, k.error == 0) << k.name;
    EXPECT_EQ(channels, k.error == 0 ? 4 : 0) << k.name;
  }
}

TEST(KitClose, ClosingTwiceAndInAnyOrderIsHarmless) {
  harness::TestRun run("sound=none");
  run.Run([] {
    // Nothing has been opened in this run, so even the first calls close services that aren't
    // running.
    KitCloseTimer();
    KitCloseMixer();
    KitCloseModulePlayer();
    KitCloseModulePlayer();
    KitCloseMixer();
    KitCloseTimer();
    KitStopModule();
    return 0;
  });
  EXPECT_EQ(run.exit_code(), 0);
}

}  // namespace
}  // namespace kit
