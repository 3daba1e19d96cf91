/*
 * Renders the default key bindings as text and as binary, and the input configuration of a
 * keyboard and mouse, each from fresh objects so that no call affects another.
 */
#include "sample_keys.h"

#include "input/command_mapping.h"
#include "input/default_keys.h"
#include "input/input_config.h"
#include "input/key_map_records.h"

namespace mkdata {

std::string SampleKeyText() {
  Command_Mapping mapping;
  default_keys::Apply(mapping);
  return mapping.KeyFileText();
}

std::string SampleKeyb3dBytes() {
  Command_Mapping mapping;
  default_keys::Apply(mapping);
  return mapping.Keyb3dBytes(key_map_records::FixedModifierRecords(),
                             key_map_records::FixedSuffixRecords());
}

std::string SampleInputConfigBytes() {
  const auto bytes = input_config::Bytes(input_config::KeyboardAndMouseRecord(true));
  // The string is built by length, so zero bytes survive.
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace mkdata
