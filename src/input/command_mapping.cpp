/*
 * Keeps the key combinations of each command, lets a combination belong to one command only, and
 * converts the whole set to and from key map text and to binary records. Each binding is held
 * twice: in its command's entry, which gives the order for output, and in owners_, which finds the
 * command of a combination. Whatever adds, removes or clears bindings must change both together.
 * Loading runs from LoadKeyFile through LoadKeyText to AddEntry, and both kinds of output file are
 * written through ReplaceFile.
 */
#include "input/command_mapping.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>

#include "platform/os/paths.h"

namespace {

constexpr SLong kKeyCodeLimit = keytests::kKeyCodes;

// Case-insensitive order of the command names (ASCII letters folded to lower case).
bool NameBefore(const char* a, const char* b) {
  // Folding to lower case matters for the order: '_' (95) sorts before the letters (97 to 122),
  // while folding to upper case would put it after them.
  for (;; ++a, ++b) {
    int x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    // Equal names reach the final 0 together and give false, as a strict ordering for the sort
    // requires. A name that is the beginning of another sorts first.
    if (x != y || x == 0) return x < y;
  }
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One signed number as the key map writes or a person types it: decimal, 0x hexadecimal or
// 0 octal. Returns the character after it, or null when no number starts here.
const char* ParseNumber(const char* text, long long* value) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would spoil
  // a good number.
  errno = 0;
  *value = std::strtoll(text, &end, 0);
  if (end == text) return nullptr;
  if (errno == ERANGE) *value = -1;  // out of every range
  return end;
}

// Tested while still a long long: 4294967342 cut to 32 bits would pass as key 46.
bool InKeyRange(long long value) {
  return value >= 0 && value < kKeyCodeLimit;
}

// A token "<modifier>+<key>" or "<key>"; false for a token that is neither or whose numbers
// lie outside the key codes (masking them into range would bind another key).
bool ParseBindingToken(const std::string& token, Command_Mapping::Binding* binding) {
  long long first = 0, second = 0;
  const char* after = ParseNumber(token.c_str(), &first);
  if (after == nullptr) return false;
  // The text has the modifier first, the binding has the key first: "29+46" gives first = 29 and
  // second = 46, stored as key 46 with modifier 29.
  if (*after == '+' && ParseNumber(after + 1, &second) != nullptr) {
    if (!InKeyRange(first) || !InKeyRange(second)) return false;
    *binding = {static_cast<SLong>(second), static_cast<SLong>(first)};
    return true;
  }
  if (!InKeyRange(first)) return false;
  *binding = {static_cast<SLong>(first), 0};
  return true;
}

// Writes the bytes to a temporary file beside the path and renames it over the path, so a
// failed write never leaves a cut map behind.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
  if (path.empty()) return false;
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so its failure counts as a failed write. It stands
  // before the && so that the file is closed even when fwrite came up short.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace

// Makes one entry, still without bindings, for each row of the command table. AddEntry only fills
// existing entries, so this fixes both the known commands and the order in which they are written
// out.
Command_Mapping::Command_Mapping() : names_(key_names::BuildJoinedNames()) {
  // Each command goes before the first entry whose name is greater: a stable sort of the
  // table by name.
  std::vector<const KeyCommand*> rows;
  for (const KeyCommand* row = KeyCommandTable; row->name != nullptr; ++row) rows.push_back(row);
  std::stable_sort(rows.begin(), rows.end(), [](const KeyCommand* a, const KeyCommand* b) {
    return NameBefore(a->name, b->name);
  });
  entries_.reserve(rows.size());
  for (const KeyCommand* row : rows) entries_.push_back(Entry{row->id, {}});
}

SLong Command_Mapping::CommandId(const char* name) const {
  const KeyCommand* row = name != nullptr ? key_commands::FindByName(name) : nullptr;
  if (row == nullptr) throw InvalidException{};
  return row->id;
}

const char* Command_Mapping::CommandName(SLong id) const {
  const KeyCommand* row = key_commands::FindById(id);
  if (row == nullptr) throw InvalidException{};
  return row->name;
}

// Unlike CommandName, this does not throw for an unknown id; CommandShown and CommandCategory
// likewise fall back to a neutral answer.
const char* Command_Mapping::CommandDescription(SLong id) const {
  const KeyCommand* row = key_commands::FindById(id);
  return row != nullptr ? row->description : "";
}

bool Command_Mapping::CommandShown(SLong id) const {
  const KeyCommand* row = key_commands::FindById(id);
  return row != nullptr && row->shown;
}

SLong Command_Mapping::CommandCategory(SLong id) const {
  const KeyCommand* row = key_commands::FindById(id);
  return row != nullptr ? row->category : KEYCAT_INTERNAL;
}

SLong Command_Mapping::KeyCode(const char* name) const {
  if (name != nullptr) {
    for (const KeyName& k : names_) {
      if (key_commands::NamesEqual(k.name, name)) return k.code;
    }
  }
  throw InvalidException{};
}

// The reference points into names_, so it must not outlive this object. BindingText relies on the
// exception for a code that has no name.
const std::string& Command_Mapping::KeyNameOf(SLong code) const {
  for (const KeyName& k : names_) {
    if (k.code == code) return k.name;
  }
  throw InvalidException{};
}

Command_Mapping::Entry* Command_Mapping::FindEntry(SLong commandId) {
  for (Entry& e : entries_) {
    if (e.commandId == commandId) return &e;
  }
  return nullptr;
}

const Command_Mapping::Entry* Command_Mapping::FindEntry(SLong commandId) const {
  for (const Entry& e : entries_) {
    if (e.commandId == commandId) return &e;
  }
  return nullptr;
}

// The key code fills the upper 32 bits and the modifier the lower, so 46 with 29 and 29 with 46
// get different keys. Going through uint32_t stops a negative modifier from spreading its sign
// bits over the key code.
uint64_t Command_Mapping::PairKey(const Binding& pair) {
  return static_cast<uint64_t>(static_cast<uint32_t>(pair.keyCode)) << 32 |
         static_cast<uint32_t>(pair.modifierKey);
}

bool Command_Mapping::IsBound(SLong keyCode, SLong modifierKey) const {
  return owners_.contains(PairKey({keyCode, modifierKey}));
}

const char* Command_Mapping::CommandNameForBinding(SLong keyCode, SLong modifierKey) const {
  const auto it = owners_.find(PairKey({keyCode, modifierKey}));
  if (it == owners_.end()) throw NotUsedException{};
  return CommandName(it->second);
}

// All or nothing: every check comes before the first change, so an exception or a false result
// leaves the bindings as they were. A combination the same command already has also counts as used
// and throws. Conflicts are looked for before the command id and the key range, so they are
// reported first.
bool Command_Mapping::AddEntry(SLong commandId, const std::vector<Binding>& pairs) {
  std::unordered_set<uint64_t> listed;
  for (const Binding& pair : pairs) {
    if (IsBound(pair.keyCode, pair.modifierKey)) {
      throw AlreadyUsedException{CommandNameForBinding(pair.keyCode, pair.modifierKey)};
    }
    // A pair twice in one list would break the one-command-per-combination rule as well.
    if (!listed.insert(PairKey(pair)).second) {
      const KeyCommand* row = key_commands::FindById(commandId);
      throw AlreadyUsedException{row != nullptr ? row->name : ""};
    }
  }
  Entry* entry = FindEntry(commandId);
  if (entry == nullptr) return false;
  for (const Binding& pair : pairs) {
    if (pair.keyCode < 0 || pair.keyCode >= kKeyCodeLimit) return false;
  }
  entry->bindings.insert(entry->bindings.end(), pairs.begin(), pairs.end());
  // emplace would leave an existing owner in place, but the checks above have shown that each pair
  // is free and listed once.
  for (const Binding& pair : pairs) owners_.emplace(PairKey(pair), commandId);
  return true;
}

bool Command_Mapping::AddBinding(SLong commandId, SLong keyCode, SLong modifierKey) {
  return AddEntry(commandId, {Binding{keyCode, modifierKey}});
}

bool Command_Mapping::RemoveBinding(SLong keyCode, SLong modifierKey) {
  const Binding pair{keyCode, modifierKey};
  const auto owner = owners_.find(PairKey(pair));
  if (owner == owners_.end()) return false;
  // The owner's command id is read here because the erase below makes the iterator invalid.
  Entry* e = FindEntry(owner->second);
  owners_.erase(owner);
  if (e != nullptr) std::erase(e->bindings, pair);
  return true;
}

void Command_Mapping::ClearBindings(SLong commandId) {
  Entry* e = FindEntry(commandId);
  if (e == nullptr) return;
  // The entry's list is the only guide to which owners to drop, so it is cleared last. An owner
  // left behind would keep its combination blocked for every command.
  for (const Binding& pair : e->bindings) owners_.erase(PairKey(pair));
  e->bindings.clear();
}

void Command_Mapping::ClearAllBindings() {
  for (Entry& e : entries_) e.bindings.clear();
  owners_.clear();
}

// An empty string means a known command without keys; nullopt means an unknown command or a code
// without a name. Pairs 46 with 29 and 47 alone give the name of 29, '+', the name of 46, " or "
// and the name of 47.
std::optional<std::string> Command_Mapping::BindingText(const char* commandName) const {
  const KeyCommand* row = commandName != nullptr ? key_commands::FindByName(commandName) : nullptr;
  const Entry* entry = row != nullptr ? FindEntry(row->id) : nullptr;
  if (entry == nullptr) return std::nullopt;
  std::string text;
  try {
    for (const Binding& pair : entry->bindings) {
      if (pair.keyCode == 0) continue;
      // Separators only between names written: a pair without a key adds nothing.
      if (!text.empty()) text += " or ";
      if (pair.modifierKey != 0) {
        text += KeyNameOf(pair.modifierKey);
        text += '+';
      }
      text += KeyNameOf(pair.keyCode);
    }
  } catch (const InvalidException&) {
    return std::nullopt;
  }
  return text;
}

// Two key codes lead to each state, so a record built from it no longer tells which of the two was
// bound. Any other modifier, 0 included, gives MODSTATE_NONE.
int Command_Mapping::ModifierState(SLong modifierKey) {
  switch (modifierKey) {
    case 56:
    case 184:
      return MODSTATE_ALT;
    case 29:
    case 157:
      return MODSTATE_CTRL;
    case 42:
    case 54:
      return MODSTATE_SHIFT;
    default:
      return MODSTATE_NONE;
  }
}

// Replaces all bindings, even when the text is empty. Each line is a command name followed by its
// tokens; a command that appears on several lines collects the bindings of all of them.
void Command_Mapping::LoadKeyText(std::string_view text) {
  ClearAllBindings();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Moved on before any of the continue statements below, so a skipped line cannot stall the
    // loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineLength) continue;

    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsSpace(line[i])) ++i;
      const size_t from = i;
      while (i < line.size() && !IsSpace(line[i])) ++i;
      if (i > from) words.emplace_back(line.substr(from, i - from));
    }
    if (words.empty()) continue;
    const KeyCommand* row = key_commands::FindByName(words[0]);
    if (row == nullptr) continue;
    std::vector<Binding> pairs;
    for (size_t w = 1; w < words.size(); ++w) {
      Binding b;
      // A token that cannot be read is left out and the rest of its line still counts, unlike a
      // conflict, which drops the line.
      if (ParseBindingToken(words[w], &b)) pairs.push_back(b);
    }
    try {
      // The earlier line wins. If one line binds 46 and a later one lists 47 and 46 for another
      // command, the later line throws on 46 and its 47 is not bound either.
      AddEntry(row->id, pairs);
    } catch (const AlreadyUsedException&) {
      // The whole line is dropped; the lines before and after stand.
    }
  }
}

// False means the file could not be opened as a regular file, and the bindings are then untouched,
// since they are cleared only in LoadKeyText.
bool Command_Mapping::LoadKeyFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // One byte past the limit tells a cut file: its last line is cut too, and a cut token
  // ("29+4" of "29+46") would bind another key, so that line is not read.
  std::string text(kMaxKeyFileBytes + 1, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  if (text.size() > kMaxKeyFileBytes) {
    text.resize(kMaxKeyFileBytes);
    // Keeps everything up to the last line end within the limit. Without any line end nothing is
    // kept, and the load still succeeds with no bindings.
    const size_t lastEnd = text.rfind('\n');
    text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  }
  LoadKeyText(text);
  return true;
}

// Writes what LoadKeyText reads, modifier first: key 46 with modifier 29 becomes "29+46 ". A
// command without bindings still gets a line with its name, which adds nothing when read back.
std::string Command_Mapping::KeyFileText() const {
  std::string text;
  char number[40];
  for (const Entry& e : entries_) {
    text += CommandName(e.commandId);
    text += ' ';
    for (const Binding& b : e.bindings) {
      if (b.keyCode == 0) continue;
      if (b.modifierKey != 0) {
        std::snprintf(number, sizeof number, "%ld+%ld ", static_cast<long>(b.modifierKey),
                      static_cast<long>(b.keyCode));
      } else {
        std::snprintf(number, sizeof number, "%ld ", static_cast<long>(b.keyCode));
      }
      text += number;
    }
    text += '\n';
  }
  return text;
}

bool Command_Mapping::SaveKeyFile(const std::string& path) const {
  return ReplaceFile(path, KeyFileText());
}

// The fixed records of prefix and suffix go around the commands' own. Each of the two lists ends
// at its first record with command 0 or at the end of the span, and that end record is not copied.
std::vector<Keyb3dRecord> Command_Mapping::Keyb3dRecords(
    std::span<const Keyb3dRecord> prefix, std::span<const Keyb3dRecord> suffix) const {
  std::vector<Keyb3dRecord> records;
  for (const Keyb3dRecord& r : prefix) {
    if (r.command == 0) break;
    records.push_back(r);
  }
  for (const Entry& e : entries_) {
    for (const Binding& b : e.bindings) {
      // The key code takes the low 10 bits and the modifier state the bits above. For key 46 and a
      // state of 2 the word is 46 + 2048 = 2094. The mask keeps a key code from running into the
      // state bits.
      const int word = (b.keyCode & 0x3FF) + ModifierState(b.modifierKey) * 1024;
      records.push_back({static_cast<UWord>(word), static_cast<UWord>(KeyBit(e.commandId))});
    }
  }
  for (const Keyb3dRecord& r : suffix) {
    if (r.command == 0) break;
    records.push_back(r);
  }
  return records;
}

// Four bytes a record, low byte first on any host: a key word of 2094 (0x082E) is written as 2E
// 08, followed by the command in the same order.
std::string Command_Mapping::Keyb3dBytes(std::span<const Keyb3dRecord> prefix,
                                         std::span<const Keyb3dRecord> suffix) const {
  std::string bytes;
  for (const Keyb3dRecord& r : Keyb3dRecords(prefix, suffix)) {
    bytes += static_cast<char>(r.key & 0xFF);
    bytes += static_cast<char>(r.key >> 8);
    bytes += static_cast<char>(r.command & 0xFF);
    bytes += static_cast<char>(r.command >> 8);
  }
  return bytes;
}

bool Command_Mapping::WriteKeyb3d(const std::string& path, std::span<const Keyb3dRecord> prefix,
                                  std::span<const Keyb3dRecord> suffix) const {
  // A default-made span has a null pointer and is refused before the file is touched. To pass an
  // empty list, the caller needs a real array, for example one holding a single record with
  // command 0.
  if (prefix.data() == nullptr || suffix.data() == nullptr) return false;
  return ReplaceFile(path, Keyb3dBytes(prefix, suffix));
}

// fileName must not be null, since it is appended to a std::string.
std::string KeyMapPath(const char* fileName) {
  return platform::os::ResolveDataPath(std::string("KEYBOARD\\") + fileName);
}
