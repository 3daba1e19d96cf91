// The combat step's overrides, each case one situation of a fighter in combat and what the step
// makes of it: the manoeuvre it flies afterwards (restarted from its first step, or left alone),
// whether it keeps its target, and the state the case is about.

#include <gtest/gtest.h>

#include <string>

#include "ai/combat/air_combat.h"
#include "ai/support/combat_step_fixture.h"
#include "core/tlx_values.h"
#include "sim/player/manual_pilot.h"
#include "world/flight_model_record.h"
#include "world/player_aircraft.h"

namespace {

using combattest::CombatStepTest;
using combattest::Fake;
using combattest::kHeight;
using combattest::kLuftwaffe;
using combattest::kRaf;
using movetest::TestAircraft;

// The manoeuvre under way in every case unless the case changes it.
constexpr int kUnderWay = MANOEUVRE_TURNINGFIGHT;
constexpr int kAnyManoeuvre = -1;

struct Scene {
  CombatStepTest* test = nullptr;
  TestAircraft* ac = nullptr;       // a Luftwaffe fighter at kHeight heading north
  TestAircraft* target = nullptr;   // an RAF fighter 300 m ahead heading north
  TestAircraft* wingman = nullptr;  // a Luftwaffe fighter of ac's flight 100 m abeam
  Coords3D start{};
};

enum class Target { Kept, Dropped, Either };

struct OverrideCase {
  const char* name;
  void (*arrange)(Scene& s);
  int manoeuvre;   // after the step; kAnyManoeuvre: not checked
  bool restarted;  // the manoeuvre started this step (and the executor took its first step)
  Target target;
  void (*check)(const Scene& s) = nullptr;
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
  *os << c.name;
}

class OverrideTest : public CombatStepTest, public ::testing::WithParamInterface<OverrideCase> {
  // The fixture's types and aircraft maker for the cases.
 public:
  ComplexPlaneInit& Fighter() { return *fighter_; }
  ComplexPlaneInit& Medium() { return *medium_; }
  ComplexPlaneInit& Bomber() { return *bomber_; }
  TestAircraft* MakeFor(const VehicleInit* type, UWord uid, int side, Coords3D at) {
    return Make(type, uid, side, at);
  }
};

OverrideTest& T(const Scene& s) {
  return *static_cast<OverrideTest*>(s.test);
}

TEST_P(OverrideTest, TheStepAppliesIt) {
  const OverrideCase& c = GetParam();
  Scene s;
  s.test = this;
  s.ac = Make(fighter_.get(), 0x1320, kLuftwaffe, {0, kHeight, 0});
  s.target = Make(fighter_.get(), 0x1310, kRaf, {0, kHeight, 30000});
  s.wingman = Make(fighter_.get(), 0x1321, kLuftwaffe, {10000, kHeight, 0});
  JoinFlight(*s.ac, *s.wingman);
  InCombat(*s.ac, s.target, kUnderWay);
  s.ac->ai.lastmanoeuvre = kUnderWay;
  c.arrange(s);
  s.start = s.ac->World;
  const UByte before = s.ac->ai.manoeuvre;
  Step(*s.ac);

  if (c.manoeuvre != kAnyManoeuvre) {
    EXPECT_EQ(ManoeuvreName(s.ac->ai.manoeuvre), std::string(ManoeuvreName(c.manoeuvre)));
  }
  if (c.restarted) {
    // Started with ManStep 0 (so it is the last manoeuvre started), and the executor's routine
    // took its first step (a routine may go on into its next step in the same tick).
    EXPECT_EQ(s.ac->ai.lastmanoeuvre, s.ac->ai.manoeuvre);
    EXPECT_GE(s.ac->ai.ManStep, 1);
  } else if (c.manoeuvre != kAnyManoeuvre && c.manoeuvre == before) {
    EXPECT_EQ(s.ac->ai.ManStep, 3);
  }
  if (c.target == Target::Kept) {
    EXPECT_EQ(s.ac->ai.unfriendly, s.target);
  } else if (c.target == Target::Dropped) {
    EXPECT_EQ(s.ac->ai.unfriendly, nullptr);
  }
  if (c.check != nullptr) c.check(s);
}

// The target 37.5 m or less straight ahead of an RAF fighter, both heading north: the fighter
// sits in the bomber's rear cone.
void RafBehindBomber(Scene& s, SLong gap, int side) {
  s.ac->SetNationality(side);
  s.target =
      T(s).MakeFor(&T(s).Bomber(), 0x1330, side == kRaf ? kLuftwaffe : kRaf, {0, kHeight, gap});
  s.ac->ai.unfriendly = s.target;
  s.target->ai.attacker = s.ac;
}

void CampaignTarget(Scene& s, SLong distance) {
  Fake().gameMode = 5;
  s.target->World = {0, kHeight, distance};
  s.target->SetMoveCode(AUTO_FOLLOWWP);
  s.target->ai.manoeuvre = MANOEUVRE_STRAIGHTANDLEVEL;
}

void ExpectSkill(const Scene& s, int skill, int morale) {
  EXPECT_EQ(s.ac->ai.combatskill, skill);
  EXPECT_EQ(s.ac->ai.morale, morale);
}

const OverrideCase kOverrideCases[] = {
    // A manoeuvre value beyond the table.
    {"above_80_with_target_and_attacker",
     [](Scene& s) {
       s.ac->ai.manoeuvre = 90;
       s.ac->ai.attacker = s.target;
     },
     MANOEUVRE_BREAK90, true, Target::Kept},
    {"above_80_without_attacker", [](Scene& s) { s.ac->ai.manoeuvre = 100; }, MANOEUVRE_DISENGAGED,
     true, Target::Dropped},
    {"above_80_off_combat",
     [](Scene& s) {
       s.ac->ai.manoeuvre = 127;
       s.ac->SetMoveCode(AUTO_FOLLOWWP);
     },
     kAnyManoeuvre, false, Target::Dropped,
     [](const Scene& s) {
       // Back on its route and flown there this step; no executor ran.
       EXPECT_EQ(s.ac->MoveCode(), AUTO_FOLLOWWP);
       EXPECT_EQ(s.ac->ai.lastmanoeuvre, kUnderWay);
       EXPECT_NE(s.ac->World.Z, s.start.Z);
     }},
    // A friend of the group on the same target within 20 m.
    {"siamese_twins",
     [](Scene& s) {
       s.wingman->World = {1500, kHeight, 0};
       s.wingman->ai.unfriendly = s.target;
     },
     MANOEUVRE_DISENGAGED, true, Target::Dropped},
    {"siamese_twins_other_target",
     [](Scene& s) {
       s.wingman->World = {1500, kHeight, 0};
       s.wingman->ai.unfriendly = s.ac;
     },
     kUnderWay, false, Target::Kept},
    {"siamese_twins_beyond_20m",
     [](Scene& s) {
       s.wingman->World = {2500, kHeight, 0};
       s.wingman->ai.unfriendly = s.target;
     },
     kUnderWay, false, Target::Kept},
    {"siamese_twins_player",
     [](Scene& s) {
       s.wingman->World = {1500, kHeight, 0};
       s.wingman->ai.unfriendly = s.target;
       Persons2::PlayerSeenAC = s.ac;
     },
     kUnderWay, false, Target::Kept},
    // The campaign break-off.
    {"campaign_break_off_beyond_500m", [](Scene& s) { CampaignTarget(s, 60000); },
     MANOEUVRE_DISENGAGED, true, Target::Dropped},
    {"campaign_break_off_within_500m", [](Scene& s) { CampaignTarget(s, 40000); }, kUnderWay, false,
     Target::Kept},
    {"campaign_break_off_setting_off",
     [](Scene& s) {
       CampaignTarget(s, 60000);
       TLX_Values.Campaign_Break_Off_Code = false;
     },
     kUnderWay, false, Target::Kept},
    {"campaign_break_off_outside_campaign",
     [](Scene& s) {
       CampaignTarget(s, 60000);
       Fake().gameMode = 2;
     },
     kUnderWay, false, Target::Kept},
    {"campaign_break_off_target_fighting_ai",
     [](Scene& s) {
       CampaignTarget(s, 60000);
       s.target->SetMoveCode(AUTO_COMBAT);
     },
     kUnderWay, false, Target::Kept},
    // The RAF fighter's break close behind a bomber.
    {"raf_break_behind_bomber", [](Scene& s) { RafBehindBomber(s, 3000, kRaf); }, MANOEUVRE_BREAK90,
     true, Target::Kept},
    {"raf_break_beyond_37_5m", [](Scene& s) { RafBehindBomber(s, 4000, kRaf); }, kUnderWay, false,
     Target::Kept},
    {"raf_break_not_for_luftwaffe", [](Scene& s) { RafBehindBomber(s, 3000, kLuftwaffe); },
     kUnderWay, false, Target::Kept},
    // A dead target.
    {"dead_target", [](Scene& s) { s.target->Status.deaded = 1; }, MANOEUVRE_DISENGAGED, true,
     Target::Dropped},
    {"dead_target_in_multiplayer",
     [](Scene& s) {
       s.target->Status.deaded = 1;
       Fake().multiplayer = true;
     },
     kUnderWay, false, Target::Kept},
    // No target.
    {"no_target",
     [](Scene& s) {
       s.ac->ai.unfriendly = nullptr;
       s.target->ai.attacker = nullptr;
     },
     MANOEUVRE_DISENGAGED, true, Target::Dropped},
    {"no_target_needed",
     [](Scene& s) {
       s.ac->ai.unfriendly = nullptr;
       s.target->ai.attacker = nullptr;
       s.ac->ai.manoeuvre = MANOEUVRE_LOOKROUND;
     },
     MANOEUVRE_LOOKROUND, false, Target::Dropped},
    // Too low: nose down and descending 3 m above the ground.
    {"too_low",
     [](Scene& s) {
       s.ac->World.Y = 300;
       s.ac->pitch = ANGLES(-0x1000);
       s.ac->CalcVelXYZ();
       s.target->World = {0, kHeight, 200000};
     },
     MANOEUVRE_LOWALT, true, Target::Either},
    // A spin the flight model reports.
    {"spin", [](Scene& s) { s.ac->fly.pModel->Spinning = 1; }, MANOEUVRE_SPINRECOVERY, true,
     Target::Kept},
    {"spin_entry", [](Scene& s) { s.ac->fly.pModel->SpinEntry = 1; }, MANOEUVRE_SPINRECOVERY, true,
     Target::Kept},
    {"spin_skips_the_target_checks",
     [](Scene& s) {
       s.ac->fly.pModel->Spinning = 1;
       s.wingman->World = {1500, kHeight, 0};
       s.wingman->ai.unfriendly = s.target;
     },
     MANOEUVRE_SPINRECOVERY, true, Target::Kept},
    {"spin_not_on_the_simple_executor",
     [](Scene& s) {
       s.ac->fly.pModel->Spinning = 1;
       s.ac->ai.simpleacm = 1;
     },
     kUnderWay, false, Target::Kept},
    // The engine fire.
    {"engine_fire_at_180", [](Scene& s) { s.ac->SetAnimByte(aircraft_anim::ENGINELEFT, 180); },
     kUnderWay, false, Target::Kept,
     [](const Scene& s) {
       EXPECT_EQ(s.ac->ai.enginefire, 1);
       EXPECT_EQ(s.ac->ai.enginefirehandled, 0);
     }},
    {"engine_fire_not_at_179", [](Scene& s) { s.ac->SetAnimByte(aircraft_anim::ENGINELEFT, 179); },
     kUnderWay, false, Target::Kept, [](const Scene& s) { EXPECT_EQ(s.ac->ai.enginefire, 0); }},
    {"engine_fire_right_engine_only_for_bf110",
     [](Scene& s) { s.ac->SetAnimByte(aircraft_anim::ENGINERIGHT, 200); }, kUnderWay, false,
     Target::Kept, [](const Scene& s) { EXPECT_EQ(s.ac->ai.enginefire, 0); }},
    {"engine_fire_right_engine_of_bf110",
     [](Scene& s) {
       T(s).Fighter().qavet_PrintPlaneType = PT_Bf110C4;
       s.ac->SetAnimByte(aircraft_anim::ENGINERIGHT, 200);
     },
     kUnderWay, false, Target::Kept, [](const Scene& s) { EXPECT_EQ(s.ac->ai.enginefire, 1); }},
    {"engine_fire_crash_of_the_players_aircraft",
     [](Scene& s) {
       s.ac->ai.enginefire = 1;
       s.ac->vel_ = 0;
       Manual_Pilot.ControlledAC2 = s.ac;
     },
     kAnyManoeuvre, false, Target::Either,
     [](const Scene& s) {
       EXPECT_EQ(s.ac->ai.enginefirehandled, 1);
       EXPECT_EQ(s.ac->fly.pModel->typeofloss, 7);
       EXPECT_EQ(s.ac->fly.pModel->AutoDeathSequenceOverride, 7);
       EXPECT_NE(s.ac->MoveCode(), AUTO_COMBAT);
     }},
    {"engine_fire_waits_for_the_aircraft_to_stop", [](Scene& s) { s.ac->ai.enginefire = 1; },
     kUnderWay, false, Target::Kept,
     [](const Scene& s) {
       EXPECT_EQ(s.ac->ai.enginefirehandled, 0);
       EXPECT_EQ(s.ac->MoveCode(), AUTO_COMBAT);
     }},
    // The skills forced by the settings and the mission.
    {"pilot_campaign_luftwaffe_veteran",
     [](Scene& s) {
       (void)s;
       Fake().gameMode = 4;
       TLX_Values.SPC_Skill_LUF = 3;
       TLX_Values.Do_You_Want_Random_Mixed_Squad_skills = false;
     },
     kUnderWay, false, Target::Kept, [](const Scene& s) { ExpectSkill(s, 135, 200); }},
    {"pilot_campaign_mixed_skills_left_alone",
     [](Scene& s) {
       (void)s;
       Fake().gameMode = 4;
       TLX_Values.SPC_Skill_LUF = 3;
       TLX_Values.Do_You_Want_Random_Mixed_Squad_skills = true;
     },
     kUnderWay, false, Target::Kept, [](const Scene& s) { ExpectSkill(s, 120, 200); }},
    {"pilot_campaign_raf_setting_for_raf_only",
     [](Scene& s) {
       (void)s;
       Fake().gameMode = 4;
       TLX_Values.SPC_Skill_RAF = 0;
       TLX_Values.Do_You_Want_Random_Mixed_Squad_skills = false;
     },
     kUnderWay, false, Target::Kept, [](const Scene& s) { ExpectSkill(s, 120, 200); }},
    {"commander_campaign_forces_nothing",
     [](Scene& s) {
       (void)s;
       Fake().gameMode = 5;
       TLX_Values.SPC_Skill_LUF = 3;
       TLX_Values.Do_You_Want_Random_Mixed_Squad_skills = false;
     },
     kUnderWay, false, Target::Kept, [](const Scene& s) { ExpectSkill(s, 120, 150); }},
    {"single_mission_24_5_novice_raf_fighter",
     [](Scene& s) {
       Fake().mission = 24;
       Fake().variant = 5;
       s.ac->SetNationality(kRaf);
       s.target->SetNationality(kLuftwaffe);
       s.ac->ai.combatskill = 0;
     },
     kUnderWay, false, Target::Kept, [](const Scene& s) { ExpectSkill(s, 135, 150); }},
    {"single_mission_24_4_leaves_the_novice",
     [](Scene& s) {
       Fake().mission = 24;
       Fake().variant = 4;
       s.ac->SetNationality(kRaf);
       s.target->SetNationality(kLuftwaffe);
       s.ac->ai.combatskill = 0;
     },
     kUnderWay, false, Target::Kept, [](const Scene& s) { ExpectSkill(s, 0, 150); }},
    // The executor by aerobatic class.
    {"class_1_flies_the_simple_executor",
     [](Scene& s) {
       s.ac->classtype = &T(s).Medium();
       s.ac->ai.simpleacm = 0;
       // Guns of 744 m/s: the pursuit leads its aim by the rounds' time of flight.
       T(s).Medium().PFields().MuzzleVelocity = 7440000;
     },
     kUnderWay, false, Target::Kept,
     [](const Scene& s) {
       EXPECT_EQ(s.ac->ai.simpleacm, 1);
       // Moved kinematically along its heading.
       EXPECT_GT(s.ac->World.Z, s.start.Z);
     }},
    {"class_2_flies_the_manual_executor",
     [](Scene& s) {
       s.ac->ai.simpleacm = 1;
       s.ac->ai.pitchhistory = {11, 12, 13};
       s.ac->ai.hdghistory = {21, 22, 23};
     },
     kUnderWay, false, Target::Kept,
     [](const Scene& s) {
       EXPECT_EQ(s.ac->ai.simpleacm, 0);
       // The intercept history shifted by one, the bearing to the target (straight ahead, level)
       // the newest.
       EXPECT_EQ(s.ac->ai.pitchhistory[1], 11);
       EXPECT_EQ(s.ac->ai.pitchhistory[2], 12);
       EXPECT_EQ(s.ac->ai.hdghistory[1], 21);
       EXPECT_EQ(s.ac->ai.hdghistory[2], 22);
       EXPECT_EQ(s.ac->ai.hdghistory[0], static_cast<SWord>(s.ac->hdg));
       // The flight model moves it, not the step.
       EXPECT_EQ(s.ac->World.Z, s.start.Z);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, OverrideTest, ::testing::ValuesIn(kOverrideCases),
                         [](const ::testing::TestParamInfo<OverrideCase>& info) {
                           return std::string(info.param.name);
                         });

// The negative-g rule of the simple executor: by the engine flag of the type, the pitch change
// of the step and the attitude.
struct CutCase {
  const char* name;
  ReferenceType engine;
  SLong p0;
  SLong pitch;
  SLong roll;
  bool cuts;
};

class NegativeGTest : public CombatStepTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(NegativeGTest, TheEngineCutsOutPushingOver) {
  const CutCase& c = GetParam();
  medium_->qavet_EngineCutsOutUnderNegativeG = c.engine;
  TestAircraft* ac = Make(medium_.get(), 0x1340, kRaf, {0, kHeight, 0});
  ac->pitch = ANGLES(c.pitch);
  ac->roll = ANGLES(c.roll);
  EXPECT_EQ(air_combat::EngineCutsOut(*ac, static_cast<SWord>(c.p0)), c.cuts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NegativeGTest,
    ::testing::Values(
        CutCase{"spitfire_upright_pitching_down", PT_Spitfire1A, 0, -100, 0, true},
        CutCase{"spitfire_upright_pitching_up", PT_Spitfire1A, 0, 100, 0, false},
        CutCase{"spitfire_level_pitch", PT_Spitfire1A, 500, 500, 0, false},
        CutCase{"hurricane_inverted_pitching_up", PT_Hurricane1A, 0, 100, 0x8000, true},
        CutCase{"defiant_inverted_pitching_down", PT_Defiant, 0, -100, 0x8000, false},
        CutCase{"defiant_banked_past_90_pitching_up", PT_Defiant, 0, 100, 0x4000, true},
        CutCase{"defiant_banked_within_90_pitching_down", PT_Defiant, 0, -100, 0x3FFF, true},
        CutCase{"bf109_never", PT_Bf109E4, 0, -100, 0, false}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
