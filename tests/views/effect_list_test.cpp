// The items' effect lists: slots made on demand, effects kept or changed, removal, the views
// hooks, and owners moving their effects while the draw thread updates them.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "views/effect_list.h"
#include "views/particle_hooks.h"
#include "views/particle_system.h"
#include "views/particle_test_host.h"
#include "world/item.h"
#include "world/views_hooks.h"

using particle_test::Frame;
using particle_test::HostScope;
using particle_test::RecordingHost;

namespace {

const char kDefs[] =
    "defineparticle = $SmokeTrail\nhandled = 1\nsize = 1\n"
    "defineparticle = $Fire\nhandled = 1\nsize = 2\n"
    "defineparticle = $Flak\nlifespan = 0.5\nsize = 1\n";

class EffectListTest : public testing::Test {
 protected:
  void SetUp() override { ParticleManager::LoadDefinitionsText(kDefs); }
  RecordingHost host;
  HostScope scope{host};
};

}  // namespace

TEST_F(EffectListTest, NamingASlotMakesTheArrayUpToItOnly) {
  ItemEffectList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.SetEffect(3, 7));
  EXPECT_EQ(list.Count(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(list.HasSlot(i)) << i;
  EXPECT_TRUE(list.HasSlot(3));
  EXPECT_EQ(list.EffectId(3), 7);
}

TEST_F(EffectListTest, TheSameIdKeepsItsParticleAnotherDropsIt) {
  ItemEffectList list;
  list.SetEffect(0, 7);
  list.MoveEffect(0, Coords3D{100, 200, 300}, nullptr);
  Frame(host, 0.1f);
  ASSERT_EQ(ParticleManager::ParticleCount(), 1u);
  const particles::ParticleNode* first =
      ParticleManager::Systems().front()->particles.front().get();
  // Particle coordinates: x = world z, y = world x, z = minus world y.
  EXPECT_FLOAT_EQ(first->position.x, 300.0f);
  EXPECT_FLOAT_EQ(first->position.y, 100.0f);
  EXPECT_FLOAT_EQ(first->position.z, -200.0f);
  EXPECT_TRUE(list.SetEffect(0, 7));
  list.MoveEffect(0, Coords3D{0, 0, 50}, nullptr);
  Frame(host, 0.1f);
  ASSERT_EQ(ParticleManager::ParticleCount(), 1u);
  EXPECT_EQ(ParticleManager::Systems().front()->particles.front().get(), first);
  EXPECT_FLOAT_EQ(first->position.x, 50.0f);
  // Another effect: the old particle goes, the next move starts one of the new effect.
  EXPECT_TRUE(list.SetEffect(0, 11));
  Frame(host, 0.1f);
  EXPECT_EQ(ParticleManager::ParticleCount(), 0u);
  list.MoveEffect(0, Coords3D{}, nullptr);
  ASSERT_EQ(ParticleManager::ParticleCount(), 1u);
  EXPECT_EQ(ParticleManager::Systems().front()->particles.front()->definition->id, 11);
}

TEST_F(EffectListTest, NoEffectOrAnUnknownOneStartsNothing) {
  ItemEffectList list;
  list.MoveEffect(2, Coords3D{}, nullptr);
  EXPECT_EQ(ParticleManager::ParticleCount(), 0u);
  EXPECT_FALSE(list.SetEffect(2, 99));
  EXPECT_EQ(list.EffectId(2), 0);
  list.MoveEffect(2, Coords3D{}, nullptr);
  EXPECT_EQ(ParticleManager::ParticleCount(), 0u);
  // Negative or absurd slot numbers are refused, not grown to.
  EXPECT_FALSE(list.SetEffect(-1, 7));
  EXPECT_FALSE(list.SetEffect(1 << 30, 7));
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(EffectListTest, RemovingASlotEndsItsParticleAndBeyondTheCountDoesNothing) {
  ItemEffectList list;
  list.SetEffect(4, 7);
  list.SetEffect(1, 11);
  list.MoveEffect(4, Coords3D{}, nullptr);
  list.MoveEffect(1, Coords3D{}, nullptr);
  EXPECT_EQ(ParticleManager::ParticleCount(), 2u);
  list.RemoveSlot(7);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_TRUE(list.HasSlot(4));
  list.RemoveSlot(4);
  EXPECT_FALSE(list.HasSlot(4));
  Frame(host, 0.1f);
  EXPECT_EQ(ParticleManager::ParticleCount(), 1u);
  // The list goes, and with it every handle; their systems die once empty.
  {
    ItemEffectList gone;
    gone.SetEffect(0, 7);
    gone.MoveEffect(0, Coords3D{}, nullptr);
  }
  Frame(host, 0.1f);
  Frame(host, 0.1f);
  EXPECT_EQ(ParticleManager::ParticleCount(), 1u);
}

TEST_F(EffectListTest, HandlesOutliveClearedSystems) {
  ItemEffectList list;
  list.SetEffect(0, 7);
  list.MoveEffect(0, Coords3D{}, nullptr);
  ParticleManager::ClearAll();
  EXPECT_EQ(ParticleManager::SystemCount(), 0u);
  list.MoveEffect(0, Coords3D{}, nullptr);
  EXPECT_EQ(ParticleManager::ParticleCount(), 1u);
}

TEST_F(EffectListTest, TheViewsHooksStartEffectsAndFreeLists) {
  particle_hooks::Install();
  const ViewsHooks& hooks = GetViewsHooks();
  EXPECT_EQ(hooks.frameRate(), 25);
  item it;
  it.World = Coords3D{10, 20, 30};
  EXPECT_EQ(hooks.startItemEffect(13, &it), 1);
  EXPECT_EQ(hooks.startItemEffect(1, &it), 0);  // "$Explosion" has no definition here
  EXPECT_EQ(hooks.startItemEffect(13, nullptr), 0);
  EXPECT_EQ(hooks.startPointEffect(13, nullptr, Coords3D{1, 2, 3}), 1);
  EXPECT_EQ(ParticleManager::SystemCount(), 2u);
  // The item's destructor hands its list back through the hook.
  auto* owner = new item;
  owner->effects = new ItemEffectList;
  owner->effects->SetEffect(0, 7);
  owner->effects->MoveEffect(0, Coords3D{}, nullptr);
  EXPECT_EQ(ParticleManager::ParticleCount(), 3u);
  delete owner;
  Frame(host, 0.1f);
  EXPECT_EQ(ParticleManager::ParticleCount(), 2u);  // the two flak bursts live on
}

TEST_F(EffectListTest, OwnersMoveWhileTheDrawThreadUpdates) {
  host.inView = false;  // nothing recorded from the draw thread
  std::atomic<bool> stop{false};
  std::thread draw([&] {
    while (!stop.load()) ParticleManager::UpdateAndDraw();
  });
  for (int round = 0; round < 200; ++round) {
    ItemEffectList list;
    for (int step = 0; step < 10; ++step) {
      list.SetEffect(step % 3, step % 2 == 0 ? 7 : 11);
      list.MoveEffect(step % 3, Coords3D{step, round, 0}, nullptr);
      ParticleManager::StartEffect(13, particles::Vec3{}, nullptr);
      if (step == 5) list.RemoveSlot(1);
    }
    if (round % 50 == 0) ParticleManager::ClearAll();
  }
  stop = true;
  draw.join();
  ParticleManager::ClearAll();
  EXPECT_EQ(ParticleManager::SystemCount(), 0u);
}
