// The whole installation (all seven components from the two diskettes, under the virtual
// clock, in process) against `cp -r` of the same members' files in the same run. The
// installer's 4096-byte chunks and progress drawing are its own; the rest should cost
// nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness/harness.h"
#include "platform/dos/dos.h"
#include "setup/setup_flow.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDist = fs::path(SNX_BENCH_RUN_DIR).parent_path() / "dist";

// All components into C:\SONAXS of a fresh drive; returns the host directory installed.
fs::path InstallAll(harness::TestRun& run) {
  harness::TempDrive& c = run.AddDrive('C');
  platform::Dos& dos = run.machine().Get<platform::Dos>();
  dos.MapDiskSet('A', {kDist / "DISK1", kDist / "DISK2"});
  dos.SetCurrentDrive(0);
  dos.SetEnv("PATH", "");
  // Keys meant for after the copying wait longer than its looks for Esc (10 ms each).
  uintmax_t bytes = 0;
  for (const char* disk : {"DISK1", "DISK2"}) {
    for (const auto& entry : fs::directory_iterator(kDist / disk)) bytes += entry.file_size();
  }
  const std::string after = " wait:" + std::to_string(bytes / 4096 * 10 + 1000);
  run.SetKeys("Enter Enter Space Space Space Space Space Space Space F10" + after +
              " swap:A Enter" + after + " Enter \"N\" Esc Esc Esc Enter");
  run.Run(setup::SetupMain, {"A:\\SETUP"});
  return c.dir.path() / "SONAXS";
}

void Install(benchmark::State& state) {
  for (auto _ : state) {
    harness::TestRun run;
    benchmark::DoNotOptimize(InstallAll(run));
  }
}
BENCHMARK(Install)->Unit(benchmark::kMillisecond);

// The same installed files, copied by cp.
void CopyTree(benchmark::State& state) {
  harness::TestRun once;
  const fs::path installed = InstallAll(once);
  for (auto _ : state) {
    const fs::path target = fs::temp_directory_path() / "snx_setup_bench_copy";
    fs::remove_all(target);
    const std::string command = "cp -r '" + installed.string() + "' '" + target.string() + "'";
    benchmark::DoNotOptimize(std::system(command.c_str()));
    fs::remove_all(target);
  }
}
BENCHMARK(CopyTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
