// Cube and volume textures: creation limits, locks that read back what was written, what a
// stage samples from them by direction or by depth, cube faces as render targets, and the mip
// filter over a cube's faces.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "platform/gfx/d3dx_texture.h"

namespace gfxtest::kinds {
namespace {

// Pre-transformed with one set of three texture coordinates.
struct DirVertex {
  // Positions are already in pixels, and the draws below use an rhw of 1, so the coordinates are
  // interpolated without perspective.
  float x, y, z, rhw;
  // For a cube these are a direction, whose length does not matter; for a volume, r picks the
  // depth.
  float s, t, r;
};
// The bits from 16 up give the size of coordinate set 0, and 1 there means three floats. Without
// it the set would have two, and the format would describe 24 bytes instead of DirVertex's 28.
constexpr DWORD kDirFvf = D3DFVF_XYZRHW | D3DFVF_TEX(1) | (1u << 16);

// Indexed by D3DCUBEMAP_FACES: +X, -X, +Y, -Y, +Z, -Z. The six colours are all different, so two
// swapped faces cannot pass.
constexpr std::array<D3DCOLOR, 6> kFaceColours = {
    D3DCOLOR_XRGB(255, 0, 0),   D3DCOLOR_XRGB(0, 255, 0),   D3DCOLOR_XRGB(0, 0, 255),
    D3DCOLOR_XRGB(255, 255, 0), D3DCOLOR_XRGB(0, 255, 255), D3DCOLOR_XRGB(255, 0, 255)};

using KindsTest = DeviceTest;

// The edge must be that of the given level, since the loops trust it. ASSERT needs a void function
// and leaves only this helper, so the calling test goes on after a failure here.
void FillFace(CubeTexture* cube, DWORD face, UINT level, UINT edge, D3DCOLOR colour) {
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, 0),
            D3D_OK);
  for (UINT y = 0; y < edge; ++y) {
    // Pitch is in bytes and may be more than edge * 4, so the row address is worked out on a byte
    // pointer before the cast.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
    for (UINT x = 0; x < edge; ++x) row[x] = colour;
  }
  ASSERT_EQ(cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level), D3D_OK);
}

TEST_F(KindsTest, CreationIsBounded) {
  CubeTexture* cube = nullptr;
  VolumeTexture* volume = nullptr;
  EXPECT_EQ(device_->CreateCubeTexture(0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateCubeTexture(100000, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateCubeTexture(8, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &cube),
            D3DERR_INVALIDCALL);
  // Render targets must live in the default pool, so the managed pool is what makes this call
  // invalid.
  EXPECT_EQ(device_->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                       D3DPOOL_MANAGED, &cube),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateVolumeTexture(4, 4, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(
      device_->CreateVolumeTexture(4, 4, 4096, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
      D3DERR_INVALIDCALL);
  // The size is valid here; the block-compressed format is what a volume does not accept.
  EXPECT_EQ(device_->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &volume),
            D3DERR_INVALIDCALL);
  // Both pointers must still be null after all the refusals, so no failed call may leave an object
  // behind.
  EXPECT_EQ(cube, nullptr);
  EXPECT_EQ(volume, nullptr);
  // A full chain: 8 x 8 x 2 has levels 8, 4, 2, 1 across, depth 2, 1, 1, 1.
  ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
            D3D_OK);
  EXPECT_EQ(volume->GetLevelCount(), 4u);
  EXPECT_EQ(volume->GetType(), D3DRTYPE_VOLUMETEXTURE);
  D3DVOLUME_DESC desc{};
  // Each dimension halves on its own and stops at 1: at level 1 the width is 8 / 2 = 4 and the
  // depth 2 / 2 = 1.
  ASSERT_EQ(volume->GetLevelDesc(1, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(desc.Depth, 1u);
  EXPECT_EQ(volume->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);
  EXPECT_EQ(volume->Release(), 0u);
  // A level count of 0 asks for the full chain, here 8, 4, 2, 1.
  ASSERT_EQ(device_->CreateCubeTexture(8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  EXPECT_EQ(cube->GetLevelCount(), 4u);
  EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
  D3DLOCKED_RECT locked{};
  // Faces run from 0 to 5, so 6 is the first one out of range.
  EXPECT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(6), 0, &locked, nullptr, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 4, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  // The right edge of 9 is one past the 8-pixel face, and the other three sides fit.
  const RECT outside{4, 4, 9, 8};
  EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &locked, &outside, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(KindsTest, CubeFacesReadBackAndSampleByDirection) {
  CubeTexture* cube = nullptr;
  ASSERT_EQ(device_->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  // All faces are written before the first is read, so faces that shared storage would show the
  // last colour.
  for (DWORD face = 0; face < 6; ++face) FillFace(cube, face, 0, 4, kFaceColours[face]);
  for (DWORD face = 0; face < 6; ++face) {
    Surface* surface = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // With four 4-byte pixels to a row, word 5 is the pixel at (1, 1), so the check reaches past
    // the first row.
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[5], kFaceColours[face]) << face;
    surface->UnlockRect();
    surface->Release();
  }
  ASSERT_EQ(device_->SetTexture(0, cube), D3D_OK);
  BaseTexture* bound = nullptr;
  ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, static_cast<BaseTexture*>(cube));
  bound->Release();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetFVF(kDirFvf);
  // One 4 x 4 square per face, sampled along the face's axis.
  const float directions[6][3] = {{1, 0.1f, 0.2f},  {-1, 0.1f, 0.2f}, {0.1f, 1, 0.2f},
                                  {0.1f, -1, 0.2f}, {0.1f, 0.2f, 1},  {0.1f, 0.2f, -1}};
  for (int face = 0; face < 6; ++face) {
    const float x = static_cast<float>(face * 5);
    // The component with the largest magnitude picks the face: {0.1, -1, 0.2} is ruled by -y,
    // which is face 3, yellow.
    const float* d = directions[face];
    // All four corners carry the same direction, so the whole square shows a single sample.
    const DirVertex quad[4] = {{x, 0, 0.5f, 1, d[0], d[1], d[2]},
                               {x + 4, 0, 0.5f, 1, d[0], d[1], d[2]},
                               {x, 4, 0.5f, 1, d[0], d[1], d[2]},
                               {x + 4, 4, 0.5f, 1, d[0], d[1], d[2]}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(DirVertex)), D3D_OK);
  }
  const auto pixels = ReadBack();
  for (UINT face = 0; face < 6; ++face) {
    // The squares start every 5 pixels and are 4 wide, so face 3 is read at x = 17, inside 15 to
    // 18. The mask drops the opaque alpha that D3DCOLOR_XRGB adds.
    EXPECT_EQ(Rgb(pixels, face * 5 + 2, 2), kFaceColours[face] & 0xFFFFFF) << "face " << face;
  }
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(KindsTest, CubeFaceAsRenderTargetAndItsMipsFiltered) {
  CubeTexture* cube = nullptr;
  ASSERT_EQ(device_->CreateCubeTexture(4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                       D3DPOOL_DEFAULT, &cube),
            D3D_OK);
  Surface* face = nullptr;
  ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face), D3D_OK);
  Surface* back = nullptr;
  // Returns a reference, kept so that the back buffer can be made the target again before the face
  // is locked, and released further down.
  ASSERT_EQ(device_->GetRenderTarget(0, &back), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(0, face), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(9, 8, 7), 1, 0), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(face->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The top byte of an X8 format carries no meaning, so only the colour 9, 8, 7 is compared.
  EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[0] & 0xFFFFFF, 0x090807u);
  face->UnlockRect();
  face->Release();
  back->Release();
  EXPECT_EQ(cube->Release(), 0u);

  // Each face's level 1 is the box average of its level 0.
  ASSERT_EQ(device_->CreateCubeTexture(2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  for (DWORD f = 0; f < 6; ++f) {
    D3DLOCKED_RECT top{};
    ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &top, nullptr, 0), D3D_OK);
    auto* row0 = static_cast<uint32_t*>(top.pBits);
    auto* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(top.pBits) + top.Pitch);
    row0[0] = 0;
    // Multiplying a byte by 0x01010101 copies it into all four channels. The value grows with the
    // face, up to 0x60 for the last, so each face has its own average.
    row0[1] = (0x10u * (f + 1)) * 0x01010101u;
    row1[0] = 0x20202020u;
    row1[1] = 0x20202020u;
    ASSERT_EQ(cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0), D3D_OK);
  }
  ASSERT_EQ(D3DXFilterTexture(cube, nullptr, 0, D3DX_DEFAULT), D3D_OK);
  for (DWORD f = 0; f < 6; ++f) {
    ASSERT_EQ(
        cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 1, &locked, nullptr, D3DLOCK_READONLY),
        D3D_OK);
    // The four texels sum to 0x10 * (f + 1) + 0x40, and the 2 rounds to nearest. For f = 2 that is
    // (48 + 64 + 2) / 4 = 28.
    const uint32_t channel = (0x10u * (f + 1) + 0x40u + 2) / 4;
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[0], channel * 0x01010101u) << f;
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 1);
  }
  EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(KindsTest, VolumeSlicesReadBackAndSampleByDepth) {
  VolumeTexture* volume = nullptr;
  ASSERT_EQ(device_->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
            D3D_OK);
  D3DLOCKED_BOX locked{};
  // The last two numbers are front and back: a back of 3 lies past the depth of 2. The refusal
  // must leave the level unlocked, or the full lock below would fail.
  const D3DBOX outside{0, 0, 2, 2, 1, 3};
  EXPECT_EQ(volume->LockBox(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3D_OK);
  // Two 4-byte texels make a row of 8 bytes and two rows a slice of 16. The offsets in the loop
  // below rely on these values: slice 1, texel 3 lands at byte 28.
  EXPECT_EQ(locked.RowPitch, 8);
  EXPECT_EQ(locked.SlicePitch, 16);
  for (int slice = 0; slice < 2; ++slice) {
    for (int i = 0; i < 4; ++i) {
      const D3DCOLOR colour = slice == 0 ? D3DCOLOR_XRGB(200, 0, 0) : D3DCOLOR_XRGB(0, 0, 200);
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + slice * 16 + i * 4, &colour, 4);
    }
  }
  EXPECT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
  // A box lock starts at its corner.
  const D3DBOX corner{1, 1, 2, 2, 1, 2};
  // The box holds one texel, at (1, 1) in slice 1, which is blue. A lock that ignored the box
  // would point at slice 0 and give red.
  ASSERT_EQ(volume->LockBox(0, &locked, &corner, D3DLOCK_READONLY), D3D_OK);
  uint32_t word = 0;
  std::memcpy(&word, locked.pBits, 4);
  EXPECT_EQ(word, D3DCOLOR_XRGB(0, 0, 200));
  ASSERT_EQ(volume->UnlockBox(0), D3D_OK);

  ASSERT_EQ(device_->SetTexture(0, volume), D3D_OK);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetFVF(kDirFvf);
  for (int slice = 0; slice < 2; ++slice) {
    const float x = static_cast<float>(slice * 5);
    // These are the centres of the two slices, (0 + 0.5) / 2 and (1 + 0.5) / 2, so each square
    // takes its colour from one slice only.
    const float r = slice == 0 ? 0.25f : 0.75f;
    const DirVertex quad[4] = {{x, 0, 0.5f, 1, 0.5f, 0.5f, r},
                               {x + 4, 0, 0.5f, 1, 0.5f, 0.5f, r},
                               {x, 4, 0.5f, 1, 0.5f, 0.5f, r},
                               {x + 4, 4, 0.5f, 1, 0.5f, 0.5f, r}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(DirVertex)), D3D_OK);
  }
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 2, 2), 0xC80000u);
  EXPECT_EQ(Rgb(pixels, 7, 2), 0x0000C8u);
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(volume->Release(), 0u);
}

}  // namespace
}  // namespace gfxtest::kinds
