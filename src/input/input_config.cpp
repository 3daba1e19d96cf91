/*
 * Converts the player's axis mappings, sensitivities and force-feedback settings to a fixed-size
 * little-endian image and back, and rebuilds the mappings for a chosen device. Parse and Bytes
 * share one set of offsets, and the Analogue methods carry a Record between them and the live
 * object. A saved image is taken only if its size and its device and slot counts agree with the
 * present ones, so the device and slot lists must be filled before loading or configuring.
 * Automatic configuration follows the defaults text when it names the device's model, otherwise a
 * small built-in layout, and ends by saving.
 */
#include "input/input_config.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "input/analogue.h"
#include "platform/input/input_devices.h"
#include "platform/os/paths.h"

namespace input_config {

namespace {

// Each offset builds on the one before, after two 4-byte counts. With 18 mappings the assertion
// holds only at 278 bytes each: the mappings end at 5012, the sensitivities at 5024, the two flag
// bytes at 5026 and the four strengths at 5042.
constexpr size_t kMappingsAt = 8;
constexpr size_t kSensitivityAt = kMappingsAt + axis_mapping::kAxisUses * AxisMapping::kBytes;
constexpr size_t kStoredAt = kSensitivityAt + 12;
constexpr size_t kForceFeedbackAt = kStoredAt + 1;
constexpr size_t kStrengthsAt = kForceFeedbackAt + 1;
static_assert(kStrengthsAt + 4 * kStrengths == kFileBytes);

// Shifting puts the low byte first whatever the machine's own byte order: 10000 (0x2710) is stored
// as 10 27 00 00.
void PutConfigLong(UByte* out, SLong v) {
  const auto u = static_cast<ULong>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UByte>(u >> (8 * i));
}

// The bits are gathered unsigned, because a byte of 0x80 or more shifted to the top would not fit
// a signed value.
SLong GetConfigLong(const UByte* in) {
  ULong u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<ULong>(in[i]) << (8 * i);
  return static_cast<SLong>(u);
}

// Every line begins with '#', so the reader skips them all and a freshly created file gives
// nothing found. The two neighbouring literals without a comma between them form one line.
constexpr const char* kHeaderLines[] = {
    "# Default Device Axis Mapping File",
    "# Syntax:",
    "#   '#' - this marks a comment line (duh). These lines are not evaluated by this parser.",
    "#   'GUID = {...}' - this line marks the beginning of a new device configuration",
    "#",
    "#   Now you may map physical axis to in-game axis.. the format is 'in_game=physical, where",
    "#   'physical' may be 'X Y Z RX RY RZ SLIDER0 SLIDER1' and in_game may be",
    "#   'AU_PITCH, AU_ROLL, AU_YAW, AU_THROTTLE, AU_THROTTLE2, AU_PROPPITCH, AU_PROPPITCH2, "
    "AU_VIEW_X, AU_VIEW_Y,",
    "#    AU_GUNNER_X, AU_GUNNER_Y, AU_VIEW_ZOOM, AU_VIEW_FOV'",
    "#   You can map more than one in-game axis to one physical axis",
    "#",
};

// The result is a view into the caller's text and must not outlive it. Counting '\r' as a blank
// lets files with CRLF line ends read the same.
std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// Once the size is right, every fixed offset lies inside the span. The values themselves are not
// judged here; RecordValid and Analogue::Validate do that afterwards.
std::optional<Record> Parse(std::span<const UByte> bytes) {
  if (bytes.size() != kFileBytes) return std::nullopt;
  const UByte* p = bytes.data();
  Record r;
  r.deviceCount = GetConfigLong(p);
  r.axisSlotCount = GetConfigLong(p + 4);
  for (size_t i = 0; i < r.mappings.size(); ++i) {
    r.mappings[i].Read(p + kMappingsAt + i * AxisMapping::kBytes);
  }
  for (size_t i = 0; i < r.sensitivity.size(); ++i) {
    r.sensitivity[i] = GetConfigLong(p + kSensitivityAt + 4 * i);
  }
  r.stored = p[kStoredAt];
  r.forceFeedback = p[kForceFeedbackAt];
  for (size_t i = 0; i < r.strengths.size(); ++i) {
    r.strengths[i] = GetConfigLong(p + kStrengthsAt + 4 * i);
  }
  return r;
}

// The mirror of Parse: a field added to one must be added to the other, and to the offsets and
// kFileBytes.
std::array<UByte, kFileBytes> Bytes(const Record& r) {
  std::array<UByte, kFileBytes> out{};
  UByte* p = out.data();
  PutConfigLong(p, r.deviceCount);
  PutConfigLong(p + 4, r.axisSlotCount);
  for (size_t i = 0; i < r.mappings.size(); ++i) {
    r.mappings[i].Write(p + kMappingsAt + i * AxisMapping::kBytes);
  }
  for (size_t i = 0; i < r.sensitivity.size(); ++i) {
    PutConfigLong(p + kSensitivityAt + 4 * i, r.sensitivity[i]);
  }
  p[kStoredAt] = r.stored;
  p[kForceFeedbackAt] = r.forceFeedback;
  for (size_t i = 0; i < r.strengths.size(); ++i) {
    PutConfigLong(p + kStrengthsAt + 4 * i, r.strengths[i]);
  }
  return out;
}

// The two counts and the two flag bytes are not looked at. A strength of 0 passes, but a
// sensitivity of 0 does not.
bool RecordValid(const Record& r) {
  for (const AxisMapping& m : r.mappings) {
    if (!m.FieldsValid()) return false;
  }
  for (SLong s : r.sensitivity) {
    if (s < 1) return false;
  }
  for (SLong s : r.strengths) {
    if (s < 0) return false;
  }
  return true;
}

// Gives from constants what ConfigureDevice works out from live slots, so the dead zones,
// smoothing and inversion in the two must be changed together.
Record KeyboardAndMouseRecord(bool mouseWheel) {
  Record r;
  r.deviceCount = 2;
  r.axisSlotCount = mouseWheel ? 4 : 3;
  for (AxisMapping& m : r.mappings) {
    m.deadZone = 0;
    m.saturation = 0;
    m.SetName("Keyboard");
  }
  // These three get a dead zone and smoothing although no physical axis is mapped to them, just as
  // ConfigureDevice sets them whatever it has mapped.
  for (int use : {AU_PITCH, AU_ROLL, AU_YAW}) {
    r.mappings[static_cast<size_t>(use)].deadZone = axis_mapping::kDefaultDeadZone;
    r.mappings[static_cast<size_t>(use)].smoothing = 4;
  }
  const auto mouseSlot = [](SLong axis, const char* name) {
    AxisMapping m;
    m.device = axis_mapping::kMouseSlot;
    m.axis = axis;
    m.SetName(name);
    return m;
  };
  const AxisMapping x = mouseSlot(0, "Mouse: X Axis");
  const AxisMapping y = mouseSlot(1, "Mouse: Y Axis");
  r.mappings[AU_VIEW_X] = r.mappings[AU_GUNNER_X] = x;
  r.mappings[AU_VIEW_Y] = r.mappings[AU_GUNNER_Y] = y;
  // Must follow the assignment above, which copies the whole mapping and would clear the flag. The
  // gunner's axis stays uninverted.
  r.mappings[AU_VIEW_Y].inverted = 1;
  if (mouseWheel) r.mappings[AU_VIEW_ZOOM] = mouseSlot(axis_mapping::kAxisSlider0, "Mouse: Wheel");
  return r;
}

SLong ParseAxisName(const std::string& text) {
  for (SLong axis = 0; axis < axis_mapping::kAxesPerDevice; ++axis) {
    if (text == axis_mapping::AxisObjectName(axis)) return axis;
  }
  return axis_mapping::kNoAxis;
}

namespace {

// The reading of the file one line at a time; Line is false once the section has ended.
class DefaultsReader {
 public:
  explicit DefaultsReader(const std::string& guid) : guid_(guid) {}

  // A single flag drives the reading: until the wanted GUID line has come, other lines are passed
  // over; after it, a line such as "AU_ROLL = X" stores 0 for that in-game axis.
  bool Line(std::string_view line) {
    // The rest of an over-long line is dropped, never read as a line of its own.
    if (line.size() > kMaxLineChars) line = line.substr(0, kMaxLineChars);
    line = TrimBlanks(line);
    if (line.empty() || line.front() == '#') return true;
    // Without '=' the whole line becomes the key and the value stays empty. That case is kept
    // apart because npos + 1 wraps to 0 and would make the whole line the value too.
    const size_t eq = line.find('=');
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(eq + 1));
    if (key == "GUID") {
      // Any GUID line ends the section, so a second section of the same model is never read.
      if (active_) return false;
      // The comparison is exact, so braces and letter case must agree with the text the caller
      // passes.
      if (value == guid_) active_ = true;
      return true;
    }
    if (!active_) return true;
    // An unknown key is ignored. When a key is repeated the last line wins, and an unknown axis
    // name stores kNoAxis.
    for (int use = 0; use <= AU_VIEW_FOV; ++use) {
      if (key == axis_mapping::AxisUseName(use)) {
        result_.axes[static_cast<size_t>(use)] = ParseAxisName(std::string(value));
        break;
      }
    }
    return true;
  }

  // A section counts as found once its GUID line is seen, even if no axis line follows.
  DeviceDefaults Result() const {
    DeviceDefaults result = result_;
    result.found = active_;
    return result;
  }

 private:
  // A reference, not a copy: the caller's string must outlive the reader.
  const std::string& guid_;
  bool active_ = false;
  DeviceDefaults result_;
};

}  // namespace

DeviceDefaults ParseDeviceDefaults(std::string_view text, const std::string& guid) {
  DefaultsReader reader(guid);
  while (!text.empty()) {
    // A last line without a newline is still read: find gives npos, substr takes the rest and the
    // emptied text ends the loop.
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!reader.Line(line)) break;
  }
  return reader.Result();
}

std::string DeviceDefaultsHeader() {
  std::string text;
  for (const char* line : kHeaderLines) {
    text += line;
    text += '\n';
  }
  return text;
}

// Mode "w" empties a file that already exists, so its device sections would be lost.
bool WriteDeviceDefaultsHeader() {
  const std::string path = platform::os::ResolveDataPath(kDefaultsPath);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const std::string text = DeviceDefaultsHeader();
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered data may only reach the disk then.
  return std::fclose(f) == 0 && written;
}

// Gives the same answer as ParseDeviceDefaults would on the whole text. Whether the header could
// be written makes no difference to the result.
DeviceDefaults ReadDeviceDefaults(const std::string& guid) {
  const std::string path = platform::os::ResolveDataPath(kDefaultsPath);
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    WriteDeviceDefaultsHeader();
    return DeviceDefaults{};
  }
  // Line by line, each kept to its first characters: a file of any size reads in fixed memory.
  DefaultsReader reader(guid);
  std::string line;
  char buffer[4096];
  size_t n = 0;
  bool reading = true;
  while (reading && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (size_t i = 0; i < n && reading; ++i) {
      if (buffer[i] == '\n') {
        reading = reader.Line(line);
        line.clear();
      } else if (line.size() <= kMaxLineChars) {
        // Up to 260 characters gather here, one more than kMaxLineChars, and Line cuts off the
        // extra one.
        line += buffer[i];
      }
    }
  }
  // Takes in a last line that has no newline, unless the section has already ended.
  if (reading && !line.empty()) reader.Line(line);
  std::fclose(f);
  return reader.Result();
}

}  // namespace input_config

// The input object's configuration -------------------------------------------------------------

input_config::Record Analogue::ConfigRecord() const {
  input_config::Record r;
  r.deviceCount = deviceCount_;
  r.axisSlotCount = axisSlotCount_;
  r.mappings = mappings_;
  r.sensitivity = sensitivity_;
  r.stored = stored_;
  r.forceFeedback = forceFeedback_;
  r.strengths = strengths_;
  return r;
}

// The counts are left alone: they describe the devices present now, and LoadInputConfig has
// already compared them with the record's.
void Analogue::SetFromRecord(const input_config::Record& r) {
  mappings_ = r.mappings;
  sensitivity_ = r.sensitivity;
  stored_ = r.stored;
  forceFeedback_ = r.forceFeedback;
  strengths_ = r.strengths;
}

// The strengths are not touched, which is why LoadInputConfig mends them itself after a failed
// check.
void Analogue::ResetAxisMappings() {
  for (AxisMapping& m : mappings_) m.Reset();
  ResetMouseSensitivities();
  stored_ = 0;
  forceFeedback_ = 0;
}

bool Analogue::Validate() const {
  if (!input_config::RecordValid(ConfigRecord())) return false;
  // The count stops one short of the array, so an index equal to it still names an element.
  if (axisSlotCount_ < 1 || axisSlotCount_ > AXIS_SLOTS - 1) return false;
  for (int i = 0; i < AXIS_SLOTS; ++i) {
    const AxisMapping& s = axisSlots_[static_cast<size_t>(i)];
    if (!s.FieldsValid()) return false;
    if (i > axisSlotCount_ && (s.device != 0 || s.axis != axis_mapping::kNoAxis)) return false;
  }
  // Keyboard, mouse and ten controllers make twelve.
  if (deviceCount_ < 0 || deviceCount_ > DEVICE_SLOTS) return false;
  for (int i = 0; i < DEVICE_SLOTS; ++i) {
    const DeviceSlot& d = devices_[static_cast<size_t>(i)];
    if (d.hats < 0 || d.buttons < 0) return false;
    if (i > deviceCount_ && d.device != nullptr) return false;
  }
  return true;
}

// A refusal before SetFromRecord leaves the object as it was. A refusal by Validate leaves reset
// mappings, sensitivities and flags, not the earlier ones.
bool Analogue::LoadInputConfig() {
  const std::string path = platform::os::ResolveDataPath(input_config::kConfigPath);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // Room for one byte too many shows up a longer file: a read of 5043 bytes is refused just like a
  // short one.
  std::vector<UByte> bytes(input_config::kFileBytes + 1);
  const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (n != input_config::kFileBytes) return false;
  bytes.resize(n);
  const std::optional<input_config::Record> record = input_config::Parse(bytes);
  if (!record) return false;
  // Saved with other devices: nothing is taken.
  if (record->deviceCount != deviceCount_ || record->axisSlotCount != axisSlotCount_) return false;
  SetFromRecord(*record);
  // Validate works on the members, so the record has to be put in place before it can be checked
  // against the live devices.
  if (!Validate()) {
    ResetAxisMappings();
    // The strengths stay, but never one that the force feedback could not use.
    for (SLong& s : strengths_) {
      if (s < 0) s = input_config::kDefaultStrength;
    }
    return false;
  }
  return true;
}

// An invalid state is refused before the file is opened, so the earlier save stays intact.
bool Analogue::SaveInputConfig() {
  if (!Validate()) return false;
  const std::string path = platform::os::ResolveDataPath(input_config::kConfigPath);
  // A new installation has no save folder yet.
  const size_t slash = path.rfind('/');
  // The result is ignored because the folder usually exists; if it is really absent, the open
  // below fails. Only the last folder of the path is created.
  if (slash != std::string::npos && slash > 0) ::mkdir(path.substr(0, slash).c_str(), 0755);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const std::array<UByte, input_config::kFileBytes> bytes = input_config::Bytes(ConfigRecord());
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// The found indexes go straight into axisSlots_, so the mouse's axes must already have slots
// there. Inverting after the copy leaves the slot itself unchanged.
void Analogue::MouseViewDefaults() {
  using axis_mapping::kMouseSlot;
  const AxisMapping& x = axisSlots_[static_cast<size_t>(FindAxisSlot(kMouseSlot, 0))];
  const AxisMapping& y = axisSlots_[static_cast<size_t>(FindAxisSlot(kMouseSlot, 1))];
  mappings_[AU_VIEW_X] = x;
  mappings_[AU_GUNNER_X] = x;
  mappings_[AU_VIEW_Y] = y;
  mappings_[AU_VIEW_Y].inverted = 1;
  mappings_[AU_GUNNER_Y] = y;
  if (mouseWheel_ != 0) {
    mappings_[AU_VIEW_ZOOM] =
        axisSlots_[static_cast<size_t>(FindAxisSlot(kMouseSlot, axis_mapping::kAxisSlider0))];
  }
}

// A slot out of range changes nothing. A device without any axis slot returns false with all
// mappings already set to the keyboard's, and nothing is saved.
bool Analogue::ConfigureDevice(int slot) {
  if (slot < 0 || slot >= deviceCount_) return false;
  for (AxisMapping& m : mappings_) {
    m.Reset();
    m.deadZone = 0;
    m.saturation = 0;
    m.SetName("Keyboard");
  }
  int first = -1;
  for (int i = 0; i < axisSlotCount_; ++i) {
    if (axisSlots_[static_cast<size_t>(i)].device == slot) {
      first = i;
      break;
    }
  }
  if (first < 0) return false;
  // Relies on the slots of one device standing side by side: with slot devices 1, 1, 2, 2, 2 and
  // device 2 chosen, first is 2 and indexes 2 to 4 are visited.
  const auto eachSlot = [&](auto&& apply) {
    for (int i = first; i < axisSlotCount_ && axisSlots_[static_cast<size_t>(i)].device == slot;
         ++i) {
      apply(axisSlots_[static_cast<size_t>(i)]);
    }
  };
  const platform::input::Device* device = devices_[static_cast<size_t>(slot)].device.get();
  input_config::DeviceDefaults defaults;
  if (device != nullptr) {
    defaults = input_config::ReadDeviceDefaults(platform::input::GuidText(device->ProductGuid()));
  }
  if (defaults.found) {
    eachSlot([&](const AxisMapping& s) {
      // There is no break on a match, because one physical axis may serve several in-game axes.
      for (int use = 0; use < axis_mapping::kMappedUses; ++use) {
        if (defaults.axes[static_cast<size_t>(use)] == s.axis) {
          mappings_[static_cast<size_t>(use)] = s;
        }
      }
    });
    // Only a throttle that received a physical axis is inverted; one left to the keyboard keeps
    // its reset state.
    for (int use : {AU_THROTTLE, AU_THROTTLE2}) {
      if (mappings_[static_cast<size_t>(use)].axis != axis_mapping::kNoAxis) {
        mappings_[static_cast<size_t>(use)].inverted = 1;
      }
    }
  } else {
    // The layout for a model the defaults do not name: X rolls, Y pitches, RZ yaws and the first
    // slider is the throttle. Other axes stay unused.
    eachSlot([&](const AxisMapping& s) {
      switch (s.axis) {
        case 0:
          mappings_[AU_ROLL] = s;
          break;
        case 1:
          mappings_[AU_PITCH] = s;
          break;
        case axis_mapping::kAxisRz:
          mappings_[AU_YAW] = s;
          break;
        case axis_mapping::kAxisSlider0:
          mappings_[AU_THROTTLE] = s;
          mappings_[AU_THROTTLE].inverted = 1;
          break;
        default:
          break;
      }
    });
  }
  // Comes after the mapping, since copying a slot replaces the whole entry, dead zone and
  // smoothing included.
  for (int use : {AU_PITCH, AU_ROLL, AU_YAW}) {
    mappings_[static_cast<size_t>(use)].deadZone = axis_mapping::kDefaultDeadZone;
    mappings_[static_cast<size_t>(use)].smoothing = 4;
  }
  forceFeedback_ = devices_[static_cast<size_t>(slot)].forceFeedback != 0 ? 1 : 0;
  // A chosen mouse keeps the mappings just made. For other devices the mouse takes the view and
  // gunner axes, replacing what the defaults put there.
  if (slot != axis_mapping::kMouseSlot) MouseViewDefaults();
  return SaveInputConfig();
}
