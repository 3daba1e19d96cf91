// The squadron diary's answers to the 3D world's calls, with aircraft records as the loader
// makes them: the kill credit of a loss under own damage or to ground fire, and the player's
// diary entry from the load to the close of the world.

#include <gtest/gtest.h>

#include "campaign/campaign.h"
#include "campaign/campaign_hooks_install.h"
#include "campaign/packages.h"
#include "campaign/squad_diary.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace dhooks_test {

constexpr UByte kRafUnit = 64;
constexpr UByte kGruppe = 160;
// The short damage layout's first byte (a shape without the full damage animation).
constexpr int kShortLeftWing = 24;
constexpr int kBomberClass = 3;

class DiaryHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CampaignHooks hooks;
    campaign::FillCampaignHooks(hooks);
    SetCampaignHooks(hooks);
    // The aircraft's shape has the short damage layout in a whole aircraft block.
    Engine3dHooks shapes;
    shapes.shapeAnimSize = [](ShapeNum) { return SLong{aircraft_anim::AIRCRAFT_ANIM_SIZE}; };
    SetEngine3dHooks(shapes);
    Campaign::Date = Campaign::kFirstDay;
    Package& raid = Campaign_Packages.pack[1];
    raid.duty = 8;
    AddSquad(raid, kGruppe);
    SquadDiary::AddPackage(Campaign_Packages, 1);
    lwRef_ = raid.squads.Entry(0).diaryLink;
    Package& f = Campaign_Packages.pack[2];
    f.duty = 1;
    AddSquad(f, kRafUnit);
    SquadDiary::AddPackage(Campaign_Packages, 2);
    rafRef_ = f.squads.Entry(0).diaryLink;
    bomberType_.VehicleInitFields::Statbin = kBomberClass;
  }
  void TearDown() override {
    for (AirStruc* a : {&bomber_, &fighter_}) a->ReleaseAnim();
    SetCampaignHooks(CampaignHooks{});
    SetEngine3dHooks(Engine3dHooks{});
  }
  static void AddSquad(Package& p, UByte unit) {
    PackageSquad& e = *p.squads.Add(static_cast<UWord>(0x1200 + unit));
    e.squadNum = unit;
    e.aircraft = 4 | 4 << 4;
  }
  // An aircraft as the loader leaves it: side, type, diary entry (through the loader's call)
  // and its animation block.
  void Load(AirStruc& a, int side, SLong ref) {
    a.SetNationality(side);
    a.classtype = &bomberType_;
    a.ai.diaryptr = GetCampaignHooks().diaryEntry(ref, false);
    a.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  }

  SLong lwRef_ = -1;
  SLong rafRef_ = -1;
  ComplexPlaneInit bomberType_{0};
  AirStruc bomber_;
  AirStruc fighter_;
};

TEST_F(DiaryHooksTest, ACrashUnderOwnDamageGoesToTheEnemyThatLastAttackedTheFlight) {
  Load(bomber_, 2, lwRef_);
  Load(fighter_, 1, rafRef_);
  ASSERT_NE(bomber_.ai.diaryptr, nullptr);
  aircraft_anim::SetByte(bomber_, kShortLeftWing, 120);
  bomber_.ai.attacker = &fighter_;
  GetCampaignHooks().addKill(&bomber_, &bomber_);
  EXPECT_EQ(SquadDiary::RAFOfRef(rafRef_)->kills[kBomberClass], 1);
  // Ground fire is credited the same way.
  item flak;
  GetCampaignHooks().addKill(&bomber_, &flak);
  EXPECT_EQ(SquadDiary::RAFOfRef(rafRef_)->kills[kBomberClass], 2);
}

TEST_F(DiaryHooksTest, AnUndamagedAircraftLostByItselfIsCreditedToNobody) {
  Load(bomber_, 2, lwRef_);
  Load(fighter_, 1, rafRef_);
  bomber_.ai.attacker = &fighter_;
  GetCampaignHooks().addKill(&bomber_, &bomber_);
  for (UByte k : SquadDiary::RAFOfRef(rafRef_)->kills) EXPECT_EQ(k, 0);
  for (UByte k : SquadDiary::LWOfRef(lwRef_)->kills) EXPECT_EQ(k, 0);
}

TEST_F(DiaryHooksTest, ThePlayersEntryIsMadeAtTheLoadAndFilledAtTheClose) {
  const CampaignHooks& hooks = GetCampaignHooks();
  Load(fighter_, 1, rafRef_);
  hooks.diaryStartFlight();
  hooks.matchPlayerEntry(&fighter_);
  DiaryText* text = SquadDiary::FindTextOfSquad(rafRef_);
  ASSERT_NE(text, nullptr);
  hooks.raisePlayerFate(9);
  aircraft_anim::SetByte(fighter_, aircraft_anim::ENGINELEFT, 200);
  hooks.matchPlayerEntry(&fighter_);
  EXPECT_EQ(text->outcome, 9);
  EXPECT_EQ(text->damage[2], 100);
  EXPECT_EQ(SquadDiary::data.texts.last, 0);
}

TEST_F(DiaryHooksTest, AWaitMarkRaisesTheRaidsResultAndThePlayersDeathHisOutcome) {
  const CampaignHooks& hooks = GetCampaignHooks();
  Load(bomber_, 2, lwRef_);
  Load(fighter_, 1, rafRef_);
  const RaidGroup& g = *SquadDiary::data.raidGroups.At(SquadDiary::RaidGroupOf(lwRef_));
  hooks.raiseEventMark(&bomber_, 12);
  EXPECT_EQ(g.result, 12);
  SquadDiary::playerOutcome = 0;
  Persons2::PlayerSeenAC = &fighter_;
  hooks.raiseEventMark(&fighter_, 6);
  Persons2::PlayerSeenAC = nullptr;
  EXPECT_EQ(SquadDiary::playerOutcome, 6);
  EXPECT_EQ(g.result, 12);
}

TEST_F(DiaryHooksTest, TrackedDamageOfTheHeadByteBooksTheLoss) {
  const CampaignHooks& hooks = GetCampaignHooks();
  Load(bomber_, 2, lwRef_);
  hooks.trackDamage(&bomber_);
  // The death switch marks the aircraft lost (level 2) and its loss booked.
  aircraft_anim::SetByte(bomber_, aircraft_anim::ANIM_HEAD, 0x20);
  Model model;
  model.donekillprocess = 1;
  Model* own = bomber_.fly.pModel;
  bomber_.fly.pModel = &model;
  hooks.processDamage(&bomber_);
  bomber_.fly.pModel = own;
  EXPECT_EQ(SquadDiary::LWOfRef(lwRef_)->numlosses, 1);
  EXPECT_EQ(SquadDiary::trackedAC, nullptr);
}

}  // namespace dhooks_test
