// The AMF loader: the record it builds from each version's layout, shared samples and
// tracks, and the errors for files it must refuse or that run short.
#include "sound/kit/amf_module.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/kit/testing/amf_writer.h"

namespace kit {
namespace {

using test::AmfEvent;
using test::AmfFile;
using test::AmfInstrument;

// Three instruments over two samples (the third shares sample 1), four tracks over three
// stored ones (numbers 2 and 4 share), order entries that name track 0 and a track above T.
AmfFile TwoOrderFile(uint8_t version) {
  AmfFile f;
  f.version = version;
  f.name = "shared parts";
  f.channels = 4;
  f.positions = {-64, 64, 10, -10};
  f.orders = {{1, 2, 0, 4}, {3, 9, 2, 1}};
  f.instruments = {
      AmfInstrument{1, "first", 1, 6, 8363, 40, 1, 5},
      AmfInstrument{1, "second", 2, 4, 22050, 64, 0, 0xFFFF},
      AmfInstrument{1, "third", 1, 100, 11025, 10, 0, 0},
  };
  f.track_map = {1, 2, 3, 2};
  f.tracks = {{{0, 60, 64}}, {{0, 0x80, 1}, {4, 62, 0xFF}}, {}};
  f.v1_extra = {{0xFF, 0xFF, 0xFF}, {1, 2, 3}, {0xFF, 0xFF, 0xFF}};
  f.samples = {{0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0}, {1, 2, 3, 4}};
  return f;
}

TEST(AmfModule, ReadsEveryVersionIntoOneRecord) {
  struct Case {
    uint8_t version;
    uint8_t channels;
    int8_t first_position;
    uint32_t loop_end_of_second;  // 0xFFFF means no loop in the short form only
  };
  const Case cases[] = {
      {1, 4, -63, 0}, {8, 4, -63, 0}, {9, 4, -64, 0}, {10, 4, -64, 0xFFFF}, {11, 4, -64, 0xFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    std::vector<uint8_t> bytes = test::WriteAmf(TwoOrderFile(c.version));
    ModuleLoad load = ReadModule(bytes, true);
    ASSERT_EQ(load.error, kModuleLoaded);
    const Module& m = *load.module;
    EXPECT_EQ(m.kind, 3);
    EXPECT_EQ(m.version, c.version);
    EXPECT_TRUE(m.skip_unused);
    EXPECT_STREQ(m.name.data(), "shared parts");
    EXPECT_EQ(m.channel_count, c.channels);
    EXPECT_EQ(m.positions[0], c.first_position);
    EXPECT_EQ(m.instrument_count, 3);
    EXPECT_EQ(m.order_count, 2);
    EXPECT_EQ(m.track_count, 4);
    EXPECT_EQ(m.tempo, 125);
    EXPECT_EQ(m.speed, 6);
    EXPECT_EQ(m.file_size, bytes.size());
    // 3 × 65 + 2 × 66 + 4 × 4, two stored tracks of 1 and 2 events, samples of 6 and 4.
    EXPECT_EQ(m.memory_size, 195u + 132 + 16 + (3 + 6) + (6 + 6) + 6 + 4);

    ASSERT_EQ(m.track_table.size(), 8u);
    EXPECT_EQ(m.track_table[0], nullptr);
    EXPECT_EQ(m.track_table[2], m.track_table[4]);  // two numbers, one stored track
    EXPECT_EQ(m.track_table[3], nullptr);           // an empty stored track is none
    ASSERT_NE(m.track_table[2], nullptr);
    EXPECT_EQ(m.track_table[2]->event_count(), 2);
    std::span<const uint8_t> events = m.track_table[2]->events();
    EXPECT_EQ(events[3], 4);
    EXPECT_EQ(events[4], 62);
    EXPECT_EQ(events[6], c.version == 1 ? 1 : 0);  // version 1's three extra bytes are kept

    EXPECT_EQ(m.orders[0].tracks[0], m.track_table[1]);
    EXPECT_EQ(m.orders[0].tracks[2], nullptr);  // track 0
    EXPECT_EQ(m.orders[1].tracks[1], nullptr);  // track 9 > T
    EXPECT_EQ(m.orders[1].tracks[3], m.track_table[1]);
    EXPECT_EQ(m.orders[0].tracks[4], nullptr);

    const Instrument& first = m.instruments[0];
    EXPECT_EQ(first.carried[1], 'f');
    EXPECT_EQ(first.length, 6u);
    EXPECT_EQ(first.base_rate, 8363);
    EXPECT_EQ(first.volume, 40);
    EXPECT_EQ(first.loop_start, 1u);
    EXPECT_EQ(first.loop_end, 5u);
    EXPECT_EQ(m.instruments[1].loop_end, c.loop_end_of_second);
    // Sample 1 is read once at the first instrument's length and shared; the third
    // instrument's own length claims more than the data, which the span does not.
    ASSERT_EQ(first.sample.size(), 6u);
    EXPECT_EQ(first.sample[1], 0x90);
    EXPECT_EQ(m.instruments[2].sample.data(), first.sample.data());
    EXPECT_EQ(m.instruments[2].length, 100u);
    ASSERT_EQ(m.instruments[1].sample.size(), 4u);
    EXPECT_EQ(m.instruments[1].sample[3], 4);
    EXPECT_EQ(m.samples.size(), 2u);
  }
}

// A sample number above the count listed so far adds one sample, read at that
// instrument's length, but only sample numbers within the list get data; a set high word
// or a length of 0 leaves the instrument without a sample.
TEST(AmfModule, SampleListFollowsTheInstruments) {
  AmfFile f;
  f.orders = {{0, 0, 0, 0}};
  f.instruments = {AmfInstrument{1, "a", 3, 2}, AmfInstrument{1, "b", 0, 0},
                   AmfInstrument{1, "c", 2, 3}, AmfInstrument{1, "d", 2, 7}};
  f.samples = {{5, 6}, {7, 8, 9}};
  std::vector<uint8_t> bytes = test::WriteAmf(f);
  ModuleLoad load = ReadModule(bytes, false);
  ASSERT_EQ(load.error, kModuleLoaded);
  const Module& m = *load.module;
  EXPECT_TRUE(m.instruments[0].sample.empty());  // number 3, but only two listed
  EXPECT_TRUE(m.instruments[1].sample.empty());
  EXPECT_EQ(m.instruments[2].sample.size(), 3u);
  EXPECT_EQ(m.instruments[2].sample[0], 7);
  EXPECT_EQ(m.instruments[3].sample.data(), m.instruments[2].sample.data());
  EXPECT_EQ(m.memory_size, 4u * 65 + 66 + 2 + 3);

  f.instruments[1].sample = 1;  // "b" now names sample 1, listed at "a"'s length
  bytes = test::WriteAmf(f);
  load = ReadModule(bytes, false);
  ASSERT_EQ(load.error, kModuleLoaded);
  ASSERT_EQ(load.module->instruments[1].sample.size(), 2u);
  EXPECT_EQ(load.module->instruments[1].sample[1], 6);
  bytes[57 + 8 + 65 + 48] = 1;  // "b"'s high word set
  load = ReadModule(bytes, false);
  ASSERT_EQ(load.error, kModuleLoaded);
  EXPECT_TRUE(load.module->instruments[1].sample.empty());
}

TEST(AmfModule, RefusesWhatIsNoAmfItReads) {
  std::vector<uint8_t> good = test::WriteAmf(TwoOrderFile(11));
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  const Case cases[] = {{"signature", 0, 'X'},  {"signature", 2, 'G'}, {"version 0", 3, 0},
                        {"version 2", 3, 2},    {"version 7", 3, 7},   {"version 12", 3, 12},
                        {"17 channels", 40, 17}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.offset] = c.value;
    ModuleLoad load = ReadModule(bytes, false);
    EXPECT_EQ(load.error, kModuleNotAmf) << c.what;
    EXPECT_EQ(load.module, nullptr);
  }
  EXPECT_EQ(ReadModule({}, false).error, kModuleNotAmf);
}

// Every cut of a good file fails cleanly: short of the header it is no AMF file, after it
// the data ran short. The counts are checked before anything is read or allocated, so a
// huge count in a small file fails the same way.
TEST(AmfModule, CutFilesAndHugeCountsFailCleanly) {
  for (uint8_t version : {1, 8, 11}) {
    std::vector<uint8_t> good = test::WriteAmf(TwoOrderFile(version));
    const size_t header = version >= 9 ? 57 : 40;
    for (size_t cut = 0; cut < good.size(); ++cut) {
      std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
      ModuleLoad load = ReadModule(bytes, false);
      ASSERT_EQ(load.error, cut < header ? kModuleNotAmf : kModuleReadError)
          << int(version) << " cut at " << cut;
    }
  }
  struct Case {
    const char* what;
    AmfFile file;
  };
  AmfFile many_tracks = TwoOrderFile(11);
  many_tracks.track_map = {1, 0xFFFF};
  AmfFile long_sample = TwoOrderFile(11);
  long_sample.instruments[1].length = 0xFFFF;
  AmfFile many_events = TwoOrderFile(11);
  many_events.tracks.resize(1);
  many_events.track_map = {1};
  many_events.orders = {{1, 0, 0, 0}};
  std::vector<uint8_t> bytes = test::WriteAmf(many_events);
  bytes[57 + 8 + 3 * 65 + 2] = 0xFF;  // the first track's event count
  bytes[57 + 8 + 3 * 65 + 3] = 0xFF;
  EXPECT_EQ(ReadModule(bytes, false).error, kModuleReadError);
  EXPECT_EQ(ReadModule(test::WriteAmf(many_tracks), false).error, kModuleReadError);
  EXPECT_EQ(ReadModule(test::WriteAmf(long_sample), false).error, kModuleReadError);
  bytes = test::WriteAmf(TwoOrderFile(11));
  bytes[36] = 0xFF;  // 255 instruments
  EXPECT_EQ(ReadModule(bytes, false).error, kModuleReadError);
}

}  // namespace
}  // namespace kit
