#pragma once
// A small FLI writer for fixtures and the example animations: chunks encoded from whole
// pictures (byte run, line delta between two pictures, copy, black) or colour packets,
// frames of chunks, and the file. Every chunk's size word is right and nothing is padded.
// Raw chunks and frames let a test write what no encoder would.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace viewers::test {

using Bytes = std::vector<uint8_t>;
// A 320 x 200 picture, one byte per pixel.
using FliPixels = std::vector<uint8_t>;

struct ColourPacket {
  uint8_t skip = 0;
  Bytes rgb;  // 3 bytes per colour, 1 to 256 colours (256 is written as count 0)
};

Bytes RawChunk(uint16_t type, std::span<const uint8_t> data);
Bytes ColourChunk(const std::vector<ColourPacket>& packets);
Bytes ByteRunChunk(const FliPixels& picture);
// The packets that turn `from` into `to`; skips longer than 255 go as empty packets.
Bytes LineDeltaChunk(const FliPixels& from, const FliPixels& to);
Bytes BlackChunk();
Bytes CopyChunk(const FliPixels& picture);

// A frame of chunks; chunk_count gives a header count that differs from chunks.size().
Bytes Frame(const std::vector<Bytes>& chunks);
Bytes Frame(const std::vector<Bytes>& chunks, uint16_t chunk_count);

// The 128-byte header (type AF11h, 320 x 200 x 8) and the frames, all n + 1 of them.
Bytes FliFile(uint16_t frames, uint16_t speed, const std::vector<Bytes>& frame_list);

// Test pictures: a pattern that differs with seed, rows of runs and of noise mixed.
FliPixels PatternPicture(int seed);
// 256 colours on the 0..63 scale, differing with seed.
Bytes PatternColours(int seed);

std::string AsString(const Bytes& bytes);

}  // namespace viewers::test
