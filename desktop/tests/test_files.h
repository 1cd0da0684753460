#pragma once
// What the desktop's in-process and end-to-end tests both make and read: a song file of
// ours and a host file's bytes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sound/kit/testing/amf_writer.h"

namespace desktop::testing {

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A song of `orders` orders of one pattern at speed 1 (1.28 s an order), a looping tone
// on each channel from its first row.
inline std::vector<uint8_t> SongBytes(int orders, std::string_view name = "test song") {
  kit::test::AmfSong song(4);
  song.file().name = std::string(name);
  const int ins = song.AddInstrument(kit::test::SineSample(2000, 40));
  std::vector<std::vector<kit::test::AmfEvent>> columns(4);
  for (int c = 0; c < 4; ++c) {
    columns[c] = {{0, 0x80, uint8_t(ins - 1)}, {0, uint8_t(48 + c * 4), 64}, {0, 0x81, 1}};
  }
  const int pattern = song.AddPattern(columns);
  for (int i = 0; i < orders; ++i) song.Order(pattern);
  return song.Bytes();
}

}  // namespace desktop::testing
