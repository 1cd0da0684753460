// The output-device catalogue: numbering along the list, selection, name search.
#include "sound/output_devices.h"

#include <gtest/gtest.h>

namespace sound {
namespace {

// GoogleTest builds a new fixture for each test, so a selection made in one test never reaches the
// next.
struct Catalogue : ::testing::Test {
  Catalogue() { RegisterDevices(list); }
  OutputDeviceState list;
};

TEST_F(Catalogue, NumbersNamesAndBufferedFlags) {
  struct Row {
    int number;
    const char* name;
    uint8_t buffered;
  };
  const Row rows[] = {
      {1, "PC Speaker", 0},         {2, "Adlib", 0},           {3, "Covox Mono", 0},
      {4, "Covox Stereo", 0},       {5, "SoundBlaster", 0},    {6, "SoundBlaster Pro", 1},
      {7, "Covox+SoundBlaster", 0}, {8, "Raw Sample File", 0},
  };
  ASSERT_EQ(DeviceCount(list), 8);
  for (const Row& row : rows) {
    const OutputDevice* device = DeviceByNumber(list, row.number);
    // Stops the test here on a missing number, since the next lines dereference the pointer.
    ASSERT_NE(device, nullptr) << row.number;
    EXPECT_EQ(device->name, row.name) << row.number;
    EXPECT_EQ(device->buffered, row.buffered) << row.name;
  }
  // Numbers run from 1 to the count; either side of that range gives null.
  EXPECT_EQ(DeviceByNumber(list, 0), nullptr);
  EXPECT_EQ(DeviceByNumber(list, 9), nullptr);
}

TEST_F(Catalogue, FirstDeviceAddedIsCurrent) {
  ASSERT_NE(CurrentDevice(list), nullptr);
  // Registration leaves number 8 current, the far end of the numbering, not number 1.
  EXPECT_EQ(CurrentDevice(list)->name, "Raw Sample File");
  // Selecting null must leave the current choice as it was.
  SelectDevice(list, nullptr);
  EXPECT_EQ(CurrentDevice(list)->name, "Raw Sample File");
  SelectDevice(list, DeviceByNumber(list, 2));
  EXPECT_EQ(CurrentDevice(list)->name, "Adlib");
}

TEST_F(Catalogue, FindDeviceTakesTheFirstPrefixMatchInUpperCase) {
  struct Case {
    const char* search;
    int number;  // 0: none
  };
  // Several names can share a prefix and the lowest number wins: "covox" fits 3, 4 and 7 and gives
  // 3. The empty search is a prefix of every name, so it gives 1.
  const Case cases[] = {
      {"soundblaster", 5},
      {"SOUNDBLASTER P", 6},
      {"covox", 3},
      {"Covox+", 7},
      {"", 1},
      {"PC Speaker and more", 0},  // longer than every name
      {"Gravis", 0},
  };
  for (const Case& c : cases) {
    const OutputDevice* found = FindDevice(list, c.search);
    EXPECT_EQ(found, c.number ? DeviceByNumber(list, c.number) : nullptr) << c.search;
  }
}

TEST(CatalogueDefaults, PortsStartAtTheirDefaults) {
  // Left without RegisterDevices, so the list is empty: no current device and a count of 0.
  const OutputDeviceState list;
  EXPECT_EQ(list.covox_port, 0x378);
  EXPECT_EQ(list.covox_left_port, 0x378);
  EXPECT_EQ(list.covox_right_port, 0x378);
  EXPECT_EQ(list.sb_port, 0xFFFF);
  EXPECT_EQ(list.sb_irq, 7);
  EXPECT_EQ(list.sb_dma, 1);
  EXPECT_EQ(CurrentDevice(list), nullptr);
  EXPECT_EQ(DeviceCount(list), 0);
}

}  // namespace
}  // namespace sound
