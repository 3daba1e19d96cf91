#include "engine3d/weapons_table.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/tlx_values.h"

namespace weapons_table {
namespace {

constexpr UByte kEnd = 0xd0;

// The projectile shapes.
constexpr ShapeNum kBullet = 257;
constexpr ShapeNum kBullet50 = 249;
constexpr ShapeNum kCannon = 323;
constexpr ShapeNum kBomb = 271;
constexpr ShapeNum kBomb1000 = 324;
constexpr ShapeNum kBomb2 = 384;
constexpr ShapeNum kRocket = 383;

// The table the weapons file fills; the built-in one has the player's values for the kinds
// both know, then the small bombs, napalm and rockets.
constexpr WeaponRecord kWeapons[] = {
    {0x00, 7750000, 7, 8, kBullet},
    {0x03, 8800000, 8, 8, kBullet50},
    {0x01, 7750000, 7, 8, kBullet},
    {0x02, 8110000, 4, 8, kBullet},
    {0x10, 6500000, 8, 4, kCannon},
    {0x20, 0, 50, 0, kBomb},
    {0x20, 0, 50, 0, kBomb},
    {0x21, 0, 50, 0, kBomb2},
    {0x22, 0, 50, 0, kBomb1000},
    {0x23, 0, 30, 0, kBomb},
    {0x24, 0, 50, 0, kBomb2},
    {0x30, 0, 25, 0, kRocket},
    {kEnd, 0, 0, 0, 0},
};

// The player's stronger rounds, by the same index.
constexpr WeaponRecord kPlayerWeapons[] = {
    {0x00, 7750000, 7, 8, kBullet}, {0x03, 8800000, 8, 8, kBullet50},
    {0x01, 7750000, 7, 8, kBullet}, {0x02, 8110000, 4, 8, kBullet},
    {0x10, 6500000, 8, 4, kCannon}, {0x20, 0, 50, 0, kBomb},
    {0x20, 0, 50, 0, kBomb},        {0x21, 0, 50, 0, kBomb2},
    {0x22, 0, 50, 0, kBomb1000},    {kEnd, 0, 0, 0, 0},
};
static_assert(std::size(kPlayerWeapons) == PLAYER_WEAPONS);

struct LoadoutRow {
  ShapeNum shape;
  LoadoutEntry entries[LOADOUT_ENTRIES];
};

// The rack shapes that carry each bomber's bombs.
constexpr ShapeNum kRack110 = 337;
constexpr ShapeNum kRack87 = 338;
constexpr ShapeNum kRack111 = 339;
constexpr ShapeNum kRack17 = 340;
constexpr ShapeNum kRack88 = 341;

constexpr LoadoutRow kLoadouts[] = {
    {25, {{0x00, {}, 1000, 0}, {kEnd, {}, 0, 0}}},
    {44, {{0x00, {}, 1000, 0}, {kEnd, {}, 0, 0}}},
    {23, {{0x01, {}, 1300, 0}, {0x10, {}, 13500, 0}, {kEnd, {}, 0, 0}}},
    {24,
     {{0x77, {}, 1300, 0},
      {0x01, {}, 1300, 0},
      {0x10, {}, 13500, 0},
      {0x20, {kRack110, kRack110}, 2500000, 250},
      {kEnd, {}, 0, 0}}},
    {32,
     {{0x01, {}, 1300, 0},
      {0x78, {}, 1300, 0},
      {0x22, {kRack87, kRack87}, 5000000, 500},
      {0x23, {kRack87, kRack87}, 500000, 50},
      {kEnd, {}, 0, 0}}},
    {393,
     {{0x01, {}, 1300, 0},
      {0x78, {}, 1300, 0},
      {0x22, {kRack87, kRack87}, 5000000, 500},
      {0x23, {kRack87, kRack87}, 500000, 50},
      {kEnd, {}, 0, 0}}},
    {22,
     {{0x77, {}, 1300, 0},
      {0x78, {}, 1300, 0},
      {0x79, {}, 1300, 0},
      {0x20, {kRack111, kRack111}, 2500000, 250},
      {kEnd, {}, 0, 0}}},
    {20,
     {{0x77, {}, 1300, 0},
      {0x78, {}, 1300, 0},
      {0x79, {}, 1300, 0},
      {0x20, {kRack17, kRack17}, 2500000, 250},
      {kEnd, {}, 0, 0}}},
    {19,
     {{0x77, {}, 1300, 0},
      {0x78, {}, 1300, 0},
      {0x79, {}, 1300, 0},
      {0x20, {kRack88, kRack88}, 2500000, 250},
      {kEnd, {}, 0, 0}}},
};

struct VariantRow {
  ShapeNum shape;
  VariantPair variants[2][VARIANT_PAIRS];
};

// Variant 0 carries the full load, variant 1 leaves the bombs at home (the fighters carry a
// longer belt instead); the other variants hold nothing.
constexpr VariantRow kVariants[] = {
    {25, {{{0x00, 1200}, {0x00, 1336}}, {{0x00, 1400}, {0x00, 1400}}}},
    {44, {{{0x00, 1200}, {0x00, 1336}}, {{0x00, 1400}, {0x00, 1400}}}},
    {23, {{{0x01, 2000}, {0x10, 60}}, {{0x01, 2000}, {0x10, 60}}}},
    {24,
     {{{0x77, 750}, {0x01, 4000}, {0x10, 360}, {0x20, 2}},
      {{0x77, 750}, {0x01, 4000}, {0x10, 360}}}},
    {32, {{{0x01, 1000}, {0x78, 900}, {0x22, 1}, {0x23, 4}}, {{0x01, 1000}, {0x78, 900}}}},
    {393, {{{0x01, 1000}, {0x78, 900}, {0x22, 1}, {0x23, 4}}, {{0x01, 1000}, {0x78, 900}}}},
    {22,
     {{{0x77, 900}, {0x78, 900}, {0x79, 900}, {0x20, 8}}, {{0x77, 900}, {0x78, 900}, {0x79, 900}}}},
    {20,
     {{{0x77, 900}, {0x78, 900}, {0x79, 900}, {0x20, 4}}, {{0x77, 900}, {0x78, 900}, {0x79, 900}}}},
    {19,
     {{{0x77, 900}, {0x78, 900}, {0x79, 900}, {0x20, 6}}, {{0x77, 900}, {0x78, 900}, {0x79, 900}}}},
    // The Defiant: its four-gun turret, 600 rounds a gun; it carries nothing else.
    {17, {{{0x7a, 2400}}, {{0x7a, 2400}}}},
    // The Blenheim: a wing gun of 500 rounds, the dorsal turret's gun with 600, four 250 lb
    // bombs in the bay.
    {45, {{{0x00, 500}, {0x7a, 600}, {0x20, 4}}, {{0x00, 500}, {0x7a, 600}}}},
};

// The table in use: the built-in one until a file is read.
struct FileTable {
  bool read = false;
  std::array<WeaponRecord, MAX_WEAPONS> records{};
  int count = 0;
  int largest = 0;
};

FileTable& TheFileTable() {
  static FileTable table;
  return table;
}

// The record a lookup falls back on when the table holds none.
constexpr WeaponRecord kDefaultRecord = {0, DEFAULT_VELOCITY, DEFAULT_INTERVAL, DEFAULT_SECOND,
                                         kBullet};

// Variants past the stored two hold only end markers.
constexpr VariantPair kNoPairs[VARIANT_PAIRS] = {{kEnd, 0}, {kEnd, 0}, {kEnd, 0}, {kEnd, 0}};

const LoadoutRow* FindRow(ShapeNum shape) {
  for (const LoadoutRow& row : kLoadouts) {
    if (row.shape == shape) return &row;
  }
  return nullptr;
}

}  // namespace

void SetFileRecords(const WeaponRecord* records, int count) {
  FileTable& t = TheFileTable();
  t.read = true;
  t.count = std::clamp(count, 0, MAX_WEAPONS);
  for (int i = 0; i < t.count; ++i) t.records[static_cast<size_t>(i)] = records[i];
  t.largest = 0;
}

const WeaponRecord* BuiltinRecords(int& count) {
  count = static_cast<int>(std::size(kWeapons));
  return kWeapons;
}

const WeaponRecord* Records(int& count) {
  const FileTable& t = TheFileTable();
  if (t.read) {
    count = t.count;
    return t.records.data();
  }
  count = static_cast<int>(std::size(kWeapons));
  return kWeapons;
}

int IndexOf(UByte type) {
  int count = 0;
  const WeaponRecord* records = Records(count);
  // A file without its end record is searched only as far as it reaches.
  for (int i = 0; i < count; ++i) {
    if (records[i].type == kEnd) break;
    if (records[i].type == type) {
      FileTable& t = TheFileTable();
      t.largest = std::max(t.largest, i);
      return i;
    }
  }
  return 0;
}

const WeaponRecord& Record(int index, bool player) {
  // The player's table has ten records; a file's index beyond them reads the file's record.
  if (player && TLX_Values.Player_Stronger_Bullets && index >= 0 && index < PLAYER_WEAPONS) {
    return kPlayerWeapons[index];
  }
  int count = 0;
  const WeaponRecord* records = Records(count);
  if (count == 0) return kDefaultRecord;
  const FileTable& t = TheFileTable();
  // An index that no lookup gave (a record from elsewhere) is not trusted.
  if (index < 0 || index >= count || (t.read && index > t.largest)) return records[0];
  return records[index];
}

void ResetForTests() {
  TheFileTable() = FileTable{};
}

const LoadoutEntry* FindLoadout(ShapeNum shape, UByte type, int& number) {
  const LoadoutRow* row = FindRow(shape);
  if (row == nullptr) return nullptr;
  for (int i = 0; i < LOADOUT_ENTRIES; ++i) {
    const LoadoutEntry& e = row->entries[i];
    if (e.type == kEnd) break;
    if (e.type == type) {
      number = i;
      return &e;
    }
  }
  return nullptr;
}

const LoadoutEntry* LoadoutByNumber(ShapeNum shape, int number) {
  const LoadoutRow* row = FindRow(shape);
  if (row == nullptr || number < 0 || number >= LOADOUT_ENTRIES) return nullptr;
  for (int i = 0; i <= number; ++i) {
    if (row->entries[i].type == kEnd) return nullptr;
  }
  return &row->entries[number];
}

const VariantPair* VariantPairs(ShapeNum shape, int variant) {
  if (variant < 0 || variant >= VARIANTS) return nullptr;
  for (const VariantRow& row : kVariants) {
    if (row.shape != shape) continue;
    return variant < 2 ? row.variants[variant] : kNoPairs;
  }
  return nullptr;
}

}  // namespace weapons_table
