#pragma once
// A program run on a machine whose drive C: is a fresh host directory, for the tests of
// the run time's system unit. Run() runs a body as the program's main.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/testing/temp_dir.h"

namespace rtl {

class SystemTest : public ::testing::Test {
 protected:
  SystemTest() : machine_(platform::MachineProfile{}, platform::ClockMode::kVirtual) {
    dos().MapDrive('C', dir_.path());
    dos().ChangeDir("C:\\");
  }

  platform::Dos& dos() { return machine_.Get<platform::Dos>(); }

  // Runs body as a program started with args; errors() holds its standard error.
  platform::RunOutcome Run(const std::function<void()>& body,
                           std::vector<std::string> args = {"C:\\PROG.EXE"}) {
    run_ = std::make_unique<platform::ProgramRun>(machine_, std::move(args));
    run_->CaptureErrors(true);
    return platform::RunProgram(*run_, [&] {
      body();
      return 0;
    });
  }
  const std::string& errors() const { return run_->errors(); }

  platform::testing::TempDir dir_;
  platform::Machine machine_;
  std::unique_ptr<platform::ProgramRun> run_;
};

}  // namespace rtl
