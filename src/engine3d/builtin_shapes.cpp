#include "engine3d/builtin_shapes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "engine3d/animation_data.h"

namespace {

// Animation types of the table (their block sizes are those of animation_data.cpp).
constexpr SWord kSprite = 0;       // 1 byte: head only
constexpr SWord kAircraft = 1;     // 159 bytes
constexpr SWord kVariant = 8;      // 3 bytes: head and a variant byte or word
constexpr SWord kOneLauncher = 7;  // 21 bytes: head and one launcher record
constexpr SWord kMan = 12;         // 28 bytes
constexpr SWord kDamage = 18;      // 12 bytes: a damage source with its hit chain
constexpr SWord kClone = 14;       // 8 bytes: a burst's waiting clone

// The strength of a round (its collision byte): a rifle-calibre bullet, the heavier 0.5 in,
// a 20 mm shell, a rocket and any bomb. A hit raises the damage byte of the part it strikes by
// the strength, that of a pair of guns' volley; the one round of an AI fighter's burst stands
// for the volley of all its guns of that kind and strikes in proportion. So the two MG 17s of a
// Bf 109 damage a wing or an engine enough to send the pilot home with three hits and take the
// part off with seven, its two cannon with one and three, and the eight Brownings of a Spitfire
// or a Hurricane (four times the pair) with one and two.
constexpr UByte kBulletHit = 40;
constexpr UByte kBullet50Hit = 64;
constexpr UByte kCannonHit = 120;
constexpr UByte kRocketHit = 160;
constexpr UByte kBombHit = 255;
// What a store does where it strikes the ground (the impact kind): a bomb goes off with its blast
// and shock wave, which damage what stands around.
constexpr UByte kBombImpact = 3;

// What a round striking a shape shows and sounds like (its hit-animation code and sample): on an
// aircraft sparks, a puff and bits of skin, with a metallic strike of four; on the sample
// buildings a ricochet's smoke, with the ricochet samples. Other shapes keep code 0 and no sample.
constexpr UByte kAnimGroundRicochet = 6;
constexpr UByte kAnimAircraftRicochet = 50;
constexpr UWord kMetalStrikeSample = 29623;
constexpr UByte kMetalStrikeSpread = 4;
constexpr UWord kRicochetSample = 29484;
constexpr UByte kRicochetSpread = 5;

void HitsMasonry(ShapeHeader& h) {
  h.hitAnim = kAnimGroundRicochet;
  h.hitSample = kRicochetSample;
  h.hitSampleSpread = kRicochetSpread;
}

// The first word's class bits of a shape whose trail the per-frame update drives.
constexpr UWord kTrailClass = 0x1000;
// Trail launcher types.
constexpr UByte kTrailFuel = 0x80;
constexpr UByte kTrailDust = 0x84;
// The crew seat of the aircraft shapes.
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
    {15, kOneLauncher, 16, 16, 0, kTrailFuel},          // SMKSHP: a handed-over smoke trail
    {71, kSprite, 60, 40, 0, 0},                        // the wreck, 13 m across
    {145, kSprite, 40, 40, 0, 0},                       // a group member's shadow blob
    {167, kSprite, 16, 16, 0, 0},                       // map mark: a triangle
    {170, kSprite, 120, 120, 0, 0},                     // BFLAK
    {179, kSprite, 16, 16, 0, 0},                       // map mark: a square
    {181, kSprite, 30, 30, 0, 0},                       // the landscape's mark
    {185, kSprite, 16, 16, 0, 0},                       // map mark: a diamond
    {186, kSprite, 16, 16, 0, 0},                       // map mark: a cross
    {194, kSprite, 120, 120, 0, 0},                     // BFLAK, second look
    {195, kSprite, 120, 120, 0, 0},                     // BFLAK, third look
    {249, kSprite, 1, 1, kBullet50Hit, 0},              // BULLET50
    {257, kSprite, 1, 1, kBulletHit, 0},                // BULLET
    {258, kDamage, 200, 200, 1, 0},                     // SHCKWV
    {259, kMan, 8, 4, 0, 0},                            // BLOKE
    {260, kClone, 1, 1, 0, 0},                          // GCLONE
    {261, kVariant, 10, 10, 0, 0},                      // debris pieces
    {262, kVariant, 10, 10, 0, 0},                      //
    {263, kVariant, 10, 10, 0, 0},                      //
    {264, kVariant, 10, 10, 0, 0},                      //
    {265, kVariant, 10, 10, 0, 0},                      // DEB5
    {266, kVariant, 10, 10, 0, 0},                      //
    {267, kVariant, 10, 10, 0, 0},                      //
    {268, kSprite, 4, 4, 0, 0},                         // the session marker
    {271, kSprite, 4, 4, kBombHit, 0},                  // BOMB
    {274, kSprite, 400, 400, 0, 0},                     // BDUST
    {275, kSprite, 160, 160, 0, 0},                     // BEXP
    {277, kSprite, 20, 20, 0, 0},                       // BULGND
    {278, kSprite, 120, 120, 0, 0},                     // CLLFIR
    {279, kSprite, 40, 40, 0, 0},                       // CLSFIR
    {281, kSprite, 20, 20, 0, 0},                       // CLUSTF
    {282, kSprite, 60, 60, 0, 0},                       // CRATER
    {283, kSprite, 150, 150, 0, 0},                     // SWAVE
    {284, kSprite, 100, 100, 0, 0},                     // DRTYX
    {287, kSprite, 150, 150, 0, 0},                     // NAPBLB
    {290, kOneLauncher, 30, 30, 0, kTrailDust},         // DUSSHP
    {292, kSprite, 120, 120, 0, 0},                     // EXPLO
    {293, kOneLauncher, 80, 80, 0, kTrailFuel},         // FIRE
    {294, kOneLauncher, 30, 30, 0, kTrailFuel},         // FIREB
    {295, kSprite, 100, 100, 0, 0},                     // FLASH
    {296, kSprite, 160, 160, 0, 0},                     // GNDEXP
    {297, kSprite, 200, 200, 0, 0},                     // DRTSHK
    {300, kSprite, 200, 100, 0, 0},                     // PLUME1
    {301, kOneLauncher, 30, 30, 0, kTrailFuel},         // PLUME2
    {302, kOneLauncher, 30, 30, 0, kTrailFuel},         // ROKSHP
    {303, kSprite, 30, 30, 0, 0},                       // RSMOKE
    {305, kSprite, 30, 30, 0, 0},                       // SDUST
    {307, kSprite, 40, 40, 0, 0},                       // SMLFIR
    {308, kSprite, 60, 60, 0, 0},                       // SMOKE
    {309, kSprite, 4, 4, 0, 0},                         // SPARK
    {310, kSprite, 4, 4, 0, 0},                         // SPARKY
    {311, kSprite, 60, 60, 0, 0},                       // VAPSHP
    {312, kOneLauncher, 30, 30, 0, kTrailDust},         // WATSHP
    {313, kSprite, 30, 30, 0, 0},                       // SMFLSH
    {315, kSprite, 80, 80, 0, 0},                       // SPLASH
    {316, kSprite, 20, 20, 0, 0},                       // BULWAT
    {323, kSprite, 1, 1, kCannonHit, 0},                // CANNON
    {324, kSprite, 6, 6, kBombHit, 0},                  // BM1000
    {335, kSprite, 20, 20, 0, 0},                       // DINGY
    {346, kSprite, 60, 60, 0, 0},                       // SMKBG4
    {364, kSprite, 10, 10, 0, 0},                       // ACBTS0
    {379, kSprite, 20, 20, 0, 0},                       // SMKPFF
    {380, kVariant, 4, 4, 0, 0},                        // RICSPK
    {383, kOneLauncher, 4, 4, kRocketHit, kTrailFuel},  // rocket
    {384, kSprite, 5, 5, kBombHit, 0},                  // BOMB2
    {392, kDamage, 300, 300, 1, 0},                     // TURB
    {513, kSprite, 1, 1, 0, 0},                         // EMPTY
    {641, kSprite, 350, 250, 0, 0},                     // the target's works, 80 m square
    {642, kSprite, 120, 90, 0, 0},                      // a shed, 30 m square
    {643, kSprite, 60, 20, 0, 0},                       // the chimney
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
  if (row.collisionType == kBombHit) h.collisionSubType = kBombImpact;
  if (row.trail != 0) {
    ShapeLauncher trail;
    trail.LauncherType = row.trail;
    h.launchers.push_back(trail);
    h.launcherList = 1;
  }
  return h;
}

// The aircraft layout: the size and damage of an aircraft shape. A destroyed aircraft lies as
// a wreck for 31 dead-time units (the longest the field holds), with status field 1.
constexpr UWord kAircraftDeadTime = 31;
constexpr UWord kAircraftDeadStatus = 1;

ShapeHeader AircraftHeader() {
  ShapeHeader h;
  h.size = 40;
  h.AnimType = kAircraft;
  h.halfX = 35;
  h.halfY = 10;
  h.halfZ = 30;
  h.drawStream = 2;
  h.deathWord = static_cast<UWord>((kAircraftDeadTime << 8) | (kAircraftDeadStatus << 13));
  // Collision boxes by part (damage.cpp), each with its damage byte; the first five of them the
  // run that a hit without a box falls on.
  h.collisionSubType = 3;
  h.collisionType = 8;
  h.hitAnim = kAnimAircraftRicochet;
  h.hitSample = kMetalStrikeSample;
  h.hitSampleSpread = kMetalStrikeSpread;
  h.damageBytes = 144;
  h.launcherList = 1;
  return h;
}

// Launcher entries of the aircraft shapes, in list order (positions in cm, the shapes being of
// shape type 0). Weapon stations take their kind and count from the weight-load variant;
// barrels follow their station; a paired station's partner follows its barrels.
struct Entry {
  UByte type;
  SWord x, y, z;
  UByte barrels;  // bit 7 paired
};

constexpr UByte kStation = 0x40;
constexpr UByte kPaired = 0x80;

ShapeLauncher MakeLauncher(UByte type, SWord x, SWord y, SWord z, UByte barrels) {
  ShapeLauncher l;
  l.LauncherType = type;
  l.x = x;
  l.y = y;
  l.z = z;
  l.barrels = barrels;
  return l;
}

// A station with its barrels spread 30 cm outboard of it. A gun that turns turns about its
// muzzle point, so that its rounds leave from where it is drawn whatever its aim.
void AddStation(ShapeHeader& h, const Entry& e) {
  ShapeLauncher station = MakeLauncher(e.type, e.x, e.y, e.z, e.barrels);
  station.pivotX = e.x;
  station.pivotY = e.y;
  station.pivotZ = e.z;
  h.launchers.push_back(station);
  const int count = e.barrels & 0x7f;
  const int step = e.x < 0 ? -30 : 30;
  for (int b = 1; b <= count; ++b) {
    h.launchers.push_back(MakeLauncher(e.type, static_cast<SWord>(e.x + step * b), e.y,
                                       static_cast<SWord>(e.z - 2 * b), 0));
  }
}

// The contact points on which a wreck rests and slides (types 208-216) and the flight model's
// points (the wheels' second ends, the pilot's head 217), as fractions of the
// header's half extents in 1/16ths, so that they sit on the collision boxes of damage.cpp: the
// main wheels below the wing roots, ahead of the centre; the nose underside; a point under the
// rear fuselage and one on top of the canopy (the tumble's); the nose and tail ends; the wing
// tips at the outer wing boxes' ends. Wings along X (left negative), nose along +Z.
struct ContactRow {
  UByte type;
  SWord fx, fy, fz;
};

constexpr ContactRow kContactRows[] = {
    {208, 4, -15, 3},   // right main wheel
    {209, -4, -15, 3},  // left main wheel
    {210, 0, -8, 12},   // nose underside
    {211, 0, -10, -6},  // under the rear fuselage
    {212, 0, 0, 16},    // nose
    {213, 0, 2, -16},   // tail
    {214, -16, 0, 1},   // left wing tip
    {215, 16, 0, 1},    // right wing tip
    {216, 0, 14, 2},    // canopy top
    // The flight model's points: the upper ends of the wheels' legs (a launcher's second
    // entry of its type), and the pilot's head in the cockpit.
    {208, 4, -6, 3},
    {209, -4, -6, 3},
    {210, 0, -4, 12},
    {211, 0, -6, -6},
    {217, 0, 8, 0},
};

// Contact points follow the weapon, trail and crew entries, so that those keep their indices.
void AddContactPoints(ShapeHeader& h) {
  const SLong hx = SLong{h.halfX} * 16;
  const SLong hy = SLong{h.halfY} * 16;
  const SLong hz = SLong{h.halfZ} * 16;
  for (const ContactRow& c : kContactRows) {
    h.launchers.push_back(MakeLauncher(c.type, static_cast<SWord>(c.fx * hx / 16),
                                       static_cast<SWord>(c.fy * hy / 16),
                                       static_cast<SWord>(c.fz * hz / 16), 0));
  }
}

// The eye point of a gunner (type 0xD9): the n-th eye belongs to the n-th gun position.
constexpr UByte kEye = 0xd9;

struct EyePoint {
  SWord x, y, z;
};

// The eye points come last, after the contact points, so that nothing before them moves.
ShapeHeader AircraftShape(std::initializer_list<Entry> entries, bool large,
                          std::initializer_list<EyePoint> eyes = {}) {
  ShapeHeader h = AircraftHeader();
  if (large) {
    h.size = 80;
    h.halfX = 70;
    h.halfY = 15;
    h.halfZ = 55;
  }
  for (const Entry& e : entries) AddStation(h, e);
  AddContactPoints(h);
  for (const EyePoint& eye : eyes)
    h.launchers.push_back(MakeLauncher(kEye, eye.x, eye.y, eye.z, 0));
  return h;
}

// The RAF eight-gun fighters: four Brownings in each wing.
ShapeHeader EightGunFighter() {
  return AircraftShape({{kStation, -250, 0, 40, 3},
                        {kStation, 250, 0, 40, 3},
                        {kTrailFuel, 0, 0, 200, 0},
                        {kCrew, 0, 60, -50, 0}},
                       false);
}

// The Bf 109: two guns over the engine, a cannon in each wing.
ShapeHeader Bf109() {
  return AircraftShape({{kStation, -10, 50, 150, 1},
                        {kStation, -180, 0, 60, kPaired},
                        {kStation, 180, 0, 60, 0},
                        {kTrailFuel, 0, 0, 200, 0},
                        {kCrew, 0, 60, -50, 0}},
                       false);
}

// The Bf 110: the rear gunner, four nose guns, two nose cannon and a bomb station.
ShapeHeader Bf110() {
  return AircraftShape({{kStation, 0, 40, -200, 0},
                        {kStation, -45, 0, 300, 3},
                        {kStation, -15, -20, 280, 1},
                        {kStation, 0, -60, 50, 0},
                        {kTrailFuel, 0, 0, 200, 0},
                        {kCrew, 0, 60, -50, 0}},
                       true, {{0, 70, -170}});
}

// The dive bomber: a gun in each wing, the rear gunner, the centre bomb and the wing bombs.
ShapeHeader DiveBomber() {
  return AircraftShape({{kStation, -200, 0, 50, kPaired},
                        {kStation, 200, 0, 50, 0},
                        {kStation, 0, 50, -150, 0},
                        {kStation, 0, -60, 0, 0},
                        {kStation, -150, -40, 0, 0},
                        {kCrew, 0, 60, -50, 0}},
                       false, {{0, 80, -120}});
}

// The bombers: nose, dorsal and ventral gunners, the bomb bay.
ShapeHeader Bomber() {
  return AircraftShape({{kStation, 0, 0, 600, 0},
                        {kStation, 0, 80, -100, 0},
                        {kStation, 0, -60, -100, 0},
                        {kStation, 0, -50, 50, 0},
                        {kTrailFuel, 0, 0, 200, 0},
                        {kCrew, 0, 60, 300, 0}},
                       true, {{0, 30, 570}, {0, 110, -70}, {0, -30, -70}});
}

// A bomb rack: its bombs' shape in the first word, one launcher point per bomb, 50 cm apart
// across the rack.
ShapeHeader Rack(ShapeNum bomb, int bombs) {
  ShapeHeader h;
  h.firstWord = bomb;
  h.size = 10;
  h.AnimType = kSprite;
  h.halfX = 10;
  h.halfY = 2;
  h.halfZ = 10;
  h.drawStream = 2;
  for (int i = 0; i < bombs; ++i) {
    h.launchers.push_back(
        MakeLauncher(0x20, static_cast<SWord>(50 * i - 25 * (bombs - 1)), 0, 0, 0));
  }
  h.launcherList = 1;
  return h;
}

// The sample target group: its elements with their weights, offsets (cm) and flags. The works
// are essential to the target (flags 0x6000).
struct TargetElementRow {
  ShapeNum shape;
  UByte weight;
  SLong x;
  SWord y;
  SLong z;
  UWord flags;
};

constexpr TargetElementRow kTargetElements[] = {
    {641, 120, 0, 0, 0, 0x6000},
    {642, 60, -4000, 0, 2500, 0},
    {642, 60, 4000, 0, 2500, 0},
    {643, 20, 0, 0, -3000, 0},
};

ShapeHeader TargetGroup() {
  ShapeHeader h;
  // The group's extents cover its elements and the yard around them, 80 m either side.
  h.kind = static_cast<UByte>(3 << 5);
  h.size = 700;
  h.halfX = 500;
  h.halfY = 100;
  h.halfZ = 500;
  h.drawStream = 2;
  SLong block = 0;
  for (const TargetElementRow& r : kTargetElements) {
    group_element::Element e;
    e.weight = r.weight;
    e.shape = r.shape;
    e.x = r.x;
    e.y = r.y;
    e.z = r.z;
    e.flags = r.flags;
    // Drawn from the nearest view out to 3 km.
    e.farEnd = 300000;
    group_element::Append(h.elementRecords, e);
    // The element's own block (one byte for a sprite: its state byte) and its height byte.
    block += 2;
  }
  // A group shape's block: the sum of its elements' blocks with their height bytes.
  h.AnimType = static_cast<SWord>(-block);
  HitsMasonry(h);
  return h;
}

struct AircraftRow {
  ShapeNum shape;
  ShapeHeader (*make)();
};

// The aircraft shapes by number (ascending).
constexpr AircraftRow kAircraftRows[] = {
    {19, &Bomber},     {20, &Bomber},          {22, &Bomber},
    {23, &Bf109},      {24, &Bf110},           {25, &EightGunFighter},
    {32, &DiveBomber}, {44, &EightGunFighter}, {393, &DiveBomber},
};

// Each aircraft shape's shadow: a flat silhouette of the same span and length.
struct ShadowRow {
  ShapeNum shadow;
  ShapeNum aircraft;
};

constexpr ShadowRow kShadowRows[] = {
    {80, 19}, {81, 20}, {82, 22}, {83, 23}, {84, 24}, {85, 25}, {86, 32}, {87, 44}, {88, 393},
};

ShapeHeader ShadowHeader(const ShapeHeader& aircraft) {
  ShapeHeader h;
  h.size = aircraft.size;
  h.AnimType = kSprite;
  h.halfX = aircraft.halfX;
  h.halfY = 1;
  h.halfZ = aircraft.halfZ;
  h.drawStream = 2;
  return h;
}

struct RackRow {
  ShapeNum shape;
  ShapeNum bomb;
  int bombs;
};

constexpr RackRow kRackRows[] = {
    {337, 271, 2}, {338, 271, 4}, {339, 271, 8}, {340, 271, 4}, {341, 271, 6},
};

// The sample group: its members' blocks (and one height byte each) make its block.
constexpr builtin_shapes::GroupMemberEntry kSampleGroup[] = {
    {264, -2000, 0, 0, 0},
    {265, 2000, 0, 500, 0x4000},
    {335, 0, 2, 4000, 0x8000},
};

// A group's header: shape type 3 and, as its animation type, minus the bytes of its block.
ShapeHeader GroupHeader(SLong blockBytes) {
  ShapeHeader h;
  h.kind = 3 << 5;
  h.size = 300;
  h.halfX = 200;
  h.halfY = 40;
  h.halfZ = 300;
  h.drawStream = 2;
  h.AnimType = static_cast<SWord>(-blockBytes);
  HitsMasonry(h);
  return h;
}

// Bytes of the block of a shape of the plain rows.
SLong BlockBytesOf(ShapeNum shape) {
  for (const Row& row : kRows) {
    if (row.shape == shape) return animation_data::AnimTypeSize(row.animType);
  }
  return 1;
}

struct Table {
  std::array<ShapeNum, std::size(kRows)> numbers{};
  std::array<ShapeHeader, std::size(kRows)> headers;
  std::array<ShapeHeader, std::size(kAircraftRows)> aircraft;
  std::array<ShapeHeader, std::size(kRackRows)> racks;
  std::array<ShapeHeader, std::size(kShadowRows)> shadows;
  ShapeHeader group;
  ShapeHeader target;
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
    for (size_t i = 0; i < std::size(kAircraftRows); ++i) t.aircraft[i] = kAircraftRows[i].make();
    for (size_t i = 0; i < std::size(kRackRows); ++i) {
      t.racks[i] = Rack(kRackRows[i].bomb, kRackRows[i].bombs);
    }
    for (size_t i = 0; i < std::size(kShadowRows); ++i) {
      for (size_t a = 0; a < std::size(kAircraftRows); ++a) {
        if (kAircraftRows[a].shape == kShadowRows[i].aircraft) {
          t.shadows[i] = ShadowHeader(t.aircraft[a]);
        }
      }
    }
    SLong bytes = 0;
    for (const auto& member : kSampleGroup) bytes += BlockBytesOf(member.shape) + 1;
    t.group = GroupHeader(bytes);
    t.target = TargetGroup();
    return t;
  }();
  return table;
}

const ShapeHeader* Lookup(ShapeNum shape) {
  if (shape == 0) shape = 513;
  const Table& t = TheTable();
  if (shape == builtin_shapes::TARGET_GROUP_SHAPE) return &t.target;
  for (size_t i = 0; i < std::size(kAircraftRows); ++i) {
    if (kAircraftRows[i].shape == shape) return &t.aircraft[i];
  }
  for (size_t i = 0; i < std::size(kRackRows); ++i) {
    if (kRackRows[i].shape == shape) return &t.racks[i];
  }
  for (size_t i = 0; i < std::size(kShadowRows); ++i) {
    if (kShadowRows[i].shadow == shape) return &t.shadows[i];
  }
  if (shape == builtin_shapes::SAMPLE_GROUP_SHAPE) return &t.group;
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

const GroupMemberEntry* GroupMembers(ShapeNum shape, size_t& count) {
  if (shape != SAMPLE_GROUP_SHAPE) {
    count = 0;
    return nullptr;
  }
  count = std::size(kSampleGroup);
  return kSampleGroup;
}

bool Has(ShapeNum shape) {
  return Lookup(shape) != nullptr;
}

std::vector<ShapeNum> Numbers() {
  std::vector<ShapeNum> out;
  for (const Row& row : kRows) out.push_back(row.shape);
  for (const AircraftRow& row : kAircraftRows) out.push_back(row.shape);
  for (const RackRow& row : kRackRows) out.push_back(row.shape);
  for (const ShadowRow& row : kShadowRows) out.push_back(row.shadow);
  out.push_back(SAMPLE_GROUP_SHAPE);
  out.push_back(TARGET_GROUP_SHAPE);
  std::sort(out.begin(), out.end());
  return out;
}

bool IsAircraft(ShapeNum shape) {
  for (const AircraftRow& row : kAircraftRows) {
    if (row.shape == shape) return true;
  }
  return false;
}

ShapeNum ShadowOf(ShapeNum aircraft) {
  for (const ShadowRow& row : kShadowRows) {
    if (row.aircraft == aircraft) return row.shadow;
  }
  return 0;
}

ShapeNum AircraftOfShadow(ShapeNum shadow) {
  for (const ShadowRow& row : kShadowRows) {
    if (row.shadow == shadow) return row.aircraft;
  }
  return 0;
}

bool HasBombDoors(ShapeNum shape) {
  return shape == AIRCRAFT_SHAPE || shape == AIRCRAFT_SHAPE_2 || shape == BOMBER_SHAPE;
}

}  // namespace builtin_shapes
