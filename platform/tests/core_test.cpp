// The machine core: time and events, the port bus, interrupt controllers and vectors,
// the keyboard ring, the profile parser and how a run ends.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/input_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"

namespace platform {
namespace {

Machine MakeMachine() {
  return Machine(MachineProfile{}, ClockMode::kVirtual);
}

TEST(EventQueue, RunsInTimeOrderAndKeepsOrderOfEqualTimes) {
  EventQueue q;
  std::vector<int> seen;
  q.Schedule(20, [&] { seen.push_back(3); });
  q.Schedule(10, [&] { seen.push_back(1); });
  q.Schedule(10, [&] { seen.push_back(2); });
  EventId gone = q.Schedule(15, [&] { seen.push_back(99); });
  q.Cancel(gone);
  int64_t at = 0;
  EventQueue::Callback cb;
  while (q.PopDue(100, at, cb)) cb();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(q.NextDueNs(), kNever);
}

TEST(PortBus, UnknownPortsReadFFAndHandlesDetach) {
  PortBus bus;
  EXPECT_EQ(bus.Read8(0x300), 0xFF);
  EXPECT_EQ(bus.Read16(0x300), 0xFFFF);
  uint8_t stored = 0;
  {
    PortHandle h = bus.Attach(0x300, 0x301,
                              {.read8 = [&](uint16_t p) { return uint8_t(p & 0xFF); },
                               .write8 = [&](uint16_t, uint8_t v) { stored = v; }});
    bus.Write16(0x300, 0xBEEF);  // split into two byte writes, low first
    EXPECT_EQ(stored, 0xBE);
    EXPECT_EQ(bus.Read16(0x300), 0x0100);
  }
  EXPECT_EQ(bus.Read8(0x300), 0xFF);
}

TEST(Vectors, UnusedVectorsPointAtIretAndHandlersChain) {
  Machine m = MakeMachine();
  FarPtr unused = m.GetVector(0x60);
  EXPECT_EQ(m.memory().Read8(unused), 0xCF);

  std::vector<int> calls;
  FarPtr first = m.InstallHandler([&](Regs&) { calls.push_back(1); });
  m.SetVector(0x60, first);
  EXPECT_NE(m.memory().Read8(m.GetVector(0x60)), 0xCF);
  FarPtr saved = m.GetVector(0x60);
  m.SetVector(0x60, m.InstallHandler([&](Regs& r) {
    calls.push_back(2);
    m.CallFar(saved, r);
  }));
  Regs r;
  m.Int(0x60, r);
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));
  m.SetVector(0x60, saved);  // restoring as a DOS program does on exit
  m.Int(0x60, r);
  EXPECT_EQ(calls.back(), 1);
}

// A driver that hooks a vector for every sound it plays: its handlers come and go without
// eating into the BIOS area or the handlers of the BIOS itself.
TEST(Vectors, HandlersThatComeAndGoReuseTheirAddresses) {
  Machine m = MakeMachine();
  // F000:A000 on: the ROM fonts and the IRET of unused vectors.
  const uint32_t tables = FarPtr{kBiosSegment, 0xA000}.Linear();
  std::vector<uint8_t> tables_before(0x6000), tables_after(0x6000);
  m.memory().ReadBlock(tables, tables_before);
  for (int i = 0; i < 20000; ++i) m.RemoveHandler(m.InstallHandler([](Regs&) {}));
  m.memory().ReadBlock(tables, tables_after);
  EXPECT_TRUE(tables_after == tables_before);
  Regs r;
  r.ax = 0x0F00;
  m.Int(0x10, r);
  EXPECT_EQ(Lo(r.ax), 3) << "the video BIOS still answers";
}

TEST(Interrupts, IrqWaitsForStiAndPriorityAndEoi) {
  Machine m = MakeMachine();
  std::vector<int> seen;
  m.SetVector(0x08, m.InstallHandler([&](Regs&) { seen.push_back(0); }));
  m.SetVector(0x09, m.InstallHandler([&](Regs&) { seen.push_back(1); }));
  m.Cli();
  m.RaiseIrq(1);
  m.RaiseIrq(0);
  EXPECT_TRUE(seen.empty());
  m.Sti();
  // IRQ0 is served first; IRQ1 waits behind it until the end of interrupt.
  EXPECT_EQ(seen, (std::vector<int>{0}));
  m.Out8(0x20, 0x20);
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  m.Out8(0x20, 0x20);
  m.Out8(0x21, 0x01);  // masked line stays silent
  m.RaiseIrq(0);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(Clock, VirtualTimeMovesOnlyByWaitsAndBusCycles) {
  Machine m = MakeMachine();
  int64_t start = m.now_ns();
  m.In8(0x3DA);
  EXPECT_EQ(m.now_ns() - start, Machine::kBusCycleNs);
  int fired_at_ms = -1;
  m.events().Schedule(m.now_ns() + 5 * kNsPerMs, [&] { fired_at_ms = int(m.now_ns() / kNsPerMs); });
  m.Wait(20 * kNsPerMs);
  EXPECT_EQ(fired_at_ms, 5);
  EXPECT_EQ(m.now_ns(), start + Machine::kBusCycleNs + 20 * kNsPerMs);
}

TEST(KeyboardBuffer, HoldsFifteenKeysAndWrapsAround) {
  Machine m = MakeMachine();
  for (int round = 0; round < 3; ++round) {
    for (uint16_t k = 1; k <= 15; ++k) EXPECT_TRUE(m.PushKey(k));
    EXPECT_FALSE(m.PushKey(16));
    uint16_t got = 0;
    for (uint16_t k = 1; k <= 15; ++k) {
      ASSERT_TRUE(m.PopKey(got));
      EXPECT_EQ(got, k);
    }
    EXPECT_TRUE(m.KeyBufferEmpty());
  }
}

TEST(Profile, ParsesKeysAndNamesTheBadOne) {
  MachineProfile p;
  std::string error;
  ASSERT_TRUE(ParseMachineProfile("video=ega; rows=43;sound=sbpro:240:7:1;lpt=378,278;qemm=7.03", p,
                                  error));
  EXPECT_EQ(p.video, VideoAdapter::kEga);
  EXPECT_EQ(p.rows, 43);
  EXPECT_EQ(p.sound.type, SoundCardType::kSbPro);
  EXPECT_EQ(p.sound.port, 0x240);
  EXPECT_EQ(p.lpt, (std::vector<uint16_t>{0x378, 0x278}));
  EXPECT_TRUE(p.qemm);

  struct Bad {
    const char* text;
    const char* names;
  } bad[] = {{"rows=30", "rows"},
             {"video=hercules", "video"},
             {"colour=red", "colour"},
             {"sound=sb16:220:5:1", "sound"},
             {"mhz=fast", "mhz"},
             {"mouse", "mouse"},
             // a sound card names a card, a base 210h-280h, a line and channels it offers
             {"sound=gus:220:5:1", "sound"},
             {"sound=sb:300:5:1", "sound"},
             {"sound=sb:225:5:1", "sound"},
             {"sound=sbpro:220:4:1", "sound"},
             {"sound=sb:220:5:2", "sound"},
             {"sound=sb16:220:5:1:4", "sound"},
             {"sound=sb:22g:5:1", "sound"},
             {"sound=sb:220:5:1:5", "sound"},
             // Rows the adapter cannot show.
             {"video=mda;rows=50", "rows=50"},
             {"rows=28;video=ega", "rows=28"},
             {"video=mcga;rows=43", "rows=43"}};
  for (const Bad& b : bad) {
    MachineProfile q;
    EXPECT_FALSE(ParseMachineProfile(b.text, q, error)) << b.text;
    EXPECT_NE(error.find(b.names), std::string::npos) << error;
    EXPECT_EQ(q.rows, 25);  // nothing of a bad value is kept
  }
}

TEST(Run, HaltRunsExitProcsInReverseAndCarriesTheCode) {
  Machine m = MakeMachine();
  ProgramRun run(m, {"PROG"});
  run.CaptureErrors(true);
  std::vector<int> order;
  RunOutcome out = RunProgram(run, [&] {
    CurrentRun().AddExitProc([&] { order.push_back(1); });
    CurrentRun().AddExitProc([&] { order.push_back(2); });
    RunState<int>() = 7;
    Halt(101, "write error");
    return 0;
  });
  EXPECT_EQ(out.exit_code, 101);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(run.errors(), "write error\n");
  EXPECT_EQ(run.State<int>(), 7);
}

TEST(ExhaustedScript, EndsTheRunOnAKeyPollButNotOnALastMouseLook) {
  Machine m(MachineProfile{}, ClockMode::kVirtual);
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseInputScript("Esc", steps, error));
  ScriptInput script(std::move(steps));
  m.SetInput(&script);
  ProgramRun run(m, {"PROG"});
  run.CaptureErrors(true);
  int mouse_looks = 0;
  RunOutcome out = RunProgram(run, [&] {
    Regs r;
    r.ax = 0x0000;
    m.Int(0x16, r);  // takes the Esc
    for (; mouse_looks < 3; ++mouse_looks) {
      r.ax = 0x0006;  // button release query after the last key
      r.bx = 0;
      m.Int(0x33, r);
    }
    r.ax = 0x0100;  // a key poll now finds the script used up
    m.Int(0x16, r);
    return 0;
  });
  EXPECT_EQ(mouse_looks, 3);
  EXPECT_EQ(out.exit_code, 250);
  EXPECT_TRUE(out.aborted);

  // A loop that only ever looks at the mouse still ends.
  Machine m2(MachineProfile{}, ClockMode::kVirtual);
  ScriptInput empty({});
  m2.SetInput(&empty);
  ProgramRun run2(m2, {"PROG"});
  run2.CaptureErrors(true);
  RunOutcome out2 = RunProgram(run2, [&] {
    Regs r;
    while (true) {
      r.ax = 0x0006;
      r.bx = 0;
      m2.Int(0x33, r);
    }
    return 0;
  });
  EXPECT_EQ(out2.exit_code, 250);
}

}  // namespace
}  // namespace platform
