#pragma once
// SETUP, the installer: welcome, an earlier installation, the directory and its free
// space, the components, disk 1 and disk 2, the language, the AUTOEXEC.BAT additions and
// the closing box. Always ends with exit code 0; Esc, N and a failed copy end through
// "Installation aborted.", Ctrl-Break through "Ctrl-Break pressed. Installation aborted.".

namespace setup {

// The free bytes at or below which the space warning shows.
constexpr long long kSpaceNeeded = 2'600'000;

int SetupMain();

}  // namespace setup
