// The 3D library's drawing state without a device: palette texel tables, lighting tables, shade
// mode, render switches, the SetGlobal values, the callers' 16-bit table, diagnostics and the
// slots handed on to the static and model renderers.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/debug_phrases.h"
#include "core/settings_file.h"
#include "render/lib3d_hooks.h"
#include "render/lib3d_object.h"
#include "render/support/palette_block.h"
#include "support/temp_folder.h"

namespace {

// Drives one library object through its setters and checks the results through its getters and
// through the lib3d globals that the setters also write. The fixture resets those globals and the
// renderer hooks, creates the object, and after the test releases it and resets again, so no test
// sees another's state. Many setters swap: the caller's variable goes in with the new value and
// comes back with the old one. Tests therefore often plant a telltale value first, in an argument
// or in g_lastError, and look at what became of it. The forwarding tests install recording lambdas
// as hooks and compare what arrives with what was passed.
class Lib3DStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib3d::ResetSharedForTests();
    lib3d::ResetHooksForTests();
    lib_ = static_cast<Lib3D*>(CreateLib3D(IID_ILib3D));
    ASSERT_NE(lib_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, and then there is no object to
    // release.
    if (lib_ != nullptr) lib_->Release();
    lib3d::ResetHooksForTests();
    lib3d::ResetSharedForTests();
  }

  Lib3D* lib_ = nullptr;
};

// Eight palettes: palette p's entry i is (i, 255 - i, p * 16).
std::vector<UByte> PaletteBlock() {
  return testsupport::PaletteBlock(16);
}

// The library keeps the caller's pointer, not a copy, so the block has to outlive its use. A
// refused null leaves the earlier block in place.
TEST_F(Lib3DStateTest, PaletteBlockIsKeptAndNullIsRefused) {
  const std::vector<UByte> block = PaletteBlock();
  EXPECT_EQ(lib_->GetPalettes(), nullptr);
  EXPECT_EQ(lib_->SetPalettes(block.data()), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kOk);
  EXPECT_EQ(lib_->GetPalettes(), block.data());
  EXPECT_EQ(lib_->SetPalettes(nullptr), CLib3D::kNotDone);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kNotDone);
  EXPECT_EQ(lib_->GetPalettes(), block.data());
}

TEST_F(Lib3DStateTest, PaletteTexelsPlaceEachChannelAtItsMask) {
  // Eight palettes of 256 three-byte entries, 768 bytes each. Entry 9 therefore starts at byte 27
  // of its palette.
  std::vector<UByte> block(8 * 768);
  // Palette 3, entry 9: red 255, green 128, blue 8.
  block[3 * 768 + 27] = 255;
  block[3 * 768 + 28] = 128;
  block[3 * 768 + 29] = 8;
  ASSERT_EQ(lib_->SetPalettes(block.data()), CLib3D::kOk);
  struct Case {
    int format;
    UWord texel;
  };
  // Each channel loses its low bits to fit its field. Green 128 becomes 128 >> 2 = 32 in six bits,
  // 16 in five and 8 in four; blue 8 becomes 1 in five bits and 0 in four.
  const Case cases[] = {
      {0, 0xF800 | (32 << 5) | 1},           // R5G6B5
      {1, 0x8000 | 0x7C00 | (16 << 5) | 1},  // A1R5G5B5
      {2, 0xF000 | 0x0F00 | (8 << 4) | 0},   // A4R4G4B4
  };
  for (const Case& c : cases) {
    const UWord* table = lib_->PaletteTexels(c.format, 3);
    ASSERT_NE(table, nullptr) << c.format;
    EXPECT_EQ(table[9], c.texel) << "format " << c.format;
  }
}

TEST_F(Lib3DStateTest, IndexTwoFiftyFourIsTheOnlyTransparentTexel) {
  const std::vector<UByte> block = PaletteBlock();
  ASSERT_EQ(lib_->SetPalettes(block.data()), CLib3D::kOk);
  // Format 0 has no alpha bits, so its mask is 0 and the loop's comparison holds for it whatever
  // the texel; the loop really tests formats 1 and 2.
  const UWord alphaMasks[3] = {0x0000, 0x8000, 0xF000};
  for (int format = 0; format < 3; ++format) {
    const UWord* table = lib_->PaletteTexels(format, 1);
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 256; ++i) {
      const UWord expected = i == 254 ? 0 : alphaMasks[format];
      EXPECT_EQ(table[i] & 0xF000 & alphaMasks[format], expected)
          << "format " << format << " index " << i;
    }
  }
  // The colour bits of the transparent entry are kept: palette 1's entry 254 is (254, 1, 16).
  EXPECT_EQ(lib_->PaletteTexels(0, 1)[254], 0xF802);
  // Red 254 >> 3 = 31 gives 0x7C00, green 1 is shifted out, and blue 16 >> 3 = 2. The top bit, the
  // alpha, stays clear.
  EXPECT_EQ(lib_->PaletteTexels(1, 1)[254], 0x7C02);
}

TEST_F(Lib3DStateTest, PaletteTablesAreBuiltOnFirstUseAndKept) {
  EXPECT_EQ(lib_->PaletteTexels(0, 0), nullptr) << "no palette block yet";
  std::vector<UByte> block = PaletteBlock();
  ASSERT_EQ(lib_->SetPalettes(block.data()), CLib3D::kOk);
  const UWord* first = lib_->PaletteTexels(2, 5);
  ASSERT_NE(first, nullptr);
  // Entry 100's red is byte 300 of palette 5, the byte overwritten below. The write reaches the
  // block the library points to, so an unchanged texel shows that the table was not rebuilt.
  const UWord entry = first[100];
  // A later change of the block does not touch a table already built.
  block[5 * 768 + 300] = 0;
  EXPECT_EQ(lib_->PaletteTexels(2, 5), first);
  EXPECT_EQ(lib_->PaletteTexels(2, 5)[100], entry);
  // Each palette and format has its own table.
  EXPECT_NE(lib_->PaletteTexels(2, 4), first);
  EXPECT_NE(lib_->PaletteTexels(1, 5), first);
  // Palette 4's entry 0 has blue 64, and 64 >> 3 = 8 fills the low five bits of an A1R5G5B5 texel.
  // The value also shows that the table came from the right palette.
  EXPECT_EQ(lib_->PaletteTexels(1, 4)[0] & 0x1F, (4 * 16) >> 3);
}

TEST_F(Lib3DStateTest, LightingRampRunsFromStartToEndColour) {
  // The counter is compared with its earlier value, not with a fixed number, so the test does not
  // depend on where it starts.
  const SLong before = lib_->StateCounter();
  EXPECT_EQ(lib_->SetLighting(0x000000, 0xFFFFFF, 0x123456, 0xFFFFFF, 10.0f, 20.0f), CLib3D::kOk);
  EXPECT_EQ(lib_->StateCounter(), before + 1);
  // Entry i = a + (b - a) i / 256, truncated: the middle entry is 0x7F and the last one
  // falls a step short of the end colour.
  EXPECT_EQ(lib3d::g_rampTable[0], 0x000000u);
  EXPECT_EQ(lib3d::g_rampTable[128], 0x007F7F7Fu);
  EXPECT_EQ(lib3d::g_rampTable[255], 0x00FEFEFEu);
  for (int i = 1; i < 256; ++i) {
    EXPECT_GE(lib3d::g_rampTable[i] & 0xFF, lib3d::g_rampTable[i - 1] & 0xFF) << i;
  }
  // The offset is minus the fifth argument and the scale is 255 / (20 - 10) = 25.5. Applied as (d
  // + offset) * scale, they take 10 to 0 and 20 to 255, the ends of the table.
  EXPECT_FLOAT_EQ(lib_->RampOffset(), -10.0f);
  EXPECT_FLOAT_EQ(lib_->RampScale(), 25.5f);

  // Per channel, falling as well as rising; the alpha byte stays 0.
  lib_->SetLighting(0xFF2000, 0x0020FF, 0, 0xFFFFFF, 10.0f, 20.0f);
  EXPECT_EQ(lib3d::g_rampTable[0], 0x00FF2000u);
  EXPECT_EQ(lib3d::g_rampTable[255], 0x000020FEu);
  // Red falls to 255 - 255 * 127 / 256 = 128.5, cut to 0x80. Truncating the step before adding it
  // would give 129, so the cut has to come after the sum. Green is 0x20 at both ends and stays
  // put.
  EXPECT_EQ(lib3d::g_rampTable[127], 0x0080207Eu);
}

// Entry i is the specular colour times (i / 255)^64, rounded to nearest, where the ramp truncates:
// 128 * 0.7776 = 99.5 has to come out as 100.
TEST_F(Lib3DStateTest, SpecularTableFollowsTheSixtyFourthPower) {
  lib_->SetLighting(0, 0, 0, 0x00FF8040, 0.0f, 1.0f);
  EXPECT_EQ(lib3d::g_specularTable[0], 0u);
  EXPECT_EQ(lib3d::g_specularTable[255], 0x00FF8040u);
  // (254/255)^64 = 0.7776: 255 -> 198, 128 -> 100, 64 -> 50.
  EXPECT_EQ(lib3d::g_specularTable[254], 0x00C66432u);
  // (128/255)^64 is far below half a step.
  EXPECT_EQ(lib3d::g_specularTable[128], 0u);
}

TEST_F(Lib3DStateTest, ShadeModeIsHeldToTheLimitAndReturnsTheOldMode) {
  ASSERT_EQ(lib_->ShadeLimit(), 7);
  const SLong oldMode = lib_->ShadeMode();
  // If the object started in mode 7, the call below would change nothing and the counter check
  // would fail for the wrong reason.
  ASSERT_NE(oldMode, 7);
  const SLong before = lib_->StateCounter();
  // 9 is above the limit, so 7 is stored, and the variable comes back holding the mode that was
  // replaced.
  SLong mode = 9;
  EXPECT_EQ(lib_->SetShadeMode(&mode), CLib3D::kOk);
  EXPECT_EQ(lib_->ShadeMode(), 7);
  EXPECT_EQ(mode, oldMode);
  EXPECT_EQ(lib_->StateCounter(), before + 1);
  EXPECT_NE(lib_->CurrentMaterial().flags & Material::kSpecularShade, 0);

  // The same mode again: nothing changes, and the caller's value is lowered to the limit.
  mode = 12;
  // 12 is lowered to 7 before the comparison with the current mode, so this counts as no change
  // and the state counter stays where it was.
  lib_->SetShadeMode(&mode);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(lib_->StateCounter(), before + 1);

  mode = 3;
  lib_->SetShadeMode(&mode);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(lib_->ShadeMode(), 3);
  EXPECT_EQ(lib_->CurrentMaterial().flags & Material::kSpecularShade, 0);

  SLong limit = 15;
  // The limit is swapped like the mode: the old 7 comes back. With the limit at 15, the same 9
  // that was cut to 7 above is now stored whole.
  lib_->SwapMaxShade(&limit);
  EXPECT_EQ(limit, 7);
  EXPECT_EQ(lib_->ShadeLimit(), 15);
  mode = 9;
  lib_->SetShadeMode(&mode);
  EXPECT_EQ(lib_->ShadeMode(), 9);
}

TEST_F(Lib3DStateTest, InvalidateAndLightHeight) {
  const SLong before = lib_->StateCounter();
  EXPECT_EQ(lib_->Invalidate(1, 2, 3), CLib3D::kOk);
  EXPECT_EQ(lib_->StateCounter(), before + 1);
  // A nonzero start value shows that the call really writes the 0.
  float height = 5.0f;
  EXPECT_EQ(lib_->GetLightHeight(&height), CLib3D::kOk);
  EXPECT_EQ(height, 0.0f);
}

TEST_F(Lib3DStateTest, RenderModesSetTheirSwitches) {
  struct Case {
    SLong mode;
    // The expected state after the row's mode. A mode changes its own switch and leaves the rest:
    // 6 and 4 set the texture quality, 9 turns clipping off and 10 turns it on again, 11 and 12
    // choose the polygon space. Modes 7 and 8 alter none of these columns, so inserting or
    // reordering rows changes what later rows must expect.
    SLong mip, quality, solid, space;
    bool clippingOff;
  };
  // Each row starts from the state the previous one left.
  const Case cases[] = {
      {2, 2, 3, 8, 12, false},  {0, 0, 3, 8, 12, false}, {6, 0, 6, 8, 12, false},
      {4, 0, 4, 8, 12, false},  {7, 0, 4, 8, 12, false}, {8, 0, 4, 8, 12, false},
      {9, 0, 4, 8, 12, true},   {11, 0, 4, 8, 11, true}, {10, 0, 4, 8, 11, false},
      {12, 0, 4, 8, 12, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lib_->SetRenderMode(&c.mode), CLib3D::kOk) << c.mode;
    EXPECT_EQ(lib_->MipMode(), c.mip) << c.mode;
    EXPECT_EQ(lib_->TextureQuality(), c.quality) << c.mode;
    EXPECT_EQ(lib_->SolidMode(), c.solid) << c.mode;
    EXPECT_EQ(lib_->PolygonSpace(), c.space) << c.mode;
    EXPECT_EQ((lib_->Flags() & Lib3D::kClippingOff) != 0, c.clippingOff) << c.mode;
  }
  SLong mode = 11;
  lib_->SetRenderMode(&mode);
  // Mode 11 reaches beyond the switches in the table: the shade mode is 1 after it.
  EXPECT_EQ(lib_->ShadeMode(), 1);
}

TEST_F(Lib3DStateTest, UnknownRenderModesAreRefusedWithoutTouchingTheLastError) {
  lib_->SetPalettes(nullptr);  // last error 1
  // -1 and 13 lie just outside the accepted modes 0 to 12. The refusal shows in the return value
  // alone, so the kNotDone planted above must survive.
  for (SLong mode : {-1, 13, 100}) {
    EXPECT_EQ(lib_->SetRenderMode(&mode), CLib3D::kInvalidArg) << mode;
  }
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kNotDone);
  EXPECT_EQ(lib_->TextureQuality(), 3);
  EXPECT_EQ(lib_->MipMode(), 0);
  EXPECT_EQ(lib_->PolygonSpace(), Lib3D::kThreeDSpace);
}

TEST_F(Lib3DStateTest, AnisotropyLevels) {
  // Levels 0 to 3 give 2 << level, so level 3 gives 16. Other levels are not refused: the call
  // still returns kOk and stores 0.
  const SLong cases[][2] = {{0, 2}, {1, 4}, {2, 8}, {3, 16}, {4, 0}, {-1, 0}, {16, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(lib_->SetAnisotropy(&c[0]), CLib3D::kOk);
    EXPECT_EQ(lib_->Anisotropy(), c[1]) << c[0];
  }
}

TEST_F(Lib3DStateTest, SetGlobalSwapsEachValue) {
  SLong value = 128;
  EXPECT_EQ(lib_->SetGlobalValue(kGlobalAlpha, 128), CLib3D::kOk);
  EXPECT_EQ(lib_->GlobalAlpha(), 128);
  EXPECT_EQ(lib_->FlatColour() >> 24, 128u);
  const ULong colour = 0xFF102030;
  lib_->SetColour(&colour);
  // The colour's own alpha, 0xFF, is dropped and the global alpha 0x80 takes the top byte.
  EXPECT_EQ(lib_->FlatColour(), 0x80102030u);
  SLong id = kGlobalAlpha;
  value = 255;
  EXPECT_EQ(lib_->SetGlobal(&id, &value), CLib3D::kOk);
  EXPECT_EQ(value, 128);
  // Changing the global alpha updates the colour already set, with no second SetColour.
  EXPECT_EQ(lib_->FlatColour(), 0xFF102030u);

  id = kGlobalDepthMode;
  value = 3;
  lib_->SetGlobal(&id, &value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(lib_->DepthMode(), 3);

  id = kGlobalSortBias;
  value = 40;
  lib_->SetGlobal(&id, &value);
  EXPECT_EQ(value, 0);
  // The bias is stored negated: 40 goes in and -40 is kept.
  EXPECT_FLOAT_EQ(lib_->SortBias(), -40.0f);

  id = kGlobalTextureQuality;
  value = 6;
  lib_->SetGlobal(&id, &value);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(lib_->TextureQuality(), 6);

  id = kGlobalScreenDepth;
  value = 7;
  lib_->SetGlobal(&id, &value);
  EXPECT_EQ(value, 0);
  // One value feeds two results: the whole number 7 as the sort key, and seven depth steps as the
  // screen depth.
  EXPECT_EQ(lib_->ScreenSortKey(), 7u);
  EXPECT_FLOAT_EQ(lib_->ScreenDepth(), lib_->DepthEpsilon() * 7.0f);
}

TEST_F(Lib3DStateTest, UnknownGlobalsAreRefused) {
  for (SLong id : {-1, 5, 1000}) {
    SLong value = 99;
    // Unlike an unknown render mode, an unknown global also writes g_lastError. The caller's value
    // is not swapped, so 99 stays.
    EXPECT_EQ(lib_->SetGlobal(&id, &value), CLib3D::kInvalidArg) << id;
    EXPECT_EQ(value, 99);
    EXPECT_EQ(lib3d::g_lastError, CLib3D::kInvalidArg);
  }
  // A call that succeeds overwrites the earlier error with kOk.
  EXPECT_EQ(lib_->SetGlobalValue(0, 0), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kOk);
}

TEST_F(Lib3DStateTest, OnlyTheDepthModeStepsUpAndDown) {
  lib_->SetPalettes(nullptr);  // last error 1
  const SLong depthMode = kGlobalDepthMode;
  EXPECT_EQ(lib_->IncGlobal(&depthMode), CLib3D::kOk);
  EXPECT_EQ(lib_->IncGlobal(&depthMode), CLib3D::kOk);
  EXPECT_EQ(lib_->DepthMode(), 2);
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kOk);
  // No bounds: below 0 the neighbouring emitters are chosen.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lib_->DecGlobal(&depthMode), CLib3D::kOk);
  EXPECT_EQ(lib_->DepthMode(), -1);

  lib_->SetPalettes(nullptr);
  for (SLong id : {SLong{kGlobalAlpha}, SLong{kGlobalTextureQuality}, SLong{7}}) {
    EXPECT_EQ(lib_->IncGlobal(&id), CLib3D::kInvalidArg) << id;
    EXPECT_EQ(lib_->DecGlobal(&id), CLib3D::kInvalidArg) << id;
  }
  // The refused steps returned kInvalidArg, yet g_lastError went from the planted kNotDone to kOk.
  // For these two calls the return value alone tells of a refusal.
  EXPECT_EQ(lib3d::g_lastError, CLib3D::kOk);
  EXPECT_EQ(lib_->DepthMode(), -1);
  EXPECT_EQ(lib_->GlobalAlpha(), 255);
  EXPECT_EQ(lib_->TextureQuality(), 3);
}

TEST_F(Lib3DStateTest, StatisticsAreSixteenZeroWords) {
  SLong stats[8];
  // The fill pattern makes any word the call leaves unwritten show up. It is laid down again
  // before the second call, because the first has zeroed the array.
  std::memset(stats, 0x55, sizeof stats);
  EXPECT_EQ(lib_->GetStats(stats), CLib3D::kOk);
  for (SLong s : stats) EXPECT_EQ(s, 0);
  std::memset(stats, 0x55, sizeof stats);
  EXPECT_EQ(lib_->GetStatsExtra(stats), CLib3D::kOk);
  for (SLong s : stats) EXPECT_EQ(s, 0);
}

TEST_F(Lib3DStateTest, ShortEntriesOutsideTheTableAreIgnored) {
  lib_->SetShortEntry(0x1234, 0);
  lib_->SetShortEntry(0xBEEF, Lib3D::kShortEntries - 1);
  EXPECT_EQ(lib_->GetShortEntry(0), 0x1234);
  EXPECT_EQ(lib_->GetShortEntry(Lib3D::kShortEntries - 1), 0xBEEF);

  // Past the table lie the statistics: an unchecked index would write them.
  for (SLong index :
       {SLong{Lib3D::kShortEntries}, SLong{Lib3D::kShortEntries + 1}, SLong{-1}, SLong{1 << 20}}) {
    lib_->SetShortEntry(0xFFFF, index);
    EXPECT_EQ(lib_->GetShortEntry(index), 0) << index;
  }
  SLong stats[8];
  lib_->GetStats(stats);
  EXPECT_EQ(stats[0], 0);
  // The entries between the two written ones must still be 0, and the last must still hold 0xBEEF:
  // an index clamped or wrapped into the table would have left 0xFFFF behind.
  for (SLong i = 1; i < Lib3D::kShortEntries - 1; ++i) EXPECT_EQ(lib_->GetShortEntry(i), 0) << i;
  EXPECT_EQ(lib_->GetShortEntry(Lib3D::kShortEntries - 1), 0xBEEF);
}

TEST_F(Lib3DStateTest, DebugParamsKeepTheFlagsAndTheScreenshotTiles) {
  Lib3DDebugParams params;
  params.debugOutput = 0x408;
  params.landscapeTextures = 2;
  params.screenshotTiles = 0;
  lib_->SetDebugParams(params);
  EXPECT_EQ(lib3d::g_diagnostics, 0x408);
  EXPECT_EQ(lib3d::g_debugParams.landscapeTextures, 2);
  EXPECT_LT(lib3d::g_screenshotTiles, 0) << "no tiles: the projection's usual path";
  EXPECT_EQ(lib3d::g_tileCounter, -1);

  params.screenshotTiles = 3;
  lib_->SetDebugParams(params);
  EXPECT_EQ(lib3d::g_screenshotTiles, 3);
  // The counter starts at the square of the tile count, 3 * 3 = 9.
  EXPECT_EQ(lib3d::g_tileCounter, 9);

  params.screenshotTiles = 0;
  lib_->SetDebugParams(params);
  EXPECT_LT(lib3d::g_screenshotTiles, 0);

  // The count comes from the settings file: the largest whose square fits the counter is taken,
  // a larger one takes no tiled screenshots.
  params.screenshotTiles = 46340;
  lib_->SetDebugParams(params);
  EXPECT_EQ(lib3d::g_screenshotTiles, 46340);
  EXPECT_EQ(lib3d::g_tileCounter, 46340 * 46340);
  for (const SLong tiles : {SLong{46341}, SLong{0x7FFFFFFF}}) {
    params.screenshotTiles = tiles;
    lib_->SetDebugParams(params);
    EXPECT_LT(lib3d::g_screenshotTiles, 0) << tiles;
  }
}

TEST_F(Lib3DStateTest, PrintCounterWritesItsPhraseOnlyUnderItsFlag) {
  testsupport::TempFolder dir;
  SetSettingsFolder(dir.path());
  debug_phrases::ResetForTests();
  lib_->PrintCounter();
  EXPECT_EQ(testsupport::ReadFile(SettingsPath("tlx_out.txt")), "");

  Lib3DDebugParams params;
  params.debugOutput = lib3d::kDiagnoseCounter;
  lib_->SetDebugParams(params);
  lib_->PrintCounter();
  const std::string log = testsupport::ReadFile(SettingsPath("tlx_out.txt"));
  EXPECT_NE(log.find("LockAndDoRedCross("), std::string::npos) << log;
  EXPECT_NE(log.find("getInstance()=0"), std::string::npos) << log;
  // The phrase state and the settings folder outlive this test, so both are reset while the
  // temporary folder still exists. The checks above are EXPECTs, which do not leave the test
  // early, so this point is reached even when one fails.
  debug_phrases::ResetForTests();
  SetSettingsFolder("");
}

// The static and model renderers' side, as a test double records it.
struct Forwarded {
  // The drawStaticShape double fills the struct by position, so the first six fields must keep
  // this order: the four numbers, then record, then lib.
  SLong shape = 0, subMesh = 0, firstIndex = 0, gunsight = 0;
  void* record = nullptr;
  Lib3D* lib = nullptr;
  const void* block = nullptr;
  void* objectRecord = nullptr;
  float shapeValueSeen = 0.0f;
  SLong key = 0;
  SLong testValue = 0;
  // The sub-mesh queries: shape, sub-mesh and model record as the library handed them on.
  SLong queryShape = 0, querySubMesh = 0;
  const void* queryRecord = nullptr;
};
// The hook lambdas capture nothing, so they record into a global, which the test clears before it
// starts.
Forwarded g_seen;

TEST_F(Lib3DStateTest, ForwardingSlotsReachTheirRenderers) {
  g_seen = Forwarded{};
  Lib3DHooks hooks;
  hooks.drawStaticShape = [](Lib3D& lib, SLong shape, SLong subMesh, SLong firstIndex, void* record,
                             SLong gunsight) -> UByte {
    // The hook receives record before gunsight, while the struct holds gunsight first. Fields not
    // listed fall back to their defaults.
    g_seen = Forwarded{shape, subMesh, firstIndex, gunsight, record, &lib};
    return 7;
  };
  hooks.drawStaticObject = [](const void* block, void* record) {
    g_seen.block = block;
    g_seen.objectRecord = record;
    // Copied while the hook runs, since a check after the call could not tell whether the value
    // was set before or after the drawer ran.
    g_seen.shapeValueSeen = lib3d::g_forward.staticShapeValue;
  };
  hooks.staticKey = [](SLong key) { g_seen.key = key; };
  hooks.staticTest = [](SLong value) -> SLong {
    g_seen.testValue = value;
    return value * 2;
  };
  hooks.subMeshCount = [](SLong shape, const void* record) -> SLong {
    g_seen.queryShape = shape;
    g_seen.queryRecord = record;
    return 5;
  };
  hooks.subMeshGoOn = [](SLong shape, SLong subMesh, const void* record) {
    g_seen.queryShape = shape;
    g_seen.querySubMesh = subMesh;
    g_seen.queryRecord = record;
    return subMesh == 3;
  };
  SetLib3DHooks(hooks);

  int record = 0;
  // All four numbers differ, so two arguments swapped on the way would be noticed. The record
  // serves only as an address to compare.
  EXPECT_EQ(lib_->DrawStaticShape(11, 12, 13, &record, 14), 7);
  EXPECT_EQ(g_seen.shape, 11);
  EXPECT_EQ(g_seen.subMesh, 12);
  EXPECT_EQ(g_seen.firstIndex, 13);
  EXPECT_EQ(g_seen.record, &record);
  EXPECT_EQ(g_seen.gunsight, 14);
  EXPECT_EQ(g_seen.lib, lib_);

  // The sub-mesh queries answer with the model drawer's answers.
  const int model = 0;
  EXPECT_EQ(lib_->SubMeshCount(31, &model), 5);
  EXPECT_EQ(g_seen.queryShape, 31);
  EXPECT_EQ(g_seen.queryRecord, &model);
  EXPECT_TRUE(lib_->SubMeshGoOn(32, 3, &record));
  EXPECT_EQ(g_seen.queryShape, 32);
  EXPECT_EQ(g_seen.querySubMesh, 3);
  EXPECT_EQ(g_seen.queryRecord, &record);
  EXPECT_FALSE(lib_->SubMeshGoOn(33, 4, &model));
  EXPECT_EQ(g_seen.querySubMesh, 4);

  // Planted values that the draw call must replace: the sub-skin index becomes 254 and the draw
  // count goes back to 0.
  lib3d::g_subSkinIndex = 3;
  lib3d::g_forward.staticDrawCount = 40;
  const int block = 0;
  lib_->DrawStaticObject(&block, &record, 25);
  EXPECT_EQ(g_seen.block, &block);
  EXPECT_EQ(g_seen.objectRecord, &record);
  EXPECT_EQ(g_seen.shapeValueSeen, 25.0f) << "set before the object drawer runs";
  EXPECT_EQ(lib3d::g_subSkinIndex, 254);
  EXPECT_EQ(lib3d::g_forward.staticDrawCount, 0);

  lib3d::g_forward.staticObjectOpen = true;
  // Ending the object clears the open flag and sets the shape value to -1, replacing the 25 left
  // by the draw above.
  lib_->EndStaticObject(0, 0);
  EXPECT_FALSE(lib3d::g_forward.staticObjectOpen);
  EXPECT_EQ(lib3d::g_forward.staticShapeValue, -1.0f);

  lib_->StaticKey(0x41);
  EXPECT_EQ(g_seen.key, 0x41);
  EXPECT_EQ(lib_->StaticTest(21), 42);

  // These setters call no hook. They store their arguments in g_forward, and the animation block
  // is kept as the caller's pointer.
  lib_->SetStaticCullClockwise(1);
  lib_->EnableModelEffects(1);
  lib_->SetClockAnimation(1);
  lib_->SetMultiSkinContext(&block, 64, 9);
  EXPECT_EQ(lib3d::g_forward.staticCullClockwise, 1);
  EXPECT_EQ(lib3d::g_forward.modelEffects, 1);
  EXPECT_EQ(lib3d::g_forward.clockAnimation, 1);
  EXPECT_EQ(lib3d::g_forward.skinAnimData, &block);
  EXPECT_EQ(lib3d::g_forward.skinAnimSize, 64);
  EXPECT_EQ(lib3d::g_forward.skinShape, 9);
}

TEST_F(Lib3DStateTest, ForwardingSlotsDoNothingBeforeTheRenderersExist) {
  // SetUp has cleared the hooks, so the library itself must answer: 0 or false where a result is
  // due, and no effect from StaticKey.
  EXPECT_EQ(lib_->DrawStaticShape(1, 2, 3, nullptr, 0), 0);
  EXPECT_EQ(lib_->SubMeshCount(1, nullptr), 0);
  EXPECT_FALSE(lib_->SubMeshGoOn(1, 0, nullptr));
  EXPECT_EQ(lib_->StaticTest(5), 0);
  lib_->StaticKey(1);
  lib_->DrawStaticObject(nullptr, nullptr, 4);
  // The shape value is stored even when there is no drawer to call.
  EXPECT_EQ(lib3d::g_forward.staticShapeValue, 4.0f);
}

}  // namespace
