// Sound Blaster detection: which bases it tries, and what it finds on the machine's card.
#include "sound/sound_blaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "sound/output_devices.h"

namespace sound {
namespace {

// The DSP reset ports detection wrote 1 to, in order.
std::vector<uint16_t> ResetsTried(std::string_view profile, uint16_t sb_port, bool& found) {
  harness::TestRun run(profile);
  EXPECT_TRUE(run.ok()) << run.setup_error();
  // Must precede the run, or the resets read back below would not be in the list.
  run.RecordPorts();
  run.Run([&] {
    RegisterDevices();
    // The base is set after the devices are registered and before detection, which reads it to
    // choose between one base and the search.
    DeviceList().sb_port = sb_port;
    found = DetectSoundBlaster();
    return 0;
  });
  std::vector<uint16_t> resets;
  for (const platform::PortAccess& a : run.ports()) {
    // The reset port is the base plus 6. A reset writes 1 and then 0; counting only the 1 gives
    // one entry for each base tried.
    if (a.write && (a.port & 0xF) == 6 && a.port >= 0x200 && a.port < 0x300 && a.value == 1) {
      resets.push_back(a.port);
    }
  }
  return resets;
}

TEST(Detection, WithoutACardTriesTheSetBaseOrTheSearchList) {
  bool found = true;
  // A set base is the only one tried; FFFFh asks for the search, which goes through 210h to 280h
  // in steps of 10h.
  EXPECT_EQ(ResetsTried("sound=none", 0x240, found), (std::vector<uint16_t>{0x246}));
  EXPECT_FALSE(found);
  EXPECT_EQ(ResetsTried("sound=none", 0xFFFF, found),
            (std::vector<uint16_t>{0x216, 0x226, 0x236, 0x246, 0x256, 0x266, 0x276, 0x286}));
  EXPECT_FALSE(found);
  EXPECT_EQ(ResetsTried("sound=none", 0x8000, found).size(), 8u);  // 8000h and up: search
}

TEST(Detection, FindsTheCardAtItsBase) {
  bool found = false;
  // The search stops at the first card that answers, so nothing after 240h is tried. The last
  // check shows that a wrong set base does not fall back to searching.
  EXPECT_EQ(ResetsTried("sound=sbpro:240:5:1", 0xFFFF, found),
            (std::vector<uint16_t>{0x216, 0x226, 0x236, 0x246}));
  EXPECT_TRUE(found);
  EXPECT_EQ(ResetsTried("sound=sbpro:240:5:1", 0x240, found), (std::vector<uint16_t>{0x246}));
  EXPECT_TRUE(found);
  EXPECT_EQ(ResetsTried("sound=sbpro:240:5:1", 0x220, found), (std::vector<uint16_t>{0x226}));
  EXPECT_FALSE(found);
}

TEST(Detection, TellsTheCardsApart) {
  struct Case {
    const char* profile;
    // The answer of DetectSoundBlasterPro, false for the plain card although DetectSoundBlaster
    // accepts it further down.
    bool pro_or_16;
    const char* version;
    bool pro, sb16, high_speed;
  };
  const Case cases[] = {
      {"sound=sb:220:7:1", false, "2.01", false, false, true},
      {"sound=sbpro:220:7:1", true, "3.02", true, false, true},
      {"sound=sb16:220:7:1:5", true, "4.05", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    harness::TestRun run(c.profile);
    run.Run([&] {
      RegisterDevices();
      // A reference, so each check reads the state as the latest call left it.
      const SoundBlasterState& card = DeviceList().sb;
      EXPECT_EQ(DetectSoundBlasterPro(), c.pro_or_16);
      EXPECT_EQ(DeviceList().sb_port, 0x220);
      EXPECT_TRUE(card.initialised);
      EXPECT_EQ(card.version_text, c.version);
      EXPECT_EQ(card.pro, c.pro);
      EXPECT_EQ(card.sb16, c.sb16);
      EXPECT_EQ(card.high_speed, c.high_speed);
      // Only the 16 is expected to have an identification text; for the others it has to stay
      // empty.
      EXPECT_EQ(card.dsp_id.empty(), !c.sb16);
      // Once initialised the answer is the stored one; speaker off makes it detect again.
      EXPECT_TRUE(DetectSoundBlaster());
      SpeakerOff();
      EXPECT_FALSE(card.initialised);
      EXPECT_TRUE(DetectSoundBlaster());
      return 0;
    });
  }
}

}  // namespace
}  // namespace sound
