#pragma once
// The still-image loader's choice of reader. The file's name is not trusted: its first
// six bytes decide. "GIF87a" or "GIF89a" is a GIF, a file starting "RIX" a RIX picture,
// and anything else is taken for a PCX file (PCX has no signature test).

#include <cstdint>
#include <span>

#include "viewers/decode/image_record.h"

namespace viewers {

enum class StillImageKind : uint8_t {
  kTooShort,  // fewer than six bytes: nothing to decide on (kReadPastEnd)
  kGif,
  kRix,
  kPcx,
};

inline constexpr size_t kStillImageHeadBytes = 6;

StillImageKind DetectStillImage(std::span<const uint8_t> head);

// Decodes with the reader DetectStillImage picks.
ImageRecord DecodeStillImage(std::span<const uint8_t> file, RowSink& sink);
ImageRecord DecodeStillImage(std::span<const uint8_t> file, const DecodeLimits& limits = {});

}  // namespace viewers
