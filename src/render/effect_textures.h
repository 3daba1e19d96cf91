#pragma once
// The texture files an effect names, loaded as D3DX loads them for effects: plain, cube and
// volume textures from image files by game path, in the file's format where the device has it.
// A size of D3DX_DEFAULT (-1) takes the file's; another size the file does not have is refused
// (these files are made at the size the effect asks for).

#include "platform/gfx/d3d9_device.h"

namespace render {

gfx::HRESULT LoadEffectTexture(gfx::Device* device, const char* name, gfx::UINT width,
                               gfx::UINT height, gfx::Texture** texture);
gfx::HRESULT LoadEffectCubeTexture(gfx::Device* device, const char* name, gfx::UINT edge,
                                   gfx::CubeTexture** texture);
gfx::HRESULT LoadEffectVolumeTexture(gfx::Device* device, const char* name, gfx::UINT width,
                                     gfx::UINT height, gfx::UINT depth,
                                     gfx::VolumeTexture** texture);

}  // namespace render
