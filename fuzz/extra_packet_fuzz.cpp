// The event area of player packets carried out in a small world: three players' aircraft and an
// AI aircraft. The input is a run of 18-byte pieces: a slot byte (its low three bits, 7 for no
// aircraft) and a 17-byte player packet. Records must stay within the six bytes of the area, and
// decoded slots, targets and shapes within their tables.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "fuzz_support.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/net_reset.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"
#include "world/world_hooks.h"
#include "world/world_reset.h"

namespace {

constexpr int kAircraft = 4;
SLong g_recordBytes = 0;

void CountRecord(SLong, UByte, const UByte*, SLong length) {
  if (length < 1 || length > 6) __builtin_trap();
  g_recordBytes += length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The log of unknown codes goes to the working folder: the process's temporary one.
  static const bool inTemp = [] {
    std::error_code ec;
    std::filesystem::current_path(fuzz::TempDir(), ec);
    return !ec;
  }();
  (void)inTemp;
  world::ResetForTests();
  net::ResetForTests();
  SetFrameTime(4);
  _DPlay.playersCreated = 1;
  _DPlay.frameExchange = true;
  _DPlay.RateDivider = 1;
  ActivateUIDTable();
  Engine3dHooks e3d;
  e3d.changeItemShape = [](item*, ShapeNum shape) {
    if (shape >= EVENT_SHAPES_MAX) __builtin_trap();
    return true;
  };
  e3d.setDeviceLevel = [](AirStruc*, SLong device, SLong) {
    if (device < 0 || device >= EVENT_DEVICES_MAX) __builtin_trap();
  };
  SetEngine3dHooks(e3d);
  std::unique_ptr<AirStruc> aircraft[kAircraft];
  for (int i = 0; i < kAircraft; ++i) {
    aircraft[i] = std::make_unique<AirStruc>();
    aircraft[i]->uniqueID.count = static_cast<UWord>(0x101 + i);
    aircraft[i]->sectorlink = item::NeverInSector();
    SetUIDEntry(aircraft[i].get());
    if (i < 3) Player_Tables.aircraftUID[static_cast<size_t>(i)] = 0x101 + i;
  }
  Player_Tables.ActivePlayers = 0b111;
  SetEventRecordObserver(CountRecord);
  for (size_t at = 0; at + 1 + ACPACKET_SIZE <= size && at < 18 * 64; at += 1 + ACPACKET_SIZE) {
    const SLong slot = data[at] & 7;
    ACPACKET packet;
    ReadPacket(data + at + 1, ACPACKET_SIZE, packet);
    g_recordBytes = 0;
    AirStruc* ac = slot < kAircraft ? aircraft[slot].get() : nullptr;
    ProcessExtraPacket(packet, ac, slot);
    if (g_recordBytes > 6) __builtin_trap();
    for (const auto& a : aircraft)
      if (a->ai.unfriendly != nullptr && a->ai.unfriendly->Status.size != AIRSTRUCSIZE)
        __builtin_trap();
  }
  SetEventRecordObserver(nullptr);
  for (const auto& a : aircraft) ClearUIDEntry(a->uniqueID.count);
  SetEngine3dHooks(Engine3dHooks());
  return 0;
}
