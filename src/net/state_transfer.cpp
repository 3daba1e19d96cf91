/*
 * Packs one aircraft or mobile into a message and applies such a message, moves a slot's aircraft
 * near the others in the battle, and runs both ends of the join exchange. The appliers check type,
 * size and item class before they touch the world. In the exchange the client takes settings, slot
 * table, lost list and campaign record in that order, and the game type from the first step
 * decides which later steps happen. Results land in _DPlay and Player_Tables, or go through the
 * front-end hooks.
 */
#include "net/state_transfer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "campaign/campaign.h"
#include "flight/flight_model.h"
#include "flight/model_state.h"
#include "net/chunk_transfer.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "net/snapshot_records.h"
#include "platform/net/wire.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace state_transfer {

namespace {

// Overwrites bytes in place and never grows the vector, so it must already reach past the value's
// last byte.
void PutLong(std::vector<UByte>& out, size_t at, SLong v) {
  msg::PutLong(out.data() + at, v);
}

void PutWord(std::vector<UByte>& out, size_t at, UWord v) {
  msg::PutWord(out.data() + at, v);
}

// Sends until one send goes, at most kSendTries times kSendPauseMs apart.
bool SendWithTries(const std::vector<UByte>& bytes, DPID to) {
  // The pause follows the last failed try too, so a send that never goes blocks for about 10 x 100
  // ms, one second, before false.
  for (int i = 0; i < kSendTries; ++i) {
    if (_DPlay.SendMessage(bytes.data(), static_cast<ULong>(bytes.size()), to)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSendPauseMs));
  }
  return false;
}

item* ItemOfUID(UWord uid) {
  // The top two bits are dropped before the zero test: 0xC005 looks up item 5, while 0x4000
  // becomes 0 and gives null.
  uid &= 0x3fff;
  return uid == 0 ? nullptr : ItemFromUID(uid);
}

}  // namespace

std::vector<UByte> AircraftMessage(AirStruc& aircraft) {
  std::vector<UByte> out(kAircraftMessageHeader, 0);
  PutLong(out, 0, MSG_AIRCRAFT_STATE);
  PutWord(out, 4, aircraft.UID());
  PutWord(out, 6, aircraft.waypoint != nullptr ? aircraft.waypoint->UID() : UWord{0});
  // settle keeps its default of true, so building the message also changes the sender's own world;
  // this is not a read-only call.
  snapshot::WriteAircraftState(aircraft, out, false);
  return out;
}

bool ApplyAircraftMessage(const UByte* data, size_t size) {
  // The size test comes before the reads, which keeps the type and both UID words inside the data.
  if (data == nullptr || size < kAircraftMessageHeader ||
      msg::GetLong(data) != MSG_AIRCRAFT_STATE) {
    return false;
  }
  item* it = ItemOfUID(msg::GetWord(data + 4));
  // The exact size class is what makes the downcast below valid.
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return false;
  auto& aircraft = static_cast<AirStruc&>(*it);
  const UByte* state = data + kAircraftMessageHeader;
  const size_t length = size - kAircraftMessageHeader;
  // Sized by this computer's own model of the aircraft: another shape of model is dropped.
  if (snapshot::AircraftStateBytes(aircraft, state, length, false) != length) return false;
  model_state::ByteReader in(state, length);
  // A bare 8-byte header has length 0, which equals the 0 that AircraftStateBytes gives for too
  // little data; it passes the size test and is turned away here as a short read.
  if (!snapshot::ReadAircraftState(aircraft, in, false, false)) return false;
  // Done after the records, because the position record carries a waypoint link too and the
  // header's word is the one that must stand.
  aircraft.waypoint = ItemOfUID(msg::GetWord(data + 6));
  return in.Left() == 0;
}

std::vector<UByte> MobileMessage(MobileItem& mobile) {
  std::vector<UByte> out(6, 0);
  PutLong(out, 0, MSG_MOBILE_STATE);
  PutWord(out, 4, mobile.UID());
  snapshot::WriteMobileState(mobile, out);
  return out;
}

bool ApplyMobileMessage(const UByte* data, size_t size) {
  if (data == nullptr || size != kMobileMessageBytes || msg::GetLong(data) != MSG_MOBILE_STATE) {
    return false;
  }
  item* it = ItemOfUID(msg::GetWord(data + 4));
  // Larger size classes than a mobile's are accepted here, unlike the exact match message 24
  // needs.
  if (it == nullptr || it->Status.size < MOBILESIZE) return false;
  model_state::ByteReader in(data + 6, size - 6);
  return snapshot::ReadMobileState(static_cast<MobileItem&>(*it), in, false);
}

namespace {

// Null covers a slot out of range, an empty slot and an item of another class, so callers need a
// single test.
AirStruc* SlotAircraft(SLong slot) {
  if (slot < 0 || slot >= H2H_SLOTS) return nullptr;
  item* it = ItemOfUID(static_cast<UWord>(Player_Tables.aircraftUID[static_cast<size_t>(slot)]));
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}

}  // namespace

bool RepositionSlot(SLong slot) {
  AirStruc* aircraft = SlotAircraft(slot);
  if (aircraft == nullptr) return false;
  // 64-bit sums, since adding several 32-bit coordinates can overflow 32 bits.
  int64_t sumX = 0, sumZ = 0;
  SLong highest = 0;
  int others = 0;
  for (SLong s = 0; s < H2H_SLOTS; ++s) {
    if (s == slot || H2H_Player[static_cast<size_t>(s)].status != H2H_IN_BATTLE) continue;
    const AirStruc* other = SlotAircraft(s);
    if (other == nullptr) continue;
    sumX += other->World.X;
    sumZ += other->World.Z;
    // The first aircraft found seeds the maximum; starting from 0 would be wrong if all heights
    // were negative.
    highest = others == 0 ? other->World.Y : std::max(highest, other->World.Y);
    ++others;
  }
  // Leaves before anything has moved, and keeps the divisions below from dividing by zero.
  if (others == 0) return false;
  // Taken before the move, as the aircraft must later be removed from the sector it was listed in.
  // With others at X 1000 and 3000 and Y 500 and 900, it ends at X 2000, Y 2900.
  const UWord before = SectorOfItem(aircraft);
  aircraft->World = {static_cast<SLong>(sumX / others), highest + kRepositionHeight,
                     static_cast<SLong>(sumZ / others)};
  // The player's aircraft has a ghost and a flight model with places of their own, which must
  // follow the jump.
  if (aircraft == Persons2::PlayerSeenAC) {
    if (AirStruc* ghost = Persons2::PlayerGhostAC; ghost != nullptr && ghost != aircraft) {
      ghost->World = aircraft->World;
    }
    SyncFromItem(*aircraft);
  }
  if (SectorOfItem(aircraft) != before) {
    RemoveFromSector(aircraft, before);
    AddToSector(aircraft);
  }
  return true;
}

bool SendLostList(const LostAC* one, DPID to) {
  // A single loss goes to the whole group; `to` is ignored on this path.
  if (one != nullptr) {
    const std::vector<UByte> bytes = msg::Write(msg::LostAircraft{one->key, one->position});
    return _DPlay.SendMessage(bytes.data(), static_cast<ULong>(bytes.size()), _DPlay.gameGroup);
  }
  // An empty list is sent like any other, because a joiner in a game type above 1 waits for this
  // message whatever it holds.
  const std::vector<UByte> bytes =
      msg::WriteLostList({Player_Tables.lost.begin(), Player_Tables.lost.end()});
  return _DPlay.SendMessage(bytes.data(), static_cast<ULong>(bytes.size()),
                            to != 0 ? to : _DPlay.gameGroup);
}

bool AnswerDataRequest(DPlay& dp, DPID from) {
  namespace ct = chunk_transfer;
  ct::Road road;
  road.send = [&dp](const UByte* data, size_t size, DPID to) {
    return dp.SendMessage(data, static_cast<ULong>(size), to);
  };
  std::vector<UByte> table(ct::kSlotTableBytes);
  // Fetched before the first send, so without a table the joiner is sent nothing.
  if (!GetFrontendHooks().copySlotTable(table.data(), table.size())) return false;
  // Only the joiner that asked waits for it: players already in the lobby keep their tables.
  if (!ct::SendBlockOn(road, ct::BlockKind::SlotTable, ct::MSG_SLOTS_TO_ALL, table.data(),
                       table.size(), from, static_cast<UByte>(dp.sideRAF), true)) {
    return false;
  }
  // Must agree with the last test in RunJoinHandshake, which waits for a campaign record in game
  // type 2 alone.
  if (dp.GameType != 2) return true;
  return ct::SendBlockOn(road, ct::BlockKind::Campaign, ct::MSG_CAMPAIGN_HEADER,
                         Campaign::Record.data(), Campaign::Record.size(), from, 0, true);
}

bool RunJoinHandshake() {
  namespace ct = chunk_transfer;
  DPlay& dp = _DPlay;
  msg::SessionSettings request{msg::SETTINGS_REQUEST, static_cast<SLong>(dp.ownPlayer), 0, 0, 0, 0};
  // The result is not checked: whether the handshake goes on depends on the reply wait below.
  SendWithTries(msg::Write(request), 0);
  ReceivedMessage reply;
  if (!Session_Handler.RequestMessage(msg::SESSION_SETTINGS, msg::SETTINGS_REQUEST, reply, 0)) {
    return false;
  }
  const msg::SessionSettings settings = msg::ReadSessionSettings(reply.data.data());
  // Settings outside what a session can run are refused, not taken.
  if (settings.rateDivider < 1 || settings.rateDivider > 3 || settings.gameType > 2) return false;
  // Stored after the range check, so refused settings leave the session's fields as they were.
  // GameType steers the steps below.
  dp.RateDivider = settings.rateDivider;
  dp.GameType = settings.gameType;
  dp.sideRAF = settings.sideChoice;

  const msg::Standard dataRequest{msg::GAME_DATA_REQUEST, static_cast<SLong>(dp.ownPlayer),
                                  static_cast<SLong>(dp.mySlot)};
  SendWithTries(msg::Write(dataRequest), 0);

  // The host's lost list may come while the slot table is still arriving: kept for step 5.
  std::vector<UByte> lostList;
  ct::Road road = ct::SessionRoad();
  // Copied before road.dispatch is replaced; the wrapper would otherwise call itself.
  const auto handlerDispatch = road.dispatch;
  road.dispatch = [&lostList, handlerDispatch](DPID from, const UByte* data, size_t size) {
    SLong type = -1;
    if (msg::MessageType(data, size, type) && type == msg::LOST_LIST &&
        msg::CheckSize(data, size) && Session_Handler.IsFromHost(from)) {
      // A later list replaces an earlier one. Lists from anyone but the host, or of a wrong size,
      // fall through to the normal handler.
      lostList.assign(data, data + size);
      return;
    }
    if (handlerDispatch) handlerDispatch(from, data, size);
  };
  std::vector<UByte> table;
  UByte side = 0;
  if (!ct::ReceiveBlockOn(road, ct::BlockKind::SlotTable, {ct::MSG_SLOTS_TO_ALL}, road.timeoutMs,
                          table, &side) ||
      !GetFrontendHooks().storeSlotTable(table.data(), table.size())) {
    return false;
  }
  // The side that came with the slot table replaces the one from the settings.
  dp.sideRAF = side;

  if (dp.GameType > 1) {
    // Empty bytes mean that no message has come yet; a list without losses still has its message
    // header, so it does not cause a second wait.
    if (lostList.empty()) {
      ReceivedMessage lost;
      if (!Session_Handler.WaitForMessage(msg::LOST_LIST, lost,
                                          static_cast<uint32_t>(dp.timeout))) {
        return false;
      }
      lostList = std::move(lost.data);
    }
    const std::vector<LostAC> list = msg::ReadLostList(lostList.data(), lostList.size());
    // Replaces the client's whole list instead of merging into it.
    Player_Tables.lost.assign(list.begin(), list.end());
  }
  // The road still holds the wrapper that refers to lostList, so that vector must outlive this
  // call.
  if (dp.GameType == 2) return ct::ReceiveCampaign(road);
  return true;
}

}  // namespace state_transfer
