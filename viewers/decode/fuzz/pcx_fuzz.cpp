// Fuzz harness for DecodePcx: both forms, the row-sink contract, and their agreement.
#include <cstddef>
#include <cstdint>
#include <span>

#include "viewers/decode/fuzz/checking_sink.h"
#include "viewers/decode/pcx_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  viewers::fuzz::CheckingSink sink;
  viewers::ImageRecord streamed = viewers::DecodePcx(file, sink);
  viewers::ImageRecord stored = viewers::DecodePcx(file, viewers::fuzz::kFuzzLimits);
  viewers::fuzz::CheckAgreement(streamed, stored);
  return 0;
}
