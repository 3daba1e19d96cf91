// Reads and writes of animation bytes stay inside the block an item holds, over the built-in
// shapes and the engine's own hooks: a block may be shorter than the layout read from it (a
// member's record inside its group's block, handed to a stand-in, or a block made for a shorter
// shape), and the bytes past it belong to someone else.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine3d/animation_data.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/group_members.h"
#include "sim/load/persons3.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_shot_rules.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"

namespace {

using builtin_shapes::FIGHTER_SHAPE;
using builtin_shapes::SAMPLE_GROUP_SHAPE;

// The bytes that follow the held block: another member's record, or the next item's block.
constexpr UByte kOthers = 0xA5;
constexpr size_t kOthersBytes = 400;

// A block of held bytes at the front of a larger buffer, as a member's record sits in its
// group's block; the rest of the buffer is someone else's.
class HeldBlock {
 public:
  explicit HeldBlock(size_t held) : held_(held), bytes_(held + kOthersBytes, kOthers) {
    std::fill_n(bytes_.begin(), held, UByte{0});
  }
  AnimDataPtr Block() { return AnimDataPtr(bytes_.data(), held_); }
  // The first byte past the block that changed; -1 when none did.
  long FirstChangedPast() const {
    const auto it = std::find_if(bytes_.begin() + static_cast<long>(held_), bytes_.end(),
                                 [](UByte b) { return b != kOthers; });
    return it == bytes_.end() ? -1 : static_cast<long>(it - bytes_.begin());
  }

 private:
  size_t held_;
  std::vector<UByte> bytes_;
};

// An item that holds a borrowed block for the test and gives it back (never frees it).
template <typename Item>
struct Holding : Item {
  explicit Holding(AnimDataPtr block, ShapeNum shape) {
    this->Anim = block;
    this->shape = shape;
  }
  ~Holding() { this->Anim = AnimDataPtr(); }
  Holding(const Holding&) = delete;
  Holding& operator=(const Holding&) = delete;
};

struct BoundCase {
  const char* name;
  size_t held;
  // Runs the program's call over an item holding the block, and checks what it answers.
  std::function<void(AnimDataPtr block)> run;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
  *os << c.name;
}

class AnimBoundsTest : public ::testing::TestWithParam<BoundCase> {
 protected:
  void SetUp() override {
    transient_manager::ResetForTests();
    Engine3dHooks hooks;
    engine3d::FillEngine3dHooks(hooks);
    SetEngine3dHooks(hooks);
  }
  void TearDown() override { transient_manager::ResetForTests(); }
};

// The second aircraft layout's block: 31 bytes, far short of the aircraft layout's 159.
constexpr size_t kShortLayout = 31;

const BoundCase kCases[] = {
    {"FiringFlagsOfAnAircraftWithAShortBlock", kShortLayout,
     [](AnimDataPtr block) {
       Holding<AirStruc> a(block, FIGHTER_SHAPE);
       weapon_release::ClearFiringAnim(a);
     }},
    {"CodeLettersOfAnAircraftWithAShortBlock", kShortLayout,
     [](AnimDataPtr block) {
       Holding<AirStruc> a(block, FIGHTER_SHAPE);
       Persons3::SetCodeLetters(a, 0x00051234);
     }},
    {"CanopyMovedToAShortBlock", kShortLayout,
     [](AnimDataPtr block) {
       AnimDataPtr from = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
       *from.At(aircraft_anim::CANOPY) = 7;
       MovePartState(FIGHTER_SHAPE, from, block, aircraft_anim::CANOPY);
       // The receiving block has no canopy byte: the part stays where it was.
       EXPECT_EQ(*from.At(aircraft_anim::CANOPY), 7);
       from.Release();
     }},
    {"CanopyMovedFromAShortBlock", kShortLayout,
     [](AnimDataPtr block) {
       AnimDataPtr to = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
       MovePartState(FIGHTER_SHAPE, block, to, aircraft_anim::CANOPY);
       EXPECT_EQ(*to.At(aircraft_anim::CANOPY), 0);
       to.Release();
     }},
    {"GroupMembersPastAShortBlock", 5,
     [](AnimDataPtr block) {
       // Members 0 (bytes 0-3) and 1 (4-7) of the sample group: only the first fits in 5.
       Holding<HeadingItem> yard(block, SAMPLE_GROUP_SHAPE);
       group_members::HideGroupMember(&yard, 1);
       group_members::HideGroupMember(&yard, 2);
       Coords3D offset;
       bool shown = false;
       EXPECT_TRUE(group_members::GroupMember(&yard, 0, offset, shown));
       EXPECT_FALSE(group_members::GroupMember(&yard, 1, offset, shown));
       GroupMemberInfo member;
       EXPECT_TRUE(group_members::FindGroupMember(&yard, 2, member));
       EXPECT_FALSE(group_members::FindGroupMember(&yard, 8, member));
     }},
    {"TransientCopiedFromAShortBlock", 5,
     [](AnimDataPtr block) {
       Holding<HeadingItem> yard(block, SAMPLE_GROUP_SHAPE);
       TransientItem* t = LaunchTransientFrom(&yard, SAMPLE_GROUP_SHAPE, 100, 0, true);
       ASSERT_NE(t, nullptr);
       ASSERT_EQ(t->Anim.Size(),
                 static_cast<size_t>(animation_data::ShapeAnimSize(SAMPLE_GROUP_SHAPE)));
       // What the launcher's block does not hold is not copied.
       for (size_t i = 5; i < t->Anim.Size(); ++i) EXPECT_EQ(*t->Anim.At(i), 0) << i;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnimBoundsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(AnimBoundsTest, NothingPastTheHeldBlockIsWrittenOrTaken) {
  const BoundCase& c = GetParam();
  HeldBlock held(c.held);
  c.run(held.Block());
  EXPECT_EQ(held.FirstChangedPast(), -1);
}

// A one-byte block from the pool given a shape with a longer block: the shape gets a block of
// its own, and the pool's next byte (another item's block) is left alone.
TEST_F(AnimBoundsTest, AShapeChangedOverAShortBlockGetsABlockOfItsSize) {
  AnimPool::ResetForTests();
  item it;
  it.shape = SAMPLE_GROUP_SHAPE;
  it.Anim = AnimDataPtr::Allocate(1);
  UByte* next = AnimPool::TakeByte();
  ASSERT_EQ(next, it.Anim.Data() + 1);
  *next = kOthers;
  ASSERT_TRUE(animation_data::ChangeItemShape(&it, SAMPLE_GROUP_SHAPE));
  EXPECT_EQ(it.Anim.Size(), static_cast<size_t>(animation_data::ShapeAnimSize(SAMPLE_GROUP_SHAPE)));
  EXPECT_FALSE(AnimPool::Contains(it.Anim.Data()));
  EXPECT_EQ(*next, kOthers);
}

}  // namespace
