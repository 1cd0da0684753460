// GIF reader: header and colour tables, a scan of the blocks for the first frame, the
// frame's composition (straight into the sink, or in true colour), and a table-driven LZW
// decoder reading its codes from the sub-blocks as they lie in the file.
//
// The LZW string table is flat, 16 bytes an entry, in one of two forms; each image takes
// the one that suits its strings, told by its compressed bits per pixel (see
// UsesChunkTable). Both make a new entry from the previous code's in constant time.
//
// The chunk table, for long strings (flat pictures, few colours) and for noise: an entry
// holds the last chunk of eight bytes of its string (its tail), its length, its first byte
// and the code of the string of its earlier whole chunks (its ancestor). Putting a code's
// pixels stores its tail as one 8-byte word and walks the ancestors back to front, one
// 8-byte store for every eight pixels, so a string of hundreds of pixels costs a load and
// a store for eight pixels rather than for each. A root, nearly every code of a noisy
// picture, is one pixel and takes a path of its own that reads no entry.
//
// The head table, for strings of a few pixels (photographs): an entry holds its string's
// first eight bytes, so nearly every code costs one load and one 8-byte store; a longer
// string walks its prefixes a byte at a time for the rest. Its entries are cheaper to make
// than the chunk table's, which wins where codes average two pixels and roots and strings
// alternate at random.
//
// Either way the row keeps slack for the bytes an 8-byte store writes past a shorter
// string, and a string that runs past the end of the row is written aside and dealt out.
//
// Codes are taken from a 64-bit bit buffer, refilled with one unaligned 8-byte load while
// the current sub-block has eight bytes left and a byte at a time across its end.
#include "viewers/decode/gif_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "common/byte_reader.h"
#include "viewers/decode/colour_quantiser.h"

namespace viewers {

using common::ByteReader;
namespace {

constexpr size_t kSignatureBytes = 6;
constexpr size_t kHeaderBytes = 13;  // signature and logical screen descriptor
constexpr int kMaxCodeBits = 12;
constexpr uint32_t kTableSize = 1u << kMaxCodeBits;
constexpr int kLowestMinCodeSize = 2;
constexpr int kHighestMinCodeSize = 9;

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
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kPlainTextLabel = 0x01;  // draws text, and takes a control block as an image

// Graphic Control Extension, first sub-block (4 bytes):
//   0     packed: bits 2-4 disposal method, bit 1 user input, bit 0 transparency flag
//   1..2  delay in hundredths of a second
//   3     transparent colour index
constexpr size_t kGraphicControlBytes = 4;
constexpr uint8_t kTransparencyFlag = 0x01;
constexpr int kDisposalShift = 2;
constexpr uint8_t kDisposalMask = 0x07;
enum Disposal : uint8_t {
  kKeep = 1,          // 0 (none said) and 1 leave the image in place; so do 4..7
  kToBackground = 2,  // its rectangle becomes colour 0
  kToPrevious = 3,    // the screen goes back to what it was before the image
};

// An interlaced image stores every 8th row from row 0, then every 8th from 4, every 4th
// from 2 and every 2nd from 1.
struct InterlacePass {
  uint8_t first_row;
  uint8_t step;
};
constexpr std::array<InterlacePass, 4> kPasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

// A string of the table in 16 bytes. Its bytes are cut into chunks of eight from its
// start. `tail` holds the last chunk (one to eight bytes, byte i in bits 8i..8i+7, zeros
// above); `meta` packs its length (bits 0-15), its first byte (bits 16-23) and the code of
// the string made of the chunks before the tail, its ancestor (from bit 32; unused for
// strings of eight bytes or fewer). Every ancestor is a smaller code whose string is a
// whole number of chunks long.
constexpr uint32_t kChunkBytes = 8;
constexpr int kAncestorShift = 32;

struct LzwEntry {
  uint64_t tail;
  uint64_t meta;
};

// The other form of the table, for strings of a few bytes: the string's first kHeadBytes
// bytes packed into one word (byte i in bits 8i..8i+7), its length, its last byte and the
// code of the string it extends. A string of up to eight bytes is one 8-byte store; a
// longer one walks its prefixes back to front for the bytes past the head.
constexpr uint32_t kHeadBytes = 8;

struct HeadEntry {
  uint64_t head;
  uint16_t prefix;
  uint16_t length;
  uint8_t last;
};

struct GraphicControl {
  uint8_t disposal = 0;
  bool transparent = false;
  uint8_t transparent_index = 0;
  uint16_t delay = 0;
};

// An image of the first frame as the scan found it.
struct FrameImage {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  bool interlaced = false;
  std::span<const uint8_t> table;  // its own colour table's bytes; empty when it has none
  int min_code_size = 0;
  size_t data = 0;          // file offset of its first data sub-block's count byte
  uint64_t data_bytes = 0;  // the bytes of its data sub-blocks, counts not included
  GraphicControl control;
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
  GifContext(std::span<const uint8_t> bytes, RowSink& row_sink, ImageRecord& result,
             GifTableForm table_form)
      : file(bytes), in(bytes), sink(row_sink), record(result), form(table_form) {}

  std::span<const uint8_t> file;
  ByteReader in;
  RowSink& sink;
  ImageRecord& record;
  GifTableForm form;
  uint16_t screen_width = 0;
  uint16_t screen_height = 0;
  std::span<const uint8_t> global_table;  // empty when the file has none
  bool have_global = false;
  std::vector<FrameImage> frame;
  bool frame_done = false;    // an image with a delay has ended the first frame
  RowSink* target = nullptr;  // where the image being decoded puts its rows
  std::vector<uint8_t> row;   // the image row being assembled, then kChunkBytes of slack
  std::array<uint8_t, kTableSize + kChunkBytes> spill;  // a string that runs past the row
  std::array<LzwEntry, kTableSize + 1> table;  // the last entry takes a full table's additions
  std::array<HeadEntry, kTableSize> head_table;
};

uint64_t LoadLe64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

uint64_t ToLittleEndian(uint64_t value) {
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

size_t TableBytes(uint8_t packed) {
  return 3 * (size_t{2} << (packed & kTableSizeMask));
}

Palette PaletteOf(std::span<const uint8_t> table) {
  Palette palette{};
  ColoursFrom8Bit(table, palette);
  return palette;
}

// Passes over sub-blocks up to and including the zero-length terminator, adding their
// bytes (counts not included) to *data_bytes when given. False when the file ends first.
bool SkipSubBlocks(ByteReader& in, uint64_t* data_bytes = nullptr) {
  while (true) {
    uint8_t count = in.U8();
    if (in.failed()) return false;
    if (count == 0) return true;
    in.Skip(count);
    if (in.failed()) return false;
    if (data_bytes) *data_bytes += count;
  }
}

// Hands the first `count` pixels of the image row being assembled to the target, clipped
// to the logical screen.
void PutImageRow(GifContext& ctx, const ImagePlacement& place, uint32_t count) {
  uint32_t y = uint32_t{place.top} + place.row;
  if (y >= ctx.screen_height || place.left >= ctx.screen_width) return;
  size_t clipped = std::min<size_t>(count, ctx.screen_width - place.left);
  ctx.target->PutRow(uint16_t(y), place.left, std::span<const uint8_t>(ctx.row.data(), clipped));
}

// Hands a finished row to the target and moves on to the next row in storage order.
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

inline void StoreLe64(uint8_t* p, uint64_t value) {
  value = ToLittleEndian(value);
  std::memcpy(p, &value, sizeof value);
}

inline uint32_t LengthOf(uint64_t meta) {
  return uint32_t(meta) & 0xFFFF;
}

inline uint32_t AncestorOf(uint64_t meta) {
  return uint32_t(meta >> kAncestorShift) & (kTableSize - 1);
}

// Writes the string of `entry` to out[0 .. its length), back to front a chunk at a time;
// may write up to kChunkBytes - 1 bytes past its end.
inline void WriteString(const LzwEntry* table, LzwEntry entry, uint8_t* out) {
  uint32_t at = (LengthOf(entry.meta) - 1) & ~(kChunkBytes - 1);
  if (at == 0) {
    StoreLe64(out, entry.tail);
    return;
  }
  StoreLe64(out + at, entry.tail);
  uint32_t code = AncestorOf(entry.meta);
  while (at > 0) {
    at -= kChunkBytes;
    StoreLe64(out + at, table[code].tail);
    code = AncestorOf(table[code].meta);
  }
}

struct CodesResult {
  bool finished;
  uint32_t partial;  // pixels of the unfinished row when decoding stopped early
};

// Where an image's codes come from: its data sub-blocks, where they lie in the file. Kept
// in memory and passed by reference, so that only the refills touch it and the decoding
// loops keep their registers for the table and the row.
struct SubBlocks {
  const uint8_t* p;          // the next byte
  const uint8_t* block_end;  // the end of the current sub-block's bytes
  const uint8_t* end;        // the end of the file, or just past the terminator once read
};

struct BitBuffer {
  uint64_t bits;  // the next code in the low bits
  int count;
};

// Adds whole bytes to the buffer until it holds at least `need` bits (at most 57): one
// 8-byte load while the sub-block has eight bytes left, else a byte at a time and on into
// the next sub-block. Fewer when the data end first. Out of line, so that the decoding
// loop keeps its own state in registers; the loop does the common 8-byte load itself.
[[gnu::noinline]] BitBuffer Refill(SubBlocks& in, BitBuffer buffer, int need) {
  while (buffer.count < need) {
    if (in.block_end - in.p >= 8) {
      buffer.bits |= LoadLe64(in.p) << buffer.count;
      const int take = (63 - buffer.count) >> 3;
      in.p += take;
      buffer.count += 8 * take;
    } else if (in.p != in.block_end) {
      buffer.bits |= uint64_t{*in.p++} << buffer.count;
      buffer.count += 8;
    } else {
      // The next sub-block: its count byte, then at most that many bytes of the file.
      if (in.p == in.end) break;
      const uint8_t size = *in.p++;
      if (size == 0) {
        in.end = in.p;  // the terminator: nothing of the file after it is data
        break;
      }
      in.block_end = in.p + std::min<ptrdiff_t>(size, in.end - in.p);
    }
  }
  return buffer;
}

// Hands a finished row on; true when it was the image's last. Out of line: it runs once a
// row, and the decoding loop needs every register it has.
[[gnu::noinline]] bool EndRow(GifContext& ctx, ImagePlacement& place) {
  FinishRow(ctx, place);
  return place.rows_left == 0;
}

// The entry a code adds is the previous code's string and one byte more, the first of its
// own string. All of it but that byte is known once the previous code is: its tail, with
// the byte still zero, its meta word, and what the byte is multiplied by to take its place
// in the tail (a multiplication rather than a shift, which would compete with the bit
// buffer's for the one shift-count register).
struct Extension {
  uint64_t tail;
  uint64_t meta;
  uint64_t place;
};

inline Extension ExtensionOf(LzwEntry entry, uint32_t code) {
  const uint64_t used = LengthOf(entry.meta) % kChunkBytes;  // its tail's bytes; 0 when full
  // All ones when the byte joins the tail, 0 when it starts a new chunk. Arithmetic rather
  // than a condition: which one comes is as good as random in most pictures.
  const uint64_t same_chunk = 0 - ((used + kChunkBytes - 1) / kChunkBytes);
  const uint64_t ancestor = (AncestorOf(entry.meta) & same_chunk) | (code & ~same_chunk);
  return {entry.tail & same_chunk, ((entry.meta & 0xFFFFFF) + 1) | ancestor << kAncestorShift,
          uint64_t{1} << (8 * used)};
}

// The extension of a root: two bytes, the root's in the first chunk.
inline Extension RootExtension(uint64_t byte) {
  return {byte, 2 | byte << 16, uint64_t{1} << 8};
}

inline LzwEntry Extend(Extension extension, uint64_t byte) {
  return {extension.tail | byte * extension.place, extension.meta};
}

inline uint8_t FirstByteOf(uint64_t meta) {
  return uint8_t(meta >> 16);
}

// Writes the string of `code` to out[0 .. length); may write up to kHeadBytes - 1 bytes
// past it.
inline void WriteHeadString(const HeadEntry* table, uint32_t code, uint8_t* out) {
  const uint64_t head = ToLittleEndian(table[code].head);
  std::memcpy(out, &head, kHeadBytes);
  uint32_t length = table[code].length;
  while (length > kHeadBytes) {
    out[--length] = table[code].last;
    code = table[code].prefix;
  }
}

// Decodes the codes of one image into its rows. Finished when every row was; not when the
// codes ran out, an end code came early, or a code named no string. Codes after the last
// row are not read.
CodesResult DecodeCodesByHead(GifContext& ctx, ImagePlacement& place, const FrameImage& image) {
  const int min_code_size = image.min_code_size;
  const uint32_t clear = 1u << min_code_size;
  const uint32_t end = clear + 1;
  const uint32_t first_free = clear + 2;
  HeadEntry* table = ctx.head_table.data();
  // Roots. With a minimum code size of 9 the roots above 255 stand for their low byte.
  for (uint32_t c = 0; c < clear; ++c) table[c] = {uint8_t(c), 0, 1, uint8_t(c)};

  int code_size = min_code_size + 1;
  uint32_t limit = 1u << code_size;
  uint32_t next_free = first_free;
  // The previous code and its string, kept from one code to the next: the new string of
  // every code is it plus one byte. A stream that does not start with a clear code extends
  // root 0.
  uint32_t prev = 0;
  uint64_t prev_head = 0;
  uint32_t prev_length = 1;

  SubBlocks in{ctx.file.data() + image.data, ctx.file.data() + image.data,
               ctx.file.data() + ctx.file.size()};
  uint64_t bits = 0;
  int count = 0;
  auto next_code = [&](uint32_t& code) {
    if (count < code_size) {
      if (in.block_end - in.p >= 8) {
        bits |= LoadLe64(in.p) << count;
        const int take = (63 - count) >> 3;
        in.p += take;
        count += 8 * take;
      } else {
        const BitBuffer buffer = Refill(in, {bits, count}, code_size);
        bits = buffer.bits;
        count = buffer.count;
        if (count < code_size) return false;
      }
    }
    code = uint32_t(bits) & (limit - 1);
    bits >>= code_size;
    count -= code_size;
    return true;
  };

  uint8_t* const row = ctx.row.data();
  uint8_t* const row_end = row + place.width;
  uint8_t* out = row;

  uint32_t code;
  while (next_code(code)) {
    uint64_t head;
    uint32_t length;
    if (code - clear < 2) {    // the clear code or the end code
      if (code == end) break;  // every row finished returns below, before this
      code_size = min_code_size + 1;
      limit = 1u << code_size;
      next_free = first_free;
      do {
        if (!next_code(code)) return {false, uint32_t(out - row)};
      } while (code == clear);
      // The first code after a clear starts afresh: it must be a root, and adds nothing.
      if (code == end || code > clear) break;
      head = table[code].head;
      length = 1;
    } else {
      if (code < next_free) {
        head = table[code].head;
        length = table[code].length;
      } else if (code == next_free) {
        // The code names the string being added: the previous one and its own first byte.
        length = prev_length + 1;
        head = prev_length < kHeadBytes ? prev_head | (prev_head & 0xFF) << (8 * prev_length)
                                        : prev_head;
      } else {
        break;
      }
      // The new string is the previous one plus the first byte of this code's string. When
      // the table is full nothing is added until the next clear code.
      // The codes grow a bit as soon as the table reaches their limit, so below 4096
      // entries there is always room.
      if (next_free < kTableSize) {
        HeadEntry& added = table[next_free];
        added.head =
            prev_length < kHeadBytes ? prev_head | (head & 0xFF) << (8 * prev_length) : prev_head;
        added.prefix = uint16_t(prev);
        added.length = uint16_t(prev_length + 1);
        added.last = uint8_t(head);
        if (++next_free == limit && code_size < kMaxCodeBits) {
          ++code_size;
          limit <<= 1;
        }
      }
    }
    prev = code;
    prev_head = head;
    prev_length = length;

    if (size_t(row_end - out) >= length) {
      const uint64_t bytes = ToLittleEndian(head);
      std::memcpy(out, &bytes, kHeadBytes);
      if (length > kHeadBytes) WriteHeadString(table, code, out);
      out += length;
      if (out == row_end) {
        FinishRow(ctx, place);
        out = row;
        if (place.rows_left == 0) return {true, 0};
      }
      continue;
    }
    // The string runs past the end of the row: write it aside and deal it out.
    const uint8_t* src = ctx.spill.data();
    WriteHeadString(table, code, ctx.spill.data());
    uint32_t left = length;
    while (left > 0) {
      const uint32_t piece = std::min<uint32_t>(left, uint32_t(row_end - out));
      std::memcpy(out, src, piece);
      out += piece;
      src += piece;
      left -= piece;
      if (out == row_end) {
        FinishRow(ctx, place);
        out = row;
        if (place.rows_left == 0) return {true, 0};
      }
    }
  }
  return {false, uint32_t(out - row)};
}

// Decodes the codes of one image into its rows with the chunk table. Finished when every row was;
// not when the codes ran out, an end code came early, or a code named no string. Codes after the
// last row are not read.
CodesResult DecodeCodesByChunk(GifContext& ctx, ImagePlacement& place, const FrameImage& image) {
  const int min_code_size = image.min_code_size;
  const uint32_t clear = 1u << min_code_size;
  const uint32_t end = clear + 1;
  const uint32_t first_free = clear + 2;
  LzwEntry* table = ctx.table.data();
  // Roots. With a minimum code size of 9 the roots above 255 stand for their low byte.
  for (uint32_t c = 0; c < clear; ++c) table[c] = {uint8_t(c), 1 | uint64_t{uint8_t(c)} << 16};
  // The clear and end codes have entries of length 0, so that the loop tells them from
  // strings by the entry it reads anyway.
  table[clear] = table[end] = {0, 0};

  int code_size = min_code_size + 1;
  uint32_t mask = (1u << code_size) - 1;
  uint32_t next_free = first_free;
  // A stream that does not start with a clear code extends root 0.
  Extension pending = ExtensionOf(table[0], 0);

  SubBlocks in{ctx.file.data() + image.data, ctx.file.data() + image.data,
               ctx.file.data() + ctx.file.size()};
  uint64_t bits = 0;
  int count = 0;
  auto next_code = [&](uint32_t& code) {
    if (count < code_size) {
      if (in.block_end - in.p >= 8) {
        bits |= LoadLe64(in.p) << count;
        const int take = (63 - count) >> 3;
        in.p += take;
        count += 8 * take;
      } else {
        const BitBuffer buffer = Refill(in, {bits, count}, code_size);
        bits = buffer.bits;
        count = buffer.count;
        if (count < code_size) return false;
      }
    }
    code = uint32_t(bits) & mask;
    bits >>= code_size;
    count -= code_size;
    return true;
  };

  uint8_t* const row = ctx.row.data();
  uint8_t* const row_end = row + place.width;
  uint8_t* out = row;

  uint32_t code;
  while (true) {
    if (!next_code(code)) break;
    LzwEntry entry;
    if (code < clear) {
      // A root: one pixel, and nothing to read from the table.
      const uint64_t byte = uint8_t(code);
      table[next_free] = Extend(pending, byte);
      if (++next_free > mask) {
        if (code_size < kMaxCodeBits) {
          ++code_size;
          mask = mask << 1 | 1;
        } else {
          next_free = kTableSize;
        }
      }
      pending = RootExtension(byte);
      *out = uint8_t(byte);
      if (++out == row_end) {
        out = row;
        if (EndRow(ctx, place)) return {true, 0};
      }
      continue;
    }
    // A code equal to the next free one names the string being added: the previous one
    // and its own first byte.
    if (code < next_free) {
      entry = table[code];
    } else if (code == next_free) {
      entry = Extend(pending, FirstByteOf(pending.meta));
    } else {
      break;
    }
    if (LengthOf(entry.meta) == 0) [[unlikely]] {  // the clear code or the end code
      if (code == end) break;                      // every row finished returns below, before this
      code_size = min_code_size + 1;
      mask = (1u << code_size) - 1;
      next_free = first_free;
      do {
        if (!next_code(code)) return {false, uint32_t(out - row)};
      } while (code == clear);
      // The first code after a clear starts afresh: it must be a root, and adds nothing.
      if (code >= clear) break;
      entry = table[code];
    } else {
      // The codes grow a bit as soon as the table reaches their limit, so below 4096
      // entries there is always room; a full table adds nothing until the next clear code
      // (its additions go to the spare entry past the end).
      table[next_free] = Extend(pending, FirstByteOf(entry.meta));
      if (++next_free > mask) {
        if (code_size < kMaxCodeBits) {
          ++code_size;
          mask = mask << 1 | 1;
        } else {
          next_free = kTableSize;
        }
      }
    }
    pending = ExtensionOf(entry, code);

    const uint32_t length = LengthOf(entry.meta);
    if (size_t(row_end - out) >= length) [[likely]] {
      WriteString(table, entry, out);
      out += length;
      if (out == row_end) {
        out = row;
        if (EndRow(ctx, place)) return {true, 0};
      }
      continue;
    }
    // The string runs past the end of the row: write it aside and deal it out.
    const uint8_t* src = ctx.spill.data();
    WriteString(table, entry, ctx.spill.data());
    uint32_t left = length;
    while (left > 0) {
      const uint32_t piece = std::min<uint32_t>(left, uint32_t(row_end - out));
      std::memcpy(out, src, piece);
      out += piece;
      src += piece;
      left -= piece;
      if (out == row_end) {
        out = row;
        if (EndRow(ctx, place)) return {true, 0};
      }
    }
  }
  return {false, uint32_t(out - row)};
}

// Which table decodes an image. With codes of up to 12 bits, under 3 compressed bits a
// pixel means strings of four pixels and more (flat pictures, few colours) and over 9
// nearly one pixel a code (noise): the chunk table. Between them, strings of two or three
// pixels (photographs): the head table. Only speed depends on the choice.
bool UsesChunkTable(GifTableForm form, const FrameImage& image) {
  if (form != GifTableForm::kBySize) return form == GifTableForm::kChunk;
  const uint64_t pixels = uint64_t{image.width} * image.height;
  const uint64_t bits = image.data_bytes * 8;
  return bits < 3 * pixels || bits > 9 * pixels;
}

// Decodes one image into ctx.target; when the data stop inside a row, the part of it
// decoded is kept. False when the image is not whole.
bool DecodeImage(GifContext& ctx, const FrameImage& image) {
  if (image.width == 0 || image.height == 0) return true;
  ImagePlacement place;
  place.left = image.left;
  place.top = image.top;
  place.width = image.width;
  place.height = image.height;
  place.interlaced = image.interlaced;
  place.rows_left = image.height;
  ctx.row.assign(size_t{image.width} + kChunkBytes, 0);
  CodesResult result = UsesChunkTable(ctx.form, image) ? DecodeCodesByChunk(ctx, place, image)
                                                       : DecodeCodesByHead(ctx, place, image);
  if (result.partial > 0) PutImageRow(ctx, place, result.partial);
  return result.finished;
}

// ---------------------------------------------------------------------------------------
// Where an image's rows go.

// Passes on the runs of a row that are not the transparent index.
class TransparentRows final : public RowSink {
 public:
  TransparentRows(RowSink& out, uint8_t key) : out_(out), key_(key) {}
  bool Start(uint16_t, uint16_t) override { return true; }
  void PutRow(uint16_t y, uint16_t x, std::span<const uint8_t> pixels) override {
    size_t i = 0;
    while (i < pixels.size()) {
      while (i < pixels.size() && pixels[i] == key_) ++i;
      size_t run = i;
      while (i < pixels.size() && pixels[i] != key_) ++i;
      if (i > run) out_.PutRow(y, uint16_t(x + run), pixels.subspan(run, i - run));
    }
  }

 private:
  RowSink& out_;
  uint8_t key_;
};

// The true-colour screen of a frame whose images have tables of their own.
struct Canvas {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<PackedColour> pixels;
};

// Puts an image's rows into the canvas through its own table, leaving transparent pixels.
class CanvasRows final : public RowSink {
 public:
  CanvasRows(Canvas& canvas, const Palette& palette, const GraphicControl& control)
      : canvas_(canvas), transparent_(control.transparent), key_(control.transparent_index) {
    for (size_t i = 0; i < palette.size(); ++i) colours_[i] = PackColour(palette[i]);
  }
  bool Start(uint16_t, uint16_t) override { return true; }
  void PutRow(uint16_t y, uint16_t x, std::span<const uint8_t> pixels) override {
    PackedColour* out = canvas_.pixels.data() + size_t{y} * canvas_.width + x;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (!transparent_ || pixels[i] != key_) out[i] = colours_[pixels[i]];
    }
  }

 private:
  Canvas& canvas_;
  std::array<PackedColour, 256> colours_;
  bool transparent_;
  uint8_t key_;
};

// ---------------------------------------------------------------------------------------
// The first frame.

// The colours of an image: its own table, else the global one, else (a file with no
// global table) the first image's.
Palette ImagePalette(const GifContext& ctx, const FrameImage& image) {
  if (!image.table.empty()) return PaletteOf(image.table);
  if (ctx.have_global) return PaletteOf(ctx.global_table);
  return PaletteOf(ctx.frame.front().table);
}

// The rectangle of an image clipped to the screen, as (left, top, width, height).
struct Rectangle {
  uint32_t left, top, width, height;
};

Rectangle Clipped(const GifContext& ctx, const FrameImage& image) {
  Rectangle r{image.left, image.top, 0, 0};
  if (r.left < ctx.screen_width)
    r.width = std::min<uint32_t>(image.width, ctx.screen_width - r.left);
  if (r.top < ctx.screen_height)
    r.height = std::min<uint32_t>(image.height, ctx.screen_height - r.top);
  return r;
}

// What an image of the frame does to the final picture. An image that is restored to
// what was before it once it has been shown leaves nothing for the next one to see, and
// one restored to the background leaves only its rectangle in colour 0, so neither is
// decoded unless it is the frame's last.
enum class ImageStep { kDraw, kClear, kSkip };

ImageStep StepOf(const GifContext& ctx, size_t i) {
  if (i + 1 == ctx.frame.size()) return ImageStep::kDraw;
  const uint8_t disposal = ctx.frame[i].control.disposal;
  if (disposal == kToPrevious) return ImageStep::kSkip;
  if (disposal == kToBackground) return ImageStep::kClear;
  return ImageStep::kDraw;
}

// Every image of the frame shares one palette: rows go straight to the sink.
void ComposeIndexed(GifContext& ctx) {
  for (size_t i = 0; i < ctx.frame.size(); ++i) {
    const FrameImage& image = ctx.frame[i];
    switch (StepOf(ctx, i)) {
      case ImageStep::kSkip:
        break;
      case ImageStep::kClear: {
        const Rectangle r = Clipped(ctx, image);
        const std::vector<uint8_t> zeros(r.width, 0);
        for (uint32_t y = 0; y < r.height && r.width > 0; ++y) {
          ctx.sink.PutRow(uint16_t(r.top + y), uint16_t(r.left), zeros);
        }
        break;
      }
      case ImageStep::kDraw: {
        TransparentRows transparent(ctx.sink, image.control.transparent_index);
        ctx.target = image.control.transparent ? static_cast<RowSink*>(&transparent) : &ctx.sink;
        if (!DecodeImage(ctx, image)) ctx.record.complete = false;
        break;
      }
    }
  }
}

// The images' palettes differ: compose in true colour, then make a palette for it.
bool ComposeTrueColour(GifContext& ctx) {
  Canvas canvas;
  canvas.width = ctx.screen_width;
  canvas.height = ctx.screen_height;
  const uint64_t size = uint64_t{canvas.width} * canvas.height;
  if (size > kGifMaxTrueColourPixels) return false;
  const Palette base =
      ctx.have_global ? PaletteOf(ctx.global_table) : PaletteOf(ctx.frame[0].table);
  const PackedColour background = PackColour(base[0]);
  canvas.pixels.assign(size, background);

  for (size_t i = 0; i < ctx.frame.size(); ++i) {
    const FrameImage& image = ctx.frame[i];
    switch (StepOf(ctx, i)) {
      case ImageStep::kSkip:
        break;
      case ImageStep::kClear: {
        const Rectangle r = Clipped(ctx, image);
        for (uint32_t y = 0; y < r.height && r.width > 0; ++y) {
          PackedColour* line = canvas.pixels.data() + size_t{r.top + y} * canvas.width + r.left;
          std::fill(line, line + r.width, background);
        }
        break;
      }
      case ImageStep::kDraw: {
        CanvasRows rows(canvas, ImagePalette(ctx, image), image.control);
        ctx.target = &rows;
        if (!DecodeImage(ctx, image)) ctx.record.complete = false;
        break;
      }
    }
  }

  ColourHistogram histogram;
  for (PackedColour colour : canvas.pixels) histogram.Add(colour);
  const ColourMap map = QuantiseColours(histogram);
  ctx.record.palette = map.palette;
  std::vector<uint8_t> row(canvas.width);
  for (uint32_t y = 0; y < canvas.height; ++y) {
    const PackedColour* line = canvas.pixels.data() + size_t{y} * canvas.width;
    for (uint32_t x = 0; x < canvas.width; ++x) row[x] = map.index[line[x]];
    ctx.sink.PutRow(uint16_t(y), 0, row);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// The scan of the blocks.

// Reads a Graphic Control Extension after its label; the rest of its sub-blocks are
// passed over. False when the file ends first.
bool ReadGraphicControl(ByteReader& in, GraphicControl& control) {
  uint8_t count = in.U8();
  if (in.failed()) return false;
  if (count == 0) return true;
  std::span<const uint8_t> bytes = in.Bytes(count);
  if (in.failed()) return false;
  if (count >= kGraphicControlBytes) {
    control.disposal = uint8_t(bytes[0] >> kDisposalShift & kDisposalMask);
    control.transparent = (bytes[0] & kTransparencyFlag) != 0;
    control.delay = uint16_t(bytes[1] | bytes[2] << 8);
    control.transparent_index = bytes[3];
  }
  return SkipSubBlocks(in);
}

// Reads one image's descriptor, table and code size; an image of the first frame joins
// ctx.frame. Its data sub-blocks are passed over. False when the block loop must stop (an
// error, or the file ended).
bool ScanImage(GifContext& ctx, const GraphicControl& control) {
  ByteReader& in = ctx.in;
  FrameImage image;
  image.left = in.U16();
  image.top = in.U16();
  image.width = in.U16();
  image.height = in.U16();
  uint8_t packed = in.U8();
  if (packed & kColourTableFlag) image.table = in.Bytes(TableBytes(packed));
  image.min_code_size = in.U8();
  if (in.failed()) {
    ctx.record.complete = false;
    return false;
  }
  image.interlaced = (packed & kInterlacedFlag) != 0;
  image.control = control;
  image.data = in.position();

  if (!ctx.frame_done) {
    if (image.table.empty() && !ctx.have_global && ctx.frame.empty()) {
      ctx.record.error = ImageError::kBadHeader;
      return false;
    }
    if (image.min_code_size < kLowestMinCodeSize || image.min_code_size > kHighestMinCodeSize) {
      ctx.record.error = ImageError::kBadCodeSize;
      return false;
    }
    ctx.frame.push_back(image);
    ctx.frame_done = control.delay != 0;
    if (!SkipSubBlocks(in, &ctx.frame.back().data_bytes)) {
      ctx.record.complete = false;
      return false;
    }
    return true;
  }
  if (!SkipSubBlocks(in)) {
    ctx.record.complete = false;
    return false;
  }
  return true;
}

void ScanBlocks(GifContext& ctx) {
  GraphicControl control;  // the control block waiting for the next image
  while (true) {
    uint8_t introducer = ctx.in.U8();
    if (ctx.in.failed()) {
      ctx.record.complete = false;
      return;
    }
    switch (introducer) {
      case kTrailer:
        return;
      case kExtensionIntroducer: {
        // Only the Graphic Control Extension changes the picture; every other one is
        // passed over, label and sub-blocks.
        uint8_t label = ctx.in.U8();
        bool read = label == kGraphicControlLabel ? ReadGraphicControl(ctx.in, control)
                                                  : SkipSubBlocks(ctx.in);
        if (!read) {
          ctx.record.complete = false;
          return;
        }
        if (label == kPlainTextLabel) control = {};
        break;
      }
      case kImageSeparator:
        if (!ScanImage(ctx, control)) return;
        control = {};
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
    ctx.global_table = in.Bytes(TableBytes(packed));
    ctx.have_global = true;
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

ImageRecord DecodeGif(std::span<const uint8_t> file, RowSink& sink, GifTableForm form) {
  ImageRecord record;
  auto ctx = std::make_unique<GifContext>(file, sink, record, form);
  if (!ReadGifHeader(*ctx, file)) return record;
  ScanBlocks(*ctx);
  if (record.error == ImageError::kNone && !ctx->have_global && ctx->frame.empty()) {
    record.error = ImageError::kBadHeader;
  }
  if (record.error != ImageError::kNone) return record;
  if (!sink.Start(record.width, record.height)) {
    record.error = ImageError::kNoMemory;
    return record;
  }
  if (ctx->frame.empty()) {
    record.palette = PaletteOf(ctx->global_table);
    return record;
  }

  const Palette first = ImagePalette(*ctx, ctx->frame.front());
  const bool one_palette =
      std::all_of(ctx->frame.begin() + 1, ctx->frame.end(),
                  [&](const FrameImage& image) { return ImagePalette(*ctx, image) == first; });
  if (one_palette) {
    record.palette = first;
    ComposeIndexed(*ctx);
  } else if (!ComposeTrueColour(*ctx)) {
    record.error = ImageError::kNoMemory;
  }
  return record;
}

ImageRecord DecodeGif(std::span<const uint8_t> file, RowSink& sink) {
  return DecodeGif(file, sink, GifTableForm::kBySize);
}

ImageRecord DecodeGif(std::span<const uint8_t> file, const DecodeLimits& limits) {
  return DecodeToRecord(
      [](std::span<const uint8_t> f, RowSink& sink) { return DecodeGif(f, sink); }, file, limits);
}

}  // namespace viewers
