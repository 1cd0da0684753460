// Fuzz harness for DecodeGif: both forms, the row-sink contract, their agreement, and the
// two LZW table forms giving the same picture.
#include <cstddef>
#include <cstdint>
#include <span>

#include "viewers/decode/fuzz/checking_sink.h"
#include "viewers/decode/gif_decoder.h"

namespace {

struct Stored {
  viewers::ImageRecord record;
  std::vector<uint8_t> pixels;
};

Stored DecodeWith(std::span<const uint8_t> file, viewers::GifTableForm form) {
  viewers::PixelStore store(viewers::fuzz::kFuzzLimits.max_pixels);
  Stored result{viewers::DecodeGif(file, store, form), {}};
  // Taken only after DecodeGif has returned, as the rows reach the store while it runs; the record
  // from a row-sink form carries no pixels.
  result.pixels = store.TakePixels();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  viewers::fuzz::CheckingSink sink;
  viewers::ImageRecord streamed = viewers::DecodeGif(file, sink);
  viewers::ImageRecord stored = viewers::DecodeGif(file, viewers::fuzz::kFuzzLimits);
  viewers::fuzz::CheckAgreement(streamed, stored);

  // Left to itself the decoder picks one table per image: 10 x 10 pixels in 50 data bytes is 400
  // bits, between 300 and 900, so only the head table would run. Forcing each form puts both
  // through the same input.
  const Stored head = DecodeWith(file, viewers::GifTableForm::kHead);
  const Stored chunk = DecodeWith(file, viewers::GifTableForm::kChunk);
  viewers::fuzz::Require(head.record.error == chunk.record.error);
  viewers::fuzz::Require(head.record.complete == chunk.record.complete);
  // Holds for cut-off data too, since both forms hand on the decoded part of an unfinished row.
  viewers::fuzz::Require(head.pixels == chunk.pixels);
  return 0;
}
