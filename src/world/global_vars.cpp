/*
 * Reads and writes numbered bit fields inside words owned elsewhere; the table holds just a
 * pointer and a field layout for each slot, so a word must outlive its slot. Until a slot is
 * pointed at a word, writes to it fail and reads give the unset value. The special-waypoint passes
 * go through the same read and write calls.
 */
#include "world/global_vars.h"

#include <array>

namespace {

constexpr SLong kUnset = static_cast<SLong>(0x80000000u);

std::array<GlobalVarSlot, GLOBAL_VAR_COUNT> g_table{};
SLong g_result = 0;
// Stands for every slot without a word.
const SLong g_unsetCell = kUnset;

int FieldWidth(UWord bitinfo) {
  return bitinfo & 31;
}
int FieldShift(UWord bitinfo) {
  return (bitinfo >> 5) & 31;
}
// w - 1 low bits; all bits for w = 0.
ULong FieldMask(UWord bitinfo) {
  const int w = FieldWidth(bitinfo);
  if (w == 0) return 0xFFFFFFFFu;
  // For bitinfo 0x45, w is 5 and s is 2, so the mask is 0xF over bits 2 to 5. With w = 1 the mask
  // is empty.
  return (1u << (w - 1)) - 1u;
}

}  // namespace

bool SetGlobalVarSlot(ULong index, SLong* word, UWord bitinfo) {
  if (!IsGlobalVarIndex(index)) return false;
  g_table[index] = GlobalVarSlot{word, bitinfo};
  return true;
}

GlobalVarSlot GetGlobalVarSlot(ULong index) {
  return IsGlobalVarIndex(index) ? g_table[index] : GlobalVarSlot{};
}

bool SetGlobalVar(ULong index, SLong v) {
  if (!IsGlobalVarIndex(index) || g_table[index].word == nullptr) return false;
  const GlobalVarSlot& slot = g_table[index];
  const ULong mask = FieldMask(slot.bitinfo);
  const int s = FieldShift(slot.bitinfo);
  const ULong word = static_cast<ULong>(*slot.word);
  *slot.word = static_cast<SLong>((word & ~(mask << s)) | ((static_cast<ULong>(v) & mask) << s));
  return true;
}

const SLong* GetGlobalVar(ULong index) {
  if (!IsGlobalVarIndex(index) || g_table[index].word == nullptr) return &g_unsetCell;
  const GlobalVarSlot& slot = g_table[index];
  // Arithmetic shift of the word, then the field's bits.
  const SLong shifted = *slot.word >> FieldShift(slot.bitinfo);
  // The mask drops the sign: -1 stored in a 4-bit field reads back as 15.
  g_result = static_cast<SLong>(static_cast<ULong>(shifted) & FieldMask(slot.bitinfo));
  return &g_result;
}

void ClearSpecialGlobals() {
  for (ULong g = GLOBAL_FIRST_SPECIAL; g <= GLOBAL_LAST_SPECIAL; ++g) SetGlobalVar(g, 0);
}

void MarkSpecialGlobals() {
  for (ULong g = GLOBAL_FIRST_SPECIAL; g <= GLOBAL_LAST_SPECIAL; ++g) {
    // A slot without a word reads as kUnset, not 0, so it is passed over; slot 13 holding 0 gets
    // -13.
    if (GlobalVarValue(g) == 0) SetGlobalVar(g, -static_cast<SLong>(g));
  }
}

void UnmarkSpecialGlobals() {
  for (ULong g = GLOBAL_FIRST_SPECIAL; g <= GLOBAL_LAST_SPECIAL; ++g) {
    if (GlobalVarValue(g) == -static_cast<SLong>(g)) SetGlobalVar(g, 0);
  }
}

namespace global_vars {
void ResetForTests() {
  g_table.fill(GlobalVarSlot{});
  g_result = 0;
}
}  // namespace global_vars
