#pragma once
// A 3D world of grouped aircraft for the SAG tests, set up as the battlefield loader sets it up:
// the SAGs read from a battlefield (the loader sizes each through the campaign's hooks), the
// spare pools made with the loader's own spare maker, a player's ghost aircraft, and the
// diagnostics files written in the test's own folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign_hooks_install.h"
#include "campaign/sag_checks.h"
#include "campaign/sag_group.h"
#include "core/tlx_values.h"
#include "sim/load/persons3.h"
#include "sim/movement/movecode.h"
#include "world/bf_cursor.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/campaign_hooks.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace sag_test {

constexpr SLong kFighter = 0;
constexpr SLong kBomber = 1;
constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;
// The height every test flies at.
constexpr SLong kHeight = 300000;

// A plane type: a fighter dogfights (aerobatic class 2), a bomber does not.
class TestPlane : public ComplexPlaneInit {
 public:
  TestPlane(SLong index, SLong aerobatic, int side) : ComplexPlaneInit(index) {
    VFields().FuelTankCap[0] = 100;
    PFields().AerobaticFactor = aerobatic;
    PFields().Nationality = side;
  }
};

class SagWorld : public ExprTestBase {
 protected:
  void SetUp() override {
    ExprTestBase::SetUp();
    Persons3::ResetForTests();
    Vehicle_Manager.AddType(std::make_unique<TestPlane>(kFighter, 2, kLuftwaffe));
    Vehicle_Manager.AddType(std::make_unique<TestPlane>(kBomber, 0, kLuftwaffe));
    CampaignHooks hooks;
    campaign::FillCampaignHooks(hooks);
    SetCampaignHooks(hooks);
    SetCurrentWorld(&world_);
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) cwd_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    loader_ = std::make_unique<Persons3>(&world_, nullptr);
    loader_->BeginLoad();
    ghost_ = new AirStruc;
    ghost_->SetNationality(kRaf);
    Persons2::PlayerGhostAC = ghost_;
  }
  void TearDown() override {
    TLX_Values.Do_All_SAG_Checks = false;
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    delete ghost_;
    loader_.reset();
    Persons3 closing(&world_, nullptr);
    closing.WriteBackAndFinish();
    ClearUIDTable();
    SetCurrentWorld(nullptr);
    if (!cwd_.empty()) {
      EXPECT_EQ(chdir(cwd_.c_str()), 0);
    }
    Persons3::ResetForTests();
    ExprTestBase::TearDown();
  }

  static AirStruc* Aircraft(UniqueID uid) {
    item* it = ItemFromUID(uid);
    return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
  }

  // A SAG of count aircraft of the type at (x, y, z), read from a battlefield as the loader
  // reads one, then given the movecode.
  AirStruc* LoadSAG(UniqueID uid, SLong type, SLong count, SLong x, SLong y, SLong z,
                    int movecode = AUTO_FOLLOWWP) {
    InfoAirGrp g(0);
    g.uid.SetValue(uid);
    g.count.SetValue(count);
    g.type.SetValue(type);
    g.movecode.SetValue(1);
    g.position = exprs::Pos(exprs::None(), exprs::Xyz(exprs::Val(x), exprs::Val(y), exprs::Val(z)),
                            1, exprs::None());
    BfList top;
    bfwriter::AirGroup(top, g, {});
    BOStream out;
    EXPECT_TRUE(bfwriter::Battlefield(out, "t", top));
    const std::vector<UByte> bytes = out.Bytes();
    BfCursor c(bytes.data() + 2, bytes.data() + bytes.size());
    loader_->LoadBattlefieldFromMemory(&world_, c, files_++, 0);
    loader_->FixUpFile();
    AirStruc* group = Aircraft(uid);
    if (group != nullptr) group->SetMoveCode(movecode);
    return group;
  }

  // The type's spare pool of n aircraft, made as the end of a load makes it.
  void MakePool(SLong type, SLong n) {
    Persons3::SagExpansionCounter& c = Persons3::sagexpcounts.at(static_cast<size_t>(type));
    c.numactive = 0;
    c.numspares = n;
    for (SLong s = 0; s < n; ++s) {
      const UniqueID uid = loader_->MakeSpareAircraft(type);
      ASSERT_NE(uid, 0);
      if (s == 0) c.firstuid = uid;
      world_.AddToSector(ItemFromUID(uid));
    }
  }

  static Persons3::SagExpansionCounter& Counter(SLong type) {
    return Persons3::sagexpcounts.at(static_cast<size_t>(type));
  }

  // The pool aircraft of a type in use (not spare), counted from the aircraft list.
  static SLong InUse(SLong type) {
    SLong n = 0;
    for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
      const auto* a = static_cast<const AirStruc*>(m);
      if (a->fly.numinsag == 0 && a->MoveCode() != AUTO_SPAREAC && a->classtype != nullptr &&
          a->classtype->TypeIndex() == type) {
        ++n;
      }
    }
    return n;
  }

  std::string ChecksText() const { return ReadText(sag::kChecksFile); }
  std::string ClearUpText() const { return ReadText(sag::kClearUpFile); }

  World world_;
  std::unique_ptr<Persons3> loader_;
  AirStruc* ghost_ = nullptr;
  SLong files_ = 0;
  std::string cwd_;
};

}  // namespace sag_test
