// The squadron diary's answers to the 3D world (CampaignHooks): the aircraft's diary entries, and
// the kills, losses, damage, bail-outs, contacts and landings it reports.

#include <cstdint>
#include <map>
#include <set>

#include "ai/combat/combat_tests.h"
#include "ai/groups/group_queries.h"
#include "core/debug_trace.h"
#include "campaign/campaign.h"
#include "campaign/diary_accounting.h"
#include "campaign/diary_texts.h"
#include "campaign/squad_diary.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "sim/routes/routes.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace {

// Tested on the ANIM_HEAD byte. While it is set, DhDescribe reports no crew places, whatever the
// shape would give.
constexpr UByte kDhDestroyedBit = 0x40;
// Keys from here on are unit numbers; below are aircraft types' statistics bins.
constexpr SLong kDhFirstUnit = 64;

// Diary keys of loads outside a campaign, and the entries the loads counted aircraft in.
std::map<SLong, SLong>& DhKeys() {
  // Nothing but ResetDiaryHooksForTests empties this map, so a remembered entry can outlive the
  // diary it was made in. That is why DhDiaryEntry checks a found value with SquadOfRef before
  // using it.
  static std::map<SLong, SLong> keys;
  return keys;
}
// Holds the entries whose noaclaunched was raised here, so that DhClearLoadCounts zeroes just
// those and leaves the other entries' counts alone.
std::set<SLong>& DhCounted() {
  static std::set<SLong> counted;
  return counted;
}

// The side of a mobile item; -1 for anything else (ground items take no side here).
int DhSide(const item* it) {
  return it != nullptr && it->Status.size >= MOBILESIZE
             ? static_cast<const MobileItem*>(it)->Nationality()
             : -1;
}

// The size must equal AIRSTRUCSIZE exactly before the downcast; null and every other item give
// null. The const is cast away because the helpers that read an aircraft take it non-const.
AirStruc* DhAircraft(const void* p) {
  auto* it = static_cast<item*>(const_cast<void*>(p));
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}

// Fills the description in two stages: what any item has, then what only an aircraft has. A ground
// item therefore comes back with isAircraft false, ref -1 and side -1, and null gives the
// untouched defaults. It is a snapshot, so it must be taken again once the aircraft has changed.
DiaryAircraft DhDescribe(const void* p) {
  DiaryAircraft d;
  const auto* it = static_cast<const item*>(p);
  if (it == nullptr) return d;
  d.id = p;
  d.mobile = it->Status.size >= MOBILESIZE;
  d.side = DhSide(it);
  d.uid = it->UID();
  d.worldX = it->World.X;
  d.worldY = it->World.Y;
  d.worldZ = it->World.Z;
  d.groupUID = it->UID();
  AirStruc* ac = DhAircraft(p);
  if (ac == nullptr) return d;
  d.isAircraft = true;
  d.ref = ac->ai.diaryptr != nullptr ? ac->ai.diaryptr->ref : -1;
  d.damaged = ai::AnyDamage(*ac);
  d.isPlayer = ai_groups::IsPlayerAC(ac) != nullptr;
  d.isLeader = ac->formpos == 0;
  d.killClass = ac->classtype != nullptr ? static_cast<int>(ac->classtype->Statbin()) : -1;
  SLong code = 0;
  if (ac->classtype != nullptr)
    code = QavetType(static_cast<int>(ac->classtype->qavet_2EngineFighter),
                     "classtype->qavet_2EngineFighter");
  d.crew = diary_accounting::CrewOfKind(sim_items::AerobaticFactor(*ac), code);
  const bool destroyed =
      (aircraft_anim::Byte(*ac, aircraft_anim::ANIM_HEAD) & kDhDestroyedBit) != 0;
  d.crewPlaces = destroyed ? 0 : static_cast<int>(GetEngine3dHooks().crewCount(ac->shape));
  d.ejected = ac->weap.Ejected();
  d.model = ac->fly.pModel;
  // The names and the address serve the logs alone, so the radio text is not built for each
  // description while both channels are off.
  if (debug_trace::ChannelOn(DIARY_LOSS_CHANNEL) || debug_trace::ChannelOn(DIARY_KILL_CHANNEL)) {
    d.name = ItemNameText(ac);
    if (ac->classtype != nullptr && ac->classtype->IsComplexPlane())
      d.typeName = static_cast<const ComplexPlaneInit*>(ac->classtype)->AcmName();
    d.address = static_cast<ULong>(reinterpret_cast<std::uintptr_t>(ac));
  }
  for (int k = 0; k < 15; ++k)
    d.parts[static_cast<std::size_t>(k)] = aircraft_anim::Byte(*ac, aircraft_anim::LEFTWINGOUT + k);
  return d;
}

// Gives the address of the live byte in the animation data, not its value. Null when there is no
// aircraft or its animation data does not hold that byte.
UByte* DhDamageByte(AirStruc* ac) {
  if (ac == nullptr || !ac->Anim.Holds(aircraft_anim::ANIM_HEAD)) return nullptr;
  return ac->Anim.At(aircraft_anim::ANIM_HEAD);
}

// The 3D clock in seconds of the day; false outside 3D (no view).
bool DhClock(SLong& t) {
  // t is left untouched on failure, so callers must test the result before using it. The clock
  // runs in hundredths of a second: 4,320,000 becomes 43,200, which is noon.
  if (SquadDiary::view == nullptr || Master_3d.ilist == nullptr) return false;
  t = Master_3d.ilist->clock.load() / 100;
  return true;
}

// Turns a load's key into a diary entry by trying in turn the key as a reference, a remembered
// key, the latest entry of a unit, and last a new entry. The order matters: a new entry is added
// only when nothing existing answers. Returns null when no squad stands behind the reference
// found.
SquadDiaryEntry* DhDiaryEntry(SLong key, bool countAircraft) {
  SLong ref = -1;
  if (!countAircraft && SquadDiary::SquadOfRef(key) != nullptr) {
    // A campaign battlefield names its squads' diary entries.
    ref = key;
  } else if (auto it = DhKeys().find(key);
             it != DhKeys().end() && SquadDiary::SquadOfRef(it->second) != nullptr) {
    ref = it->second;
  } else if (key >= kDhFirstUnit && key <= 0xFF &&
             SquadDiary::LatestEntryOfSquad(static_cast<int>(key)) >= 0) {
    // A unit the campaign has entered: its latest entry.
    ref = SquadDiary::LatestEntryOfSquad(static_cast<int>(key));
  } else {
    // The low byte is the unit number. A key counts as Luftwaffe either by its DIARY_LW_REF flag
    // or by a number above the last RAF unit.
    const int unit = static_cast<int>(key & 0xFF);
    const bool lw = (key & DIARY_LW_REF) != 0 || unit > DIARY_LAST_RAF_UNIT;
    if (lw) {
      int index = -1;
      SquadDiary::FindOrAddLWSquad(unit, 0, index);
      ref = index < 0 ? -1 : (index | DIARY_LW_REF);
    } else {
      ref = SquadDiary::AddRAFSquad(0, unit);
    }
    // Remembered so that the next aircraft with the same key joins this entry instead of adding
    // another. A failed add is not stored and will be tried again.
    if (ref >= 0) DhKeys()[key] = ref;
  }
  SquadronBase* e = SquadDiary::SquadOfRef(ref);
  if (e == nullptr) return nullptr;
  // The count stops at 255 rather than going past it.
  if (countAircraft && e->noaclaunched < 255) {
    ++e->noaclaunched;
    DhCounted().insert(ref);
  }
  return SquadDiary::Handle(ref);
}

// The player's text entry is made when the load hands over the player's seen aircraft, and
// filled from it when the 3D world closes: the same hook answers both.
bool dhPlayerEntryDue = false;

// Clears the damage tracking left by the last flight, so that no pointer to one of its aircraft is
// followed in the new one, and arms the next DhPlayerEntry call to create the entry.
void DhStartFlight() {
  SquadDiary::trackedAC = nullptr;
  SquadDiary::trackedState = 0;
  SquadDiary::hitCount = 0;
  SquadDiary::nesting = 0;
  SquadDiary::damageByte = nullptr;
  dhPlayerEntryDue = true;
}

// Depends on call order: the first call with an aircraft after DhStartFlight creates the entry,
// and later ones fill it. The flag drops even if that aircraft has no diary entry, so creation is
// not tried again in the same flight.
void DhPlayerEntry(AirStruc* ac) {
  if (ac == nullptr) return;
  if (dhPlayerEntryDue) {
    dhPlayerEntryDue = false;
    if (ac->ai.diaryptr != nullptr) SquadDiary::AddPlayerEntry(ac->ai.diaryptr->ref);
    return;
  }
  diary_accounting::MatchPlayerEntry(DhDescribe(ac));
}

// DhKeys is kept, so the next load finds the same entries and counts them afresh from zero.
void DhClearLoadCounts() {
  for (SLong ref : DhCounted()) {
    if (SquadronBase* e = SquadDiary::SquadOfRef(ref)) e->noaclaunched = 0;
  }
  DhCounted().clear();
}

// A loss under the aircraft's own damage or to ground fire goes to the enemy aircraft that last
// attacked it or its group.
item* DhCreditHitter(AirStruc* victim, item* hitter) {
  // An undamaged victim keeps the hitter it came with. With damage, a mobile hitter other than the
  // victim also stands, so the search below runs only for the victim itself, a ground item or
  // null.
  if (!ai::AnyDamage(*victim)) return hitter;
  if (hitter != victim && hitter != nullptr && hitter->Status.size >= MOBILESIZE) return hitter;
  item* credited = hitter;
  AirStruc* first = FindFormpos0(*victim);
  if (first == nullptr) return hitter;
  // The walk does not stop at the first match: a later member's enemy attacker replaces an earlier
  // one. With no match the original hitter is returned.
  ai_groups::ForEachFrom(first, [&](AirStruc& member) {
    item* a = member.ai.attacker;
    if (a != nullptr && a->Status.size == AIRSTRUCSIZE && DhSide(a) != victim->Nationality())
      credited = a;
    return true;
  });
  return credited;
}

// One line of the kill log (debug channel 54) about the two aircraft.
void DhKillLogPair(const char* when, item* hitter, AirStruc* victim) {
  const DiaryAircraft h = DhDescribe(hitter);
  const DiaryAircraft v = DhDescribe(victim);
  const Model* m = victim->fly.pModel;
  debug_trace::Append(
      "test54.txt",
      "%s achitter= %x acHit= %x damaged= %i ejected= %i baioutsdone= %i hitterdiary= %x "
      "hitdiary= %x unfriendly= %x attacker= %x size= %i playback= %i nat= %i %i\n",
      when, static_cast<unsigned>(h.address), static_cast<unsigned>(v.address), v.damaged ? 1 : 0,
      v.ejected ? 1 : 0, m != nullptr ? m->baioutsdone : 0, static_cast<unsigned>(h.ref),
      static_cast<unsigned>(v.ref),
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(victim->ai.unfriendly)),
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(victim->ai.attacker)),
      hitter != nullptr ? static_cast<int>(hitter->Status.size) : 0, SquadDiary::Playback() ? 1 : 0,
      h.side, v.side);
}

// Finds who gets the credit, then describes both aircraft and books the kill. Anything but an
// aircraft as victim is ignored.
void DhAddKill(item* victim, item* hitter) {
  AirStruc* v = DhAircraft(victim);
  if (v == nullptr) return;
  const bool log = debug_trace::ChannelOn(DIARY_KILL_CHANNEL);
  // Without a hitter the victim stands in for it, which lets DhCreditHitter look for an attacker
  // in the group. If none is found, the kill is booked with the victim as its own hitter.
  item* h = hitter != nullptr ? hitter : victim;
  if (log) DhKillLogPair("before credit", h, v);
  h = DhCreditHitter(v, h);
  if (log) DhKillLogPair("before booking", h, v);
  const DiaryAircraft hd = DhDescribe(h);
  const DiaryAircraft vd = DhDescribe(v);
  diary_accounting::AddKill(hd, vd);
  if (!log) return;
  if (const SquadronBase* e = SquadDiary::SquadOfRef(hd.ref)) {
    // Read after the booking, so the logged count already reflects it. The bounds differ because
    // an RAF entry is read for classes 0 to 6 and a Luftwaffe one for 0 to 5; outside them the log
    // shows -1.
    const int c = vd.killClass;
    int count = -1;
    if (const RAFSquadEntry* raf = SquadDiary::RAFOfRef(hd.ref); raf != nullptr && c >= 0 && c < 7)
      count = raf->kills[static_cast<std::size_t>(c)];
    if (const LWSquadEntry* lw = SquadDiary::LWOfRef(hd.ref); lw != nullptr && c >= 0 && c < 6)
      count = lw->kills[static_cast<std::size_t>(c)];
    debug_trace::Append("test54.txt", "squad %i kills[%i]= %i acID= %s actype= %s hit= %s %s\n",
                        e->SquadNum, c, count, hd.name.c_str(), hd.typeName.c_str(),
                        vd.name.c_str(), vd.typeName.c_str());
  }
  if (hd.isPlayer) {
    const DiaryText* t = SquadDiary::FindTextOfSquad(hd.ref);
    const int c = vd.killClass;
    debug_trace::Append(
        "test54.txt", "player kills[%i]= %i\n", c,
        t != nullptr && c >= 0 && c < 7 ? t->kills[static_cast<std::size_t>(c)] : -1);
  }
}

}  // namespace

namespace campaign {

void FillDiaryHooks(CampaignHooks& hooks) {
  // The tracked aircraft is described again through this function when its damage is processed, so
  // it must be set before the damage hooks are used.
  diary_accounting::SetDescribe(&DhDescribe);
  hooks.diaryEntry = &DhDiaryEntry;
  hooks.clearLoadTables = &DhClearLoadCounts;
  hooks.diarySetView = [](ViewPoint* v) { SquadDiary::view = v; };
  hooks.storeModelValue = [](SLong value) { SquadDiary::modelValue = value; };
  hooks.raisePlayerFate = [](SLong fate) { diary_accounting::RaisePlayerOutcome(fate); };
  hooks.addKill = &DhAddKill;
  hooks.trackDamage = [](AirStruc* ac) { diary_accounting::TrackDamage(ac, DhDamageByte(ac)); };
  hooks.processDamage = [](AirStruc*) { diary_accounting::ProcessDamage(); };
  hooks.countBailOut = [](item* ac, SLong crew) {
    // Described once, before the loop, so each booking sees the same state of the aircraft. A crew
    // of 3 books three bail-outs, zero or less books none, and 255 is the most.
    const DiaryAircraft d = DhDescribe(ac);
    for (SLong n = 0; n < crew && n < 255; ++n) diary_accounting::CountBailOut(1, d);
  };
  hooks.diaryStartFlight = &DhStartFlight;
  hooks.matchPlayerEntry = &DhPlayerEntry;
  hooks.noteContact = [](AirStruc* ac, item* other) {
    SLong t = 0;
    if (ac == nullptr || other == nullptr || !DhClock(t)) return;
    diary_accounting::NoteContact(DhDescribe(ac), DhDescribe(other), t);
  };
  // A dispersal waypoint reached in 3D: the raid's dispersal time.
  hooks.noteEvent = [](AirStruc* ac) {
    SLong t = 0;
    if (ac == nullptr || ac->ai.diaryptr == nullptr || !DhClock(t)) return;
    diary_accounting::NoteRaidDispersalTime(ac->ai.diaryptr->ref, t);
  };
  // Two marks share this call: the player's own death raises his outcome (codes 1 to 9); a
  // waypoint's mark (12) raises the aircraft's raid group result.
  hooks.raiseEventMark = [](AirStruc* ac, SLong level) {
    if (ac == nullptr) return;
    // Both tests must hold. The player reaching a waypoint marked 12 fails the range and goes on
    // to the raid group's result, as does any other aircraft at any level.
    if (ac == Persons2::PlayerSeenAC && level >= 1 && level <= 9) {
      diary_accounting::RaisePlayerOutcome(level);
      return;
    }
    if (ac->ai.diaryptr != nullptr) diary_accounting::RaiseGroupResult(ac->ai.diaryptr->ref, level);
  };
  hooks.noteLanding = [](AirStruc* ac) {
    SLong t = 0;
    if (ac == nullptr || ac->ai.diaryptr == nullptr || !DhClock(t)) return;
    diary_accounting::NoteLandingTime(ac->ai.diaryptr->ref, t);
  };
}

// Covers only the state kept in this file; the tracking fields in SquadDiary are cleared by
// DhStartFlight.
void ResetDiaryHooksForTests() {
  dhPlayerEntryDue = false;
  DhKeys().clear();
  DhCounted().clear();
}

}  // namespace campaign
