/*
 * Decides, one call at a time, which battlefield file a mission loads next, and fills the globals
 * that go with it. Next splits the position word into phase and step and passes it to the phase's
 * method, which either moves the word on or leaves it so that the same step runs again. The phases
 * run 0x00, 0x14, 0x1E, then 0x28 outside a campaign, and last 0x01. A returned 0 means only that
 * this step has no file; the end is BF_SEQUENCE_DONE in the position. Members and globals carry
 * the target, airfield, package and slot from call to call, so the steps must run in order.
 */
#include "world/bf_sequence.h"

#include <cstdint>

#include "world/campaign_hooks.h"
#include "world/frontend_hooks.h"
#include "world/global_vars.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace {

// Battlefield globals the sequence sets.
enum SequenceGlobal : ULong {
  G_TARGET = 3,
  G_SECONDARY = 4,  // 4 to 8
  G_AIRFIELD = 9,
  G_SQUADRON = 10,
  G_QUICK_CLEAR = 39,  // 39 to 43
  G_QUICK_VALUE = 44,  // 44 + k
  G_QUICK_COUNT = 52,
  G_QUICK_BYTE2 = 60,
  G_QUICK_SQUAD = 68,
  G_SKILL_RAF = 76,
  G_SKILL_LW = 77,
  G_CONVOY_DAMAGE = 81,
  G_SKILL_MIN = 154,
  G_SKILL_MAX = 155,
  G_TIME = 160,
  G_CLEARED = 192,
  G_CAMPAIGN_TIME = 194,
  G_CONVOY_UID = 199,
  G_CONVOY_PASSED = 200,
  G_CONVOY_X = 201,
  G_CONVOY_Z = 202,
  G_SQUAD_INDEX = 204,
};

constexpr SLong kLoadingMovecode = 5;
// Each quick table has eight places: 44 to 51, 52 to 59, 60 to 67 and 68 to 75. A ninth entry
// would write into the table after it, and from the last table into G_SKILL_RAF at 76.
constexpr int kQuickTables = 8;
constexpr int kTypes = 13;

// Builds the value from single bytes, lowest first, so it works at odd offsets such as 3 in a
// flight entry. The shifts are done unsigned because the top byte may set the sign bit.
SLong Long(const UByte* r, int offset) {
  return static_cast<SLong>(static_cast<ULong>(r[offset]) | static_cast<ULong>(r[offset + 1]) << 8 |
                            static_cast<ULong>(r[offset + 2]) << 16 |
                            static_cast<ULong>(r[offset + 3]) << 24);
}

UWord Word(const UByte* r, int offset) {
  return static_cast<UWord>(r[offset] | r[offset + 1] << 8);
}

bool InCampaign() {
  return IsCampaignMode(GetFrontendHooks().gameMode());
}

// The selection entry of side, group and flight.
const UByte* Entry(const UByte* r, int side, int group, int flight) {
  // The masks keep the index within 0 to 63 whatever the record holds. Side 1, group 2, flight 3
  // gives (8 + 2) * 4 + 3 = 43, at byte 12 + 43 * 16 = 700.
  const int index = ((side & 1) * 8 + (group & 7)) * 4 + (flight & 3);
  return r + quick_record::kSelection + index * quick_record::kEntrySize;
}

}  // namespace

FileNum BattlefieldSequence::Next(ULong& position) {
  const CampaignHooks& campaign = GetCampaignHooks();
  // From the main menu no mission has been chosen: there is nothing to load.
  if (GetFrontendHooks().gameMode() == 0) {
    position = BF_SEQUENCE_DONE;
    return 0;
  }
  SetGlobalVar(G_CLEARED, 0);
  SetGlobalVar(GLOBAL_DEFAULT_MOVECODE, kLoadingMovecode);
  SetGlobalVar(G_CAMPAIGN_TIME, campaign.currentTime());
  // The skill range that a package's step set holds for its battlefields, up to its own
  // battlefield; every other step starts from the whole range.
  const ULong phase = position >> 8;
  const ULong step = position & 0xFF;
  // Steps 0x00 and 0x06 of the package phase reset the range as well. Step 0x06 then narrows one
  // end only, so without the reset the other end could still hold the previous package's limit.
  if (phase != 0x01 || step == 0x00 || step > 0x05) {
    SetGlobalVar(G_SKILL_MIN, 0);
    SetGlobalVar(G_SKILL_MAX, 255);
  }
  switch (phase) {
    case 0x00:
      // Set once, ahead of the common battlefield; Packages reads both levels back from the
      // globals, not from the campaign.
      SetGlobalVar(G_SKILL_RAF, campaign.skillLevel(0));
      SetGlobalVar(G_SKILL_LW, campaign.skillLevel(1));
      position = 0x1400;
      return BF_SEQUENCE_COMMON;
    case 0x14:
      return Convoys(position, InCampaign());
    case 0x1E:
      return PlayerMission(position, InCampaign());
    case 0x28:
      return QuickMissionStep(position);
    case 0x01:
      return Packages(position);
    default:
      // A word the sequence never leaves: the load ends rather than loop.
      position = BF_SEQUENCE_DONE;
      return 0;
  }
}

FileNum BattlefieldSequence::Convoys(ULong& position, bool campaign) {
  TrackedConvoy convoy;
  // The low byte is the convoy's number. Adding 1 to 0x14FF would carry into phase 0x15, which
  // Next does not know and would end the whole load on, hence the direct jump to 0x1E00 at 255.
  const auto n = static_cast<SLong>(position & 0xFF);
  if (!campaign || !GetCampaignHooks().trackedConvoy(n, convoy) || convoy.uid == 0) {
    position = 0x1E00;
    return 0;
  }
  // The step word has room for 256 convoys; the phase ends after the last of them.
  position = n == 0xFF ? 0x1E00 : position + 1;
  // The position has already moved on, so such a convoy is passed over and the next call looks at
  // the one after it.
  if (convoy.passed == -1) return 0;
  SetGlobalVar(G_CONVOY_DAMAGE, convoy.damage);
  SetGlobalVar(G_CONVOY_UID, convoy.uid);
  SetGlobalVar(G_CONVOY_PASSED, convoy.passed);
  SetGlobalVar(G_CONVOY_X, convoy.x);
  SetGlobalVar(G_CONVOY_Z, convoy.z);
  return convoy.file;
}

// Runs at step 0 of the player's phase and leaves target_, airfield_ and the secondary globals for
// the steps that follow. A target of 0 means none: its own steps then give no file and the five
// secondaries are cleared.
void BattlefieldSequence::SetUpPlayerMission(bool campaign) {
  const CampaignHooks& hooks = GetCampaignHooks();
  SLong squadron = 0;
  if (campaign) {
    target_ = hooks.playerTarget();
    airfield_ = hooks.playerAirfield();
    squadron = hooks.playerFlight().squad;
    if (target_ >= 0x4000) target_ = 0;
  } else {
    target_ = 0;
    airfield_ = 0;
    if (const UByte* r = GetFrontendHooks().currentQuickMission()) {
      const SLong t = Long(r, quick_record::kTarget);
      target_ = t > 0 && t < UID_TABLE_SIZE ? static_cast<UWord>(t) : 0;
      const UByte* entry = Entry(r, r[quick_record::kPlayerSide], r[quick_record::kPlayerGroup],
                                 r[quick_record::kPlayerFlight]);
      squadron = GetFrontendHooks().squadronMaxAircraft(entry[0]);
      airfield_ = hooks.squadronAirfield(entry[0]);
      const UWord band = GetBandFromUID(target_);
      // When the two sides have different battlefields and the target lies in one of these two
      // bands, the target itself takes the airfield's place, so steps 3 and 4 load its
      // battlefields.
      if (Word(r, quick_record::kBattlefields) != Word(r, quick_record::kBattlefields + 2) &&
          (band == 0x3300 || band == 0x3480)) {
        airfield_ = target_;
      }
    }
  }
  SetGlobalVar(G_TARGET, target_);
  SetGlobalVar(G_AIRFIELD, airfield_);
  SetGlobalVar(G_SQUADRON, squadron);
  for (SLong n = 0; n < 5; ++n) {
    SetGlobalVar(G_SECONDARY + static_cast<ULong>(n),
                 target_ == 0 ? 0 : hooks.secondaryTarget(target_, n));
  }
}

// Steps 1 and 2 take variants 0 and 1 of the target, 3 and 4 those of the airfield, and 6 to 15
// those of the secondaries. Step 0x10 loads nothing and only picks the next phase.
FileNum BattlefieldSequence::PlayerMission(ULong& position, bool campaign) {
  const CampaignHooks& hooks = GetCampaignHooks();
  const ULong step = position & 0xFF;
  FileNum file = 0;
  if (step == 0) {
    SetUpPlayerMission(campaign);
  } else if (step <= 2) {
    file = target_ == 0 ? 0 : hooks.battlefieldOf(target_, static_cast<SLong>(step - 1));
  } else if (step <= 5) {
    SetGlobalVar(G_TARGET, airfield_);
    // Step 5 is the airfield's own stored battlefield, which only campaign squadrons carry.
    if (step <= 4 && airfield_ != 0) file = hooks.battlefieldOf(airfield_, step == 3 ? 0 : 1);
  } else if (step <= 0x0F) {
    // Steps 6 to 10 go through the five secondaries with variant 0, and 11 to 15 again with
    // variant 1. Step 12 gives n = 1 and variant 1, the second secondary from global 5.
    const SLong n = static_cast<SLong>((step - 6) % 5);
    const SLong variant = step <= 0x0A ? 0 : 1;
    const SLong secondary = GlobalVarValue(G_SECONDARY + static_cast<ULong>(n));
    SetGlobalVar(G_TARGET, secondary);
    // The value comes back from a global as 32 bits, so it is checked against the table before it
    // is narrowed to a UWord.
    if (secondary > 0 && secondary < UID_TABLE_SIZE) {
      file = hooks.battlefieldOf(static_cast<UWord>(secondary), variant);
    }
  }
  if (step >= 0x10) {
    position = campaign ? 0x0100 : 0x2800;
  } else {
    ++position;
  }
  return file;
}

// Packs the entries in use into consecutive places, keeping their order in the record, and stops
// once eight are filled.
void BattlefieldSequence::FillQuickTables(const UByte* r) {
  const FrontendHooks& frontend = GetFrontendHooks();
  int k = 0;
  for (int e = 0; e < quick_record::kEntries && k < kQuickTables; ++e) {
    const UByte* entry = r + quick_record::kSelection + e * quick_record::kEntrySize;
    const bool inUse = entry[1] != 0 || frontend.isRowSelectable(entry);
    if (!inUse) {
      // k stays put, so the next entry in use overwrites this 0. With entries 0 and 5 in use,
      // places 0 and 1 are filled and the count at place 2 ends as 0.
      SetGlobalVar(G_QUICK_COUNT + static_cast<ULong>(k), 0);
      continue;
    }
    const auto place = static_cast<ULong>(k);
    SetGlobalVar(G_QUICK_VALUE + place, Long(entry, 3));
    SetGlobalVar(G_QUICK_COUNT + place, entry[1] * frontend.flightSizeOf(entry[0]));
    SetGlobalVar(G_QUICK_BYTE2 + place, entry[2]);
    SetGlobalVar(G_QUICK_SQUAD + place, frontend.squadronMaxAircraft(entry[0]));
    ++k;
  }
}

// Steps 1 to 13 load the airfield of aircraft types 0 to 12, step 14 the mission's own
// battlefield. Steps 0 and 15 give no file.
FileNum BattlefieldSequence::QuickMissionStep(ULong& position) {
  const ULong step = position & 0xFF;
  FileNum file = 0;
  if (step >= 1 && step <= kTypes) {
    const SLong type = static_cast<SLong>(step - 1);
    const UWord airfield = GetCampaignHooks().squadronAirfield(type);
    SetGlobalVar(G_TARGET, airfield);
    if (airfield != 0) file = GetCampaignHooks().battlefieldOf(airfield, 0);
  } else if (step == 0x0E) {
    SetGlobalVar(G_TIME, 0x64000000);
    if (const UByte* r = GetFrontendHooks().currentQuickMission()) {
      FillQuickTables(r);
      for (ULong g = G_QUICK_CLEAR; g < G_QUICK_CLEAR + 5; ++g) SetGlobalVar(g, 0);
      const SLong target = Long(r, quick_record::kTarget);
      SetGlobalVar(G_TARGET, target);
      // If several slots hold the target the last one wins; if none does, the index stays 0.
      SLong last = 0;
      for (int slot = 0; slot < 16; ++slot) {
        if (Long(r, quick_record::kTargetSlots + 4 * slot) == target) last = slot;
      }
      SetGlobalVar(G_SQUAD_INDEX, last);
      const int side = r[quick_record::kPlayerSide] == 0 ? 0 : 1;
      file = Word(r, quick_record::kBattlefields + 2 * side);
    }
  } else if (step == 0x0F && playerAircraft != nullptr) {
    GetCampaignHooks().noteFirstIntercept(playerAircraft);
  }
  position = step >= 0x0F ? 0x0100 : position + 1;
  return file;
}

// Steps 1 to 5 serve one package, then step 6 looks for the next. Step 0 clears the counters and
// falls into that same search, starting from -1.
FileNum BattlefieldSequence::Packages(ULong& position) {
  const CampaignHooks& hooks = GetCampaignHooks();
  ULong step = position & 0xFF;
  if (step == 0x00) {
    packageIndex = -1;
    packageBattlefields = 0;
    step = 0x06;
  }
  switch (step) {
    case 0x06: {
      const SLong next = hooks.nextPackageInUse(packageIndex);
      // The index must grow each time, which guarantees that the loop over packages ends.
      if (next < 0 || next <= packageIndex) {
        position = BF_SEQUENCE_DONE;
        return 0;
      }
      packageIndex = next;
      // The level is a global that battlefields may set: worked out wide, kept to 32 bits.
      const int64_t level =
          GlobalVarValue(hooks.packageSquadron(next) < 8 ? G_SKILL_RAF : G_SKILL_LW);
      // Low levels lower the top of the range and the others raise its bottom: level 1 gives 0 to
      // 223, level 5 gives 9 to 255.
      if (level < 2) {
        SetGlobalVar(G_SKILL_MAX, static_cast<SLong>(221 + 2 * level));
      } else {
        SetGlobalVar(G_SKILL_MIN, static_cast<SLong>(3 * (level - 2)));
      }
      position = 0x0101;
      return 0;
    }
    case 0x01:
      SetGlobalVar(G_TIME, hooks.packageTime(packageIndex));
      SetGlobalVar(G_SQUAD_INDEX, 0);
      ++position;
      return 0;
    case 0x02: {
      // The position stays at this step while targets last, one file per call, with the slot
      // counted in the global. The first UID outside the table ends the list.
      const SLong slot = GlobalVarValue(G_SQUAD_INDEX);
      const SLong uid = hooks.packageTarget(packageIndex, slot);
      if (uid <= 0 || uid >= UID_TABLE_SIZE) {
        ++position;
        return 0;
      }
      SetGlobalVar(G_SQUAD_INDEX, slot + 1);
      return hooks.battlefieldOf(static_cast<UWord>(uid), 0);
    }
    case 0x03:
      SetGlobalVar(G_SQUAD_INDEX, 0);
      ++position;
      return 0;
    case 0x04: {
      const SLong squad = GlobalVarValue(G_SQUAD_INDEX);
      const SLong file = hooks.packageSquadAirfield(packageIndex, squad);
      // Only a negative number ends the squads; a 0 gives no file but still counts the squad.
      if (file < 0) {
        ++position;
        return 0;
      }
      SetGlobalVar(G_SQUAD_INDEX, squad + 1);
      return static_cast<FileNum>(file);
    }
    case 0x05: {
      hooks.packageBattleSteps(packageIndex);
      // The file number follows the order in which packages are served, not their index: if
      // packages 2 and 7 are in use, they get 0x8401 and 0x8402.
      position = 0x0106;
      return static_cast<FileNum>(BF_SEQUENCE_FIRST_PACKAGE + packageBattlefields++);
    }
    default:
      position = BF_SEQUENCE_DONE;
      return 0;
  }
}
