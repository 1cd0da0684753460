#pragma once
// The WAVE/RIFF reader of the sample player: the 36-byte header with the fields the player
// uses, the refusals, and where the sample data lie.
//
// The header is read at fixed offsets (little-endian): 16 the format chunk's length F,
// 22 channels, 24 the low word of the sample rate, 34 bits per sample. A file shorter than
// the header reads as zeros where it ends.
//
// The data are found by walking the chunks from offset 12 by their identifiers, so that
// "LIST", "fact" or any other chunk between the format chunk and "data" is stepped over.
// Only when no "data" chunk turns up does the reader take the classic layout: the data
// length at 24 + F and the data right after it. Either way the data are cut to what the
// file holds. Every offset is computed in 64 bits and checked against the file's size
// before it is read, so no length in the file can send a read astray.

#include <cstdint>
#include <functional>
#include <span>

namespace sound {

constexpr uint32_t kWaveHeaderBytes = 36;

// Results the player gives for a header it refuses.
constexpr uint16_t kWaveTooManyChannels = 201;
constexpr uint16_t kWaveSixteenBit = 202;

struct WaveHeader {
  uint32_t format_length = 0;
  uint16_t channels = 0;
  uint16_t rate_hz = 0;
  uint16_t bits = 0;
};

// `head` holds the file's first bytes (fewer than 36 when the file is shorter).
WaveHeader ReadWaveHeader(std::span<const uint8_t> head);

// 0, or the result for a header the player cannot play: more than 8 bits per sample
// (checked first), more than one channel.
uint16_t WaveRefusal(const WaveHeader& header);

struct WaveData {
  uint32_t offset = 0;
  uint32_t length = 0;
  bool chunk_found = false;  // false: the classic layout was taken
};

// Reads up to out.size() bytes at offset of the file and returns how many it got.
using ReadAt = std::function<uint32_t(uint32_t offset, std::span<uint8_t> out)>;

// Walks at most this many chunks looking for "data".
constexpr int kMaxWaveChunks = 4096;

WaveData FindWaveData(const WaveHeader& header, uint32_t file_size, const ReadAt& read_at);

}  // namespace sound
