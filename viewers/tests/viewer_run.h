#pragma once
// One viewer handler run on a fresh virtual PC after the start-up the engine gives it (the
// toolkit, the graphics drivers, the picture kit), with its file on drive C:, a caller's
// text screen to come back to, and a snapshot of the picture at every wait for a key.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/harness.h"
#include "platform/video/snapshot.h"

namespace viewers::test {

using Handler = std::function<uint16_t(std::string_view name)>;

// The caller's screen holds this on row 1.
inline constexpr std::string_view kCallerText = "caller's screen";

class ViewerRun {
 public:
  explicit ViewerRun(std::string_view profile = {});

  harness::TestRun& run() { return run_; }
  void WriteFile(std::string_view name, std::string_view bytes);
  // The host directory behind C:.
  const std::filesystem::path& dir() const { return drive_->dir.path(); }

  // The handler on name; each key is delivered after a short wait, so that the program waits
  // for every key and a snapshot is taken then. Returns the handler's result (-1 when the
  // run ended otherwise).
  int Run(const Handler& handler, std::string_view name, const std::vector<std::string>& keys);

  // The pictures seen at the waits for a key, each one that differs from the one before.
  const std::vector<platform::IndexedPicture>& shots() const { return shots_; }
  // The text screen is the caller's again, in mode 3.
  bool CallerScreenBack();

 private:
  harness::TestRun run_;
  harness::TempDrive* drive_ = nullptr;
  std::vector<platform::IndexedPicture> shots_;
};

// n times key.
std::vector<std::string> Repeat(const std::string& key, int n);
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts);

}  // namespace viewers::test
