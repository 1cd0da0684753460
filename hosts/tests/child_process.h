#pragma once
// Runs a built program as a child process with chosen SNX_* settings, feeding its standard
// input and collecting its output: the end-to-end way the launcher is used.

#include <map>
#include <string>
#include <vector>

namespace hosts::testing {

struct ChildResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// env: variables to set on top of the test's own environment, from which every SNX_*
// setting except the test's directories is removed first. cwd: the child's directory
// (empty: the test's).
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const std::string& input = "",
                     const std::string& cwd = "");

// A built program in the run tree (SNX_RUN_DIR, which CTest sets).
std::string RunTreeProgram(const std::string& name);

}  // namespace hosts::testing
