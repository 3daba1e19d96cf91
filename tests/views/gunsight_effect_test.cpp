// The pilot view's gunsight reaches the gunsight effect through the views' hooks: the flight
// model computes the sight only once an effect asks for it, and the values it sends are the
// ones the effect draws with.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/effect.h"
#include "render/shader_effect.h"
#include "views/views_hooks_install.h"
#include "world/views_hooks.h"

namespace gunsight_effect_test {
namespace {

class GunsightEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { shader_effect::ResetForTests(); }
  void TearDown() override {
    record_.Clear();
    if (effect_ != nullptr) effect_->Release();
    shader_effect::ResetForTests();
  }
  ShaderEffect record_;
  gfx::Effect* effect_ = nullptr;
};

TEST_F(GunsightEffectTest, ThePilotViewsValuesReachTheEffect) {
  views_hooks::Install();
  const ViewsHooks& hooks = GetViewsHooks();
  EXPECT_FALSE(hooks.gunSightWanted()) << "no sight effect loaded";

  const char* text = "float uoffset; float voffset; float UScale; float vscale;";
  ASSERT_EQ(gfx::D3DXCreateEffect(nullptr, text, static_cast<gfx::UINT>(std::strlen(text)), nullptr,
                                  nullptr, 0, nullptr, &effect_, nullptr),
            gfx::D3D_OK);
  ASSERT_EQ(ScanEffectParameters(record_, effect_, nullptr, "sight.fx", nullptr), gfx::D3D_OK);
  ASSERT_EQ(record_.hasGunSight, 1);
  EXPECT_TRUE(hooks.gunSightWanted());

  hooks.setGunSightValues(0.75f, 1.25f, 2.0f, 2.5f);
  for (const auto& binder : record_.params) binder->Apply();
  const char* names[4] = {"uoffset", "voffset", "UScale", "vscale"};
  const float expected[4] = {0.75f, 1.25f, 2.0f, 2.5f};
  for (int i = 0; i < 4; ++i) {
    float value = 0;
    effect_->GetFloat(effect_->GetParameterByName(nullptr, names[i]), &value);
    EXPECT_FLOAT_EQ(value, expected[i]) << names[i];
  }

  // The renderer letting go of its device forgets the request.
  ResetTweakTables();
  EXPECT_FALSE(hooks.gunSightWanted());
}

}  // namespace
}  // namespace gunsight_effect_test
