/*
 * Produces a formula skin as text and the three single-colour textures it refers to. The texture
 * paths, the colours and the paths inside the text run in parallel and must be changed together.
 */
#include "sample_skins.h"

#include "render/image_files.h"

namespace mkdata {

const std::vector<uint32_t>& SampleSkinColours() {
  static const std::vector<uint32_t> colours = {0xFFC02020, 0xFF2040C0, 0xFF808040};
  return colours;
}

std::vector<SkinTreeFile> SampleSkinFiles() {
  static const char* const kTextures[] = {
      "TextureMap\\SkinCodeQV.dds", "TextureMap\\SkinCodeAB.dds", "TextureMap\\SkinPreWar.dds"};
  // The comparison with AB supplies the index: 1 picks code[1], the AB texture, and 0 leaves
  // code[0] for QV.
  const std::string text =
      "# The roundel by unit and date: squadron codes from July 1940, pre-war before.\n"
      "code[0] = TextureMap\\SkinCodeQV.dds\n"
      "code[1] = TextureMap\\SkinCodeAB.dds\n"
      "use code[i] where i = unit==sq\"AB\" if date>=Jul1st1940 && (unit==sq\"QV\" || "
      "unit==sq\"AB\")\n"
      "use TextureMap\\SkinPreWar.dds if date<Jul1st1940\n";
  std::vector<SkinTreeFile> files;
  files.push_back({kSampleSkinFile, std::vector<uint8_t>(text.begin(), text.end()), false});
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t colour = SampleSkinColours()[i];
    // Both checker colours are the same, which makes a plain 8 by 8 picture.
    files.push_back(
        {kTextures[i], render::WriteDds(render::MakeCheckerImage(8, 8, 4, colour, colour)), true});
  }
  return files;
}

}  // namespace mkdata
