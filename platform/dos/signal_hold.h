#pragma once
// Holding back the signals that end the host process while a program finishes a file that
// must not be left half done (the settings file's last step). While at least one
// EndSignalHold lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait; when the last one goes,
// a signal that came meanwhile takes its course (the terminal's handlers give the terminal
// back and the process ends by it). SIGKILL cannot wait: what a program writes this way is
// made so that a kill at any step loses nothing.

namespace platform {

class EndSignalHold {
 public:
  EndSignalHold();
  ~EndSignalHold();
  EndSignalHold(const EndSignalHold&) = delete;
  EndSignalHold& operator=(const EndSignalHold&) = delete;
};

}  // namespace platform
