#pragma once
// The player's input configuration, ".\SAVEGAME\inputcfg.dat" (5042 bytes, little-endian): the
// device and axis-slot counts it was saved with, the 18 axis mappings, the mouse
// sensitivities and the force-feedback settings. And "DeviceDefaults.txt" in the working
// folder: the axis mapping to give each controller model, by its product GUID, when it is
// configured automatically.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "core/types.h"
#include "input/axis_mapping.h"

namespace input_config {

constexpr size_t kFileBytes = 5042;
constexpr const char* kConfigPath = "SAVEGAME\\inputcfg.dat";
constexpr const char* kDefaultsPath = "DeviceDefaults.txt";
constexpr SLong kDefaultSensitivity = 20;
constexpr SLong kDefaultStrength = 10000;
constexpr int kStrengths = 4;
// Longest line of the defaults file that is read; the rest of a longer line is dropped.
constexpr size_t kMaxLineChars = 259;

struct Record {
  SLong deviceCount = 0;
  SLong axisSlotCount = 0;
  std::array<AxisMapping, axis_mapping::kAxisUses> mappings{};
  std::array<SLong, 3> sensitivity{kDefaultSensitivity, kDefaultSensitivity, kDefaultSensitivity};
  UByte stored = 0;
  UByte forceFeedback = 0;
  std::array<SLong, kStrengths> strengths{kDefaultStrength, kDefaultStrength, kDefaultStrength,
                                          kDefaultStrength};
};

// The record of a file's bytes; nothing unless exactly kFileBytes.
std::optional<Record> Parse(std::span<const UByte> bytes);
std::array<UByte, kFileBytes> Bytes(const Record& record);
// The checks of the record alone: each mapping's fields, sensitivities at least 1, strengths
// not negative (the device and slot checks need the live devices).
bool RecordValid(const Record& record);

// The configuration that automatic configuration gives a machine without controllers (the
// keyboard's: no flight axis, the mouse on the view and the gunner), as a new installation
// ships it.
Record KeyboardAndMouseRecord(bool mouseWheel);

// What "DeviceDefaults.txt" says about one controller model.
struct DeviceDefaults {
  bool found = false;
  // The physical axis object of in-game axes 0-15, -1 for none.
  std::array<SLong, axis_mapping::kMappedUses> axes{-1, -1, -1, -1, -1, -1, -1, -1,
                                                    -1, -1, -1, -1, -1, -1, -1, -1};
};

// "X" 0 ... "SLIDER1" 7, anything else -1 (case matters).
SLong ParseAxisName(const std::string& text);
// The defaults of a GUID ("{...}" as the device layer writes it) from the file's text.
DeviceDefaults ParseDeviceDefaults(std::string_view text, const std::string& guid);
// The file's header lines, which a missing file is created with.
std::string DeviceDefaultsHeader();
// Reads the file in the working folder; a missing one is created with the header and gives
// nothing found.
DeviceDefaults ReadDeviceDefaults(const std::string& guid);
bool WriteDeviceDefaultsHeader();

}  // namespace input_config
