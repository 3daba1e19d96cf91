/*
 * Checks how World files items into a repeating 32 by 32 grid of sectors, along with its sun
 * vector and the freeing of item records. The fixture builds a fresh World for each test and owns
 * the records made through MakeItem, while the World links them through their own sectorlink
 * fields. Tests change the lists through AddToSector and RemoveFromSector and read them back with
 * List or the NextWorldItem walker. SolidListTest reuses the fixture to hold the indexed list of
 * non-transients against the linked list. Failures of the World itself are observed through _Error
 * and the dump file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/math_lib.h"
#include "core/error_reporter.h"
#include "world/item.h"
#include "world/campaign_hooks.h"
#include "world/landscape_hooks.h"
#include "world/item_air_struc.h"
#include "world/world_sectors.h"
#include "world_test_support.h"

namespace {

// One sector's side in world units. 32 of them make 2^25, the distance after which sector numbers
// repeat on an axis.
constexpr SLong kSector = 1 << 20;

// The day the fake campaign answers with.
SLong g_sunrise = 0;
SLong g_sunset = 0;

// Both times are in seconds. The lambdas capture nothing and read the two variables when called,
// so a later call also changes what installed hooks answer.
void FlyDay(SLong sunrise, SLong sunset) {
  g_sunrise = sunrise;
  g_sunset = sunset;
  CampaignHooks hooks;
  hooks.sunrise = [] { return g_sunrise; };
  hooks.sunset = [] { return g_sunset; };
  SetCampaignHooks(hooks);
}

class WorldSectorsTest : public WorldTestBase {
 protected:
  void SetUp() override {
    WorldTestBase::SetUp();
    world_ = std::make_unique<World>();
  }

  // The fixture keeps ownership and the pointer stays valid while items_ grows, because the vector
  // holds pointers and each record has its own allocation. The sector lists depend on those stable
  // addresses.
  item* MakeItem(SLong x, SLong z, UWord uid = 0) {
    auto& it = items_.emplace_back(std::make_unique<item>());
    it->World = {x, 0, z};
    it->uniqueID.count = uid;
    return it.get();
  }

  // The sector list as a vector, head first.
  std::vector<item*> List(int sector) const {
    std::vector<item*> out;
    for (item* it = world_->SectorHead(sector); it != nullptr; it = it->sectorlink) {
      out.push_back(it);
    }
    return out;
  }

  std::unique_ptr<World> world_;
  std::vector<std::unique_ptr<item>> items_;
};

// The number is the Z cell times 32 plus the X cell, each coordinate divided by 2^20 rounding down
// and wrapped to 0..31. So {kSector, 3 * kSector} gives 3 * 32 + 1 = 97, and -1 falls in cell 31,
// not cell 0. INT_MAX ends in cell 31 and INT_MIN in cell 0, hence 31.
TEST_F(WorldSectorsTest, SectorNumbers) {
  struct Case {
    SLong x;
    SLong z;
    UWord sector;
  };
  const Case cases[] = {
      {0, 0, 0},
      {kSector, 3 * kSector, 97},
      {kSector - 1, kSector - 1, 0},
      {-1, 0, 31},
      {0, -1, 31 * 32},
      {-kSector, -kSector, 31 * 32 + 31},
      // The grid repeats every 2^25 units.
      {1 << 25, 0, 0},
      {(1 << 25) + kSector, (1 << 25) + 2 * kSector, 2 * 32 + 1},
      {-(1 << 25), 5 * kSector, 5 * 32},
      {INT_MAX, INT_MIN, 31},
  };
  for (const Case& c : cases) {
    item it;
    it.World = {c.x, 0, c.z};
    EXPECT_EQ(SectorOfItem(&it), c.sector) << c.x << "," << c.z;
  }
}

TEST_F(WorldSectorsTest, AddingTwoItemsListsTheSecondFirst) {
  item* a = MakeItem(10, 10);
  item* b = MakeItem(20, 20);
  world_->AddToSector(a);
  world_->AddToSector(b);
  EXPECT_EQ(List(0), (std::vector<item*>{b, a}));
  EXPECT_EQ(a->sectorlink, nullptr);
  EXPECT_FALSE(world_->IsSectorEmptyAt(5, 5));
  EXPECT_TRUE(world_->IsSectorEmptyAt(kSector, 0));
}

// Starting from d c b a, the removals take a middle item, the head, the tail and finally the sole
// item, so each way of relinking is covered. None of them may raise an error.
TEST_F(WorldSectorsTest, RemoveHeadMiddleTailAndOnly) {
  item* a = MakeItem(1, 1);
  item* b = MakeItem(2, 2);
  item* c = MakeItem(3, 3);
  item* d = MakeItem(4, 4);
  for (item* it : {a, b, c, d}) world_->AddToSector(it);  // list: d c b a
  world_->RemoveFromSector(c, 0);
  EXPECT_EQ(List(0), (std::vector<item*>{d, b, a}));
  world_->RemoveFromSector(d, 0);
  EXPECT_EQ(List(0), (std::vector<item*>{b, a}));
  world_->RemoveFromSector(a, 0);
  EXPECT_EQ(List(0), (std::vector<item*>{b}));
  world_->RemoveFromSector(b, 0);
  EXPECT_TRUE(List(0).empty());
  EXPECT_FALSE(_Error.FatalFlag());
}

// The absent item shares the position of the listed one, so the sector number is right and only
// membership fails. The search has to run to the end of the list, which is why the dump shows
// next_item= 0.
TEST_F(WorldSectorsTest, RemovingAnAbsentItemDumpsReportsAndKeepsTheList) {
  item* there = MakeItem(kSector, 3 * kSector, 0x2A00);
  MobileItem absent;
  absent.uniqueID.count = 0x2A05;
  absent.SGT = 0x2980;
  absent.SetMoveCode(12);
  absent.World = there->World;
  world_->AddToSector(there);

  world_->RemoveFromSector(&absent, 97);

  EXPECT_EQ(List(97), (std::vector<item*>{there}));
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("3D\\World:Item not found in sector"), std::string::npos);
  EXPECT_NE(_Error.CollectedText().find("line 212"), std::string::npos);
  std::string dump = ReadText("worldbug.txt");
  // rfind with position 0 can match only at the start, so this is a prefix test. UID and SGT are
  // printed in hex but MOVE in decimal; SAGUID is -1 for an item that has no group record.
  EXPECT_EQ(dump.rfind("RemoveFromSector  UID= 2a05 SGT= 2980 MOVE= 12 SAGUID= -1 item= ", 0), 0u)
      << dump;
  // Sector 97 printed in hex.
  EXPECT_NE(dump.find(" sector_number= 61\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nRemoveFromSector  next_item= 0 sectorlist[sector_number]= "),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find(" item->Status.size= 7x\n"), std::string::npos) << dump;
}

TEST_F(WorldSectorsTest, DumpNamesTheAircraftsGroupRecord) {
  AirStruc sag;
  sag.uniqueID.count = 0x1201;
  AirStruc ac;
  ac.uniqueID.count = 0x1305;
  ac.fly.expandedsag = &sag;
  // The sector needs an occupant, since a removal from an empty one reports without writing the
  // dump. SAGUID is printed in decimal: 0x1201 is 4609.
  world_->AddToSector(MakeItem(0, 0));
  world_->RemoveFromSector(&ac, 0);
  EXPECT_NE(ReadText("worldbug.txt").find("SAGUID= 4609 "), std::string::npos);
}

TEST_F(WorldSectorsTest, RemovingFromAnEmptySectorReportsWithoutADump) {
  item* it = MakeItem(0, 0);
  world_->RemoveFromSector(it, 0);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("line 158"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("worldbug.txt")));
}

// The fixed seed makes a failure repeatable. Starts lie within 2^26 and twenty steps add at most
// 60 sectors, less than another 2^26, so the coordinates cannot overflow.
TEST_F(WorldSectorsTest, MovingItemsKeepEveryListConsistent) {
  std::mt19937 gen(1940);
  std::uniform_int_distribution<SLong> coord(-(1 << 26), 1 << 26);
  std::uniform_int_distribution<SLong> step(-3 * kSector, 3 * kSector);
  std::vector<item*> all;
  for (int i = 0; i < 300; ++i) {
    item* it = MakeItem(coord(gen), coord(gen), static_cast<UWord>(i + 1));
    world_->AddToSector(it);
    all.push_back(it);
  }
  for (int round = 0; round < 20; ++round) {
    for (item* it : all) {
      // Taken before the move, because removal needs the sector whose list still holds the item,
      // not the one it has moved into.
      UWord before = SectorOfItem(it);
      it->World.X += step(gen);
      it->World.Z += step(gen);
      if (SectorOfItem(it) != before) {
        world_->RemoveFromSector(it, before);
        world_->AddToSector(it);
      }
    }
    if (round % 2 == 1) {
      // Take a few out and put them back elsewhere.
      for (size_t i = round; i < all.size(); i += 37) {
        // This must come before X changes, as the sector is worked out from the current position.
        world_->RemoveFromSector(all[i], SectorOfItem(all[i]));
        all[i]->World.X = coord(gen);
        world_->AddToSector(all[i]);
      }
    }
    // Every item appears once, in the list of the sector under it.
    std::map<item*, int> seen;
    // Sector -1 with a null item is the walker's starting state; it updates both arguments on each
    // call.
    SLong sector = -1;
    item* it = nullptr;
    while (world_->NextWorldItem(sector, it)) {
      ASSERT_EQ(SectorOfItem(it), sector);
      ++seen[it];
    }
    // Equal sizes show that no item is lost, and a count of 1 for each shows that none is listed
    // twice.
    ASSERT_EQ(seen.size(), all.size());
    for (auto& [record, count] : seen) ASSERT_EQ(count, 1);
  }
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(WorldSectorsTest, WalkerOverAnEmptyWorld) {
  SLong sector = -1;
  item* it = MakeItem(0, 0);  // any value: the walker clears it
  EXPECT_FALSE(world_->NextWorldItem(sector, it));
  // The walk ends on the last sector, 32 * 32 - 1.
  EXPECT_EQ(sector, 1023);
}

// The items go in out of order, so the result must come from sector numbers 0, 97 and 1023 and not
// from the order of adding.
TEST_F(WorldSectorsTest, WalkerVisitsSectorsInOrder) {
  item* last = MakeItem(31 * kSector, 31 * kSector);
  item* first = MakeItem(0, 0);
  item* mid = MakeItem(kSector, 3 * kSector);
  for (item* x : {last, first, mid}) world_->AddToSector(x);
  std::vector<item*> order;
  SLong sector = -1;
  item* it = nullptr;
  while (world_->NextWorldItem(sector, it)) order.push_back(it);
  EXPECT_EQ(order, (std::vector<item*>{first, mid, last}));
}

TEST_F(WorldSectorsTest, FreeOperationsActOnTheCurrentWorld) {
  item* it = MakeItem(0, 0);
  AddToSector(it);  // no world yet: nothing happens
  EXPECT_EQ(world_->SectorHead(0), nullptr);
  SetCurrentWorld(world_.get());
  AddToSector(it);
  EXPECT_EQ(world_->SectorHead(0), it);
  SLong sector = -1;
  item* walk = nullptr;
  EXPECT_TRUE(NextWorldItem(sector, walk));
  EXPECT_EQ(walk, it);
  RemoveFromSector(it, 0);
  EXPECT_EQ(world_->SectorHead(0), nullptr);
  // Numbers on either side of 0..1023 yield null instead of indexing the table.
  EXPECT_EQ(world_->SectorHead(-1), nullptr);
  EXPECT_EQ(world_->SectorHead(1024), nullptr);
}

// Each axis is tested on its own and the limit of 2^24 is inclusive, so a pair at the limit on
// both axes is still near. An offset of 2^25 gives the same sector number but is not near, which
// is what lets callers tell such items apart.
TEST_F(WorldSectorsTest, AreNearWithinHalfTheRepeat) {
  struct Case {
    SLong dx;
    SLong dz;
    bool near;
  };
  const Case cases[] = {
      {0, 0, true},
      {1 << 24, 0, true},
      {-(1 << 24), 1 << 24, true},
      {(1 << 24) + 1, 0, false},
      {0, -(1 << 24) - 1, false},
      {1 << 25, 0, false},
  };
  for (const Case& c : cases) {
    item a;
    item b;
    a.World = {1000, 0, 2000};
    b.World = {1000 + c.dx, 0, 2000 + c.dz};
    EXPECT_EQ(World::AreNear(&a, &b), c.near) << c.dx << "," << c.dz;
  }
}

TEST_F(WorldSectorsTest, SunWithoutAViewPointStandsAtTheMorningAngle) {
  world_->SetSun(std::nullopt);
  // Angles count 0x10000 to the full circle, so 0x2000 is 45 degrees.
  EXPECT_EQ(world_->sunAngle, 0x2000);
  // 45 degrees up: X and Y equal, Z the fixed southerly component.
  EXPECT_NEAR(world_->sunX, world_->sunY, 64);
  EXPECT_NEAR(world_->sunZ, -225916, 64);  // -sin(50 deg) x 294912
}

// SetSun takes hundredths of a second while the hooks answer in seconds. At 13:00, 7 of the 14
// daylight hours have passed, and half of the 0x8000 half circle is 0x4000, with the sun at its
// highest. At sunrise the angle is 0.
TEST_F(WorldSectorsTest, SunAngleFollowsTheClockBetweenSunriseAndSunset) {
  FlyDay(6 * 3600, 20 * 3600);
  world_->SetSun(SLong{13 * 3600 * 100});  // noon of this day: half way
  EXPECT_EQ(world_->sunAngle, 0x4000);
  EXPECT_NEAR(world_->sunY, SUN_VECTOR_LENGTH, 16);
  EXPECT_NEAR(world_->sunX, 0, 16);
  EXPECT_EQ(AngleSigned(world_->sunPitch) > 0, true);
  world_->SetSun(SLong{6 * 3600 * 100});
  EXPECT_EQ(world_->sunAngle, 0);
}

// Equal sunrise and sunset leave a day length of zero; the angle then falls back to the one used
// without a view point.
TEST_F(WorldSectorsTest, SunOnADayWithoutDaylightDoesNotDivideByZero) {
  FlyDay(12 * 3600, 12 * 3600);
  world_->SetSun(SLong{100000});
  EXPECT_EQ(world_->sunAngle, 0x2000);
}

// The components are fractions of SUN_VECTOR_LENGTH, and returning true makes SetSun use them.
// Halves and quarters are exact in a float, so the test can compare for equality.
bool SkySun(float& x, float& y, float& z) {
  x = 0.0f;
  y = 0.5f;
  z = -0.25f;
  return true;
}

TEST_F(WorldSectorsTest, SkySunDirectionReplacesTheVector) {
  LandscapeHooks landscape;
  landscape.skySunDirection = SkySun;
  SetLandscapeHooks(landscape);
  world_->SetSun(std::nullopt);
  EXPECT_EQ(world_->sunX, 0);
  EXPECT_EQ(world_->sunY, SUN_VECTOR_LENGTH / 2);
  EXPECT_EQ(world_->sunZ, -SUN_VECTOR_LENGTH / 4);
  // The hook replaces only the vector; the angle keeps its own value.
  EXPECT_EQ(world_->sunAngle, 0x2000);
}

// Records of every level this module defines are freed as the level they were made at; the
// sanitizer reports any mismatch or leak.
TEST_F(WorldSectorsTest, DeleteWorldItemFreesEveryLevel) {
  DeleteWorldItem(nullptr);
  std::vector<item*> records = {new item,          new HeadingItem, new HeadingPitchItem,
                                new OrientedItem,  new MovingItem,  new MobileItem,
                                new FormationItem, new AirItemBase, new AirStruc};
  for (item* r : records) {
    // Gives each record an animation block as well, so the leak check covers that memory too.
    r->Anim = AnimDataPtr::Allocate(40);
    DeleteWorldItem(r);
  }
  EXPECT_FALSE(_Error.FatalFlag());
}

int deleted_waypoints = 0;
void DeleteWaypoint(item* it) {
  ++deleted_waypoints;
  delete it;
}

TEST_F(WorldSectorsTest, OwnersInstallDeletersForTheirLevels) {
  deleted_waypoints = 0;
  ItemDeleterHooks hooks;
  hooks.deleteWorldItem = [](item* it) {
    // Returning false declines the record and leaves the freeing to DeleteWorldItem; returning
    // true means the hook has already freed it.
    if (it->Status.size != WAYPOINTSIZE) return false;
    DeleteWaypoint(it);
    return true;
  };
  SetItemDeleterHooks(hooks);
  item* wp = new item;
  wp->Status.size = WAYPOINTSIZE;
  DeleteWorldItem(wp);
  EXPECT_EQ(deleted_waypoints, 1);
  // A level the owner does not take is still freed here.
  DeleteWorldItem(new HeadingItem);
  EXPECT_EQ(deleted_waypoints, 1);

  hooks.deleteInfoRecord = [](item* it) {
    if (it->Status.size != ITEMSIZE) return false;
    DeleteWaypoint(it);
    return true;
  };
  SetItemDeleterHooks(hooks);
  item* info = new item;
  // This marker in sectorlink, not the record's size, sends the record to deleteInfoRecord. It is
  // no real link and must not be followed.
  info->sectorlink = item::NeverInSector();
  DeleteWorldItem(info);
  EXPECT_EQ(deleted_waypoints, 2);
}

TEST_F(WorldSectorsTest, InformationRecordOfAnUnexpectedLevelIsReportedAndKept) {
  OrientedItem info;
  info.sectorlink = item::NeverInSector();
  DeleteWorldItem(&info);  // must not free a record it does not know
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("Unexpected item type deleted!"), std::string::npos);
  info.sectorlink = nullptr;
}

TEST_F(WorldSectorsTest, RecordWithoutALevelIsFreedEvenAsAnInformationRecord) {
  item* bare = new item;
  // Size 0 stands for no level, so the record must be freed without the unexpected-type report
  // that other unknown information records cause.
  bare->Status.size = 0;
  bare->sectorlink = item::NeverInSector();
  DeleteWorldItem(bare);  // the leak check sees it freed
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(WorldSectorsTest, ViewPointIsNeverFreedAsAnItem) {
  MobileItem view;
  view.Status.size = VIEWPOINTSIZE;
  DeleteWorldItem(&view);  // a free of a stack object would be reported
  EXPECT_EQ(view.Status.size, VIEWPOINTSIZE);
}

}  // namespace

namespace {

// Matches the predicate form that RemoveFromSectorIf takes; items for which it returns true are
// removed.
bool IsOddUID(const item* it) {
  return (it->uniqueID.count & 1) != 0;
}

// SolidAt and SolidCount must agree with the linked list once transients are left out, in the same
// order. Solids reads the indexed side and SolidsOfList derives the expected one.
class SolidListTest : public WorldSectorsTest {
 protected:
  // The non-transients of the full list, in its order.
  std::vector<item*> SolidsOfList(int sector) const {
    std::vector<item*> out;
    for (item* it : List(sector)) {
      if (it->Status.size != TRANSIENTSIZE) out.push_back(it);
    }
    return out;
  }
  std::vector<item*> Solids(int sector) const {
    std::vector<item*> out;
    for (size_t i = 0; i < world_->SolidCount(sector); ++i)
      out.push_back(world_->SolidAt(sector, i));
    return out;
  }
  // Only the size tag changes; the object stays a plain item. The shared position in the middle of
  // sector 0 puts them all in one list.
  item* MakeOfSize(UWord uid, int size) {
    item* it = MakeItem(kSector / 2, kSector / 2, uid);
    it->Status.size = static_cast<UWord>(size);
    return it;
  }
};

TEST_F(SolidListTest, KeepsTheListsOrderWithoutTransientsThroughMixedChanges) {
  std::mt19937 gen(1940);
  std::vector<item*> in;
  std::vector<item*> out;
  for (UWord uid = 1; uid <= 60; ++uid) {
    out.push_back(
        MakeOfSize(uid, uid % 3 == 0 ? TRANSIENTSIZE : (uid % 2 == 0 ? ITEMSIZE : AIRSTRUCSIZE)));
  }
  const int sector = SectorOfItem(out.front());
  for (int step = 0; step < 400; ++step) {
    // Each item is in exactly one of the two vectors, so they are never both empty, and the
    // condition keeps either branch from picking out of an empty one.
    if (!out.empty() && (in.empty() || gen() % 2 == 0)) {
      size_t k = gen() % out.size();
      world_->AddToSector(out[k]);
      in.push_back(out[k]);
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      size_t k = gen() % in.size();
      world_->RemoveFromSector(in[k], static_cast<UWord>(sector));
      out.push_back(in[k]);
      in.erase(in.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // Compared after each change, so a failure names the step that broke the order.
    ASSERT_EQ(Solids(sector), SolidsOfList(sector)) << "step " << step;
  }
  world_->RemoveFromSectorIf(static_cast<UWord>(sector), &IsOddUID);
  EXPECT_EQ(Solids(sector), SolidsOfList(sector));
  for (item* it : Solids(sector)) EXPECT_FALSE(IsOddUID(it));
}

TEST_F(SolidListTest, DetachingASectorEmptiesBothListsAndKeepsTheChain) {
  item* a = MakeOfSize(1, ITEMSIZE);
  item* t = MakeOfSize(2, TRANSIENTSIZE);
  world_->AddToSector(a);
  world_->AddToSector(t);
  const int sector = SectorOfItem(a);
  // The old head is returned with its sectorlink chain untouched, so the caller can still walk the
  // detached items. The transient was added last and therefore leads.
  EXPECT_EQ(world_->DetachSector(sector), t);
  EXPECT_EQ(t->sectorlink, a);
  EXPECT_EQ(world_->SectorHead(sector), nullptr);
  EXPECT_EQ(world_->SolidCount(sector), 0u);
  EXPECT_EQ(world_->SolidAt(sector, 0), nullptr);
  EXPECT_EQ(world_->SolidAt(-1, 0), nullptr);
}

}  // namespace
