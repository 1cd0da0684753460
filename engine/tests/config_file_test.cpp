// SONAXS.CFG: the line reader as a table of cases, the writer byte for byte, and reading and
// writing the real file on a virtual PC (foreign headers, read-only open mode, failed writes
// that must leave the old file as it was).
#include "engine/config_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/engine_state.h"
#include "engine/tests/engine_session.h"
#include "platform/dos/dos.h"
#include "platform/machine/run.h"
#include "rtl/system.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// --- the line reader ----------------------------------------------------------------------

struct Parsed {
  PlayerSettings settings;
  sound::OutputDeviceState devices;
};

Parsed Apply(std::initializer_list<std::string_view> lines) {
  Parsed p;
  for (std::string_view line : lines) ApplyConfigLine(line, p.settings, p.devices);
  return p;
}

TEST(ConfigLine, NumbersFlagsAndTexts) {
  struct Case {
    std::string line;
    std::function<bool(const Parsed&)> holds;
  };
  const Case cases[] = {
      {"CFreq=16000 ", [](const Parsed& p) { return p.settings.c_freq == 0; }},
      {"CFreq=  8000", [](const Parsed& p) { return p.settings.c_freq == 8000; }},
      {"AFreq=-1", [](const Parsed& p) { return p.settings.a_freq == 65535; }},
      {"AFreq=4294967296", [](const Parsed& p) { return p.settings.a_freq == 0; }},  // overflow
      {"Volume=300", [](const Parsed& p) { return p.settings.volume == 44; }},
      {"Channels=x", [](const Parsed& p) { return p.settings.channels == 0; }},
      {"SBPort=$220", [](const Parsed& p) { return p.devices.sb_port == 544; }},
      {"SBIrq=$FFFF0005", [](const Parsed& p) { return p.devices.sb_irq == 5; }},
      {"SBDMA=+3", [](const Parsed& p) { return p.devices.sb_dma == 3; }},
      {"CovoxL=632",
       [](const Parsed& p) {
         return p.devices.covox_left_port == 632 && p.devices.covox_port == 632 &&
                p.devices.covox_right_port == 0x378;
       }},
      {"CovoxR=$278",
       [](const Parsed& p) {
         return p.devices.covox_right_port == 0x278 && p.devices.covox_port == 0x378;
       }},
      {"SXMode=262", [](const Parsed& p) { return p.settings.sx_mode == 6; }},
      {"Loop=TRUE", [](const Parsed& p) { return p.settings.loop; }},
      {"Loop=true", [](const Parsed& p) { return !p.settings.loop; }},
      {"LowQuality=TRUE ", [](const Parsed& p) { return !p.settings.low_quality; }},
      {"MonoMode=TRUE", [](const Parsed& p) { return p.settings.mono_mode; }},
      {"SpatialSound=YES", [](const Parsed& p) { return !p.settings.spatial_sound; }},
      {"Device=" + std::string(40, 'D'),
       [](const Parsed& p) { return p.settings.device == std::string(30, 'D'); }},
      {"Device=", [](const Parsed& p) { return p.settings.device.empty(); }},
      {"MIDIProg=PLAYMIDI.EXE /Q",
       [](const Parsed& p) { return p.settings.midi_prog == "PLAYMIDI.EX"; }},
      {"LzModFilter=MODS", [](const Parsed& p) { return p.settings.lz_mod_filter == "MOD"; }},
      {"Image=C:\\PICS\\A=B.PIC",  // split at the first "=" only
       [](const Parsed& p) { return p.settings.image == "C:\\PICS\\A=B.PIC"; }},
      // The value keeps 70 characters, the image name 69 of them.
      {"Image=" + std::string(75, 'I'),
       [](const Parsed& p) { return p.settings.image == std::string(69, 'I'); }},
      // Keys are whole and case-sensitive; lines without "=" and unknown keys change nothing.
      {"cfreq=1", [](const Parsed& p) { return p.settings.c_freq == 16000; }},
      {"CFreq =1", [](const Parsed& p) { return p.settings.c_freq == 16000; }},
      {"CFreq", [](const Parsed& p) { return p.settings.c_freq == 16000; }},
      {"=CFreq=1", [](const Parsed& p) { return p.settings.c_freq == 16000; }},
      {"DeviceIndex=5", [](const Parsed& p) { return p.settings.device_index == 1; }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.holds(Apply({c.line}))) << c.line;
  }
}

TEST(ConfigLine, Lists) {
  using Midi = std::array<uint8_t, kMidiValues>;
  using Pan = std::array<int8_t, kPanningChannels>;
  struct Case {
    const char* line;
    Midi midi;
  };
  const Case midi_cases[] = {
      {"MIDI=2 1 0 0 10 0 0 50 2 11 7", {2, 1, 0, 0, 10, 0, 0, 50, 2, 11, 0}},
      {"MIDI=2 1 0 0 10 0 0 50 2 11 7 ", {2, 1, 0, 0, 10, 0, 0, 50, 2, 11, 7}},
      {"MIDI=300 -1 $10 ", {44, 255, 16, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"MIDI=1  2 ", {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},  // an empty entry reads 0
      {"MIDI=", {}},
  };
  for (const Case& c : midi_cases) EXPECT_EQ(Apply({c.line}).settings.midi, c.midi) << c.line;

  // "TRUE" alone: panning on, every position 0.
  Parsed p = Apply({"Panning=TRUE"});
  EXPECT_TRUE(p.settings.panning);
  EXPECT_EQ(p.settings.panning_values, Pan{});

  // The last entry needs no blank of its own: one is appended to the list.
  p = Apply({"Panning=TRUE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 -16"});
  EXPECT_EQ(p.settings.panning_values,
            (Pan{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -16}));

  // Four characters decide; low 8 bits as signed numbers.
  p = Apply({"Panning=TRUEISH 200 -129"});
  EXPECT_TRUE(p.settings.panning);
  EXPECT_EQ(p.settings.panning_values[0], -56);
  EXPECT_EQ(p.settings.panning_values[1], 127);
  EXPECT_EQ(p.settings.panning_values[2], 0);

  // Panning off: the positions are kept all the same (they are the user's for later);
  // the flag alone leaves them as they were.
  p = Apply({"Panning=FALSE 1 2 3"});
  EXPECT_FALSE(p.settings.panning);
  EXPECT_EQ(p.settings.panning_values, (Pan{1, 2, 3}));
  p = Apply({"Panning=FALSE"});
  EXPECT_FALSE(p.settings.panning);
  EXPECT_EQ(p.settings.panning_values, PlayerSettings{}.panning_values);
}

TEST(ConfigLine, LaterLinesWinAndOrderDoesNotMatter) {
  const Parsed p = Apply({"Volume=10", "Unknown=1", "SBPort=$240", "Volume=20", "Loop=TRUE"});
  EXPECT_EQ(p.settings.volume, 20);
  EXPECT_EQ(p.devices.sb_port, 0x240);
  EXPECT_TRUE(p.settings.loop);
}

TEST(ConfigLine, DeviceIndexFollowsTheExactName) {
  sound::OutputDeviceState devices;
  sound::RegisterDevices(devices);
  struct Case {
    const char* device;
    uint16_t index;
  };
  const Case cases[] = {
      {"SoundBlaster", 5},
      {"SoundBlaster Pro", 6},
      {"Raw Sample File", 8},
      {"Sound Blaster", 3},  // not in the list: the index stays
      {"soundblaster", 3},   // exact comparison
      {"", 3},
  };
  for (const Case& c : cases) {
    PlayerSettings settings;
    settings.device_index = 3;
    settings.device = c.device;
    MatchDeviceIndex(settings, devices);
    EXPECT_EQ(settings.device_index, c.index) << c.device;
  }
}

TEST(ConfigLines, WrittenLinesReadBackToTheSameSettings) {
  Parsed original;
  original.settings.device = "Covox Stereo";
  original.settings.volume = 0;
  original.settings.panning = true;
  original.settings.panning_values[15] = -128;
  original.settings.midi = {255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  original.settings.image = "C:\\PICS\\BACK.PIC";
  original.devices.sb_port = 0x220;
  original.devices.covox_left_port = 0x278;
  const std::vector<std::string> lines = ConfigLines(original.settings, original.devices);
  ASSERT_EQ(lines.size(), 22u);
  Parsed back;
  for (size_t i = 1; i < lines.size(); ++i) ApplyConfigLine(lines[i], back.settings, back.devices);
  EXPECT_EQ(back.settings.device, "Covox Stereo");
  EXPECT_EQ(back.settings.volume, 0);
  EXPECT_TRUE(back.settings.panning);
  EXPECT_EQ(back.settings.panning_values, original.settings.panning_values);
  EXPECT_EQ(back.settings.midi, original.settings.midi);
  EXPECT_EQ(back.settings.image, original.settings.image);
  EXPECT_EQ(back.devices.sb_port, 0x220);
  EXPECT_EQ(back.devices.covox_port, 0x278);
}

// --- the file on a virtual PC -------------------------------------------------------------

class ConfigFile : public ::testing::Test {
 public:
  ConfigFile() : machine_(platform::MachineProfile{}, platform::ClockMode::kVirtual) {
    root_ = fs::temp_directory_path() /
            ("snx_config_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    machine_.Get<platform::Dos>().MapDrive('C', root_);
  }
  ~ConfigFile() override {
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  void WriteCfg(const std::string& bytes) {
    std::ofstream(root_ / "SONAXS.CFG", std::ios::binary) << bytes;
  }
  std::string ReadCfg() {
    std::ifstream in(root_ / "SONAXS.CFG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs body with the engine's directory at C:\ and the catalogue built; the exit code.
  int Run(const std::function<void()>& body) {
    platform::ProgramRun run(machine_, {"C:\\SNX300.OVL"});
    run.CaptureErrors(true);
    const platform::RunOutcome outcome = platform::RunProgram(run, [&] {
      Engine().program_dir = "C:\\";
      sound::RegisterDevices();
      body();
      return 0;
    });
    errors_ = run.errors();
    return outcome.exit_code;
  }

  platform::Machine machine_;
  fs::path root_;
  std::string errors_;
};

TEST_F(ConfigFile, MissingFileIsWrittenWithTheDefaultsByteForByte) {
  EXPECT_EQ(Run([] {
              ReadConfig();
              EXPECT_EQ(rtl::FileMode(), 2);
              WriteConfig();
            }),
            0);
  EXPECT_EQ(ReadCfg(), testing::DefaultConfig());
  EXPECT_FALSE(fs::exists(root_ / "SONAXS.$$$"));
}

TEST_F(ConfigFile, ForeignHeaderIsIgnoredAndOverwritten) {
  for (const char* header : {"[SONAXIS]", "[Sonaxis] ", " [Sonaxis]", ""}) {
    WriteCfg(std::string(header) + "\r\nDevice=SoundBlaster\r\nVolume=5\r\n");
    Run([] {
      ReadConfig();
      EXPECT_EQ(Engine().settings.device_index, 1);
      EXPECT_EQ(Engine().settings.volume, 64);
      EXPECT_EQ(rtl::FileMode(), 2);  // the read-only open mode only follows our own file
      WriteConfig();
    });
    EXPECT_EQ(ReadCfg(), testing::DefaultConfig()) << header;
  }
}

TEST_F(ConfigFile, OwnFileIsReadAndSetsTheReadOnlyOpenMode) {
  // Unix line ends, a line longer than 80 characters and keys in any order are all taken.
  WriteCfg("[Sonaxis]\nSBPort=$220\nDevice=SoundBlaster\nImage=" + std::string(100, 'x') +
           "\nVolume=300\r\n");
  Run([] {
    ReadConfig();
    EXPECT_EQ(Engine().settings.device, "SoundBlaster");
    EXPECT_EQ(Engine().settings.device_index, 5);
    EXPECT_EQ(Engine().settings.volume, 44);
    EXPECT_EQ(Engine().settings.image, std::string(69, 'x'));
    EXPECT_EQ(sound::DeviceList().sb_port, 544);
    EXPECT_EQ(sound::CurrentDevice(sound::DeviceList())->name, "Raw Sample File");
    EXPECT_EQ(rtl::FileMode(), 0);
  });
}

TEST_F(ConfigFile, UnknownDeviceNameIsKeptAndWrittenBack) {
  WriteCfg("[Sonaxis]\r\nDevice=Sound Blaster\r\n");
  Run([] {
    ReadConfig();
    EXPECT_EQ(Engine().settings.device_index, 1);
    WriteConfig();
  });
  EXPECT_NE(ReadCfg().find("\r\nDevice=Sound Blaster\r\nCFreq=16000\r\n"), std::string::npos);
}

// A write that cannot be done stops the engine with the error number and leaves the old
// file exactly as it was, with no temporary file behind.
TEST_F(ConfigFile, FailedWritesLeaveTheOldFileIntact) {
  const std::string old_file = "[Sonaxis]\r\nVolume=7\r\n";
  struct Case {
    const char* what;
    std::function<void(ConfigFile&)> arrange;
    int exit_code;
  };
  const Case cases[] = {
      {"write-protected drive",
       [](ConfigFile& t) {
         platform::Dos& dos = t.machine_.Get<platform::Dos>();
         dos.UnmapDrive('C');
         dos.MapDrive('C', t.root_, {.read_only = true});
       },
       150},
      {"read-only directory",
       [](ConfigFile& t) {
         fs::permissions(t.root_, fs::perms::owner_read | fs::perms::owner_exec);
       },
       5},
      {"read-only file",
       [](ConfigFile& t) { fs::permissions(t.root_ / "SONAXS.CFG", fs::perms::owner_read); }, 5},
      {"full disk",
       [](ConfigFile& t) { t.machine_.Get<platform::Dos>().SetFreeSpaceLimit('C', 100); }, 101},
  };
  for (const Case& c : cases) {
    // Permissions of the host directory do not bind a process run by root.
    if (std::string(c.what) == "read-only directory" && ::geteuid() == 0) continue;
    platform::Dos& dos = machine_.Get<platform::Dos>();
    dos.UnmapDrive('C');
    dos.MapDrive('C', root_);
    dos.SetFreeSpaceLimit('C', std::nullopt);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove(root_ / "SONAXS.CFG");
    WriteCfg(old_file);
    c.arrange(*this);
    bool came_back = false;
    const int code = Run([&] {
      ReadConfig();
      Engine().settings.volume = 99;
      WriteConfig();
      came_back = true;
    });
    EXPECT_EQ(code, c.exit_code) << c.what;
    EXPECT_FALSE(came_back) << c.what;
    EXPECT_NE(errors_.find("SONAXS.CFG"), std::string::npos) << c.what << ": " << errors_;
    EXPECT_EQ(ReadCfg(), old_file) << c.what;
    EXPECT_FALSE(fs::exists(root_ / "SONAXS.$$$")) << c.what;
  }
}

}  // namespace
}  // namespace engine
