// Fuzz harness for the WAVE reader: any bytes as a whole file give a header, a refusal
// of 0, 201 or 202, and data inside the file; no read reaches past the file's end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "sound/wave_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const auto file_size = static_cast<uint32_t>(size);
  const sound::WaveHeader header = sound::ReadWaveHeader(file.first(std::min<size_t>(size, 36)));
  const uint16_t refusal = sound::WaveRefusal(header);
  if (refusal != 0 && refusal != sound::kWaveTooManyChannels && refusal != sound::kWaveSixteenBit)
    std::abort();
  if ((header.bits > 8) != (refusal == sound::kWaveSixteenBit)) std::abort();

  int reads = 0;
  const sound::WaveData found =
      sound::FindWaveData(header, file_size, [&](uint32_t at, std::span<uint8_t> out) {
        if (++reads > sound::kMaxWaveChunks + 1 || at > size || out.size() > size - at)
          std::abort();
        std::memcpy(out.data(), data + at, out.size());
        return static_cast<uint32_t>(out.size());
      });
  if (found.offset > size || found.length > size - found.offset) std::abort();
  if (found.chunk_found && std::memcmp(data + found.offset - 8, "data", 4) != 0) std::abort();
  return 0;
}
