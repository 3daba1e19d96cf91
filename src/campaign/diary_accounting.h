#pragma once
// Booking kills, losses, damage, bail-outs, contacts and landings into the squadron diary as the
// 3D world and the campaign map report them.
//
// The bookings see an aircraft through a DiaryAircraft: what of the aircraft record, its type,
// shape and flight model the diary reads. The 3D world's hooks fill it from the aircraft
// (campaign_hooks_install.cpp); trackedAC keeps the aircraft itself and is described again when
// its damage is processed.

#include <array>
#include <string>

#include "core/types.h"
#include "campaign/squad_diary.h"

class Model;

struct DiaryAircraft {
  const void* id = nullptr;  // the aircraft record; null for none
  bool isAircraft = false;
  bool mobile = false;     // a mobile item (size 7 and above); others are ground fire
  SLong ref = -1;          // its unit's diary reference
  int side = 0;            // nationality
  bool damaged = false;    // any damage byte set
  bool isPlayer = false;   // the player's ghost or seen aircraft
  bool isLeader = false;   // place word 0: the unit's first aircraft of its first flight
  int killClass = -1;      // the type's Statbin
  int crew = 0;            // crew of the type
  int crewPlaces = 0;      // crew places of its shape; 0 when destroyed
  bool ejected = false;    // the crew has bailed out
  Model* model = nullptr;  // the bail-out and loss bookkeeping
  UWord uid = 0;
  SLong worldY = 0;
  SLong worldX = 0;
  SLong worldZ = 0;
  // Of a Luftwaffe bomber's target: the item's group UID (its own UID without a group).
  UWord groupUID = 0;
  // The 15 per-part damage bytes of the player's summary (LEFTWINGOUT .. Other).
  std::array<UByte, 15> parts{};
  // For the kill and loss logs of debug channels 53 and 54 (filled only while one is on): the
  // item's name as the radio gives it, its type's name and the record's address.
  std::string name;
  std::string typeName;
  ULong address = 0;
};

// The debug channels of the loss (53) and kill (54) logs.
inline constexpr SLong DIARY_LOSS_CHANNEL = 53;
inline constexpr SLong DIARY_KILL_CHANNEL = 54;

namespace diary_accounting {

// How the bookings see an aircraft record (the hooks install the 3D world's form; tests theirs).
using Describe = DiaryAircraft (*)(const void* aircraft);
void SetDescribe(Describe describe);
DiaryAircraft DescribeAircraft(const void* aircraft);

// The crew of a type from its kind accessor: 0 five, 1 two, 2 two for the two-engine fighter
// (plane-type code 24) else one; any other kind none.
int CrewOfKind(SLong kind, SLong planeTypeCode);

// Kills[] of an entry grows by n at the class; a class past the array is skipped.
void AddKillOfClass(SLong ref, int killClass, int n);
// A kill booked; hitter already found (the credit search is the caller's).
void AddKill(const DiaryAircraft& hitter, const DiaryAircraft& victim);
// The loss of one aircraft of its entry.
void AddKilled(const DiaryAircraft& ac);
// One crew member out of ac (counted non-zero).
void CountBailOut(SLong counted, const DiaryAircraft& ac);

void TrackDamage(const void* aircraft, UByte* damageByte);
void TrackDamageNested(const void* aircraft, UByte* damageByte);
int ProcessDamage();
int ProcessDamageNested();
void RaiseTrackedDamage(int level);

// The player's text entry filled as the 3D world closes; null when none (a text of another
// squad is warned of and nothing is booked).
DiaryText* MatchPlayerEntry(const DiaryAircraft& player);
SLong RaisePlayerOutcome(SLong code);

// Contacts: with a 3D time t (seconds of the day).
void NoteContact(const DiaryAircraft& ac, const DiaryAircraft& other, SLong t);
void RecordInterceptContact(int intercept, const DiaryAircraft& other, SLong time);
// A contact on the campaign map: other's diary reference is taken from its package squad.
void NoteMapContact(SLong ref, const DiaryAircraft& other, SLong otherRef, SLong time);
// A bomber's hit on an item: the result written.
SLong NoteBombing(const DiaryAircraft& bomber, const DiaryAircraft& target, const UByte* damage);
void RaiseGroupResult(SLong ref, SLong value);

// Landing and dispersal times (seconds of the day) of an entry.
void NoteLandingTime(SLong ref, SLong time);
void NoteRaidDispersalTime(SLong ref, SLong time);

// The packed place of a contact: bits 0-15 the place's UID, 16-19 the sector, 20-31 the
// distance / 100000. The places are the campaign's named places; none known gives 0.
using NearestPlace = bool (*)(SLong x, SLong z, UWord& uid, SLong& bearing, SLong& distance);
void SetNearestPlace(NearestPlace lookup);

void ResetForTests();
}  // namespace diary_accounting
