#pragma once
// The settings carried between runs by SONAXS.CFG: the defaults from program start, the
// file's values after ReadConfig, and whatever the run's dialog changes. One record for the
// whole run, never reloaded.
//
// The port settings of the file (CovoxL, CovoxR, SBPort, SBIrq, SBDMA) are not kept here:
// they are the port variables of the output-device catalogue (sound::OutputDeviceState),
// which the configuration reads into and writes from, so that the devices, the dialogs and
// the file share one copy.

#include <array>
#include <cstdint>
#include <string>

#include "sound/panning_panel.h"

namespace engine {

constexpr std::size_t kMaxDeviceName = 30;
constexpr std::size_t kMaxImageName = 69;
constexpr std::size_t kMaxMidiProg = 11;
constexpr std::size_t kMaxLzModFilter = 3;
using sound::kPanningChannels;
constexpr int kMidiValues = 11;

// Names of the SXMode values 0 to 6 are message lines 155 to 161.
enum class PlayingMode : uint8_t {
  kClassic = 0,
  kClassicGraph = 1,
  kAdvanced = 2,
  kAutomatic = 3,
  kDmp = 4,
  kDmp32 = 5,
  kEditing = 6,
};

struct PlayerSettings {
  std::string device = "PC Speaker";  // name as in the output-device list
  uint16_t device_index = 1;          // derived from device when the file is read
  uint16_t c_freq = 16000;            // mixing rate, Hz, playing modes 0, 1 and 3
  uint16_t a_freq = 22000;            // mixing rate, Hz, modes 2, 4, 5 and the sample player
  uint8_t volume = 64;
  uint16_t fade_speed = 40;
  bool loop = false;
  bool mono_mode = false;
  bool spatial_sound = false;
  bool low_quality = true;  // "Save Memory Space for Mods"
  uint8_t channels = 0;     // 0 = automatic, at most 32
  bool panning = false;     // user panning on
  // Channels 1 to 16, -63 (left) to 63 (right), as the panning panel edits them.
  sound::PanningValues panning_values = {-63, 63, -63, 63, -63, 63, -63, 63,
                                         -63, 63, -63, 63, -63, 63, -63, 63};
  uint8_t sx_mode = 0;  // PlayingMode
  std::string image;    // full path of the players' picture (a ".PIC" file)
  std::string midi_prog = "Midi Master";
  // FM Device, Volume Response, 4op Voices, LFO Effects, Drum Channel, Patch Quality, Timer,
  // Music Volume, WDS Adjust, Voices, Default Patch (message lines 210 to 220).
  std::array<uint8_t, kMidiValues> midi = {2, 1, 0, 0, 10, 0, 0, 50, 2, 11, 0};
  std::string lz_mod_filter;  // three-character LZMOD filter code
};

}  // namespace engine
