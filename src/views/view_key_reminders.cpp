/*
 * Builds the nine reminder texts in one pass and hands them out as C strings. Prepare loads a key
 * map, then runs each slot's string id and command pair through FormatKeyReminder and keeps the
 * results in g_texts, where Text finds them by id. A slot whose text could not be made stays empty
 * and reads as null, so callers of Text must expect null.
 */
#include "views/view_key_reminders.h"

#include "core/debug_log.h"
#include "core/string_table.h"
#include "core/tlx_values.h"
#include "input/command_mapping.h"

namespace key_reminders {
namespace {

// The commands each slot names, in slot order (-1 none).
constexpr SLong kEXITKEY = 225;
constexpr SLong kLEFTWHEELBRAKE = 157;
constexpr SLong kRIGHTWHEELBRAKE = 158;
constexpr SLong kEMERGENCYGEAR = 261;
constexpr SLong kPAUSEKEY = 57;
constexpr SLong kGUNSIGHTVIEW = 346;
constexpr SLong kCommands[kSlots][2] = {
    {kEXITKEY, -1}, {kEXITKEY, -1},       {kLEFTWHEELBRAKE, kRIGHTWHEELBRAKE},
    {-1, -1},       {kEMERGENCYGEAR, -1}, {kPAUSEKEY, -1},
    {kEXITKEY, -1}, {kGUNSIGHTVIEW, -1},  {-1, -1}};

std::optional<std::string> g_texts[kSlots];
ReminderState g_state;

// Folds an exception for the command, a null name, a missing binding and an empty binding into one
// empty result, so the caller has a single failure to test.
std::optional<std::string> KeyName(const Command_Mapping& mapping, SLong command) {
  const char* name = nullptr;
  try {
    name = mapping.CommandName(command);
  } catch (const Command_Mapping::InvalidException&) {
    return std::nullopt;
  }
  if (name == nullptr) return std::nullopt;
  std::optional<std::string> keys = mapping.BindingText(name);
  if (!keys || keys->empty()) return std::nullopt;
  return keys;
}

}  // namespace

std::optional<std::string> FormatKeyReminder(const Command_Mapping& mapping, SLong id,
                                             SLong command1, SLong command2) {
  if (id < 0) return std::nullopt;
  std::string text;
  if (!string_table::Lookup(id, text)) return std::nullopt;
  std::optional<std::string> names[2];
  int given = 0;
  for (SLong command : {command1, command2}) {
    // A negative command ends the list: {157, 158} gives two names, {225, -1} one, and {-1, -1}
    // none.
    if (command < 0) break;
    names[given] = KeyName(mapping, command);
    if (!names[given]) return std::nullopt;
    ++given;
  }
  if (given == 0) return text;
  // The text comes from the data: only "%s" and "%%" are taken, never as a format string.
  std::string out;
  int used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i + 1 test keeps a '%' at the very end from reading past the text; it is copied as it
    // stands.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      if (used >= given) return std::nullopt;
      out += *names[used++];
      ++i;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void Prepare() {
  g_state = ReminderState{};
  // Cleared before the early returns below, so neither leaves texts from an earlier call.
  for (auto& t : g_texts) t.reset();
  if (!TLX_Values.TEXT_REMINDERS) return;
  Command_Mapping mapping;
  if (!mapping.LoadKeyFile(KeyMapPath("keys.txt")) &&
      !mapping.LoadKeyFile(KeyMapPath("default.txt"))) {
    DebugLog::Write("Could not load keymapping file hence no text reminders",
                    "VIEWS\\viewpoint.cpp", 358);
    TLX_Values.TEXT_REMINDERS = false;
    return;
  }
  for (int i = 0; i < kSlots; ++i) {
    g_texts[i] = FormatKeyReminder(mapping, kIds[i], kCommands[i][0], kCommands[i][1]);
  }
}

void Free() {
  for (auto& t : g_texts) t.reset();
}

const char* Text(SLong id) {
  for (int i = 0; i < kSlots; ++i) {
    // The pointer leads into g_texts and holds until the next Prepare or Free.
    if (kIds[i] == id) return g_texts[i] ? g_texts[i]->c_str() : nullptr;
  }
  return nullptr;
}

ReminderState& State() {
  return g_state;
}

void ResetForTests() {
  Free();
  g_state = ReminderState{};
}

}  // namespace key_reminders
