/*
 * Turns a description of an AMF module into the bytes of a file, and builds such descriptions for
 * songs made in code. WriteAmf walks the parts in file order and appends them to one growing
 * buffer through the little-endian Put helpers, with no check that the parts agree. AmfSong fills
 * the same description step by step: instruments bring their samples, patterns bring tracks and
 * their map entries, and the order list refers to the finished patterns.
 */
#include "sound/kit/testing/amf_writer.h"

#include <cmath>

namespace kit::test {

namespace {

// Keeps only the low byte, so larger counts and values wrap without an error.
void Put8(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v);
  Put16(out, v >> 16);
}
// Writes exactly size bytes: longer text is cut, shorter text is padded with zeros.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) Put8(out, i < text.size() ? uint8_t(text[i]) : 0);
}

}  // namespace

std::vector<uint8_t> WriteAmf(const AmfFile& f) {
  std::vector<uint8_t> out = {'A', 'M', 'F', f.version};
  PutText(out, f.name, 32);
  Put8(out, f.instruments.size());
  Put8(out, f.orders.size());
  Put16(out, f.track_map.size());
  const bool header = f.version >= 9;
  if (header) {
    Put8(out, f.channels);
    for (int8_t p : f.positions) Put8(out, uint8_t(p));
  }
  for (const std::vector<uint16_t>& order : f.orders)
    for (uint16_t track : order) Put16(out, track);
  const bool wide = f.version >= 10;
  for (const AmfInstrument& ins : f.instruments) {
    Put8(out, ins.type);
    PutText(out, ins.name, 32);
    PutText(out, "", 13);
    Put32(out, ins.sample);
    if (wide) {
      Put32(out, ins.length);
      Put16(out, ins.base_rate);
      Put8(out, ins.volume);
      Put32(out, ins.loop_start);
      Put32(out, ins.loop_end);
    } else {
      Put16(out, ins.length);
      Put16(out, ins.base_rate);
      Put8(out, ins.volume);
      Put16(out, ins.loop_start);
      Put16(out, ins.loop_end);
    }
  }
  for (uint16_t stored : f.track_map) Put16(out, stored);
  for (size_t k = 0; k < f.tracks.size(); ++k) {
    // The event count takes three bytes, the highest always 0 here.
    Put16(out, f.tracks[k].size());
    Put8(out, 0);
    for (const AmfEvent& e : f.tracks[k]) {
      Put8(out, e.row);
      Put8(out, e.command);
      Put8(out, e.value);
    }
    // Version 1 carries three more bytes after the events of a non-empty track; tracks without an
    // entry in v1_extra get 0xFF.
    if (f.version == 1 && !f.tracks[k].empty()) {
      std::array<uint8_t, 3> extra =
          k < f.v1_extra.size() ? f.v1_extra[k] : std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF};
      out.insert(out.end(), extra.begin(), extra.end());
    }
  }
  // Samples follow back to back without lengths, so a reader depends on those in the instruments.
  for (const std::vector<uint8_t>& sample : f.samples)
    out.insert(out.end(), sample.begin(), sample.end());
  return out;
}

// Centred on 128: amplitude 100 spans 28 to 228. Above 127 the peaks wrap around.
std::vector<uint8_t> SineSample(int length, int period, int amplitude) {
  std::vector<uint8_t> data(length);
  for (int i = 0; i < length; ++i)
    data[i] = uint8_t(128 + std::lround(amplitude * std::sin(2 * M_PI * i / period)));
  return data;
}

// The first period / 2 samples are high and the rest low; period must not be 0. Period 32 with
// amplitude 60 gives sixteen samples of 188, then sixteen of 68.
std::vector<uint8_t> SquareSample(int length, int period, int amplitude) {
  std::vector<uint8_t> data(length);
  for (int i = 0; i < length; ++i)
    data[i] = uint8_t(128 + (i % period < period / 2 ? amplitude : -amplitude));
  return data;
}

AmfSong::AmfSong(int channels, uint8_t version) {
  file_.version = version;
  file_.channels = uint8_t(channels);
  // Channels repeat the pattern -64, 64, 64, -64.
  for (int c = 0; c < 16; ++c) file_.positions[c] = int8_t(c % 4 == 0 || c % 4 == 3 ? -64 : 64);
}

// Returns the instrument's number counted from 1. Without looping both loop points stay 0.
int AmfSong::AddInstrument(std::vector<uint8_t> sample, uint16_t base_rate, uint8_t volume,
                           bool loops) {
  AmfInstrument ins;
  ins.name = "instrument " + std::to_string(file_.instruments.size() + 1);
  ins.sample = uint16_t(file_.samples.size() + 1);
  ins.length = uint32_t(sample.size());
  ins.base_rate = base_rate;
  ins.volume = volume;
  ins.loop_end = loops ? uint32_t(sample.size()) : 0;
  file_.instruments.push_back(ins);
  file_.samples.push_back(std::move(sample));
  return int(file_.instruments.size());
}

// Returns the pattern's index counted from 0, as Order expects. Columns beyond the channel count
// are dropped, and missing ones keep track 0.
int AmfSong::AddPattern(const std::vector<std::vector<AmfEvent>>& columns) {
  std::vector<uint16_t> tracks(file_.channels, 0);
  for (size_t c = 0; c < columns.size() && c < tracks.size(); ++c) {
    if (columns[c].empty()) continue;
    file_.tracks.push_back(columns[c]);
    // Both sizes are read after their push, so numbers start at 1. In a new song, two filled
    // columns of four channels give tracks 1, 2, 0, 0.
    file_.track_map.push_back(uint16_t(file_.tracks.size()));
    tracks[c] = uint16_t(file_.track_map.size());
  }
  patterns_.push_back(tracks);
  return int(patterns_.size() - 1);
}

}  // namespace kit::test
