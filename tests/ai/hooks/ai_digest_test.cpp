// The world digest's "ai" part reads the AI's own state through the installed hook: the
// known-aircraft table, the visibility sweep's counters and lists, and the anti-aircraft rings
// with their guns' launcher records. Each moves the part; the same world built again in other
// memory gives the same part.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/support/aa_test_support.h"
#include "ai/aa/aa_hooks.h"
#include "ai/hooks/ai_hooks_install.h"
#include "ai/decisions/art_int.h"
#include "sim/host/world_digest.h"
#include "world/ai_hooks.h"
#include "world/world_hooks.h"

namespace aatest {
namespace {

using ai::Art_Int;

class AiDigestTest : public AaTest {
 protected:
  void SetUp() override {
    AaTest::SetUp();
    world_digest::ResetForTests();
    Art_Int = ai::ArtInt{};
    AiHooks hooks = GetAiHooks();
    ai::FillAiHooks(hooks);
    SetAiHooks(hooks);
  }
  void TearDown() override {
    aa::ResetForTests();
    Art_Int = ai::ArtInt{};
    AaTest::TearDown();
    world_hooks::ResetForTests();
    world_digest::ResetForTests();
  }

  // Two bombers known to the AI, two guns (one awake with a target), the sweep part-way.
  void Build() {
    Math_Lib.ResetForTests();
    a_ = AddAircraft(0x1310, kLuftwaffe, {0, 300000, 0});
    b_ = AddAircraft(0x1311, kLuftwaffe, {5000, 300000, 0});
    known_aircraft::Add(a_);
    known_aircraft::Add(b_);
    g1_ = AddGun(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
    g2_ = AddGun(0x2A02, {LT_BRIT_3IN, LT_BRIT_CANNON}, {1000, 0, 0});
    MakeList();
    aa::SetCurrentLiveList(list_.get());
    Wake(g1_);
    aa::SetField(g1_->Rec(0), launcher_record::TARGET, 0x1310);
    Art_Int.ACArrayInd = 5;
    Art_Int.MemberListInd = 3;
    Art_Int.MemberList[1] = a_;
    Art_Int.MemberDist[1] = 2.5e9f;
  }
  // Forgets the world built, keeping its objects alive so that a new one takes other memory.
  void Forget() {
    for (auto& g : guns_) {
      UWord column = 0;
      UWord row = 0;
      ::World::SectorXZ(g.get(), column, row);
      world_.RemoveFromSector(g.get(), ::World::SectorNumber(column, row));
      ClearUIDEntry(g->UID());
    }
    for (auto& a : aircraft_) ClearUIDEntry(a->UID());
    for (auto& g : guns_) keptGuns_.push_back(std::move(g));
    for (auto& a : aircraft_) keptAircraft_.push_back(std::move(a));
    guns_.clear();
    aircraft_.clear();
    keptLists_.push_back(std::move(list_));
    aa::ResetForTests();
    MobileItem::ACList = nullptr;
    known_aircraft::ResetForTests();
    Art_Int = ai::ArtInt{};
  }
  static uint64_t Part(const std::string& name) {
    for (const world_digest::PartDigest& p : world_digest::DigestParts({})) {
      if (p.name == name) return p.hash;
    }
    ADD_FAILURE() << "no part " << name;
    return 0;
  }

  Aircraft* a_ = nullptr;
  Aircraft* b_ = nullptr;
  Gun* g1_ = nullptr;
  Gun* g2_ = nullptr;
  std::vector<std::unique_ptr<Gun>> keptGuns_;
  std::vector<std::unique_ptr<Aircraft>> keptAircraft_;
  std::vector<std::unique_ptr<LiveList>> keptLists_;
};

TEST_F(AiDigestTest, TheSameWorldInOtherMemoryGivesTheSameDigest) {
  Build();
  const uint64_t ai = Part("ai");
  const uint64_t all = world_digest::Combine(world_digest::DigestParts({}));
  EXPECT_EQ(Part("ai"), ai);
  const Aircraft* before = a_;
  Forget();
  Build();
  ASSERT_NE(a_, before);
  EXPECT_EQ(Part("ai"), ai);
  EXPECT_EQ(world_digest::Combine(world_digest::DigestParts({})), all);
}

TEST_F(AiDigestTest, EachPieceOfTheAiStateMovesThePart) {
  Build();
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"a known aircraft leaves the table", [&] { known_aircraft::Remove(b_); }},
      {"the sweep moves to the next entry", [] { ++Art_Int.ACArrayInd; }},
      {"the member countdown runs", [] { --Art_Int.MemberListInd; }},
      {"a member is listed", [&] { Art_Int.MemberList[2] = b_; }},
      {"a member's distance", [] { Art_Int.MemberDist[1] = 3.0e9f; }},
      {"the collision countdown", [] { Art_Int.CollisionCountdown = 7; }},
      {"a near aircraft", [&] { Art_Int.NearPlayerList[2] = a_; }},
      {"the quit prompt's clock", [] { Art_Int.QuitPromptTime = 18000; }},
      {"a gun wakes", [&] { Wake(g2_); }},
      {"the live ring's slot moves on", [&] { list_->live.Advance(); }},
      {"a live gun turns", [&] { aa::SetField(g1_->Rec(0), launcher_record::HDG, 0x1555); }},
      {"a live gun's second launcher takes a target",
       [&] { aa::SetField(g2_->Rec(1), launcher_record::TARGET, 0x1311); }},
      {"a live gun counts down to its shot",
       [&] { aa::SetField(g1_->Rec(0), aa::LAUNCH_TIME, 300); }},
      {"the sleep list's slot moves on", [&] { list_->sleep.list.Advance(); }},
      {"a gun goes to sleep",
       [&] {
         list_->live.Remove(g1_);
         list_->sleep.list.Add(g1_);
       }},
      {"no live list is current", [] { aa::SetCurrentLiveList(nullptr); }},
  };
  const uint64_t items = Part("items");
  for (const Change& c : changes) {
    const uint64_t before = Part("ai");
    c.apply();
    EXPECT_NE(Part("ai"), before) << c.what;
  }
  // None of it is the items' state.
  EXPECT_EQ(Part("items"), items);
}

TEST_F(AiDigestTest, WithoutTheAiTheAircraftCombatStateAloneIsHashed) {
  Build();
  const uint64_t installed = Part("ai");
  world_hooks::ResetForTests();
  const uint64_t alone = Part("ai");
  EXPECT_NE(alone, installed);
  // The AI's state no longer enters; the aircraft's own combat state still does.
  ++Art_Int.ACArrayInd;
  EXPECT_EQ(Part("ai"), alone);
  a_->ai.morale = 3;
  EXPECT_NE(Part("ai"), alone);
}

}  // namespace
}  // namespace aatest
