#pragma once
// A small writer of AMF files for tests, benchmarks and the example songs: `AmfFile` lays
// out every part as it stands in a file, and `AmfSong` builds one from patterns of
// per-channel events (one stored track per pattern column, the track map the identity)
// with sine or square samples.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kit::test {

struct AmfEvent {
  uint8_t row = 0;
  uint8_t command = 0;
  uint8_t value = 0;
};

struct AmfInstrument {
  uint8_t type = 1;
  std::string name;
  uint16_t sample = 0;  // sample number, 0 none
  uint32_t length = 0;
  uint16_t base_rate = 8363;
  uint8_t volume = 64;
  uint32_t loop_start = 0;
  uint32_t loop_end = 0;
};

// Everything of a file, in file order. Lengths the file does not store are taken from the
// vectors; the 59- or 65-byte instrument form and the channel header follow the version.
struct AmfFile {
  uint8_t version = 11;
  std::string name = "test song";
  uint8_t channels = 4;  // written for versions 9 and up
  std::array<int8_t, 16> positions{};
  std::vector<std::vector<uint16_t>> orders;  // per order, one track number per channel
  std::vector<AmfInstrument> instruments;
  std::vector<uint16_t> track_map;               // stored track of each track number
  std::vector<std::vector<AmfEvent>> tracks;     // stored tracks, written in order
  std::vector<std::array<uint8_t, 3>> v1_extra;  // version 1: after each track's events
  std::vector<std::vector<uint8_t>> samples;     // in sample-number order
};

std::vector<uint8_t> WriteAmf(const AmfFile& file);

// Samples, unsigned 8-bit as files hold them.
std::vector<uint8_t> SineSample(int length, int period, int amplitude = 100);
std::vector<uint8_t> SquareSample(int length, int period, int amplitude = 100);

// A song of whole patterns. Each pattern is one event list per channel; AddPattern gives
// each column its own stored track (an empty column gets track 0), and Order appends the
// pattern to the order list.
class AmfSong {
 public:
  explicit AmfSong(int channels = 4, uint8_t version = 11);

  // Adds an instrument with its own sample (looping over all of it when `loops`).
  int AddInstrument(std::vector<uint8_t> sample, uint16_t base_rate = 8363, uint8_t volume = 64,
                    bool loops = true);
  int AddPattern(const std::vector<std::vector<AmfEvent>>& columns);
  void Order(int pattern) { file_.orders.push_back(patterns_.at(pattern)); }

  AmfFile& file() { return file_; }
  std::vector<uint8_t> Bytes() const { return WriteAmf(file_); }

 private:
  AmfFile file_;
  std::vector<std::vector<uint16_t>> patterns_;
};

}  // namespace kit::test
