#pragma once
// The tests' writer of WAVE files: chunks laid out byte by byte, so a test can put any
// chunk anywhere and any length in any field.

#include <cstdint>
#include <string>
#include <string_view>

namespace sound::test {

inline std::string Le16(uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string Le32(uint32_t v) {
  return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// An identifier, the body's length, the body and a pad byte after an odd body.
inline std::string Chunk(std::string_view id, std::string_view body) {
  std::string c = std::string(id) + Le32(static_cast<uint32_t>(body.size())) + std::string(body);
  if (body.size() % 2) c += '\0';
  return c;
}

// A PCM format chunk; `extra` follows the 16 bytes (two zero bytes make the 18-byte kind).
inline std::string FormatChunk(int channels, uint32_t rate_hz, int bits,
                               std::string_view extra = {}) {
  const uint32_t block = static_cast<uint32_t>(channels * bits / 8);
  return Chunk("fmt ", Le16(1) + Le16(channels) + Le32(rate_hz) + Le32(rate_hz * block) +
                           Le16(block) + Le16(bits) + std::string(extra));
}

inline std::string Riff(std::string_view chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + std::string(chunks);
}

// A mono 8-bit WAVE file holding `data` at rate_hz.
inline std::string MonoWave(std::string_view data, uint32_t rate_hz) {
  return Riff(FormatChunk(1, rate_hz, 8) + Chunk("data", data));
}

}  // namespace sound::test
