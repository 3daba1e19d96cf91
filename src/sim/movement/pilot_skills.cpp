#include "sim/movement/pilot_skills.h"

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"

namespace pilot_skills {
namespace {

constexpr UByte kSkillOfDraw[21] = {135, 150, 165, 135, 150, 165, 135, 90, 105, 120, 90,
                                    105, 120, 45,  60,  75,  45,  15,  30, 195, 240};
constexpr SLong kShift[5] = {-75, -45, 0, 45, 75};
// The steps a shifted skill falls to; 45 is not among them.
constexpr SLong kSteps[] = {255, 240, 225, 210, 195, 180, 165, 150,
                            135, 120, 105, 90,  75,  60,  30,  15};

}  // namespace

UByte SkillOfDraw(SLong r) {
  return r >= 0 && r <= 20 ? kSkillOfDraw[r] : UByte{150};
}

UByte ShiftedSkill(UByte skill, SLong setting) {
  if (setting < 0 || setting > 4 || kShift[setting] == 0) return skill;
  const SLong shifted = SLong{skill} + kShift[setting];
  // 45 is no step: shifts landing from 45 to 59 leave the drawn skill.
  if (shifted >= 45 && shifted < 60) return skill;
  for (SLong step : kSteps) {
    if (shifted >= step) return static_cast<UByte>(step);
  }
  // Below the lowest step (and between 45 and 59) the drawn skill stays.
  return skill;
}

void AssignRandomSkill(AirStruc& aircraft, SLong campaignSetting) {
  const SLong r = (SLong{Math_Lib.Rnd()} * 21) >> 16;
  aircraft.ai.combatskill = ShiftedSkill(SkillOfDraw(r), campaignSetting);
}

void AssignSquadSkills() {
  const TLXValues& tlx = TLX_Values;
  if (!tlx.Do_You_Want_Random_Mixed_Squad_skills || tlx.Do_You_Want_To_Fight_The_Terminator_AI) {
    return;
  }
  if (GetNetHooks().isMultiplayer()) return;
  const CampaignHooks& campaign = GetCampaignHooks();
  const bool campaignGame = campaign.campaignGame();
  for (MobileItem* it = MobileItem::ACList; it != nullptr; it = it->nextmobile) {
    if (it->Status.size != AIRSTRUCSIZE) continue;
    auto* aircraft = static_cast<AirStruc*>(it);
    if ((aircraft->ai.aiword3 & kSkillSetBit) != 0) continue;
    if (aircraft == Persons2::PlayerSeenAC || aircraft == Persons2::PlayerGhostAC) continue;
    if (aircraft->SquadronAircraftCount() <= 1) continue;
    aircraft->ai.aiword3 |= kSkillSetBit;
    // A leader's skill follows its radio call sign ("... Leader"); until the call signs are
    // made, the flights' leaders (place 0) keep the skill they were loaded with.
    if ((aircraft->formation & 0xF0) != 0) {
      const SLong setting = campaignGame ? campaign.skillLevel(aircraft->Nationality()) : -1;
      AssignRandomSkill(*aircraft, setting);
    }
  }
}

}  // namespace pilot_skills
