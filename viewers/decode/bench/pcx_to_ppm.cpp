// The benchmark's PCX program of our own: decodes an 8-bit one-plane PCX file with
// DecodePcx and writes it to standard output as a binary PPM, each index through the
// file's own 8-bit palette (its last 768 bytes), the same bytes netpbm's pcxtoppm writes.
// It exists so that the two are timed on equal work, as whole processes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "viewers/decode/pcx_decoder.h"

namespace {

class PpmWriter final : public viewers::RowSink {
 public:
  explicit PpmWriter(const uint8_t* palette) : palette_(palette) {}

  bool Start(uint16_t width, uint16_t height) override {
    std::printf("P6\n%u %u\n255\n", unsigned(width), unsigned(height));
    row_.resize(size_t{width} * 3);
    return true;
  }

  // PCX rows come whole and in order.
  void PutRow(uint16_t, uint16_t, std::span<const uint8_t> pixels) override {
    uint8_t* out = row_.data();
    for (uint8_t index : pixels) {
      const uint8_t* rgb = palette_ + 3 * index;
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
      out += 3;
    }
    std::fwrite(row_.data(), 1, size_t(out - row_.data()), stdout);
  }

 private:
  const uint8_t* palette_;
  std::vector<uint8_t> row_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: viewers_pcx_to_ppm FILE.PCX > FILE.PPM\n");
    return 2;
  }
  std::error_code error;
  std::vector<uint8_t> file(std::filesystem::file_size(argv[1], error));
  std::ifstream in(argv[1], std::ios::binary);
  in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
  if (error || !in || file.size() < viewers::kPcxHeaderBytes + 768) return 1;
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  PpmWriter writer(file.data() + file.size() - 768);
  viewers::ImageRecord record = viewers::DecodePcx(file, writer);
  if (record.error != viewers::ImageError::kNone || !record.complete) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
