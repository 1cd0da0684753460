// FLI frame decoding speed, with FFmpeg's decoder in the same run on the same frames:
//   ours    DecodeFliFrame into mode 13h video memory (A000h, through the VGA's CPU window)
//           and the DAC (ports 3C8h/3C9h) of a virtual PC, as the player draws a frame;
//   FFmpeg  libavcodec's FLIC decoder in process: each frame sent as the packet its demuxer
//           makes (the 16-byte frame header and the data), one picture received.
// Three animations of 120 frames written by the FLI writer: byte-run frames (a whole
// picture each, a third of its rows noise), and line-delta frames of a 96 x 64 block moving
// over a background of runs, the block either noise (long literals) or runs of 7 pixels
// (short repeats, broken where the block happens to match the background). Frames per
// second are the items per CPU second (both sides run in this process, one thread, so a busy
// machine's waits do not count); compare:
//   viewers_fli_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/profile.h"
#include "viewers/decode/fli_decoder.h"
#include "viewers/decode/testing/fli_writer.h"
#include "viewers/fli_player.h"

namespace {

using viewers::test::Bytes;
using viewers::test::FliPixels;

constexpr int kFrames = 120;

struct Animation {
  Bytes header;               // the 128-byte file header
  std::vector<Bytes> frames;  // frame header and data each
};

Animation ByteRunAnimation() {
  Animation a;
  a.header = viewers::test::FliFile(kFrames, 5, {});
  for (int i = 0; i < kFrames; ++i) {
    a.frames.push_back(
        viewers::test::Frame({viewers::test::ByteRunChunk(viewers::test::PatternPicture(i))}));
  }
  return a;
}

// noise_rows: the block's rows from the pattern's noise rows (8-15), else from its run rows.
Animation LineDeltaAnimation(bool noise_rows) {
  Animation a;
  a.header = viewers::test::FliFile(kFrames, 5, {});
  const FliPixels background = viewers::test::PatternPicture(1);
  const FliPixels block = viewers::test::PatternPicture(2);  // rows 8-15 are noise
  const size_t first_row = noise_rows ? 8 : 0;
  FliPixels previous = background;
  a.frames.push_back(viewers::test::Frame({viewers::test::ByteRunChunk(background)}));
  for (int i = 1; i < kFrames; ++i) {
    FliPixels next = background;
    const int left = (i * 7) % (320 - 96), top = (i * 3) % (200 - 64);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 96; ++x) {
        next[size_t(top + y) * 320 + left + x] = block[(first_row + y % 8) * 320 + (x + i) % 320];
      }
    }
    a.frames.push_back(viewers::test::Frame({viewers::test::LineDeltaChunk(previous, next)}));
    previous = next;
  }
  return a;
}

// A virtual PC in mode 13h.
struct Pc {
  platform::Machine machine{platform::MachineProfile{}, platform::ClockMode::kVirtual};
  Pc() {
    platform::Regs regs;
    regs.ax = 0x0013;
    machine.Int(0x10, regs);
  }
};

void DecodeOurs(benchmark::State& state, const Animation& animation) {
  Pc pc;
  int64_t frames = 0;
  for (auto _ : state) {
    for (const Bytes& frame : animation.frames) {
      std::span<const uint8_t> bytes(frame);
      const viewers::FliFrameHeader header =
          viewers::ParseFliFrameHeader(bytes.first<viewers::kFliFrameHeaderSize>());
      if (!viewers::DrawFliFrame(pc.machine, bytes.subspan(16), header.chunks)) {
        return state.SkipWithError("a frame did not decode");
      }
    }
    frames += int64_t(animation.frames.size());
  }
  state.SetItemsProcessed(frames);
}

void DecodeFfmpeg(benchmark::State& state, const Animation& animation) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLIC);
  if (!codec) return state.SkipWithError("libavcodec has no FLIC decoder");
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = 320;
  context->height = 200;
  context->extradata = static_cast<uint8_t*>(av_mallocz(128 + AV_INPUT_BUFFER_PADDING_SIZE));
  context->extradata_size = 128;
  std::copy(animation.header.begin(), animation.header.end(), context->extradata);
  AVFrame* picture = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  if (avcodec_open2(context, codec, nullptr) < 0) return state.SkipWithError("open failed");
  // Packets as the demuxer hands them over, padded as libavcodec asks.
  std::vector<std::vector<uint8_t>> packets;
  for (const Bytes& frame : animation.frames) {
    packets.emplace_back(frame.begin(), frame.end());
    packets.back().resize(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  }
  int64_t frames = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < packets.size(); ++i) {
      packet->data = packets[i].data();
      packet->size = int(animation.frames[i].size());
      if (avcodec_send_packet(context, packet) < 0 || avcodec_receive_frame(context, picture) < 0) {
        return state.SkipWithError("FFmpeg did not decode a frame");
      }
      benchmark::DoNotOptimize(picture->data[0]);
      av_frame_unref(picture);
    }
    frames += int64_t(packets.size());
  }
  state.SetItemsProcessed(frames);
  av_packet_free(&packet);
  av_frame_free(&picture);
  avcodec_free_context(&context);
}

const Animation& ByteRun() {
  static const Animation a = ByteRunAnimation();
  return a;
}
const Animation& NoiseDelta() {
  static const Animation a = LineDeltaAnimation(true);
  return a;
}
const Animation& RunsDelta() {
  static const Animation a = LineDeltaAnimation(false);
  return a;
}

void BM_ByteRunOurs(benchmark::State& state) {
  DecodeOurs(state, ByteRun());
}
void BM_ByteRunFfmpeg(benchmark::State& state) {
  DecodeFfmpeg(state, ByteRun());
}
void BM_NoiseDeltaOurs(benchmark::State& state) {
  DecodeOurs(state, NoiseDelta());
}
void BM_NoiseDeltaFfmpeg(benchmark::State& state) {
  DecodeFfmpeg(state, NoiseDelta());
}
void BM_RunsDeltaOurs(benchmark::State& state) {
  DecodeOurs(state, RunsDelta());
}
void BM_RunsDeltaFfmpeg(benchmark::State& state) {
  DecodeFfmpeg(state, RunsDelta());
}

BENCHMARK(BM_ByteRunOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteRunFfmpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseDeltaOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseDeltaFfmpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunsDeltaOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunsDeltaFfmpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
