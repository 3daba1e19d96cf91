#pragma once
// The player's key bindings: for every key command the (key code, modifier key) pairs that
// trigger it, no pair on two commands. Loads and saves the text key maps ("keys.txt",
// "default.txt"), writes the binary key map a flight loads ("keyb3d.bin") and turns bindings
// into display text. Short-lived: the key-mapping dialog and the view point's reminders each
// make their own.
//
//   Command_Mapping map;
//   if (map.LoadKeyFile(KeyMapPath("keys.txt")) || map.LoadKeyFile(KeyMapPath("default.txt")))
//     std::optional<std::string> text = map.BindingText("EXITKEY");
//
// A modifier key is the scan code of the modifier pressed with the key (0 for none; 29 and 157
// Ctrl, 42 and 54 Shift, 56 and 184 Alt). File paths are paths on disk (KeyMapPath).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/key_commands.h"
#include "input/key_names.h"
#include "input/key_state.h"

class Command_Mapping {
 public:
  // A name or number not in the tables.
  struct InvalidException {};
  // The key combination already triggers the command named.
  struct AlreadyUsedException {
    std::string commandName;
  };
  // A key combination that should be bound is not.
  struct NotUsedException {};

  struct Binding {
    SLong keyCode = 0;
    SLong modifierKey = 0;
    bool operator==(const Binding&) const = default;
  };
  struct Entry {
    SLong commandId = 0;
    std::vector<Binding> bindings;
  };

  // Lines of a text key map longer than this are skipped; bytes past kMaxKeyFileBytes are
  // not read, nor the line they cut.
  static constexpr size_t kMaxLineLength = 1024;
  static constexpr size_t kMaxKeyFileBytes = 1 << 20;

  Command_Mapping();

  // Lookups over the key-command table; InvalidException where a result is promised.
  SLong CommandId(const char* name) const;
  const char* CommandName(SLong id) const;
  const char* CommandDescription(SLong id) const;  // "" for an unknown id
  bool CommandShown(SLong id) const;
  SLong CommandCategory(SLong id) const;  // 0 for an unknown id
  // Lookups over the joined key names (case-insensitive by name); InvalidException.
  SLong KeyCode(const char* name) const;
  const std::string& KeyNameOf(SLong code) const;

  bool IsBound(SLong keyCode, SLong modifierKey) const;
  // NotUsedException when no command holds the pair.
  const char* CommandNameForBinding(SLong keyCode, SLong modifierKey) const;
  // False when the id has no entry or the key code lies outside 0-767; AlreadyUsedException
  // when the pair is bound anywhere.
  bool AddBinding(SLong commandId, SLong keyCode, SLong modifierKey);
  bool RemoveBinding(SLong keyCode, SLong modifierKey);
  void ClearBindings(SLong commandId);
  void ClearAllBindings();
  // "A or Left Ctrl+C"; empty for a command without bindings; nothing for an unknown name or
  // a key without a name.
  std::optional<std::string> BindingText(const char* commandName) const;
  static int ModifierState(SLong modifierKey);

  // The text key map: false when the file cannot be opened (bindings unchanged). A line with
  // an unknown name or a combination already bound is dropped whole.
  bool LoadKeyFile(const std::string& path);
  // Written to a temporary file and renamed over the old one; false when that fails.
  bool SaveKeyFile(const std::string& path) const;
  // The binary key map: the prefix records, one record per binding, the suffix records. A
  // record of command bit 0 ends either table.
  bool WriteKeyb3d(const std::string& path, std::span<const Keyb3dRecord> prefix,
                   std::span<const Keyb3dRecord> suffix) const;
  // The binary key map's records, and its bytes, as WriteKeyb3d writes them.
  std::vector<Keyb3dRecord> Keyb3dRecords(std::span<const Keyb3dRecord> prefix,
                                          std::span<const Keyb3dRecord> suffix) const;
  std::string Keyb3dBytes(std::span<const Keyb3dRecord> prefix,
                          std::span<const Keyb3dRecord> suffix) const;
  // The text key map as SaveKeyFile writes it.
  std::string KeyFileText() const;
  // Reads a text key map from memory (LoadKeyFile after the file is read).
  void LoadKeyText(std::string_view text);

  const std::vector<Entry>& Entries() const { return entries_; }
  const std::vector<KeyName>& KeyNames() const { return names_; }

 private:
  Entry* FindEntry(SLong commandId);
  const Entry* FindEntry(SLong commandId) const;
  // Adds the pairs to the command: AlreadyUsedException when one is bound (or repeats within
  // the list), false when the command has no entry or a key code is out of range.
  bool AddEntry(SLong commandId, const std::vector<Binding>& pairs);

  static uint64_t PairKey(const Binding& pair);

  std::vector<Entry> entries_;
  std::vector<KeyName> names_;
  // The command holding each bound pair: a look-up per pair keeps loading a long map linear.
  std::unordered_map<uint64_t, SLong> owners_;
};

// The path on disk of a file of the KEYBOARD folder under the data root.
std::string KeyMapPath(const char* fileName);
