// Fuzz harness for DecodeRix: both forms, the row-sink contract, and their agreement.
#include <cstddef>
#include <cstdint>
#include <span>

#include "viewers/decode/fuzz/checking_sink.h"
#include "viewers/decode/rix_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  viewers::fuzz::CheckingSink sink;
  viewers::ImageRecord streamed = viewers::DecodeRix(file, sink);
  viewers::ImageRecord stored = viewers::DecodeRix(file, viewers::fuzz::kFuzzLimits);
  viewers::fuzz::CheckAgreement(streamed, stored);
  return 0;
}
