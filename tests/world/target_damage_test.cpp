// Target damage: the element walker over a group shape's records and an item's block, whether a
// target group counts as destroyed, and the choice of the element to aim at.

#include "world/target_damage.h"

#include <map>
#include <memory>
#include <vector>

#include "core/error_reporter.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/unique_id.h"
#include "world_test_support.h"

namespace {

// Shapes of the fixtures: 600 and 601 groups, 700 and 701 their elements (2 and 5 bytes of
// block each), 702 a single shape.
constexpr ShapeNum kGroup = 600;
constexpr ShapeNum kGroupB = 601;
constexpr ShapeNum kSmall = 700;
constexpr ShapeNum kLarge = 701;
constexpr ShapeNum kSingle = 702;
// Any value from 0x4000 up makes an element essential; this one also has the next lower bit set.
constexpr UWord kEssential = 0x6000;

// The map is static because the shape hook captures nothing and has to reach it from outside the
// fixture. Adding a shape does not move the others, so header pointers given out earlier stay
// valid.
std::map<ShapeNum, ShapeHeader>& Shapes() {
  static std::map<ShapeNum, ShapeHeader> shapes;
  return shapes;
}

// Bytes of block for a shape. A defined group stores its size negated in AnimType, so -12 gives
// 12; a shape that is not defined, such as kSingle, takes one byte.
SLong SizeOf(ShapeNum shape) {
  if (shape == kSmall) return 2;
  if (shape == kLarge) return 5;
  auto it = Shapes().find(shape);
  if (it == Shapes().end()) return 1;
  return -it->second.AnimType;
}

struct E {
  UByte weight;
  ShapeNum shape;
  UWord flags;
  SLong x = 0;
};

// A group shape of the elements; its block holds a state byte and the element's block for each.
void DefineGroup(ShapeNum shape, const std::vector<E>& elements) {
  ShapeHeader h;
  h.kind = 3 << 5;
  SLong size = 0;
  for (const E& e : elements) {
    group_element::Element r;
    r.weight = e.weight;
    r.shape = e.shape;
    r.flags = e.flags;
    r.x = e.x;
    // The three offsets differ in value or sign, so a mix-up of axes shows in the position test.
    r.y = 10;
    r.z = -e.x;
    group_element::Append(h.elementRecords, r);
    // Each element adds one state byte to its own block: small, large, small needs 3 + 6 + 3 = 12
    // bytes.
    size += 1 + SizeOf(e.shape);
  }
  h.AnimType = static_cast<SWord>(-size);
  Shapes()[shape] = h;
}

class TargetDamageTest : public WorldTestBase {
 protected:
  void SetUp() override {
    WorldTestBase::SetUp();
    // The map outlives each test, so shapes defined by an earlier one must go first.
    Shapes().clear();
    Engine3dHooks hooks;
    hooks.getShapeData = [](ShapeNum shape) -> const ShapeHeader* {
      // An undefined shape gets a default header instead of a null pointer.
      static const ShapeHeader plain;
      auto it = Shapes().find(shape);
      return it == Shapes().end() ? &plain : &it->second;
    };
    hooks.shapeAnimSize = [](ShapeNum shape) { return SizeOf(shape); };
    SetEngine3dHooks(hooks);
    ActivateUIDTable();
  }
  void TearDown() override {
    // The table refers to items owned by this fixture, so the entries must go before the items are
    // destroyed.
    for (auto& it : items_) ClearUIDEntry(it->UID());
    items_.clear();
    WorldTestBase::TearDown();
  }

  // An item of the shape in the UID table, with its block; sgt its owner group.
  item& Make(UWord uid, ShapeNum shape, UWord sgt = 0) {
    // Each item is allocated on its own, so references returned earlier stay valid when the vector
    // grows.
    auto& it = items_.emplace_back(std::make_unique<item>());
    it->uniqueID.count = uid;
    it->shape = shape;
    it->SGT = sgt;
    it->World = {1000, 0, 2000};
    // The block is sized from the shape as it is now, so a group has to be defined before its item
    // is made. Later edits of the shape leave the block at its old size.
    it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(SizeOf(shape)));
    EXPECT_TRUE(SetUIDEntry(it.get()));
    return *it;
  }

  // The damage levels of the item's elements, in order.
  void SetDamage(item& it, const std::vector<UByte>& levels) {
    DeadItemWalker w;
    w.Init(it.shape, it.Anim.Data());
    for (UByte level : levels) {
      // The level goes into the upper half of the state byte and the lower half is cleared: level
      // 3 gives 0x30. Elements beyond the end of the list keep their state.
      w.First() = static_cast<UByte>(level << 4);
      w.Next();
    }
  }

  bool FatalReported() const {
    return _Error.FatalFlag() &&
           _Error.CollectedText().find("deadittfirstbyteptr is bollocks!") != std::string::npos;
  }

  std::vector<std::unique_ptr<item>> items_;
};

// ---- The walker ----

TEST_F(TargetDamageTest, WalkerCountsWeighsAndStepsOverEachElementsBlock) {
  DefineGroup(kGroup, {{40, kSmall, 0, 100}, {60, kLarge, kEssential, 200}, {25, kSmall, 0, 300}});
  item& t = Make(0x2a00, kGroup);
  DeadItemWalker w;
  w.Init(kGroup, t.Anim.Data());
  EXPECT_EQ(w.ElementCount(), 3);
  EXPECT_EQ(w.TotalWeight(), 125);
  // The state bytes lie at 0, 3 (after 1 + 2) and 9 (after 1 + 5).
  std::vector<ptrdiff_t> states;
  std::vector<SLong> weights;
  std::vector<bool> essential;
  // Init already stands on the first element, so the body runs once before the first Next.
  do {
    states.push_back(w.FirstBytePtr() - t.Anim.Data());
    weights.push_back(w.Weight());
    essential.push_back(w.IsEssential());
  } while (w.Next());
  EXPECT_EQ(states, (std::vector<ptrdiff_t>{0, 3, 9}));
  EXPECT_EQ(weights, (std::vector<SLong>{40, 60, 25}));
  EXPECT_EQ(essential, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(w.Done());
  EXPECT_FALSE(w.Broken());
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(TargetDamageTest, ASingleShapeIsOneElementReadFromTheBlocksFirstByte) {
  item& t = Make(0x2a00, kSingle);
  *t.Anim.At(0) = 0x20;  // damaged
  DeadItemWalker w;
  w.Init(kSingle, t.Anim.Data());
  EXPECT_EQ(w.ElementCount(), 1);
  // A single shape has no element record to take a weight from, so the walker supplies these
  // figures itself. The weight of the element and the total differ here, unlike in a group, where
  // the total is the sum.
  EXPECT_EQ(w.Weight(), 300);
  EXPECT_EQ(w.TotalWeight(), 100);
  // The state byte 0x20 holds level 2 in its upper half.
  EXPECT_EQ(w.Damage(), 2);
  EXPECT_FALSE(w.IsEssential());
  EXPECT_FALSE(w.Next());
  EXPECT_FALSE(w.NextDamaged());
}

TEST_F(TargetDamageTest, EssentialFlagsNeedTheTopBitsAndAtLeast0x4000) {
  // 0x3fff sets many low bits and still fails, while 0x4000 is the lowest value that passes;
  // 0x2000 shows that a high bit alone is not enough.
  struct Case {
    UWord flags;
    bool essential;
  } cases[] = {{0x0000, false}, {0x2000, false}, {0x3fff, false},
               {0x4000, true},  {0x6000, true},  {0xe000, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(group_element::IsEssential(c.flags), c.essential) << std::hex << c.flags;
  }
}

TEST_F(TargetDamageTest, ARecordCutShortEndsTheWalkWithTheFatalError) {
  DefineGroup(kGroup, {{40, kSmall, 0}, {60, kSmall, 0}, {70, kSmall, 0}});
  // The shape's data ends inside the third record.
  Shapes()[kGroup].elementRecords.resize(2 * group_element::RECORD_SIZE + 10);
  // Only the records were shortened. The block still has its full nine bytes, so the records alone
  // can end this walk.
  item& t = Make(0x2a00, kGroup);
  DeadItemWalker w;
  w.Init(kGroup, t.Anim.Data());
  // Only whole records count, so the ten bytes left of the third are ignored here.
  EXPECT_EQ(w.ElementCount(), 2);
  EXPECT_TRUE(w.Next());
  EXPECT_FALSE(_Error.FatalFlag());
  // The damage is reported when the walk reaches the missing record, not at Init; the step to the
  // second element still succeeded without an error.
  EXPECT_FALSE(w.Next());
  EXPECT_TRUE(w.Broken());
  EXPECT_TRUE(FatalReported());
  // Past the end the walker answers the shared dummy byte, never the block.
  UByte* p = w.FirstBytePtr();
  EXPECT_TRUE(p < t.Anim.Data() || p >= t.Anim.Data() + SizeOf(kGroup));
}

TEST_F(TargetDamageTest, ABlockTooShortForTheElementsEndsTheWalkWithTheFatalError) {
  DefineGroup(kGroup, {{40, kSmall, 0}, {60, kLarge, 0}});
  // The item is made before the shape is cut, so its real block has nine bytes. The walker gets a
  // bare pointer and can judge the length only from the shape.
  item& t = Make(0x2a00, kGroup);
  // The shape's block is cut to 5 bytes: the second element (1 + 5 bytes from byte 3) does not
  // fit.
  Shapes()[kGroup].AnimType = -5;
  DeadItemWalker w;
  w.Init(kGroup, t.Anim.Data());
  // The second element would fill bytes 3 to 8, beyond the five the shape now allows.
  EXPECT_FALSE(w.Next());
  EXPECT_TRUE(w.Broken());
  EXPECT_TRUE(FatalReported());
}

TEST_F(TargetDamageTest, NoBlockReportsTheFatalErrorAndGivesTheDummyByte) {
  DeadItemWalker w;
  w.Init(kSingle, nullptr);
  UByte& b = w.First();
  EXPECT_TRUE(FatalReported());
  b = 0x30;  // writing the dummy harms nothing
  // The value just written to the dummy is not taken for damage.
  EXPECT_EQ(w.Damage(), 0);
}

TEST_F(TargetDamageTest, NodeWalkReportsEachFurtherElementAndFreesTheNode) {
  struct Log {
    std::vector<UByte> reported;
    int freed = 0;
  };
  static Log log;
  // The log is static so that hooks without captures can reach it; clearing it keeps a repeated
  // run from adding to old entries.
  log = {};
  // This address is only a token to compare with and must not be dereferenced.
  static DamageNode* const kNode = reinterpret_cast<DamageNode*>(0x1000);
  CampaignHooks hooks;
  // The two cells belong to the walker, and whatever the hook stores here comes back through
  // ReportCell 0 and 1.
  hooks.createDamageNode = [](item*, SLong& a, SLong& b) {
    a = 7;
    b = 9;
    return kNode;
  };
  hooks.reportElementDamage = [](DamageNode* node, UByte state) {
    EXPECT_EQ(node, kNode);
    log.reported.push_back(state);
  };
  hooks.freeDamageNode = [](DamageNode*) { ++log.freed; };
  SetCampaignHooks(hooks);
  DefineGroup(kGroup, {{40, kSmall, 0}, {60, kSmall, 0}, {70, kSmall, 0}});
  item& t = Make(0x2a00, kGroup);
  SetDamage(t, {1, 2, 3});
  {
    // The inner scope ends the walker's life before the log is checked, so a node released by its
    // destructor is counted too.
    DeadItemWalker w;
    w.InitForNode(kGroup, &t);
    EXPECT_EQ(w.ReportCell(0), 7);
    EXPECT_EQ(w.ReportCell(1), 9);
    // The body is empty because the step itself makes the report.
    while (w.NextDamaged()) {
    }
  }
  // The whole state byte is passed on, not the level. The first element's 0x10 is absent, since
  // only elements the walk moves on to are reported.
  EXPECT_EQ(log.reported, (std::vector<UByte>{0x20, 0x30}));
  EXPECT_EQ(log.freed, 1);
}

TEST_F(TargetDamageTest, ElementDataLiesAfterTheLauncherRecords) {
  EXPECT_EQ(ElementLauncherSize(nullptr), 0);
  UByte state = 0x32;  // two launchers
  // The lower half of the state byte holds the launcher count. One launcher takes 20 bytes and two
  // take 39, so the second adds 19.
  EXPECT_EQ(ElementLauncherSize(&state), 39);
  DefineGroup(kGroup, {{40, kLarge, 0}});
  item& t = Make(0x2a00, kGroup);
  DeadItemWalker w;
  w.Init(kGroup, t.Anim.Data());
  EXPECT_EQ(w.ElementDataSize(), 5);
  EXPECT_EQ(w.ElementData(), t.Anim.Data() + 1);
  *t.Anim.At(0) = 0x71;  // one launcher (20 bytes) does not fit an element of 5
  // Launcher records longer than the element leave no room for data, so the size is 0 and the
  // pointer null instead of pointing into the next element.
  EXPECT_EQ(w.ElementDataSize(), 0);
  EXPECT_EQ(w.ElementData(), nullptr);
  w.ResetElement();
  // The reset clears the bit 0x40 and keeps both the damage level 3 and the launcher count 1.
  EXPECT_EQ(*t.Anim.At(0), 0x31);
}

// ---- TargetDamageLevel ----

struct DamageLevelCase {
  const char* name;
  std::vector<E> elements;
  // One level per element, in the same order.
  std::vector<UByte> levels;
  bool destroyed;
};

// With essentials present, three times the number of damaged ones must exceed twice their total,
// whatever their level: one of three gives 3 against 6. Without any, the sum of weight times level
// must exceed 500. Equality is not enough in either rule.
TEST_F(TargetDamageTest, DestroyedByEssentialsOrByDamageAgainstCapacity) {
  const DamageLevelCase cases[] = {
      {"two essentials both impaired: 3 x 2 > 2 x 2",
       {{50, kSmall, kEssential}, {50, kSmall, kEssential}},
       {1, 1},
       true},
      {"one of three essentials damaged",
       {{50, kSmall, kEssential}, {50, kSmall, kEssential}, {50, kSmall, kEssential}},
       {3, 0, 0},
       false},
      {"three of four essentials: 9 > 8",
       {{50, kSmall, kEssential},
        {50, kSmall, kEssential},
        {50, kSmall, kEssential},
        {50, kSmall, kEssential}},
       {1, 1, 1, 0},
       true},
      {"two of three essentials: 6 = 6 is not enough",
       {{50, kSmall, kEssential}, {50, kSmall, kEssential}, {50, kSmall, kEssential}},
       {1, 1, 0},
       false},
      {"no essentials, 100 x 3 + 300 x 1 = 600 against 500",
       {{100, kSmall, 0}, {255, kSmall, 0}, {45, kSmall, 0}},
       {3, 1, 1},
       true},
      {"no essentials, 500 is not above 500", {{250, kSmall, 0}, {100, kSmall, 0}}, {2, 0}, false},
      {"undamaged", {{100, kSmall, kEssential}}, {0}, false},
  };
  for (const DamageLevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row uses the same UID, so the previous item has to leave the table before the next one
    // is made.
    for (auto& it : items_) ClearUIDEntry(it->UID());
    items_.clear();
    DefineGroup(kGroup, c.elements);
    item& t = Make(0x2a00, kGroup);
    SetDamage(t, c.levels);
    EXPECT_EQ(TargetDamageLevel(&t), c.destroyed);
  }
}

TEST_F(TargetDamageTest, EveryMemberOfTheGroupAddsCapacityAndDamage) {
  DefineGroup(kGroup, {{200, kSmall, 0}});
  DefineGroup(kGroupB, {{200, kSmall, 0}});
  item& group = Make(0x2a00, kGroup);
  item& member = Make(0x2a05, kGroupB, 0x2a00);
  // 600 of damage on the group item alone exceeds its 500; the member raises the capacity.
  SetDamage(group, {3});
  // The question is answered for the whole group even when asked through a member, so 600 of
  // damage is no longer enough once a second item adds capacity.
  EXPECT_FALSE(TargetDamageLevel(&member));
  SetDamage(member, {3});
  EXPECT_TRUE(TargetDamageLevel(&member));
  EXPECT_TRUE(TargetDamageLevel(&group));
  // Items of the waypoint range and of the marker band, and empty shapes, are no members.
  for (UWord uid : {UWord{0x0200}, UWord{0x1700}}) {
    // These two are undamaged, so if they were counted they would add capacity without adding
    // damage.
    item& other = Make(uid, kGroupB, 0x2a00);
    SetDamage(other, {0});
  }
  Make(0x2a06, 513, 0x2a00);
  EXPECT_TRUE(TargetDamageLevel(&group));
}

TEST_F(TargetDamageTest, AircraftAndTheMissingGroup) {
  // No item at all counts as destroyed, so a caller with a lost target gets true.
  EXPECT_TRUE(TargetDamageLevel(nullptr));
  FormationItem dying;
  dying.Status.deadtime = 5;
  // A dead time alone does not count as destroyed here; the answer changes once the same aircraft
  // has a leader.
  EXPECT_FALSE(TargetDamageLevel(&dying));
  FormationItem leader;
  dying.leader = &leader;
  EXPECT_TRUE(TargetDamageLevel(&dying));
  // The orphan names a group that is not in the table, which gives false, unlike the null pointer
  // above.
  item orphan;
  orphan.uniqueID.count = 0x2a10;
  orphan.SGT = 0x2a11;  // no such group
  EXPECT_FALSE(TargetDamageLevel(&orphan));
}

// ---- Aiming ----

TEST_F(TargetDamageTest, AimChoiceByScore) {
  struct Case {
    const char* name;
    std::vector<E> elements;
    std::vector<UByte> levels;
    // The rank asked for, with 0 as the best score; pick is the element index expected in return.
    SLong n;
    SLong pick;
  } cases[] = {
      {"all destroyed: the first", {{50, kSmall, 0}, {90, kSmall, 0}}, {3, 3}, 0, 0},
      {"all destroyed, n 1: the second", {{50, kSmall, 0}, {90, kSmall, 0}}, {3, 3}, 1, 1},
      {"an undamaged essential before any weight",
       {{250, kSmall, 0}, {10, kSmall, kEssential}},
       {0, 0},
       0,
       1},
      {"the heavier of two", {{40, kSmall, 0}, {90, kSmall, 0}}, {0, 0}, 0, 1},
      {"then the lighter", {{40, kSmall, 0}, {90, kSmall, 0}}, {0, 0}, 1, 0},
      {"damage divides the weight: 90 / 3 + 2 below 40 + 2",
       {{40, kSmall, 0}, {90, kSmall, 0}},
       {0, 2},
       0,
       0},
      {"a negative n", {{40, kSmall, 0}, {90, kSmall, 0}}, {0, 0}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefineGroup(kGroup, c.elements);
    // Items of earlier rows stay in the table, so each row takes the next free UID.
    item& t = Make(static_cast<UWord>(0x2a00 + items_.size()), kGroup);
    SetDamage(t, c.levels);
    EXPECT_EQ(ChooseAimElement(&t, c.n), c.pick);
  }
  EXPECT_EQ(ChooseAimElement(nullptr, 0), -1);
  FormationItem f;
  // An aircraft has no elements to score, so n comes back unchanged.
  EXPECT_EQ(ChooseAimElement(&f, 4), 4);
}

TEST_F(TargetDamageTest, ElementPositionIsTheItemPlusTheOffsetAndStandsUnlessDestroyed) {
  DefineGroup(kGroup, {{40, kSmall, 0, 100}, {60, kSmall, 0, 200}});
  item& t = Make(0x2a00, kGroup);
  SetDamage(t, {0, 3});
  Coords3D p;
  // The item stands at (1000, 0, 2000) and the element's offset is (100, 10, -100).
  EXPECT_TRUE(ElementPosition(&t, 0, p));
  EXPECT_EQ(p.X, 1100);
  EXPECT_EQ(p.Y, 10);
  EXPECT_EQ(p.Z, 1900);
  // A destroyed element returns false but its position is still filled in: 1000 + 200 = 1200.
  EXPECT_FALSE(ElementPosition(&t, 1, p));
  EXPECT_EQ(p.X, 1200);
  item& empty = Make(0x2a01, 513);
  EXPECT_FALSE(ElementPosition(&empty, 0, p));
}

TEST_F(TargetDamageTest, ElementPositionOfAFormationFollowsTheLinks) {
  FormationItem a, b, c;
  a.World.X = 1;
  b.World.X = 2;
  c.World.X = 3;
  a.follower = &b;
  b.leader = &a;
  b.follower = &c;
  // Both followers name a as leader, while the follower links form the chain a, b, c.
  c.leader = &a;
  c.Status.deadtime = 4;
  Coords3D p;
  EXPECT_TRUE(ElementPosition(&a, 1, p));
  EXPECT_EQ(p.X, 2);
  // From a follower: its leader with n - 1 steps.
  EXPECT_FALSE(ElementPosition(&b, 3, p));
  EXPECT_EQ(p.X, 3);
}

TEST_F(TargetDamageTest, LiveElementChoices) {
  DefineGroup(kGroup, {{40, kSmall, 0}, {40, kSmall, 0}, {40, kSmall, 0}, {40, kSmall, 0}});
  item& t = Make(0x2a00, kGroup);
  SetDamage(t, {0, 3, 3, 0});
  EXPECT_EQ(NearestLiveElement(&t, 0), 0);
  // Element 3 is one step away and element 0 two; from element 1 it is the other way round.
  EXPECT_EQ(NearestLiveElement(&t, 2), 3);
  EXPECT_EQ(NearestLiveElement(&t, 1), 0);
  EXPECT_EQ(NearestLiveElement(&t, 6), 3);  // 6 modulo 4
  // This search goes forward only, so it passes the destroyed element 2 and ends at 3 although 0
  // is nearer.
  EXPECT_EQ(NextLiveElement(&t, 1), 3);
  SetDamage(t, {3, 3, 3, 3});
  // With no live element left the answer is -1, so the result must be checked before it is used as
  // an index.
  EXPECT_EQ(NearestLiveElement(&t, 0), -1);
  EXPECT_EQ(NextLiveElement(&t, 0), -1);
}

TEST_F(TargetDamageTest, BombTargetMovesToTheLeastDamagedMemberWhenTheItemIsWrecked) {
  DefineGroup(kGroup, {{250, kSmall, 0}, {250, kSmall, 0}});
  item& group = Make(0x2a00, kGroup);
  item& light = Make(0x2a03, kGroup, 0x2a00);
  item& heavy = Make(0x2a04, kGroup, 0x2a00);
  SetDamage(group, {2, 0});  // 500: the item stays the target
  SetDamage(light, {0, 1});
  SetDamage(heavy, {3, 0});
  SLong element = -1;
  EXPECT_EQ(ChooseBombTarget(&group, element, 0), &group);
  // The item's first element is damaged and the second is not, so the second is aimed at.
  EXPECT_EQ(element, 1);
  SetDamage(group, {2, 1});  // 750
  // 750 is above the limit of 500, so the item is given up. The members stand at 250 and 750, and
  // the lighter damage wins.
  EXPECT_EQ(ChooseBombTarget(&group, element, 0), &light);
  // The element is chosen anew for the new item, where the first one is undamaged.
  EXPECT_EQ(element, 0);
}

TEST_F(TargetDamageTest, AMarkerBandMemberCanBeTheBombTarget) {
  DefineGroup(kGroup, {{250, kSmall, 0}, {250, kSmall, 0}});
  item& group = Make(0x2a00, kGroup);
  item& heavy = Make(0x2a04, kGroup, 0x2a00);
  // The undamaged member lies in the band 0x1700, which the damage assessment leaves out.
  item& marker = Make(0x1705, kGroup, 0x2a00);
  SetDamage(group, {2, 1});  // 750: a member is chosen
  SetDamage(heavy, {3, 0});
  SetDamage(marker, {0, 0});
  SLong element = -1;
  // The marker has no damage against 750 on the other member, so it is chosen as soon as the band
  // is allowed among the candidates.
  EXPECT_EQ(ChooseBombTarget(&group, element, 0), &marker);
}

}  // namespace
