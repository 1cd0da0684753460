// GIF reader: header and colour tables, the block loop, and a table-driven LZW decoder.
//
// The LZW string table is flat: for every code, its string's length, its last byte, the
// code of the string it extends (its prefix), and its first eight bytes packed into one
// 64-bit word. A new code is made from its prefix's entry in constant time (the head
// gains a byte while it is shorter than eight). Putting a code's pixels stores the head
// as one 8-byte word (the row keeps slack for the bytes past a shorter string) and, only
// for strings longer than eight, walks the prefix chain back to front for the rest. A
// code's prefix is always a smaller code, so every chain ends at a root within the
// table's size. Photographic pictures average about two pixels a code, so nearly every
// code costs one load and one store.
//
// The data sub-blocks of an image are joined into one buffer first, so codes are cut out
// of contiguous bytes with one unaligned load each.
#include "viewers/decode/gif_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "viewers/decode/byte_reader.h"

namespace viewers {
namespace {

constexpr size_t kSignatureBytes = 6;
constexpr size_t kHeaderBytes = 13;  // signature and logical screen descriptor
constexpr int kMaxCodeBits = 12;
constexpr uint32_t kTableSize = 1u << kMaxCodeBits;
constexpr int kLowestMinCodeSize = 2;
constexpr int kHighestMinCodeSize = 9;
// Zero bytes after the joined data, so the code reader's 4-byte load never passes the end.
constexpr size_t kDataPadding = 8;

// Packed byte of the logical screen descriptor (offset 10) and of the image descriptor:
//   bit 7     a colour table follows
//   bit 6     (image only) the rows are stored interlaced
//   bits 0-2  n: the table holds 2^(n+1) entries
// Bit 3 of the screen's byte (bit 5 of the image's) is GIF89a's sort flag, so the size is
// taken from bits 0-2 only: a sorted table is read at its true size.
constexpr uint8_t kColourTableFlag = 0x80;
constexpr uint8_t kInterlacedFlag = 0x40;
constexpr uint8_t kTableSizeMask = 0x07;

constexpr uint8_t kExtensionIntroducer = 0x21;  // '!'
constexpr uint8_t kImageSeparator = 0x2C;       // ','
constexpr uint8_t kTrailer = 0x3B;              // ';'

// An interlaced image stores every 8th row from row 0, then every 8th from 4, every 4th
// from 2 and every 2nd from 1.
struct InterlacePass {
  uint8_t first_row;
  uint8_t step;
};
constexpr std::array<InterlacePass, 4> kPasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

// The packed head of a string: its first kHeadBytes bytes, byte i in bits 8i..8i+7.
constexpr uint32_t kHeadBytes = 8;

struct LzwEntry {
  uint16_t prefix;
  uint16_t length;
  uint8_t last;
};

// One image's place in the logical screen and how far its rows have come.
struct ImagePlacement {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  bool interlaced = false;
  uint32_t rows_left = 0;
  uint32_t row = 0;  // image row that the next finished row is
  size_t pass = 0;
};

struct GifContext {
  GifContext(std::span<const uint8_t> file, RowSink& row_sink, ImageRecord& result)
      : in(file), sink(row_sink), record(result) {}

  ByteReader in;
  RowSink& sink;
  ImageRecord& record;
  uint16_t screen_width = 0;
  uint16_t screen_height = 0;
  bool have_palette = false;
  bool first_image = true;
  std::vector<uint8_t> data;  // the current image's data sub-blocks, joined and padded
  std::vector<uint8_t> row;   // the image row being assembled, then kHeadBytes of slack
  std::array<uint8_t, kTableSize + kHeadBytes> spill;  // a string that runs past the row
  std::array<uint64_t, kTableSize> heads;
  std::array<LzwEntry, kTableSize> table;
};

uint32_t LoadLe32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

// Reads a colour table of the size `packed` gives; stores it in `palette` when given.
bool ReadColourTable(ByteReader& in, uint8_t packed, Palette* palette) {
  size_t entries = size_t{2} << (packed & kTableSizeMask);
  std::span<const uint8_t> rgb = in.Bytes(3 * entries);
  if (in.failed()) return false;
  if (palette) {
    *palette = {};
    ColoursFrom8Bit(rgb, *palette);
  }
  return true;
}

// Passes over sub-blocks up to and including the zero-length terminator. False when the
// file ends first.
bool SkipSubBlocks(ByteReader& in) {
  while (true) {
    uint8_t count = in.U8();
    if (in.failed()) return false;
    if (count == 0) return true;
    in.Skip(count);
    if (in.failed()) return false;
  }
}

// Joins the data sub-blocks of one image into ctx.data. False when the file ends before
// the terminator; the bytes that were there are kept.
bool JoinSubBlocks(GifContext& ctx) {
  ctx.data.clear();
  bool whole = false;
  while (true) {
    uint8_t count = ctx.in.U8();
    if (ctx.in.failed()) break;
    if (count == 0) {
      whole = true;
      break;
    }
    std::span<const uint8_t> bytes = ctx.in.UpTo(count);
    ctx.data.insert(ctx.data.end(), bytes.begin(), bytes.end());
    if (bytes.size() < count) break;
  }
  ctx.data.insert(ctx.data.end(), kDataPadding, 0);
  return whole;
}

// Hands the first `count` pixels of the image row being assembled to the sink, clipped to
// the logical screen.
void PutImageRow(GifContext& ctx, const ImagePlacement& place, uint32_t count) {
  uint32_t y = uint32_t{place.top} + place.row;
  if (y >= ctx.screen_height || place.left >= ctx.screen_width) return;
  size_t clipped = std::min<size_t>(count, ctx.screen_width - place.left);
  ctx.sink.PutRow(uint16_t(y), place.left, std::span<const uint8_t>(ctx.row.data(), clipped));
}

// Hands a finished row to the sink and moves on to the next row in storage order.
void FinishRow(GifContext& ctx, ImagePlacement& place) {
  PutImageRow(ctx, place, place.width);
  --place.rows_left;
  if (!place.interlaced) {
    ++place.row;
    return;
  }
  place.row += kPasses[place.pass].step;
  while (place.row >= place.height && place.pass + 1 < kPasses.size()) {
    ++place.pass;
    place.row = kPasses[place.pass].first_row;
  }
}

uint64_t ToLittleEndian(uint64_t value) {
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

// Writes the string of `code` to out[0 .. length); may write up to kHeadBytes - 1 bytes
// past it.
inline void WriteString(const uint64_t* heads, const LzwEntry* table, uint32_t code, uint8_t* out) {
  const uint64_t head = ToLittleEndian(heads[code]);
  std::memcpy(out, &head, kHeadBytes);
  uint32_t length = table[code].length;
  while (length > kHeadBytes) {
    out[--length] = table[code].last;
    code = table[code].prefix;
  }
}

struct CodesResult {
  bool finished;
  uint32_t partial;  // pixels of the unfinished row when decoding stopped early
};

// Decodes the joined data of one image into its rows. Finished when every row was;
// not when the codes ran out, an end code came early, or a code named no string. Codes
// after the last row are not read.
CodesResult DecodeCodes(GifContext& ctx, ImagePlacement& place, int min_code_size) {
  const uint32_t clear = 1u << min_code_size;
  const uint32_t end = clear + 1;
  const uint32_t first_free = clear + 2;
  LzwEntry* table = ctx.table.data();
  uint64_t* heads = ctx.heads.data();
  // Roots. With a minimum code size of 9 the roots above 255 stand for their low byte.
  for (uint32_t c = 0; c < clear; ++c) {
    table[c] = {0, 1, uint8_t(c)};
    heads[c] = uint8_t(c);
  }

  int code_size = min_code_size + 1;
  uint32_t limit = 1u << code_size;
  uint32_t next_free = first_free;
  uint32_t prev = 0;  // a stream that does not start with a clear code extends root 0

  const uint8_t* data = ctx.data.data();
  const uint64_t total_bits = uint64_t{ctx.data.size() - kDataPadding} * 8;
  uint64_t bit_pos = 0;
  auto next_code = [&](uint32_t& code) {
    if (bit_pos + code_size > total_bits) return false;
    code = (LoadLe32(data + (bit_pos >> 3)) >> (bit_pos & 7)) & (limit - 1);
    bit_pos += code_size;
    return true;
  };

  uint8_t* row = ctx.row.data();
  const uint32_t width = place.width;
  uint32_t pos = 0;

  uint32_t code;
  while (next_code(code)) {
    if (code - clear < 2) {    // the clear code or the end code
      if (code == end) break;  // every row finished returns below, before this
      code_size = min_code_size + 1;
      limit = 1u << code_size;
      next_free = first_free;
      do {
        if (!next_code(code)) return {false, pos};
      } while (code == clear);
      // The first code after a clear starts afresh: it must be a root, and adds nothing.
      if (code == end || code > clear) break;
    } else if (code > next_free) {
      break;
    } else if (next_free < limit) {
      // The new string is the previous one plus the first byte of this code's string; a
      // code equal to next_free names the new string itself, which begins like the
      // previous one. When the table is full nothing is added until the next clear code.
      const uint64_t prev_head = heads[prev];
      const uint32_t prev_length = table[prev].length;
      const uint8_t first = uint8_t(code < next_free ? heads[code] : prev_head);
      heads[next_free] =
          prev_length < kHeadBytes ? prev_head | uint64_t{first} << (8 * prev_length) : prev_head;
      table[next_free] = {uint16_t(prev), uint16_t(prev_length + 1), first};
      if (++next_free == limit && code_size < kMaxCodeBits) {
        ++code_size;
        limit <<= 1;
      }
    }
    prev = code;

    const uint32_t length = table[code].length;
    if (pos + length <= width) {
      WriteString(heads, table, code, row + pos);
      pos += length;
      if (pos == width) {
        FinishRow(ctx, place);
        pos = 0;
        if (place.rows_left == 0) return {true, 0};
      }
      continue;
    }
    // The string runs past the end of the row: write it aside and deal it out.
    const uint8_t* src = ctx.spill.data();
    WriteString(heads, table, code, ctx.spill.data());
    uint32_t left = length;
    while (left > 0) {
      uint32_t count = std::min(left, width - pos);
      std::memcpy(row + pos, src, count);
      pos += count;
      src += count;
      left -= count;
      if (pos == width) {
        FinishRow(ctx, place);
        pos = 0;
        if (place.rows_left == 0) return {true, 0};
      }
    }
  }
  return {false, pos};
}

// Decodes one image; when the data stop inside a row, the part of it decoded is kept.
bool DecodeGifImage(GifContext& ctx, ImagePlacement& place, int min_code_size) {
  CodesResult result = DecodeCodes(ctx, place, min_code_size);
  if (result.partial > 0) PutImageRow(ctx, place, result.partial);
  return result.finished;
}

// Reads one image: descriptor, local colour table, data. False when the block loop must
// stop (an error, or the file ended).
bool ReadImage(GifContext& ctx) {
  ByteReader& in = ctx.in;
  ImagePlacement place;
  place.left = in.U16();
  place.top = in.U16();
  place.width = in.U16();
  place.height = in.U16();
  uint8_t packed = in.U8();
  if (in.failed()) {
    ctx.record.complete = false;
    return false;
  }
  if (packed & kColourTableFlag) {
    Palette local;
    if (!ReadColourTable(in, packed, ctx.first_image ? &local : nullptr)) {
      ctx.record.complete = false;
      return false;
    }
    if (ctx.first_image) {
      ctx.record.palette = local;
      ctx.have_palette = true;
    }
  }
  if (!ctx.have_palette) {
    ctx.record.error = ImageError::kBadHeader;
    return false;
  }
  ctx.first_image = false;

  int min_code_size = in.U8();
  if (in.failed()) {
    ctx.record.complete = false;
    return false;
  }
  if (min_code_size < kLowestMinCodeSize || min_code_size > kHighestMinCodeSize) {
    ctx.record.error = ImageError::kBadCodeSize;
    return false;
  }
  bool whole = JoinSubBlocks(ctx);

  place.interlaced = (packed & kInterlacedFlag) != 0;
  place.rows_left = place.height;
  bool decoded = true;
  if (place.width != 0 && place.height != 0) {
    ctx.row.assign(size_t{place.width} + kHeadBytes, 0);
    decoded = DecodeGifImage(ctx, place, min_code_size);
  }
  if (!decoded || !whole) ctx.record.complete = false;
  return whole;
}

void ReadBlocks(GifContext& ctx) {
  while (true) {
    uint8_t introducer = ctx.in.U8();
    if (ctx.in.failed()) {
      ctx.record.complete = false;
      return;
    }
    switch (introducer) {
      case kTrailer:
        return;
      case kExtensionIntroducer:
        // No extension changes the picture: the label and every sub-block are passed over.
        ctx.in.U8();
        if (!SkipSubBlocks(ctx.in)) {
          ctx.record.complete = false;
          return;
        }
        break;
      case kImageSeparator:
        if (!ReadImage(ctx)) return;
        break;
      default:
        break;  // a stray byte between blocks is passed over
    }
  }
}

// Signature, logical screen descriptor and global colour table.
bool ReadGifHeader(GifContext& ctx, std::span<const uint8_t> file) {
  if (file.size() < kSignatureBytes) {
    ctx.record.error = ImageError::kReadPastEnd;
    return false;
  }
  if (!IsGifSignature(file)) {
    ctx.record.error = ImageError::kBadHeader;
    return false;
  }
  ByteReader& in = ctx.in;
  in.Skip(kSignatureBytes);
  ctx.screen_width = in.U16();
  ctx.screen_height = in.U16();
  uint8_t packed = in.U8();
  in.Skip(kHeaderBytes - 11);  // background colour index, pixel aspect ratio
  if (!in.failed() && (packed & kColourTableFlag)) {
    ReadColourTable(in, packed, &ctx.record.palette);
    ctx.have_palette = true;
  }
  if (in.failed()) {
    ctx.record.error = ImageError::kReadPastEnd;
    return false;
  }
  ctx.record.width = ctx.screen_width;
  ctx.record.height = ctx.screen_height;
  return true;
}

}  // namespace

bool IsGifSignature(std::span<const uint8_t> head) {
  static constexpr uint8_t k87a[] = {'G', 'I', 'F', '8', '7', 'a'};
  static constexpr uint8_t k89a[] = {'G', 'I', 'F', '8', '9', 'a'};
  if (head.size() < kSignatureBytes) return false;
  return std::equal(k87a, k87a + kSignatureBytes, head.begin()) ||
         std::equal(k89a, k89a + kSignatureBytes, head.begin());
}

ImageRecord DecodeGif(std::span<const uint8_t> file, RowSink& sink) {
  ImageRecord record;
  auto ctx = std::make_unique<GifContext>(file, sink, record);
  if (!ReadGifHeader(*ctx, file)) return record;
  if (!sink.Start(record.width, record.height)) {
    record.error = ImageError::kNoMemory;
    return record;
  }
  ctx->data.reserve(ctx->in.remaining() + kDataPadding);
  ReadBlocks(*ctx);
  if (record.error == ImageError::kNone && !ctx->have_palette) {
    record.error = ImageError::kBadHeader;
  }
  return record;
}

ImageRecord DecodeGif(std::span<const uint8_t> file, const DecodeLimits& limits) {
  return DecodeToRecord(
      [](std::span<const uint8_t> f, RowSink& sink) { return DecodeGif(f, sink); }, file, limits);
}

}  // namespace viewers
