// Fuzz harness for DecodeBitPage: both forms, the row-sink contract, and their agreement.
#include <cstddef>
#include <cstdint>
#include <span>

#include "viewers/decode/bit_page.h"
#include "viewers/decode/fuzz/checking_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  viewers::fuzz::CheckingSink sink;
  viewers::ImageRecord streamed = viewers::DecodeBitPage(file, sink);
  viewers::ImageRecord stored = viewers::DecodeBitPage(file, viewers::fuzz::kFuzzLimits);
  viewers::fuzz::CheckAgreement(streamed, stored);
  return 0;
}
