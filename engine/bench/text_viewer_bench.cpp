// The text viewer on large files of several shapes, each against the system's line count of
// the same file in the same run. A shape's file (1 GB, size settable with SNX_BENCH_TEXT_MB)
// is written into a temporary directory when its first benchmark runs, mapped as drive C:
// of a machine, and removed when the next shape's file is made.
//
// Shapes: ordinary (CR LF lines of 0 to 126 characters), empty (CR LF alone), short (CR LF
// lines of 0 to 9 characters), eleven (lines of 11 bytes with their CR LF), lone_cr (the
// ordinary lines ending in a CR alone), one_line (one line without a line end).
//
//   BM_Open/<shape>          the viewer's open (the line count with its line marks); the
//                            counters: open_ms and wc_ms (mean of "wc -l" on the file, as a
//                            whole process, timed beside each open) and x_wc = open / wc
//   BM_RedrawAfterJump/<shape>  End, PgUp x 10, Home, Down: the time of each redraw after
//                            the jump, the slowest and the mean in the counters
//                            max_redraw_ms and mean_redraw_ms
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

enum class Shape { kOrdinary, kEmpty, kShort, kEleven, kLoneCr, kOneLine };

// Appends about 4 MB of the shape's text to chunk; n numbers the lines across chunks.
void AppendChunk(Shape shape, uint32_t& n, std::string& chunk) {
  while (chunk.size() < (4u << 20)) {
    uint32_t length = 0;
    const char* end = "\r\n";
    switch (shape) {
      case Shape::kOrdinary:
        length = (n * 2654435761u >> 7) % 127;
        break;
      case Shape::kEmpty:
        break;
      case Shape::kShort:
        length = (n * 2654435761u >> 7) % 10;
        break;
      case Shape::kEleven:
        length = 9;
        break;
      case Shape::kLoneCr:
        length = (n * 2654435761u >> 7) % 127;
        end = "\r";
        break;
      case Shape::kOneLine:
        length = 4096;
        end = "";
        break;
    }
    for (uint32_t i = 0; i < length; ++i) chunk += static_cast<char>('!' + (n + i) % 90);
    chunk += end;
    ++n;
  }
}

struct ShapeFile {
  explicit ShapeFile(Shape shape) {
    const char* mb = std::getenv("SNX_BENCH_TEXT_MB");
    const uint64_t size = (mb ? std::strtoull(mb, nullptr, 10) : 1024) << 20;
    path = dir.path() / "BIG.TXT";
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    uint32_t n = 0;
    uint64_t written = 0;
    while (written < size) {
      chunk.clear();
      AppendChunk(shape, n, chunk);
      const uint64_t take = std::min<uint64_t>(chunk.size(), size - written);
      out.write(chunk.data(), static_cast<std::streamsize>(take));
      written += take;
    }
  }
  platform::testing::TempDir dir;
  std::filesystem::path path;
};

// The file of the shape now benchmarked; the one before is removed.
ShapeFile& FileOf(Shape shape) {
  static std::unique_ptr<ShapeFile> file;
  static Shape made = Shape::kOrdinary;
  if (!file || made != shape) {
    file.reset();
    file = std::make_unique<ShapeFile>(shape);
    made = shape;
  }
  return *file;
}

// Runs body as a program on a machine with the file's directory as drive C:.
template <class Body>
void OnMachine(const ShapeFile& file, Body body) {
  harness::TestRun run;
  run.machine().Get<platform::Dos>().MapDrive('C', file.dir.path());
  run.Run([&] {
    toolkit::InitScreen();
    engine::Engine().screen_lines = 25;
    body();
    return 0;
  });
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_Open(benchmark::State& state, Shape shape) {
  const ShapeFile& file = FileOf(shape);
  const std::string command = "wc -l '" + file.path.string() + "' > /dev/null";
  double open_ms = 0, wc_ms = 0;
  OnMachine(file, [&] {
    int32_t lines = 0;
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      engine::TextLines text;
      text.Open("C:\\BIG.TXT");
      lines = text.line_count();
      text.Close();
      const double took = MsSince(start);
      open_ms += took;
      state.SetIterationTime(took / 1000);
      start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(std::system(command.c_str()));
      wc_ms += MsSince(start);
    }
    state.counters["lines"] = lines;
  });
  const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["open_ms"] = open_ms / n;
  state.counters["wc_ms"] = wc_ms / n;
  state.counters["x_wc"] = wc_ms > 0 ? open_ms / wc_ms : 0;
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(file.path)));
}

void BM_RedrawAfterJump(benchmark::State& state, Shape shape) {
  const ShapeFile& file = FileOf(shape);
  OnMachine(file, [&] {
    engine::TextView view;
    view.lines.Open("C:\\BIG.TXT");
    toolkit::OpenColorWindow(1, 3, 80, 24, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 6,
                             0x2F, 0x20, 0x2F, 0x07, false);
    uint16_t keys[13] = {toolkit::kKeyEnd};
    std::fill(keys + 1, keys + 11, toolkit::kKeyPgUp);
    keys[11] = toolkit::kKeyHome;
    keys[12] = toolkit::kKeyDown;
    double slowest_ms = 0, total_ms = 0;
    int64_t redraws = 0;
    for (auto _ : state) {
      for (uint16_t key : keys) {
        view.Act(key);
        const auto start = std::chrono::steady_clock::now();
        view.Redraw();
        const double took = MsSince(start);
        slowest_ms = std::max(slowest_ms, took);
        total_ms += took;
        ++redraws;
      }
    }
    state.counters["max_redraw_ms"] = slowest_ms;
    state.counters["mean_redraw_ms"] = redraws > 0 ? total_ms / static_cast<double>(redraws) : 0;
    toolkit::CloseWindow();
    view.lines.Close();
  });
}

void RegisterShapes() {
  const std::pair<const char*, Shape> shapes[] = {
      {"ordinary", Shape::kOrdinary}, {"empty", Shape::kEmpty},    {"short", Shape::kShort},
      {"eleven", Shape::kEleven},     {"lone_cr", Shape::kLoneCr}, {"one_line", Shape::kOneLine},
  };
  for (const auto& [name, shape] : shapes) {
    benchmark::RegisterBenchmark((std::string("BM_Open/") + name).c_str(), BM_Open, shape)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseManualTime();
    benchmark::RegisterBenchmark((std::string("BM_RedrawAfterJump/") + name).c_str(),
                                 BM_RedrawAfterJump, shape)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterShapes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
