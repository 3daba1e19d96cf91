// The start-up's and the AI positions' messages carried out in a small world of a running battle
// of type 2: three players' aircraft and two AI aircraft, each with a 32-byte animation block.
// The first byte picks the reader: 0 the player state (19) of the slot in the second byte's low
// three bits, 1 a battlefield block (31), 2 a run of 18-byte pieces, a slot byte and a 17-byte
// packet carrying an AI position half. Nothing may be written outside an aircraft's block, a
// block's variables stay within the table, and a half is kept only for a living AI aircraft.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math_lib.h"
#include "fuzz_support.h"
#include "net/ai_positions.h"
#include "net/battle_start.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/net_reset.h"
#include "net/players.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"
#include "world/world_reset.h"

namespace {

constexpr int kFuzzAircraft = 5;
constexpr size_t kFuzzAnimBytes = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  world::ResetForTests();
  net::ResetForTests();
  SetFrameTime(4);
  _DPlay.playersCreated = 1;
  _DPlay.gameRunning = 1;
  _DPlay.frameExchange = true;
  _DPlay.GameType = 2;
  _DPlay.RateDivider = 1;
  ActivateUIDTable();
  std::unique_ptr<AirStruc> aircraft[kFuzzAircraft];
  for (int i = 0; i < kFuzzAircraft; ++i) {
    aircraft[i] = std::make_unique<AirStruc>();
    aircraft[i]->uniqueID.count = static_cast<UWord>(0x1300 + i);
    aircraft[i]->sectorlink = item::NeverInSector();
    // An exactly sized heap block: a write past it is caught by the address checks.
    aircraft[i]->Anim = AnimDataPtr::Allocate(kFuzzAnimBytes);
    SetUIDEntry(aircraft[i].get());
    if (i < 3) {
      Player_Tables.aircraftUID[static_cast<size_t>(i)] = 0x1300 + i;
      aircraft[i]->uniqueID.commsplayer = 1;
    }
  }
  aircraft[4]->Status.deaded = 1;
  Player_Tables.ActivePlayers = 0b111;
  if (size >= 1) {
    const UByte kind = data[0] % 3;
    if (kind == 0 && size >= 2) {
      ApplyPlayerState(data + 2, size - 2, data[1] & 7);
    } else if (kind == 1) {
      BattlefieldBlock block;
      if (battle_start::ReadBlock(data + 1, size - 1, block)) {
        if (block.id < 0 || block.id > 0x3fff) __builtin_trap();
        // What was read writes back to the same bytes.
        const std::vector<UByte> again = battle_start::WriteBlock(block);
        BattlefieldBlock back;
        if (!battle_start::ReadBlock(again.data(), again.size(), back) ||
            back.globals != block.globals)
          __builtin_trap();
      }
    } else if (kind == 2) {
      for (size_t at = 1; at + 1 + ACPACKET_SIZE <= size && at < 18 * 64; at += 1 + ACPACKET_SIZE) {
        const SLong slot = data[at] & 7;
        ACPACKET packet;
        ReadPacket(data + at + 1, ACPACKET_SIZE, packet);
        ProcessExtraPacket(packet, aircraft[slot % 3].get(), slot);
      }
      for (const auto& list : AI_Positions.AIACPositions) {
        for (const AIPositionNode& n : list) {
          if (n.uid != 0x1303) __builtin_trap();
        }
      }
    }
  }
  for (const auto& a : aircraft) ClearUIDEntry(a->uniqueID.count);
  return 0;
}
