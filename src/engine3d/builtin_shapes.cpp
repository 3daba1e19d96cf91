#include "engine3d/builtin_shapes.h"

#include <algorithm>
#include <array>

namespace {

// Animation types of the table (their block sizes are those of animation_data.cpp).
constexpr SWord kSprite = 0;       // 1 byte: head only
constexpr SWord kAircraft = 1;     // 159 bytes
constexpr SWord kVariant = 8;      // 3 bytes: head and a variant byte or word
constexpr SWord kOneLauncher = 7;  // 21 bytes: head and one launcher record
constexpr SWord kMan = 12;         // 28 bytes
constexpr SWord kDamage = 18;      // 12 bytes: a damage source with its hit chain

// The first word's class bits of a shape whose trail the per-frame update drives.
constexpr UWord kTrailClass = 0x1000;
// Trail launcher types.
constexpr UByte kTrailFuel = 0x80;
constexpr UByte kTrailDust = 0x84;
// Gun and contact launchers of the aircraft layout.
constexpr UByte kGun = 0x00;
constexpr UByte kCrew = 0xdc;

struct Row {
  ShapeNum shape;
  SWord animType;
  UWord size;  // radius / 16
  UWord half;  // half extent / 16 (x and z; y half of it)
  UByte collisionType;
  UByte trail;  // launcher type of its one trail launcher, 0 for none
};

// The shapes of the transient items, by number. Sizes are in the header's units of 16 cm.
constexpr Row kRows[] = {
    {15, kOneLauncher, 16, 16, 0, kTrailFuel},   // SMKSHP: a handed-over smoke trail
    {170, kSprite, 120, 120, 0, 0},              // BFLAK
    {194, kSprite, 120, 120, 0, 0},              // BFLAK, second look
    {195, kSprite, 120, 120, 0, 0},              // BFLAK, third look
    {258, kDamage, 200, 200, 1, 0},              // SHCKWV
    {259, kMan, 8, 4, 0, 0},                     // BLOKE
    {261, kVariant, 10, 10, 0, 0},               // debris pieces
    {262, kVariant, 10, 10, 0, 0},               //
    {263, kVariant, 10, 10, 0, 0},               //
    {264, kVariant, 10, 10, 0, 0},               //
    {265, kVariant, 10, 10, 0, 0},               // DEB5
    {266, kVariant, 10, 10, 0, 0},               //
    {267, kVariant, 10, 10, 0, 0},               //
    {274, kSprite, 400, 400, 0, 0},              // BDUST
    {275, kSprite, 160, 160, 0, 0},              // BEXP
    {277, kSprite, 20, 20, 0, 0},                // BULGND
    {278, kSprite, 120, 120, 0, 0},              // CLLFIR
    {279, kSprite, 40, 40, 0, 0},                // CLSFIR
    {281, kSprite, 20, 20, 0, 0},                // CLUSTF
    {282, kSprite, 60, 60, 0, 0},                // CRATER
    {283, kSprite, 150, 150, 0, 0},              // SWAVE
    {284, kSprite, 100, 100, 0, 0},              // DRTYX
    {287, kSprite, 150, 150, 0, 0},              // NAPBLB
    {290, kOneLauncher, 30, 30, 0, kTrailDust},  // DUSSHP
    {292, kSprite, 120, 120, 0, 0},              // EXPLO
    {293, kOneLauncher, 80, 80, 0, kTrailFuel},  // FIRE
    {294, kOneLauncher, 30, 30, 0, kTrailFuel},  // FIREB
    {295, kSprite, 100, 100, 0, 0},              // FLASH
    {296, kSprite, 160, 160, 0, 0},              // GNDEXP
    {297, kSprite, 200, 200, 0, 0},              // DRTSHK
    {300, kSprite, 200, 100, 0, 0},              // PLUME1
    {301, kOneLauncher, 30, 30, 0, kTrailFuel},  // PLUME2
    {302, kOneLauncher, 30, 30, 0, kTrailFuel},  // ROKSHP
    {303, kSprite, 30, 30, 0, 0},                // RSMOKE
    {305, kSprite, 30, 30, 0, 0},                // SDUST
    {307, kSprite, 40, 40, 0, 0},                // SMLFIR
    {308, kSprite, 60, 60, 0, 0},                // SMOKE
    {309, kSprite, 4, 4, 0, 0},                  // SPARK
    {310, kSprite, 4, 4, 0, 0},                  // SPARKY
    {311, kSprite, 60, 60, 0, 0},                // VAPSHP
    {312, kOneLauncher, 30, 30, 0, kTrailDust},  // WATSHP
    {313, kSprite, 30, 30, 0, 0},                // SMFLSH
    {315, kSprite, 80, 80, 0, 0},                // SPLASH
    {316, kSprite, 20, 20, 0, 0},                // BULWAT
    {335, kSprite, 20, 20, 0, 0},                // DINGY
    {346, kSprite, 60, 60, 0, 0},                // SMKBG4
    {364, kSprite, 10, 10, 0, 0},                // ACBTS0
    {379, kSprite, 20, 20, 0, 0},                // SMKPFF
    {380, kVariant, 4, 4, 0, 0},                 // RICSPK
    {392, kDamage, 300, 300, 1, 0},              // TURB
    {513, kSprite, 1, 1, 0, 0},                  // EMPTY
};

ShapeHeader HeaderOf(const Row& row) {
  ShapeHeader h;
  h.firstWord = row.trail != 0 ? static_cast<UWord>(kTrailClass | row.shape) : 0;
  h.size = row.size;
  h.AnimType = row.animType;
  h.halfX = row.half;
  h.halfY = static_cast<UWord>(row.half / 2);
  h.halfZ = row.half;
  h.drawStream = 2;
  h.collisionType = row.collisionType;
  if (row.trail != 0) {
    ShapeLauncher trail;
    trail.LauncherType = row.trail;
    h.launchers.push_back(trail);
    h.launcherList = 1;
  }
  return h;
}

// The aircraft layout: a gun bank in each wing, a trail launcher on each wing and the pilot's
// seat. A destroyed aircraft lies as a wreck for 31 dead-time units.
ShapeHeader AircraftHeader() {
  ShapeHeader h;
  h.size = 40;
  h.AnimType = kAircraft;
  h.halfX = 35;
  h.halfY = 10;
  h.halfZ = 30;
  h.drawStream = 2;
  h.deathWord = static_cast<UWord>((31 << 8) | (1 << 13));
  // Collision boxes by part (damage.cpp), each with its damage byte; the first five of them the
  // run that a hit without a box falls on.
  h.collisionSubType = 3;
  h.collisionType = 8;
  h.damageBytes = 144;
  for (SWord x : {-110, 110}) {
    ShapeLauncher gun;
    gun.LauncherType = kGun;
    gun.x = x;
    h.launchers.push_back(gun);
  }
  for (SWord x : {-200, 200}) {
    ShapeLauncher trail;
    trail.LauncherType = kTrailFuel;
    trail.x = x;
    h.launchers.push_back(trail);
  }
  ShapeLauncher seat;
  seat.LauncherType = kCrew;
  seat.y = 30;
  h.launchers.push_back(seat);
  h.launcherList = 1;
  return h;
}

struct Table {
  std::array<ShapeNum, std::size(kRows)> numbers{};
  std::array<ShapeHeader, std::size(kRows)> headers;
  ShapeHeader aircraft;
  ShapeHeader plain;
};

// Built on first use, so that no static constructor allocates.
const Table& TheTable() {
  static const Table table = [] {
    Table t;
    for (size_t i = 0; i < std::size(kRows); ++i) {
      t.numbers[i] = kRows[i].shape;
      t.headers[i] = HeaderOf(kRows[i]);
    }
    t.aircraft = AircraftHeader();
    return t;
  }();
  return table;
}

const ShapeHeader* Lookup(ShapeNum shape) {
  if (shape == 0) shape = 513;
  const Table& t = TheTable();
  if (shape == builtin_shapes::AIRCRAFT_SHAPE || shape == builtin_shapes::AIRCRAFT_SHAPE_2) {
    return &t.aircraft;
  }
  const auto at = std::lower_bound(t.numbers.begin(), t.numbers.end(), shape);
  if (at == t.numbers.end() || *at != shape) return nullptr;
  return &t.headers[static_cast<size_t>(at - t.numbers.begin())];
}

}  // namespace

namespace builtin_shapes {

const ShapeHeader* GetShapeData(ShapeNum shape) {
  const ShapeHeader* h = Lookup(shape);
  return h != nullptr ? h : &TheTable().plain;
}

bool Has(ShapeNum shape) {
  return Lookup(shape) != nullptr;
}

}  // namespace builtin_shapes
