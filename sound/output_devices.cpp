// The output-device catalogue: the eight records, their registration and selection.
#include "sound/output_devices.h"

#include "common/text.h"
#include "platform/machine/run.h"
#include "sound/sample_output.h"

namespace sound {

namespace {

// The pieces that the composite device names are built from.
constexpr std::string_view kCovox = "Covox";
// The leading space is part of the piece, since the names are joined without a separator.
constexpr std::string_view kMono = " Mono";
constexpr std::string_view kStereo = " Stereo";
constexpr std::string_view kPlus = "+";
constexpr std::string_view kSoundBlaster = "SoundBlaster";
constexpr std::string_view kPro = " Pro";

struct DeviceEntry {
  std::string name;
  uint8_t buffered;
};

// In the order of adding: the last one added is number 1.
std::vector<DeviceEntry> DeviceEntries() {
  const std::string covox(kCovox);
  const std::string blaster(kSoundBlaster);
  return {
      {"Raw Sample File", 0},
      {covox + std::string(kPlus) + blaster, 0},
      {blaster + std::string(kPro), 1},
      {blaster, 0},
      {covox + std::string(kStereo), 0},
      {covox + std::string(kMono), 0},
      {"Adlib", 0},
      {"PC Speaker", 0},
  };
}

}  // namespace

OutputDeviceState& DeviceList() {
  return platform::RunState<OutputDeviceState>();
}

// Numbers are handed out downwards because AddDevice puts each record at the head: with an empty
// list to start from, "Raw Sample File" gets 8 and "PC Speaker" 1, the same numbers by which
// DeviceByNumber finds them.
void RegisterDevices(OutputDeviceState& list) {
  const std::vector<DeviceEntry> entries = DeviceEntries();
  int number = static_cast<int>(entries.size());
  for (const DeviceEntry& entry : entries) {
    auto record = std::make_unique<OutputDevice>();
    record->name = common::Cut(entry.name, OutputDevice::kMaxName);
    record->buffered = entry.buffered;
    AttachOutputMethods(*record, number--);
    AddDevice(list, std::move(record));
  }
}

void RegisterDevices() {
  RegisterDevices(DeviceList());
}

// The list owns the record through its records, while head, next and current are plain pointers.
// They stay valid when the vector grows, as only the owning pointers move. The first record added
// while no device is current becomes the current one.
OutputDevice* AddDevice(OutputDeviceState& list, std::unique_ptr<OutputDevice> record) {
  OutputDevice* added = record.get();
  added->next = list.head;
  list.head = added;
  list.records.push_back(std::move(record));
  if (list.current == nullptr) SelectDevice(list, added);
  ++list.device_count;
  return added;
}

// Counts from 1 at the head; a number below 1 or past the end gives null.
OutputDevice* DeviceByNumber(const OutputDeviceState& list, int n) {
  if (n < 1) return nullptr;
  OutputDevice* device = list.head;
  for (int i = 1; i < n && device != nullptr; ++i) device = device->next;
  return device;
}

// Matches the start of a name without regard to case, and the device nearest the head wins. After
// RegisterDevices on an empty list, "covox" finds "Covox Mono", number 3, before the other two. An
// empty name matches the first device.
OutputDevice* FindDevice(const OutputDeviceState& list, std::string_view name) {
  const std::string wanted = common::UpperCase(common::Cut(name, OutputDevice::kMaxName));
  for (OutputDevice* device = list.head; device != nullptr; device = device->next) {
    if (device->name.size() < wanted.size()) continue;
    if (common::UpperCase(device->name.substr(0, wanted.size())) == wanted) return device;
  }
  return nullptr;
}

void SelectDevice(OutputDeviceState& list, OutputDevice* record) {
  if (record == nullptr) return;
  if (!list.output_running) {
    list.current = record;
    return;
  }
  // Running output is stopped while the old device is still current and started again only once
  // the new one has taken its place.
  StopOutput();
  list.current = record;
  StartOutput();
}

uint8_t DeviceCount(const OutputDeviceState& list) {
  return list.device_count;
}

OutputDevice* CurrentDevice(const OutputDeviceState& list) {
  return list.current;
}

}  // namespace sound
