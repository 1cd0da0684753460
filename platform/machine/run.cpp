/*
 * Runs a program's main as the thread's current run and reports how it ended. Halt and Abort throw
 * a private exception that unwinds to RunProgram, which runs the exit procedures unless the
 * program was aborted, then writes the message and makes the previous run current again.
 */
#include "platform/machine/run.h"

#include <cstdio>

namespace platform {

namespace {
thread_local ProgramRun* current_run = nullptr;

// Thrown by Halt and Abort, caught only by RunProgram.
struct ProgramEnd {
  int exit_code;
  bool run_exit_procs;
  std::string message;
};
}  // namespace

ProgramRun::ProgramRun(Machine& machine, std::vector<std::string> args)
    : machine_(machine), args_(std::move(args)) {
  // Keeps args()[0] valid for a run started without arguments.
  if (args_.empty()) args_.emplace_back();
}

ProgramRun::~ProgramRun() {
  // Module state may refer to earlier state; drop it newest first.
  while (!states_.empty()) states_.pop_back();
}

void ProgramRun::RunExitProcs() {
  // An exit procedure that ends the program itself only ends that procedure.
  while (!exit_procs_.empty()) {
    auto proc = std::move(exit_procs_.back());
    // Removed before the call, so a procedure that ends early is not run again and one it
    // registers itself runs next.
    exit_procs_.pop_back();
    try {
      proc();
    } catch (const ProgramEnd&) {
    }
  }
}

void ProgramRun::WriteError(const std::string& line) {
  errors_ += line;
  errors_ += '\n';
  if (!capture_errors_) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
}

// Needs a run in progress; code that may run outside one must ask RunInProgress instead.
ProgramRun& CurrentRun() {
  return *current_run;
}

ProgramRun* RunInProgress() {
  return current_run;
}

void Halt(int exit_code, const std::string& message) {
  throw ProgramEnd{exit_code, true, message};
}

void Abort(int exit_code, const std::string& message) {
  throw ProgramEnd{exit_code, false, message};
}

RunOutcome RunProgram(ProgramRun& run, const std::function<int()>& main) {
  ProgramRun* outer = current_run;
  current_run = &run;
  RunOutcome outcome;
  std::string message;
  bool exit_procs = true;
  try {
    outcome.exit_code = main();
  } catch (const ProgramEnd& end) {
    outcome.exit_code = end.exit_code;
    exit_procs = end.run_exit_procs;
    outcome.aborted = !end.run_exit_procs;
    message = end.message;
  }
  if (exit_procs) {
    run.set_exit_code(outcome.exit_code);
    run.RunExitProcs();
    // Read back because an exit procedure may have replaced the code.
    outcome.exit_code = run.exit_code();
  }
  if (!message.empty()) run.WriteError(message);
  run.machine().Present();
  current_run = outer;
  return outcome;
}

}  // namespace platform
