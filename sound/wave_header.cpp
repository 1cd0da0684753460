// The WAVE header, its refusals and the walk to the sample data.
#include "sound/wave_header.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sound {

namespace {

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint32_t kFirstChunk = 12;  // after "RIFF", its length and "WAVE"
constexpr uint32_t kChunkHeaderBytes = 8;

// The data from `offset` on with `length` as the file claims it, cut to the file.
WaveData CutToFile(uint64_t offset, uint32_t length, uint32_t file_size, bool found) {
  WaveData data;
  data.chunk_found = found;
  data.offset = static_cast<uint32_t>(std::min<uint64_t>(offset, file_size));
  data.length = std::min(length, file_size - data.offset);
  return data;
}

}  // namespace

WaveHeader ReadWaveHeader(std::span<const uint8_t> head) {
  std::array<uint8_t, kWaveHeaderBytes> bytes{};
  std::copy_n(head.begin(), std::min<size_t>(head.size(), bytes.size()), bytes.begin());
  WaveHeader header;
  header.format_length = Le32(&bytes[16]);
  header.channels = Le16(&bytes[22]);
  header.rate_hz = Le16(&bytes[24]);
  header.bits = Le16(&bytes[34]);
  return header;
}

uint16_t WaveRefusal(const WaveHeader& header) {
  if (header.bits > 8) return kWaveSixteenBit;
  if (header.channels > 1) return kWaveTooManyChannels;
  return 0;
}

WaveData FindWaveData(const WaveHeader& header, uint32_t file_size, const ReadAt& read_at) {
  uint64_t at = kFirstChunk;
  for (int n = 0; n < kMaxWaveChunks && at + kChunkHeaderBytes <= file_size; ++n) {
    std::array<uint8_t, kChunkHeaderBytes> chunk{};
    if (read_at(static_cast<uint32_t>(at), chunk) < chunk.size()) break;
    const uint32_t size = Le32(&chunk[4]);
    if (std::memcmp(chunk.data(), "data", 4) == 0) {
      return CutToFile(at + kChunkHeaderBytes, size, file_size, true);
    }
    at += kChunkHeaderBytes + uint64_t{size} + (size & 1);  // chunks are word-aligned
  }

  // No "data" chunk: the length right after a format chunk of F bytes at 12.
  const uint64_t length_at = uint64_t{24} + header.format_length;
  std::array<uint8_t, 4> length{};
  if (length_at < file_size) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(4, file_size - length_at));
    read_at(static_cast<uint32_t>(length_at), std::span(length).first(want));
  }
  return CutToFile(length_at + 4, Le32(length.data()), file_size, false);
}

}  // namespace sound
