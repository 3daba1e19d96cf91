#pragma once
// The sample tree's formula skin: "MultiSkin\0002.ms" gives image 2 (the roundel) squadron
// codes by unit from the campaign's first month on, and a pre-war picture before it, with the
// three textures it names. Texts and bytes come from here for the writer and the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// The skin's texture number (image directory 0, index 2) and file.
constexpr uint16_t kSampleSkinNumber = 0x0002;
constexpr const char* kSampleSkinFile = "MultiSkin\\0002.ms";

struct SkinTreeFile {
  std::string path;  // Windows-style, relative to the data root
  std::vector<uint8_t> bytes;
  bool texture;
};

// The skin file and its textures: the code texture of squadron QV, that of AB, the pre-war one.
std::vector<SkinTreeFile> SampleSkinFiles();
// The textures' colours (0xAARRGGBB), in the order above.
const std::vector<uint32_t>& SampleSkinColours();

}  // namespace mkdata
