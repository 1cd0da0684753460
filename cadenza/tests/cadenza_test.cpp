// CADENZA's command line and its ends that need no card: the options table, the usage,
// a missing module, a machine without a sound card.
#include "cadenza/cadenza.h"

#include <gtest/gtest.h>

#include "harness/harness.h"
#include "rtl/system.h"

namespace cadenza {
namespace {

TEST(CadenzaOptions, Table) {
  struct Case {
    std::vector<std::string> args;
    uint16_t buffer;
    uint16_t rate;
    bool loop;
    bool skip;
    std::string file;
  };
  const Case cases[] = {
      {{"A.AMF"}, 2048, 22000, false, false, "A.AMF"},
      {{"-f44100", "A.AMF"}, 2048, 22000, false, false, "A.AMF"},
      {{"-f11025", "A.AMF"}, 2048, 11025, false, false, "A.AMF"},
      {{"-b16000"}, 8192, 22000, false, false, ""},
      {{"-b0"}, 0, 22000, false, false, ""},
      {{"-F22000", "-B100", "-L"}, 2048, 22000, false, false, ""},
      {{"A.AMF", "B.AMF"}, 2048, 22000, false, false, "B.AMF"},
      {{"-l", "-s", "-x", "-", "A.AMF"}, 2048, 22000, true, true, "A.AMF"},
      {{"-fabc"}, 2048, 0, false, false, ""},
      // Compared as unsigned 16-bit: 70000 keeps its low bits, 4464.
      {{"-f70000"}, 2048, 4464, false, false, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"CADENZA"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Options o = ParseOptions(args);
    std::string what = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(o.buffer_bytes, c.buffer) << what;
    EXPECT_EQ(o.rate_hz, c.rate) << what;
    EXPECT_EQ(o.loop, c.loop) << what;
    EXPECT_EQ(o.skip_unused, c.skip) << what;
    EXPECT_EQ(o.file_name, c.file) << what;
  }
}

std::string AfterTitle(const std::string& output) {
  size_t blank = output.find("\n\n");
  return blank == std::string::npos ? output : output.substr(blank + 2);
}

TEST(CadenzaRun, EndsWithoutACard) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string output;
  };
  const Case cases[] = {
      {{},
       0,
       "Usage : CADENZA <file name> <options>\n\nOptions\n-b<nnnn> : set buffer size\n"
       "-f<nnnn> : set frequency mix rate\n-l       : loop mode on\n"
       "-s       : don't load unused samples\n"},
      {{"C:\\MISSING.AMF"}, 2, "module not found\n\a"},
      {{"C:\\SONG.AMF"}, 1, "error in initializing soundcard\n\a"},
  };
  for (const Case& c : cases) {
    harness::TestRun run("sound=none");
    run.AddDrive('C').dir.WriteFile("SONG.AMF", "AMF\x0b");
    std::vector<std::string> args = {"CADENZA.EXE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string output;
    run.Run(
        [&] {
          int code = CadenzaMain();
          output = rtl::OutputText();
          return code;
        },
        args);
    EXPECT_EQ(run.exit_code(), c.exit_code);
    EXPECT_EQ(AfterTitle(output), c.output);
    EXPECT_TRUE(output.starts_with("CADENZA v1.04"));
  }
}

}  // namespace
}  // namespace cadenza
