// SONAXS.CFG: the line reader as a table of cases, the writer byte for byte, and reading and
// writing the real file on a virtual PC (foreign headers, read-only open mode, failed writes
// that must leave the old file as it was).
#include "engine/config_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

// A file that already holds the bytes the writer would write is not touched at all (no
// temporary file is made, so even a read-only one is no failure); any other bytes for
// the same settings are written over.
TEST_F(ConfigFile, AFileHoldingTheSameBytesIsNotWrittenAgain) {
  const std::string same = testing::ConfigWith({"Volume=7"});
  std::string unix_ends = same;
  for (size_t at; (at = unix_ends.find('\r')) != std::string::npos;) unix_ends.erase(at, 1);
  struct Case {
    const char* what;
    std::string file;
    bool read_only;
    bool written;
  };
  const Case cases[] = {
      {"the same bytes", same, false, false},
      {"the same bytes, read-only", same, true, false},
      {"Unix line ends", unix_ends, false, true},
      {"a Ctrl-Z after the last line", same + "\x1A", false, true},
      {"the last line end missing", same.substr(0, same.size() - 2), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ / "SONAXS.CFG");
    WriteCfg(c.file);
    if (c.read_only) fs::permissions(root_ / "SONAXS.CFG", fs::perms::owner_read);
    int creates = 0;
    machine_.Get<platform::Dos>().SetFileCallHook([&](platform::Dos::FileCall call) {
      if (call == platform::Dos::FileCall::kCreate) ++creates;
      return platform::DosError::kNone;
    });
    EXPECT_EQ(Run([] {
                ReadConfig();
                WriteConfig();
              }),
              0);
    machine_.Get<platform::Dos>().SetFileCallHook({});
    fs::permissions(root_ / "SONAXS.CFG", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(creates > 0, c.written);
    EXPECT_EQ(ReadCfg(), same);
    EXPECT_FALSE(fs::exists(root_ / "SONAXS.$$$"));
  }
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

// The write interrupted at each of its steps: by a failure of the step, by SIGKILL before
// it, or by SIGTERM, SIGINT or SIGHUP before it (as a terminal closing sends). The next
// start finds the user's settings every time: after a failure the old ones (the error is
// reported and no temporary file is left), after a kill the old ones until the new file is
// in place, and after the other signals the new ones, since the write finishes first.
TEST_F(ConfigFile, AnInterruptedWriteNeverLosesTheSettings) {
  using Call = platform::Dos::FileCall;
  // A failing step gives the DOS write fault: the run time's 160, or its disk write error
  // (101) when the bytes do not reach the file.
  struct Step {
    Call call;
    const char* name;
    int exit_code;
  };
  const Step steps[] = {{Call::kCreate, "create", 160},
                        {Call::kWrite, "write", 101},
                        {Call::kCommit, "commit", 101},
                        {Call::kClose, "close", 160},
                        {Call::kReplace, "replace", 160}};
  struct Way {
    const char* name;
    int signal;  // 0: the step fails
    int volume;  // what the next start reads
  };
  const Way ways[] = {
      {"failure", 0, 7},      {"SIGKILL", SIGKILL, 7}, {"SIGTERM", SIGTERM, 99},
      {"SIGINT", SIGINT, 99}, {"SIGHUP", SIGHUP, 99},
  };
  const std::string old_file = testing::ConfigWith({"Volume=7"});
  for (const Step& step : steps) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(step.name) + ", " + way.name);
      for (const fs::directory_entry& e : fs::directory_iterator(root_)) fs::remove(e.path());
      WriteCfg(old_file);
      // The run: read the settings, change them, and write with the step interrupted.
      const auto write = [&, call = step.call, signal = way.signal] {
        ReadConfig();
        Engine().settings.volume = 99;
        machine_.Get<platform::Dos>().SetFileCallHook(
            // The write's steps begin with the temporary file's creation; the look at
            // the old file before it is no step of the write.
            [&, interrupted = call, fired = false, writing = false](Call call) mutable {
              writing = writing || call == Call::kCreate;
              if (!writing || call != interrupted || fired) return platform::DosError::kNone;
              fired = true;
              if (signal == 0) return platform::DosError::kWriteFault;
              ::raise(signal);
              return platform::DosError::kNone;
            });
        WriteConfig();
      };
      if (way.signal == 0) {
        EXPECT_EQ(Run(write), step.exit_code);
        EXPECT_NE(errors_.find("SONAXS.CFG"), std::string::npos) << errors_;
        machine_.Get<platform::Dos>().SetFileCallHook({});
        EXPECT_EQ(ReadCfg(), old_file);
        std::vector<std::string> left;
        for (const fs::directory_entry& e : fs::directory_iterator(root_)) {
          left.push_back(e.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"SONAXS.CFG"});
      } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          std::signal(way.signal, SIG_DFL);  // also when the tests run with it ignored
          Run(write);
          ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.signal) << status;
      }
      int volume = -1;
      Run([&] {
        ReadConfig();
        volume = Engine().settings.volume;
      });
      EXPECT_EQ(volume, way.volume);
    }
  }
}

// A run that ended between writing its complete temporary file and putting it in place
// (by an older writer that erased the old file first) leaves SONAXS.$$$ alone: the next
// start takes it and renames it into place. A temporary file that is not complete is no
// configuration and stays where it is.
TEST_F(ConfigFile, ACompleteTemporaryFileBesideAMissingConfigurationIsTaken) {
  const std::string complete = testing::ConfigWith({"Volume=7"});
  struct Case {
    const char* what;
    std::string temp;
    int volume;
  };
  const Case cases[] = {
      {"complete", complete, 7},
      {"without its last line", complete.substr(0, complete.rfind("LzModFilter=")), 64},
      {"without its last line end", complete.substr(0, complete.size() - 2), 64},
      {"foreign header", "[SONAXIS]" + complete.substr(9), 64},
      {"empty", "", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::directory_entry& e : fs::directory_iterator(root_)) fs::remove(e.path());
    std::ofstream(root_ / "SONAXS.$$$", std::ios::binary) << c.temp;
    int volume = -1;
    EXPECT_EQ(Run([&] {
                ReadConfig();
                volume = Engine().settings.volume;
              }),
              0);
    EXPECT_EQ(volume, c.volume);
    const bool taken = c.volume == 7;
    EXPECT_EQ(fs::exists(root_ / "SONAXS.CFG"), taken);
    EXPECT_EQ(fs::exists(root_ / "SONAXS.$$$"), !taken);
  }
}

// A SONAXS.CFG that is a symbolic link stays one; the file it points at gets the settings.
TEST_F(ConfigFile, ALinkedConfigurationStaysALink) {
  fs::create_directories(root_ / "dotfiles");
  std::ofstream(root_ / "dotfiles" / "sonaxs.cfg", std::ios::binary)
      << testing::ConfigWith({"Volume=7"});
  fs::create_symlink("dotfiles/sonaxs.cfg", root_ / "SONAXS.CFG");
  EXPECT_EQ(Run([] {
              ReadConfig();
              EXPECT_EQ(Engine().settings.volume, 7);
              Engine().settings.volume = 99;
              WriteConfig();
            }),
            0);
  EXPECT_TRUE(fs::is_symlink(root_ / "SONAXS.CFG"));
  EXPECT_EQ(testing::ReadHostFile(root_ / "dotfiles" / "sonaxs.cfg"),
            testing::ConfigWith({"Volume=99"}));
}

}  // namespace
}  // namespace engine
