// The 3D library's materials and image textures on a real OpenGL device: textures made from
// paletted images (sizes, levels, texels), DDS images, the material's binding to the Renderer's
// stages, formula skins through test doubles, texture failures, and the screen depth of a
// 16-bit depth card.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/error_reporter.h"
#include "core/math_lib_fast_sqrt.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/lib3d_hooks.h"
#include "render/lib3d_object.h"
#include "render/support/palette_block.h"
#include "render/renderer.h"
#include "render/support/lib3d_gl_fixture.h"
#include "render/texture_info_table.h"
#include "support/temp_folder.h"

namespace {

// Eight palettes: palette p's entry i is (i, 255 - i, p * 32).
std::vector<UByte> PaletteBlock() {
  // 32 is the step in blue from one palette to the next, which lets a test tell from a texel's
  // blue which palette was used; the eighth reaches 7 * 32 = 224 and still fits a byte.
  return testsupport::PaletteBlock(32);
}

// R5G6B5 of (r, g, b).
UWord Rgb565(int r, int g, int b) {
  // Low bits are cut off, not rounded, as the expected texels need: (22, 233, 0) gives 2 << 11 |
  // 58 << 5 = 0x1740.
  return static_cast<UWord>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// An image map with its own storage, made as the texture files code makes them.
struct TestImage {
  // The map holds bare pointers into these vectors, so a TestImage must outlive each use of its
  // map, and the vectors must not be resized once data() has been taken.
  std::vector<UByte> pixels;
  std::vector<UByte> alpha;
  std::vector<UByte> palette;
  ImageMap map;

  // Pixel (x, y) of a paletted image is index(x, y).
  template <typename F>
  static std::unique_ptr<TestImage> Paletted(int w, int h, ULong identity, F index) {
    // On the heap, so the address of map stays the same when the image is handed to the caller;
    // materials refer to images by that address.
    auto image = std::make_unique<TestImage>();
    image->pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) image->pixels[size_t(y) * w + x] = index(x, y);
    }
    image->map.width = static_cast<UWord>(w);
    image->map.height = static_cast<UWord>(h);
    image->map.pixels = image->pixels.data();
    image->map.identity = identity;
    return image;
  }
  // For tests that look at sizes, flags or bindings and not at texels. With no alpha map and no
  // palette of its own, the image takes its colours from the library's palette block.
  static std::unique_ptr<TestImage> Plain(int w, int h, ULong identity) {
    return Paletted(w, h, identity, [](int x, int y) { return UByte((x + y) & 0xFF); });
  }
};

// The flag kTwoMaps and mapCount both follow from second, so the two agree. colourWord stays 0
// because no texture exists yet; SetMaterial puts the texture handle there in the library's own
// current material.
Material MaterialOf(ImageMap* first, ImageMap* second = nullptr) {
  Material m;
  m.maps[0] = first;
  m.maps[1] = second;
  m.mapCount = second != nullptr ? 2 : 1;
  m.colourWord = 0;
  m.flags = second != nullptr ? Material::kTwoMaps : 0;
  for (int i = 0; i < 2; ++i) {
    if (m.maps[i] != nullptr) {
      // Taken from the image's size and not from that of the texture, which a quality setting may
      // make smaller: 8 pixels give 0.125.
      m.invWidth[i] = 1.0f / m.maps[i]->width;
      m.invHeight[i] = 1.0f / m.maps[i]->height;
    }
  }
  return m;
}

Material Untextured(UByte colourIndex) {
  Material m;
  m.colourIndex = colourIndex;
  m.colourWord = static_cast<UWord>(Material::kPaletteColour | colourIndex);
  m.flags = Material::kUntextured;
  return m;
}

// The library on the fixture's card with the palette block given and no skin hooks; tests
// change the card (in their fixture's constructor) before SetUp.
class MaterialGlTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    // The hooks and the lost flag are global, so each test starts them afresh before the device
    // and the library come up.
    lib3d::ResetHooksForTests();
    DeviceLostFlag = false;
    testsupport::Lib3DGlTest::SetUp();
    // A fatal assertion inside the base SetUp returns only from that function. Without this check
    // the next line would use a library that may not exist.
    if (HasFatalFailure()) return;
    ASSERT_EQ(lib_->SetPalettes(palettes_.data()), CLib3D::kOk);
  }

  void TearDown() override {
    // The library and device come down first. What follows is process-wide state that tests here
    // change: hooks, the skin table, the lost flag and the reporter's fatal flag, which would
    // otherwise leak into the next test.
    testsupport::Lib3DGlTest::TearDown();
    lib3d::ResetHooksForTests();
    g_textureInfo.re_init(false, true);
    SetMultiSkinHooks(MultiSkinHooks{});
    DeviceLostFlag = false;
    _Error.ResetForTests();
  }

  struct Size {
    int width, height, levels;
    bool operator==(const Size&) const = default;
  };
  Size TextureSize(int handle) {
    Size s{0, 0, 0};
    EXPECT_EQ(r_->GetTextureWidth(handle, 0, &s.width), 0);
    EXPECT_EQ(r_->GetTextureHeight(handle, 0, &s.height), 0);
    if (const TextureEntry* entry = r_->TextureEntryOf(handle)) s.levels = entry->levelCount;
    return s;
  }

  // The 16-bit texels of a texture level, row by row.
  std::vector<UWord> Texels(int handle, int level = 0) {
    int w = 0;
    int h = 0;
    r_->GetTextureWidth(handle, level, &w);
    r_->GetTextureHeight(handle, level, &h);
    std::vector<UWord> out(size_t(w) * size_t(h));
    void* bits = nullptr;
    int pitch = 0;
    // The copy below takes two bytes a texel, so this serves 16-bit formats only; the test of DDS
    // images locks its 32-bit texture itself.
    EXPECT_EQ(r_->LockTexture(handle, &bits, &pitch, level), gfx::D3D_OK);
    if (bits == nullptr) return {};
    for (int y = 0; y < h; ++y) {
      // The pitch may be wider than the texels of a row, so rows are copied one at a time and the
      // padding is left behind.
      std::memcpy(&out[size_t(y) * w], static_cast<const UByte*>(bits) + size_t(y) * pitch,
                  size_t(w) * 2);
    }
    r_->UnlockTexture(handle);
    return out;
  }

  std::string PhraseLog() { return testsupport::ReadFile(SettingsPath("tlx_out.txt")); }
  std::string TraceLog() { return testsupport::ReadFile(DebugLog::Path()); }

  std::vector<UByte> palettes_ = PaletteBlock();
};

class SquareOnlyGlTest : public MaterialGlTest {
 protected:
  SquareOnlyGlTest() { card_.textureCaps |= gfx::D3DPTEXTURECAPS_SQUAREONLY; }
};

class Depth16GlTest : public MaterialGlTest {
 protected:
  Depth16GlTest() { card_.depthFormats = {gfx::D3DFMT_D16}; }
};

// --- the material filter and the stages ---

TEST_F(MaterialGlTest, TheSameMaterialTwiceTouchesNoRenderer) {
  auto image = TestImage::Plain(16, 16, 1001);
  const Material m = MaterialOf(&image->map);
  ASSERT_EQ(lib_->SetMaterial(&m, 0), CLib3D::kOk);
  // SetMaterial loads the texture on first use and leaves its handle in the image map, where later
  // calls find it.
  const int handle = image->map.textureHandle;
  ASSERT_NE(r_->GetTexture(handle), nullptr);
  EXPECT_EQ(lib_->CurrentMaterial().colourWord, handle);
  EXPECT_EQ(r_->StageTexture(0), r_->TextureRefOf(handle));

  // Marks the Renderer could only lose through a call: a flags bit no material sets, and an
  // empty stage 0.
  const int textures = r_->TextureCount();
  r_->PatchVertexFlags(0x8000, 0);
  r_->SetStageTextureRef(0, TextureRef{});
  Material again = m;
  again.colourWord = static_cast<UWord>(handle);
  ASSERT_EQ(lib_->SetMaterial(&again, 0), CLib3D::kOk);
  EXPECT_NE(r_->CurrentVertexFlags() & 0x8000, 0u);
  EXPECT_TRUE(r_->StageTexture(0).Empty());
  EXPECT_EQ(r_->TextureCount(), textures);

  // Another material does reach it.
  const Material other = Untextured(7);
  // The counter-check: a real change rewrites the flags and drops the mark, so its survival above
  // does mean that nothing was called.
  ASSERT_EQ(lib_->SetMaterial(&other, 0), CLib3D::kOk);
  EXPECT_EQ(r_->CurrentVertexFlags() & 0x8000, 0u);
}

TEST_F(MaterialGlTest, TextureFlagsFollowMapsKindAndGlobalAlpha) {
  auto plain = TestImage::Plain(8, 8, 1002);
  auto second = TestImage::Plain(8, 8, 1003);
  auto special = TestImage::Plain(8, 8, 1004);
  special->map.flags = 0x20;  // texture kind 1
  struct Case {
    const char* name;
    Material material;
    UByte kind;
    SLong alpha;
    SLong flag;
    SLong shadeMode;
    gfx::DWORD flags;  // the low byte and the pre-transformed bit
    ULong vertexWord;
  };
  // Each property adds its own bit: 0x02 two maps, 0x04 untextured, 0x08 translucent, 0x10 special
  // kind, 0x20 specular, 0x400 pre-transformed. They combine, so untextured at alpha 100 gives
  // 0x04 + 0x08 = 0x0C. Texture kind 2 is translucent even at full alpha 255. The vertex word is
  // 0x100 plus the number of maps.
  const Case cases[] = {
      {"one map", MaterialOf(&plain->map), 0, 255, 0, 5, 0x00, 0x101},
      {"alpha kind", MaterialOf(&plain->map), 2, 255, 0, 5, 0x08, 0x101},
      {"global alpha", MaterialOf(&plain->map), 0, 128, 0, 5, 0x08, 0x101},
      {"two maps", MaterialOf(&plain->map, &second->map), 0, 255, 0, 5, 0x02, 0x102},
      {"special kind", MaterialOf(&special->map), 0, 255, 0, 5, 0x10, 0x101},
      {"specular shade", MaterialOf(&plain->map), 0, 255, 0, 7, 0x20, 0x101},
      {"pre-transformed", MaterialOf(&plain->map), 0, 255, 1, 5, 0x400, 0x101},
      {"untextured", Untextured(3), 0, 255, 0, 5, 0x04, 0x100},
      {"untextured translucent", Untextured(3), 0, 100, 0, 5, 0x0C, 0x100},
  };
  for (const Case& c : cases) {
    // Alpha and shade mode belong to the library and stay from one case to the next, so every case
    // sets both, and before SetMaterial, which works the flags out from them.
    lib_->SetGlobalValue(kGlobalAlpha, c.alpha);
    SLong mode = c.shadeMode;
    lib_->SetShadeMode(&mode);
    Material m = c.material;
    m.textureKind = c.kind;
    // A different colour index each time, so that the filter never holds the material back.
    const Material reset = Untextured(200);
    lib_->SetMaterial(&reset, 0);
    ASSERT_EQ(lib_->SetMaterial(&m, c.flag), CLib3D::kOk) << c.name;
    EXPECT_EQ(r_->CurrentVertexFlags() & 0x4FF, c.flags) << c.name;
    EXPECT_EQ(lib_->VertexFlagWord(), c.vertexWord) << c.name;
  }
}

TEST_F(MaterialGlTest, TwoMapsBindBothStages) {
  auto first = TestImage::Plain(8, 8, 1005);
  auto second = TestImage::Plain(4, 4, 1006);
  const Material m = MaterialOf(&first->map, &second->map);
  ASSERT_EQ(lib_->SetMaterial(&m, 0), CLib3D::kOk);
  // Guards the comparison below: two zero handles could give two empty references, which would
  // count as equal.
  ASSERT_NE(first->map.textureHandle, 0);
  ASSERT_NE(second->map.textureHandle, 0);
  EXPECT_EQ(r_->StageTexture(0), r_->TextureRefOf(first->map.textureHandle));
  EXPECT_EQ(r_->StageTexture(1), r_->TextureRefOf(second->map.textureHandle));
  EXPECT_EQ(lib_->CurrentMaterial().flags, Material::kTwoMaps);
}

TEST_F(MaterialGlTest, ImageMaterialPairsATextureWithAnImage) {
  gfx::UINT w = 8;
  gfx::UINT h = 8;
  gfx::UINT levels = 1;
  // Made directly in the Renderer, with no ImageMap behind it. That is why maps[0] is null below
  // and the handle alone, with 0x8000 set, stands in the colour word.
  const int target = r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  ASSERT_NE(r_->GetTexture(target), nullptr);
  auto image = TestImage::Plain(32, 16, 1007);
  ASSERT_EQ(lib_->SetImageMaterial(static_cast<UWord>(target), &image->map), CLib3D::kOk);
  ASSERT_NE(r_->GetTexture(image->map.textureHandle), nullptr) << "the image is loaded";
  const Material& m = lib_->CurrentMaterial();
  EXPECT_EQ(m.colourWord, target | 0x8000);
  EXPECT_EQ(m.mapCount, 2);
  EXPECT_EQ(m.maps[0], nullptr);
  EXPECT_EQ(m.maps[1], &image->map);
  EXPECT_FLOAT_EQ(m.invWidth[1], 1.0f / 32);
  EXPECT_FLOAT_EQ(m.invHeight[1], 1.0f / 16);
  // Two stages are counted as in SetMaterial, and the 0x4 bit is what tells this material from an
  // ordinary pair, whose word is 0x102.
  EXPECT_EQ(lib_->VertexFlagWord(), 0x100u | 0x4 | 2);
  // 0x02 for two maps as before, and 0x01, which none of the SetMaterial cases above has.
  EXPECT_EQ(r_->CurrentVertexFlags() & 0xFF, 0x03u);
  EXPECT_EQ(r_->StageTexture(0), r_->TextureRefOf(target));
  EXPECT_EQ(r_->StageTexture(1), r_->TextureRefOf(image->map.textureHandle));

  // The same pair again reaches no Renderer call.
  r_->PatchVertexFlags(0x8000, 0);
  lib_->SetImageMaterial(static_cast<UWord>(target), &image->map);
  EXPECT_NE(r_->CurrentVertexFlags() & 0x8000, 0u);

  // Without an image: one stage, and translucent under a global alpha.
  lib_->SetGlobalValue(kGlobalAlpha, 10);
  ASSERT_EQ(lib_->SetImageMaterial(static_cast<UWord>(target), nullptr), CLib3D::kOk);
  EXPECT_EQ(lib_->CurrentMaterial().mapCount, 1);
  EXPECT_EQ(r_->CurrentVertexFlags() & 0xFF, 0x09u);
}

// --- texture sizes and levels ---

struct SizeCase {
  const char* name;
  int width, height;
  SLong quality;
  SLong mipMode;
  UByte imageFlags;
  int texWidth, texHeight, levels;
};

// Each case's image made current through SetMaterial; check sees the case and the texture.
void CheckSizes(Lib3D* lib, const std::vector<SizeCase>& cases,
                const std::function<void(const SizeCase&, int)>& check) {
  ULong identity = 2000;
  for (const SizeCase& c : cases) {
    SLong quality = c.quality;
    SLong mip = c.mipMode;
    // One setter takes both settings and tells them apart by value: 3 to 6 in these cases is the
    // texture quality, 0 or 1 the mip mode.
    lib->SetRenderMode(&quality);
    lib->SetRenderMode(&mip);
    auto image = TestImage::Plain(c.width, c.height, ++identity);
    image->map.flags = c.imageFlags;
    const Material m = MaterialOf(&image->map);
    ASSERT_EQ(lib->SetMaterial(&m, 0), CLib3D::kOk) << c.name;
    check(c, image->map.textureHandle);
  }
}

TEST_F(SquareOnlyGlTest, LongerSideIsHalvedToTheShorter) {
  // The longer side is halved while it exceeds the shorter, then both sides once for each quality
  // step above 3. So 512 x 256 becomes 256 x 256, and at quality 5 two more halvings give 64. With
  // 96 x 64 one halving gives 48, and the result is not square.
  const std::vector<SizeCase> cases = {
      {"512 x 256 at quality 3", 512, 256, 3, 0, 0, 256, 256, 5},
      {"512 x 256 at quality 5", 512, 256, 5, 0, 0, 64, 64, 3},
      {"tall", 64, 256, 3, 0, 0, 64, 64, 3},
      // Not a power of two: halved until it no longer exceeds the shorter side.
      {"96 x 64", 96, 64, 3, 0, 0, 48, 64, 2},
  };
  CheckSizes(lib_, cases, [&](const SizeCase& c, int handle) {
    EXPECT_EQ(TextureSize(handle), (Size{c.texWidth, c.texHeight, c.levels})) << c.name;
  });
}

TEST_F(MaterialGlTest, SizesAndLevelsFollowQualityAndMipMode) {
  // For a width that is a power of two the level count is its exponent less three, at least 1:
  // 1024 = 2^10 gives 7 and 8 = 2^3 gives 1. The height does not lower it, as 1024 x 64 shows. Mip
  // mode 1 and one-bit alpha each give a single level.
  const std::vector<SizeCase> cases = {
      {"512 x 256", 512, 256, 3, 0, 0, 512, 256, 6},
      {"1024 x 64", 1024, 64, 3, 0, 0, 1024, 64, 7},
      {"256 at quality 4", 256, 256, 4, 0, 0, 128, 128, 4},
      {"64 at quality 6", 64, 64, 6, 0, 0, 8, 8, 1},
      {"mip mode 1", 256, 256, 3, 1, 0, 256, 256, 1},
      {"one-bit alpha", 256, 256, 3, 0, ImageMap::kOneBitAlpha, 256, 256, 1},
      // Not powers of two: the level count stops once the width is reached.
      {"300 wide", 300, 20, 3, 0, 0, 300, 20, 6},
      {"48 wide", 48, 48, 3, 0, 0, 48, 48, 2},
  };
  CheckSizes(lib_, cases, [&](const SizeCase& c, int handle) {
    EXPECT_EQ(TextureSize(handle), (Size{c.texWidth, c.texHeight, c.levels})) << c.name;
  });
}

TEST_F(MaterialGlTest, ObjectTexturesKeepFiveLevelsWhenSmall) {
  auto image = TestImage::Plain(64, 64, 1010);
  ASSERT_EQ(lib_->LoadObjectTexture(&image->map), CLib3D::kOk);
  const int handle = image->map.textureHandle;
  // 64 x 64 gets five levels here and not the three that SetMaterial gives a texture of that size.
  EXPECT_EQ(TextureSize(handle), (Size{64, 64, 5}));
  // A second call with the handle in place does nothing.
  const int textures = r_->TextureCount();
  EXPECT_EQ(lib_->LoadObjectTexture(&image->map), CLib3D::kOk);
  EXPECT_EQ(image->map.textureHandle, handle);
  EXPECT_EQ(r_->TextureCount(), textures);

  // Release puts the handle back to 0, which marks the image as not loaded, so a later load would
  // upload again.
  EXPECT_EQ(lib_->ReleaseTexture(&image->map), CLib3D::kOk);
  EXPECT_EQ(image->map.textureHandle, 0);
  EXPECT_EQ(r_->GetTexture(handle), nullptr);
}

// --- texels ---

TEST_F(MaterialGlTest, QualityReductionSamplesEverySecondPixel) {
  // Each pixel has an index of its own, so a texel shows exactly which source pixel it came from:
  // texel (1, 1) must hold index 22, from pixel (2, 2). Neighbours are skipped and not blended.
  auto image = TestImage::Paletted(8, 4, 1020, [](int x, int y) { return UByte(10 * y + x); });
  lib_->SetGlobalValue(kGlobalTextureQuality, 4);
  const Material m = MaterialOf(&image->map);
  ASSERT_EQ(lib_->SetMaterial(&m, 0), CLib3D::kOk);
  const std::vector<UWord> texels = Texels(image->map.textureHandle);
  ASSERT_EQ(texels.size(), 8u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const int index = 10 * (2 * y) + 2 * x;
      EXPECT_EQ(texels[y * 4 + x], Rgb565(index, 255 - index, 0)) << x << "," << y;
    }
  }
}

TEST_F(MaterialGlTest, OneBitAlphaClearsOnlyIndexTwoFiftyFour) {
  auto image = TestImage::Paletted(
      4, 4, 1021, [](int x, int y) { return UByte(x == 1 && y == 2 ? 254 : 4 * y + x); });
  image->map.flags = ImageMap::kOneBitAlpha | 2;  // palette 2
  const Material m = MaterialOf(&image->map);
  ASSERT_EQ(lib_->SetMaterial(&m, 0), CLib3D::kOk);
  ASSERT_EQ(r_->TextureEntryOf(image->map.textureHandle)->surfaceDesc.Format, gfx::D3DFMT_A1R5G5B5);
  const std::vector<UWord> texels = Texels(image->map.textureHandle);
  ASSERT_EQ(texels.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const bool transparent = i == 2 * 4 + 1;
    EXPECT_EQ((texels[i] & 0x8000) != 0, !transparent) << i;
  }
  // Palette 2's entry 5 is (5, 250, 64).
  EXPECT_EQ(texels[5], 0x8000 | (0 << 10) | ((250 >> 3) << 5) | (64 >> 3));
}

TEST_F(MaterialGlTest, AlphaMapsGiveFourBitsOfAlpha) {
  auto withPixels = TestImage::Paletted(2, 2, 1022, [](int x, int) { return UByte(x * 255); });
  // The top four bits of each alpha byte are kept and the rest is cut off, so 0x3F becomes 3; with
  // red from entry 255 the texel is 0x3F00.
  withPixels->alpha = {0x00, 0x3F, 0xF0, 0xFF};
  withPixels->map.alphaMap = withPixels->alpha.data();
  auto alphaOnly = TestImage::Paletted(2, 2, 1023, [](int, int) { return UByte(0); });
  alphaOnly->alpha = {0x10, 0x20, 0x80, 0xFF};
  alphaOnly->map.alphaMap = alphaOnly->alpha.data();
  // Without pixels there is no index to look up: the colour is full white and only alpha varies,
  // as in 0x10 giving 0x1FFF.
  alphaOnly->map.pixels = nullptr;

  ASSERT_EQ(lib_->LoadObjectTexture(&withPixels->map), CLib3D::kOk);
  ASSERT_EQ(lib_->LoadObjectTexture(&alphaOnly->map), CLib3D::kOk);
  EXPECT_EQ(r_->TextureEntryOf(withPixels->map.textureHandle)->surfaceDesc.Format,
            gfx::D3DFMT_A4R4G4B4);
  // Palette 0: entry 0 is (0, 255, 0), entry 255 (255, 0, 0).
  EXPECT_EQ(Texels(withPixels->map.textureHandle),
            (std::vector<UWord>{0x00F0, 0x3F00, 0xF0F0, 0xFF00}));
  EXPECT_EQ(Texels(alphaOnly->map.textureHandle),
            (std::vector<UWord>{0x1FFF, 0x2FFF, 0x8FFF, 0xFFFF}));
}

TEST_F(MaterialGlTest, AnImagesOwnPaletteComesBeforeTheBlock) {
  auto image = TestImage::Paletted(2, 1, 1024, [](int x, int) { return UByte(x == 0 ? 3 : 254); });
  image->palette.assign(768, 0);
  image->palette[9] = 0xFF;  // entry 3: red
  image->palette[254 * 3 + 2] = 0xFF;
  image->map.palette = image->palette.data();
  image->map.flags = ImageMap::kOneBitAlpha;
  ASSERT_EQ(lib_->LoadObjectTexture(&image->map), CLib3D::kOk);
  // Index 254 loses only the alpha bit. Its blue stays in the texel as 0x001F.
  EXPECT_EQ(Texels(image->map.textureHandle), (std::vector<UWord>{0xFC00, 0x001F}));
}

TEST_F(MaterialGlTest, APaletteNumberPastTheCachesUsesPaletteZeroWithATrace) {
  // The block has palettes 0 to 7, so 8 is the first number past its end and 15 the largest that
  // four bits hold.
  for (UByte number : {UByte(8), UByte(15)}) {
    auto image = TestImage::Paletted(2, 1, 1030 + number, [](int x, int) { return UByte(x); });
    image->map.flags = number;
    ASSERT_EQ(lib_->LoadObjectTexture(&image->map), CLib3D::kOk) << int(number);
    EXPECT_EQ(Texels(image->map.textureHandle),
              (std::vector<UWord>{Rgb565(0, 255, 0), Rgb565(1, 254, 0)}))
        << int(number);
    char expected[64];
    // The identity differs in each round and is printed in hexadecimal (40e, then 415), so a line
    // left by the first round cannot satisfy the second.
    std::snprintf(expected, sizeof expected, "Palette number %d of image %x", number,
                  image->map.identity);
    EXPECT_NE(TraceLog().find(expected), std::string::npos) << TraceLog();
  }
}

TEST_F(MaterialGlTest, DdsImagesKeepTheirFilesFormat) {
  TestImage image;
  const ULong texels[4] = {0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC};
  image.pixels.resize(sizeof texels);
  std::memcpy(image.pixels.data(), texels, sizeof texels);
  image.map.width = 2;
  image.map.height = 2;
  image.map.pixels = image.pixels.data();
  // The four marker bytes are what makes the library read the pixels as ddsFormat says, instead of
  // as palette indices. They are copied without a terminator, since all four belong to the marker.
  std::memcpy(image.map.ddsMarker, "DDS ", 4);
  image.map.ddsFormat = gfx::D3DFMT_A8R8G8B8;
  image.map.identity = 1040;
  ASSERT_EQ(lib_->LoadObjectTexture(&image.map), CLib3D::kOk);
  const int handle = image.map.textureHandle;
  const TextureEntry* entry = r_->TextureEntryOf(handle);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->surfaceDesc.Format, gfx::D3DFMT_A8R8G8B8);
  EXPECT_EQ(entry->levelCount, 1);
  void* bits = nullptr;
  int pitch = 0;
  ASSERT_EQ(r_->LockTexture(handle, &bits, &pitch, 0), gfx::D3D_OK);
  for (int y = 0; y < 2; ++y) {
    ULong row[2];
    std::memcpy(row, static_cast<const UByte*>(bits) + y * pitch, sizeof row);
    EXPECT_EQ(row[0], texels[2 * y]);
    EXPECT_EQ(row[1], texels[2 * y + 1]);
  }
  r_->UnlockTexture(handle);
}

TEST_F(MaterialGlTest, UploadFillsALevelOfAnotherTexture) {
  auto holder = TestImage::Plain(4, 4, 1050);
  holder->map.flags = ImageMap::kOneBitAlpha;  // one level
  ASSERT_EQ(lib_->LoadObjectTexture(&holder->map), CLib3D::kOk);
  auto source = TestImage::Paletted(8, 8, 1051, [](int x, int y) { return UByte(8 * y + x); });
  source->map.flags = ImageMap::kOneBitAlpha;
  lib3d::g_lastError = 77;
  ASSERT_EQ(lib_->UploadTexture(&holder->map, &source->map, 0), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kOk);
  const std::vector<UWord> texels = Texels(holder->map.textureHandle);
  ASSERT_EQ(texels.size(), 16u);
  // Halved to fit: texel (x, y) is source pixel (2x, 2y).
  const int index = 8 * 2 + 2;  // texel (1, 1)
  // 18 >> 3 = 2 and 237 >> 3 = 29 give 0x8BA0.
  EXPECT_EQ(texels[5], 0x8000 | ((index >> 3) << 10) | (((255 - index) >> 3) << 5));

  TestImage empty;
  EXPECT_EQ(lib_->UploadTexture(&empty.map, &source->map, 0), CLib3D::kFail);
}

// --- failures ---

TEST_F(MaterialGlTest, AFailedTextureKeepsTheDeviceAndAsksTheUiThreadToRecover) {
  // A DDS image in a format the device cannot read.
  TestImage bad;
  bad.pixels.assign(64, 0x55);
  bad.map.width = 4;
  bad.map.height = 4;
  bad.map.pixels = bad.pixels.data();
  std::memcpy(bad.map.ddsMarker, "DDS ", 4);
  bad.map.ddsFormat = 0x4B4F4F42;
  // The log must show this word whole, as 12345, and again as 2345 without its leading digit.
  bad.map.identity = 0x12345;
  const Material m = MaterialOf(&bad.map);
  gfx::Device* device = r_->Device();
  const SLong error = lib_->SetMaterial(&m, 0);
  EXPECT_EQ(static_cast<gfx::HRESULT>(error), gfx::D3DERR_INVALIDCALL);
  EXPECT_EQ(lib3d::g_lastError, error);
  EXPECT_TRUE(DeviceLostFlag.load());
  EXPECT_EQ(r_->Device(), device) << "the device is never released on the draw thread";
  EXPECT_TRUE(_Error.FatalFlag());
  const std::string log = PhraseLog();
  EXPECT_NE(log.find("Error in SetMaterial 2!!"), std::string::npos) << log;
  EXPECT_NE(log.find("Tirel filenumber of the bad texture should be: 12345\n  comp = 2345, i=0"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Error message = D3DERR_INVALIDCALL"), std::string::npos) << log;
  EXPECT_NE(TraceLog().find("in LIB3D at line"), std::string::npos) << TraceLog();

  // The same material tries again; a good one draws on the same device.
  DeviceLostFlag = false;
  // A failed material must not count as the current one, or the filter would hold it back and
  // report success.
  EXPECT_EQ(lib_->SetMaterial(&m, 0), error);
  auto good = TestImage::Plain(8, 8, 1060);
  const Material fine = MaterialOf(&good->map);
  EXPECT_EQ(lib_->SetMaterial(&fine, 0), CLib3D::kOk);
  EXPECT_NE(r_->GetTexture(good->map.textureHandle), nullptr);
}

TEST_F(MaterialGlTest, AnImageTooSmallForTheQualityFailsWithoutTheDevice) {
  auto tiny = TestImage::Plain(4, 4, 1061);
  // Quality 6 halves each side three times, as 64 to 8 above; a side of 4 goes to 2, 1 and 0, and
  // no texture can have that size.
  lib_->SetGlobalValue(kGlobalTextureQuality, 6);
  const Material m = MaterialOf(&tiny->map);
  EXPECT_EQ(lib_->SetMaterial(&m, 0), CLib3D::kNotDone);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kNotDone);
  EXPECT_FALSE(DeviceLostFlag.load()) << "nothing is wrong with the device";
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_NE(PhraseLog().find("Other lastError :-/"), std::string::npos) << PhraseLog();
  EXPECT_NE(r_->Device(), nullptr);
}

// --- formula skins, through test doubles ---

struct SkinDouble {
  int texture = 0;
  SLong subSkin = 0;
  int selects = 0;
};
// The hooks capture nothing, so the doubles and the test meet through this global; the test
// changes subSkin between calls and reads how often the hook ran.
SkinDouble g_skin;

TEST_F(MaterialGlTest, ASkinSuppliesItsCurrentTextureAndFiltersBySubSkin) {
  g_skin = SkinDouble{};
  gfx::UINT w = 4;
  gfx::UINT h = 4;
  gfx::UINT levels = 1;
  g_skin.texture = r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  MultiSkinHooks skinHooks;
  skinHooks.currentTexture = [](OneMultiSkin*) { return g_skin.texture; };
  SetMultiSkinHooks(skinHooks);
  Lib3DHooks hooks;
  hooks.selectSubSkin = [](OneMultiSkin*) {
    ++g_skin.selects;
    return g_skin.subSkin;
  };
  SetLib3DHooks(hooks);
  static int skinObject;
  // Only the address matters: the doubles ignore the pointer, so an int can stand in for the skin.
  auto* skin = reinterpret_cast<OneMultiSkin*>(&skinObject);
  g_textureInfo.SetMultiSkin(77, skin);

  // The skin goes by the image number, not the file number in the identity word.
  auto image = TestImage::Plain(8, 8, 0x30000 | 0x9777);
  image->map.imageNumber = 77;
  const Material m = MaterialOf(&image->map);
  const int textures = r_->TextureCount();
  ASSERT_EQ(lib_->SetMaterial(&m, 0), CLib3D::kOk);
  EXPECT_EQ(image->map.textureHandle, g_skin.texture);
  EXPECT_EQ(r_->TextureCount(), textures) << "nothing is uploaded for a skin";
  EXPECT_EQ(r_->StageTexture(0), r_->TextureRefOf(g_skin.texture));
  EXPECT_EQ(lib3d::g_subSkinIndex, 0);

  // The same skin and sub-skin: nothing reaches the Renderer.
  r_->PatchVertexFlags(0x8000, 0);
  ASSERT_EQ(lib_->SetMaterial(&m, 0), CLib3D::kOk);
  EXPECT_NE(r_->CurrentVertexFlags() & 0x8000, 0u);
  // The hook ran in the filtered call as well, because the filter has to know the sub-skin before
  // it can hold a material back.
  EXPECT_EQ(g_skin.selects, 2);

  // Another sub-skin binds again.
  g_skin.subSkin = 3;
  ASSERT_EQ(lib_->SetMaterial(&m, 0), CLib3D::kOk);
  EXPECT_EQ(r_->CurrentVertexFlags() & 0x8000, 0u);
  EXPECT_EQ(lib3d::g_subSkinIndex, 3);
}

// --- render state on the device ---

TEST_F(Depth16GlTest, ScreenDepthLayersStepByTheDepthEpsilon) {
  SLong bits = 0;
  lib_->GetDepthBits(&bits);
  ASSERT_EQ(bits, 16);
  SLong id = kGlobalScreenDepth;
  SLong value = 3;
  ASSERT_EQ(lib_->SetGlobal(&id, &value), CLib3D::kOk);
  // One layer is 0.25 / 16383, which is 1 / 65532, close to a single step of a 16-bit depth
  // buffer; three layers are about 0.0000458.
  EXPECT_FLOAT_EQ(lib_->ScreenDepth(), 3 * 0.25f / 16383);
  EXPECT_EQ(lib_->ScreenSortKey(), 3u);
}

TEST_F(MaterialGlTest, FogSwitchAndRange) {
  lib_->SetFlag(1);
  EXPECT_TRUE(r_->FogEnabled());
  lib_->SetFlag(0);
  EXPECT_FALSE(r_->FogEnabled());
  EXPECT_EQ(lib_->ApplyFogRange(), 0);
  const ULong fog = 0x00406080;
  EXPECT_EQ(lib_->SetFogColour(&fog), CLib3D::kOk);
  EXPECT_EQ(lib_->FogColour(), fog);
}

// --- a golden picture ---

namespace golden {

// A picture as a plain-text PPM (P3): readable, and viewable as an image.
std::string ToPpm(const std::vector<uint32_t>& rgb, int width, int height) {
  std::string text = "P3\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = rgb[size_t(y) * width + x];
      text += std::to_string(p >> 16 & 0xFF) + " " + std::to_string(p >> 8 & 0xFF) + " " +
              std::to_string(p & 0xFF) + (x + 1 < width ? "  " : "\n");
    }
  }
  return text;
}

// The pixels of a P3 text, or nothing when it is not one of the given size.
std::vector<uint32_t> FromPpm(const std::string& text, int width, int height) {
  std::istringstream in(text);
  std::string magic;
  int w = 0;
  int h = 0;
  int max = 0;
  in >> magic >> w >> h >> max;
  // An empty result stands for each kind of mismatch, so the caller needs just one size check.
  if (magic != "P3" || w != width || h != height || max != 255) return {};
  std::vector<uint32_t> rgb(size_t(w) * size_t(h));
  for (uint32_t& p : rgb) {
    int r = 0;
    int g = 0;
    int b = 0;
    if (!(in >> r >> g >> b)) return {};
    p = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  }
  return rgb;
}

}  // namespace golden

// A quad textured with a paletted image (red and green squares around a block of the
// transparent index 254), slanted in depth and cut by the left edge of the view, over a blue
// background, drawn through SetMaterial and BeginPoly/EndPoly. Every channel must lie within 3
// steps of the committed picture. ZV_WRITE_GOLDEN=1 writes the picture instead of comparing.
TEST_F(MaterialGlTest, AClippedPalettedQuadDrawsAsItsPicture) {
  // The transparent block covers x 4 to 5 and y 2 to 5, so it cuts into both a red and a green
  // square, and the blue background must show through it.
  auto image = TestImage::Paletted(8, 8, 1070, [](int x, int y) {
    if (x >= 4 && x < 6 && y >= 2 && y < 6) return UByte(254);
    return UByte(((x / 4 + y / 4) & 1) != 0 ? 255 : 0);  // palette 0: red, green
  });
  image->map.flags = ImageMap::kOneBitAlpha;
  Material m = MaterialOf(&image->map);
  m.textureKind = Material::kOneBitAlpha;

  ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
  ASSERT_EQ(lib_->ClearTarget(0x000000FF), CLib3D::kOk);
  // All three matrices become the identity, so the corner values below are already positions seen
  // from the viewer.
  for (SLong s = 0; s < 3; ++s) lib_->LoadIdentity(&s);
  const UWord fov = 16384;
  const float nearZ = 1.0f;
  const float farZ = 1000.0f;
  ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
  SLong mode = 1;  // white at the global alpha: the texels as they are
  lib_->SetShadeMode(&mode);
  const SLong n = 4;
  PolyVertex* v = lib_->BeginPoly(&m, &n);
  ASSERT_NE(v, nullptr) << lib3d::g_lastError;
  // Each row is x, y, z, u, v. The left edge lies at depth 6 and the right at 12; u and v count
  // image pixels from 0 to 8.
  const float corners[4][5] = {
      {-14, 5, 6, 0, 0}, {6, 5, 12, 8, 0}, {6, -5, 12, 8, 8}, {-14, -5, 6, 0, 8}};
  for (int i = 0; i < 4; ++i) {
    v[i] = PolyVertex{};
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].z = corners[i][2];
    v[i].u = static_cast<SLong>(corners[i][3]);
    v[i].v = static_cast<SLong>(corners[i][4]);
  }
  PolyRecord* poly = lib_->CurrentPolygon();
  ASSERT_EQ(lib_->EndPoly(), CLib3D::kOk);
  // codeOr joins the codes of the corners, so one corner past the left plane is enough to set bit
  // 2. The check makes sure that the picture exercises clipping.
  EXPECT_NE(poly->codeOr & 2, 0) << "the quad crosses the left plane";
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);

  std::vector<uint32_t> got(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      gfx::D3DLOCKED_RECT locked{};
      ASSERT_EQ(r_->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
      std::memcpy(&got[size_t(y) * kWidth + x],
                  static_cast<const UByte*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
      r_->BackBuffer()->UnlockRect();
      got[size_t(y) * kWidth + x] &= 0xFFFFFF;
    }
  }
  const std::string path = std::string(ZV_RENDER_FIXTURES) + "/lib3d_paletted_quad.ppm";
  if (std::getenv("ZV_WRITE_GOLDEN") != nullptr) {
    std::ofstream(path) << golden::ToPpm(got, kWidth, kHeight);
    // A run that writes the picture is reported as skipped, since it compared nothing.
    GTEST_SKIP() << "wrote " << path;
  }
  const std::vector<uint32_t> want = golden::FromPpm(testsupport::ReadFile(path), kWidth, kHeight);
  ASSERT_EQ(want.size(), got.size()) << path;
  int differing = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      // Signed, because the drawn value may be the larger one and an unsigned difference would
      // wrap.
      const int d = int(want[i] >> shift & 0xFF) - int(got[i] >> shift & 0xFF);
      if (d > 3 || d < -3) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
