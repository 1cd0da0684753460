/*
 * Turns the bytes of an AMF file into a Module in one forward pass: header, order table,
 * instruments, track map, stored tracks, samples. Later sections are sized by counts read earlier,
 * so the reads must keep this order. Orders name tracks and instruments name samples before either
 * has been read, so the links are first held as numbers and become pointers and spans into
 * module-owned storage once the data are in. Any failure drops the half-built module and returns
 * just an error code.
 */
#include "sound/kit/amf_module.h"

#include <algorithm>
#include <cstring>

#include "common/byte_reader.h"

namespace kit {

using common::ByteReader;

namespace {

// Versions 1 and 8 have four channels at these positions and no channel header.
constexpr std::array<int8_t, 4> kDefaultPositions = {-63, 63, 63, -63};

bool KnownVersion(uint8_t version) {
  return version == 1 || (version >= 8 && version <= 11);
}
bool HasChannelHeader(uint8_t version) {
  return version >= 9;
}
// Must equal what ReadInstrument consumes, as ReadModule checks the whole table against it
// beforehand: 46 + 2 + 2 + 4 + 2 + 1 + 4 + 4 = 65 from version 10, and 59 with the 16-bit length
// and loop fields before that.
size_t InstrumentBytes(uint8_t version) {
  return version >= 10 ? 65 : 59;
}

Instrument ReadInstrument(ByteReader& in, uint8_t version) {
  Instrument ins;
  std::span<const uint8_t> head = in.Bytes(46);
  if (!head.empty()) std::copy(head.begin(), head.end(), ins.carried.begin());
  ins.sample_number = in.U16();
  ins.sample_high = in.U16();
  if (version >= 10) {
    ins.length = in.U32();
    ins.base_rate = in.U16();
    ins.volume = in.U8();
    ins.loop_start = in.U32();
    ins.loop_end = in.U32();
  } else {
    ins.length = in.U16();
    ins.base_rate = in.U16();
    ins.volume = in.U8();
    ins.loop_start = in.U16();
    ins.loop_end = in.U16();
    // FFFFh in the 16-bit field becomes 0, the widened form's mark for no loop.
    if (ins.loop_end == 0xFFFF) ins.loop_end = 0;
  }
  return ins;
}

ModuleLoad Fail(int error) {
  return ModuleLoad{error, nullptr};
}

}  // namespace

ModuleLoad ReadModule(std::span<const uint8_t> file, bool skip_unused) {
  ByteReader in(file);
  auto module = std::make_unique<Module>();
  Module& m = *module;

  std::span<const uint8_t> signature = in.Bytes(4);
  if (signature.empty() || std::memcmp(signature.data(), "AMF", 3) != 0 ||
      !KnownVersion(signature[3]))
    return Fail(kModuleNotAmf);
  m.kind = 3;
  m.version = signature[3];
  m.skip_unused = skip_unused;
  const uint8_t version = m.version;

  std::span<const uint8_t> name = in.Bytes(32);
  if (!name.empty()) std::copy(name.begin(), name.end(), m.name.begin());
  m.instrument_count = in.U8();
  m.order_count = in.U8();
  m.track_count = in.U16();
  if (HasChannelHeader(version)) {
    m.channel_count = in.U8();
    std::span<const uint8_t> positions = in.Bytes(16);
    if (!positions.empty()) std::memcpy(m.positions.data(), positions.data(), 16);
  } else {
    m.channel_count = 4;
    std::copy(kDefaultPositions.begin(), kDefaultPositions.end(), m.positions.begin());
  }
  // The order entries hold 16 tracks; a file claiming more channels is none we can read.
  if (in.failed() || m.channel_count > kModuleMaxChannels) return Fail(kModuleNotAmf);

  const uint8_t channels = m.channel_count;
  const uint16_t tracks = m.track_count;
  m.orders.resize(m.order_count);
  m.instruments.reserve(m.instrument_count);
  m.track_table.assign(size_t(tracks) + 4, nullptr);
  m.memory_size =
      uint32_t(m.instrument_count) * 65 + uint32_t(m.order_count) * 66 + uint32_t(tracks) * 4;

  // Order table: track numbers now, resolved to tracks once the tracks are read.
  if (in.remaining() < size_t(m.order_count) * channels * 2) return Fail(kModuleReadError);
  std::vector<uint16_t> order_tracks(size_t(m.order_count) * channels);
  for (uint16_t& number : order_tracks) number = in.U16();

  // Instruments, and the list of sample lengths in sample-number order.
  if (in.remaining() < m.instrument_count * InstrumentBytes(version)) return Fail(kModuleReadError);
  std::vector<uint16_t> sample_lengths;
  for (int i = 0; i < m.instrument_count; ++i) {
    m.instruments.push_back(ReadInstrument(in, version));
    const Instrument& ins = m.instruments.back();
    // A length joins the list only when the sample number exceeds the list's size, so the first
    // instrument to use a sample sets its length. Sample numbers 1, 1, 2 with lengths 100, 50, 200
    // give the list 100, 200.
    if (ins.sample_number > sample_lengths.size())
      sample_lengths.push_back(uint16_t(ins.length & 0xFFFF));
  }

  // Track map and stored tracks.
  if (in.remaining() < size_t(tracks) * 2) return Fail(kModuleReadError);
  std::vector<uint16_t> track_map(tracks);
  for (uint16_t& stored : track_map) stored = in.U16();
  // Map entries are stored-track numbers counted from 1, so the largest says how many follow. A
  // map of 2, 0, 2 means two stored tracks: tracks 1 and 3 share the second, and track 2 stays
  // null.
  uint16_t stored_count = tracks ? *std::max_element(track_map.begin(), track_map.end()) : 0;
  const size_t extra = version == 1 ? 3 : 0;
  std::vector<const StoredTrack*> stored(size_t(stored_count) + 1, nullptr);
  for (int k = 1; k <= stored_count; ++k) {
    uint16_t events = in.U16();
    in.Skip(1);
    if (in.failed()) return Fail(kModuleReadError);
    if (events == 0) continue;
    if (in.remaining() < size_t(events) * 3 + extra) return Fail(kModuleReadError);
    auto track = std::make_unique<StoredTrack>();
    // Two events make 12 bytes: the prefix at 0 to 2, the events at 3 to 8 and the tail at 9 to
    // 11, which stays zero unless version 1 fills it.
    track->bytes.assign(size_t(events) * 3 + 6, 0);
    track->bytes[0] = uint8_t(events);
    track->bytes[1] = uint8_t(events >> 8);
    std::span<const uint8_t> body = in.Bytes(size_t(events) * 3 + extra);
    std::copy(body.begin(), body.end(), track->bytes.begin() + 3);
    m.memory_size += uint32_t(track->bytes.size());
    stored[k] = track.get();
    m.stored_tracks.push_back(std::move(track));
  }
  for (size_t t = 1; t <= tracks; ++t) m.track_table[t] = stored[track_map[t - 1]];

  // Sample data, one block per listed sample, shared by every instrument that names it.
  m.samples.reserve(sample_lengths.size());
  for (size_t k = 1; k <= sample_lengths.size(); ++k) {
    uint16_t length = sample_lengths[k - 1];
    if (length == 0) continue;
    std::span<const uint8_t> bytes = in.Bytes(length);
    if (bytes.empty()) return Fail(kModuleReadError);
    m.samples.emplace_back(bytes.begin(), bytes.end());
    m.memory_size += length;
    std::vector<uint8_t>& data = m.samples.back();
    // Matched by the number k, because skipped empty samples make positions in m.samples differ
    // from it. The span points into the inner vector's buffer, so that vector must not be resized
    // afterwards.
    for (Instrument& ins : m.instruments)
      if (ins.sample_number == k && ins.sample_high == 0 && ins.sample.empty())
        ins.sample = std::span(data);
  }

  for (size_t o = 0; o < m.order_count; ++o)
    for (size_t c = 0; c < channels; ++c) {
      uint16_t number = order_tracks[o * channels + c];
      // Number 0, or one beyond the track count, leaves the slot null.
      if (number >= 1 && number <= tracks) m.orders[o].tracks[c] = m.track_table[number];
    }
  m.file_size = uint32_t(file.size());
  return ModuleLoad{kModuleLoaded, std::move(module)};
}

}  // namespace kit
