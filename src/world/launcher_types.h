#pragma once
// Launcher types and the 20-byte weapon launcher records of an item's animation block, as the
// world, the weapons code and the 3D engine share them. The block's head byte counts the
// records (bits 0-2); record n starts at byte 1 + 20 n.

#include "core/types.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

enum LauncherType : UByte {
  LT_BULLET = 0x00,
  LT_BULLET_RAF = 0x00,
  LT_BULLET_LUF = 0x01,
  LT_BULLET_REAR = 0x02,
  LT_BULLET_050_CAL = 0x03,
  LT_CANNON = 0x10,
  LT_BOMB = 0x20,
  LT_BOMB500 = 0x20,
  LT_BOMBPAIR500 = 0x21,
  LT_BOMB1000 = 0x22,
  LT_SMALLBOMB = 0x23,
  LT_NAPALM = 0x24,
  LT_BOMBB29 = 0x25,
  LT_BMB1B29 = 0x26,
  LT_ROCKET = 0x30,
  LT_ROCKET4 = 0x30,
  LT_ROCKET6 = 0x31,
  LT_ROCKET8 = 0x32,
  LT_WEAPON = 0x40,
  LT_MOVEGUN = 0x70,
  LT_BRIT_CANNON = 0x71,
  LT_BRIT_BOFORS = 0x72,
  LT_BRIT_3IN = 0x73,
  LT_BRIT_3_7IN = 0x74,
  LT_BRIT_4_5IN = 0x75,
  LT_BRIT_PAC = 0x76,
  LT_LUF_NOSE = 0x77,
  LT_LUF_REARTOP = 0x78,
  LT_LUF_REARBOT = 0x79,
  LT_RAF_TURRET = 0x7a,
  LT_FUEL = 0x80,  // trails from 0x80 to 0x8f; 0x80 with a store shape is a drop tank
  LT_CONTACT = 0xd0,
  LT_CREW = 0xdc,
  LT_DIRECTION = 0xdd,
};

// The family of a type: its high nibble.
constexpr UByte LT_MASK = 0xf0;
constexpr UByte LauncherFamily(UByte type) {
  return static_cast<UByte>(type & LT_MASK);
}
// Gun turrets and movable guns aim themselves.
constexpr bool IsTurretType(UByte type) {
  return type >= LT_MOVEGUN && type < LT_FUEL;
}
constexpr bool IsTrailType(UByte type) {
  return type >= LT_FUEL && type < 0x90;
}

namespace launcher_record {

constexpr int MAX_RECORDS = 5;
constexpr int RECORD_SIZE = 20;
// Byte offsets within a record.
constexpr int HDG = 0;
constexpr int PITCH = 2;
constexpr int INDEX = 4;    // bits 0-4 the launcher entry, bits 5-7 barrel or store counter
constexpr int TYPE = 5;     // LauncherType
constexpr int WEAPONS = 6;  // weapons-table index (low byte), loadout entry (high byte)
constexpr int INITIAL = 8;  // int16
constexpr int ROUNDS = 10;  // int16
constexpr int TARGET = 12;
constexpr int STORE = 14;  // bits 0-9 store shape, bits 10-14 hang-up factor
// Head byte: the record count.
constexpr UByte COUNT_MASK = 0x07;
// Byte 142 of an aircraft's block: the last record fired (6 bits).
constexpr int LAST_FIRED = 142;

// Bytes of the item's block: the aircraft block for aircraft records, else its shape's.
// Never past the block the item holds.
inline SLong BlockSize(const item& it) {
  if (it.Anim.IsNull()) return 0;
  const SLong size = it.Status.size == AIRSTRUCSIZE ? aircraft_anim::AIRCRAFT_ANIM_SIZE
                                                    : GetEngine3dHooks().shapeAnimSize(it.shape);
  const auto held = static_cast<SLong>(it.Anim.Size());
  return size < held ? size : held;
}
// Record n of the item's block; null without a block or when the block is too small.
inline UByte* Record(item& it, int n) {
  if (it.Anim.IsNull() || n < 0 || n >= MAX_RECORDS) return nullptr;
  if (BlockSize(it) < 1 + RECORD_SIZE * (n + 1)) return nullptr;
  return it.Anim.At(static_cast<size_t>(1 + RECORD_SIZE * n));
}
inline const UByte* Record(const item& it, int n) {
  return Record(const_cast<item&>(it), n);
}
// Records in the head byte, bound to the five a block can hold.
inline int Count(const item& it) {
  if (!it.Anim.Holds(0)) return 0;
  const int n = *it.Anim.At(0) & COUNT_MASK;
  return n < MAX_RECORDS ? n : MAX_RECORDS;
}
inline SWord GetWord(const UByte* record, int offset) {
  return static_cast<SWord>(record[offset] | (record[offset + 1] << 8));
}
inline void SetWord(UByte* record, int offset, SLong value) {
  record[offset] = static_cast<UByte>(value & 0xff);
  record[offset + 1] = static_cast<UByte>((value >> 8) & 0xff);
}
inline SWord Rounds(const UByte* record) {
  return GetWord(record, ROUNDS);
}
inline SWord Initial(const UByte* record) {
  return GetWord(record, INITIAL);
}
inline UWord StoreShape(const UByte* record) {
  return static_cast<UWord>(GetWord(record, STORE) & 0x3ff);
}
inline UByte HangUp(const UByte* record) {
  return static_cast<UByte>((GetWord(record, STORE) >> 10) & 31);
}

}  // namespace launcher_record
