#pragma once
// What display hardware the machine has: the adapter class, the monitors of the primary
// and secondary display, the SuperVGA chipset (a chain of probes through the video BIOS,
// its ROM at C000h and the VGA's registers) and a code for the video memory. Only the
// system information screen asks. The probes run in mode 13h; the text mode the console
// library last set comes back at the end.

#include <cstdint>
#include <string>

namespace viewers {

struct VideoFacts {
  std::string adapter = "None";  // "None", "EGA", "MCGA" or "VGA"
  std::string primary_monitor;
  std::string secondary_monitor;
  std::string chipset;  // empty when no probe recognised the card
  // 0 = 64k, 1 = 128k, 2 = 192k, 3 = 256k, 4 = 512k, 5 = 768k, 6 = 1M, 7 = 2M; written
  // only when an EGA-class adapter answers, otherwise left as the caller set it.
  uint8_t memory_code = 0;
};

void DetectVideo(VideoFacts& facts);

}  // namespace viewers
