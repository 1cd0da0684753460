#pragma once
// GIF reader (GIF87a and GIF89a). The picture is the logical screen showing the file's
// first frame: the images up to and including the first whose Graphic Control Extension
// gives a delay other than 0 (every image when none does). Each is drawn at its place,
// clipped to the screen, over what is beneath; its transparent pixels leave what is
// beneath; between two images of the frame the earlier one's disposal is honoured
// (restore to background: colour 0 over its rectangle; restore to previous: what was
// there before it). Pixels no image covers are colour 0. Images after the first frame are
// passed over through their sub-blocks, never decoded.
//
// The palette: when every image of the frame has the same colours (its local table, else
// the global one), that table, as the file gives it (8-bit values shifted right by 2).
// When they differ, the frame is composed in true colour, colour 0 of the global table
// (else of the first image's) as background, and the palette is made from the colours
// the frame really shows: exact for 256 or fewer, else by QuantiseColours.
//
// Faults in the data end decoding without an error and keep what was decoded, with
// ImageRecord::complete false: a file that ends before the trailer, a data code above the
// next free code, a code right after a clear code that is not a root. Errors: a signature
// other than "GIF87a"/"GIF89a" or no colour table at all (kBadHeader), a minimum code size
// outside 2..9 in an image of the frame (kBadCodeSize), a file cut inside the 13-byte
// header or the global table (kReadPastEnd), a true-colour frame larger than
// kGifMaxTrueColourPixels (kNoMemory).
//
// Memory: the decoder reads the codes from the file's sub-blocks where they are; beyond the
// file and the picture it holds one image row and two string tables of 64 KB (and, for a
// true-colour frame, four bytes a pixel of the screen).

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers {

inline constexpr uint64_t kGifMaxTrueColourPixels = uint64_t{1} << 24;

// True when the first six bytes are "GIF87a" or "GIF89a".
bool IsGifSignature(std::span<const uint8_t> head);

ImageRecord DecodeGif(std::span<const uint8_t> file, RowSink& sink);
ImageRecord DecodeGif(std::span<const uint8_t> file, const DecodeLimits& limits = {});

// The LZW decoder has two forms of string table, each faster on some pictures; by
// default each image takes the one its compressed bytes per pixel favour. Both give the
// same pictures; tests and the fuzz harness name one to hold them to that.
enum class GifTableForm { kBySize, kHead, kChunk };
ImageRecord DecodeGif(std::span<const uint8_t> file, RowSink& sink, GifTableForm form);

}  // namespace viewers
