// The still-image loader's dispatch on the first six bytes.
#include "viewers/decode/still_image.h"

#include "viewers/decode/gif_decoder.h"
#include "viewers/decode/pcx_decoder.h"
#include "viewers/decode/rix_decoder.h"

namespace viewers {

StillImageKind DetectStillImage(std::span<const uint8_t> head) {
  // Comes first so that both signature tests get at least six bytes; a five-byte "GIF87" is too
  // short, not a PCX file.
  if (head.size() < kStillImageHeadBytes) return StillImageKind::kTooShort;
  if (IsGifSignature(head)) return StillImageKind::kGif;
  if (IsRixSignature(head)) return StillImageKind::kRix;
  // No test is left to fail here, so a near miss such as "GIF88a" is handed to the PCX reader.
  return StillImageKind::kPcx;
}

ImageRecord DecodeStillImage(std::span<const uint8_t> file, RowSink& sink) {
  switch (DetectStillImage(file)) {
    case StillImageKind::kGif:
      return DecodeGif(file, sink);
    case StillImageKind::kRix:
      return DecodeRix(file, sink);
    case StillImageKind::kPcx:
      return DecodePcx(file, sink);
    case StillImageKind::kTooShort:
      break;
  }
  // Reached only for a head that is too short, as the other kinds return inside the switch; the
  // sink has been given nothing.
  ImageRecord record;
  record.error = ImageError::kReadPastEnd;
  return record;
}

ImageRecord DecodeStillImage(std::span<const uint8_t> file, const DecodeLimits& limits) {
  return DecodeToRecord(
      [](std::span<const uint8_t> f, RowSink& sink) { return DecodeStillImage(f, sink); }, file,
      limits);
}

}  // namespace viewers
