// File handles of the DOS layer: reads and writes with short counts, seek, size and
// truncation, access rules, a full disk, the handle limit, names and directories, devices,
// host files that are not regular files, exclusive creation, commit, replace, and the
// look for a quit request while a program reads.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/machine/run.h"
#include "platform/tests/dos_test_fixture.h"

namespace platform {
namespace {

TEST_F(DosTest, ReadsAreShortAtTheEndAndZeroByteWritesTruncate) {
  uint16_t h = 0;
  ASSERT_EQ(dos_.Create("DATA.BIN", 0, h), DosError::kNone);
  EXPECT_EQ(WriteText(h, "0123456789"), 10u);
  uint32_t pos = 99, size = 0;
  ASSERT_EQ(dos_.Seek(h, -4, SeekOrigin::kEnd, pos), DosError::kNone);
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(ReadAll(h), "6789");  // 4096 asked, 4 read
  EXPECT_EQ(ReadAll(h), "");      // at the end: 0 bytes, no error

  dos_.Seek(h, 4, SeekOrigin::kStart, pos);
  EXPECT_EQ(WriteText(h, ""), 0u);  // function 40h with CX = 0 cuts the file here
  dos_.FileSize(h, size);
  EXPECT_EQ(size, 4u);
  dos_.Seek(h, 2, SeekOrigin::kCurrent, pos);  // past the end, then write: a gap
  WriteText(h, "X");
  dos_.FileSize(h, size);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(dos_.Seek(h, -1, SeekOrigin::kStart, pos), DosError::kInvalidFunction);
  dos_.Close(h);
  EXPECT_EQ(dir_.ReadFile("DATA.BIN"), std::string("0123\0\0X", 7));
  EXPECT_EQ(dos_.Close(h), DosError::kInvalidHandle);
}

// Program files a DOS program writes can be started from the host's shell; others not.
TEST_F(DosTest, ProgramFilesAreCreatedRunnable) {
  for (const auto& [name, runnable] :
       std::vector<std::pair<std::string, bool>>{{"SONAXS.EXE", true},
                                                 {"tool.com", true},
                                                 {"SNX300.OVL", true},
                                                 {"README.TXT", false},
                                                 {"SETUP.BAT", false},
                                                 {"EXE", false}}) {
    SCOPED_TRACE(name);
    uint16_t h = 0;
    ASSERT_EQ(dos_.Create(name, 0, h), DosError::kNone);
    dos_.Close(h);
    struct stat info {};
    ASSERT_EQ(::stat((dir_.path() / name).c_str(), &info), 0);
    EXPECT_EQ((info.st_mode & 0100) != 0, runnable);
  }
}

TEST_F(DosTest, AccessRules) {
  dir_.WriteFile("RO.TXT", "keep");
  dir_.MakeDir("DIR");
  ASSERT_EQ(dos_.SetAttributes("RO.TXT", kAttrReadOnly | kAttrArchive), DosError::kNone);
  uint8_t attr = 0;
  dos_.GetAttributes("ro.txt", attr);
  EXPECT_EQ(attr, kAttrReadOnly | kAttrArchive);
  dos_.GetAttributes("DIR", attr);
  EXPECT_EQ(attr, kAttrDirectory);

  // The read-only attribute holds whoever runs the tests (root too).
  uint16_t h = 0;
  EXPECT_EQ(dos_.Open("RO.TXT", AccessMode::kWrite, h), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Open("RO.TXT", AccessMode::kReadWrite, h), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Create("RO.TXT", 0, h), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Delete("RO.TXT"), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Open("DIR", AccessMode::kRead, h), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Open("RO.TXT", static_cast<AccessMode>(3), h), DosError::kInvalidAccessCode);
  EXPECT_EQ(dos_.SetAttributes("RO.TXT", kAttrDirectory), DosError::kAccessDenied);

  h = OpenOk("RO.TXT");  // read-only access works, but not writing through it
  uint32_t count = 0;
  const uint8_t byte = 'x';
  EXPECT_EQ(dos_.Write(h, std::span(&byte, 1), count), DosError::kAccessDenied);
  dos_.Close(h);
  ASSERT_EQ(dos_.SetAttributes("RO.TXT", 0), DosError::kNone);
  EXPECT_EQ(dos_.Delete("RO.TXT"), DosError::kNone);
  EXPECT_EQ(dos_.Delete("RO.TXT"), DosError::kFileNotFound);

  // A read-only drive: every change is write-protected.
  testing::TempDir disk;
  disk.WriteFile("SETUP.DAT", "x");
  ASSERT_TRUE(dos_.MapDrive('A', disk.path(), {.read_only = true}));
  EXPECT_EQ(dos_.Create("A:\\NEW.TXT", 0, h), DosError::kWriteProtected);
  EXPECT_EQ(dos_.Open("A:\\SETUP.DAT", AccessMode::kReadWrite, h), DosError::kWriteProtected);
  EXPECT_EQ(dos_.Delete("A:\\SETUP.DAT"), DosError::kWriteProtected);
  EXPECT_EQ(dos_.MakeDir("A:\\SUB"), DosError::kWriteProtected);
  h = OpenOk("A:\\SETUP.DAT");
  dos_.Close(h);
}

TEST_F(DosTest, AFullDiskWritesFewerBytesWithoutError) {
  dos_.SetFreeSpaceLimit('C', 4096);
  EXPECT_EQ(dos_.DiskFree(3), 4096);
  uint16_t h = 0;
  ASSERT_EQ(dos_.Create("BIG.BIN", 0, h), DosError::kNone);
  std::string block(3000, 'a');
  EXPECT_EQ(WriteText(h, block), 3000u);
  EXPECT_EQ(dos_.DiskFree(0), 1096);  // to the byte on a limited drive (int 21h 36h: 1024)
  EXPECT_EQ(WriteText(h, block), 1096u);
  EXPECT_EQ(WriteText(h, block), 0u);
  uint32_t pos = 0;
  dos_.Seek(h, 0, SeekOrigin::kStart, pos);  // overwriting needs no room
  EXPECT_EQ(WriteText(h, block), 3000u);
  dos_.Close(h);
  ASSERT_EQ(dos_.Delete("BIG.BIN"), DosError::kNone);  // the room comes back
  EXPECT_EQ(dos_.DiskFree(3), 4096);
  dos_.SetFreeSpaceLimit('C', std::nullopt);
}

TEST_F(DosTest, TwentyHandlesAtMost) {
  dir_.WriteFile("F.TXT", "");
  std::vector<uint16_t> handles;
  for (int i = Dos::kFirstFileHandle; i < Dos::kMaxHandles; ++i) handles.push_back(OpenOk("F.TXT"));
  EXPECT_EQ(handles.front(), 5);
  uint16_t h = 0;
  EXPECT_EQ(dos_.Open("F.TXT", AccessMode::kRead, h), DosError::kTooManyOpenFiles);
  EXPECT_EQ(dos_.Create("G.TXT", 0, h), DosError::kTooManyOpenFiles);
  EXPECT_FALSE(dir_.Exists("G.TXT"));
  dos_.Close(handles[3]);
  EXPECT_EQ(OpenOk("F.TXT"), handles[3]);  // the lowest free handle is reused
}

TEST_F(DosTest, RenameDeleteAndDirectories) {
  dir_.WriteFile("old.txt", "o");
  dir_.WriteFile("other.txt", "t");
  testing::TempDir d;
  ASSERT_TRUE(dos_.MapDrive('D', d.path()));

  EXPECT_EQ(dos_.Rename("OLD.TXT", "OTHER.TXT"), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Rename("OLD.TXT", "D:\\OLD.TXT"), DosError::kNotSameDevice);
  EXPECT_EQ(dos_.Rename("NONE.TXT", "X.TXT"), DosError::kFileNotFound);
  EXPECT_EQ(dos_.Rename("OLD.TXT", "NODIR\\X.TXT"), DosError::kPathNotFound);
  EXPECT_EQ(dos_.Rename("old.txt", "OLD.TXT"), DosError::kNone);  // a change of case alone
  EXPECT_TRUE(dir_.Exists("OLD.TXT"));
  ASSERT_EQ(dos_.MakeDir("SUB"), DosError::kNone);
  EXPECT_EQ(dos_.Rename("OLD.TXT", "sub\\moved.txt"), DosError::kNone);
  EXPECT_EQ(dir_.ReadFile("SUB/moved.txt"), "o");

  EXPECT_EQ(dos_.MakeDir("SUB"), DosError::kAccessDenied);
  EXPECT_EQ(dos_.MakeDir("NODIR\\SUB"), DosError::kPathNotFound);
  EXPECT_EQ(dos_.RemoveDir("SUB"), DosError::kAccessDenied);  // not empty
  EXPECT_EQ(dos_.RemoveDir("NODIR"), DosError::kPathNotFound);
  ASSERT_EQ(dos_.ChangeDir("SUB"), DosError::kNone);
  EXPECT_EQ(dos_.RemoveDir("C:\\SUB"), DosError::kCurrentDirectory);
  EXPECT_EQ(dos_.Delete("MOVED.TXT"), DosError::kNone);
  dos_.ChangeDir("..");
  EXPECT_EQ(dos_.RemoveDir("SUB"), DosError::kNone);
  EXPECT_FALSE(dir_.Exists("SUB"));
  EXPECT_EQ(dos_.Delete("C:\\"), DosError::kAccessDenied);
}

TEST_F(DosTest, DevicesOpenInAnyDirectory) {
  class Recorder : public CharDevice {
   public:
    uint32_t Write(std::span<const uint8_t> data) override {
      bytes += static_cast<uint32_t>(data.size());
      return static_cast<uint32_t>(data.size());
    }
    bool GenericIoctl(uint8_t category, uint8_t function, Regs& regs) override {
      requests.push_back(category << 8 | function);
      return true;
    }
    uint32_t bytes = 0;
    std::vector<int> requests;
  } recorder;
  dos_.RegisterDevice("SBDSP$", &recorder);

  uint16_t nul = 0, dsp = 0;
  ASSERT_EQ(dos_.Create("C:\\NOWHERE\\NUL.TXT", 0, nul), DosError::kNone);
  EXPECT_EQ(WriteText(nul, "gone"), 4u);
  EXPECT_EQ(ReadAll(nul), "");
  ASSERT_EQ(dos_.Create("sbdsp$", 0, dsp), DosError::kNone);
  EXPECT_EQ(WriteText(dsp, "12345"), 5u);
  EXPECT_EQ(recorder.bytes, 5u);
  EXPECT_FALSE(dir_.Exists("sbdsp$"));

  // int 21h 440Ch reaches the device; a plain file or a device without it fails, AX = 1.
  Regs r;
  r.ax = 0x440C;
  r.bx = dsp;
  r.cx = 0x8001;
  machine_.Int(0x21, r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(recorder.requests, (std::vector<int>{0x8001}));
  dir_.WriteFile("PLAIN.RAW", "");
  for (uint16_t handle : {nul, OpenOk("PLAIN.RAW")}) {
    r = Regs{};
    r.ax = 0x440C;
    r.bx = handle;
    r.cx = 0x8001;
    machine_.Int(0x21, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 1);
  }
  dos_.UnregisterDevice("SBDSP$");
  EXPECT_EQ(WriteText(dsp, "x"), 1u);  // an open handle of a gone device takes nothing
  EXPECT_EQ(recorder.bytes, 5u);
}

// A FIFO, a socket, host devices and a directory are refused at once with error 5, whether
// opened or created, by DOS name or host path; none of them makes the call wait.
TEST_F(DosTest, OnlyRegularHostFilesOpen) {
  ASSERT_EQ(::mkfifo((dir_ / "PIPE.TXT").c_str(), 0666), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = (dir_ / "SOCK.TXT").string();
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  sock_path.copy(address.sun_path, sock_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(dos_.MakeDir("SUB"), DosError::kNone);
  ASSERT_EQ(::symlink("PIPE.TXT", (dir_ / "LINK.TXT").c_str()), 0);

  const auto start = std::chrono::steady_clock::now();
  for (const char* name : {"PIPE.TXT", "pipe.txt", "SOCK.TXT", "SUB", "LINK.TXT", "/dev/zero",
                           "/dev/null", "/dev/full", "/dev/tty"}) {
    if (std::string_view(name).starts_with("/dev/") && !std::filesystem::exists(name)) continue;
    for (AccessMode mode : {AccessMode::kRead, AccessMode::kWrite, AccessMode::kReadWrite}) {
      uint16_t handle = 0;
      EXPECT_EQ(dos_.Open(name, mode, handle), DosError::kAccessDenied) << name;
    }
    uint16_t handle = 0;
    EXPECT_EQ(dos_.Create(name, 0, handle), DosError::kAccessDenied) << name;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ::close(sock);
  // The DOS devices are not host files.
  uint16_t nul = 0;
  EXPECT_EQ(dos_.Open("C:\\SUB\\NUL", AccessMode::kRead, nul), DosError::kNone);
  EXPECT_EQ(ReadAll(nul), "");
}

TEST_F(DosTest, CreateNewCommitAndReplace) {
  uint16_t h = 0;
  ASSERT_EQ(dos_.CreateNew("NEW.TMP", 0, h), DosError::kNone);
  uint16_t second = 0;
  EXPECT_EQ(dos_.CreateNew("new.tmp", 0, second), DosError::kFileExists);
  EXPECT_EQ(WriteText(h, "new"), 3u);
  EXPECT_EQ(dos_.Commit(h), DosError::kNone);
  dos_.Close(h);
  EXPECT_EQ(dos_.Commit(h), DosError::kInvalidHandle);

  // Replace takes an existing target's place in its host spelling, or makes the name.
  dir_.WriteFile("cfg.txt", "old");
  EXPECT_EQ(dos_.Replace("NEW.TMP", "CFG.TXT"), DosError::kNone);
  EXPECT_EQ(dir_.ReadFile("cfg.txt"), "new");
  EXPECT_FALSE(dir_.Exists("NEW.TMP"));
  dir_.WriteFile("A.TMP", "a");
  EXPECT_EQ(dos_.Replace("A.TMP", "FRESH.TXT"), DosError::kNone);
  EXPECT_EQ(dir_.ReadFile("FRESH.TXT"), "a");

  // A link stays a link: the file it points at is replaced.
  dir_.WriteFile("REAL/TARGET.CFG", "old");
  ASSERT_EQ(::symlink("REAL/TARGET.CFG", (dir_ / "LINKED.CFG").c_str()), 0);
  dir_.WriteFile("B.TMP", "b");
  EXPECT_EQ(dos_.Replace("B.TMP", "LINKED.CFG"), DosError::kNone);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "LINKED.CFG"));
  EXPECT_EQ(dir_.ReadFile("REAL/TARGET.CFG"), "b");

  // A read-only target, a missing source and another drive are refused; nothing moves.
  dir_.WriteFile("C.TMP", "c");
  std::filesystem::permissions(dir_ / "cfg.txt", std::filesystem::perms::owner_read);
  EXPECT_EQ(dos_.Replace("C.TMP", "CFG.TXT"), DosError::kAccessDenied);
  EXPECT_EQ(dos_.Replace("NONE.TMP", "X.TXT"), DosError::kFileNotFound);
  testing::TempDir d;
  ASSERT_TRUE(dos_.MapDrive('D', d.path()));
  EXPECT_EQ(dos_.Replace("C.TMP", "D:\\X.TXT"), DosError::kNotSameDevice);
  EXPECT_EQ(dir_.ReadFile("cfg.txt"), "new");
  EXPECT_EQ(dir_.ReadFile("C.TMP"), "c");
}

TEST_F(DosTest, FileCallHookFailsTheCallBeforeItActs) {
  std::vector<Dos::FileCall> calls;
  dos_.SetFileCallHook([&](Dos::FileCall call) {
    calls.push_back(call);
    return call == Dos::FileCall::kReplace ? DosError::kWriteFault : DosError::kNone;
  });
  uint16_t h = 0;
  ASSERT_EQ(dos_.Create("A.TMP", 0, h), DosError::kNone);
  WriteText(h, "a");
  dos_.Commit(h);
  dos_.Close(h);
  EXPECT_EQ(dos_.Replace("A.TMP", "B.TXT"), DosError::kWriteFault);
  EXPECT_TRUE(dir_.Exists("A.TMP"));
  EXPECT_FALSE(dir_.Exists("B.TXT"));
  using C = Dos::FileCall;
  EXPECT_EQ(calls, (std::vector<C>{C::kCreate, C::kWrite, C::kCommit, C::kClose, C::kReplace}));
  dos_.SetFileCallHook({});
}

// A program reading a file over and over without looking at the keyboard still ends when
// the host's input holds a quit request (three Ctrl-C in a terminal).
TEST_F(DosTest, ReadingEndsOnAQuitRequestFromTheHost) {
  class QuitAfter : public InputSource {
   public:
    bool Take(int64_t, InputEvent&) override { return false; }
    int64_t NextDueNs(int64_t) const override { return kNever; }
    bool Exhausted() const override { return false; }
    void WaitForInput(int64_t) override {}
    bool QuitPending() override { return ++asked > 3; }
    int asked = 0;
  } input;
  machine_.SetInput(&input);
  dir_.WriteFile("LOOP.TXT", std::string(4096, 'x'));
  ProgramRun run(machine_, {"C:\\LOOP.EXE"});
  int reads = 0;
  const RunOutcome outcome = RunProgram(run, [&] {
    uint16_t h = 0;
    dos_.Open("LOOP.TXT", AccessMode::kRead, h);
    for (;;) {
      uint32_t at = 0;
      dos_.Seek(h, 0, SeekOrigin::kStart, at);
      ReadAll(h);
      ++reads;
    }
    return 1;
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(outcome.aborted);
  EXPECT_GE(input.asked, 4);
  EXPECT_GT(reads, 0);
  machine_.SetInput(nullptr);
}

}  // namespace
}  // namespace platform
