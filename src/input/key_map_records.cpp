/*
 * Builds two fixed lists of key records, each pairing a key code and modifier state, packed into
 * one word, with a command bit. Each list is made on first request and handed out afterwards as a
 * view of the same storage. States 5 and 6 serve character entry, 7 serves the menu, and the mouse
 * buttons are recorded in states 0 to 4.
 */
#include "input/key_map_records.h"

#include <array>
#include <vector>

namespace key_map_records {

namespace {

// Command ids of the character-entry states: 256 + the character.
constexpr int kCharBase = 256;
// This id and the next lie above 511, the highest that 256 plus a one-byte character can give, so
// they cannot clash with a character's id.
constexpr int kEscapeCharId = 525;
constexpr int kEnterCharId = 527;
// Command ids of the menu-digit state.
constexpr int kMenuDigitId = 641;  // digit keys 1 to 0: 641 to 650
constexpr int kMenuEscapeId = 651;
constexpr int kMenuUpId = 652;
constexpr int kMenuDownId = 653;  // also left and right
constexpr int kMenuMinusId = 654;
constexpr int kMenuPlusId = 655;  // equals and space
constexpr int kMouseThirdId = 208;

constexpr int kStateUnshifted = 5;
constexpr int kStateShifted = 6;
constexpr int kStateMenu = 7;

// These two are command bits already, not ids, so they go to Rec and must not pass through KeyBit.
constexpr UWord kCapsInert = 26;
constexpr UWord kShiftInert = 28;

// The key fills the low ten bits and the state lies above them: key 30 in state 6 gives 30 + 6 *
// 1024 = 6174.
Keyb3dRecord Rec(int key, int state, int commandBit) {
  return {KeyWord(key, state), static_cast<UWord>(commandBit)};
}

// Takes a command id and converts it, where Rec takes the finished bit.
Keyb3dRecord CommandRec(int key, int state, int commandId) {
  return Rec(key, state, KeyBit(commandId));
}

// Seven keys in five states and four inert records make 39, which must agree with
// kFixedModifierCount.
std::vector<Keyb3dRecord> MakeModifierRecords() {
  std::vector<Keyb3dRecord> r;
  auto fiveStates = [&r](int key, int bit) {
    for (int s = 0; s <= 4; ++s) r.push_back(Rec(key, s, bit));
  };
  fiveStates(58, kCapsInert);
  fiveStates(56, 2 * MODSTATE_ALT);
  fiveStates(184, 2 * MODSTATE_ALT);
  fiveStates(29, 2 * MODSTATE_CTRL);
  fiveStates(157, 2 * MODSTATE_CTRL);
  fiveStates(42, 2 * MODSTATE_SHIFT);
  fiveStates(54, 2 * MODSTATE_SHIFT);
  r.push_back(Rec(58, kStateUnshifted, kCapsInert));
  r.push_back(Rec(58, kStateShifted, kCapsInert));
  r.push_back(Rec(42, kStateUnshifted, kShiftInert));
  r.push_back(Rec(54, kStateUnshifted, kShiftInert));
  return r;
}

// The total must agree with kFixedSuffixCount: 96 character-entry records, 18 for the menu and 15
// for the mouse buttons make 129.
std::vector<Keyb3dRecord> MakeSuffixRecords() {
  std::vector<Keyb3dRecord> r;
  auto chr = [&r](int key, int state, int character) {
    r.push_back(CommandRec(key, state, kCharBase + character));
  };
  for (int s : {kStateUnshifted, kStateShifted}) r.push_back(CommandRec(1, s, kEscapeCharId));
  for (int s : {kStateUnshifted, kStateShifted}) r.push_back(CommandRec(28, s, kEnterCharId));
  // Letter keys A to Z (DirectInput scan codes).
  constexpr std::array<int, 26> letterKeys = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // The position in letterKeys is the letter's place in the alphabet, so the order matters. Key 30
  // comes first and gives 'a' as id 353 and 'A' as 321.
  for (int i = 0; i < 26; ++i) {
    chr(letterKeys[i], kStateUnshifted, 'a' + i);
    chr(letterKeys[i], kStateShifted, 'A' + i);
  }
  // Key 2 gives '1' and key 10 gives '9'; key 11 follows them on the keyboard but means '0', so it
  // is treated apart.
  for (int key = 2; key <= 11; ++key) chr(key, kStateUnshifted, key == 11 ? '0' : '0' + key - 1);
  // A United Kingdom layout; the shifted 3 and 4 keys have no record.
  const std::array<std::pair<int, char>, 8> shiftedDigits = {
      {{2, '!'}, {3, '"'}, {6, '%'}, {7, '^'}, {8, '&'}, {9, '*'}, {10, '('}, {11, ')'}}};
  for (const auto& [key, c] : shiftedDigits) chr(key, kStateShifted, c);
  struct Punct {
    int key, state;
    char c;
  };
  const Punct punctuation[] = {
      {12, kStateUnshifted, '-'}, {13, kStateUnshifted, '='},  {12, kStateShifted, '_'},
      {13, kStateShifted, '+'},   {26, kStateUnshifted, '['},  {26, kStateShifted, '{'},
      {27, kStateUnshifted, ']'}, {27, kStateShifted, '}'},    {39, kStateUnshifted, ';'},
      {39, kStateShifted, ':'},   {40, kStateUnshifted, '\''}, {40, kStateShifted, '@'},
      {41, kStateShifted, '~'},   {51, kStateUnshifted, ','},  {51, kStateShifted, '<'},
      {52, kStateUnshifted, '.'}, {52, kStateShifted, '>'},    {53, kStateUnshifted, '/'},
      {53, kStateShifted, '?'},   {43, kStateUnshifted, '\\'}, {43, kStateShifted, '|'},
      {57, kStateShifted, ' '},
  };
  for (const Punct& p : punctuation) chr(p.key, p.state, p.c);

  for (int key = 2; key <= 11; ++key)
    r.push_back(CommandRec(key, kStateMenu, kMenuDigitId + key - 2));
  r.push_back(CommandRec(1, kStateMenu, kMenuEscapeId));
  r.push_back(CommandRec(72, kStateMenu, kMenuUpId));
  for (int key : {80, 75, 77}) r.push_back(CommandRec(key, kStateMenu, kMenuDownId));
  r.push_back(CommandRec(12, kStateMenu, kMenuMinusId));
  for (int key : {13, 57}) r.push_back(CommandRec(key, kStateMenu, kMenuPlusId));

  // The int{...} conversions give all three pairs the same type, without which the braced list
  // could not be looped over.
  for (const auto& [button, id] :
       {std::pair{250, int{MENUSELECT}}, std::pair{251, int{MOUSEMODETOGGLE}},
        std::pair{252, kMouseThirdId}}) {
    for (int s = 0; s <= 4; ++s) r.push_back(CommandRec(button, s, id));
  }
  return r;
}

}  // namespace

std::span<const Keyb3dRecord> FixedModifierRecords() {
  // Built once, on the first call. The span stays valid because the vector is static and never
  // changed afterwards.
  static const std::vector<Keyb3dRecord> records = MakeModifierRecords();
  return records;
}

std::span<const Keyb3dRecord> FixedSuffixRecords() {
  static const std::vector<Keyb3dRecord> records = MakeSuffixRecords();
  return records;
}

}  // namespace key_map_records
