// Packets of kind 80 (a player's choice in a radio menu, from another machine or a replay): the
// input is a run of (value, target UID) pairs, each a little-endian 32-bit value and 16-bit UID,
// delivered in turn into a small world: the player's flight of two, another player's aircraft,
// an enemy flight, a dead aircraft and an item that is no aircraft. A packet the receiver
// refuses must change nothing (no reply queued, no target given); one it takes queues the
// player's answer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/ai_reset.h"
#include "ai/decisions/decisions.h"
#include "fuzz_support.h"
#include "sim/sim_reset.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/world_hooks.h"
#include "world/world_reset.h"
#include "world/world_sectors.h"

namespace {

// The pairs one input delivers at most.
constexpr size_t kMaxPackets = 64;
constexpr size_t kPairBytes = 6;

int g_queued = 0;
int g_answers = 0;

std::unique_ptr<ComplexPlaneInit> MakeFighter() {
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  type->WFields().Maxvel = 1500000;
  type->WFields().Minvel = 400000;
  type->WFields().Cruisevel = 1100000;
  type->PFields().AerobaticFactor = 2;
  return type;
}

struct Aircraft : AirStruc {
  Aircraft(const VehicleInit* type, UWord uid, int side, SLong x) {
    classtype = const_cast<VehicleInit*>(type);
    uniqueID.count = uid;
    SetNationality(side);
    World = Coords3D{x, 300000, 0};
    vel_ = 1000000;
    Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  }
};

void Link(Aircraft& leader, Aircraft& wing) {
  leader.follower = &wing;
  wing.leader = &leader;
  wing.formation = 0x10;
  wing.formpos = 1;
}

SLong Engaged(const std::vector<Aircraft*>& all) {
  SLong n = 0;
  for (const Aircraft* ac : all) n += ac->ai.unfriendly != nullptr ? 1 : 0;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  ai::ResetForTests();
  sim::ResetForTests();
  world::ResetForTests();
  g_queued = 0;
  g_answers = 0;
  SoundHooks sound;
  sound.queueRadioMessage = [](const RadioCall& call) {
    ++g_queued;
    if (call.answer) ++g_answers;
  };
  SetSoundHooks(sound);

  ::World world;
  ActivateUIDTable();
  SetCurrentWorld(&world);
  const std::unique_ptr<ComplexPlaneInit> type = MakeFighter();
  Aircraft player(type.get(), 0x1300, 1, 0);
  Aircraft wing(type.get(), 0x1301, 1, 0);
  Aircraft remote(type.get(), 0x1302, 1, 0);
  Aircraft enemy(type.get(), 0x1310, 2, 300000);
  Aircraft enemyWing(type.get(), 0x1311, 2, 300000);
  Aircraft dead(type.get(), 0x1312, 2, 300000);
  item notAircraft;
  notAircraft.uniqueID.count = 0x1320;
  Link(player, wing);
  Link(enemy, enemyWing);
  remote.uniqueID.commsplayer = 1;
  dead.SetDeadTime(3);
  std::vector<Aircraft*> all = {&player, &wing, &remote, &enemy, &enemyWing, &dead};
  for (Aircraft* ac : all) SetUIDEntry(ac);
  SetUIDEntry(&notAircraft);
  Persons2::PlayerGhostAC = &player;
  Persons2::PlayerSeenAC = &player;

  const size_t pairs = size / kPairBytes < kMaxPackets ? size / kPairBytes : kMaxPackets;
  for (size_t i = 0; i < pairs; ++i) {
    const uint8_t* p = data + i * kPairBytes;
    uint32_t raw = 0;
    std::memcpy(&raw, p, 4);
    const SLong value = static_cast<SLong>(raw);
    const UWord uid = static_cast<UWord>(p[4] | (p[5] << 8));
    // Every other packet comes from the other player's aircraft, one in eight from nobody.
    AirStruc* sender = i % 8 == 7 ? nullptr : (i % 2 == 0 ? &player : &remote);
    const int queued = g_queued;
    const int answers = g_answers;
    const SLong engaged = Engaged(all);
    if (ai::RunDecisionPacket(value, uid, sender)) {
      if (g_answers != answers + 1) __builtin_trap();
    } else if (g_queued != queued || Engaged(all) != engaged) {
      __builtin_trap();
    }
  }

  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  for (Aircraft* ac : all) ClearUIDEntry(ac->UID());
  ClearUIDEntry(notAircraft.UID());
  SetCurrentWorld(nullptr);
  world_hooks::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
