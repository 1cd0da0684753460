// The example songs and animations read back whole through the suite's own readers: each
// song loads, sounds and ends; each animation's frames decode without a stop, and the last
// frame brings the picture back to the first, so a loop shows no jump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/kit/amf_module.h"
#include "sound/kit/mixer.h"
#include "sound/kit/module_player.h"
#include "tools/distribution/example_animations.h"
#include "tools/distribution/example_songs.h"
#include "viewers/decode/fli_decoder.h"

namespace examples {
namespace {

TEST(ExampleFiles, SongsLoadSoundAndEnd) {
  for (const ExampleFile& song : Songs()) {
    SCOPED_TRACE(song.name);
    std::vector<uint8_t> bytes = song.bytes;
    kit::ModuleLoad load = kit::ReadModule(bytes, false);
    ASSERT_EQ(load.error, kit::kModuleLoaded);
    kit::Mixer mixer;
    mixer.Open(load.module->channel_count, {22050, 16, 2});
    kit::ModulePlayer player;
    player.Play(*load.module, mixer, false);
    std::vector<int16_t> out(2 * 22050);
    int seconds = 0, peak = 0;
    for (; player.playing() && seconds < 120; ++seconds) {
      player.Render(out.data(), 22050);
      for (int16_t v : out) peak = std::max(peak, std::abs(int{v}));
    }
    EXPECT_FALSE(player.playing());
    EXPECT_GT(seconds, 20);
    EXPECT_GT(peak, 4000);   // heard
    EXPECT_LT(peak, 32767);  // and never clipped
  }
}

TEST(ExampleFiles, AnimationsDecodeAndComeRound) {
  for (const ExampleFile& animation : Animations()) {
    SCOPED_TRACE(animation.name);
    const std::vector<uint8_t>& bytes = animation.bytes;
    std::optional<viewers::FliHeader> header = viewers::ParseFliHeader(bytes);
    ASSERT_TRUE(header);
    auto screen = std::make_unique<viewers::FliPicture>();
    auto first = std::make_unique<viewers::FliPicture>();
    size_t at = 128;
    for (int frame = 0; frame <= header->frames; ++frame) {
      ASSERT_LE(at + viewers::kFliFrameHeaderSize, bytes.size());
      viewers::FliFrameHeader fh =
          viewers::ParseFliFrameHeader(std::span<const uint8_t, viewers::kFliFrameHeaderSize>(
              bytes.data() + at, viewers::kFliFrameHeaderSize));
      ASSERT_LE(at + fh.frame_size, bytes.size());
      EXPECT_TRUE(viewers::DecodeFliFrame(
          std::span(bytes).subspan(at + viewers::kFliFrameHeaderSize, fh.DataSize()), fh.chunks,
          *screen));
      at += fh.frame_size;
      if (frame == 0) *first = *screen;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(std::memcmp(screen->pixels, first->pixels, sizeof first->pixels), 0);
    EXPECT_EQ(std::memcmp(screen->colours, first->colours, sizeof first->colours), 0);
  }
}

}  // namespace
}  // namespace examples
