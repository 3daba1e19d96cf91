// A particle drawn for real by the program's host on Mesa's software renderer: a one-particle
// effect with a solid texture puts its colour at the point it projects to, and nothing in the
// start's own update.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/paths.h"
#include "render/image_files.h"
#include "render/render_camera.h"
#include "render/support/lib3d_gl_fixture.h"
#include "views/particle_host.h"
#include "views/particle_system.h"
#include "world/item.h"

namespace {

// The program's host, with the clock and the viewer the test sets.
class FixedViewHost : public particles::RendererParticleHost {
 public:
  float now = 0.0f;
  float Now() override { return now; }
  particles::Vec3 Viewer() override { return {}; }
};

class ParticleOffscreenTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    testsupport::Lib3DGlTest::SetUp();
    platform::os::SetDataRoot(dir_.path());
    WriteSolidTexture("Solid.dds", 0xFF20C040u);
    ParticleManager::SetHost(&host_);
    // Level at the origin, looking north (world +Z).
    camera_.SetPerspective(1.5707964f, static_cast<float>(kWidth) / kHeight, 10.0f, 100000.0f);
    camera_.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
    r_->SetCamera(&camera_);
  }
  void TearDown() override {
    ParticleManager::ResetForTests();
    testsupport::Lib3DGlTest::TearDown();
  }

  void WriteSolidTexture(const std::string& name, uint32_t argb) {
    render::DecodedImage image = render::MakeImage(gfx::D3DFMT_A8R8G8B8, 16, 16);
    std::vector<uint32_t> texels(16 * 16, argb);
    ASSERT_TRUE(render::ArgbToLevel(image, 0, 0, texels));
    std::string error;
    const std::vector<uint8_t> bytes = render::WriteDds(image, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    std::filesystem::create_directories(dir_.path() + "/TextureMap");
    std::ofstream(dir_.path() + "/TextureMap/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // One frame of the particle pass over a black screen.
  void DrawFrame() {
    ASSERT_EQ(r_->BeginScene(), 0);
    r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u);
    ParticleManager::UpdateAndDraw();
    r_->FlushRenderLists(1);
    ASSERT_EQ(r_->EndScene(), 0);
  }

  FixedViewHost host_;
  RenderCamera camera_;
};

TEST_F(ParticleOffscreenTest, ASolidParticleShowsItsColourWhereItProjects) {
  ParticleManager::LoadDefinitionsText(
      "definetexture = Solid.dds\ndefineparticle = $Flak\nlifespan = 10\nsize = 2\n"
      "color = 1, 1, 1\nalpha = 1\n");
  // Ten metres ahead: world (0, 0, 1000), particle x = world Z.
  ASSERT_TRUE(ParticleManager::StartEffectAt(13, Coords3D{0, 0, 1000}, nullptr));
  ASSERT_EQ(r_->BeginScene(), 0);
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u);
  r_->FlushRenderLists(1);
  ASSERT_EQ(r_->EndScene(), 0);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0u);  // the start drew nothing
  host_.now = 0.04f;
  DrawFrame();
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0x20C040u);
  // The corners stay clear.
  EXPECT_EQ(Pixel(0, 0), 0u);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0u);
}

}  // namespace
