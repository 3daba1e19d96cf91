#include "sim/host/world_digest.h"

#include <array>
#include <cstring>

#include "core/math_lib.h"
#include "sim/host/instance_3d.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/flight_model_record.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/unique_id.h"

namespace world_digest {
namespace {

struct Part {
  const char* name = nullptr;
  PartFn fn = nullptr;
};

// The player's aircraft as the world sees it: its ghost, which a recording holds frame by frame
// and a playback moves; the flight model behind it flies only outside a playback.
const item* PlayerThroughGhost(const item* it) {
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  if (it == nullptr || it != Persons2::PlayerSeenAC || ghost == nullptr) return it;
  return ghost;
}

// Every item of the UID table in UID order: its UID, level, shape, position and, for the deeper
// levels, attitude and speed.
void Items(const Subject&, Hasher& h) {
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it == nullptr) continue;
    it = PlayerThroughGhost(it);
    h.U16(static_cast<uint16_t>(uid));
    h.Byte(static_cast<UByte>(it->Status.size));
    h.U16(it->shape);
    h.S32(it->World.X);
    h.S32(it->World.Y);
    h.S32(it->World.Z);
    if (it->Status.size >= HEADINGSIZE) h.U16(static_cast<const HeadingItem*>(it)->hdg);
    if (it->Status.size >= HPSIZE) h.U16(static_cast<const HeadingPitchItem*>(it)->pitch);
    if (it->Status.size >= ROTATEDSIZE) h.U16(static_cast<const OrientedItem*>(it)->roll);
    if (it->Status.size >= MOVINGSIZE) h.S32(static_cast<const MovingItem*>(it)->vel_);
  }
}

void MobileList(const MobileItem* head, Hasher& h) {
  int guard = 0;
  for (const MobileItem* m = head; m != nullptr && guard < UID_TABLE_SIZE;
       m = m->nextmobile, ++guard) {
    h.U16(m->UID());
    h.Byte(m->movecodebyte);
  }
  h.U32(0xFFFFFFFFu);
}

// The mobile lists in their order, each entry's UID and movecode byte, and each aircraft's
// manoeuvre.
void Movecodes(const Subject&, Hasher& h) {
  MobileList(MobileItem::ACList, h);
  MobileList(MobileItem::SAGList, h);
  MobileList(MobileItem::MobileList, h);
  int guard = 0;
  for (const MobileItem* m = MobileItem::ACList; m != nullptr && guard < UID_TABLE_SIZE;
       m = m->nextmobile, ++guard) {
    if (m->Status.size == AIRSTRUCSIZE) h.Byte(static_cast<const AirStruc*>(m)->ai.manoeuvre);
  }
}

// The generator as the next frame's top-up leaves it: the frame's own draws past those that
// advance the table (a player's flight a playback does not fly) change nothing that follows.
void Random(const Subject&, Hasher& h) {
  UByte state[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(state);
  MathLib next;
  next.LoadRndState(state);
  next.drawCount = Math_Lib.drawCount;
  next.SyncRandomDraws();
  next.StoreRndState(state);
  for (UByte b : state) h.Byte(b);
}

void Clock(const Subject& s, Hasher& h) {
  h.S32(s.instance != nullptr ? s.instance->clock.load() : 0);
}

// Every aircraft record of the UID table in UID order: its UID and its damage bytes, wings to
// the last part, in their block order (an aircraft without a block counts as undamaged).
void Damage(const Subject&, Hasher& h) {
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it == nullptr || it->Status.size != AIRSTRUCSIZE) continue;
    h.U16(static_cast<uint16_t>(uid));
    for (int n = aircraft_anim::LEFTWINGOUT; n <= aircraft_anim::Other; ++n) {
      h.Byte(aircraft_anim::Byte(*it, n));
    }
  }
}

void Float(Hasher& h, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  h.U32(bits);
}

void Vec(Hasher& h, const FVec3& v) {
  Float(h, v.x);
  Float(h, v.y);
  Float(h, v.z);
}

// Every aircraft record of the UID table in UID order that has a flight model: its UID and the
// model's state, bit for bit (position, attitude, velocities, accelerations, mass, controls,
// the ground flags and the step counter). A model that no movecode steps keeps its state, so
// this part changes only where the models fly.
void Flight(const Subject&, Hasher& h) {
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it == nullptr || it->Status.size != AIRSTRUCSIZE) continue;
    const Model* model = static_cast<const AirStruc*>(it)->fly.pModel;
    if (model == nullptr || PlayerThroughGhost(it) != it) continue;
    h.U16(static_cast<uint16_t>(uid));
    h.U16(model->StepCount);
    h.S32(model->FirstCycle);
    h.S32(model->Controlled);
    for (double d : {model->Pos.x, model->Pos.y, model->Pos.z}) {
      uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      h.U64(bits);
    }
    for (const auto& row : model->Orient.m) {
      for (float v : row) Float(h, v);
    }
    Vec(h, model->Vel);
    Vec(h, model->RotVel);
    Vec(h, model->Acc);
    Float(h, model->Speed);
    Float(h, model->Mass);
    h.S32(model->Elevator);
    h.S32(model->Aileron);
    h.S32(model->Rudder);
    h.S32(model->GearTouched);
    h.S32(model->WheelContact);
    Float(h, model->BuffetLevel);
  }
}

// Every aircraft record of the UID table in UID order: its UID and its combat state (the
// manoeuvre, its step and countdown, the target and the attacker by UID, skill and morale);
// then the AI's own state as the AI hashes it (the known-aircraft table, the visibility sweep's
// counters and lists, the anti-aircraft rings).
void Ai(const Subject&, Hasher& h) {
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it == nullptr || it->Status.size != AIRSTRUCSIZE) continue;
    const auto& aircraft = *static_cast<const AirStruc*>(it);
    h.U16(static_cast<uint16_t>(uid));
    h.Byte(aircraft.ai.manoeuvre);
    h.Byte(aircraft.ai.ManStep);
    h.U16(aircraft.manoeuvretime);
    h.U16(aircraft.ai.unfriendly != nullptr ? aircraft.ai.unfriendly->UID() : 0);
    h.U16(aircraft.ai.attacker != nullptr ? aircraft.ai.attacker->UID() : 0);
    h.Byte(aircraft.ai.combatskill);
    h.Byte(aircraft.ai.morale);
  }
  GetAiHooks().hashAiState(h);
}

constexpr std::array<Part, 7> kBuiltIn = {{{"items", &Items},
                                           {"movecodes", &Movecodes},
                                           {"random", &Random},
                                           {"clock", &Clock},
                                           {"damage", &Damage},
                                           {"flight", &Flight},
                                           {"ai", &Ai}}};

std::array<Part, kMaxParts> g_parts = {{{"items", &Items},
                                        {"movecodes", &Movecodes},
                                        {"random", &Random},
                                        {"clock", &Clock},
                                        {"damage", &Damage},
                                        {"flight", &Flight},
                                        {"ai", &Ai}}};
int g_count = static_cast<int>(kBuiltIn.size());

}  // namespace

bool RegisterPart(const char* name, PartFn fn) {
  for (int i = 0; i < g_count; ++i) {
    if (std::strcmp(g_parts[static_cast<size_t>(i)].name, name) == 0) {
      g_parts[static_cast<size_t>(i)].fn = fn;
      return true;
    }
  }
  if (g_count >= kMaxParts) return false;
  g_parts[static_cast<size_t>(g_count++)] = Part{name, fn};
  return true;
}

std::vector<PartDigest> DigestParts(const Subject& subject) {
  std::vector<PartDigest> out;
  for (int i = 0; i < g_count; ++i) {
    const Part& p = g_parts[static_cast<size_t>(i)];
    Hasher h;
    p.fn(subject, h);
    out.push_back(PartDigest{p.name, h.Value()});
  }
  return out;
}

uint64_t Combine(const std::vector<PartDigest>& parts) {
  Hasher h;
  for (const PartDigest& p : parts) {
    for (char c : p.name) h.Byte(static_cast<UByte>(c));
    h.Byte(0);
    h.U64(p.hash);
  }
  return h.Value();
}

void ResetForTests() {
  g_parts = {};
  for (size_t i = 0; i < kBuiltIn.size(); ++i) g_parts[i] = kBuiltIn[i];
  g_count = static_cast<int>(kBuiltIn.size());
}

}  // namespace world_digest
