#pragma once
// One run of a program on a machine: its command line, the state records of the modules
// it links (window stack, colours, engine state ...), its exit procedures and the way it
// ends. Code reaches the run in progress through CurrentRun(); the launcher or the test
// harness makes a fresh run for every program start, so no state survives from one run
// to the next.
//
// A program ends by returning from its main, or from anywhere through Halt (the DOS
// "terminate" service: exit procedures run, then the run is over) or Abort (the host ends
// the run at once, e.g. an exhausted input script). Both unwind to RunProgram and are the
// only non-local exits in the system.
//
// Runs nest: DOS's EXEC runs a child with RunProgram while the parent's run waits; the
// child is the current run until it ends, and a Halt ends only the child. The caller of a
// nested run passes an aborted outcome on (Dos::Exec ends the parent with Abort), so that
// an Abort ends the whole session.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

class ProgramRun {
 public:
  ProgramRun(Machine& machine, std::vector<std::string> args);
  ~ProgramRun();

  Machine& machine() const { return machine_; }
  // argv as the program sees it: args()[0] is the program's own path.
  const std::vector<std::string>& args() const { return args_; }

  // The run's record of type T, made on first use.
  template <class T>
  T& State() {
    size_t slot = detail::ComponentSlot<StateSlot<T>>();
    if (states_.size() <= slot) states_.resize(slot + 1);
    if (!states_[slot]) states_[slot] = std::make_unique<Holder<T>>();
    return static_cast<Holder<T>*>(states_[slot].get())->value;
  }

  // Exit procedures run once, in reverse order of registration, when the program ends.
  void AddExitProc(std::function<void()> proc) { exit_procs_.push_back(std::move(proc)); }
  void ClearExitProcs() { exit_procs_.clear(); }
  void RunExitProcs();
  // The code the program is ending with; exit procedures may read and change it.
  int exit_code() const { return exit_code_; }
  void set_exit_code(int code) { exit_code_ = code; }

  // What the run wrote to its standard error (also echoed to the host's unless captured).
  void WriteError(const std::string& line);
  void CaptureErrors(bool on) { capture_errors_ = on; }
  bool errors_captured() const { return capture_errors_; }
  const std::string& errors() const { return errors_; }

  // Standard output goes to a terminal that shows it as it comes (not redirected, not
  // captured): a command-line program may then keep a line of its own up to date.
  void SetOutputIsTerminal(bool on) { output_is_terminal_ = on; }
  bool output_is_terminal() const { return output_is_terminal_; }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder : HolderBase {
    T value{};
  };
  template <class T>
  struct StateSlot {};

  Machine& machine_;
  std::vector<std::string> args_;
  std::vector<std::unique_ptr<HolderBase>> states_;
  std::vector<std::function<void()>> exit_procs_;
  int exit_code_ = 0;
  bool capture_errors_ = false;
  bool output_is_terminal_ = false;
  std::string errors_;
};

ProgramRun& CurrentRun();
// The run in progress, or nullptr outside any (a device driven by a test alone).
ProgramRun* RunInProgress();
inline Machine& Pc() {
  return CurrentRun().machine();
}
template <class T>
T& RunState() {
  return CurrentRun().State<T>();
}

// Ends the program: exit procedures run, then `message` (when not empty) goes to
// standard error as one line, and the run's exit code is exit_code.
[[noreturn]] void Halt(int exit_code, const std::string& message = {});
// Ends the program at once, without exit procedures.
[[noreturn]] void Abort(int exit_code, const std::string& message);

struct RunOutcome {
  int exit_code = 0;
  bool aborted = false;
};

// Runs main as the program of `run` (making it the current run for the duration).
RunOutcome RunProgram(ProgramRun& run, const std::function<int()>& main);

}  // namespace platform
