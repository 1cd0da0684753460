#pragma once
// What the virtual PC is made of, as the SNX_MACHINE setting describes it: a list of
// key=value pairs separated by ';'. Unnamed keys keep their defaults.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class VideoAdapter { kVga, kMcga, kEga, kCga, kMda, kNone };
enum class CpuType { k8086, k286, k386, k486 };
enum class FpuType { kNone, k8087, k287, k387 };
enum class SoundCardType { kNone, kSb, kSbPro, kSb16 };

struct SoundCardProfile {
  SoundCardType type = SoundCardType::kSb16;
  uint16_t port = 0x220;
  uint8_t irq = 5;
  uint8_t dma = 1;
  uint8_t high_dma = 5;  // SB16 only
};

struct MachineProfile {
  VideoAdapter video = VideoAdapter::kVga;
  std::string chipset = "vesa";  // "none", "vesa" or a chipset the video detection knows
  uint32_t vram_kb = 1024;
  int rows = 25;
  bool mouse = true;
  CpuType cpu = CpuType::k486;
  uint32_t mhz = 66;
  FpuType fpu = FpuType::k387;
  uint8_t dos_major = 6;
  uint8_t dos_minor = 22;
  uint32_t conv_kb = 640;
  uint32_t ems_kb = 4096;
  uint32_t xms_kb = 65535;
  bool qemm = false;
  uint8_t qemm_major = 0;
  uint8_t qemm_minor = 0;
  int floppies = 1;
  SoundCardProfile sound;
  std::vector<uint16_t> lpt = {0x378};
};

// The SuperVGA chipsets the machine can model, by their profile names.
const std::vector<std::string_view>& KnownChipsets();

// Parses an SNX_MACHINE value over the defaults. On a bad value returns false and puts a
// one-line explanation (naming the key and what was expected) into error; the caller puts
// the variable's name in front.
bool ParseMachineProfile(std::string_view text, MachineProfile& profile, std::string& error);

}  // namespace platform
