// What the campaign answers the 3D load through its hooks: the player's target, airfield and
// secondary targets and the two sides' skill levels as the battlefield sequence sets them, the
// player's flight, the squadron diary's entries, and the packages cleared at the end of a load.

#include <gtest/gtest.h>

#include <array>

#include "campaign/battle_globals.h"
#include "campaign/campaign.h"
#include "campaign/campaign_hooks_install.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "world/bf_sequence.h"
#include "world/campaign_hooks.h"
#include "world/frontend_hooks.h"
#include "world/global_vars.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace {

constexpr UByte kPlayerSquadron = 64;
constexpr UWord kPlayerAirfield = 0x2C00;
constexpr UWord kTarget = 0x2B10;
constexpr int kPlayerPackage = 3;

class CampaignHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalVarTable();
    ActivateUIDTable();
    FrontendHooks front;
    front.gameMode = [] { return SLong{4}; };
    SetFrontendHooks(front);
    CampaignHooks hooks;
    campaign::FillCampaignHooks(hooks);
    SetCampaignHooks(hooks);

    Squadron s;
    s.number = kPlayerSquadron;
    s.airfield = kPlayerAirfield;
    Node_Data.squadrons.push_back(s);
    ItemInfoRecord target;
    target.uid = kTarget;
    target.secondaries = {0x2B11, 0x2B12, 0, 0x2B14, 0};
    Node_Data.items.push_back(target);

    // The player's squadron flies as the second squad of package 3, against its target slot 1.
    Package& p = Campaign_Packages.pack[kPlayerPackage];
    p.squads.Add(0x1204)->squadNum = 80;
    PackageSquad* mine = p.squads.Add(0x1205);
    mine->squadNum = kPlayerSquadron;
    mine->target = 1;
    p.targets[0].uid = 0x2B00;
    p.targets[1].uid = kTarget;
    Campaign::SetPlayerFlight({kPlayerSquadron, 2, kPlayerPackage});
  }

  // The sequence's first step and the player's mission set-up step.
  static void RunPlayerMissionSetUp() {
    BattlefieldSequence seq;
    ULong position = 0;
    seq.Next(position);
    position = 0x1E00;
    seq.Next(position);
  }
};

TEST_F(CampaignHooksTest, ThePlayersMissionTakesHisSquadsTargetAirfieldAndSecondaries) {
  Campaign::SkillLevel[0] = 1;
  Campaign::SkillLevel[1] = 4;
  RunPlayerMissionSetUp();
  EXPECT_EQ(GlobalVarValue(3), kTarget);
  EXPECT_EQ(GlobalVarValue(9), kPlayerAirfield);
  EXPECT_EQ(GlobalVarValue(10), kPlayerSquadron);
  const std::array<SLong, 5> secondaries = {GlobalVarValue(4), GlobalVarValue(5), GlobalVarValue(6),
                                            GlobalVarValue(7), GlobalVarValue(8)};
  EXPECT_EQ(secondaries, (std::array<SLong, 5>{0x2B11, 0x2B12, 0, 0x2B14, 0}));
  EXPECT_EQ(GlobalVarValue(76), 1);
  EXPECT_EQ(GlobalVarValue(77), 4);
}

TEST_F(CampaignHooksTest, ATargetThatIsAnAircraftGroupStandsForThatGroupsPackagesTarget) {
  Campaign_Packages.pack[kPlayerPackage].targets[1].uid = 0x1207;
  Package& raid = Campaign_Packages.pack[9];
  raid.squads.Add(0x1207)->squadNum = 170;
  raid.targets[0].uid = 0x2B40;
  RunPlayerMissionSetUp();
  EXPECT_EQ(GlobalVarValue(3), 0x2B40);
  // That target has no record: no secondaries.
  EXPECT_EQ(GlobalVarValue(4), 0);
}

TEST_F(CampaignHooksTest, ASquadTiedToNoTargetTakesThePackagesFirst) {
  Campaign_Packages.pack[kPlayerPackage].squads.Entry(1).target = -1;
  RunPlayerMissionSetUp();
  EXPECT_EQ(GlobalVarValue(3), 0x2B00);
}

TEST_F(CampaignHooksTest, WithoutAPlayersPackageThereIsNoTarget) {
  Campaign::SetPlayerFlight({kPlayerSquadron, 0, -1});
  RunPlayerMissionSetUp();
  EXPECT_EQ(GlobalVarValue(3), 0);
  EXPECT_EQ(GlobalVarValue(9), kPlayerAirfield);
}

TEST_F(CampaignHooksTest, TheSavedPlayersFlightHoldsUntilANewOneIsSet) {
  const CampaignHooks& hooks = GetCampaignHooks();
  PlayerFlightValues f = hooks.playerFlight();
  EXPECT_EQ(f.squad, kPlayerSquadron);
  EXPECT_EQ(f.pos, 2);
  // A second load (a reload) reads the saved flight.
  f = hooks.playerFlight();
  EXPECT_EQ(f.squad, kPlayerSquadron);
  EXPECT_EQ(f.pos, 2);
  Campaign::SetPlayerFlight({170, 0, 9});
  f = hooks.playerFlight();
  EXPECT_EQ(f.squad, 170);
  EXPECT_EQ(f.pos, 0);
}

TEST_F(CampaignHooksTest, TheEndOfALoadClearsEveryPackage) {
  GetCampaignHooks().clearPackages();
  const Package& p = Campaign_Packages.pack[kPlayerPackage];
  EXPECT_TRUE(p.squads.Empty());
  EXPECT_EQ(p.targets[1].uid, 0);
}

TEST_F(CampaignHooksTest, TheDiaryKeepsOneEntryPerKeyAndCountsTheFlightsAircraft) {
  const CampaignHooks& hooks = GetCampaignHooks();
  SquadDiaryEntry* a = hooks.diaryEntry(kPlayerSquadron, true);
  SquadDiaryEntry* b = hooks.diaryEntry(kPlayerSquadron, true);
  SquadDiaryEntry* keyed = hooks.diaryEntry(0x40000003, false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(keyed, a);
  EXPECT_EQ(SquadDiary::SquadOfRef(a->ref)->noaclaunched, 2);
  EXPECT_NE(SquadDiary::LWOfRef(keyed->ref), nullptr);
  EXPECT_EQ(SquadDiary::SquadOfRef(keyed->ref)->noaclaunched, 0);
  // A new load counts afresh; the entries stay.
  hooks.clearLoadTables();
  EXPECT_EQ(SquadDiary::SquadOfRef(a->ref)->noaclaunched, 0);
  EXPECT_EQ(hooks.diaryEntry(kPlayerSquadron, false), a);
}

TEST_F(CampaignHooksTest, ACampaignBattlefieldsDiaryKeyNamesItsPackageEntry) {
  Campaign::Date = Campaign::kFirstDay;
  SquadDiary::AddEmptyRaid(Campaign::Date);
  Package& p = Campaign_Packages.pack[kPlayerPackage];
  p.squads.Entry(0).diaryLink = -1;
  SquadDiary::AddPackage(Campaign_Packages, kPlayerPackage);
  const SLong link = p.squads.Entry(0).diaryLink;
  ASSERT_NE(SquadDiary::SquadOfRef(link), nullptr);
  const SLong launched = SquadDiary::SquadOfRef(link)->noaclaunched;
  SquadDiaryEntry* e = GetCampaignHooks().diaryEntry(link, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ref, link);
  EXPECT_EQ(SquadDiary::SquadOfRef(link)->noaclaunched, launched);
  // The aircraft's handle stays its entry's however many entries follow.
  for (int n = 0; n < 100; ++n) SquadDiary::AddRAFSquad(0, 70);
  EXPECT_EQ(GetCampaignHooks().diaryEntry(link, false), e);
}

}  // namespace

TEST_F(CampaignHooksTest, TheSettingsFlagsAreTheRecordsFirstSixteenBits) {
  Game_Settings.Defaults();
  const CampaignHooks& hooks = GetCampaignHooks();
  // The defaults: bits 1, 5 (the wind) and 7 (drop tanks tear off under load).
  for (int bit = 0; bit < 16; ++bit) {
    EXPECT_EQ(hooks.settingsFlagBit(bit), bit == 1 || bit == 5 || bit == 7) << bit;
  }
  Game_Settings.bytes[0] = static_cast<UByte>(Game_Settings.bytes[0] & ~0x80);
  Game_Settings.bytes[1] = 0x02;
  EXPECT_FALSE(hooks.settingsFlagBit(7));
  EXPECT_TRUE(hooks.settingsFlagBit(9));
  // The option bits that follow are no flags.
  EXPECT_TRUE(Game_Settings.OptionBit(4));
  EXPECT_FALSE(hooks.settingsFlagBit(16 + 4));
  EXPECT_FALSE(hooks.settingsFlagBit(-1));
  Game_Settings.Defaults();
}
