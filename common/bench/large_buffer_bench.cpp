// One scroll step of a picture viewer: 200 rows of 320 bytes copied out of a 640 x 400
// picture held in a LargeBuffer into the screen at A000:0000, in each kind of store. The
// step must take far less than a frame (16 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "common/large_buffer.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"

namespace {

constexpr int32_t kPictureWidth = 640;
constexpr int32_t kPictureHeight = 400;
constexpr uint16_t kScreenWidth = 320;
constexpr int kScreenRows = 200;

void ScrollStep(benchmark::State& state, common::BufferKind kind) {
  platform::MachineProfile profile;
  profile.ems_kb = kind == common::BufferKind::kEms ? 4096 : 0;
  profile.xms_kb = kind == common::BufferKind::kXms ? 4096 : 0;
  platform::Machine machine(profile, platform::ClockMode::kVirtual);
  platform::ProgramRun run(machine, {"C:\\BENCH.EXE"});
  platform::RunProgram(run, [&] {
    common::LargeBuffer picture = common::NewLargeBuffer(kPictureWidth * kPictureHeight, kind);
    std::vector<uint8_t> row(kPictureWidth);
    for (int32_t y = 0; y < kPictureHeight; ++y) {
      for (int32_t x = 0; x < kPictureWidth; ++x) row[x] = static_cast<uint8_t>(x ^ y);
      common::WriteLargeBuffer(picture, row, y * kPictureWidth);
    }
    int step = 0;
    for (auto _ : state) {
      int32_t top = step % (kPictureHeight - kScreenRows);
      int32_t left = (step * 7) % (kPictureWidth - kScreenWidth);
      for (int r = 0; r < kScreenRows; ++r) {
        common::ReadLargeBuffer(picture, platform::FarPtr{0xA000, uint16_t(r * kScreenWidth)},
                                (top + r) * kPictureWidth + left, kScreenWidth);
      }
      ++step;
    }
    if (picture.failed) state.SkipWithError("the picture store failed");
    state.SetBytesProcessed(state.iterations() * kScreenRows * kScreenWidth);
    common::DisposeLargeBuffer(picture);
    return 0;
  });
}

}  // namespace

BENCHMARK_CAPTURE(ScrollStep, heap, common::BufferKind::kHeap)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScrollStep, ems, common::BufferKind::kEms)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScrollStep, xms, common::BufferKind::kXms)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
