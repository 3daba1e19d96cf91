/*
 * Stores a record per texture number and sorts device formats by the alpha they carry. The setters
 * go through Get, which makes a missing record, while the readers go through Find, which changes
 * nothing. Records own neither the texture nor the skin they point to. re_init is what ends or
 * resets records, and it reaches skins through the same installed hooks as
 * CurrentMultiSkinTexture.
 */
#include "render/texture_info_table.h"

#include "core/debug_log.h"

CTextureInfoViaTirelIndex g_textureInfo;

namespace {
// Starts with the default functions of the struct, so both hooks can be called before any are
// installed.
MultiSkinHooks g_multiSkinHooks;
}  // namespace

uint8_t TextureFormatClass(gfx::D3DFORMAT format) {
  // Packs four characters with the first in the lowest byte: DXT1 becomes 0x31545844.
  constexpr auto FourCc = [](char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
  };
  switch (static_cast<uint32_t>(format)) {
    case 0:  // unknown
      return 0;
    case 25:  // A1R5G5B5
    case FourCc('D', 'X', 'T', '1'):
      return TextureInfoFlags::kAlphaTested;
    case 20:   // R8G8B8
    case 22:   // X8R8G8B8
    case 23:   // R5G6B5
    case 24:   // X1R5G5B5
    case 27:   // R3G3B2
    case 30:   // X4R4G4B4
    case 33:   // X8B8G8R8
    case 34:   // G16R16
    case 50:   // L8
    case 60:   // V8U8
    case 61:   // L6V5U5
    case 62:   // X8L8V8U8
    case 63:   // Q8W8V8U8
    case 64:   // V16U16
    case 81:   // L16
    case 110:  // Q16W16V16U16
    case 111:  // R16F
    case 112:  // G16R16F
    case 114:  // R32F
    case 115:  // G32R32F
    case 117:  // CxV8U8
    case FourCc('U', 'Y', 'V', 'Y'):
    case FourCc('Y', 'U', 'Y', '2'):
    case FourCc('R', 'G', 'B', 'G'):
    case FourCc('G', 'R', 'G', 'B'):
      return TextureInfoFlags::kOpaque;
    // Every value not listed lands here, DXT2 to DXT5 among them. A format without alpha has to be
    // added above, or it counts as translucent.
    default:
      return TextureInfoFlags::kTranslucent;
  }
}

// Replaces both hooks at once. Neither may be null, because they are called without a test.
void SetMultiSkinHooks(const MultiSkinHooks& hooks) {
  g_multiSkinHooks = hooks;
}

int CurrentMultiSkinTexture(OneMultiSkin* skin) {
  return skin != nullptr ? g_multiSkinHooks.currentTexture(skin) : -1;
}

// The table is allocated at its first entry: the program's table is a static object.
CTextureInfoViaTirelIndex::CTextureInfoViaTirelIndex() = default;

CTextureInfoViaTirelIndex::~CTextureInfoViaTirelIndex() = default;

// Accepts 0 to 65536. The table owns the record, which is allocated on its own, so its address
// holds until re_init frees it.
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

// Null means either no record or a record without a skin.
OneMultiSkin* CTextureInfoViaTirelIndex::GetMultiSkin(int number) const {
  const TextureInfo* entry = Find(number);
  return entry != nullptr ? entry->multiSkin : nullptr;
}

// A number outside the table is silently ignored. The pointer is just stored: no reference is
// taken, and the former texture is not released.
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

// Either flag frees all records and then the array, so pointers from Get die with them. With
// neither flag, records that have a skin keep their address and their skin pointer. Textures are
// not released here.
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

// Walks all 65537 slots on each call once the array exists.
int CTextureInfoViaTirelIndex::Count() const {
  int count = 0;
  if (!entries_) return 0;
  for (int number = 0; number < kEntries; ++number) count += entries_[number] ? 1 : 0;
  return count;
}
