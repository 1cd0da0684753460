// Input scripts: every token kind to the events it gives, the errors that stop a run
// before it starts, and the timing of playback on a machine.
#include "platform/input/input_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"

namespace platform {
namespace {

// Follows an input script from its text to the program that receives it. ParseInputScript turns
// tokens into steps, each a delay with an optional event after it, and ScriptInput hands the
// events out as they fall due. The token cases compare parsed steps directly; the timing cases
// move the steps into a ScriptInput and ask it at chosen times, and the last one attaches it to a
// Machine and lets a running program read the keys. KeyWords serves the key cases and reports a
// failure for any step that is not a key, so it suits only scripts made of keys and text. It uses
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<uint16_t> KeyWords(std::string_view script) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(ParseInputScript(script, steps, error)) << script << ": " << error;
  std::vector<uint16_t> words;
  for (const ScriptStep& s : steps) {
    EXPECT_EQ(s.event.kind, InputEvent::Kind::kKey) << script;
    words.push_back(s.event.key_word);
  }
  return words;
}

TEST(InputScript, KeyTokensGiveTheWordsOfAPcKeyboard) {
  struct Case {
    const char* token;
    uint16_t word;
  };
  // The high byte is the key's scan code and the low byte its character, zero where the key has
  // none: Enter is 1Ch and 0Dh, Up is 48h and 0. A modifier may change either half: Shift-a keeps
  // scan code 1Eh but gives 41h, while Shift-F1 gets a scan code of its own. key: takes both
  // halves in hexadecimal, and é, two bytes in the script, becomes the single character 82h with a
  // zero scan code.
  const Case cases[] = {
      {"Enter", 0x1C0D},    {"Esc", 0x011B},       {"Tab", 0x0F09},
      {"Space", 0x3920},    {"Backspace", 0x0E08}, {"Up", 0x4800},
      {"Down", 0x5000},     {"Left", 0x4B00},      {"Right", 0x4D00},
      {"Home", 0x4700},     {"End", 0x4F00},       {"PgUp", 0x4900},
      {"PgDn", 0x5100},     {"Ins", 0x5200},       {"Del", 0x5300},
      {"F1", 0x3B00},       {"F10", 0x4400},       {"F11", 0x8500},
      {"F12", 0x8600},      {"Shift-Tab", 0x0F00}, {"Ctrl-Home", 0x7700},
      {"Ctrl-End", 0x7500}, {"Ctrl-Left", 0x7300}, {"Ctrl-Y", 0x1519},
      {"Alt-C", 0x2E00},    {"Alt-1", 0x7800},     {"Shift-F1", 0x5400},
      {"Alt-F10", 0x7100},  {"Shift-a", 0x1E41},   {"Ctrl-Alt-Del", 0xA300},
      {"ctrl-y", 0x1519},   {"ENTER", 0x1C0D},     {"key:3B:00", 0x3B00},
      {"key:0:d", 0x000D},  {"KEY:E0:48", 0xE048}, {"\"\\\"\"", 0x2822},
      {"\"\\\\\"", 0x2B5C}, {"\"a\"", 0x1E61},     {"\"\xC3\xA9\"", 0x0082},  // é
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyWords(c.token), std::vector<uint16_t>{c.word}) << c.token;
  }
}

TEST(InputScript, TextIsTypedCharacterByCharacterAndWhiteSpaceSeparates) {
  // The blank inside the quotes is typed as a key (3920h), those outside only separate tokens, and
  // the empty quotes at the end add no step.
  EXPECT_EQ(KeyWords("\"Hi y\" \tEnter\n\"\""),
            (std::vector<uint16_t>{0x2348, 0x1769, 0x3920, 0x1579, 0x1C0D}));
}

TEST(InputScript, MouseTokens) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseInputScript(
      "click:10,5 rclick:1,1 mclick:80,50 pclick:0,199 rpclick:639,0 move:3,4 pmove:17,9", steps,
      error))
      << error;
  using K = InputEvent::Kind;
  using B = InputEvent::Button;
  struct Want {
    K kind;
    B button;
    bool in_cells;
    int x, y;
  };
  // Cell positions count from one and pixel positions from zero, which is why pclick:0,199 is
  // accepted here while click:0,1 is among the bad tokens below. A move names no button; kLeft is
  // what the field then holds.
  const Want want[] = {
      {K::kClick, B::kLeft, true, 10, 5},      {K::kClick, B::kRight, true, 1, 1},
      {K::kClick, B::kMiddle, true, 80, 50},   {K::kClick, B::kLeft, false, 0, 199},
      {K::kClick, B::kRight, false, 639, 0},   {K::kMouseMove, B::kLeft, true, 3, 4},
      {K::kMouseMove, B::kLeft, false, 17, 9},
  };
  // Must stop the test on a mismatch, since the loop indexes want by the number of steps.
  ASSERT_EQ(steps.size(), std::size(want));
  for (size_t i = 0; i < steps.size(); ++i) {
    const InputEvent& e = steps[i].event;
    EXPECT_EQ(e.kind, want[i].kind) << i;
    EXPECT_EQ(e.button, want[i].button) << i;
    EXPECT_EQ(e.in_cells, want[i].in_cells) << i;
    EXPECT_EQ(e.x, want[i].x) << i;
    EXPECT_EQ(e.y, want[i].y) << i;
  }
}

TEST(InputScript, DiskChangesAndCtrlBreak) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseInputScript("swap:A swap:b Ctrl-Break", steps, error)) << error;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].event.kind, InputEvent::Kind::kSwapDisk);
  EXPECT_EQ(steps[0].event.drive, 'A');
  EXPECT_EQ(steps[1].event.drive, 'B');
  // Ctrl-Break has an event kind of its own and does not arrive as a key word.
  EXPECT_EQ(steps[2].event.kind, InputEvent::Kind::kBreak);
  EXPECT_FALSE(ParseInputScript("swap:C", steps, error));
}

TEST(InputScript, WaitsAddUpBeforeTheNextTokenAndATrailingWaitIsKept) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseInputScript("wait:100 wait:50 Enter Esc wait:2000", steps, error));
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].delay_ns, 150 * kNsPerMs);
  EXPECT_EQ(steps[1].delay_ns, 0);
  // A wait with no token after it becomes a step without an event, so the script is not used up
  // until that time has passed.
  EXPECT_FALSE(steps[2].has_event);
  EXPECT_EQ(steps[2].delay_ns, 2000 * kNsPerMs);

  // However many waits a script holds, the key after them never falls due early.
  std::string long_wait;
  // Each wait is one day. 120000 of them come to about 1.04e19 ns, more than the 9.22e18 an
  // int64_t holds, so a plain sum would wrap to a negative delay and make Enter due at once. The
  // 100 years asked about below still fit.
  for (int i = 0; i < 120000; ++i) long_wait += "wait:86400000 ";  // 328 years
  ASSERT_TRUE(ParseInputScript(long_wait + "Enter", steps, error));
  ScriptInput input(std::move(steps));
  InputEvent e;
  EXPECT_FALSE(input.Take(int64_t{100} * 365 * 24 * 3600 * kNsPerSecond, e));
}

TEST(InputScript, BadTokensAreRejectedWithTheTokenNamed) {
  // One bad token rejects the whole script, even after good ones, as in "Enter Bogus". The table
  // covers bare letters outside quotes, escapes other than a quote or backslash, numbers that are
  // missing, malformed or out of range, modifiers without a usable key, and text that is not valid
  // UTF-8 or has no character on the PC.
  const char* bad[] = {
      "Foo",         "y",           "Enter Bogus",      "\"abc",     "\"a\\n\"",
      "\"ab\"c",     "wait:",       "wait:-1",          "wait:1x",   "wait:99999999999",
      "key:123:00",  "key:3B",      "key:zz:00",        "click:0,1", "click:5",
      "click:1,2,3", "pclick:-1,0", "move:a,b",         "Ctrl-",     "Shift-Shift-A",
      "Ctrl-F13",    "Alt-Keypad5", "\"\xE2\x82\xAC\"",  // the euro sign
      "\"\xFF\"",
  };
  for (const char* script : bad) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(ParseInputScript(script, steps, error)) << script;
    EXPECT_NE(error.find("token "), std::string::npos) << script << ": " << error;
  }
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_FALSE(ParseInputScript("Enter Enter Frob", steps, error));
  // Tokens are counted from one.
  EXPECT_EQ(error, "token 3 \"Frob\": unknown token");
}

TEST(ScriptInput, EachStepFallsDueItsDelayAfterThePreviousDelivery) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseInputScript("wait:10 Enter wait:5 Esc", steps, error));
  ScriptInput input(std::move(steps));
  InputEvent e;
  EXPECT_EQ(input.NextDueNs(0), 10 * kNsPerMs);
  EXPECT_FALSE(input.Take(9 * kNsPerMs, e));
  // Delivered late (the program was busy): the next wait counts from the delivery.
  ASSERT_TRUE(input.Take(30 * kNsPerMs, e));
  EXPECT_EQ(e.key_word, 0x1C0D);
  // Delivery at 30 ms plus the wait of 5 gives 35. Counted from the time Enter was due it would be
  // 15, and Esc would follow at once.
  EXPECT_EQ(input.NextDueNs(30 * kNsPerMs), 35 * kNsPerMs);
  EXPECT_FALSE(input.Take(34 * kNsPerMs, e));
  EXPECT_FALSE(input.Exhausted());
  ASSERT_TRUE(input.Take(35 * kNsPerMs, e));
  EXPECT_EQ(e.key_word, 0x011B);
  EXPECT_TRUE(input.Exhausted());
  // With no step left there is no time to wake for, and kNever says so.
  EXPECT_EQ(input.NextDueNs(35 * kNsPerMs), kNever);
}

// A program that reads keys until it sees Esc, waiting through the machine as a key
// reader would.
TEST(ScriptInput, PlaysIntoTheKeyboardBufferAndAnExhaustedScriptEndsTheRunWith250) {
  Machine machine(MachineProfile{}, ClockMode::kVirtual);
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseInputScript("\"ab\" wait:500 Enter wait:1000", steps, error));
  ScriptInput input(std::move(steps));
  // The machine is given a pointer, so input has to stay alive until the run is over.
  machine.SetInput(&input);
  ProgramRun run(machine, {"TEST"});
  run.CaptureErrors(true);
  std::vector<std::pair<uint16_t, int64_t>> seen;
  RunOutcome outcome = RunProgram(run, [&] {
    // The loop has no exit of its own. The run is ended from within the machine calls once the
    // script is used up, so the return below is not reached and the exit code is 250, not 0.
    while (true) {
      uint16_t word = 0;
      while (!machine.PopKey(word)) machine.PumpInput(true);
      seen.emplace_back(word, machine.now_ns() / kNsPerMs);
    }
    return 0;
  });
  EXPECT_EQ(outcome.exit_code, 250);
  EXPECT_TRUE(outcome.aborted);
  EXPECT_EQ(run.errors(), "input script exhausted\n");
  // Guards the indexing below: a, b and Enter arrive, and the trailing wait adds no key.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, 0x1E61);
  EXPECT_EQ(seen[1].first, 0x3062);
  EXPECT_EQ(seen[2].first, 0x1C0D);
  EXPECT_GE(seen[2].second - seen[1].second, 500);
  // Allows 20 ms beyond the scripted 500, so a wait that is counted twice or runs long fails here.
  EXPECT_LT(seen[2].second - seen[1].second, 520);
  // The trailing wait passes before the script counts as used up.
  EXPECT_GE(machine.now_ns() / kNsPerMs - seen[2].second, 1000);
}

}  // namespace
}  // namespace platform
