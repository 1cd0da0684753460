// Writes the AMF fuzz seeds into the folder named on the command line: one small song per
// version, with shared samples and tracks, every kind of command, a channel remap table
// (version 9) and pan positions (version 11).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sound/kit/testing/amf_writer.h"

namespace {

using kit::test::AmfEvent;
using kit::test::AmfSong;

// Builds one song whose parts depend on `version` and returns the finished file's bytes. Every
// version shares the same two patterns, so seeds differ by version and channel count, not by
// music.
std::vector<uint8_t> Song(uint8_t version, int channels) {
  AmfSong song(channels, version);
  int lead = song.AddInstrument(kit::test::SineSample(64, 32, 90), 8363, 50);
  int drum = song.AddInstrument(kit::test::SquareSample(200, 10, 60), 16000, 64, false);
  // Below version 9 the positions stay as AmfSong made them. From 9 on all 16 entries are set:
  // with 6 channels they become 0 to 5 and then ten zeros.
  if (version >= 9)
    for (int c = 0; c < 16; ++c) song.file().positions[c] = int8_t(c < channels ? c : 0);
  // Without the swap the table would map each channel to itself; now entry 2 holds 3 and entry 3
  // holds 2.
  if (version == 9) std::swap(song.file().positions[2], song.file().positions[3]);
  std::vector<std::vector<AmfEvent>> columns(channels);
  // The first number of each event never falls, and events sharing one stand together. `lead - 1`
  // turns the number AddInstrument returned into one counted from 0.
  columns[0] = {{0, 0x80, uint8_t(lead - 1)},
                {0, 60, 0xFF},
                {4, 0x86, 8},
                {4, 67, 40},
                {8, 0x89, 0x46},
                {12, 0x88, 0x37},
                {16, 0x82, 0xFE},
                {20, 0x84, 0x05},
                {24, 0x87, 0x21},
                {28, 0x8F, 0x03},
                {32, 0x90, 0x01},
                {36, 0x93, 0x02},
                {40, 0x94, 0x03},
                {44, 0x96, 0x82},
                {48, 0x92, 0x03},
                {52, 0x8A, 0x04},
                {56, 0x8B, 0xFC},
                {60, 0x97, 0x40},
                {63, 0x8C, 0x10}};
  columns[1] = {{0, 0x80, uint8_t(drum - 1)},
                {0, 48, 64},
                {8, 0, 0},
                {16, 0x95, 150},
                {16, 0x81, 3},
                {24, 0x91, 0x04},
                {32, 0x83, 20},
                {40, 0x97, 100},
                {48, 0x8D, 0},
                {0xFF, 0xFF, 0xFF}};
  int a = song.AddPattern(columns);
  // This pattern fills one column only, though each seed has at least four channels.
  int b = song.AddPattern({{{0, 0x80, 0}, {0, 72, 30}, {2, 0x84, 0x80}, {10, 0x7F, 1}}});
  song.Order(a);
  song.Order(b);
  // Pattern `a` comes up a second time, so two order entries lead to the same pattern.
  song.Order(a);
  // A second instrument on sample 1, and a track number shared by two order entries.
  kit::test::AmfInstrument shared = song.file().instruments[0];
  // Only the length differs from the copied record, so two instruments of unequal length name one
  // sample.
  shared.length = 30;
  song.file().instruments.push_back(shared);
  if (!song.file().track_map.empty()) song.file().track_map.push_back(1);
  return song.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: amf_seed_writer FOLDER\n");
    return 2;
  }
  const struct {
    const char* name;
    uint8_t version;
    int channels;
  } seeds[] = {{"version1.amf", 1, 4},
               {"version8.amf", 8, 4},
               {"version9_remap.amf", 9, 4},
               {"version10.amf", 10, 6},
               {"version11.amf", 11, 8}};
  // Binary mode keeps a byte 0Ah from being written as two bytes on systems that translate line
  // ends.
  for (const auto& s : seeds) {
    std::vector<uint8_t> bytes = Song(s.version, s.channels);
    std::ofstream out(std::string(argv[1]) + "/" + s.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  return 0;
}
