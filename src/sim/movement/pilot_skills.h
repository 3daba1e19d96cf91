#pragma once
// Mixed skills within a squadron: each AI aircraft draws its skill once, on the move cycle, so
// that the world does not depend on what the draw thread shows (replays and multiplayer agree).

#include "core/types.h"

class AirStruc;

namespace pilot_skills {

// Bit of AirStruc::ai.aiword3 set once the aircraft's skill was decided.
constexpr UByte kSkillSetBit = 0x01;

// The skill of a draw r (0-20).
UByte SkillOfDraw(SLong r);
// The campaign's per-side shift of setting 0-4 applied to a skill and quantised downwards;
// other settings leave it.
UByte ShiftedSkill(UByte skill, SLong setting);
// Draws the aircraft's skill from the shared generator; campaignSetting is the side's AI-skill
// setting (0-4) in a campaign game, or -1.
void AssignRandomSkill(AirStruc& aircraft, SLong campaignSetting);
// The move cycle's pass: every AI aircraft of a squadron of more than one that has not had its
// skill decided draws one (not in multiplayer, nor against the Terminator AI); the flights'
// leaders keep theirs.
void AssignSquadSkills();

}  // namespace pilot_skills
