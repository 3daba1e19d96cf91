#pragma once
// The weapons tables of the 3D engine: the muzzle data of each launcher type (velocity, release
// interval, second rate value, projectile shape), the stronger table used for the player's
// aircraft, and the per-shape loadout and weight-load variant tables that the launcher walk
// arms an aircraft from. Until the weapons file is read the built-in table stands for it; once
// it is read (or found missing) the file's records are the table.

#include "core/types.h"
#include "world/item.h"

namespace weapons_table {

struct WeaponRecord {
  UByte type = 0;
  SLong velocity = 0;  // 0.1 mm/s
  UByte interval = 0;  // centiseconds between releases
  UByte second = 0;
  ShapeNum shape = 0;  // the projectile
};

// One store or gun kind that a shape can carry: its store shapes (one per record of a paired
// launcher) and its load per unit (passed on to the flight model).
struct LoadoutEntry {
  UByte type = 0;
  ShapeNum store[2] = {};
  SLong loadA = 0;
  SLong loadB = 0;
};

// A (type, count) pair that a weapon station takes from a weight-load variant.
struct VariantPair {
  UByte type = 0;
  SWord count = 0;
};

constexpr int VARIANTS = 10;
// The weapons file holds at most this many records.
constexpr int MAX_WEAPONS = 50;
// The player's stronger table has this many records (the last the end marker).
constexpr int PLAYER_WEAPONS = 10;
// What a lookup without a record answers (an empty or missing weapons file).
constexpr SLong DEFAULT_VELOCITY = 8110000;
constexpr UByte DEFAULT_INTERVAL = 15;
constexpr UByte DEFAULT_SECOND = 8;
constexpr int VARIANT_PAIRS = 4;
constexpr int LOADOUT_ENTRIES = 8;

// Makes the records the table (at most MAX_WEAPONS are kept): what LoadWeaponsFile read.
void SetFileRecords(const WeaponRecord* records, int count);
// The built-in records (what the sample tree's file holds).
const WeaponRecord* BuiltinRecords(int& count);
// The records in use and their number (the built-in ones until a file was read).
const WeaponRecord* Records(int& count);
// The index of the first record of the type, searched up to the end record (type 0xD0) or the
// last record held; 0 when the table lacks it. The largest index found is remembered.
int IndexOf(UByte type);
// The record of an index (the player's table for the player under the stronger-bullets
// setting, indices 0-9); an index beyond the largest found or the records held reads record 0,
// and an empty table the defaults.
const WeaponRecord& Record(int index, bool player);
// Back to the built-in table.
void ResetForTests();
// The shape's loadout entry of a type and its number in the row; null when none.
const LoadoutEntry* FindLoadout(ShapeNum shape, UByte type, int& number);
// The loadout entry by number; null when none.
const LoadoutEntry* LoadoutByNumber(ShapeNum shape, int number);
// The (type, count) pairs of a variant of the shape; null without a row or for a variant
// above 9.
const VariantPair* VariantPairs(ShapeNum shape, int variant);

}  // namespace weapons_table
