#pragma once
// The catalogue of digital output devices: a numbered list of eight records, each with a
// detection routine and the entry points of its output method, the port settings they use
// and the current-device selection.
//
// The list is singly linked, newest first, and numbered from 1 along the links. The
// devices are added in reverse order (RegisterDevices), so the list reads PC Speaker (1),
// Adlib (2), Covox Mono (3), Covox Stereo (4), SoundBlaster (5), SoundBlaster Pro (6),
// Covox+SoundBlaster (7), Raw Sample File (8). The first device added becomes current,
// so until something else is selected the current device is "Raw Sample File".
//
// Everything is state of the program run (DeviceList()): each run builds its own list.
// The configuration file carries the port variables from one run to the next.
//
// Entry points are plain function pointers; a record whose output method has not been
// built leaves them empty, and nothing calls an empty one.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sound/sound_blaster.h"

namespace sound {

struct OutputDevice {
  static constexpr std::size_t kMaxName = 30;

  std::string name;      // at most kMaxName characters
  uint8_t buffered = 0;  // 1: plays from a DMA ring (timer at tick rate); 0: one sample per tick

  // Entry points, in the order of the record.
  bool (*detect)() = nullptr;
  void (*start)(uint16_t rate_hz) = nullptr;
  void (*change_rate)(uint16_t rate_hz) = nullptr;
  uint16_t (*nearest_rate)(uint16_t rate_hz) = nullptr;
  void (*sample_interrupt)() = nullptr;  // installed on the timer interrupt; may be absent
  bool (*poll)() = nullptr;              // false once the source has run dry
  void (*stop)() = nullptr;

  OutputDevice* next = nullptr;
};

// Default port of a parallel-port converter (LPT1).
constexpr uint16_t kDefaultCovoxPort = 0x378;
// SbPort value meaning "not set: search the usual bases".
constexpr uint16_t kSbPortSearch = 0xFFFF;

// The catalogue of one run.
struct OutputDeviceState {
  // Owns the records; the list order is given by head and the next links.
  std::vector<std::unique_ptr<OutputDevice>> records;
  OutputDevice* head = nullptr;
  uint8_t device_count = 0;
  OutputDevice* current = nullptr;

  // Port and card settings. CovoxL= of the configuration sets covox_port and
  // covox_left_port, CovoxR= covox_right_port, SBPort=/SBIrq=/SBDMA= the card's.
  uint16_t covox_port = kDefaultCovoxPort;
  uint16_t covox_left_port = kDefaultCovoxPort;
  uint16_t covox_right_port = kDefaultCovoxPort;
  uint16_t sb_port = kSbPortSearch;
  uint16_t sb_irq = 7;
  uint16_t sb_dma = 1;
  uint16_t dsp_timeout = 5000;  // polling limit of DSP reads and writes
  uint8_t high_speed_allowed = 1;

  // True while an output method plays; SelectDevice then restarts output on the new device.
  bool output_running = false;

  // What detection found out about the card.
  SoundBlasterState sb;
};

// The catalogue of the current run.
OutputDeviceState& DeviceList();

// Builds the eight records and adds them (once per run, at start-up).
void RegisterDevices(OutputDeviceState& list);
void RegisterDevices();

// Links the record at the head, selects it when nothing is current, counts it.
OutputDevice* AddDevice(OutputDeviceState& list, std::unique_ptr<OutputDevice> record);
// The n-th record from the head (n from 1), or nullptr when the list is shorter.
OutputDevice* DeviceByNumber(const OutputDeviceState& list, int n);
// The first record whose name begins with name (cut to 30 characters), compared in upper
// case; a record name shorter than the search text never matches. nullptr when none does.
OutputDevice* FindDevice(const OutputDeviceState& list, std::string_view name);
// Makes the record current (nothing for nullptr).
void SelectDevice(OutputDeviceState& list, OutputDevice* record);

uint8_t DeviceCount(const OutputDeviceState& list);
OutputDevice* CurrentDevice(const OutputDeviceState& list);

}  // namespace sound
