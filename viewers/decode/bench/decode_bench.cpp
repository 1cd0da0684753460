// Decoding speed on large photographic pictures, with a reference decoder in the same run:
//   GIF 4000 x 3000, 256 colours: DecodeGif against giflib's DGifSlurp, both from memory.
//   PCX 1024 x 6000, 8-bit one plane: DecodePcx (reading the file included) against
//   netpbm's pcxtoppm run as a process with its output thrown away.
// The pictures are made on first use (ImageMagick's plasma, netpbm's ppmtopcx) in a folder
// under the system's temporary directory and kept for later runs. Compare the medians:
//   viewers_decode_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "viewers/decode/gif_decoder.h"
#include "viewers/decode/pcx_decoder.h"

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

fs::path BigGif() {
  return Picture("plasma_4000x3000.gif",
                 "convert -seed 8 -size 4000x3000 plasma:fractal -colors 256 gif:@OUT@");
}

// 1024 pixels is the widest scan line the PCX reader's line buffer takes.
fs::path BigPcx() {
  return Picture("plasma_1024x6000.pcx",
                 "convert -seed 9 -size 1024x6000 plasma:fractal -colors 256 ppm:- | "
                 "ppmtopcx -quiet -8bit > @OUT@");
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(fs::file_size(path));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

void BM_GifOurs(benchmark::State& state) {
  fs::path path = BigGif();
  if (path.empty()) return state.SkipWithError("cannot make the GIF (ImageMagick missing?)");
  std::vector<uint8_t> file = ReadFile(path);
  for (auto _ : state) {
    viewers::ImageRecord record = viewers::DecodeGif(file);
    if (record.error != viewers::ImageError::kNone || !record.complete) {
      return state.SkipWithError("decoding failed");
    }
    benchmark::DoNotOptimize(record.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4000 * 3000);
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

void BM_GifGiflib(benchmark::State& state) {
  fs::path path = BigGif();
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
  state.SetBytesProcessed(int64_t(state.iterations()) * 4000 * 3000);
}

void BM_PcxOurs(benchmark::State& state) {
  fs::path path = BigPcx();
  if (path.empty()) return state.SkipWithError("cannot make the PCX (netpbm missing?)");
  for (auto _ : state) {
    std::vector<uint8_t> file = ReadFile(path);
    viewers::ImageRecord record = viewers::DecodePcx(file);
    if (record.error != viewers::ImageError::kNone || !record.complete) {
      return state.SkipWithError("decoding failed");
    }
    benchmark::DoNotOptimize(record.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 6000);
}

void BM_PcxPcxtoppm(benchmark::State& state) {
  fs::path path = BigPcx();
  if (path.empty()) return state.SkipWithError("cannot make the PCX (netpbm missing?)");
  std::string command = "pcxtoppm -quiet " + path.string() + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pcxtoppm failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 6000);
}

BENCHMARK(BM_GifOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifGiflib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PcxOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PcxPcxtoppm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
