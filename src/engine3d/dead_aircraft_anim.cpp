/*
 * Carries state between an aircraft's animation block and the smaller block of its wreck, in both
 * directions. On the way out the launcher records shrink to flag bits, except the fifth, which
 * travels whole because its trail handle changes owner. On the way back those flags are expanded
 * into record edits. Filling must come before the aircraft's handle is cleared, since the fill
 * reads it.
 */
#include "engine3d/dead_aircraft_anim.h"

#include <algorithm>
#include <cstring>

#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/damage.h"
#include "engine3d/smoke_trails.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"

namespace dead_aircraft_anim {
namespace {

using namespace aircraft_anim;

// The head byte's itemstate (bits 4-5).
constexpr UByte kStateBits = 0x30;
// Bytes of the aircraft's block the wreck keeps.
constexpr int kTrailRecord = 4;  // the fifth record, the trail launcher slot
constexpr int kTrailRecordAt = 1 + launcher_record::RECORD_SIZE * kTrailRecord;  // byte 81
constexpr int kTrailHandleBytes = 4;
constexpr int kPartState = 123;
constexpr int kFlags141 = 141;
constexpr int kFlags142 = 142;
constexpr UByte kSlidingBit = 0x40;
constexpr int kWreckParts = 6;  // bytes 144-149
// The trails of the dying aircraft fade over 5 seconds.
constexpr SLong kTrailFade = 500;

// Trail bits cover records 0-3 only, as the fifth record is copied in full. A running trail in
// record 2 gives 0x08 << 2 = 0x20.
UByte WreckFlags(const AirStruc& aircraft) {
  UByte flags = 0;
  if (Byte(aircraft, kPartState) != 0) flags |= FLAG_PART_OPEN;
  if ((Byte(aircraft, kFlags141) & 0x02) != 0) flags |= FLAG_141;
  for (int n = 0; n < launcher_record::MAX_RECORDS; ++n) {
    const UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    const UByte type = record[launcher_record::TYPE];
    // A handle counts as present when one of its four bytes is non-zero.
    const bool handle = record[0] != 0 || record[1] != 0 || record[2] != 0 || record[3] != 0;
    if (n < 4 && IsTrailType(type) && handle)
      flags = static_cast<UByte>(flags | (FLAG_TRAIL_FIRST << n));
    // One bomb record without rounds is enough, and the flag does not tell which one it was.
    if (LauncherFamily(type) == LT_BOMB && launcher_record::Rounds(record) <= 0) {
      flags |= FLAG_BOMBS_GONE;
    }
  }
  return flags;
}

// Writes bytes 1-30 and leaves byte 0 to the caller. Both blocks must already be known to be large
// enough.
void FillWreck(UByte* wreck, const AirStruc& aircraft) {
  const UByte* from = aircraft.Anim.At(0);
  // The trail launcher goes over, but the launcher index stays the wreck shape's own.
  const UByte ownIndex = static_cast<UByte>(wreck[WRECK_LAUNCHER + launcher_record::INDEX] & 31);
  std::memcpy(wreck + WRECK_LAUNCHER, from + kTrailRecordAt, launcher_record::RECORD_SIZE);
  UByte& index = wreck[WRECK_LAUNCHER + launcher_record::INDEX];
  // The index shares its byte with three upper bits that do come from the aircraft: a copied 0x64
  // with an own index of 7 becomes 0x67.
  index = static_cast<UByte>((index & ~31) | ownIndex);
  wreck[WRECK_PROPELLER] = from[ANIM_PROPELLER_A];
  wreck[WRECK_PROPELLER + 1] = from[ANIM_PROPELLER_A + 1];
  wreck[WRECK_FLAGS] = WreckFlags(aircraft);
  std::memcpy(wreck + WRECK_PARTS, from + LEFTWINGOUT, kWreckParts);
  wreck[WRECK_OTHER] = from[Other];
}

}  // namespace

void FillWreckBlock(UByte* wreck, SLong size, SWord animType, const AirStruc& aircraft) {
  if (wreck == nullptr || size < 1 || aircraft.Anim.IsNull()) return;
  const UByte state = static_cast<UByte>(Byte(aircraft, ANIM_HEAD) & kStateBits);
  // Only a whole aircraft block has the bytes the wreck takes over.
  const bool whole = aircraft.Anim.Holds(0, AIRCRAFT_ANIM_SIZE);
  // A block too short for its layout skips both copies and receives the itemstate alone.
  if (whole && animType == 1 && size >= AIRCRAFT_ANIM_SIZE) {
    // Drawn with an aircraft shape: the wreck is the aircraft's block as it stands.
    std::memcpy(wreck, aircraft.Anim.At(0), AIRCRAFT_ANIM_SIZE);
  } else if (whole && animType != 1 && size >= WRECK_ANIM_SIZE) {
    FillWreck(wreck, aircraft);
  }
  // Merges only bits 4-5, so the wreck's other head bits survive the compact layout: 0x85 with a
  // state of 0x20 becomes 0xA5.
  wreck[0] = static_cast<UByte>((wreck[0] & ~kStateBits) | state);
}

void InitDeadAircraftAnim(item* wreck, AirStruc* aircraft) {
  if (wreck == nullptr || aircraft == nullptr || wreck->Anim.IsNull() || aircraft->Anim.IsNull()) {
    return;
  }
  FillWreckBlock(wreck->Anim.At(0), damage::BlockSize(*wreck),
                 shape_headers::GetShapeData(wreck->shape)->AnimType, *aircraft);
  // The trail now belongs to the wreck.
  if (aircraft->Anim.Holds(kTrailRecordAt, kTrailHandleBytes)) {
    // Zeroed after the fill has copied the handle and before the trails are stopped, so the stop
    // call no longer finds it in this record.
    std::memset(aircraft->Anim.At(kTrailRecordAt), 0, kTrailHandleBytes);
  }
  smoke_trails::StopDeadAircraftTrails(aircraft);
  // Cleared after the fill, so a wreck with a full copy keeps the bit as the aircraft had it.
  SetByte(*aircraft, kFlags142, static_cast<UByte>(Byte(*aircraft, kFlags142) & ~kSlidingBit));
}

void ApplyCompactAircraftState(UByte* wreck, size_t wreckSize, AirStruc* aircraft) {
  if (wreck == nullptr || wreckSize < WRECK_ANIM_SIZE || aircraft == nullptr) return;
  if (!aircraft->Anim.Holds(0, AIRCRAFT_ANIM_SIZE)) return;
  UByte* to = aircraft->Anim.At(0);
  to[0] = static_cast<UByte>((to[0] & ~kStateBits) | (wreck[0] & kStateBits));
  const UByte ownIndex = static_cast<UByte>(to[kTrailRecordAt + launcher_record::INDEX] & 31);
  std::memcpy(to + kTrailRecordAt, wreck + WRECK_LAUNCHER, launcher_record::RECORD_SIZE);
  UByte& index = to[kTrailRecordAt + launcher_record::INDEX];
  index = static_cast<UByte>((index & ~31) | ownIndex);
  // The handle now sits in the aircraft's record; clearing it here leaves one owner.
  std::memset(wreck + WRECK_LAUNCHER, 0, kTrailHandleBytes);
  const UByte flags = wreck[WRECK_FLAGS];
  for (int n = 0; n < 4; ++n) {
    if ((flags & (FLAG_TRAIL_FIRST << n)) == 0) continue;
    UByte* r = to + 1 + launcher_record::RECORD_SIZE * n;
    launcher_record::SetWord(r, launcher_record::HDG, 0);
    launcher_record::SetWord(r, launcher_record::PITCH, 0);
    launcher_record::SetWord(r, launcher_record::INITIAL, 0);
    launcher_record::SetWord(r, launcher_record::ROUNDS, 0);
    r[launcher_record::TYPE] = LT_FUEL;  // 0x80: an idle trail launcher
    // Drops the top bit of the second store byte and keeps the lower seven.
    r[launcher_record::STORE + 1] = static_cast<UByte>(r[launcher_record::STORE + 1] & 0x7f);
  }
  // Empties every bomb record, because the flag names no single one.
  if ((flags & FLAG_BOMBS_GONE) != 0) {
    for (int n = 0; n < launcher_record::MAX_RECORDS; ++n) {
      UByte* r = to + 1 + launcher_record::RECORD_SIZE * n;
      if (LauncherFamily(r[launcher_record::TYPE]) == LT_BOMB) {
        launcher_record::SetWord(r, launcher_record::ROUNDS, 0);
      }
    }
  }
  // The wreck only remembers non-zero, so a part state of 100 returns as 255; with the flag clear
  // the aircraft's byte stays.
  if ((flags & FLAG_PART_OPEN) != 0) to[kPartState] = 255;
  std::memcpy(to + LEFTWINGOUT, wreck + WRECK_PARTS, kWreckParts - 1);
  to[Other] = wreck[WRECK_OTHER];
  // Unlike the part state, this bit is copied both ways, set or cleared.
  to[kFlags141] = static_cast<UByte>((to[kFlags141] & ~0x02) | ((flags & FLAG_141) != 0 ? 2 : 0));
  to[ANIM_PROPELLER_A] = wreck[WRECK_PROPELLER];
  to[ANIM_PROPELLER_A + 1] = wreck[WRECK_PROPELLER + 1];
}

}  // namespace dead_aircraft_anim
