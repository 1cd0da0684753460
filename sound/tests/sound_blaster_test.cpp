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
  run.RecordPorts();
  run.Run([&] {
    RegisterDevices();
    DeviceList().sb_port = sb_port;
    found = DetectSoundBlaster();
    return 0;
  });
  std::vector<uint16_t> resets;
  for (const platform::PortAccess& a : run.ports()) {
    if (a.write && (a.port & 0xF) == 6 && a.port >= 0x200 && a.port < 0x300 && a.value == 1) {
      resets.push_back(a.port);
    }
  }
  return resets;
}

TEST(Detection, WithoutACardTriesTheSetBaseOrTheSearchList) {
  bool found = true;
  EXPECT_EQ(ResetsTried("sound=none", 0x240, found), (std::vector<uint16_t>{0x246}));
  EXPECT_FALSE(found);
  EXPECT_EQ(ResetsTried("sound=none", 0xFFFF, found),
            (std::vector<uint16_t>{0x216, 0x226, 0x236, 0x246, 0x256, 0x266, 0x276, 0x286}));
  EXPECT_FALSE(found);
  EXPECT_EQ(ResetsTried("sound=none", 0x8000, found).size(), 8u);  // 8000h and up: search
}

}  // namespace
}  // namespace sound
