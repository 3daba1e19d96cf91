#include "render/texture_info_table.h"

#include "core/debug_log.h"

CTextureInfoViaTirelIndex g_textureInfo;

namespace {
MultiSkinHooks g_multiSkinHooks;
}  // namespace

void SetMultiSkinHooks(const MultiSkinHooks& hooks) {
  g_multiSkinHooks = hooks;
}

int CurrentMultiSkinTexture(OneMultiSkin* skin) {
  return skin != nullptr ? g_multiSkinHooks.currentTexture(skin) : -1;
}

// The table is allocated at its first entry: the program's table is a static object.
CTextureInfoViaTirelIndex::CTextureInfoViaTirelIndex() = default;

CTextureInfoViaTirelIndex::~CTextureInfoViaTirelIndex() = default;

TextureInfo* CTextureInfoViaTirelIndex::Get(int number) {
  if (number < 0 || number >= kEntries) return nullptr;
  if (!entries_) entries_.reset(new std::unique_ptr<TextureInfo>[kEntries]);
  std::unique_ptr<TextureInfo>& entry = entries_[number];
  if (!entry) entry = std::make_unique<TextureInfo>();
  return entry.get();
}

const TextureInfo* CTextureInfoViaTirelIndex::Find(int number) const {
  if (number < 0 || number >= kEntries || !entries_) return nullptr;
  return entries_[number].get();
}

OneMultiSkin* CTextureInfoViaTirelIndex::GetMultiSkin(int number) const {
  const TextureInfo* entry = Find(number);
  return entry != nullptr ? entry->multiSkin : nullptr;
}

void CTextureInfoViaTirelIndex::SetTextureAndIndex(int number, void* texture, int index) {
  if (TextureInfo* entry = Get(number)) {
    entry->texture = texture;
    entry->index = index;
  }
}

void CTextureInfoViaTirelIndex::SetTexture(int number, void* texture) {
  if (TextureInfo* entry = Get(number)) entry->texture = texture;
}

void CTextureInfoViaTirelIndex::SetIndex(int number, int index) {
  if (TextureInfo* entry = Get(number)) entry->index = index;
}

void CTextureInfoViaTirelIndex::SetFlags(int number, uint8_t flags) {
  if (TextureInfo* entry = Get(number)) entry->flags = flags;
}

void CTextureInfoViaTirelIndex::SetMultiSkin(int number, OneMultiSkin* skin) {
  if (TextureInfo* entry = Get(number)) entry->multiSkin = skin;
}

void CTextureInfoViaTirelIndex::re_init(bool clearOnly, bool freeAll) {
  DebugLog::Write("CTextureInfoViaTirelIndex::re_init", "TextureInfo", __LINE__);
  if (!entries_) return;
  for (int number = 0; number < kEntries; ++number) {
    std::unique_ptr<TextureInfo>& entry = entries_[number];
    if (!entry) continue;
    if (clearOnly || freeAll || entry->multiSkin == nullptr) {
      entry.reset();
      continue;
    }
    entry->texture = nullptr;
    entry->index = -1;
    entry->flags = 0;
    g_multiSkinHooks.forgetSubSkins(entry->multiSkin);
  }
  if (clearOnly || freeAll) entries_.reset();
}

int CTextureInfoViaTirelIndex::Count() const {
  int count = 0;
  if (!entries_) return 0;
  for (int number = 0; number < kEntries; ++number) count += entries_[number] ? 1 : 0;
  return count;
}
