#pragma once
// A program run on a fresh machine built from machine settings (as SNX_MACHINE gives them),
// for the tests of the console and the graph library. Start() builds the machine and the
// run, Run() runs a body as the program; the run's state (console, graphics) lasts from one
// Run() to the next until the next Start().

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/run.h"

namespace rtl {

class MachineRunTest : public ::testing::Test {
 protected:
  void Start(const std::string& settings = "") {
    platform::MachineProfile profile;
    std::string error;
    ASSERT_TRUE(platform::ParseMachineProfile(settings, profile, error)) << error;
    machine_ = std::make_unique<platform::Machine>(profile, platform::ClockMode::kVirtual);
    run_ = std::make_unique<platform::ProgramRun>(*machine_, std::vector<std::string>{"TEST"});
  }
  void Run(const std::function<void()>& body) {
    if (!machine_) Start();
    platform::RunProgram(*run_, [&] {
      body();
      return 0;
    });
  }

  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<platform::ProgramRun> run_;
};

}  // namespace rtl
