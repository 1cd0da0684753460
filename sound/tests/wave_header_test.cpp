// The WAVE reader on small files laid out at test time: where the data are found (after
// any chunk, or at the classic offset when no "data" chunk exists), data cut to the file,
// and the refusals.
#include "sound/wave_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sound/tests/wave_writer.h"

namespace sound {
namespace {

using test::Chunk;
using test::FormatChunk;
using test::Riff;

WaveData Find(const std::string& file) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  // The reader gets at most the first 36 bytes: 12 of RIFF header, 8 of chunk header and 16 of
  // format fields. A shorter file passes what it has.
  const WaveHeader header = ReadWaveHeader({bytes, std::min<size_t>(file.size(), 36)});
  // The callback stands in for reading a file at an offset. Near the end it copies less than asked
  // and returns that count, as a short read would.
  return FindWaveData(header, static_cast<uint32_t>(file.size()),
                      [&](uint32_t at, std::span<uint8_t> out) {
                        const size_t n = std::min(out.size(), file.size() - at);
                        std::memcpy(out.data(), bytes + at, n);
                        return static_cast<uint32_t>(n);
                      });
}

TEST(WaveData, FoundByChunkOrAtTheClassicOffsetAndCutToTheFile) {
  const std::string data(100, 'x');
  const std::string fmt = FormatChunk(1, 11025, 8);
  // Two extra bytes lengthen the format chunk from 16 to 18, moving everything after it by 2.
  const std::string fmt18 = FormatChunk(1, 11025, 8, std::string(2, '\0'));
  struct Case {
    const char* name;
    std::string file;
    uint32_t offset, length;
    bool chunk_found;
  };
  // Plain data start at 12 + 24 + 8 = 44. An odd chunk takes a padding byte: "abc" occupies 8 + 3
  // + 1 = 12, and the 17-byte LIST 8 + 18. When the file ends before any data, the offset is the
  // file's size and the length 0. The format length FFFFFFF0h would wrap round to a small offset
  // in 32-bit sums; the expected 120 is the end of the file.
  const Case cases[] = {
      {"plain", Riff(fmt + Chunk("data", data)), 44, 100, true},
      {"LIST between",
       Riff(fmt + Chunk("LIST", std::string("INFOISFT\5\0\0\0abcde", 17)) + Chunk("data", data)),
       44 + 8 + 18, 100, true},
      {"odd chunk padded", Riff(fmt + Chunk("fact", "abc") + Chunk("data", data)), 44 + 12, 100,
       true},
      {"18-byte format chunk", Riff(fmt18 + Chunk("data", data)), 46, 100, true},
      // No "data" chunk: the length at 24 + F, the data after it.
      {"classic, 16-byte format", Riff(fmt + Chunk("DATA", data)), 44, 100, false},
      {"classic, 18-byte format", Riff(fmt18 + Chunk("junk", data)), 46, 100, false},
      {"length past the end", Riff(fmt) + "data" + test::Le32(5000) + data, 44, 100, true},
      {"classic length past the end", Riff(fmt) + "nope" + test::Le32(0xFFFFFFFF) + data, 44, 100,
       false},
      {"short of the length", Riff(fmt) + "da", 38, 0, false},
      {"shorter than the header", Riff(fmt).substr(0, 20), 20, 0, false},
      {"format length beyond the file", Riff(fmt).substr(0, 16) + test::Le32(0xFFFFFFF0) + data,
       120, 0, false},
  };
  for (const Case& c : cases) {
    const WaveData found = Find(c.file);
    EXPECT_EQ(found.offset, c.offset) << c.name;
    EXPECT_EQ(found.length, c.length) << c.name;
    EXPECT_EQ(found.chunk_found, c.chunk_found) << c.name;
  }
}

TEST(WaveHeader, FieldsAndRefusals) {
  struct Case {
    int channels, bits;
    uint16_t refusal;
  };
  // The 16-bit refusal wins over the stereo one, and zero channels with zero bits are not refused.
  for (const Case& c :
       {Case{1, 8, 0}, Case{2, 8, kWaveTooManyChannels}, Case{1, 16, kWaveSixteenBit},
        Case{2, 16, kWaveSixteenBit}, Case{0, 0, 0}}) {
    const std::string file = Riff(FormatChunk(c.channels, 44100, c.bits) + Chunk("data", ""));
    const WaveHeader header = ReadWaveHeader({reinterpret_cast<const uint8_t*>(file.data()), 36});
    EXPECT_EQ(header.channels, c.channels);
    EXPECT_EQ(header.bits, c.bits);
    EXPECT_EQ(header.rate_hz, 44100);
    EXPECT_EQ(header.format_length, 16u);
    EXPECT_EQ(WaveRefusal(header), c.refusal) << c.channels << " x " << c.bits;
  }
  // The rate is the low word of the 32-bit field; a short file reads zeros.
  const std::string wide = Riff(FormatChunk(1, 0x12345, 8));
  EXPECT_EQ(ReadWaveHeader({reinterpret_cast<const uint8_t*>(wide.data()), 36}).rate_hz, 0x2345);
  // 23 bytes hold only the low byte of the channel count at offset 22, which already gives 1; the
  // bits at offset 34 are absent and read as 0.
  EXPECT_EQ(ReadWaveHeader({reinterpret_cast<const uint8_t*>(wide.data()), 23}).channels, 1);
  EXPECT_EQ(ReadWaveHeader({reinterpret_cast<const uint8_t*>(wide.data()), 23}).bits, 0);
}

}  // namespace
}  // namespace sound
