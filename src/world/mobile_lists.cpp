/*
 * Pushes mobile items on the front of three lists that share the one nextmobile link, so an item
 * belongs on one list only and must be pushed once. Aircraft records are then offered to the AI.
 */
#include "world/mobile_lists.h"

#include "world/ai_hooks.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/unique_id.h"

namespace {
// The spare aircraft's movecode (AUTO_SPAREAC), which the AI never sees.
constexpr UByte kSpareAircraftCode = 39;
}  // namespace

MobileItem* MobileItem::ACList = nullptr;
MobileItem* MobileItem::SAGList = nullptr;
MobileItem* MobileItem::MobileList = nullptr;

void MobileItem::PushOnList() {
  nextmobile = MobileList;
  MobileList = this;
}

void AddToMobileLists(AirStruc& aircraft) {
  const bool group = aircraft.UID() < AirPlaneBAND;
  MobileItem*& head = group ? MobileItem::SAGList : MobileItem::ACList;
  aircraft.nextmobile = head;
  head = &aircraft;
  if (!group) {
    // Both returns come after the push, so an aircraft withheld from the AI is still on its list.
    if (aircraft.formation != 0 || aircraft.MoveCode() == kSpareAircraftCode) return;
    if (&aircraft == Persons2::PlayerSeenAC && aircraft.fly.expandedsag != nullptr) return;
  }
  GetAiHooks().addKnownAircraft(&aircraft);
}

namespace mobile_lists {
void ResetForTests() {
  MobileItem::ACList = nullptr;
  MobileItem::SAGList = nullptr;
  MobileItem::MobileList = nullptr;
}
}  // namespace mobile_lists
