#pragma once
// The texture-info table (CTextureInfoViaTirelIndex): per texture (file) number, the texture a
// model draws with, its renderer handle, its texture class and the formula skin that chooses
// its texture, created on demand. Texture numbers come from data files: numbers outside the
// table are refused.
//
// Formula skins (OneMultiSkin) are built by the skins code; the table holds them by pointer
// and asks them for their current texture and to forget their sub-skins through the hooks
// below, which the skins code installs.

#include <cstdint>
#include <memory>

#include "platform/gfx/d3d9_device.h"

class OneMultiSkin;

// Texture class bits of an entry's flag byte.
namespace TextureInfoFlags {
constexpr uint8_t kTranslucent = 1;  // a full alpha channel
constexpr uint8_t kOpaque = 2;       // no alpha
constexpr uint8_t kEffect = 4;       // the entry holds an effect
constexpr uint8_t kAlphaTested = 8;  // one bit of alpha
}  // namespace TextureInfoFlags

// The texture class of a device format: kAlphaTested for one bit of alpha (A1R5G5B5, DXT1),
// kOpaque for formats without alpha, 0 for the unknown format, kTranslucent for the rest.
uint8_t TextureFormatClass(gfx::D3DFORMAT format);

struct TextureInfo {
  // A device texture, or the effect of an effect texture number.
  void* texture = nullptr;
  int index = -1;  // the renderer's texture handle
  uint8_t flags = 0;
  OneMultiSkin* multiSkin = nullptr;
};

// The skins code's answers: the texture handle of the skin's current sub-skin (-1 for none),
// and forgetting its chosen sub-skins. Defaults: -1, nothing.
struct MultiSkinHooks {
  int (*currentTexture)(OneMultiSkin* skin) = [](OneMultiSkin*) { return -1; };
  void (*forgetSubSkins)(OneMultiSkin* skin) = [](OneMultiSkin*) {};
};
void SetMultiSkinHooks(const MultiSkinHooks& hooks);
int CurrentMultiSkinTexture(OneMultiSkin* skin);

class CTextureInfoViaTirelIndex {
 public:
  static constexpr int kEntries = 65537;

  CTextureInfoViaTirelIndex();
  ~CTextureInfoViaTirelIndex();
  CTextureInfoViaTirelIndex(const CTextureInfoViaTirelIndex&) = delete;
  CTextureInfoViaTirelIndex& operator=(const CTextureInfoViaTirelIndex&) = delete;

  // The entry of a number, made when missing (null texture, index -1, flags 0, no skin); null
  // for a number outside the table.
  TextureInfo* Get(int number);
  // The entry when it exists.
  const TextureInfo* Find(int number) const;
  OneMultiSkin* GetMultiSkin(int number) const;

  void SetTextureAndIndex(int number, void* texture, int index);
  void SetTexture(int number, void* texture);
  void SetIndex(int number, int index);
  void SetFlags(int number, uint8_t flags);
  void SetMultiSkin(int number, OneMultiSkin* skin);

  // clearOnly: only forget the entries (start-up). freeAll: free every entry (exit).
  // Otherwise (a renderer rebuild) free the entries without a skin and reset those with one
  // (texture null, index -1, flags 0, the skin's chosen sub-skins forgotten).
  void re_init(bool clearOnly, bool freeAll);
  // Entries that exist.
  int Count() const;

 private:
  std::unique_ptr<std::unique_ptr<TextureInfo>[]> entries_;
};

// The program's table.
extern CTextureInfoViaTirelIndex g_textureInfo;
