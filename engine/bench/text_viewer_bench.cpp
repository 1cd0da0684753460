// The text viewer on a large file. The file (1 GB of CR LF lines of 0 to 126 characters,
// size settable with SNX_BENCH_TEXT_MB) is written once into a temporary directory, mapped
// as drive C: of a machine, and removed when the benchmark ends.
//
//   BM_LineCountOfTheSystem  "wc -l" on the file, as a whole process
//   BM_ViewerOpen            the viewer's open: the line count with its line marks
//   BM_RedrawAfterJump       End, PgUp x 10, Home: the time of each redraw after the jump,
//                            the slowest and the mean in the counters max_redraw_ms and
//                            mean_redraw_ms
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine_state.h"
#include "engine/text_viewer.h"
#include "harness/harness.h"
#include "platform/dos/dos.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace {

struct BigFile {
  BigFile() {
    const char* mb = std::getenv("SNX_BENCH_TEXT_MB");
    const uint64_t size = (mb ? std::strtoull(mb, nullptr, 10) : 1024) << 20;
    path = dir.path() / "BIG.TXT";
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    uint32_t n = 0;
    uint64_t written = 0;
    while (written < size) {
      chunk.clear();
      while (chunk.size() < (4u << 20)) {
        const uint32_t length = (n * 2654435761u >> 7) % 127;
        for (uint32_t i = 0; i < length; ++i) chunk += static_cast<char>('!' + (n + i) % 90);
        chunk += "\r\n";
        ++n;
      }
      const uint64_t take = std::min<uint64_t>(chunk.size(), size - written);
      out.write(chunk.data(), static_cast<std::streamsize>(take));
      written += take;
    }
  }
  platform::testing::TempDir dir;
  std::filesystem::path path;
};

BigFile& File() {
  static BigFile file;
  return file;
}

// Runs body as a program on a machine with the file's directory as drive C:.
template <class Body>
void OnMachine(Body body) {
  harness::TestRun run;
  run.machine().Get<platform::Dos>().MapDrive('C', File().dir.path());
  run.Run([&] {
    toolkit::InitScreen();
    engine::Engine().screen_lines = 25;
    body();
    return 0;
  });
}

void BM_LineCountOfTheSystem(benchmark::State& state) {
  const std::string command = "wc -l '" + File().path.string() + "' > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(File().path)));
}
BENCHMARK(BM_LineCountOfTheSystem)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ViewerOpen(benchmark::State& state) {
  OnMachine([&] {
    int32_t lines = 0;
    for (auto _ : state) {
      engine::TextLines text;
      text.Open("C:\\BIG.TXT");
      lines = text.line_count();
      text.Close();
    }
    state.counters["lines"] = lines;
  });
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(File().path)));
}
BENCHMARK(BM_ViewerOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RedrawAfterJump(benchmark::State& state) {
  OnMachine([&] {
    engine::TextView view;
    view.lines.Open("C:\\BIG.TXT");
    toolkit::OpenColorWindow(1, 3, 80, 24, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 6,
                             0x2F, 0x20, 0x2F, 0x07, false);
    uint16_t keys[12] = {toolkit::kKeyEnd};
    std::fill(keys + 1, keys + 11, toolkit::kKeyPgUp);
    keys[11] = toolkit::kKeyHome;
    double slowest_ms = 0, total_ms = 0;
    int64_t redraws = 0;
    for (auto _ : state) {
      for (uint16_t key : keys) {
        view.Act(key);
        const auto start = std::chrono::steady_clock::now();
        view.Redraw();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        slowest_ms = std::max(slowest_ms, took.count());
        total_ms += took.count();
        ++redraws;
      }
    }
    state.counters["max_redraw_ms"] = slowest_ms;
    state.counters["mean_redraw_ms"] = redraws > 0 ? total_ms / static_cast<double>(redraws) : 0;
    toolkit::CloseWindow();
    view.lines.Close();
  });
}
BENCHMARK(BM_RedrawAfterJump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
