#pragma once
// The key commands the player can bind: name, command id (the command bit is twice it), the
// key-mapping list's category, whether the list shows it, and the status-line description.
// Rows are in increasing id order, ended by a row of null name and id -1.

#include <cstddef>
#include <string_view>

#include "core/types.h"

struct KeyCommand {
  const char* name;
  SLong id;
  SLong category;  // KEYCAT_...
  bool shown;
  const char* description;
};

// Categories of the key-mapping list; internal commands are listed only under "All".
constexpr SLong KEYCAT_INTERNAL = 0;
constexpr SLong KEYCAT_FLIGHT = 1;
constexpr SLong KEYCAT_VIEWS = 2;
constexpr SLong KEYCAT_GAME = 3;

constexpr size_t kKeyCommandCount = 236;
extern const KeyCommand KeyCommandTable[kKeyCommandCount + 1];

namespace key_commands {
// The row of an id, or null.
const KeyCommand* FindById(SLong id);
// The row of a name compared without regard to letter case, or null.
const KeyCommand* FindByName(std::string_view name);
// Case-insensitive equality of ASCII names.
bool NamesEqual(std::string_view a, std::string_view b);
}  // namespace key_commands
