// The 3D loader's air groups: one aircraft record per aircraft of a group (or one record for a
// whole super group), with its UID, side, squadron, type, home base, route, formation links and
// place, skill, markings and fuel; the player's aircraft is chosen among them.

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "sim/load/air_group_links.h"
#include "sim/player/manual_pilot.h"
#include "sim/load/persons3.h"
#include "sim/load/persons3_placing.h"
#include "core/math_lib.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/expr_classes.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/landscape_hooks.h"
#include "world/item_air_struc.h"
#include "world/mobile_lists.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace {

using persons3_internal::GroundHomeBase;
using persons3_internal::kPitchUnset;
using persons3_internal::LookUp;

// Aircraft records of one group, at most (the count comes from the file). A super group is one
// record however many aircraft it stands for; its count is only kept within a sane range.
constexpr SLong kMaxGroupAircraft = 64;
constexpr SLong kMaxSuperGroupCount = 0x7FFF;
constexpr SLong kAutoCombat = 63;
// Element-size codes of the eight formation layouts.
constexpr std::array<SLong, 8> kElementSizeCodes = {3, 35, 35, 204, 204, 204, 3, 3};
constexpr UWord kSlotFree = 0xFFFF;
constexpr int kFuelTanks = 4;
// The letter table of code letters below 64000.
constexpr std::array<UByte, 26> kLetters = {0,  1,  2,  3,  4,  5,  6,  7,  10, 11, 21, 11, 12,
                                            13, 15, 22, 16, 17, 18, 19, 23, 21, 22, 23, 24, 25};
constexpr int kCodeLetterByte = 102;
constexpr int kSettingsAnimByte = 145;
constexpr UniqueID kRunwayFirst = 15232;
constexpr UniqueID kRunwayLast = 15423;

bool OnGround(SLong movecode) {
  return movecode == 2 || movecode == 4 || movecode == 12;
}

// An aircraft record placed in the world (not the pending reference).
bool IsAircraftInWorld(const item* it) {
  return it != nullptr && it != Persons2::PendingRef() && it->Status.size == AIRSTRUCSIZE &&
         it->sectorlink != item::NeverInSector();
}

bool IsRouteWaypoint(const item* it) {
  return it != nullptr && it != Persons2::PendingRef() && it->Status.size == WAYPOINTSIZE &&
         it->sectorlink != item::NeverInSector();
}

// A member of a group on the ground stands at its leader's height, over the same ground.
void TakeLeadersHeight(AirStruc& ac, const AirStruc& leader) {
  ac.World.Y = leader.World.Y;
  if (ac.fly.pModel != nullptr && leader.fly.pModel != nullptr) {
    ac.fly.pModel->GroundLevelCache = leader.fly.pModel->GroundLevelCache;
  }
}

// The first waypoint of either kind from `from` on along the route, null when none.
const WayPoint* FirstOfKind(const WayPoint* from, SLong kind1, SLong kind2) {
  SLong steps = 0;
  for (const WayPoint* w = from; w != nullptr && steps < Persons3::kMaxRouteSteps;
       w = w->nextwp, ++steps) {
    if (w->wpkind == kind1 || w->wpkind == kind2) return w;
  }
  return nullptr;
}

}  // namespace

SLong Persons3::ElementSizeOf(SLong code, SLong count) {
  if (code < 0) return -code;
  if (code < 10) return code;
  SLong last = 1;
  while (code > 0) {
    const SLong digit = code % 10;
    if (digit == 0) break;
    if (count % digit == 0) return digit;
    last = digit;
    code /= 10;
  }
  return last;
}

void Persons3::SetCodeLetters(AirStruc& ac, ULong code) {
  // The four code letter bytes, written only into a block that holds them.
  if (!ac.Anim.Holds(kCodeLetterByte, 4)) return;
  UByte* bytes = ac.Anim.At(kCodeLetterByte);
  const ULong b = code & 0xFFFF;
  const ULong n = code >> 16;
  bytes[0] = static_cast<UByte>(b % 40);
  if (b < 64000) {
    bytes[1] = static_cast<UByte>((b / 40) % 40);
    bytes[2] = static_cast<UByte>(n);
    const ULong letter = (b / 1600) % 40;
    // Positions past the table's 26 letters have no letter; they give 0.
    bytes[3] = letter < kLetters.size() ? kLetters[letter] : 0;
  } else if (b < 65040) {
    bytes[1] = static_cast<UByte>((b / 40) % 40);
    bytes[2] = static_cast<UByte>(n);
    bytes[3] = 0;
  } else {
    bytes[1] = static_cast<UByte>((b / 40) % 40 + 10);
    const ULong q = n / 4;
    const ULong v = (n % 4) + 4 * ((q / 4) * 3 + q % 4) + 1;
    bytes[2] = static_cast<UByte>(v / 10 == 0 ? 36 : v / 10 + 26);
    bytes[3] = static_cast<UByte>(v % 10 + 26);
  }
}

void Persons3::ReadSettings(InfoAirGrp& info, std::array<UWord, kSettingsSlots>& settings) {
  settings.fill(kSlotFree);
  if (info.settings.IsEmpty()) return;
  SLong entries = 1;
  if (const auto* list = ExprAs<ListFormExpr>(info.settings.GetExpr())) {
    entries = list->ParamCount();
  }
  for (SLong i = 0; i < entries; ++i) {
    const SLong e = ValueFor(info.settings, i, EXPR_UNSET);
    if (e == EXPR_UNSET) continue;
    SLong s = e & 255;
    SLong v = e & ~SLong{255};
    if (s == 0) {
      // A random free slot among the sixteen low ones; none left draws nothing (the draw would
      // never end).
      bool anyFree = false;
      for (int k = 0; k < 16; ++k)
        anyFree = anyFree || settings[static_cast<size_t>(k)] == kSlotFree;
      if (!anyFree) continue;
      do {
        s = Math_Lib.rnd(16);
      } while (settings[static_cast<size_t>(s)] != kSlotFree);
    }
    if (s < 16 && (v & 0x10000) != 0) {
      const SLong r = v == 0x10000 ? static_cast<SLong>(Math_Lib.Rnd() >> 8) : Math_Lib.rnd(256);
      v = (v & ~SLong{0xFF00}) | (r << 8);
    }
    if (s >= kSettingsSlots) continue;
    settings[static_cast<size_t>(s)] = static_cast<UWord>(v >> 8);
  }
}

void Persons3::AddToMobileLists(AirStruc& ac) {
  ::AddToMobileLists(ac);
}

void Persons3::FinishSingleAircraft(AirStruc& ac, const std::array<UWord, kSettingsSlots>& settings,
                                    ULong code, SLong weapons) {
  ac.weap.state1 = static_cast<UByte>((ac.weap.state1 & 0x07) | ((weapons & 31) << 3));
  const SLong size = GetEngine3dHooks().allocAnimData(&ac);
  bool aircraftBlock = size == aircraft_anim::AIRCRAFT_ANIM_SIZE;
  if (ac.Anim.IsNull()) {
    // Without the 3D engine's shapes the aircraft gets a plain aircraft block.
    ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    aircraftBlock = true;
  } else if (!aircraftBlock) {
    // The settings bytes and the code letters lie past the end of any other block.
    ReportLoad(__LINE__, "Animation not aircraft");
  }
  if (aircraftBlock) {
    for (int s = 2; s < 16; ++s) {
      const UWord v = settings[static_cast<size_t>(s)];
      if (v != kSlotFree) {
        aircraft_anim::SetByte(ac, kSettingsAnimByte + s - 2, static_cast<UByte>(v));
      }
    }
    SetCodeLetters(ac, code);
  }
  if (Pack_PlayerPos == -1) {
    // The player flies it by hand; his model is started as the player's.
    Manual_Pilot.Assign(&ac, 1);
    GetEngine3dHooks().registerPlayerAircraft(&ac);
    Pack_PlayerPos = -2;
    if (ac.MoveCode() == 4) ac.SetMoveCode(0);
  } else {
    Manual_Pilot.InitAircraftModel(&ac);
  }
  ApplyFuelFactor(ac, settings);
}

void Persons3::ApplyFuelFactor(AirStruc& ac, const std::array<UWord, kSettingsSlots>& settings) {
  // The fuel factor: a quantity (slot 32, in 100000s) or a percentage (slot 33, which wins).
  double factor = 1.0;
  SLong total = 0;
  for (SLong f : ac.fly.fuel_content) total += f;
  if (settings[32] != kSlotFree && total > 0) factor = settings[32] * 100000.0 / total;
  if (settings[33] != kSlotFree) factor = settings[33] / 100.0;
  if (factor != 1.0) {
    // A quantity far beyond the tanks' sum would not fit the tank word: it stays at the most.
    constexpr double kMost = 2147483647.0;
    for (SLong& f : ac.fly.fuel_content) {
      const double v = f * factor;
      f = v >= kMost ? SLong{2147483647} : v <= -kMost ? SLong{-2147483647} : static_cast<SLong>(v);
    }
  }
}

void Persons3::make_airgrp(InfoAirGrp& info) {
  const SLong uid0 = ValueFor(info.uid, 0, EXPR_UNSET);
  if (mode != 0) {
    if (uid0 >= 0) found = 1;
    return;
  }
  const CampaignHooks& campaign = GetCampaignHooks();
  const SLong typeValue = ValueFor(info.type, 0, GlobalVarValue(G_DEFAULT_TYPE));
  SquadronRecord squad;
  if (!campaign.squadronRecord(typeValue, squad)) {
    squad = SquadronRecord{};
    squad.number = typeValue;
    squad.aircraftType = typeValue < 64 ? typeValue : -1;
  }
  SLong count = std::clamp<SLong>(ValueFor(info.count, 0, 1), 0, kMaxSuperGroupCount);
  // The player's place must exist in the player's squadron.
  if (squad.number == Pack_PlayerSquad && count == Pack_PlayerPos) ++count;
  const SLong formpos = ValueFor(info.formation, 0, 1);
  SLong elementSize = info.elementsize.Value();
  if (elementSize == EXPR_UNSET || elementSize <= 0) {
    elementSize = ElementSizeOf(kElementSizeCodes[static_cast<size_t>(formpos & 7)], count);
  }
  elementSize = std::clamp<SLong>(elementSize, 1, 15);
  const bool takeOff = OnGround(ValueFor(info.movecode, 0, 0));
  std::array<UWord, kSettingsSlots> settings{};
  ReadSettings(info, settings);
  if (count == 0) {
    route.airgroupcounter = -1;
    return;
  }
  // Aircraft without a type would never fly: a group whose type is not loaded fails the load.
  const SLong groupType = squad.aircraftType >= 0 ? squad.aircraftType : typeValue;
  if (const VehicleInit* t = Vehicle_Manager.TypeAt(groupType); t == nullptr || !t->IsPlane()) {
    char text[128];
    if (groupType == EXPR_UNSET) {
      std::snprintf(text, sizeof text, "%s: air group with no aircraft type",
                    BattlefieldName().c_str());
    } else {
      std::snprintf(text, sizeof text, "%s: air group of aircraft type %ld, which is not loaded",
                    BattlefieldName().c_str(), static_cast<long>(groupType));
    }
    ReportLoad(__LINE__, text);
    ++route.airgroupcounter;
    return;
  }

  AirGroupLinks links(elementSize, static_cast<UWord>(formpos));
  AirStruc* groupLeader = nullptr;
  SLong member = 0;
  SLong countdown = elementSize;
  SLong remaining = std::min(count, kMaxGroupAircraft);
  SLong routeUid = info.route != UID_NULL ? info.route : 0;
  SLong groupHomeUid = 0;
  SLong leaderUidValue = EXPR_UNSET;
  for (SLong m = 0; remaining > 0; ++m) {
    auto* ac = new AirStruc;
    ac->fly.nextflight = nullptr;
    ac->follower = nullptr;
    ac->SetNationality(ValueFor(info.nationality, member, 1));
    const SLong uidValue = ValueFor(info.uid, member, EXPR_UNSET);
    const UniqueID uid =
        ChooseUID(uidValue, ValueFor(info.band, 0, AirPlaneBAND), AirPlaneBAND, nullptr);
    if (uid == 0) {
      delete ac;
      break;
    }
    ac->uniqueID.count = uid;
    ac->SGT = info.SGT;
    const bool superGroup = uid < AirPlaneBAND;
    if (superGroup) remaining = 1;
    const SLong squadValue = ValueFor(info.type, member, GlobalVarValue(G_DEFAULT_TYPE));
    const SLong typeIndex = groupType;
    ac->classtype = Vehicle_Manager.TypeAt(typeIndex);
    const VehicleInit* type = ac->classtype;

    // Home base: the member's own, else the group leader's, else the squadron's airfield. Each
    // aircraft looks it up itself: an airfield that a later file brings fills every member's
    // reference, not just the leader's.
    const SLong homeValue = ValueFor(info.homebase, member, EXPR_UNSET);
    SLong homeUid = 0;
    if (homeValue != EXPR_UNSET && homeValue > 0) {
      homeUid = homeValue;
    } else if (groupLeader != nullptr) {
      homeUid = groupHomeUid;
    } else {
      homeUid = squad.airfield;
    }
    if (m == 0) groupHomeUid = homeUid;
    if (homeUid > 0 && homeUid < UID_TABLE_SIZE) {
      FindOrDefer(*ac, ac->ai.homebase, homeUid);
      // Until it comes the aircraft has no home base: what reads it meanwhile (its flight
      // model's set-up among others) finds none, never the waiting mark.
      if (ac->ai.homebase == PendingRef()) {
        ac->ai.homebase = nullptr;
        NoteAwaitedHome(*ac, homeUid);
      }
    }
    GroundHomeBase(*ac);

    if (m == 0) {
      if (superGroup) {
        if (squad.number != lastsquadnum) {
          ++groupnumber;
          formationslot = ValueFor(info.slots[0], 0, 0);
        } else {
          formationslot += 4;
        }
        ac->shape = static_cast<ShapeNum>(groupnumber);
      } else {
        SLong& entry = squadronslots[static_cast<size_t>(squad.number & 255)];
        if ((entry & 255) > 12) entry = ((entry >> 8) + 1) << 8;
        formationslot = entry & 255;
        entry += (type != nullptr && type->NationalityOf() == 1) ? count / 3 : 4;
      }
      lastsquadnum = squad.number;
      // After a ground group the counter stands at -1: the group is number -1, whose
      // placeholder range no waypoint's group value names.
      const SLong groupNo = route.airgroupcounter++;
      if (routeUid != 0) {
        SetGlobalVar(GLOBAL_ROUTE_START, routeUid);
        const SLong k = info.startwaypoint.Value();
        item* wp = LookUp(routeUid);
        for (SLong s = 0; k != EXPR_UNSET && s < k && s < kMaxRouteSteps && IsRouteWaypoint(wp);
             ++s) {
          auto* next = static_cast<WayPoint*>(wp)->nextwp;
          if (next == nullptr) break;
          wp = next;
        }
        if (IsRouteWaypoint(wp)) routeUid = wp->UID();
      }
      const SLong leaderValue = info.leader.Value();
      if (leaderValue == EXPR_UNSET) {
        lastleader = uid;
      } else {
        // 0 follows the last leader remembered (super groups follow none); any other value
        // names the leader, which must be loaded already.
        AirStruc* lead = nullptr;
        if (leaderValue == 0) {
          item* l = superGroup ? nullptr : LookUp(lastleader);
          if (IsAircraftInWorld(l)) lead = static_cast<AirStruc*>(l);
        } else {
          item* l = LookUp(leaderValue);
          if (IsAircraftInWorld(l)) {
            lead = static_cast<AirStruc*>(l);
          } else {
            ReportLoad(__LINE__, "Leader not loaded before used");
          }
          lastleader = uid;
        }
        if (lead != nullptr) {
          ac->fly.leadflight = lead;
          // A group without a route of its own flies its leader's.
          if (routeUid == 0 && lead->waypoint != nullptr && lead->waypoint != PendingRef()) {
            routeUid = lead->waypoint->UID();
          }
        }
      }
      RebaseRouteForAirGroup(groupNo, info.role.Value(), uid, count, ac->HomeBase());
    }

    // Route.
    if (routeUid != 0) {
      FindOrDefer(*ac, ac->waypoint, routeUid);
    } else if (groupLeader != nullptr) {
      ac->waypoint = groupLeader->waypoint;
    }

    // Formation links.
    links.Add(*ac);
    groupLeader = links.First();
    UWord slot = static_cast<UWord>(formationslot);
    if (ac != groupLeader) slot = static_cast<UWord>(formationslot + ac->formation);
    ac->fly.controlstate1[8] = static_cast<UByte>(slot);
    ac->fly.controlstate1[9] = static_cast<UByte>(slot >> 8);
    ac->fly.controlstate1[11] = static_cast<UByte>(squad.number);
    ac->fly.controlstate1[12] = static_cast<UByte>((slot & 15) * 5 + (ac->formation >> 4));

    // Player choice.
    if (squad.number == Pack_PlayerSquad && Pack_PlayerPos >= 0) {
      if (superGroup) {
        if (count <= Pack_PlayerPos) {
          Pack_PlayerPos -= count;
        } else if (playerac == nullptr) {
          playerac = ac;
        }
      } else {
        --Pack_PlayerPos;
        if (Pack_PlayerPos == -1) playerac = ac;
      }
    }

    // Fuel and the per-type counters.
    for (int t = 0; t < kFuelTanks; ++t) {
      ac->fly.fuel_content[static_cast<size_t>(t)] = FullTank(type, t);
    }
    if (typeIndex >= 0 && typeIndex < static_cast<SLong>(groupedpertype.size())) {
      if (superGroup) {
        groupedpertype[static_cast<size_t>(typeIndex)] += count;
      } else {
        ++singlepertype[static_cast<size_t>(typeIndex)];
      }
    }

    Angles hdg = ANGLES_0Deg;
    Angles pitch = ANGLES_0Deg;
    if (info.heading.EvalAngles(hdg, pitch) == EXPR_DONE) {
      ac->hdg = hdg;
      const auto p = static_cast<SWord>(pitch);
      ac->pitch = p >= -5461 && p <= 5462 ? pitch : ANGLES_0Deg;
    } else {
      ac->pitch = kPitchUnset;
    }

    const SLong shape = ValueFor(info.shape, member, EXPR_UNSET);
    if (shape != EXPR_UNSET) {
      ac->shape = static_cast<ShapeNum>(shape);
    } else if (!superGroup && type != nullptr) {
      ac->shape = static_cast<ShapeNum>(type->Visible());
    }
    // A super-group record's shape field holds its group number, no shape to load.
    if (!superGroup || shape != EXPR_UNSET) MarkShape(ac->shape);
    ac->vel_x = ac->vel_y = ac->vel_z = 0;
    ac->roll = ANGLES_0Deg;
    ac->SetTimer(0);

    const SLong movecode = ValueFor(info.movecode, member, EXPR_UNSET);
    if (movecode == EXPR_UNSET) {
      ac->SetMoveCode(0);
    } else if (movecode < 64) {
      ac->SetMoveCode(movecode);
    } else {
      ac->SetMoveCode(kAutoCombat);
      ac->ai.manoeuvre = static_cast<UByte>(movecode - kAutoCombat);
    }

    // The diary entry the aircraft's losses and kills are booked in: in a campaign its
    // squadron's (or the diary key's squadron's), otherwise the key's or its type's statistics
    // bin (the Luftwaffe's bins marked by bit 30).
    const SLong diaryKey = ValueFor(info.diarykey, member, EXPR_UNSET);
    SLong key = diaryKey;
    if (diaryKey == EXPR_UNSET) {
      if (IsCampaignMode(GetFrontendHooks().gameMode())) {
        key = squad.number;
      } else {
        key = Vehicle_Manager.GetStatbin(typeIndex);
        if (type != nullptr && type->NationalityOf() == 2) key |= SLong{1} << 30;
      }
    }
    ac->ai.diaryptr = campaign.diaryEntry(key, diaryKey == EXPR_UNSET);

    ac->ai.squadronbyte = static_cast<UByte>(squadValue + 1);
    ac->ai.morale = static_cast<UByte>(ValueFor(info.aivalue, member, squad.aivalue));
    ac->ai.skillstate = {0, static_cast<UByte>(ac->Nationality() == 1 ? 3 : 0), 3, 3};
    ac->ai.spotted.fill(nullptr);
    const SLong aiflag = info.aiflag.Value();
    ac->ai.aiflag = aiflag != EXPR_UNSET && aiflag != 0 ? 1 : 0;
    const SLong skillMin = GlobalVarValue(G_SKILL_MIN);
    const SLong skillMax = GlobalVarValue(G_SKILL_MAX);
    const SLong skill = ValueFor(info.skill, member, squad.skill);
    // Wide enough for any values a battlefield gives; the byte keeps the low bits.
    ac->ai.combatskill =
        static_cast<UByte>(int64_t{skillMin} + (int64_t{skillMax} - skillMin) * skill / 255);

    const SLong weapons = ValueFor(info.weapons, member, 0);
    const SLong target = ValueFor(info.target, member, 0);
    if (target != 0 && target != EXPR_UNSET) FindOrDefer(*ac, ac->ai.unfriendly, target);
    const SLong attacker = ValueFor(info.attacker, member, 0);
    if (m > 0 && attacker != 0 && attacker != EXPR_UNSET)
      FindOrDefer(*ac, ac->ai.attacker, attacker);
    if (GlobalVarValue(G_FIRST_ITEM) == kFirstItemUnset) SetGlobalVar(G_FIRST_ITEM, uid);

    const SLong skillword = ValueFor(info.skillword, 0, 16);
    ac->formationword = static_cast<UWord>((ac->formationword & ~0x3F00) | ((skillword & 63) << 8));
    ac->ai.decisionflags = static_cast<UByte>((skillword >> 8) & 255);
    if (info.role.Value() == -3) ac->ai.decisionflags |= 0x40;
    (void)info.value77.Value();

    ac->vel_ = ValueFor(info.speed, member, type != nullptr ? type->Cruisevel() : 0);

    if (m == 0) {
      if (takeOff) {
        PlaceForTakeOff(*ac, info);
        routeUid = 0;
        if (ac->MoveCode() != 2 && ac->waypoint != nullptr && ac->waypoint != PendingRef()) {
          routeUid = ac->waypoint->UID();
        }
      } else if (!info.position.IsEmpty()) {
        PlaceItem(*ac, info.position, true);
        KeepOnMap(*ac);
      } else {
        PlaceOnLeadFlight(*ac);
      }
    } else if (OnGround(groupLeader->MoveCode())) {
      ac->vel_x = ac->vel_y = ac->vel_z = ac->vel_ = 0;
      ac->roll = ANGLES_0Deg;
      ac->fly.thrustpercent = 0;
      ac->pitch = groupLeader->pitch;
      ac->hdg = groupLeader->hdg;
      TakeLeadersHeight(*ac, *groupLeader);
    }
    if (m > 0) {
      PlaceOnLeadFlight(*ac);
      // Standing aircraft stay at their leader's height whatever the formation's layout says.
      if (ac->vel_ == 0) TakeLeadersHeight(*ac, *groupLeader);
    }
    if (ac->pitch == kPitchUnset) FaceLeadFlight(*ac);

    // Marking code.
    const ULong c = squad.codebase;
    ULong code;
    if (c >= 64000) {
      code = (((slot & 15) * static_cast<ULong>(elementSize) + ((slot >> 4) & 15)) << 16) + c;
    } else {
      code =
          (((ac->formation & 15u) * static_cast<ULong>(elementSize) + (ac->formation >> 4)) << 16) +
          static_cast<ULong>(formationslot / 4) * 1600 + c;
    }
    if (superGroup) {
      // The record stands for the group's aircraft; its shown members are the campaign's to set
      // up.
      ac->fly.numinsag = static_cast<SWord>(count);
      // The campaign lays out the group shape's elements (and cuts the count to them).
      GetCampaignHooks().setSAGSize(ac, type != nullptr ? static_cast<UWord>(type->Visible()) : 0,
                                    count);
      ac->marking = code;
      ApplyFuelFactor(*ac, settings);
    } else {
      FinishSingleAircraft(*ac, settings, code, weapons);
    }

    EnterItem(*ac);
    NoteMade(*ac);
    // Every aircraft whose own UID value is a global's names it; a value the group leader's
    // already named stays the leader's, which is the group that references to it mean.
    if (m == 0 || uidValue != leaderUidValue) NameByGlobal(uidValue, *ac);
    if (m == 0) leaderUidValue = uidValue;
    AddToMobileLists(*ac);

    --remaining;
    --countdown;
    if (countdown != 0) {
      member += 16;
    } else {
      countdown = elementSize;
      if (elementSize == 2 && (remaining & 2) != 0) {
        member += 16;
      } else {
        member = (member & 15) + 1;
      }
    }
  }
  if (groupLeader == nullptr) return;
  const SLong followerGroup = info.follower.Value();
  if (followerGroup != EXPR_UNSET && followerGroup != 0) {
    item* f = LookUp(followerGroup);
    if (!IsAircraftInWorld(f)) {
      ReportLoad(__LINE__, "Follower not yet defined!");
    } else {
      static_cast<AirStruc*>(f)->fly.leadflight = groupLeader;
    }
  }
  GetAiHooks().linkGroupDecisions(groupLeader);
}

void Persons3::PlaceForTakeOff(AirStruc& ac, InfoAirGrp& info) {
  (void)info;
  const item* wpItem = ac.waypoint;
  if (!IsRouteWaypoint(wpItem) || static_cast<const WayPoint*>(wpItem)->target == nullptr ||
      static_cast<const WayPoint*>(wpItem)->target == PendingRef()) {
    ReportLoad(__LINE__, "Bad Pointer, Did you double Frag into a mission?!");
    return;
  }
  const auto* wp = static_cast<const WayPoint*>(wpItem);
  const item* target = wp->target;
  const item* home = ac.HomeBase();
  const SLong baseHeight = home != nullptr ? home->World.Y : 0;
  const VehicleInit* type = ac.classtype;
  const SLong shunt = type != nullptr ? type->DeckShunt() : 0;
  ac.World.X = target->World.X;
  ac.World.Z = target->World.Z;
  ac.World.Y = baseHeight + shunt;
  if (ac.fly.pModel != nullptr) ac.fly.pModel->GroundLevelCache = baseHeight;
  AddToWorld(ac);
  // The airfield: the home base when the target is it or belongs to it, else the target's owner.
  UWord airfield = target->SGT != 0 ? target->SGT : target->UID();
  if (home != nullptr && (target == home || target->SGT == home->UID())) airfield = home->UID();
  for (UniqueID r = kRunwayFirst; r <= kRunwayLast; ++r) {
    const item* marker = ItemFromUID(r);
    if (marker == nullptr || marker->SGT != airfield) continue;
    persons3_internal::AimOnMap(ac.World, marker->World);
    ac.hdg = Intercept().hdg;
  }
  if (ac.MoveCode() != 2) {
    const WayPoint* first = wp;
    const WayPoint* next = nullptr;
    if (first->wpbandfirst == 0) {
      next = first->nextwp;
    } else {
      next = FirstOfKind(first, 2, 3);
      const SLong wantKind = info.role.Value() == -3 ? 9 : (((ac.formpos >> 9) & 7) >= 2 ? 3 : 0);
      if (wantKind != 0 && next != nullptr) {
        const WayPoint* w = FirstOfKind(next, wantKind, wantKind);
        if (w != nullptr) next = w;
      }
    }
    if (next != nullptr) ac.waypoint = const_cast<WayPoint*>(next);
  }
  ac.vel_x = ac.vel_y = ac.vel_z = ac.vel_ = 0;
  ac.roll = ANGLES_0Deg;
  ac.fly.thrustpercent = 0;
  Angles deck = ANGLES_0Deg;
  if (type != nullptr) type->DeckAngle(deck);
  ac.pitch = deck;
  ac.World.Y = baseHeight + shunt;
}
