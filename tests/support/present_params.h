#pragma once
// The presentation parameters of the tests' headless devices: a windowed X8R8G8B8 back buffer of
// the given size with a 24-bit depth and 8-bit stencil, lockable so that tests can read it back.

#include "platform/gfx/d3d9_device.h"

namespace testsupport {

inline gfx::D3DPRESENT_PARAMETERS HeadlessPresentParams(gfx::UINT width, gfx::UINT height) {
  gfx::D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = gfx::D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = gfx::D3DSWAPEFFECT_DISCARD;
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = gfx::D3DFMT_D24S8;
  p.Flags = gfx::D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return p;
}

}  // namespace testsupport
