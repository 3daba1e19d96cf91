// Surface copies and the D3DX-like texture helpers: off-screen plain surfaces, StretchRect,
// UpdateSurface, GetRenderTargetData, loading surfaces from memory (per format, with pitch,
// source rectangle and scaling) and from surfaces, texture requirements and mip filtering.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "platform/gfx/d3dx_texture.h"

namespace gfxtest::copies {
namespace {

using CopyTest = DeviceTest;

// The words of a locked 32-bit surface rectangle, row after row.
std::vector<uint32_t> Words(Surface* surface, UINT width, UINT height) {
  // Stays all zero if the lock fails; the failed expectation then marks the test while the caller
  // goes on.
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  if (locked.pBits == nullptr) return out;
  // Rows are copied one at a time because Pitch, the distance between row starts, may be larger
  // than width * 4.
  for (UINT y = 0; y < height; ++y) {
    std::memcpy(&out[y * width], static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                width * 4);
  }
  surface->UnlockRect();
  return out;
}

// Writes words row after row; width must be the surface's width in pixels. With width 3, word 4
// goes to row 1, column 1, at byte Pitch + 4. A failed ASSERT here leaves only this helper, not
// the calling test.
void Fill(Surface* surface, const std::vector<uint32_t>& words, UINT width) {
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  for (size_t i = 0; i < words.size(); ++i) {
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + (i / width) * locked.Pitch + (i % width) * 4,
                &words[i], 4);
  }
  ASSERT_EQ(surface->UnlockRect(), D3D_OK);
}

// Creation is refused for a zero width, an excessive height, a block format and a depth format,
// and the out pointer stays null throughout.
TEST_F(CopyTest, PlainSurfacesAreBoundedLockAndAreNoTargets) {
  Surface* surface = nullptr;
  EXPECT_EQ(device_->CreateOffscreenPlainSurface(0, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &surface),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(
      device_->CreateOffscreenPlainSurface(4, 100000, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &surface),
      D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_DXT1, D3DPOOL_DEFAULT, &surface),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_D16, D3DPOOL_DEFAULT, &surface),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(surface, nullptr);
  ASSERT_EQ(
      device_->CreateOffscreenPlainSurface(3, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface),
      D3D_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 3u);
  EXPECT_EQ(desc.Height, 2u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
  Fill(surface, {1, 2, 3, 4, 5, 6}, 3);
  EXPECT_EQ(Words(surface, 3, 2), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // The surface is 3 wide and right is exclusive, so a right edge of 4 reaches one column too far.
  const RECT outside{2, 0, 4, 1};
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(surface->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderTarget(0, surface), D3DERR_INVALIDCALL);
  // A count of 0 shows that the refused SetRenderTarget kept no reference to the surface.
  EXPECT_EQ(surface->Release(), 0u);
}

TEST_F(CopyTest, SavedScreenRestoresARectangleAndLeavesTheRest) {
  // What the renderer's screen save does: the back buffer into a plain surface of its size and
  // format, later one rectangle of it back.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1, 0), D3D_OK);
  DrawTQuad(4, 4, 12, 10, D3DCOLOR_XRGB(255, 0, 0));
  Surface* back = nullptr;
  // GetRenderTarget hands out a reference of its own, which the Release at the end gives back.
  ASSERT_EQ(device_->GetRenderTarget(0, &back), D3D_OK);
  Surface* saved = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                 &saved),
            D3D_OK);
  ASSERT_EQ(device_->StretchRect(back, nullptr, saved, nullptr, D3DTEXF_NONE), D3D_OK);
  // Green replaces the whole picture, so blue or red seen afterwards can only have come from the
  // saved copy.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1, 0), D3D_OK);
  // Right and bottom are exclusive: columns 2 to 7 and rows 3 to 8 come back.
  const RECT r{2, 3, 8, 9};
  ASSERT_EQ(device_->StretchRect(saved, &r, back, &r, D3DTEXF_NONE), D3D_OK);
  const auto pixels = ReadBack();
  for (UINT y = 0; y < kHeight; ++y) {
    for (UINT x = 0; x < kWidth; ++x) {
      const bool restored = x >= 2 && x < 8 && y >= 3 && y < 9;
      const bool quad = x >= 4 && x < 12 && y >= 4 && y < 10;
      // Green outside the rectangle; inside it, red where the quad was and blue elsewhere. So
      // (2,3) is blue, (4,4) is red, and (8,4) is green although the quad once covered it.
      const uint32_t expected = !restored ? 0x00FF00 : quad ? 0xFF0000 : 0x0000FF;
      ASSERT_EQ(Rgb(pixels, x, y), expected) << "pixel " << x << "," << y;
    }
  }
  back->Release();
  EXPECT_EQ(saved->Release(), 0u);
}

TEST_F(CopyTest, StretchRectScalesByItsFilter) {
  Surface* source = nullptr;
  Surface* destination = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(2, 1, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &source),
            D3D_OK);
  ASSERT_EQ(
      device_->CreateOffscreenPlainSurface(4, 1, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &destination),
      D3D_OK);
  Fill(source, {0xFF000000u, 0xFFFFFFFFu}, 2);
  ASSERT_EQ(device_->StretchRect(source, nullptr, destination, nullptr, D3DTEXF_POINT), D3D_OK);
  // Point filtering repeats the nearest pixel, so two pixels stretched to four give each one
  // twice.
  EXPECT_EQ(Words(destination, 4, 1),
            (std::vector<uint32_t>{0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}));
  // Bilinear, pixel centres onto pixel centres: 0, a quarter, three quarters, all.
  ASSERT_EQ(device_->StretchRect(source, nullptr, destination, nullptr, D3DTEXF_LINEAR), D3D_OK);
  // The destination centres fall at -0.25, 0.25, 0.75 and 1.25 in source pixels, and the outer two
  // are clamped. White then weighs 0, 1/4, 3/4 and 1: 255 / 4 = 63.75 rounds to 0x40, and 191.25
  // to 0xBF.
  EXPECT_EQ(Words(destination, 4, 1),
            (std::vector<uint32_t>{0xFF000000u, 0xFF404040u, 0xFFBFBFBFu, 0xFFFFFFFFu}));
  EXPECT_EQ(device_->StretchRect(source, nullptr, destination, nullptr, D3DTEXF_ANISOTROPIC),
            D3DERR_INVALIDCALL);
  source->Release();
  destination->Release();
}

struct BadRectCase {
  // Becomes part of the test's name, so it must be unique within the table and hold only letters,
  // digits or underscores.
  const char* name;
  RECT source;
  RECT destination;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one the device fixture already has.
class BadRects : public CopyTest, public ::testing::WithParamInterface<BadRectCase> {};

TEST_P(BadRects, CopiesRefuseRectanglesOutsideTheirSurfaces) {
  const BadRectCase& c = GetParam();
  Surface* a = nullptr;
  Surface* b = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &a),
            D3D_OK);
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &b),
            D3D_OK);
  // A known pattern in the destination lets the end of the test prove that a refused copy wrote
  // nothing.
  Fill(b, std::vector<uint32_t>(64, 0x12345678u), 8);
  EXPECT_EQ(device_->StretchRect(a, &c.source, b, &c.destination, D3DTEXF_NONE),
            D3DERR_INVALIDCALL);
  // UpdateSurface takes only a top-left point; the extent comes from the source rectangle. At
  // (6,7) a 2 x 2 source would need row 8 of a surface whose last row is 7.
  const POINT at{c.destination.left, c.destination.top};
  EXPECT_EQ(device_->UpdateSurface(a, &c.source, b, &at), D3DERR_INVALIDCALL);
  EXPECT_EQ(Words(b, 8, 8), std::vector<uint32_t>(64, 0x12345678u));
  a->Release();
  b->Release();
}

// Each row has one bad rectangle and keeps the other within the 8 x 8 surface. The far one sits
// close to the largest 32-bit signed value, where adding an extent carelessly could overflow.
INSTANTIATE_TEST_SUITE_P(
    Copies, BadRects,
    ::testing::Values(BadRectCase{"SourcePastTheRight", {4, 0, 9, 2}, {0, 0, 5, 2}},
                      BadRectCase{"SourceNegative", {-1, 0, 2, 2}, {0, 0, 3, 2}},
                      BadRectCase{"SourceEmpty", {2, 2, 2, 4}, {0, 0, 1, 2}},
                      BadRectCase{"SourceUpsideDown", {0, 4, 2, 2}, {0, 0, 2, 2}},
                      BadRectCase{"DestinationPastTheBottom", {0, 0, 2, 2}, {6, 7, 8, 9}},
                      BadRectCase{
                          "DestinationFarAway", {0, 0, 2, 2}, {0x7FFFFFF0, 0, 0x7FFFFFF2, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyTest, UpdateSurfaceCopiesToAPointUnscaled) {
  Surface* source = nullptr;
  Surface* destination = nullptr;
  Surface* other = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(3, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source),
            D3D_OK);
  ASSERT_EQ(
      device_->CreateOffscreenPlainSurface(4, 3, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &destination),
      D3D_OK);
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 3, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &other),
            D3D_OK);
  Fill(source, {1, 2, 3, 4, 5, 6}, 3);
  Fill(destination, std::vector<uint32_t>(12, 9), 4);
  // Picks columns 1 and 2 of both rows, the words 2, 3 and 5, 6. Placed at (2,1) they fill the
  // lower right corner of the 4 x 3 destination, and the 9s around them must stay.
  const RECT r{1, 0, 3, 2};
  const POINT at{2, 1};
  ASSERT_EQ(device_->UpdateSurface(source, &r, destination, &at), D3D_OK);
  EXPECT_EQ(Words(destination, 4, 3), (std::vector<uint32_t>{9, 9, 9, 9, 9, 9, 2, 3, 9, 9, 5, 6}));
  // Formats must match; the whole source must fit.
  EXPECT_EQ(device_->UpdateSurface(source, nullptr, other, nullptr), D3DERR_INVALIDCALL);
  // A 3 x 2 source placed here would need 5 columns and 4 rows, but the destination has 4 and 3.
  // It is refused, not clipped.
  const POINT far{2, 2};
  EXPECT_EQ(device_->UpdateSurface(source, nullptr, destination, &far), D3DERR_INVALIDCALL);
  source->Release();
  destination->Release();
  other->Release();
}

TEST_F(CopyTest, RenderTargetDataReadsWhatWasDrawn) {
  Texture* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                   &target),
            D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  Surface* back = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &back), D3D_OK);
  // Clear works on the current target, so the texture's level has to be bound first.
  ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1, 0), D3D_OK);
  // The back buffer becomes the target again before the level is read, which also ends the
  // device's use of the level.
  ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
  Surface* memory = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &memory),
            D3D_OK);
  ASSERT_EQ(device_->GetRenderTargetData(level, memory), D3D_OK);
  // 10, 20, 30 is 0x0A141E. The top byte is masked off because X8R8G8B8 gives it no meaning.
  for (uint32_t word : Words(memory, 8, 8)) EXPECT_EQ(word & 0xFFFFFF, 0x0A141Eu);
  Surface* small = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &small),
            D3D_OK);
  // The sizes must be equal: a destination of half the width is refused and not filled in part.
  EXPECT_EQ(device_->GetRenderTargetData(level, small), D3DERR_INVALIDCALL);
  small->Release();
  memory->Release();
  back->Release();
  level->Release();
  target->Release();
}

// --- loading from memory ---

struct FormatCase {
  const char* name;
  D3DFORMAT format;
  // Bytes in memory order, lowest first: the 5-6-5 word 0xFC01 is written as 01 FC.
  std::vector<uint8_t> pixel;  // one source pixel
  uint32_t argb;               // as it reads into A8R8G8B8
};

class LoadFormats : public CopyTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(LoadFormats, SourceFormatsConvertIntoArgb) {
  const FormatCase& c = GetParam();
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // Two pixels, the row padded past them as a file's rows may be.
  std::vector<uint8_t> source(c.pixel);
  source.insert(source.end(), c.pixel.begin(), c.pixel.end());
  // The three filler bytes belong to the pitch passed below: a 3-byte format gives 2 * 3 + 3 = 9.
  // If the loader took them for pixels, 0xEE would show in the result.
  source.resize(source.size() + 3, 0xEE);
  const RECT rect{0, 0, 2, 1};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, source.data(), c.format,
                                      static_cast<UINT>(source.size()), nullptr, &rect,
                                      D3DX_FILTER_NONE, 0),
            D3D_OK);
  EXPECT_EQ(Words(level, 2, 1), (std::vector<uint32_t>{c.argb, c.argb}));
  level->Release();
  texture->Release();
}

// Narrow channels are widened to the full range: in A4R4G4B4 the word 0x8421 becomes 0x88442211,
// each digit doubled. Formats without alpha read as opaque, A8 gives black with that alpha, and L8
// copies its value into all three colours. The single alpha bit of A1R5G5B5 becomes 0xFF or 0x00.
INSTANTIATE_TEST_SUITE_P(
    Load, LoadFormats,
    ::testing::Values(
        FormatCase{"A8R8G8B8", D3DFMT_A8R8G8B8, {0x30, 0x20, 0x10, 0x80}, 0x80102030u},
        FormatCase{"X8R8G8B8", D3DFMT_X8R8G8B8, {0x30, 0x20, 0x10, 0x00}, 0xFF102030u},
        FormatCase{"R8G8B8", D3DFMT_R8G8B8, {0x30, 0x20, 0x10}, 0xFF102030u},
        // 5-6-5: red 31, green 32, blue 1 -> 255, 130, 8.
        FormatCase{"R5G6B5", D3DFMT_R5G6B5, {0x01, 0xFC}, 0xFFFF8208u},
        FormatCase{"A1R5G5B5", D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0xFF0000FFu},
        FormatCase{"A1R5G5B5Clear", D3DFMT_A1R5G5B5, {0x00, 0x7C}, 0x00FF0000u},
        FormatCase{"X1R5G5B5", D3DFMT_X1R5G5B5, {0xE0, 0x03}, 0xFF00FF00u},
        FormatCase{"A4R4G4B4", D3DFMT_A4R4G4B4, {0x21, 0x84}, 0x88442211u},
        FormatCase{"X4R4G4B4", D3DFMT_X4R4G4B4, {0x21, 0x04}, 0xFF442211u},
        FormatCase{"A8", D3DFMT_A8, {0x7F}, 0x7F000000u},
        FormatCase{"L8", D3DFMT_L8, {0x42}, 0xFF424242u}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
  const char* name;
  D3DFORMAT format;
  uint32_t argb;                // the source pixel
  // Only as many bytes as listed here are compared. The X8R8G8B8 row lists three, which leaves its
  // unused top byte unchecked.
  std::vector<uint8_t> stored;  // what the destination level holds
};

class StoreFormats : public CopyTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(StoreFormats, ArgbConvertsIntoTheDestinationFormat) {
  const WriteCase& c = GetParam();
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  const RECT rect{0, 0, 1, 1};
  // Source and destination are both one pixel, so the default filter has nothing to blend and only
  // the format conversion shows.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, &c.argb, D3DFMT_A8R8G8B8, 4, nullptr,
                                      &rect, D3DX_DEFAULT, 0),
            D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const std::vector<uint8_t> got(static_cast<const uint8_t*>(locked.pBits),
                                 static_cast<const uint8_t*>(locked.pBits) + c.stored.size());
  level->UnlockRect();
  EXPECT_EQ(got, c.stored);
  level->Release();
  texture->Release();
}

// Narrowing cases: green 0x80 becomes 32 of 63, which with full red makes the 5-6-5 word 0xFC00.
// One-bit alpha splits at the middle: 0x80 sets the bit and 0x7F clears it. A8 keeps the alpha and
// drops the colour.
INSTANTIATE_TEST_SUITE_P(
    Store, StoreFormats,
    ::testing::Values(WriteCase{"R5G6B5", D3DFMT_R5G6B5, 0xFFFF8000u, {0x00, 0xFC}},
                      WriteCase{"A1R5G5B5", D3DFMT_A1R5G5B5, 0x80FF0000u, {0x00, 0xFC}},
                      WriteCase{"A1R5G5B5BelowHalf", D3DFMT_A1R5G5B5, 0x7F0000FFu, {0x1F, 0x00}},
                      WriteCase{"A4R4G4B4", D3DFMT_A4R4G4B4, 0x88442211u, {0x21, 0x84}},
                      WriteCase{"X8R8G8B8", D3DFMT_X8R8G8B8, 0x00102030u, {0x30, 0x20, 0x10}},
                      WriteCase{"A8", D3DFMT_A8, 0x7F123456u, {0x7F}},
                      WriteCase{"L8", D3DFMT_L8, 0xFF808080u, {0x80}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyTest, LoadTakesTheSourceRectangleAndScalesLinearlyIntoTheWholeDestination) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // A 3 x 2 R8G8B8 image with a padded pitch; its rectangle (1,1)-(3,2) is black then white.
  const uint8_t image[2][12] = {{1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0},
                                {9, 9, 9, 0, 0, 0, 255, 255, 255, 0, 0, 0}};
  // Starts at row 1, column 1, which is byte 12 + 3 of the image. The 9s just left of it would
  // tint the first result if filtering looked outside the rectangle.
  const RECT rect{1, 1, 3, 2};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, image, D3DFMT_R8G8B8, 12, nullptr,
                                      &rect, D3DX_FILTER_LINEAR, 0),
            D3D_OK);
  // The same weights as in the StretchRect test, now with a conversion from three bytes per pixel
  // on the way.
  EXPECT_EQ(Words(level, 4, 1),
            (std::vector<uint32_t>{0xFF000000u, 0xFF404040u, 0xFFBFBFBFu, 0xFFFFFFFFu}));
  // A colour key turns its pixels transparent black.
  const uint32_t keyed[2] = {0xFFFF00FFu, 0xFF00FF00u};
  const RECT two{0, 0, 2, 1};
  // Covers only the left half of the four-pixel level, so the right half must keep what the
  // previous load wrote.
  const RECT left{0, 0, 2, 1};
  // The key is a full ARGB value and matches the first pixel only. The load before passed 0 as the
  // key, and its black pixel stayed opaque.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &left, keyed, D3DFMT_A8R8G8B8, 8, nullptr,
                                      &two, D3DX_FILTER_NONE, 0xFFFF00FFu),
            D3D_OK);
  const auto words = Words(level, 4, 1);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 0xFF00FF00u);
  EXPECT_EQ(words[3], 0xFFFFFFFFu);  // outside the destination rectangle
  level->Release();
  texture->Release();
}

TEST_F(CopyTest, LoadRefusesWhatItCannotBound) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // Exactly 4 x 4 pixels of four bytes, so the good rectangle with a pitch of 16 uses the whole
  // buffer and no more.
  const std::vector<uint8_t> pixels(64, 0x55);
  const RECT good{0, 0, 4, 4};
  const RECT negative{-1, 0, 4, 4};
  const RECT empty{2, 0, 2, 4};
  // A row of 0x40000000 pixels at four bytes each is 2^32 bytes, which wraps to 0 in 32 bits and
  // would then seem to fit any pitch.
  const RECT huge{0, 0, 0x40000000, 1};
  // Starts at column 2, inside a block, while DXT1 data can only be addressed in steps of 4
  // pixels.
  const RECT misaligned{2, 0, 6, 4};
  const RECT outside{0, 0, 5, 4};
  // The source is a bare pointer, so without a rectangle its size is unknown; a null rectangle is
  // refused and does not mean the whole image.
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16,
                                      nullptr, nullptr, D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, nullptr, D3DFMT_A8R8G8B8, 16,
                                      nullptr, &good, D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  // A left edge below zero, a width of zero and a row size beyond 32 bits fail in the same way.
  for (const RECT* bad : {&negative, &empty, &huge}) {
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16,
                                        nullptr, bad, D3DX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
  }
  // A pitch shorter than the rectangle's rows, a block rectangle off its blocks, a destination
  // rectangle past the surface, a format the loader does not know.
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 12,
                                      nullptr, &good, D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, pixels.data(), D3DFMT_DXT1, 16,
                                      nullptr, &misaligned, D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &outside, pixels.data(), D3DFMT_A8R8G8B8, 16,
                                      nullptr, &good, D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, pixels.data(), D3DFMT_D16, 16,
                                      nullptr, &good, D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  // The level still holds the zeros it had before, so none of the refused loads wrote anything
  // before failing.
  EXPECT_EQ(Words(level, 4, 4), std::vector<uint32_t>(16, 0));
  level->Release();
  texture->Release();
}

// One DXT1 block: colour 0 white, colour 1 black, every texel colour 0 but the first (1).
constexpr std::array<uint8_t, 8> kBlock = {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};

TEST_F(CopyTest, BlocksLoadAsTheyAreOrDecoded) {
  Texture* blocks = nullptr;
  Texture* plain = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &blocks), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain), D3D_OK);
  Surface* blockLevel = nullptr;
  Surface* plainLevel = nullptr;
  ASSERT_EQ(blocks->GetSurfaceLevel(0, &blockLevel), D3D_OK);
  ASSERT_EQ(plain->GetSurfaceLevel(0, &plainLevel), D3D_OK);
  const RECT rect{0, 0, 4, 4};
  // A 4 x 4 DXT1 level has a pitch of 8 bytes.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(blockLevel, nullptr, nullptr, kBlock.data(), D3DFMT_DXT1, 8,
                                      nullptr, &rect, D3DX_DEFAULT, 0),
            D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(blockLevel->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Block data loaded into a level of the same block format must arrive byte for byte, not decoded
  // and encoded again.
  EXPECT_EQ(std::memcmp(locked.pBits, kBlock.data(), 8), 0);
  blockLevel->UnlockRect();
  // Here the formats differ, so the block is decoded. Its index bytes begin with 0x01, and the
  // lowest two bits belong to the first texel: that one takes colour 1, black, and the other
  // fifteen take colour 0.
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(plainLevel, nullptr, nullptr, blockLevel, nullptr, nullptr,
                                       D3DX_FILTER_NONE, 0),
            D3D_OK);
  const auto words = Words(plainLevel, 4, 4);
  EXPECT_EQ(words[0], 0xFF000000u);
  for (size_t i = 1; i < words.size(); ++i) EXPECT_EQ(words[i], 0xFFFFFFFFu) << i;
  // Blocks are not encoded: pixels do not load into a block level.
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(blockLevel, nullptr, nullptr, plainLevel, nullptr, nullptr,
                                       D3DX_FILTER_NONE, 0),
            D3DERR_INVALIDCALL);
  blockLevel->Release();
  plainLevel->Release();
  blocks->Release();
  plain->Release();
}

TEST_F(CopyTest, LevelZeroCopiesOntoAnotherTextureAndFiltersDown) {
  // The renderer's texture copy: level 0 onto level 0 without a filter, then the mips.
  Texture* source = nullptr;
  Texture* destination = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source), D3D_OK);
  // Asking for 0 levels gives the full chain: 4 x 2, 2 x 1 and 1 x 1, the three levels checked
  // next.
  ASSERT_EQ(device_->CreateTexture(4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &destination),
            D3D_OK);
  ASSERT_EQ(destination->GetLevelCount(), 3u);
  Surface* from = nullptr;
  Surface* to = nullptr;
  ASSERT_EQ(source->GetSurfaceLevel(0, &from), D3D_OK);
  ASSERT_EQ(destination->GetSurfaceLevel(0, &to), D3D_OK);
  // Alpha varies along with the colours, so a filter that skipped or mixed up a channel would give
  // a different average.
  const std::vector<uint32_t> texels = {0x00000000u, 0x40404040u, 0x80FF0000u, 0x8000FF00u,
                                        0x10101010u, 0x30303030u, 0xFF0000FFu, 0x7F000000u};
  Fill(from, texels, 4);
  ASSERT_EQ(
      D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_NONE, 0),
      D3D_OK);
  EXPECT_EQ(Words(to, 4, 2), texels);
  // Level 0 is the source here and the levels below it are written, so its texels have to be in
  // place first.
  ASSERT_EQ(D3DXFilterTexture(destination, nullptr, 0, D3DX_DEFAULT), D3D_OK);
  // Level 1 (2 x 1): each the box average of its 2 x 2 texels, rounded.
  Surface* one = nullptr;
  Surface* two = nullptr;
  ASSERT_EQ(destination->GetSurfaceLevel(1, &one), D3D_OK);
  ASSERT_EQ(destination->GetSurfaceLevel(2, &two), D3D_OK);
  // Averages each byte separately, adding half the count so the division rounds to nearest. For
  // the left block each channel sums to 0x00 + 0x40 + 0x10 + 0x30 = 128, and (128 + 2) / 4 = 32
  // gives 0x20202020.
  auto average = [](std::vector<uint32_t> words) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t sum = 0;
      for (uint32_t w : words) sum += (w >> shift) & 0xFF;
      out |= ((sum + static_cast<uint32_t>(words.size()) / 2) / static_cast<uint32_t>(words.size()))
             << shift;
    }
    return out;
  };
  // Texels 0 and 1 lie in the top row, 4 and 5 directly below them: together the left 2 x 2 block.
  const uint32_t left = average({texels[0], texels[1], texels[4], texels[5]});
  const uint32_t right = average({texels[2], texels[3], texels[6], texels[7]});
  EXPECT_EQ(Words(one, 2, 1), (std::vector<uint32_t>{left, right}));
  // Level 2 is expected from the already rounded level 1, not from level 0: 0x20202020 and
  // 0xA0404040 give 0x60303030.
  EXPECT_EQ(Words(two, 1, 1), (std::vector<uint32_t>{average({left, right})}));
  // A level past the chain is refused.
  EXPECT_EQ(D3DXFilterTexture(destination, nullptr, 3, D3DX_DEFAULT), D3DERR_INVALIDCALL);
  one->Release();
  two->Release();
  from->Release();
  to->Release();
  source->Release();
  destination->Release();
}

TEST_F(CopyTest, FilteredLevelsAreWhatTheTextureDraws) {
  // A 2 x 2 texture of one grey filtered to its 1 x 1 level, drawn minified with mips.
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // Black and white on the diagonals: each colour channel sums to 510, and (510 + 2) / 4 = 128,
  // the 0x80 expected from the drawn pixel.
  Fill(level, {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u}, 2);
  ASSERT_EQ(D3DXFilterTexture(texture, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
  device_->SetTexture(0, texture);
  // Mip levels are not used until this filter is set; point picks a single level without blending
  // two.
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The quad is one pixel in size but spans the whole texture, so two texels fall on one pixel in
  // each direction, which selects level 1. A point sample of level 0 would be pure black or white.
  const TTexVertex quad[4] = {{0, 0, 0.5f, 1, 0, 0, 0},
                              {1, 0, 0.5f, 1, 0, 1, 0},
                              {0, 1, 0.5f, 1, 0, 0, 1},
                              {1, 1, 0.5f, 1, 0, 1, 1}};
  device_->SetFVF(kTTexVertexFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TTexVertex)), D3D_OK);
  EXPECT_EQ(Rgb(ReadBack(), 0, 0), 0x808080u);
  // Unbound first, so the device no longer uses the texture when the test releases it.
  device_->SetTexture(0, nullptr);
  level->Release();
  texture->Release();
}

struct RequirementCase {
  const char* name;
  // What is asked for; 0 leaves the choice to the function. A width of 0xBEEF is a marker that the
  // test replaces with a value from the device's caps.
  UINT width, height, levels;
  DWORD usage;
  D3DFORMAT format;
  UINT wantWidth, wantHeight, wantLevels;
  D3DFORMAT wantFormat;
};

class Requirements : public CopyTest, public ::testing::WithParamInterface<RequirementCase> {};

TEST_P(Requirements, NearestTextureTheDeviceMakes) {
  const RequirementCase& c = GetParam();
  D3DCAPS9 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  // The largest width differs between devices, so the marker becomes twice the limit on the way
  // in, and in wantWidth it means the limit itself.
  UINT width = c.width == 0xBEEF ? caps.MaxTextureWidth * 2 : c.width;
  UINT height = c.height;
  UINT levels = c.levels;
  D3DFORMAT format = c.format;
  ASSERT_EQ(D3DXCheckTextureRequirements(device_, &width, &height, &levels, c.usage, &format,
                                         D3DPOOL_MANAGED),
            D3D_OK);
  EXPECT_EQ(width, c.wantWidth == 0xBEEF ? caps.MaxTextureWidth : c.wantWidth);
  EXPECT_EQ(height, c.wantHeight);
  EXPECT_EQ(levels, c.wantLevels);
  EXPECT_EQ(format, c.wantFormat);
  // What it answers, the device makes.
  Texture* texture = nullptr;
  // Skips the creation when the answer is the device's maximum and that is above 2048, which
  // avoids making a very large texture.
  if (width <= 2048) {
    // Direct3D allows render targets only in the default pool, while the plain cases use the
    // managed one.
    const D3DPOOL pool = (c.usage & D3DUSAGE_RENDERTARGET) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    EXPECT_EQ(device_->CreateTexture(width, height, levels, c.usage, format, pool, &texture),
              D3D_OK);
    if (texture != nullptr) texture->Release();
  }
}

// Zeros and an unknown format become 256 x 256 A8R8G8B8 with 9 levels, 256 halved down to 1. A
// chain of 20 for 64 x 64 is cut to 7. DXT1 sizes round up to multiples of 4, so 6 x 10 becomes 8
// x 12. Formats that do not fit the request, such as L8 for a target, are replaced by X8R8G8B8.
INSTANTIATE_TEST_SUITE_P(
    Requirements, Requirements,
    ::testing::Values(
        RequirementCase{"Defaults", 0, 0, 0, 0, D3DFMT_UNKNOWN, 256, 256, 9, D3DFMT_A8R8G8B8},
        RequirementCase{"KeptAsAsked", 64, 32, 3, 0, D3DFMT_R5G6B5, 64, 32, 3, D3DFMT_R5G6B5},
        RequirementCase{"LevelsCutToTheChain", 64, 64, 20, 0, D3DFMT_A4R4G4B4, 64, 64, 7,
                        D3DFMT_A4R4G4B4},
        RequirementCase{"ThreeBytesBecomeFour", 16, 16, 1, 0, D3DFMT_R8G8B8, 16, 16, 1,
                        D3DFMT_X8R8G8B8},
        RequirementCase{"BlocksWhole", 6, 10, 1, 0, D3DFMT_DXT1, 8, 12, 1, D3DFMT_DXT1},
        RequirementCase{"TargetFormat", 32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_L8, 32, 32, 1,
                        D3DFMT_X8R8G8B8},
        RequirementCase{"TooWide", 0xBEEF, 4, 1, 0, D3DFMT_A8R8G8B8, 0xBEEF, 4, 1,
                        D3DFMT_A8R8G8B8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gfxtest::copies
