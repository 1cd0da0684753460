// The audio sinks: a WAVE file that any reader accepts, and failures reported, not crashed.
#include "hosts/audio_sinks.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/audio_capture.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
std::string Tag(const std::vector<uint8_t>& b, size_t at) {
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

class WavSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("snx_wav_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(WavSinkTest, HeaderDescribesTheFramesWritten) {
  const fs::path path = dir_ / "out.wav";
  std::string error;
  {
    auto sink = WavAudioSink::Create(path.string(), error);
    ASSERT_TRUE(sink) << error;
    const std::vector<int16_t> first = {1, -1, 32767, -32768};
    const std::vector<int16_t> second = {0x1234, -0x1234};
    sink->Write(first);
    sink->Write(second);
    EXPECT_EQ(sink->frames_written(), 3u);
  }  // the destructor fixes up the header
  const auto b = ReadAll(path);
  ASSERT_EQ(b.size(), 44u + 12u);
  EXPECT_EQ(Tag(b, 0), "RIFF");
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(Tag(b, 8), "WAVE");
  EXPECT_EQ(Tag(b, 12), "fmt ");
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le16(b, 20), 1);       // PCM
  EXPECT_EQ(Le16(b, 22), 2);       // stereo
  EXPECT_EQ(Le32(b, 24), 44100u);  // rate
  EXPECT_EQ(Le32(b, 28), 44100u * 4);
  EXPECT_EQ(Le16(b, 32), 4);   // block align
  EXPECT_EQ(Le16(b, 34), 16);  // bits
  EXPECT_EQ(Tag(b, 36), "data");
  EXPECT_EQ(Le32(b, 40), 12u);
  const std::vector<int16_t> expected = {1, -1, 32767, -32768, 0x1234, -0x1234};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(static_cast<int16_t>(Le16(b, 44 + 2 * i)), expected[i]) << i;
  }
}

// Frames in uneven blocks across several fills of the sink's buffer; FinishWaveFiles
// (a way out without destructors) before the close must leave every frame in the file in
// order under a header that counts them, and the close must leave the same file.
TEST_F(WavSinkTest, FinishWritesOutTheBufferAndCloseAgrees) {
  const fs::path path = dir_ / "long.wav";
  std::string error;
  auto sink = WavAudioSink::Create(path.string(), error);
  ASSERT_TRUE(sink) << error;
  constexpr size_t kFrames = WavAudioSink::kBufferBytes / 4 * 2 + 1234;
  std::vector<int16_t> all;
  for (size_t i = 0; i < kFrames * 2; ++i) all.push_back(static_cast<int16_t>(i * 7919));
  for (size_t at = 0, block = 1; at < all.size(); at += block * 2, block = block * 3 % 4001 + 1) {
    const size_t n = std::min(block * 2, all.size() - at);
    sink->Write(std::span<const int16_t>(all).subspan(at, n));
  }
  FinishWaveFiles();
  const auto check = [&](const char* when) {
    const auto b = ReadAll(path);
    ASSERT_EQ(b.size(), 44 + kFrames * 4) << when;
    EXPECT_EQ(Le32(b, 4), b.size() - 8) << when;
    EXPECT_EQ(Le32(b, 40), kFrames * 4) << when;
    for (size_t i = 0; i < all.size(); ++i) {
      ASSERT_EQ(static_cast<int16_t>(Le16(b, 44 + 2 * i)), all[i]) << when << " " << i;
    }
  };
  check("after FinishWaveFiles");
  EXPECT_TRUE(sink->Close());
  check("after Close");
}

// A file of the same name is rewritten in place: a longer one left from before is cut to
// the new run's length, both by the close and by FinishWaveFiles.
TEST_F(WavSinkTest, RewritingALongerFileKeepsNothingOfIt) {
  const fs::path path = dir_ / "again.wav";
  std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
  for (bool finish : {true, false}) {
    std::string error;
    auto sink = WavAudioSink::Create(path.string(), error);
    ASSERT_TRUE(sink) << error;
    sink->Write(std::vector<int16_t>{3, -3, 4, -4});
    if (finish) FinishWaveFiles();
    const auto check = [&] {
      const auto b = ReadAll(path);
      ASSERT_EQ(b.size(), 52u) << finish;
      EXPECT_EQ(Le32(b, 40), 8u);
      EXPECT_EQ(static_cast<int16_t>(Le16(b, 50)), -4);
    };
    if (finish) check();
    EXPECT_TRUE(sink->Close());
    check();
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(5000, 'y');
  }
}

TEST_F(WavSinkTest, EmptyRunIsAValidEmptyFile) {
  const fs::path path = dir_ / "empty.wav";
  std::string error;
  auto sink = WavAudioSink::Create(path.string(), error);
  ASSERT_TRUE(sink);
  EXPECT_TRUE(sink->Close());
  EXPECT_TRUE(sink->Close());  // closing twice is harmless
  const auto b = ReadAll(path);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(Le32(b, 4), 36u);
  EXPECT_EQ(Le32(b, 40), 0u);
}

TEST_F(WavSinkTest, SettingsAndFailuresGiveErrorsNotCrashes) {
  struct Case {
    std::string setting;
    bool opens;
  };
  const Case cases[] = {
      {"null", true},
      {"host", true},
      {"wav:" + (dir_ / "a.wav").string(), true},
      {"wav:" + (dir_ / "no_such_dir" / "a.wav").string(), false},
      {"wav:" + dir_.string(), false},  // a directory
      {"wav:", false},
      {"", false},
      {"WAV:x.wav", false},
      {"speaker", false},
  };
  for (const Case& c : cases) {
    std::string error;
    auto sink = OpenAudioSink(c.setting, error);
    EXPECT_EQ(sink != nullptr, c.opens) << c.setting;
    EXPECT_EQ(error.empty(), c.opens) << c.setting << ": " << error;
    if (sink) sink->Write(std::vector<int16_t>{5, 6});
  }
  EXPECT_EQ(fs::file_size(dir_ / "a.wav"), 48u);
}

// The host sink through SDL's disk driver, which plays into a file at about the pace of a
// sound card.
TEST(HostAudioSink, PlaysWhatAWriterInRealTimeGivesIt) {
  const fs::path file =
      fs::temp_directory_path() / ("snx_disk_audio_" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::string error;
  auto sink = OpenHostAudioSink(error);
  if (!sink && error.find("SDL2") != std::string::npos) GTEST_SKIP() << error;
  ASSERT_TRUE(sink) << error;
  constexpr int kChunks = 40;
  const auto start = std::chrono::steady_clock::now();
  int64_t n = 0;
  for (int c = 0; c < kChunks; ++c) {
    std::vector<int16_t> chunk;
    for (int i = 0; i < kRealTimeChunkFrames; ++i, ++n) {
      const auto v = static_cast<int16_t>(
          std::lround(12000 * std::sin(2 * 3.14159265358979 * 440 * n / platform::kAudioRateHz)));
      chunk.push_back(v);
      chunk.push_back(v);
    }
    sink->Write(chunk);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (c + 1)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  sink.reset();
  const std::vector<uint8_t> bytes = ReadAll(file);
  fs::remove(file);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(Le16(bytes, 2 * i));
  // Every chunk reached the device as the tone. (Whether the disk driver, which sleeps in
  // whole milliseconds per buffer on a busy host, left a gap between them is its pacing,
  // not the sink's: the tone is measured in its pieces.)
  const auto tones = platform::testing::FindTones(samples, 1000);
  ASSERT_FALSE(tones.empty());
  double heard_s = 0;
  for (const auto& t : tones) {
    EXPECT_NEAR(t.hz, 440, 2);
    heard_s += t.end_s - t.start_s;
  }
  // On a loaded host the disk driver's thread may fall behind, and the sink then cuts
  // what would queue beyond its bound: most of the tone, not all of it, is the promise.
  EXPECT_GT(heard_s, kChunks * 0.01 * 0.5);
  EXPECT_LT(heard_s, kChunks * 0.01 + 0.02);
}

TEST(HostAudioSink, NoSoundDeviceIsSilenceNotAnError) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  auto sink = OpenAudioSink("host", error);
  ASSERT_TRUE(sink) << error;
  EXPECT_TRUE(sink->Discards());
  const std::vector<int16_t> frames(882, 1000);
  sink->Write(frames);
}

// Host sound by default opens with the first frames that are not silence, and once: a
// failed opening is not retried on every chunk, and the mixer then renders nothing.
TEST(DeferredAudioSink, OpensWithTheFirstSoundOnce) {
  struct Recorder : platform::AudioSink {
    std::vector<int16_t> got;
    void Write(std::span<const int16_t> s) override { got.insert(got.end(), s.begin(), s.end()); }
    int64_t MaxIdleNs() const override { return 1234; }
  };
  const std::vector<int16_t> silence(8, 0), sound = {0, 0, 5, -5};
  int opened = 0;
  Recorder* device = nullptr;
  DeferredAudioSink sink([&]() -> std::unique_ptr<platform::AudioSink> {
    ++opened;
    auto r = std::make_unique<Recorder>();
    device = r.get();
    return r;
  });
  sink.Write(silence);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(sink.Discards());
  EXPECT_EQ(sink.MaxIdleNs(), INT64_MAX);
  sink.Write(sound);
  sink.Write(silence);
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(device->got, (std::vector<int16_t>{0, 0, 5, -5, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sink.MaxIdleNs(), 1234);

  int tries = 0;
  DeferredAudioSink none([&]() -> std::unique_ptr<platform::AudioSink> {
    ++tries;
    return nullptr;
  });
  none.Write(sound);
  none.Write(sound);
  EXPECT_EQ(tries, 1);
  EXPECT_TRUE(none.Discards());
}

}  // namespace
}  // namespace hosts
