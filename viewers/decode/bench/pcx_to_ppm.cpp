// The benchmark's PCX program of our own: decodes an 8-bit one-plane PCX file with
// DecodePcx and writes it to standard output as a binary PPM, each index through the
// file's own 8-bit palette (its last 768 bytes), the same bytes netpbm's pcxtoppm writes.
// It exists so that the two are timed on equal work, as whole processes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "viewers/decode/pcx_decoder.h"

namespace {

class PpmWriter final : public viewers::RowSink {
 public:
  // Each colour as four bytes (red, green, blue, 0) in memory order, so a pixel is one
  // 4-byte store that the next pixel's store partly overwrites.
  explicit PpmWriter(const uint8_t* palette) {
    for (size_t i = 0; i < colours_.size(); ++i) {
      const uint8_t bytes[4] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
      std::memcpy(&colours_[i], bytes, 4);
    }
  }

  bool Start(uint16_t width, uint16_t height) override {
    std::printf("P6\n%u %u\n255\n", unsigned(width), unsigned(height));
    row_.resize(size_t{width} * 3 + 1);  // the last pixel's store writes one byte more
    return true;
  }

  // PCX rows come whole and in order.
  void PutRow(uint16_t, uint16_t, std::span<const uint8_t> pixels) override {
    uint8_t* out = row_.data();
    const uint8_t* in = pixels.data();
    const uint8_t* const end = in + pixels.size();
    for (; end - in >= 4; in += 4, out += 12) {
      std::memcpy(out, &colours_[in[0]], 4);
      std::memcpy(out + 3, &colours_[in[1]], 4);
      std::memcpy(out + 6, &colours_[in[2]], 4);
      std::memcpy(out + 9, &colours_[in[3]], 4);
    }
    for (; in != end; ++in, out += 3) std::memcpy(out, &colours_[*in], 4);
    std::fwrite(row_.data(), 1, size_t(out - row_.data()), stdout);
  }

 private:
  std::array<uint32_t, 256> colours_;
  std::vector<uint8_t> row_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: viewers_pcx_to_ppm FILE.PCX > FILE.PPM\n");
    return 2;
  }
  // The file mapped, not copied: the decoder reads it where it lies.
  const int fd = open(argv[1], O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return 1;
  const size_t size = size_t(info.st_size);
  if (size < viewers::kPcxHeaderBytes + 768) return 1;
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return 1;
  const std::span<const uint8_t> file(static_cast<const uint8_t*>(mapped), size);
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  PpmWriter writer(file.data() + file.size() - 768);
  viewers::ImageRecord record = viewers::DecodePcx(file, writer);
  if (record.error != viewers::ImageError::kNone || !record.complete) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
