// Formula skin files ("MultiSkin\*.ms"): the text parsed into arrays and sub-skins, then every
// sub-skin evaluated for a few drawn items, with textures faked. The counts stay within their
// bounds (20 arrays of 1..200000 entries, 9998 parsers), an array sub-skin's index never
// leaves its array, and evaluation never reads past an item's bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/ui/message_box.h"
#include "render/multi_skin.h"
#include "render/lib3d_hooks.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int g_nextHandle = 1;
int FakeFile(const std::string&) {
  return g_nextHandle++;
}
int FakeMemory(const std::vector<uint8_t>&, const std::string&) {
  return g_nextHandle++;
}

void WriteTree() {
  static bool written = false;
  if (written) return;
  written = true;
  for (const char* name : {"TextureMap/a.dds", "TextureMap/b.dds", "TextureMap/Dummy.dds"})
    fuzz::WriteTemp(name, "DDS ", 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteTree();
  platform::os::SetDataRoot(fuzz::TempDir());
  platform::ui::Headless().SetEcho(false);
  multi_skin::ResetForTests();
  SetSkinTextureLoader({[] { return true; }, &FakeFile, &FakeMemory});

  OneMultiSkin skin("0105.ms");
  skin.LoadFromText("0105.ms", std::string(reinterpret_cast<const char*>(data), size));
  Check(skin.subSkinCount == static_cast<int32_t>(skin.subSkins.size()));
  Check(skin.arrayCount >= 0 && skin.arrayCount <= 20);
  Check(skin.arrays.size() == static_cast<size_t>(skin.arrayCount));
  for (const auto& array : skin.arrays) {
    Check(!array->values.empty() && array->values.size() <= 200000);
    Check(array->dims == 1 || array->dims == 2);
  }
  Check(multi_skin::ParserCount() <= 9998);

  // Items of every unit rule and one too short to be read; the bytes are the input's own.
  const SLong shapes[] = {5, 19, 23, 98};
  for (int item = 0; item < 4; ++item) {
    std::vector<uint8_t> bytes(item == 3 ? 100 : 117 + item);
    for (size_t i = 0; i < bytes.size() && size > 0; ++i) bytes[i] = data[(i * 7 + item) % size];
    lib3d::g_forward.skinAnimData = bytes.data();
    lib3d::g_forward.skinAnimSize = static_cast<SLong>(bytes.size());
    lib3d::g_forward.skinShape = shapes[item];
    const int chosen = skin.SelectSubSkin();
    Check(chosen >= 0 && (skin.subSkins.empty() || chosen < skin.subSkinCount));
    for (const auto& sub : skin.subSkins) {
      if (auto* where = dynamic_cast<SubSkinWhereTriggerFormula*>(sub.get())) {
        const long long position = where->CurrentPosition();
        Check(position < static_cast<long long>(where->array->values.size()));
      }
    }
    skin.CurrentTexture();
  }
  lib3d::g_forward.skinAnimData = nullptr;
  lib3d::g_forward.skinAnimSize = 0;
  multi_skin::ResetForTests();
  return 0;
}
