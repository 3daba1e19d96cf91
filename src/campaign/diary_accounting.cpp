/*
 * Books what happens to aircraft in a mission into the squadron diary: kills, losses, damage,
 * bail-outs, contacts, bombing results and landing times. A hit goes through TrackDamage, which
 * notes the aircraft and its damage level, and later through ProcessDamage, which compares the
 * level then reached and books damage or calls AddKilled. The two must be called in pairs, as they
 * share the tracked aircraft, hit count and nesting depth in SquadDiary. Aircraft are seen through
 * descriptions supplied by an installed callback, and the diary bookings are skipped during
 * playback.
 */
#include "campaign/diary_accounting.h"

#include <algorithm>

#include "core/debug_trace.h"
#include "core/error_reporter.h"
#include "world/flight_model_record.h"

namespace {

constexpr int kAcctTwoEngineFighterCode = 24;
// Outranks the level bits: AcctLevel reads a byte with this bit as level 3 whatever they hold.
constexpr UByte kAcctDestroyedBit = 0x40;
constexpr int kAcctRAFKills = 7;
constexpr int kAcctLWKills = 6;

DiaryAircraft AcctNoDescription(const void*) {
  return DiaryAircraft{};
}

// Never null, as SetDescribe puts the default back for a null callback. The place lookup can be
// null and is tested before use.
diary_accounting::Describe acctDescribe = &AcctNoDescription;
diary_accounting::NearestPlace acctNearest = nullptr;

int AcctLevel(UByte b) {
  return (b & kAcctDestroyedBit) != 0 ? 3 : (b >> 4) & 3;
}

// Stops at the ends of a byte instead of wrapping: 250 + 10 stays 255.
UByte AcctAdd(UByte a, int n) {
  return static_cast<UByte>(std::clamp(a + n, 0, 255));
}

// numacdamaged lowered so that losses and damaged together fit in what was launched.
void AcctFitDamaged(SquadronBase& e) {
  // Losses are capped first, so the subtraction cannot go below zero. With 12 launched, 5 lost and
  // 9 damaged, damaged becomes 7.
  if (e.numlosses > e.noaclaunched) e.numlosses = e.noaclaunched;
  if (e.numlosses + e.numacdamaged > e.noaclaunched)
    e.numacdamaged = static_cast<UByte>(e.noaclaunched - e.numlosses);
}

RaidGroup* AcctRaidGroupOfRef(SLong ref) {
  return SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(ref));
}

}  // namespace

namespace diary_accounting {

void SetDescribe(Describe describe) {
  acctDescribe = describe == nullptr ? &AcctNoDescription : describe;
}

DiaryAircraft DescribeAircraft(const void* aircraft) {
  return aircraft == nullptr ? DiaryAircraft{} : acctDescribe(aircraft);
}

void SetNearestPlace(NearestPlace lookup) {
  acctNearest = lookup;
}

int CrewOfKind(SLong kind, SLong planeTypeCode) {
  // The type code matters for kind 2 only; an unknown kind has no crew.
  switch (kind) {
    case 0:
      return 5;
    case 1:
      return 2;
    case 2:
      return planeTypeCode == kAcctTwoEngineFighterCode ? 2 : 1;
    default:
      return 0;
  }
}

void AddKillOfClass(SLong ref, int killClass, int n) {
  // The two sides have kill tables of different length, so the class is checked against the table
  // of the side found. A class outside it is booked nowhere.
  if (RAFSquadEntry* raf = SquadDiary::RAFOfRef(ref)) {
    if (killClass >= 0 && killClass < kAcctRAFKills)
      raf->kills[static_cast<std::size_t>(killClass)] =
          AcctAdd(raf->kills[static_cast<std::size_t>(killClass)], n);
  } else if (LWSquadEntry* lw = SquadDiary::LWOfRef(ref)) {
    if (killClass >= 0 && killClass < kAcctLWKills)
      lw->kills[static_cast<std::size_t>(killClass)] =
          AcctAdd(lw->kills[static_cast<std::size_t>(killClass)], n);
  }
}

void AddKill(const DiaryAircraft& hitter, const DiaryAircraft& victim) {
  if (!hitter.isAircraft || SquadDiary::Playback() || hitter.side == victim.side) return;
  if (SquadDiary::SquadOfRef(hitter.ref) == nullptr) return;
  const int c = victim.killClass;
  if (hitter.isPlayer) {
    // A player's kill is booked in the personal text entry and again for the squadron below. The
    // ref is compared because the entry found may belong to another unit.
    DiaryText* text = SquadDiary::FindTextOfSquad(hitter.ref);
    if (text != nullptr && SquadDiary::RefOfEntry(text) == hitter.ref && c >= 0 &&
        c < kAcctRAFKills)
      text->kills[static_cast<std::size_t>(c)] =
          AcctAdd(text->kills[static_cast<std::size_t>(c)], 1);
  }
  AddKillOfClass(hitter.ref, c, 1);
}

void AddKilled(const DiaryAircraft& ac) {
  SquadronBase* e = SquadDiary::SquadOfRef(ac.ref);
  if (e == nullptr || !ac.isAircraft || SquadDiary::Playback()) return;
  Model* m = ac.model;
  // Can run many times for one aircraft. The flags onetimekill and donepilots let the loss and the
  // crew be booked once each, and not necessarily in the same call.
  if (m != nullptr && m->donekillprocess == 1) {
    const int crew = ac.crew;
    SquadDiary::crewCount = ac.crewPlaces;
    // A description without crew places falls back on the crew number.
    const int aboard = SquadDiary::crewCount != 0 ? SquadDiary::crewCount : crew;
    if (m->onetimekill == 0) {
      m->onetimekill = 1;
      e->numlosses = AcctAdd(e->numlosses, 1);
      AcctFitDamaged(*e);
    }
    // Without an ejection everybody aboard is lost. After one, the booking waits until
    // CountBailOut has set baioutsdone.
    if (!ac.ejected && m->donepilots == 0) {
      m->donepilots = 1;
      e->numpilotslost = AcctAdd(e->numpilotslost, aboard);
    } else if (ac.ejected && m->donepilots == 0 && m->baioutsdone == 1) {
      m->donepilots = 1;
      if (e->numpilotslost > 240) e->numpilotslost = 0;
      m->nunchutesfailed = static_cast<UByte>(std::min<int>(m->nunchutesfailed, crew));
      // Fewer places than crew safely out would take pilots back: never below nothing.
      e->numpilotslost =
          AcctAdd(e->numpilotslost, std::max(0, aboard - (crew - m->nunchutesfailed)));
    }
  }
  // The first complete booking of an aircraft, for the loss log.
  if (m != nullptr && m->donekillprocess == 1 && m->donepilots == 1 && m->onetimekill == 1 &&
      debug_trace::ChannelOn(DIARY_LOSS_CHANNEL) && !m->lossLogged) {
    m->lossLogged = 1;
    debug_trace::Append("test53.txt",
                        "numlosses= %i numacdamaged= %i numpilotslost= %i noaclaunched= %i\n",
                        e->numlosses, e->numacdamaged, e->numpilotslost, e->noaclaunched);
    debug_trace::Append("test53.txt",
                        "Chute= %i numbailouts= %i nunchutesfailed= %i baioutsdone= %i\n", m->Chute,
                        m->numbailouts, m->nunchutesfailed, m->baioutsdone);
    debug_trace::Append("test53.txt", "crewCount= %i crew= %i typeofloss= %i\n",
                        static_cast<int>(SquadDiary::crewCount), ac.crew,
                        static_cast<int>(m->typeofloss));
    debug_trace::Append("test53.txt", "SquadronBase::AddKilled acID= %s actype= %s ac= %x\n",
                        ac.name.c_str(), ac.typeName.c_str(), static_cast<unsigned>(ac.address));
    debug_trace::Append("test53.txt", "\t\t\n");
  }
  // A lost leader sets 1 over anything; another aircraft sets 3 only while nothing is noted, so it
  // cannot hide the leader's loss.
  if (ac.isLeader)
    e->leaderLost = 1;
  else if (e->leaderLost == 0)
    e->leaderLost = 3;
  if (LWSquadEntry* lw = SquadDiary::LWOfRef(ac.ref)) {
    if (lw->noaclaunched > 0 && lw->numlosses >= lw->noaclaunched) {
      // When every launched aircraft of the squadron is lost, the group gets 6, or 7 if its result
      // was already above 6, such as the 9 of a bombing. Repeated calls leave either value as it
      // is.
      if (RaidGroup* g = SquadDiary::data.raidGroups.AtIndex(lw->raidGroup))
        g->result = g->result > 6 ? 7 : 6;
    }
  }
}

void CountBailOut(SLong counted, const DiaryAircraft& ac) {
  Model* m = ac.model;
  if (counted == 0 || m == nullptr) return;
  if (m->Chute == 0 || m->Chute == 2) m->nunchutesfailed = AcctAdd(m->nunchutesfailed, 1);
  m->numbailouts = AcctAdd(m->numbailouts, 1);
  // Both counts are held to the crew, so extra calls cannot push them past it. When all are out,
  // baioutsdone releases the pilot booking in AddKilled; with a crew of 0 that happens on the
  // first call.
  const int crew = std::clamp(ac.crew, 0, 255);
  m->nunchutesfailed = static_cast<UByte>(std::min<int>(m->nunchutesfailed, crew));
  m->numbailouts = static_cast<UByte>(std::min<int>(m->numbailouts, crew));
  if (m->numbailouts == crew) m->baioutsdone = 1;
}

void TrackDamage(const void* aircraft, UByte* damageByte) {
  // Inside a nested hit the outer aircraft stays the tracked one.
  if (SquadDiary::nesting == 0) {
    const DiaryAircraft ac = DescribeAircraft(aircraft);
    if (!ac.isAircraft) {
      SquadDiary::trackedAC = nullptr;
    } else if (aircraft != SquadDiary::trackedAC) {
      SquadDiary::trackedAC = const_cast<void*>(aircraft);
      // The level before the hit, so this must run before the damage byte is changed. Further hits
      // on the same aircraft keep the first level until ProcessDamage moves it on.
      SquadDiary::trackedState = damageByte == nullptr ? 0 : AcctLevel(*damageByte);
      SquadDiary::damageByte = damageByte;
      SquadDiary::crewCount = ac.crewPlaces;
    }
  }
  ++SquadDiary::hitCount;
}

void TrackDamageNested(const void* aircraft, UByte* damageByte) {
  // With an aircraft already tracked, the inner hit only adds to the count and is not described
  // again.
  if (SquadDiary::trackedAC != nullptr)
    ++SquadDiary::hitCount;
  else
    TrackDamage(aircraft, damageByte);
  // Raised after TrackDamage, which picks an aircraft only at depth 0.
  ++SquadDiary::nesting;
}

int ProcessDamage() {
  // A hit on something that is not an aircraft is counted too: without an aircraft tracked
  // nothing is booked, but the count still comes down, or the next aircraft would stay tracked
  // (its damage byte with it) long after its hits were processed.
  if (SquadDiary::trackedAC != nullptr && !SquadDiary::Playback() && SquadDiary::nesting <= 0 &&
      SquadDiary::damageByte != nullptr) {
    const DiaryAircraft ac = DescribeAircraft(SquadDiary::trackedAC);
    if (SquadronBase* e = SquadDiary::SquadOfRef(ac.ref)) {
      const int now = AcctLevel(*SquadDiary::damageByte);
      switch (SquadDiary::trackedState) {
        case 0:
          // Level 2 and up counts as a kill. Level 1 counts as damaged only while losses and
          // damaged together are below the number launched.
          if (now >= 2) {
            AddKilled(ac);
          } else if (now == 1 && e->numlosses + e->numacdamaged < e->noaclaunched) {
            e->numacdamaged = AcctAdd(e->numacdamaged, 1);
          }
          break;
        case 1:
          if (now >= 2) {
            AddKilled(ac);
            // The aircraft was booked as damaged at level 1 and now counts as lost instead.
            if (e->numacdamaged > 0) --e->numacdamaged;
          }
          break;
        default:
          // Already killed: called again because the crew may be bookable only now, for example
          // once the bail-outs are done.
          AddKilled(ac);
          break;
      }
      // The next hit is compared with this level, so the same damage is not booked twice.
      SquadDiary::trackedState = now;
    }
  }
  if (SquadDiary::hitCount > 0) --SquadDiary::hitCount;
  // The last outstanding hit releases the aircraft, and the next one can be tracked.
  if (SquadDiary::hitCount == 0) SquadDiary::trackedAC = nullptr;
  return SquadDiary::hitCount;
}

int ProcessDamageNested() {
  if (SquadDiary::nesting <= 0) return 0;
  // Lowered first, since ProcessDamage books nothing while the depth is above 0; only the
  // outermost hit is booked.
  --SquadDiary::nesting;
  return ProcessDamage();
}

void RaiseTrackedDamage(int level) {
  if (SquadDiary::trackedAC == nullptr || SquadDiary::damageByte == nullptr) return;
  UByte& b = *SquadDiary::damageByte;
  const int lvl = std::clamp(level, 0, 3);
  // Raises and never lowers, and keeps the other bits: 0x05 raised to level 2 becomes 0x25.
  if (((b >> 4) & 3) < lvl) b = static_cast<UByte>((b & ~0x30) | (lvl << 4));
}

DiaryText* MatchPlayerEntry(const DiaryAircraft& player) {
  if (!player.isAircraft || SquadDiary::Playback() || player.ref < 0) return nullptr;
  // The latest text entry of the player's entry index, whichever side it was made for.
  DiaryText* text = nullptr;
  for (SLong n = SquadDiary::data.texts.last; n >= 0 && text == nullptr; --n) {
    DiaryText* t = SquadDiary::data.texts.At(n);
    if (t != nullptr && t->squadEntry == (player.ref & DIARY_REF_MASK)) text = t;
  }
  if (text == nullptr) return nullptr;
  if (SquadDiary::RefOfEntry(text) != player.ref) {
    // A text entry of another unit: the pilot's results would land in the wrong diary.
    _Error.AppendErrorText("Player not matched!\n");
    return nullptr;
  }
  const auto& p = player.parts;
  const auto avg = [&p](int a, int b) { return static_cast<UByte>((p[a] + p[b]) / 2); };
  text->damage[0] = avg(0, 1);
  text->damage[1] = avg(2, 3);
  text->damage[2] = avg(4, 5);
  // The mean of two parts plus a third, capped to fit a byte: parts 100, 50 and 200 give 75 + 200
  // = 275, stored as 255.
  text->damage[3] = static_cast<UByte>(std::min(255, (p[7] + p[8]) / 2 + p[6]));
  text->damage[4] = p[13];
  text->damage[5] = p[14];
  text->outcome = SquadDiary::playerOutcome;
  return text;
}

SLong RaisePlayerOutcome(SLong code) {
  // Keeps the highest code for MatchPlayerEntry, but returns the code passed in, not the highest.
  SquadDiary::playerOutcome = std::max(SquadDiary::playerOutcome, code);
  return code;
}

void RecordInterceptContact(int intercept, const DiaryAircraft& other, SLong time) {
  DiaryIntercept* i = SquadDiary::data.intercepts.At(intercept);
  // The first contact stands: once a time is set, later ones are ignored unless the caller clears
  // it.
  if (i == nullptr || i->contactTime != 0) return;
  i->contactHeight = other.worldY;
  i->contactTime = time;
  UWord uid = 0;
  SLong bearing = 0;
  SLong distance = 0;
  if (acctNearest != nullptr && acctNearest(other.worldX, other.worldZ, uid, bearing, distance)) {
    const ULong sector = static_cast<ULong>((bearing & 0xFFFF) >> 12);
    const ULong far = static_cast<ULong>(std::clamp<SLong>(distance / 100000, 0, 0xFFF));
    // Packs uid in bits 0-15, one of 16 bearing sectors in bits 16-19 and the distance in units of
    // 100000 above them. Uid 0x1234, bearing 0x4000 and distance 2500000 give sector 4 and 25, so
    // 0x01941234.
    i->contactPlace = static_cast<SLong>(uid | sector << 16 | far << 20);
  } else {
    i->contactPlace = 0;
  }
}

namespace {
void AcctRAFContact(SLong ref, SLong otherRef, const DiaryAircraft& other, SLong t) {
  const int n = SquadDiary::InterceptOfSquad(ref);
  DiaryIntercept* i = SquadDiary::data.intercepts.At(n);
  if (i == nullptr) return;
  if (i->open != 0 && SquadDiary::LWOfRef(otherRef) != nullptr) {
    const int g = SquadDiary::RaidGroupOf(otherRef);
    i->raidGroup = g < 0 ? DIARY_NONE : static_cast<UWord>(g);
    // Clearing the time lets RecordInterceptContact write again: an open intercept follows its
    // latest Luftwaffe contact, while a closed one keeps its first.
    i->contactTime = 0;
  }
  RecordInterceptContact(n, other, t);
}

void AcctLWContact(SLong ref, const DiaryAircraft& other, SLong t) {
  RaidGroup* g = AcctRaidGroupOfRef(ref);
  if (g == nullptr) return;
  // Unlike an intercept, a raid group takes each new contact over the last. The height is stored
  // in hundreds, limited to 16 bits: 600000 becomes 6000.
  g->height = static_cast<UWord>(std::clamp<SLong>(other.worldY / 100, 0, 0xFFFF));
  g->time = t;
  g->uid = other.uid;
}
}  // namespace

void NoteContact(const DiaryAircraft& ac, const DiaryAircraft& other, SLong t) {
  // A contact that is no aircraft is passed on with ref -1, so its ref is not used to find a raid
  // group.
  if (SquadDiary::Playback()) return;
  if (SquadDiary::RAFOfRef(ac.ref) != nullptr)
    AcctRAFContact(ac.ref, other.isAircraft ? other.ref : -1, other, t);
  else if (SquadDiary::LWOfRef(ac.ref) != nullptr)
    AcctLWContact(ac.ref, other, t);
}

void NoteMapContact(SLong ref, const DiaryAircraft& other, SLong otherRef, SLong time) {
  if (SquadDiary::Playback()) return;
  if (SquadDiary::RAFOfRef(ref) != nullptr)
    AcctRAFContact(ref, otherRef, other, time);
  else if (SquadDiary::LWOfRef(ref) != nullptr)
    AcctLWContact(ref, other, time);
}

SLong NoteBombing(const DiaryAircraft& bomber, const DiaryAircraft& target, const UByte* damage) {
  if (SquadDiary::Playback() || SquadDiary::LWOfRef(bomber.ref) == nullptr) return 0;
  RaidGroup* g = AcctRaidGroupOfRef(bomber.ref);
  // Only hits on the group's own recorded target count.
  if (g == nullptr || g->uid != target.groupUID) return 0;
  // Without a damage value the target counts as destroyed; otherwise 50 is the limit.
  const bool destroyed = damage == nullptr || *damage >= 50;
  if (destroyed) {
    g->result = g->result == 10 ? 11 : 10;
    return g->result;
  }
  // Damage alone does not replace a stored 10 or 11, though the caller still gets 9.
  if (g->result <= 8) g->result = 9;
  return 9;
}

void RaiseGroupResult(SLong ref, SLong value) {
  if (value == 0 || SquadDiary::Playback() || SquadDiary::LWOfRef(ref) == nullptr) return;
  if (RaidGroup* g = AcctRaidGroupOfRef(ref)) g->result = std::max(g->result, value);
}

void NoteLandingTime(SLong ref, SLong time) {
  if (SquadDiary::Playback()) return;
  // A ref that is no RAF squadron is handed on as a raid, where one that is not Luftwaffe either
  // is dropped.
  if (RAFSquadEntry* e = SquadDiary::RAFOfRef(ref))
    e->landingTime = time;
  else
    NoteRaidDispersalTime(ref, time);
}

void NoteRaidDispersalTime(SLong ref, SLong time) {
  if (SquadDiary::Playback() || SquadDiary::LWOfRef(ref) == nullptr) return;
  DiaryDay* d = SquadDiary::data.days.At(SquadDiary::DayOfRaidGroup(SquadDiary::RaidGroupOf(ref)));
  // Stored for the whole day of the raid, so the latest call wins.
  if (d != nullptr) d->dispersal = time;
}

void ResetForTests() {
  // Resets the two callbacks only; the tracking state in SquadDiary is not touched.
  acctDescribe = &AcctNoDescription;
  acctNearest = nullptr;
}

}  // namespace diary_accounting
