/*
 * Boots a virtual PC with a full text screen in place, runs one handler on it under a scripted
 * keyboard and collects what it drew. The constructor installs an idle hook that adds to shots_
 * while Run is driving the machine, so tests call Run first and read the shots and the screen
 * afterwards.
 */
#include "viewers/tests/viewer_run.h"

#include "platform/video/screen_file.h"
#include "toolkit/toolkit.h"
#include "viewers/graphics_mode.h"
#include "viewers/picture_kit.h"

namespace viewers::test {

namespace {

// The palette counts as well as the pixels, so a fade over unchanged pixels yields new shots.
bool SamePicture(const platform::IndexedPicture& a, const platform::IndexedPicture& b) {
  if (a.mode != b.mode || a.colors != b.colors) return false;
  for (size_t i = 0; i < a.dac.size(); ++i) {
    if (a.dac[i].r != b.dac[i].r || a.dac[i].g != b.dac[i].g || a.dac[i].b != b.dac[i].b) {
      return false;
    }
  }
  return true;
}

}  // namespace

ViewerRun::ViewerRun(std::string_view profile) : run_(profile) {
  drive_ = &run_.AddDrive('C');
  platform::ScreenFile screen;
  screen.chars.assign(80 * 25, ' ');
  screen.attrs.assign(80 * 25, 0x07);
  std::copy(kCallerText.begin(), kCallerText.end(), screen.chars.begin());
  run_.SetScreen(screen);
  // The hook captures this, so the object must stay at its address while the machine can idle.
  // Only the last shot is compared: pictures A, B, A give three shots.
  run_.machine().SetIdleHook([this] {
    platform::IndexedPicture picture;
    if (!platform::SnapshotIndexed(run_.machine(), picture)) return;
    if (!shots_.empty() && SamePicture(shots_.back(), picture)) return;
    shots_.push_back(std::move(picture));
  });
}

void ViewerRun::WriteFile(std::string_view name, std::string_view bytes) {
  drive_->dir.WriteFile(name, bytes);
}

int ViewerRun::Run(const Handler& handler, std::string_view name,
                   const std::vector<std::string>& keys) {
  // The first wait outlasts the loading and the ready tones: the first key is waited for
  // too.
  std::string script = "wait:400 ";
  for (const std::string& key : keys) script += key + " wait:1 ";
  if (!run_.SetKeys(script)) return -1;
  // Stays -1 unless the handler returns, as when the run ends inside it.
  int result = -1;
  std::string file(name);
  run_.Run([&] {
    toolkit::InitToolkit();
    ResetGraphicsState();
    RegisterGraphicsDrivers();
    StartPictureKit();
    result = handler(file);
    ReleasePictureKit();
    return 0;
  });
  return result;
}

bool ViewerRun::CallerScreenBack() {
  platform::ScreenFile screen = run_.Screen();
  return screen.mode == 3 && run_.Text(1).starts_with(kCallerText);
}

std::vector<std::string> Repeat(const std::string& key, int n) {
  return std::vector<std::string>(static_cast<size_t>(n), key);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace viewers::test
