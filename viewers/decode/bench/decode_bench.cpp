// Decoding speed against the reference decoders, each pair measured in the same run and
// printed side by side at the end (peer time / our time). Times are CPU time, so that a
// busy machine's waits for a processor do not count: the decoding thread's for the
// in-process decoders, the child processes' for the programs.
//
// GIF: DecodeGif against giflib's DGifSlurp, both in process, from the file in memory, both
// ending with the picture's indices in memory. One picture of each kind that stresses the
// LZW decoder differently:
//   photo        4000 x 3000 plasma, 256 colours (about two pixels a code)
//   noise        2000 x 2000 random indices of 256 colours (about one pixel a code, the
//                table filled and cleared over and over)
//   flat         4000 x 3000 of a few large shapes (long strings)
//   two-colour   4000 x 3000 thresholded plasma, 2 colours (minimum code size 2)
//   interlaced   2000 x 1500 plasma, 256 colours, stored in four passes
// PCX: equal work as whole processes. Both programs read the 1024 x 6000 8-bit file and
// write the same binary PPM (checked byte for byte once) to /dev/null: ours is
// viewers_pcx_to_ppm (DecodePcx's rows through the file's 8-bit palette), the peer netpbm's
// pcxtoppm.
//
// The pictures are made on first use (ImageMagick, netpbm) in a folder under the system's
// temporary directory and kept for later runs.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "viewers/decode/gif_decoder.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchDir() {
  fs::path dir = fs::temp_directory_path() / "snx-decode-bench";
  fs::create_directories(dir);
  return dir;
}

// Makes `name` with `command` (where @OUT@ is the path) unless it is there already.
// Returns the path, or an empty path when the tools failed.
fs::path Picture(const std::string& name, std::string command) {
  fs::path path = BenchDir() / name;
  if (fs::exists(path) && fs::file_size(path) > 0) return path;
  fs::path part = path;
  part += ".part";
  command.replace(command.find("@OUT@"), 5, part.string());
  if (std::system(command.c_str()) != 0) return {};
  fs::rename(part, path);
  return path;
}

// A binary PPM of random indices over 256 distinct colours, for pamtogif to encode.
fs::path NoisePpm() {
  fs::path path = BenchDir() / "noise_2000x2000.ppm";
  if (fs::exists(path)) return path;
  const uint32_t side = 2000;
  std::string header = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  std::mt19937 random(21);
  for (uint32_t i = 0; i < side * side; ++i) {
    uint8_t index = uint8_t(random());
    bytes.insert(bytes.end(), {index, uint8_t(index * 37 + 11), uint8_t(255 - index)});
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

struct GifKind {
  const char* name;
  const char* file;
  const char* command;
  uint64_t pixels;
};

const GifKind kGifKinds[] = {
    {"photo", "plasma_4000x3000.gif",
     "convert -seed 8 -size 4000x3000 plasma:fractal -colors 256 gif:@OUT@", 4000 * 3000},
    {"noise", "noise_2000x2000.gif", "pamtogif -quiet @NOISE@ > @OUT@", 2000 * 2000},
    {"flat", "flat_4000x3000.gif",
     "convert -size 4000x3000 xc:navy +antialias -fill gold -draw 'rectangle 500,400 3500,2600' "
     "-fill red -draw 'circle 2000,1500 2000,2400' -fill white -draw 'rectangle 0,0 3999,99' "
     "gif:@OUT@",
     4000 * 3000},
    {"two-colour", "bilevel_4000x3000.gif",
     "convert -seed 12 -size 4000x3000 plasma:fractal -colorspace gray -threshold 50% "
     "-type bilevel gif:@OUT@",
     4000 * 3000},
    {"interlaced", "interlaced_2000x1500.gif",
     "convert -seed 11 -size 2000x1500 plasma:fractal -colors 256 -interlace GIF gif:@OUT@",
     2000 * 1500},
};

fs::path GifPicture(const GifKind& kind) {
  std::string command = kind.command;
  size_t at = command.find("@NOISE@");
  if (at != std::string::npos) command.replace(at, 7, NoisePpm().string());
  return Picture(kind.file, command);
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(fs::file_size(path));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

void GifOurs(benchmark::State& state, const GifKind& kind) {
  fs::path path = GifPicture(kind);
  if (path.empty()) return state.SkipWithError("cannot make the GIF (ImageMagick missing?)");
  std::vector<uint8_t> file = ReadFile(path);
  for (auto _ : state) {
    viewers::ImageRecord record = viewers::DecodeGif(file);
    if (record.error != viewers::ImageError::kNone || !record.complete) {
      return state.SkipWithError("decoding failed");
    }
    benchmark::DoNotOptimize(record.pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kind.pixels));
}

struct MemoryInput {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  size_t n = std::min<size_t>(size_t(count), in->bytes->size() - in->pos);
  std::memcpy(out, in->bytes->data() + in->pos, n);
  in->pos += n;
  return int(n);
}

void GifGiflib(benchmark::State& state, const GifKind& kind) {
  fs::path path = GifPicture(kind);
  if (path.empty()) return state.SkipWithError("cannot make the GIF (ImageMagick missing?)");
  std::vector<uint8_t> file = ReadFile(path);
  for (auto _ : state) {
    MemoryInput input{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
      if (gif) DGifCloseFile(gif, &error);
      return state.SkipWithError("giflib failed");
    }
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kind.pixels));
}

fs::path BigPcx() {
  return Picture("plasma_1024x6000.pcx",
                 "convert -seed 9 -size 1024x6000 plasma:fractal -colors 256 ppm:- | "
                 "ppmtopcx -quiet -8bit > @OUT@");
}

// The directory of this program, where viewers_pcx_to_ppm is built beside it.
fs::path ProgramDir() {
  return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string OursCommand(const fs::path& pcx) {
  return (ProgramDir() / "viewers_pcx_to_ppm").string() + " " + pcx.string();
}

std::string PeerCommand(const fs::path& pcx) {
  return "pcxtoppm -quiet " + pcx.string();
}

// True once both programs have written the same PPM for the file.
bool SamePpm(const fs::path& pcx) {
  static int same = -1;
  if (same < 0) {
    fs::path ours = BenchDir() / "ours.ppm";
    fs::path peer = BenchDir() / "peer.ppm";
    same = std::system((OursCommand(pcx) + " > " + ours.string()).c_str()) == 0 &&
           std::system((PeerCommand(pcx) + " > " + peer.string()).c_str()) == 0 &&
           ReadFile(ours) == ReadFile(peer);
    fs::remove(ours);
    fs::remove(peer);
  }
  return same == 1;
}

// User and system time of the finished child processes (the shell and the program).
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void PcxProcess(benchmark::State& state, bool ours) {
  fs::path path = BigPcx();
  if (path.empty()) return state.SkipWithError("cannot make the PCX (netpbm missing?)");
  if (!SamePpm(path)) return state.SkipWithError("the two programs wrote different PPMs");
  std::string command = (ours ? OursCommand(path) : PeerCommand(path)) + " > /dev/null";
  for (auto _ : state) {
    const double before = ChildrenCpuSeconds();
    if (std::system(command.c_str()) != 0) return state.SkipWithError("the program failed");
    state.SetIterationTime(ChildrenCpuSeconds() - before);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 6000);
}

// Keeps the median (or the only) real time of every benchmark and prints the pairs.
class PairReporter : public benchmark::ConsoleReporter {
 public:
  PairReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      // Milliseconds of CPU time: the thread's own for the in-process decoders, the child
      // processes' (as manual time) for the programs.
      const double ms = run.run_name.time_type == "manual_time" ? run.GetAdjustedRealTime()
                                                                : run.GetAdjustedCPUTime();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = ms;
      } else if (!medians_.count(name)) {
        singles_[name].push_back(ms);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %10s %10s %9s  %s\n", "picture", "ours ms", "peer ms", "peer/ours",
                "peer");
    for (const auto& [kind, peer] : pairs_) Print(kind, peer);
  }

  void Pair(const std::string& kind, const std::string& peer) { pairs_.emplace_back(kind, peer); }

 private:
  double Time(const std::string& name) const {
    auto median = medians_.find(name);
    if (median != medians_.end()) return median->second;
    auto single = singles_.find(name);
    if (single == singles_.end() || single->second.empty()) return 0;
    std::vector<double> times = single->second;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }

  void Print(const std::string& kind, const std::string& peer) const {
    const double ours_ms = Time(kind + "/ours");
    const double peer_ms = Time(kind + "/" + peer);
    if (ours_ms <= 0 || peer_ms <= 0) {
      std::printf("%-28s %10s %10s %9s  %s\n", kind.c_str(), "-", "-", "-", peer.c_str());
      return;
    }
    std::printf("%-28s %10.2f %10.2f %8.2fx  %s\n", kind.c_str(), ours_ms, peer_ms,
                peer_ms / ours_ms, peer.c_str());
  }

  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> singles_;
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace

int main(int argc, char** argv) {
  PairReporter reporter;
  // Ours and the peer take turns, one run of each per kind and round, so that a change in
  // the machine's load between runs falls on both; each figure is the median of the rounds.
  constexpr int kGifRounds = 5;
  for (int round = 0; round < kGifRounds; ++round) {
    for (const GifKind& kind : kGifKinds) {
      const std::string name = std::string("gif ") + kind.name;
      benchmark::RegisterBenchmark((name + "/ours").c_str(), GifOurs, kind)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((name + "/giflib").c_str(), GifGiflib, kind)
          ->Unit(benchmark::kMillisecond);
      if (round == 0) reporter.Pair(name, "giflib");
    }
  }
  const std::string pcx = "pcx 8-bit to ppm (process)";
  benchmark::RegisterBenchmark((pcx + "/ours").c_str(), PcxProcess, true)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Repetitions(5);
  benchmark::RegisterBenchmark((pcx + "/pcxtoppm").c_str(), PcxProcess, false)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Repetitions(5);
  reporter.Pair(pcx, "pcxtoppm");

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
