/*
 * Finds the parameter row of a launcher type and decides from it whether an item counts as a gun.
 * The item test takes a type from the shape or the first launcher record and asks the gun-family
 * lookup, so merely testing an item can write a warning to the error log. Which types have been
 * warned about is shared state, kept until a new session clears it; the angle lookup stays silent.
 */
#include "ai/aa/aa_params.h"

#include <bitset>

#include "ai/aa/aa_params_table.h"
#include "core/error_reporter.h"
#include "world/engine3d_hooks.h"
#include "world/launcher_types.h"
#include "world/shape_header.h"

namespace aa_params {
namespace {
// The gun-family types without a row already reported this session.
std::bitset<16> g_reported;
}  // namespace

void NewSession() {
  g_reported.reset();
}

void ResetForTests() {
  NewSession();
}
}  // namespace aa_params

const AAAParams* AAAParamsOf(SLong type) {
  if (type < AAA_FIRST_TYPE || type > AAA_LAST_TYPE) return nullptr;
  return &aa_params::kTable[static_cast<size_t>(type - AAA_FIRST_TYPE)];
}

const AAAParams* GunRowOf(SLong type) {
  const AAAParams* row = AAAParamsOf(type);
  if (row != nullptr) return row;
  if ((type & 0xF0) == AAA_GUN_FAMILY) {
    // The low four bits number the family's 16 types, one bit each: type 122 is 0x7A and uses bit
    // 10.
    const size_t bit = static_cast<size_t>(type & 0x0F);
    if (!aa_params::g_reported.test(bit)) {
      aa_params::g_reported.set(bit);
      _Error.SetErrorLocation("AI\\aaa", __LINE__)
          .AppendErrorText("Gun launcher type %ld has no AAA parameters: not a gun\n",
                           static_cast<long>(type));
    }
  }
  return nullptr;
}

bool GetAAAAngles(SLong type, UWord& minhdg, UWord& hdgrange, UWord& minpitch, UWord& pitchrange) {
  const AAAParams* row = AAAParamsOf(type);
  minhdg = row != nullptr ? row->minhdg : 0;
  hdgrange = row != nullptr ? row->hdgrange : 0;
  minpitch = row != nullptr ? row->minpitch : 0;
  pitchrange = row != nullptr ? row->pitchrange : 0;
  return row != nullptr;
}

bool IsGunItem(item* it) {
  if (it == nullptr) return false;
  const ShapeHeader* shape = GetEngine3dHooks().getShapeData(it->shape);
  if (shape == nullptr || shape->launchers.empty()) return false;
  const UByte entryType = shape->launchers[0].LauncherType;
  const UByte* record = launcher_record::Count(*it) > 0 ? launcher_record::Record(*it, 0) : nullptr;
  // -1 marks an item without a launcher record, so that a gun-family shape entry can supply the
  // type instead.
  const SLong recordType = record != nullptr ? record[launcher_record::TYPE] : -1;
  const SLong family = entryType & 0xF0;
  if (family == AAA_GUN_FAMILY) {
    // The row comes from the first record when there is one.
    return GunRowOf(recordType >= 0 ? recordType : entryType) != nullptr;
  }
  // Here the record alone decides, because the shape's entry names no gun type.
  if (family == LT_WEAPON && recordType >= 0 && (recordType & 0xF0) == AAA_GUN_FAMILY) {
    return GunRowOf(recordType) != nullptr;
  }
  return false;
}
