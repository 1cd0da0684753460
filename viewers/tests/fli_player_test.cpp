// The FLI player of code "0": the frames it shows against FFmpeg's decoding of the same file,
// the pacing by the fine timer in virtual time, the key that ends it, and the files it
// refuses or stops on.
#include "viewers/fli_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/bios/bios_misc.h"
#include "platform/machine/pit.h"
#include "platform/machine/profile.h"
#include "platform/machine/run.h"
#include "platform/video/snapshot.h"
#include "platform/video/vga.h"
#include "viewers/decode/fli_decoder.h"
#include "viewers/decode/testing/fli_writer.h"
#include "viewers/decode/tests/tool_support.h"
#include "viewers/graphics_mode.h"
#include "viewers/tests/viewer_run.h"

namespace viewers {
namespace {

using test::Bytes;
using test::FliPixels;

// One fine unit: 256 clocks of the timer chip.
constexpr double kUnitNs = 256 * 1e9 / 1193182;

// A picture seen at a wait for a key, and when.
struct Shot {
  int64_t at_ns;
  platform::IndexedPicture picture;
};

bool SamePicture(const platform::IndexedPicture& a, const platform::IndexedPicture& b) {
  return a.colors == b.colors &&
         std::equal(a.dac.begin(), a.dac.end(), b.dac.begin(), [](const auto& x, const auto& y) {
           return x.r == y.r && x.g == y.g && x.b == y.b;
         });
}

// A handler run on a fresh machine, keeping each picture that differs from the one before.
struct FliRun {
  test::ViewerRun viewer;
  std::vector<Shot> shots;

  explicit FliRun(std::string_view profile = {}) : viewer(profile) {
    platform::Machine& machine = viewer.run().machine();
    machine.SetIdleHook([this, &machine] {
      Shot shot{machine.now_ns(), {}};
      if (!platform::SnapshotIndexed(machine, shot.picture)) return;
      if (!shots.empty() && SamePicture(shots.back().picture, shot.picture)) return;
      shots.push_back(std::move(shot));
    });
  }
  // Fine units between the first sightings of shots i - 1 and i.
  double UnitsBefore(size_t i) const {
    return double(shots[i].at_ns - shots[i - 1].at_ns) / kUnitNs;
  }
};

// The animation of the comparison: every chunk kind, colour packets that skip and wrap, and
// a ring frame back to the first picture.
Bytes Animation(uint16_t speed) {
  const FliPixels a = test::PatternPicture(1), b = test::PatternPicture(2),
                  c = test::PatternPicture(3), d = test::PatternPicture(4);
  const Bytes all = test::PatternColours(0), other = test::PatternColours(5);
  const Bytes ten(other.begin(), other.begin() + 30), five(other.begin() + 90, other.begin() + 105);
  const std::vector<Bytes> frames = {
      test::Frame({test::ColourChunk({{0, all}}), test::ByteRunChunk(a)}),
      test::Frame({test::LineDeltaChunk(a, b)}),
      test::Frame({test::ColourChunk({{3, ten}, {20, five}}), test::LineDeltaChunk(b, c)}),
      test::Frame({test::BlackChunk()}),
      test::Frame({test::CopyChunk(d)}),
      test::Frame({test::ByteRunChunk(b), test::ColourChunk({{250, ten}})}),
      test::Frame({test::ColourChunk({{0, all}}), test::LineDeltaChunk(b, a)}),
  };
  return test::FliFile(6, speed, frames);
}

// FFmpeg's frames of a file: 64000 indices and 256 colours (0x00RRGGBB, 8 bits) each.
struct ReferenceFrame {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> colours;
};

std::vector<ReferenceFrame> DecodeWithFfmpeg(const Bytes& file) {
  test::Scratch scratch;
  test::WriteBytes(scratch.File("anim.fli"), file);
  std::vector<ReferenceFrame> frames;
  if (!test::RunShell("ffmpeg -nostdin -v error -f flic -i " + scratch.Path("anim.fli") +
                      " -f rawvideo -pix_fmt pal8 -fps_mode passthrough " +
                      scratch.Path("frames.raw"))) {
    return frames;
  }
  // Each frame: the indices, then the palette as 256 little-endian words 0xAARRGGBB.
  const Bytes raw = test::ReadBytes(scratch.File("frames.raw"));
  constexpr size_t kFrameBytes = kFliPictureSize + 1024;
  for (size_t at = 0; at + kFrameBytes <= raw.size(); at += kFrameBytes) {
    ReferenceFrame f;
    f.pixels.assign(raw.begin() + long(at), raw.begin() + long(at + kFliPictureSize));
    for (size_t i = 0; i < 256; ++i) {
      const uint8_t* p = &raw[at + kFliPictureSize + i * 4];
      f.colours.push_back(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

// The DAC's 6-bit colour on the 8-bit scale the reference uses.
uint32_t EightBit(const platform::DacEntry& e) {
  auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return eight(e.r) << 16 | eight(e.g) << 8 | eight(e.b);
}

TEST(FliPlayer, ShowsEveryFrameAsFfmpegDecodesIt) {
  if (!test::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const Bytes file = Animation(5);
  const std::vector<ReferenceFrame> reference = DecodeWithFfmpeg(file);
  ASSERT_EQ(reference.size(), 7u);
  FliRun run;
  run.viewer.WriteFile("ANIM.FLI", test::AsString(file));
  // About two and a half passes of six frames of 70 ms.
  ASSERT_EQ(run.viewer.Run(ViewFli, "C:\\ANIM.FLI", {"wait:600", "Space"}), 0);
  EXPECT_TRUE(run.viewer.CallerScreenBack());
  ASSERT_GE(run.shots.size(), 14u);
  for (size_t k = 0; k < run.shots.size(); ++k) {
    // Frame 1 once, then frames 2 .. 7 over and over.
    const ReferenceFrame& want = reference[k == 0 ? 0 : 1 + (k - 1) % 6];
    const platform::IndexedPicture& shot = run.shots[k].picture;
    ASSERT_EQ(shot.mode, 0x13);
    int bad_pixels = 0;
    for (size_t i = 0; i < kFliPictureSize; ++i) bad_pixels += shot.colors[i] != want.pixels[i];
    int bad_colours = 0;
    for (size_t i = 0; i < 256; ++i) bad_colours += EightBit(shot.dac[i]) != want.colours[i];
    EXPECT_EQ(bad_pixels, 0) << "shot " << k;
    EXPECT_EQ(bad_colours, 0) << "shot " << k;
  }
}

// Pictures p0, p1, p2 in frames 1, 2, 3 (and frames of data size 0 between 2 and 3), and
// the ring frame back to p0: the pictures seen are p0, p1, p2, p0, p1 ...
Bytes Distinct(uint16_t speed, int empty_frames) {
  const FliPixels p[] = {test::PatternPicture(10), test::PatternPicture(11),
                         test::PatternPicture(12)};
  std::vector<Bytes> frames = {
      test::Frame({test::LineDeltaChunk(FliPixels(kFliPictureSize, 0), p[0])}),
      test::Frame({test::LineDeltaChunk(p[0], p[1])})};
  for (int i = 0; i < empty_frames; ++i) frames.push_back(test::Frame({}));
  frames.push_back(test::Frame({test::LineDeltaChunk(p[1], p[2])}));
  frames.push_back(test::Frame({test::LineDeltaChunk(p[2], p[0])}));
  return test::FliFile(static_cast<uint16_t>(3 + empty_frames), speed, frames);
}

// Between two pictures pass the frames' delays: speed x 65 fine units each (speed 5: about
// 70 ms), frames without data counted.
TEST(FliPlayer, PacesFramesBySpeedTimes65FineUnits) {
  struct Case {
    uint16_t speed;
    int empty_frames;
  };
  const Case cases[] = {{5, 0}, {5, 2}, {14, 0}, {2, 1}};
  for (const Case& c : cases) {
    FliRun run;
    run.viewer.WriteFile("ANIM.FLI", test::AsString(Distinct(c.speed, c.empty_frames)));
    ASSERT_EQ(run.viewer.Run(ViewFli, "C:\\ANIM.FLI", {"wait:1500", "Space"}), 0);
    ASSERT_GE(run.shots.size(), 6u) << c.speed;
    // Before p2 (shots 2, 5 ...) the empty frames pass too.
    for (size_t i = 1; i < run.shots.size(); ++i) {
      const int frames = (i % 3 == 2) ? 1 + c.empty_frames : 1;
      EXPECT_NEAR(run.UnitsBefore(i), c.speed * 65.0 * frames, 1.5)
          << "speed " << c.speed << " shot " << i;
    }
  }
  EXPECT_NEAR(325 * kUnitNs / 1e6, 70, 0.5);  // the 70 ms of speed 5
}

// The key ends the playing after the frame in progress and its wait; it is taken out of
// the buffer; counter 0 is left as the rate generator of the 18.2 Hz tick.
TEST(FliPlayer, AKeyEndsAfterTheFrameInProgressAndItsWait) {
  FliRun run;
  run.viewer.WriteFile("ANIM.FLI", test::AsString(Distinct(5, 0)));
  int64_t end_ns = 0;
  platform::IndexedPicture last;
  bool buffer_empty = false;
  const int result = run.viewer.Run(
      [&](std::string_view name) {
        SetVideoMode(0x13);
        const bool played = PlayFli(name);
        platform::Machine& machine = platform::Pc();
        end_ns = machine.now_ns();
        platform::SnapshotIndexed(machine, last);
        buffer_empty = machine.KeyBufferEmpty();
        const platform::PitCounter& counter0 = machine.Get<platform::Pit>().counter(0);
        EXPECT_EQ(counter0.mode(), 2);
        SetVideoMode(0x03);
        return played ? 0 : 1;
      },
      "C:\\ANIM.FLI", {"wait:200", "Esc"});
  ASSERT_EQ(result, 0);
  EXPECT_TRUE(buffer_empty);
  ASSERT_GE(run.shots.size(), 3u);
  // The key was seen at the last shot's poll; one more frame was drawn and waited for.
  const Shot& seen = run.shots.back();
  EXPECT_GE(seen.at_ns, 600 * platform::kNsPerMs);
  EXPECT_NEAR(double(end_ns - seen.at_ns) / kUnitNs, 325.0, 1.5);
  EXPECT_FALSE(SamePicture(last, seen.picture));
}

TEST(FliPlayer, AWaitAcrossMidnightLastsItsDelay) {
  FliRun run;
  run.viewer.WriteFile("ANIM.FLI", test::AsString(Distinct(5, 0)));
  int64_t end_ns = 0;
  run.viewer.Run(
      [&](std::string_view name) {
        platform::Regs regs;  // the tick count 20 ticks (1.1 s) before midnight
        regs.ax = 0x0100;
        regs.cx = static_cast<uint16_t>((platform::kTicksPerDay - 20) >> 16);
        regs.dx = static_cast<uint16_t>(platform::kTicksPerDay - 20);
        platform::Pc().Int(0x1A, regs);
        SetVideoMode(0x13);
        PlayFli(name);
        end_ns = platform::Pc().now_ns();
        return 0;
      },
      "C:\\ANIM.FLI", {"wait:2500", "Space"});
  ASSERT_GE(run.shots.size(), 30u);
  EXPECT_LT(end_ns, 4 * platform::kNsPerSecond);
  for (size_t i = 1; i < run.shots.size(); ++i) {
    EXPECT_LE(run.UnitsBefore(i), 325.0 + 256.0 + 1.5) << "shot " << i;
    EXPECT_GE(run.UnitsBefore(i), 325.0 - 1.5) << "shot " << i;
  }
}

// Files it refuses (207), a machine without VGA (208), and files that stop it: a frame too
// large for the frame buffer ends the playing as a key does, after the frames before it; a
// file cut short ends the program with the read error (100).
TEST(FliPlayer, FilesItRefusesOrStopsOn) {
  const Bytes good = Distinct(5, 0);
  Bytes af12 = good;
  af12[4] = 0x12;
  Bytes oversize = test::FliFile(3, 5,
                                 {test::Frame({test::CopyChunk(test::PatternPicture(1))}),
                                  test::Frame({test::CopyChunk(FliPixels(kFliPictureSize, 7)),
                                               test::RawChunk(8, Bytes(1600))}),
                                  test::Frame({test::BlackChunk()})});
  struct Case {
    const char* what;
    const char* profile;
    const char* name;
    Bytes bytes;  // empty: no file
    int result;   // the handler's; -1 when the program was stopped
    int exit_code;
    size_t shots;  // pictures seen
  };
  const Case cases[] = {
      {"type AF12h", "", "C:\\ANIM.FLI", af12, 207, 0, 0},
      {"no such file", "", "C:\\ANIM.FLI", {}, 207, 0, 0},
      {"empty name", "", "", good, 207, 0, 0},
      {"no VGA", "video=ega", "C:\\ANIM.FLI", good, 208, 0, 0},
      {"frame 2 too large", "", "C:\\ANIM.FLI", oversize, 0, 0, 1},
      {"cut in the header", "", "C:\\ANIM.FLI", Bytes(good.begin(), good.begin() + 100), -1, 100,
       0},
      {"cut in the ring frame", "", "C:\\ANIM.FLI", Bytes(good.begin(), good.end() - 100), -1, 100,
       3},
  };
  for (const Case& c : cases) {
    FliRun run(c.profile);
    if (!c.bytes.empty()) run.viewer.WriteFile("ANIM.FLI", test::AsString(c.bytes));
    EXPECT_EQ(run.viewer.Run(ViewFli, c.name, {"wait:1000", "Space"}), c.result) << c.what;
    EXPECT_EQ(run.viewer.run().exit_code(), c.exit_code) << c.what;
    EXPECT_EQ(run.shots.size(), c.shots) << c.what;
    if (c.result >= 0) {
      EXPECT_TRUE(run.viewer.CallerScreenBack()) << c.what;
    }
  }
}

// A frame drawn straight into the planes leaves them as the CPU's window on video memory
// would; with the sequencer or graphics controller set otherwise the frame goes through the
// window itself.
TEST(FliPlayer, DrawsIntoThePlanesAsTheCpuWindowWould) {
  const FliPixels a = test::PatternPicture(20), b = test::PatternPicture(21);
  const Bytes frame = test::Frame({test::ByteRunChunk(a), test::LineDeltaChunk(a, b)});
  struct Case {
    const char* what;
    uint16_t port;  // index port of the register set, 0 for none
    uint8_t index, value;
  };
  const Case cases[] = {
      {"as mode 13h leaves it", 0, 0, 0},
      {"planes 0 and 2 only", 0x3C4, 0x02, 0x05},
      {"bit mask 0Fh", 0x3CE, 0x08, 0x0F},
      {"logical function XOR", 0x3CE, 0x03, 0x18},
  };
  for (const Case& c : cases) {
    platform::Machine drawn(platform::MachineProfile{}, platform::ClockMode::kVirtual);
    platform::Machine written(platform::MachineProfile{}, platform::ClockMode::kVirtual);
    for (platform::Machine* m : {&drawn, &written}) {
      platform::Regs regs;
      regs.ax = 0x0013;
      m->Int(0x10, regs);
      m->memory().Fill(0xA0000, 0x5A, kFliPictureSize);  // old contents for the latches
      m->memory().Read8(0xA0000 + 640);
      if (c.port != 0) {
        m->Out8(c.port, c.index);
        m->Out8(c.port + 1, c.value);
      }
    }
    ASSERT_TRUE(DrawFliFrame(drawn, std::span(frame).subspan(16), 2)) << c.what;
    written.memory().WriteBlock(0xA0000, b);
    const platform::Vga& x = drawn.Get<platform::Vga>();
    const platform::Vga& y = written.Get<platform::Vga>();
    for (int p = 0; p < 4; ++p) {
      EXPECT_TRUE(std::ranges::equal(x.plane(p), y.plane(p))) << c.what << " plane " << p;
    }
  }
}

}  // namespace
}  // namespace viewers
