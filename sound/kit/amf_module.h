#pragma once
// AMF music modules in memory, and the loader that reads them from a file's bytes.
//
// The module record keeps the layout the kit's callers know: kind, memory used, file size,
// name, channel count and the 16 stored channel positions, the instruments, the order
// table (each entry a leading word and one track per channel), the track table (T + 4
// slots, slot t the track numbered t) and the starting tempo and speed. Tracks and
// samples are owned by the module; several track numbers may share one stored track and
// several instruments one sample.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kit {

// Loader results.
inline constexpr int kModuleLoaded = 0;
inline constexpr int kModuleNoMemory = -1;
inline constexpr int kModuleReadError = -2;  // cannot open, or the data run short
inline constexpr int kModuleNotAmf = -3;     // not an AMF file, or a version not read

inline constexpr int kModuleMaxChannels = 16;

// A stored track as the module keeps it: a 16-bit event count n, a byte 0, the n events of
// three bytes (row, command, value), then three bytes more (those that follow every
// track's events in version 1, else zeros).
struct StoredTrack {
  std::vector<uint8_t> bytes;

  uint16_t event_count() const { return uint16_t(bytes[0] | bytes[1] << 8); }
  // The n events and the three bytes after them.
  std::span<const uint8_t> events() const { return std::span(bytes).subspan(3); }
};

// An instrument in the widened form of every version.
struct Instrument {
  std::array<uint8_t, 46> carried{};  // bytes 0..45 as the file holds them
  uint16_t sample_number = 0;         // 0: no sample
  uint16_t sample_high = 0;           // the high word stored beside it (0 in good files)
  // The sample's bytes (unsigned 8-bit, as stored), or empty. A sample's size is the
  // length of the first instrument that uses it, so this instrument's own `length` may
  // claim more than there is: players read only `sample`.
  std::span<uint8_t> sample;
  uint32_t length = 0;
  uint16_t base_rate = 0;
  uint8_t volume = 0;
  uint32_t loop_start = 0;
  uint32_t loop_end = 0;  // 0: no loop
};

struct OrderEntry {
  uint16_t word = 0;
  std::array<const StoredTrack*, kModuleMaxChannels> tracks{};  // null: no track
};

struct Module {
  uint8_t kind = 0;  // 3 for an accepted module
  uint32_t memory_size = 0;
  uint32_t file_size = 0;
  std::array<char, 32> name{};  // zero-terminated when shorter
  uint8_t channel_count = 0;
  std::array<int8_t, 16> positions{};
  uint8_t instrument_count = 0;
  std::vector<Instrument> instruments;
  uint8_t order_count = 0;
  std::vector<OrderEntry> orders;
  uint16_t track_count = 0;
  std::vector<const StoredTrack*> track_table;  // track_count + 4 slots, slot 0 empty
  uint8_t tempo = 125;
  uint8_t speed = 6;

  // Beyond the record: what the player needs to read the rest right.
  uint8_t version = 0;
  bool skip_unused = false;
  bool samples_signed = false;  // set once a player has made the samples signed
  std::vector<std::unique_ptr<StoredTrack>> stored_tracks;
  std::vector<std::vector<uint8_t>> samples;
};

struct ModuleLoad {
  int error = kModuleLoaded;
  std::unique_ptr<Module> module;  // null unless error is kModuleLoaded
};

// Reads a whole AMF file (versions 1, 8, 9, 10, 11). Every count is checked against the
// bytes left the moment it is read; a file that runs short of its header answers
// kModuleNotAmf, one that runs short later kModuleReadError. The skip-unused flag is kept
// in the module and changes nothing in the loading.
ModuleLoad ReadModule(std::span<const uint8_t> file, bool skip_unused);

}  // namespace kit
