// Text key maps ("keys.txt", "default.txt"): any bytes load; the map saved, loaded again and
// saved again gives the same text, and no combination ends up on two commands.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "input/command_mapping.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Command_Mapping first;
  first.LoadKeyText(std::string_view(reinterpret_cast<const char*>(data), size));
  std::set<std::pair<SLong, SLong>> pairs;
  for (const Command_Mapping::Entry& e : first.Entries()) {
    for (const Command_Mapping::Binding& b : e.bindings) {
      Check(b.keyCode >= 0 && b.keyCode < keytests::kKeyCodes);
      Check(pairs.insert({b.keyCode, b.modifierKey}).second);
    }
  }
  const std::string saved = first.KeyFileText();
  Command_Mapping second;
  second.LoadKeyText(saved);
  Check(second.KeyFileText() == saved);
  for (const Command_Mapping::Entry& e : first.Entries()) {
    (void)first.BindingText(first.CommandName(e.commandId));
  }
  return 0;
}
