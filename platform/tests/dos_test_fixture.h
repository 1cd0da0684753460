#pragma once
// A machine whose drive C: is a fresh host directory, for the DOS layer's tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/testing/temp_dir.h"

namespace platform {

class DosTest : public ::testing::Test {
 protected:
  DosTest() : machine_(MachineProfile{}, ClockMode::kVirtual), dos_(machine_.Get<Dos>()) {
    dos_.MapDrive('C', dir_.path());
    dos_.ChangeDir("C:\\");
  }

  // Opens, checking that it works.
  uint16_t OpenOk(std::string_view name, AccessMode mode = AccessMode::kRead) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_.Open(name, mode, handle), DosError::kNone) << name;
    return handle;
  }
  std::string ReadAll(uint16_t handle) {
    std::string out(4096, '\0');
    uint32_t count = 0;
    dos_.Read(handle, std::span(reinterpret_cast<uint8_t*>(out.data()), out.size()), count);
    out.resize(count);
    return out;
  }
  uint32_t WriteText(uint16_t handle, std::string_view text) {
    uint32_t count = 0;
    EXPECT_EQ(
        dos_.Write(handle, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                   count),
        DosError::kNone);
    return count;
  }
  // The names a search finds, separated by blanks; the error that ended it in last_error.
  std::string Find(std::string_view pattern, uint8_t mask) {
    std::string names;
    FindData find;
    last_error = dos_.FindFirst(pattern, mask, find);
    while (last_error == DosError::kNone) {
      names += (names.empty() ? "" : " ") + find.name;
      last_error = dos_.FindNext(find);
    }
    return names;
  }

  testing::TempDir dir_;  // first, so that it outlives the machine's open files
  Machine machine_;
  Dos& dos_;
  DosError last_error = DosError::kNone;
};

}  // namespace platform
