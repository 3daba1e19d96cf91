// The collision, damage and effect instructions of the damage-and-collision streams, and the
// mirror request. In the drawing walk they only step over their operands; in a damage or
// collision walk they read and write the walk's context (damage_walk.h).

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/math_lib.h"
#include "engine3d/animation_data.h"
#include "engine3d/damage.h"
#include "engine3d/damage_walk.h"
#include "engine3d/draw3d.h"
#include "engine3d/draw_list.h"
#include "engine3d/shape_handlers.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "sim/damage/hit_effects.h"
#include "input/analogue.h"
#include "render/lib3d.h"
#include "sim/damage/death_sequences.h"
#include "sim/host/world_events.h"
#include "sim/movement/movecode.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/effect_launchers.h"
#include "world/ai_hooks.h"
#include "world/sound_hooks.h"
#include "world/world_sectors.h"
#include "sim/weapons/collisions.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"

namespace shape_interp {
namespace {

constexpr size_t kCollisionLength = 19;
constexpr size_t kDamageLength = 9;
constexpr size_t kEffectLength = 9;
constexpr size_t kWheelLength = 10;
constexpr size_t kMirrorLength = 17;
constexpr UByte kDmgInvisible = 0x40;
constexpr SLong kDetachEffect = ANIM_SMALLFLASH;  // 46
constexpr int kLauncherRecord = 20;
constexpr int kLauncherRecords = 5;
constexpr int kLauncherWord = 14;
constexpr int kLauncherType = 5;
constexpr int kLauncherInitial = 8;
constexpr int kLauncherRounds = 10;

using damage_walk::Context;
using damage_walk::Running;

bool Fits(ShapeRegisters& r, const UByte* cursor, size_t length) {
  size_t have = 0;
  return Operands(r, cursor, have) && have >= length;
}

item* PlayerAircraft() {
  return Persons2::PlayerSeenAC;
}

bool IsWalkAircraft(const item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE;
}

// Hit effects go to the simulation's queue, run after the outermost walk.
void QueueEffect(UByte kind, SLong code, SLong value) {
  const UByte side[2] = {};
  collisions::QueueHitEvent(kind, code, 0, value, Context().it, -1, side);
}

SLong ByteAt(SLong offset);

// A part of the item comes away: its flash and an event for whoever watches the world.
void DetachElement(SLong offset) {
  damage_walk::WalkContext& c = Context();
  QueueEffect(collisions::HIT_EFFECT, kDetachEffect, 0);
  if (c.it == nullptr) return;
  world_events::Note("detach", c.it->UID(), offset, c.member);
  // The part falls away on its own, looking as it did before it broke.
  if (World* world = CurrentWorld(); world != nullptr && offset > 0 && offset < c.blockSize) {
    LaunchBrokenPart(c.it, *world, c.shape, c.block, offset, ByteAt(offset), offset, 0);
  }
}

// The launcher record k - 1 of the block (or the one counted back from the last), within the
// block; null when the block has none.
UByte* LauncherRecord(SLong k) {
  damage_walk::WalkContext& c = Context();
  const SLong fit = std::min<SLong>(kLauncherRecords, (c.blockSize - 1) / kLauncherRecord);
  if (fit <= 0 || k <= 0) return nullptr;
  const UByte lastIndex = c.block[1 + (fit - 1) * kLauncherRecord + 4] & 0x1F;
  SLong index = k - 1;
  if (index >= lastIndex) index = std::max<SLong>(fit + lastIndex - k, 0);
  if (index >= fit) return nullptr;
  return c.block + 1 + index * kLauncherRecord;
}

SLong LauncherDamage(const UByte* record) {
  return (U16(record + kLauncherWord) >> 10) & 31;
}

void SetLauncherDamage(UByte* record, SLong damage) {
  UWord w = U16(record + kLauncherWord);
  w = static_cast<UWord>((w & ~(31u << 10)) | ((static_cast<UWord>(damage) & 31u) << 10));
  record[kLauncherWord] = static_cast<UByte>(w & 0xFF);
  record[kLauncherWord + 1] = static_cast<UByte>(w >> 8);
}

SLong ByteAt(SLong offset) {
  const damage_walk::WalkContext& c = Context();
  return offset >= 0 && offset < c.blockSize ? SLong{c.block[offset]} : 0;
}

void SetByteAt(SLong offset, SLong value) {
  damage_walk::WalkContext& c = Context();
  if (offset >= 0 && offset < c.blockSize) {
    c.block[offset] = static_cast<UByte>(std::clamp<SLong>(value, 0, 255));
  }
}

SLong ItemState() {
  return (ByteAt(0) >> 4) & 3;
}

void SetItemState(SLong state) {
  damage_walk::WalkContext& c = Context();
  if (c.blockSize > 0) {
    c.block[0] = static_cast<UByte>((c.block[0] & ~0x30) | ((state & 3) << 4));
  }
}

// The box of a collision instruction against the other item, in the item's frame.
bool BoxHitsOther(const UByte* op) {
  const damage_walk::WalkContext& c = Context();
  if (c.it == nullptr || c.other == nullptr) return false;
  const SLong s = c.shift;
  const SQuad dx = SQuad{c.other->World.X} - c.it->World.X - (SQuad{S16(op + 3)} << s);
  const SQuad dy = SQuad{c.other->World.Y} - c.it->World.Y - (SQuad{S16(op + 5)} << s);
  const SQuad dz = SQuad{c.other->World.Z} - c.it->World.Z - (SQuad{S16(op + 7)} << s);
  return std::llabs(dx) <= (SQuad{S16(op + 9)} << s) &&
         std::llabs(dy) <= (SQuad{S16(op + 11)} << s) &&
         std::llabs(dz) <= (SQuad{S16(op + 13)} << s);
}

void DoCollision(ShapeRegisters& r, const UByte*& cursor) {
  if (!Fits(r, cursor, kCollisionLength)) return;
  const UByte* op = cursor;
  cursor += kCollisionLength;
  if (!Running(r)) return;
  damage_walk::WalkContext& c = Context();
  const UWord offset = U16(op + 1);
  const UWord radius = U16(op + 15);
  if (r.collectSpheres) {
    ++r.sphereCount;
    return;
  }
  if (c.targetElement >= 0) {
    // A received event: it acts at the element it names.
    const SLong element = r.sphereCount++;
    if (element != c.targetElement) return;
    ++r.branchCounter;
    r.resultFlag = true;
    c.hit = true;
    if (c.receivedLevel) {
      c.damageWalk = true;
      c.offset = offset;
      c.oldValue = ByteAt(offset);
    }
    return;
  }
  if (c.damageWalk) {
    if (offset != c.offset) return;
    ++r.branchCounter;
    r.resultFlag = true;
    c.hit = true;
    if (!c.hasHitPosition) {
      c.hitPosition = {SLong{S16(op + 3)} << c.shift, SLong{S16(op + 5)} << c.shift,
                       SLong{S16(op + 7)} << c.shift};
    }
    const NetHooks& net = GetNetHooks();
    if ((net.isMultiplayer() || net.isRecording()) && c.it == PlayerAircraft()) {
      r.branchSignal = true;
      damage_walk::QueueDamageEvent(c.it, c.hitter, c.shape, static_cast<SLong>(op - c.stream),
                                    c.member + 1, (c.flags & 3) + 4, c.newLevel * 63 / 255, 1);
    }
    return;
  }
  // A collision test.
  bool hit = false;
  if (radius == 0) {
    hit = c.other != nullptr;
  } else if (offset == 0 || ByteAt(offset) != 255) {
    hit = BoxHitsOther(op);
  }
  r.resultFlag = hit;
  if (!hit) {
    const SWord miss = S16(op + 17);
    if (miss != 0) Jump(r, cursor, op, miss);
    return;
  }
  if (radius != 0) ++r.branchCounter;
  c.hit = true;
  c.collided = true;
}

// The player's controls kick when the aircraft is hit (force feedback, when the player has it).
constexpr int kHitJoltEffect = 1;
constexpr SLong kPlayerDeathSample = 30224;
constexpr SLong kScatterValue = 12000;

void PlayerJolt() {
  if (pInput != nullptr && pInput->ForceFeedbackOn()) pInput->StartEffect(kHitJoltEffect);
}

// The shape's death word into an item's status: bits 8-12 its dead time, 13-14 its status field.
void TakeDeathWord(item& it, const ShapeHeader* header) {
  if (header != nullptr) {
    it.SetDeadTime((header->deathWord >> 8) & 31);
    it.SetStatusField13((header->deathWord >> 13) & 3);
  }
  it.Status.deaded = 1;
}

// A single shape at its end.
void SingleDestroyed(UByte flags) {
  damage_walk::WalkContext& c = Context();
  item* it = c.it;
  if (it == nullptr) return;
  if ((flags & 0x40) != 0) SetByteAt(0, ByteAt(0) | kDmgInvisible);
  AirStruc* controlled = Manual_Pilot.ControlledAC2;
  const bool aircraft = IsWalkAircraft(it);
  if (aircraft && it != controlled && ItemState() < 2) SetItemState(2);
  const bool playerFlying = it == PlayerAircraft() && it == controlled;
  if (it->Status.deaded != 0 || ((flags & 0x01) == 0 && playerFlying)) return;
  if (aircraft) {
    auto* a = static_cast<AirStruc*>(it);
    SetDeathMovecode(*a, AUTO_DEATHSEQUENCE);
    if (a == controlled) GetSoundHooks().playItemSample(kPlayerDeathSample, a, 128);
    // Shot down in the air, whatever the death code made of it.
    SetItemState(2);
  }
  const ShapeHeader* header = Shape_Table.WorldHeader(c.shape);
  TakeDeathWord(*it, header);
  AirStruc* ghost = Persons2::PlayerGhostAC;
  if (it == PlayerAircraft() && ghost != nullptr && ghost != it) TakeDeathWord(*ghost, header);
}

// A member of a group at its end.
void MemberDestroyed(UByte flags) {
  damage_walk::WalkContext& c = Context();
  item* it = c.it;
  if ((flags & 0x40) != 0) SetByteAt(0, ByteAt(0) | kDmgInvisible);
  if (it == nullptr) return;
  const ShapeHeader* member = Shape_Table.WorldHeader(c.shape);
  const SLong memberTime = member != nullptr ? (member->deathWord >> 8) & 31 : 0;
  if (IsWalkAircraft(it)) {
    if (ItemState() == 0) SetItemState(2);
    if (GetAiHooks().countSquadronSize(static_cast<AirStruc*>(it)) == 1) it->SetDeadTime(7);
    return;
  }
  const ShapeHeader* group = Shape_Table.WorldHeader(it->shape);
  const SLong groupTime = group != nullptr ? (group->deathWord >> 8) & 31 : 0;
  it->SetDeadTime(std::min<SLong>(memberTime, it->Status.deadtime + groupTime));
  if (member != nullptr) it->SetStatusField13((member->deathWord >> 13) & 3);
}

// The consequences of a damage byte or state reaching a new value.
void DamageConsequences(SLong offset, UByte flags, SLong e, SLong max) {
  damage_walk::WalkContext& c = Context();
  item* it = c.it;
  if (IsWalkAircraft(it)) {
    auto* aircraft = static_cast<AirStruc*>(it);
    if (c.hitter != nullptr) aircraft->ai.lasthitter = static_cast<UWord>(c.hitter->UID() & 0x3FFF);
    if (aircraft == PlayerAircraft()) PlayerJolt();
    if (offset != 0 && e > 62 && e < max && ItemState() == 0) SetItemState(1);
  }
  if (e != max) return;
  if (c.member < 0) {
    SingleDestroyed(flags);
  } else {
    MemberDestroyed(flags);
  }
  if ((flags & 0x02) != 0) DetachElement(offset);
  if (it != nullptr && !IsWalkAircraft(it) && c.hitter != nullptr) {
    // The people and vehicles of the group scatter from the player's attack.
    if (c.hitter == PlayerAircraft()) damage::RegisterShapeUse(it->SGT, kScatterValue);
    GetCampaignHooks().bookDestroyed(it, c.hitter);
  }
}

void DoDamage(ShapeRegisters& r, const UByte*& cursor) {
  if (!Fits(r, cursor, kDamageLength)) return;
  const UByte* op = cursor;
  cursor += kDamageLength;
  if (!Running(r) || !r.resultFlag) return;
  damage_walk::WalkContext& c = Context();
  const SLong o = U16(op + 1);
  const UByte f = op[3];
  const ULong ratings = U32(op + 5);

  const SLong k = (f >> 2) & 0x0F;
  if (k != 0) {
    UByte* record = LauncherRecord(k);
    if (record == nullptr) return;
    const SLong old = LauncherDamage(record);
    c.oldSlots[1][0] = static_cast<UByte>(old);
    if (old == 31) return;
    SLong damage = 0;
    if (c.damageWalk) {
      damage = c.newLevel * 31 / 255;
    } else {
      const SLong l = ByteAt(o);
      const SLong m = l == 255 ? 255 : std::min<SLong>(2 * l - 7 * l / 8, 255);
      damage = m * 31 / 255;
    }
    SetLauncherDamage(record, damage);
    return;
  }

  const bool state = o == 0;
  if (!state && o >= c.blockSize) return;
  const SLong max = state ? 3 : 255;
  const SLong old = state ? ItemState() : ByteAt(o);
  SLong e = old;
  if (c.damageWalk) {
    e = state ? old : c.newLevel;
  } else {
    SLong rating = (ratings >> ((c.flags & 3) * 8)) & 0xFF;
    const SLong i = c.increment;
    if (rating == 0) return;
    if (!state) {
      // No increment is no hit: the element stays as it is (it would otherwise be destroyed).
      if (i == 0) return;
      e = i <= rating ? old + i * 255 / rating : 255;
      if (rating == 255 && e >= 255) e = 254;
    } else {
      // A state already worse is harder to worsen again.
      if (c.previousState >= 0) rating = (rating * (4 - c.previousState)) & 0xFFFF;
      if (rating == 0) return;
      if (i > rating) {
        e = 3;
      } else if (i != 0) {
        const SLong m = i * 0x30000 / rating;
        const SLong draw = Math_Lib.Rnd() & 0xFFFF;
        if (draw < m) {
          const SLong steps = 2 * m / 65535;
          e = old + (steps < 3 ? 1 : steps < 6 ? 2 : 3);
        }
      }
      // A state rated 255 never reaches 3, and the cap never revives one already there.
      if (rating == 255) e = std::max(old, std::min<SLong>(e, 2));
    }
  }
  e = std::min(e, max);
  c.oldSlots[0][0] = static_cast<UByte>(old);
  if (e != old) DamageConsequences(o, f, e, max);
  if (state) {
    SetItemState(e);
  } else {
    SetByteAt(o, e);
  }
}

void DoEffect(ShapeRegisters& r, const UByte*& cursor) {
  if (!Fits(r, cursor, kEffectLength)) return;
  const UByte* op = cursor;
  cursor += kEffectLength;
  if (!Running(r) || !r.resultFlag) return;
  damage_walk::WalkContext& c = Context();
  const SLong t = op[0];
  const UWord source = U16(op + 1);
  const UWord control = U16(op + 3);
  const SLong target = U16(op + 5);
  const SLong parameter = U16(op + 7);
  const SLong only = source >> 13;
  if (only != 0 && only != (c.flags & 3) + 1) return;

  const SLong from = source & 0x1FFF;
  const SLong selector = (control >> 3) & 0x0F;
  SLong h = 0;
  SLong g = 255;
  int row = 0;
  UByte* record = nullptr;
  if (from == 0) {
    h = ItemState();
    g = 3;
  } else if (selector != 0) {
    record = LauncherRecord(selector);
    if (record == nullptr) return;
    h = LauncherDamage(record);
    g = 31;
    row = 1;
  } else {
    h = ByteAt(from);
  }
  bool fire = false;
  if (t != 0) {
    const SLong threshold = t * g / 255;
    fire = h >= threshold && c.oldSlots[row][(control >> 7) & 7] < threshold;
  } else {
    fire = !c.damageWalk && (c.member < 0 || (ByteAt(0) & 0x08) == 0);
  }
  if (!fire) return;
  const int keep = (control >> 10) & 7;
  switch (control & 7) {
    case 0:
      QueueEffect(collisions::HIT_EFFECT, target, parameter);
      break;
    case 1: {
      if (record != nullptr && record[kLauncherType] < 0x90) {
        // The weapon is lost: the record becomes an empty point with no rounds.
        record[kLauncherType] = 208;
        for (const int at : {kLauncherInitial, kLauncherRounds}) {
          record[at] = 0;
          record[at + 1] = 0;
        }
        record[4] = static_cast<UByte>((record[4] & ~0x1F) | ((selector - 1) & 0x1F));
      }
      QueueEffect(1, record != nullptr ? ANIM_WEAPONDAMAGE : ANIM_FUELDAMAGE, 0);
      break;
    }
    case 2: {
      const SLong spread = (h - c.oldSlots[0][0]) * parameter / 100;
      if (spread != 0) {
        const SLong v = ByteAt(target);
        const SLong share = spread / 8 > 0 ? Math_Lib.rnd(spread / 8) : 0;
        SetByteAt(target, std::min<SLong>(v + spread - spread / 16 + share, 255));
        c.oldSlots[0][keep] = static_cast<UByte>(v);
      }
      break;
    }
    case 3:
      if (ByteAt(target) != 255) {
        DetachElement(target);
        SetByteAt(target, 255);
      }
      break;
    case 4:
      if (IsWalkAircraft(c.hitter)) QueueEffect(collisions::HIT_REACTION, target, parameter);
      break;
    case 6: {
      const SLong o = ByteAt(target);
      const SLong s = (h + o) / 2;
      if (s != 0) {
        const SLong spread = parameter * (h - o) / 100;
        const SLong share = spread > 0 ? Math_Lib.rnd(spread) : 0;
        SetByteAt(target, std::clamp<SLong>(s + share - spread / 2, o, 255));
        c.oldSlots[0][keep] = static_cast<UByte>(o);
      }
      break;
    }
    default:
      break;
  }
}

void DoWheelDamage(ShapeRegisters& r, const UByte*& cursor) {
  if (!Fits(r, cursor, kWheelLength)) return;
  const UByte* op = cursor;
  cursor += kWheelLength;
  if (!Running(r) || !r.resultFlag) return;
  damage_walk::WalkContext& c = Context();
  const SLong divisor = op[9];
  // A divisor of 0 gives no damage.
  if (divisor == 0 || ItemState() == 3 || c.it == nullptr) return;
  const SLong a = ByteAt(U16(op + 1));
  const SLong b = ByteAt(U16(op + 3));
  const SLong at = U16(op + 5);
  if (a == 0 || b == 0 || at <= 0 || at >= c.blockSize) return;
  const SLong level = std::min<SLong>(255, a * (b * 256 / divisor) / 256);
  if (level > ByteAt(at)) damage_walk::UpdateDamageState(c.it, c.it, c.block + at, level, 4, 0);
}

// The mirror: its operands are data, never instructions, so the cursor always steps over them.
void DoSetMirrorView(ShapeRegisters& r, const UByte*& cursor) {
  if (!Fits(r, cursor, kMirrorLength)) return;
  const UByte* op = cursor;
  cursor += kMirrorLength;
  if (Running(r)) return;
  constexpr ULong kMirrorOptionBit = 1u << 16;
  if ((GetCampaignHooks().gameSettings().graphicsOptions & kMirrorOptionBit) == 0) return;
  // The request for this frame (what Draw3d::RequestMirror records).
  MirrorRequest& m = Draw_3d.mirrorRequest;
  m.flag = true;
  m.zoom = U16(op + 1);
  m.position[0] = S16(op + 3);
  m.position[1] = S16(op + 5);
  m.position[2] = S16(op + 7);
  m.heading = U16(op + 11);
  m.pitch = U16(op + 13);
  m.roll = U16(op + 15);
  m.value = 8192;
}

// The object matrix stack, which sub-shapes are placed on.
constexpr SLong kSubShapeStack = 2;
constexpr size_t kCallShapeLength = 10;
constexpr size_t kStationLength = 1;

// Draws another shape at a vertex of the one being drawn, on a vertex array of its own, as a
// copy of the current drawable with the shape and angles given; the drawing registers of the
// current shape are back as they were afterwards. Shapes inside a sub-shape draw no further
// sub-shapes (the nested array is small and a shape could call itself).
void DrawSubShape(ShapeRegisters& r, UWord vertex, ShapeNum shape, UWord heading, UWord pitch,
                  UWord roll, UByte* animData, SLong animSize) {
  if (r.nested || r.lib == nullptr || r.drawable == nullptr) return;
  const ShapeVertex* at = r.Vertex(vertex);
  if (at == nullptr) return;
  std::vector<ShapeVertex> nested(ShapeRegisters::kNestedVertices);
  const ShapeRegisters kept = r;
  ThreeDObject temp = *r.drawable;
  temp.shape = shape;
  temp.heading = heading;
  temp.pitch = pitch;
  temp.roll = roll;
  const float offset[3] = {at->x, at->y, at->z};
  for (int i = 0; i < 3; ++i) temp.position[i] = offset[i] - r.drawable->position[i];
  r.vertices = nested.data();
  r.vertexCount = ShapeRegisters::kNestedVertices;
  for (ShapeVertex& v : nested) {
    v = ShapeVertex{};
    v.diffuse = 0xFFFFFFFFu;
    v.specular = 0xFFFFFFFFu;
    v.tag = -1;
  }
  r.nested = true;
  r.animData = animData;
  r.animSize = animSize;
  r.lib->PushMatrix(&kSubShapeStack);
  r.lib->Translate(&kSubShapeStack, offset);
  Common3d::DrawShape(r, temp);
  r.lib->PopMatrix(&kSubShapeStack);
  r = kept;
}

void DoCallShape(ShapeRegisters& r, const UByte*& cursor) {
  if (!Fits(r, cursor, kCallShapeLength)) return;
  const UByte* op = cursor;
  cursor += kCallShapeLength;
  if (Running(r)) return;
  DrawSubShape(r, U16(op), U16(op + 2), U16(op + 4), U16(op + 6), U16(op + 8), r.animData,
               r.animSize);
}

// The store a launcher carries, drawn at vertex 0 with an animation block of its own: the
// item's head without its state, the rounds left, and the damage of the parts it hangs from.
void DoDrawStation(ShapeRegisters& r, const UByte*& cursor) {
  if (!Fits(r, cursor, kStationLength)) return;
  const SLong index = *cursor;
  cursor += kStationLength;
  if (Running(r) || r.animData == nullptr) return;
  const SLong at = 1 + index * kLauncherRecord;
  if (at + kLauncherRecord > r.animSize) return;
  UByte record[kLauncherRecord];
  std::copy_n(r.animData + at, kLauncherRecord, record);
  const auto store = static_cast<ShapeNum>(U16(record + kLauncherWord) & 0x3FF);
  if (store == 0) return;
  const SLong size = std::max<SLong>(8, animation_data::ShapeAnimSize(store));
  std::vector<UByte> block(static_cast<size_t>(size), 0);
  block[0] = static_cast<UByte>(r.animData[0] & ~0x30);
  block[1] = record[kLauncherRounds];
  const bool aircraft = r.header != nullptr && ShapeWord(r.header, shape_header::kAnimType) == 1;
  const SLong parts = aircraft ? 144 : 24;
  const SLong last = aircraft ? 158 : 30;
  if (parts + 4 <= r.animSize && last < r.animSize) {
    std::copy_n(r.animData + parts, 4, block.data() + 3);
    block[7] = r.animData[last];
  }
  DrawSubShape(r, 0, store, 0, 0, 0, block.data(), size);
}

}  // namespace

void InstallDamageHandlers(ShapeHandler* slots) {
  using namespace shape_code;
  slots[docallshapeno] = DoCallShape;
  slots[dodrawstationno] = DoDrawStation;
  slots[docollisionno] = DoCollision;
  slots[dodamageno] = DoDamage;
  slots[doeffectno] = DoEffect;
  slots[dowheeldamageno] = DoWheelDamage;
  slots[dosetmirrorviewno] = DoSetMirrorView;
}

}  // namespace shape_interp
