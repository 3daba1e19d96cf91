// The least shapes and the animation data built from them: block sizes by animation type, the
// fixed fields of a new block, copies for another shape and changes of shape.

#include <gtest/gtest.h>

#include <cstring>

#include "engine3d/animation_data.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_table.h"
#include "engine3d/engine3d_hooks_install.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"

namespace {

struct SizeCase {
  SWord animType;
  SLong bytes;
};

TEST(AnimationData, BlockSizesFollowTheAnimationType) {
  const SizeCase cases[] = {{0, 1},   {13, 1},  {25, 1}, {26, 1},  {1, 159}, {2, 31},
                            {3, 6},   {4, 317}, {5, 7},  {6, 10},  {21, 10}, {7, 21},
                            {10, 21}, {11, 21}, {8, 3},  {9, 41},  {27, 41}, {12, 28},
                            {14, 8},  {24, 8},  {15, 9}, {16, 3},  {23, 3},  {99, 3},
                            {17, 33}, {18, 12}, {19, 2}, {20, 37}, {22, 6},  {-40, 40}};
  for (const SizeCase& c : cases) {
    EXPECT_EQ(animation_data::AnimTypeSize(c.animType), c.bytes) << c.animType;
  }
}

TEST(BuiltinShapes, TheTransientShapesAndThePlainHeader) {
  EXPECT_EQ(builtin_shapes::GetShapeData(0), builtin_shapes::GetShapeData(513));
  EXPECT_EQ(animation_data::ShapeAnimSize(292), 1);   // EXPLO
  EXPECT_EQ(animation_data::ShapeAnimSize(259), 28);  // BLOKE
  EXPECT_EQ(animation_data::ShapeAnimSize(258), 12);  // SHCKWV
  EXPECT_EQ(animation_data::ShapeAnimSize(265), 3);   // DEB5
  EXPECT_EQ(animation_data::ShapeAnimSize(builtin_shapes::AIRCRAFT_SHAPE), 159);
  // A trail shape: a trail class in the first word and a trail launcher.
  const ShapeHeader* fireball = builtin_shapes::GetShapeData(294);
  EXPECT_GE(fireball->firstWord, 4096);
  ASSERT_EQ(fireball->launchers.size(), 1u);
  EXPECT_EQ(fireball->launchers[0].LauncherType, 0x80);
  // A shape the table lacks: one byte, no launchers, no collision test.
  EXPECT_FALSE(builtin_shapes::Has(1234));
  const ShapeHeader* plain = builtin_shapes::GetShapeData(1234);
  EXPECT_EQ(plain->AnimType, 0);
  EXPECT_TRUE(plain->launchers.empty());
  EXPECT_EQ(plain->collisionType, 0);
  EXPECT_TRUE(builtin_shapes::Has(392));
}

TEST(AnimationData, ANewBlockHasTheFixedFieldsOfItsType) {
  MobileItem man;
  man.shape = 259;
  EXPECT_EQ(animation_data::AllocAnimData(&man), 28);
  EXPECT_EQ(*man.Anim.At(19), 1);
  EXPECT_EQ(*man.Anim.At(26), 0x1f);
  EXPECT_EQ(*man.Anim.At(27), 0xfe);
  EXPECT_LE(*man.Anim.At(24), 2);

  // A trail shape gets a launcher record for its trail launcher.
  MobileItem fireball;
  fireball.shape = 294;
  EXPECT_EQ(animation_data::AllocAnimData(&fireball), 21);
  EXPECT_EQ(*fireball.Anim.At(0) & 7, 1);
  EXPECT_EQ(*fireball.Anim.At(1 + 5), 0x80);

  // A sprite's block comes from the pool.
  MobileItem flash;
  flash.shape = 292;
  EXPECT_EQ(animation_data::AllocAnimData(&flash), 1);
  EXPECT_TRUE(AnimPool::Contains(flash.Anim.Data()));
}

TEST(AnimationData, AnAircraftRecordAlwaysGetsTheAircraftBlock) {
  AirStruc aircraft;
  aircraft.shape = 0;  // the sample aircraft have no shape of their own yet
  EXPECT_EQ(animation_data::AllocAnimData(&aircraft), aircraft_anim::AIRCRAFT_ANIM_SIZE);
  // Its launcher records, armed as the eight-gun fighter: a gun bank in each wing and the
  // trail in the last record.
  EXPECT_EQ(*aircraft.Anim.At(0) & 7, 5);
  EXPECT_EQ(*aircraft.Anim.At(1 + 5), 0x00);
  EXPECT_EQ(*aircraft.Anim.At(21 + 5), 0x00);
  EXPECT_EQ(*aircraft.Anim.At(81 + 5), 0x80);
}

TEST(AnimationData, ACopyIsSizedForTheNewShape) {
  UByte source[28];
  for (int i = 0; i < 28; ++i) source[i] = static_cast<UByte>(i + 1);
  AnimDataPtr debris = animation_data::CopyAnimData(source, 28, 265);
  EXPECT_EQ(*debris.At(0), 1);
  EXPECT_EQ(*debris.At(2), 3);
  debris.Release();
  // A short source leaves the rest zero.
  AnimDataPtr man = animation_data::CopyAnimData(source, 2, 259);
  EXPECT_EQ(*man.At(1), 2);
  EXPECT_EQ(*man.At(2), 0);
  EXPECT_EQ(*man.At(27), 0);
  man.Release();
}

TEST(AnimationData, AShapeChangeNeedsBlocksOfOneSize) {
  MobileItem puff;
  puff.shape = 292;
  animation_data::AllocAnimData(&puff);
  // EXPLO to BLOKE: 1 byte against 28.
  EXPECT_FALSE(animation_data::ChangeItemShape(&puff, 259));
  EXPECT_EQ(puff.shape, 292);
  // Two sprites.
  *puff.Anim.At(0) = 0x30;
  EXPECT_TRUE(animation_data::ChangeItemShape(&puff, 308));
  EXPECT_EQ(puff.shape, 308);
  EXPECT_EQ(*puff.Anim.At(0), 0);
}

TEST(AnimationData, TheHooksAnswerThroughTheEngine) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  // The header read from the shape's file, with the builtin one's fields.
  EXPECT_EQ(hooks.getShapeData(292), shape_headers::GetShapeData(292));
  EXPECT_TRUE(Shape_Table.IsLoaded(292));
  EXPECT_EQ(hooks.getShapeData(292)->AnimType, builtin_shapes::GetShapeData(292)->AnimType);
  EXPECT_EQ(hooks.getShapeData(292)->size, builtin_shapes::GetShapeData(292)->size);
  EXPECT_EQ(hooks.shapeAnimSize(259), 28);
  MobileItem it;
  it.shape = 258;
  EXPECT_EQ(hooks.allocAnimData(&it), 12);
}

}  // namespace
