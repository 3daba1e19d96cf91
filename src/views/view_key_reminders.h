#pragma once
// The key reminders: short status texts that name the keys bound to a command ("Simulation is
// paused. Press %s to resume."), formatted from the string table and the key-mapping file once
// per view point, kept in nine slots that the overlay's reminder lines read.

#include <optional>
#include <string>

#include "core/types.h"

class Command_Mapping;

namespace key_reminders {

constexpr int kSlots = 9;
// The string-table ids of the slots, in slot order.
inline constexpr SLong kIds[kSlots] = {4214, 4219, 4215, 4218, 4216, 4217, 4222, 4223, 4234};

// The reminder lines' timing record: two times (milliseconds) and a flag.
struct ReminderState {
  SLong shownTime = 1000;
  SLong fadeTime = 1000;
  bool flag = false;
};

// The string id's text with the names of the keys bound to the commands (-1: none) in place of
// its "%s"; nothing when the id is negative, the text or a key name is missing, or the text asks
// for more names than the commands given. "%%" gives "%"; other '%' signs stand as they are.
std::optional<std::string> FormatKeyReminder(const Command_Mapping& mapping, SLong id,
                                             SLong command1 = -1, SLong command2 = -1);

// The view point's construction: with TEXT_REMINDERS set, the key map ("keys.txt", else
// "default.txt") is read and the nine texts formatted; without a key map a line goes to the
// debug log and TEXT_REMINDERS is cleared.
void Prepare();
// The view point's destruction: the texts go.
void Free();
// The text of a slot's string id; null when the reminder has no text.
const char* Text(SLong id);
ReminderState& State();

void ResetForTests();

}  // namespace key_reminders
