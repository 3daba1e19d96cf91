#pragma once
// A headless OpenGL device of a small back buffer for the gfx tests, and the vertex records
// they draw with.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/d3d9_device.h"
#include "platform/gfx/gl_display.h"
#include "support/present_params.h"

namespace gfxtest {

using namespace gfx;

// Pre-transformed, coloured.
struct TVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};
inline constexpr DWORD kTVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Pre-transformed, coloured, textured.
struct TTexVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
inline constexpr DWORD kTTexVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX(1);

// Untransformed, coloured.
struct Vertex3 {
  float x, y, z;
  D3DCOLOR diffuse;
};
inline constexpr DWORD kVertex3Fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

inline D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Two triangles covering the screen rectangle (x1, y1)-(x2, y2), clockwise on the screen.
inline std::vector<TVertex> Quad(float x1, float y1, float x2, float y2, D3DCOLOR colour,
                                 float z = 0.5f) {
  return {{x1, y1, z, 1, colour}, {x2, y1, z, 1, colour}, {x1, y2, z, 1, colour},
          {x2, y1, z, 1, colour}, {x2, y2, z, 1, colour}, {x1, y2, z, 1, colour}};
}

class DeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kWidth = 32;
  static constexpr UINT kHeight = 24;

  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr) << "no OpenGL context on this machine";
    window_ = CreateHeadlessWindow(kWidth, kHeight);
    params_ = Params(kWidth, kHeight);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_.get(),
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &params_, &device_),
              D3D_OK);
    ASSERT_NE(device_, nullptr);
    // A new depth surface holds no defined values.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  }

  void TearDown() override {
    if (device_ != nullptr && device_->OwnedByThisThread()) {
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_ != nullptr) d3d_->Release();
  }

  static D3DPRESENT_PARAMETERS Params(UINT width, UINT height) {
    return testsupport::HeadlessPresentParams(width, height);
  }

  // The back buffer as ARGB words, row 0 at the top.
  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> pixels;
    Surface* surface = nullptr;
    EXPECT_EQ(device_->GetRenderTarget(0, &surface), D3D_OK);
    if (surface == nullptr) return pixels;
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    if (locked.pBits != nullptr) {
      pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
      for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x) {
          const uint8_t* p = row + x * 4;  // B, G, R, A
          pixels[y * desc.Width + x] = D3DCOLOR_ARGB(p[3], p[2], p[1], p[0]);
        }
      }
      surface->UnlockRect();
    }
    surface->Release();
    return pixels;
  }

  // The colour of one pixel, alpha ignored (the back buffer is X8R8G8B8).
  uint32_t Rgb(const std::vector<uint32_t>& pixels, UINT x, UINT y) {
    return pixels.at(y * kWidth + x) & 0xFFFFFF;
  }

  void DrawTQuad(float x1, float y1, float x2, float y2, D3DCOLOR colour, float z = 0.5f) {
    auto quad = Quad(x1, y1, x2, y2, colour, z);
    ASSERT_EQ(device_->SetFVF(kTVertexFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TVertex)),
              D3D_OK);
  }

  Direct3D* d3d_ = nullptr;
  std::unique_ptr<Window> window_;
  D3DPRESENT_PARAMETERS params_{};
  Device* device_ = nullptr;
};

}  // namespace gfxtest
