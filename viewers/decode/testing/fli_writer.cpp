/*
 * Builds FLI animation data in memory, from the inside out. The picture and colour functions
 * encode a chunk's data and pass it to RawChunk, which puts size and type in front; Frame joins
 * chunks behind a 16-byte header, and FliFile joins frames behind a 128-byte one. Sizes are summed
 * from the finished parts, so chunks must be complete before Frame gets them, and frames before
 * FliFile. Both line encodings share EncodeSpan, with opposite signs for the size byte.
 */
#include "viewers/decode/testing/fli_writer.h"

#include <algorithm>

namespace viewers::test {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

void PutWord(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLong(Bytes& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

// How many equal bytes start at `at`, at most `limit`.
int RunLength(const uint8_t* line, int at, int end, int limit) {
  int n = 1;
  while (at + n < end && n < limit && line[at + n] == line[at]) ++n;
  return n;
}

// One line's packets as byte-run or line-delta packets: runs of three or more equal bytes as
// repeats, the rest as literals, at most 127 bytes a packet. `literal_sign` is the sign of a
// literal's size byte (-1 byte run, +1 line delta). Returns the packet count.
int EncodeSpan(const uint8_t* line, int from, int end, int literal_sign, Bytes& out) {
  int packets = 0;
  int at = from;
  while (at < end) {
    int run = RunLength(line, at, end, 127);
    if (run >= 3) {
      // With literal_sign -1 a run of 5 is written as 5; with +1 it is written as -5, byte 0xFB.
      out.push_back(static_cast<uint8_t>(-literal_sign * run));
      out.push_back(line[at]);
      at += run;
    } else {
      // A literal grows until a run of three begins, so the bytes 1 2 7 7 7 become a literal of
      // two and a repeat of three.
      int n = 0;
      while (at + n < end && n < 127 && RunLength(line, at + n, end, 3) < 3) ++n;
      if (n == 0) n = std::min(end - at, 127);
      out.push_back(static_cast<uint8_t>(literal_sign * n));
      out.insert(out.end(), line + at, line + at + n);
      at += n;
    }
    ++packets;
  }
  return packets;
}

}  // namespace

Bytes RawChunk(uint16_t type, std::span<const uint8_t> data) {
  Bytes out;
  // The size counts its own four bytes and the two of the type, so a chunk without data says 6.
  PutLong(out, static_cast<uint32_t>(data.size() + 6));
  PutWord(out, type);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes ColourChunk(const std::vector<ColourPacket>& packets) {
  Bytes data;
  PutWord(data, static_cast<uint32_t>(packets.size()));
  for (const ColourPacket& p : packets) {
    data.push_back(p.skip);
    data.push_back(static_cast<uint8_t>(p.rgb.size() / 3));  // 256 colours: 0
    data.insert(data.end(), p.rgb.begin(), p.rgb.end());
  }
  return RawChunk(11, data);
}

Bytes ByteRunChunk(const FliPixels& picture) {
  Bytes data;
  for (int y = 0; y < kHeight; ++y) {
    Bytes line;
    int packets = EncodeSpan(&picture[size_t(y) * kWidth], 0, kWidth, -1, line);
    // Fits the count byte: the worst row alternates one literal byte with a run of three, which
    // makes 160 packets for 320 pixels.
    data.push_back(static_cast<uint8_t>(packets));
    data.insert(data.end(), line.begin(), line.end());
  }
  return RawChunk(15, data);
}

Bytes LineDeltaChunk(const FliPixels& from, const FliPixels& to) {
  auto same_line = [&](int y) {
    return std::equal(&from[size_t(y) * kWidth], &from[size_t(y + 1) * kWidth],
                      &to[size_t(y) * kWidth]);
  };
  // If the pictures are equal, first ends at 200 and last stays at 199; both words are then
  // written as 0 and the row loop does not run.
  int first = 0;
  while (first < kHeight && same_line(first)) ++first;
  int last = kHeight - 1;
  while (last >= first && same_line(last)) --last;
  Bytes data;
  PutWord(data, static_cast<uint32_t>(first == kHeight ? 0 : first));
  PutWord(data, static_cast<uint32_t>(last - first + 1 > 0 ? last - first + 1 : 0));
  for (int y = first; y <= last; ++y) {
    const uint8_t* a = &from[size_t(y) * kWidth];
    const uint8_t* b = &to[size_t(y) * kWidth];
    Bytes line;
    int packets = 0;
    int x = 0;
    while (x < kWidth) {
      int skip = 0;
      while (x + skip < kWidth && a[x + skip] == b[x + skip]) ++skip;
      if (x + skip == kWidth) break;
      // After a change at x = 3 the next one at 300 leaves a gap of 296: one empty packet skips
      // 255 and the next real packet skips 41.
      while (skip > 255) {  // an empty packet carries the rest of a long skip
        line.push_back(255);
        line.push_back(0);
        ++packets;
        skip -= 255;
        x += 255;
      }
      x += skip;
      int end = x;
      while (end < kWidth && a[end] != b[end]) ++end;
      Bytes run;
      int n = EncodeSpan(b, x, end, +1, run);
      // The skip byte goes before each packet; the first carries the gap, the rest 0.
      size_t at = 0;
      for (int p = 0; p < n; ++p) {
        line.push_back(static_cast<uint8_t>(p == 0 ? skip : 0));
        int8_t size = static_cast<int8_t>(run[at]);
        // A literal of n bytes takes n + 1 with its size byte, while a repeat takes two at any
        // length: size 5 gives 6, size -5 gives 2.
        size_t length = size >= 0 ? size_t(size) + 1 : 2;
        line.insert(line.end(), run.begin() + long(at), run.begin() + long(at + length));
        at += length;
      }
      packets += n;
      x = end;
    }
    // An unchanged row between changed ones still writes a 0 here, since rows carry no number and
    // later ones would move up.
    data.push_back(static_cast<uint8_t>(packets));
    data.insert(data.end(), line.begin(), line.end());
  }
  return RawChunk(12, data);
}

Bytes BlackChunk() {
  return RawChunk(13, {});
}

Bytes CopyChunk(const FliPixels& picture) {
  return RawChunk(16, picture);
}

Bytes Frame(const std::vector<Bytes>& chunks) {
  return Frame(chunks, static_cast<uint16_t>(chunks.size()));
}

Bytes Frame(const std::vector<Bytes>& chunks, uint16_t chunk_count) {
  size_t size = 16;
  for (const Bytes& c : chunks) size += c.size();
  Bytes out;
  PutLong(out, static_cast<uint32_t>(size));
  PutWord(out, 0xF1FA);
  PutWord(out, chunk_count);
  out.resize(16, 0);
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

Bytes FliFile(uint16_t frames, uint16_t speed, const std::vector<Bytes>& frame_list) {
  Bytes out;
  size_t size = 128;
  for (const Bytes& f : frame_list) size += f.size();
  PutLong(out, static_cast<uint32_t>(size));
  PutWord(out, 0xAF11);
  // Written as passed, not counted from frame_list, so the two can differ.
  PutWord(out, frames);
  PutWord(out, kWidth);
  PutWord(out, kHeight);
  PutWord(out, 8);  // depth
  PutWord(out, 0);  // flags
  PutWord(out, speed);
  out.resize(128, 0);
  for (const Bytes& f : frame_list) out.insert(out.end(), f.begin(), f.end());
  return out;
}

FliPixels PatternPicture(int seed) {
  FliPixels p(size_t(kWidth) * kHeight);
  uint32_t noise = 0x9E3779B9u * uint32_t(seed + 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      uint8_t value;
      // Rows go in bands of eight, one in three of them noise: with seed 1, rows 16 to 23 are, as
      // (2 + 1) % 3 is 0.
      if ((y / 8 + seed) % 3 == 0) {
        value = static_cast<uint8_t>(noise >> 24);  // noise rows: literals
      } else {
        value = static_cast<uint8_t>((x / (5 + seed % 7) + y / 4 + seed * 11) & 0xFF);  // runs
      }
      p[size_t(y) * kWidth + x] = value;
    }
  }
  return p;
}

Bytes PatternColours(int seed) {
  Bytes rgb(256 * 3);
  for (int i = 0; i < 256 * 3; ++i) rgb[size_t(i)] = static_cast<uint8_t>((i * 7 + seed * 13) & 63);
  return rgb;
}

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace viewers::test
