/*
 * Draws small test pictures by formula and encodes them as the texture files of a sample data
 * tree. One static list describes the textures by number, name, form and size; SamplePicture turns
 * an entry into texels, palette, mask or colours, and SampleTextureFiles passes these to the
 * writer for the entry's form. The folder lists and the directory list are derived from the same
 * static list, so slot counts and file names follow from it. The lists are built on first use and
 * kept for the life of the program, which keeps references and pointers into them valid.
 */
#include "sample_textures.h"

#include <algorithm>
#include <cmath>

#include "render/image_files.h"
#include "render/image_map_table.h"
#include "sample_land_textures.h"
#include "sample_lights.h"
#include "sample_overlay.h"

namespace mkdata {
namespace {

// 256 entries of three bytes each.
constexpr size_t kPaletteBytes = 768;

// A 256-colour palette running from one colour to another (0xRRGGBB), as RGB triples.
std::vector<UByte> RampPalette(uint32_t from, uint32_t to) {
  // Entry 0 is exactly the first colour and entry 255 exactly the second. Each channel is
  // multiplied before it is divided, and a falling channel works too, as the arithmetic is signed:
  // from 0x102060 to 0xF0E040, entry 40 is (51, 62, 91).
  std::vector<UByte> rgb(kPaletteBytes);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const int a = static_cast<int>((from >> shift) & 0xFF);
      const int b = static_cast<int>((to >> shift) & 0xFF);
      rgb[static_cast<size_t>(i) * 3 + c] = static_cast<UByte>(a + (b - a) * i / 255);
    }
  }
  return rgb;
}

// 5- and 6-bit channel values widened to 8 bits as the device does, so that the colour is
// exact in R5G6B5.
uint32_t Wide5(int v) {
  // Repeats the top bits in the low ones, so 0 stays 0, 16 becomes 132 and 31 becomes a full 255.
  // The value must be within 0 to 31.
  return static_cast<uint32_t>((v << 3) | (v >> 2));
}
uint32_t Wide6(int v) {
  return static_cast<uint32_t>((v << 2) | (v >> 4));
}
uint32_t Rgb565(int r5, int g6, int b5) {
  // Always opaque. A channel beyond its 5 or 6 bits would spill into its neighbour, as nothing is
  // masked here.
  return 0xFF000000u | Wide5(r5) << 16 | Wide6(g6) << 8 | Wide5(b5);
}

// Distance of a texel's centre from the picture's centre, in texels.
double Radius(int x, int y, int w, int h) {
  // With an even size the centre lies between texels, so no texel has radius 0: the four middle
  // ones are at about 0.71.
  return std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0);
}

// Fills an indexed picture texel by texel.
template <typename F>
std::vector<UByte> Texels(int w, int h, F index) {
  // Rows from the top, each from the left. The result of the function is cut to a byte, so it has
  // to stay within 0 to 255.
  std::vector<UByte> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      out[static_cast<size_t>(y) * w + x] = static_cast<UByte>(index(x, y));
  }
  return out;
}
template <typename F>
std::vector<uint32_t> Colours(int w, int h, F colour) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = colour(x, y);
  }
  return out;
}

// Camouflage: 8-texel blocks in three shades, a diagonal pattern.
int CamoShade(int x, int y) {
  // A block to the right adds 1 and a block down adds 2, so one step right and down adds 3 and
  // meets the same shade again: the diagonals run down to the right.
  return (x / 8 + 2 * (y / 8)) % 3;
}
// Diagonal stripes 8 texels wide: 255 (opaque) and 0 (clear).
int DiagonalMask(int x, int y) {
  // The width is measured along a row: x + y from 0 to 7 is opaque, 8 to 15 clear. The stripes run
  // down to the left, across the camouflage diagonals.
  return ((x + y) / 8) % 2 == 0 ? 255 : 0;
}

constexpr int64_t kCamoColours[3] = {0x4A5A28, 0x7A6A3A, 0x2E3A1C};

}  // namespace

const std::vector<TextureFolder>& TextureFolders() {
  // Twins name each other, as 0x97 and 0x9A do. A new folder needs its partner here as well,
  // because the slot count and the directory records are made from the pair.
  static const std::vector<TextureFolder> folders = {
      {kImageMapDir, "imagemap", kImageMap16Dir, false},
      {kMaskMapDir, "maskmap", kMaskMap16Dir, false},
      {kCockpitDir, "cockpits", kCockpit16Dir, false},
      {kImageMap16Dir, "imgmap16", kImageMapDir, true},
      {kMaskMap16Dir, "mskmap16", kMaskMapDir, true},
      {kCockpitMaskDir, "cockmask", kCockpitMask16Dir, false},
      {kCockpit16Dir, "cockpt16", kCockpitDir, true},
      {kCockpitMask16Dir, "cockpm16", kCockpitMaskDir, true},
  };
  return folders;
}

const TextureFolder* TextureFolderOf(UByte dir) {
  for (const TextureFolder& f : TextureFolders()) {
    if (f.dir == dir) return &f;
  }
  return nullptr;
}

const std::vector<SampleTexture>& SampleTextures() {
  using F = TextureForm;
  // Several names occur twice, once in a normal folder and once in its 16-bit twin, with different
  // forms. SamplePicture tells them apart by form, so a changed form here can select another
  // picture.
  static const std::vector<SampleTexture> textures = [] {
    std::vector<SampleTexture> all = {
        {0x9701, "PARA", F::kPcx, 64, 64},           // stripes
        {0x9702, "ROUNDEL", F::kChunk, 32, 32},      // rings
        {0x9703, "TPIPE", F::kDdsDxt1, 64, 64},      // red and white checker
        {0x9704, "CLOUDS", F::kSgi, 32, 32},         // diagonal gradient
        {0x9801, "TCAMO", F::kPcxWithMask, 64, 64},  // camouflage, striped mask
        {kFontImageFile, "FONT", F::kPcxWithMask, kFontImageSize, kFontImageSize},  // overlay font
        {0x9901, "CPT1NW", F::kPcx, 64, 32},          // panel: gradient with a frame
        {0x9A03, "TPIPE", F::kDdsR5G6B5, 64, 64},     // blue and yellow checker
        {0x9B01, "TCAMO", F::kDdsArgb, 64, 64},       // camouflage, striped alpha
        {0x9C01, "CPT1SIGH", F::kSgi, 16, 16},        // gun sight cross and ring
        {0x9C02, "CPT1GUN", F::kChunkAlfa, 32, 64},   // bands, alpha across
        {0x9C03, "FADEPROP", F::kDdsArgb, 32, 32},    // disc fading outwards
        {0x9E03, "FADEPROP", F::kDdsR5G6B5, 32, 32},  // grey disc darkening outwards
    };
    // The ground pass's image maps and the overlay's pictures join them in file-number order.
    const std::vector<SampleTexture>& land = LandImageTextures();
    all.insert(all.end(), land.begin(), land.end());
    const std::vector<SampleTexture>& overlay = OverlayTextures();
    all.insert(all.end(), overlay.begin(), overlay.end());
    const std::vector<SampleTexture>& lights = LightTextures();
    all.insert(all.end(), lights.begin(), lights.end());
    // The other modules' lists are appended in blocks, so the order by file number that
    // SampleTextureFiles writes in comes from this sort alone. Entries with equal numbers would
    // keep the order in which they were added.
    std::stable_sort(all.begin(), all.end(), [](const SampleTexture& a, const SampleTexture& b) {
      return a.file < b.file;
    });
    return all;
  }();
  return textures;
}

std::string TextureFileName(const SampleTexture& texture) {
  switch (texture.form) {
    case TextureForm::kPcx:
    case TextureForm::kPcxWithMask:
      return std::string(texture.name) + ".pcx";
    case TextureForm::kChunk:
    case TextureForm::kChunkAlfa:
    case TextureForm::kSgi:
      // Chunk and SGI files share this extension, so the name alone does not tell which of them a
      // file is.
      return std::string(texture.name) + ".x8";
    case TextureForm::kDdsDxt1:
    case TextureForm::kDdsArgb:
    case TextureForm::kDdsR5G6B5:
      return std::string(texture.name) + ".dds";
  }
  return std::string();
}

std::string TextureMaskFileName(const SampleTexture& texture) {
  return std::string(texture.name) + "_trans.pcx";
}

// Picks the picture by name, and by form where a name occurs twice. The indexed branches fill
// texels and, except for SGI, a palette; the DDS branches fill only argb.
TexturePicture SamplePicture(const SampleTexture& t) {
  TexturePicture p;
  p.width = t.width;
  p.height = t.height;
  const int w = t.width, h = t.height;
  const std::string name = t.name;
  if (name == "FONT") return FontPicture();
  // A width of 0 means the module does not know the texture, and the search goes on. These modules
  // are asked before the names below, so a name they know would win over a branch here.
  if (TexturePicture overlay = OverlayPicture(t); overlay.width != 0) return overlay;
  if (TexturePicture light = LightPicture(t); light.width != 0) return light;
  if (name == "PARA") {
    p.texels = Texels(w, h, [](int x, int) { return (x / 8) % 2 == 0 ? 40 : 200; });
    p.palette = RampPalette(0x102060, 0xF0E040);
  } else if (name == "ROUNDEL") {
    // Blue centre, white ring, red ring, yellow rim: a roundel.
    p.texels = Texels(w, h, [w, h](int x, int y) {
      const double r = Radius(x, y, w, h) / (w / 2.0);
      // The radius is scaled so that 1 is the middle of an edge; the corners reach about 1.37 and
      // fall into the last ring. From the centre outwards the indices 1 to 4 select red, white,
      // blue and yellow in the table below.
      return r < 0.3 ? 1 : r < 0.6 ? 2 : r < 0.9 ? 3 : 4;
    });
    p.palette.assign(kPaletteBytes, 0);
    const UByte colours[5][3] = {
        {0, 0, 0}, {200, 20, 20}, {240, 240, 240}, {20, 40, 160}, {230, 200, 40}};
    for (int i = 0; i < 5; ++i) std::copy(colours[i], colours[i] + 3, p.palette.begin() + i * 3);
  } else if (name == "CLOUDS") {
    // Runs from 0 in the first texel to exactly 255 in the last: 62 * 255 / 62 for a 32 x 32
    // picture. An SGI picture gets no palette.
    p.texels = Texels(w, h, [w, h](int x, int y) { return (x + y) * 255 / (w + h - 2); });
  } else if (name == "TCAMO" && t.form == TextureForm::kPcxWithMask) {
    // The shades use the indices 10, 110 and 210, and only those three palette entries are set;
    // the others stay black. The first shade, for example, sits at palette bytes 30 to 32.
    p.texels = Texels(w, h, [](int x, int y) { return 10 + 100 * CamoShade(x, y); });
    p.palette.assign(kPaletteBytes, 0);
    for (int s = 0; s < 3; ++s) {
      const size_t at = static_cast<size_t>(10 + 100 * s) * 3;
      p.palette[at] = static_cast<UByte>(kCamoColours[s] >> 16);
      p.palette[at + 1] = static_cast<UByte>(kCamoColours[s] >> 8);
      p.palette[at + 2] = static_cast<UByte>(kCamoColours[s]);
    }
    p.mask = Texels(w, h, DiagonalMask);
  } else if (name == "CPT1NW") {
    p.texels = Texels(w, h, [w, h](int x, int y) {
      const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      // The inside stops short of index 200 and the frame has 255, the last colour of the ramp, so
      // the frame stands out even at the bottom. With 32 rows, row 2 gets 12 and row 29 gets 187.
      return frame ? 255 : y * 200 / (h - 1);
    });
    p.palette = RampPalette(0x202020, 0xC0C0B0);
  } else if (name == "CPT1SIGH") {
    p.texels = Texels(w, h, [w, h](int x, int y) {
      const double r = Radius(x, y, w, h);
      const bool cross = x == w / 2 || y == h / 2;
      // A ring about 1.5 texels thick whose radius is two less than half the width: 6 for the 16 x
      // 16 sight. The cross uses column and row 8, just past the true centre.
      const bool ring = std::fabs(r - w / 2.0 + 2) < 0.75;
      return cross || ring ? 255 : 0;
    });
  } else if (name == "CPT1GUN") {
    p.texels = Texels(w, h, [](int, int y) { return (y / 8) % 2 == 0 ? 30 : 90; });
    p.palette = RampPalette(0x000000, 0x8090A0);
    // Rises from 0 in the first column to 255 in the last, independent of the bands, which change
    // only with y.
    p.mask = Texels(w, h, [w](int x, int) { return x * 255 / (w - 1); });
  } else if (name == "TPIPE" && t.form == TextureForm::kDdsDxt1) {
    // Colours exact in DXT1's 5:6:5 end points, one colour per 4 x 4 block.
    p.argb = Colours(
        w, h, [](int x, int y) { return ((x / 8 + y / 8) % 2 == 0) ? 0xFFFF0000u : 0xFFFFFFFFu; });
  } else if (name == "TPIPE") {
    // Reached only when the form is not DXT1, so this branch must stay after that test. The two
    // colours widen to 0xFF0000FF and 0xFFFFFF00. The TCAMO and FADEPROP pairs depend on the same
    // order.
    p.argb = Colours(w, h, [](int x, int y) {
      return ((x / 8 + y / 8) % 2 == 0) ? Rgb565(0, 0, 31) : Rgb565(31, 63, 0);
    });
  } else if (name == "TCAMO") {
    p.argb = Colours(w, h, [](int x, int y) {
      // The camouflage colours have a zero top byte, so the alpha comes from the mask alone.
      return static_cast<uint32_t>(DiagonalMask(x, y)) << 24 |
             static_cast<uint32_t>(kCamoColours[CamoShade(x, y)]);
    });
  } else if (name == "FADEPROP" && t.form == TextureForm::kDdsArgb) {
    p.argb = Colours(w, h, [w, h](int x, int y) {
      const double r = Radius(x, y, w, h) / (w / 2.0);
      // The clamp is needed outside the disc: in a corner the radius is about 1.37 and the
      // difference would be -94. Only the alpha fades; the colour stays the same over the whole
      // picture.
      const int alpha = std::max(0, 255 - static_cast<int>(r * 255));
      return static_cast<uint32_t>(alpha) << 24 | 0xD0D0C8u;
    });
  } else if (name == "FADEPROP") {
    p.argb = Colours(w, h, [w, h](int x, int y) {
      const double r = Radius(x, y, w, h) / (w / 2.0);
      const int level = std::max(0, 31 - static_cast<int>(r * 31));
      // Green has 6 bits to the 5 of red and blue, so the level is doubled to keep the grey nearly
      // neutral. It reaches 62 at most.
      return Rgb565(level, level * 2, level);
    });
  } else {
    // The names not matched above are left to the ground textures, so this has to remain the last
    // branch.
    return LandImagePicture(t);
  }
  return p;
}

std::vector<std::string> TextureFolderList(UByte dir) {
  const TextureFolder* folder = TextureFolderOf(dir);
  if (folder == nullptr) return {};
  // A 16-bit folder has as many slots as its twin: the slots of the pair's files.
  size_t slots = 1;
  for (const SampleTexture& t : SampleTextures()) {
    const UByte d = filenum::DirOf(t.file);
    if (d == folder->dir || d == folder->twin) {
      slots = std::max<size_t>(slots, filenum::IndexOf(t.file) + 1u);
    }
  }
  std::vector<std::string> names(slots);
  names[0] = "DIR.DIR";
  for (const SampleTexture& t : SampleTextures()) {
    // The slot is the index within the file number, so 0x9A03 puts TPIPE.dds into slot 3. Slots
    // without a file remain empty strings. Textures must be numbered from 1, as index 0 would
    // replace DIR.DIR. Mask files do not appear in the list.
    if (filenum::DirOf(t.file) == dir) names[filenum::IndexOf(t.file)] = TextureFileName(t);
  }
  return names;
}

std::vector<std::string> LandscapeDirList() {
  // The position is the file's index in directory 0x8C, so the directory list must stay sixth to
  // be 0x8C05.
  return {"DIR.DIR",    "AREAROWS.DAT", "AREACOLS.DAT",
          "TILES3.DAT", "TILES4.DAT",   kImageDirectoriesName};
}

std::vector<UByte> SampleImageDirectories() {
  std::vector<ImageDirectoryRecord> records;
  // Only the normal folders are named; each record takes its 16-bit base from the twin. One slot
  // count serves both, since TextureFolderList gives twins the same size. All four must be in
  // TextureFolders, because the pointer is used without a check.
  for (UByte dir : {kImageMapDir, kCockpitDir, kMaskMapDir, kCockpitMaskDir}) {
    const TextureFolder* folder = TextureFolderOf(dir);
    records.push_back(ImageDirectoryRecord{filenum::Make(dir, 0), filenum::Make(folder->twin, 0),
                                           static_cast<UWord>(TextureFolderList(dir).size())});
  }
  return MakeImageDirectoryList(records);
}

namespace {

// The 256 palette entries of a P8 image from RGB triples (opaque).
std::vector<uint32_t> ArgbPalette(const std::vector<UByte>& rgb) {
  // Starts as opaque black, so a palette that is short or empty leaves its remaining entries black
  // instead of reading past the end.
  std::vector<uint32_t> out(render::kPaletteEntries, 0xFF000000u);
  for (size_t i = 0; i < out.size() && i * 3 + 2 < rgb.size(); ++i) {
    out[i] = 0xFF000000u | uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 |
             uint32_t{rgb[i * 3 + 2]};
  }
  return out;
}

std::vector<UByte> PcxOf(UWord w, UWord h, const std::vector<UByte>& texels,
                         const std::vector<UByte>& palette, std::string* error) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_P8, w, h);
  // Replaces the whole level, so the texels must already be width times height bytes.
  image.levels[0].bits = texels;
  image.palette = ArgbPalette(palette);
  return render::WritePcx(image, error);
}

std::vector<UByte> DdsOf(gfx::D3DFORMAT format, const TexturePicture& p, std::string* error) {
  render::DecodedImage image = render::MakeImage(format, p.width, p.height);
  // The conversion can refuse the pixels, in which case the result is empty. SampleTextureFiles
  // takes an empty result as failure, whichever writer it came from.
  if (!render::ArgbToLevel(image, 0, 0, p.argb)) {
    if (error != nullptr) *error = "the pixels do not fit the format";
    return {};
  }
  return render::WriteDds(image, error);
}

}  // namespace

// Stops at the first failure and leaves in out the files finished before it, so the contents count
// only when the result is true. The error text is set only on failure.
bool SampleTextureFiles(std::vector<TextureFile>& out, std::string& error) {
  out.clear();
  for (const SampleTexture& t : SampleTextures()) {
    const TextureFolder* folder = TextureFolderOf(filenum::DirOf(t.file));
    if (folder == nullptr) {
      error = std::string(t.name) + ": not in a texture folder";
      return false;
    }
    const std::string dir = std::string(folder->name) + "/";
    const TexturePicture p = SamplePicture(t);
    TextureFile file{dir + TextureFileName(t), t.file, false, {}};
    std::string why;
    switch (t.form) {
      case TextureForm::kPcx:
      case TextureForm::kPcxWithMask:
        file.bytes = PcxOf(p.width, p.height, p.texels, p.palette, &why);
        break;
      case TextureForm::kChunk:
      case TextureForm::kChunkAlfa: {
        render::ChunkImage image;
        image.width = p.width;
        image.height = p.height;
        // The masking value and the ALFA flag both follow from the mask, so the two chunk forms
        // share this code: ROUNDEL has no mask and gets neither, CPT1GUN gets both.
        image.masking = p.mask.empty() ? 0 : 1;
        image.hasCmap = true;
        image.cmap = p.palette;
        image.hasAlfa = !p.mask.empty();
        image.alfa = p.mask;
        image.hasBody = true;
        image.body = p.texels;
        file.bytes = render::WriteChunkFile(image, &why);
        break;
      }
      case TextureForm::kSgi:
        file.bytes = render::WriteSgi(render::SgiImage{p.width, p.height, t.name, p.texels}, &why);
        break;
      case TextureForm::kDdsDxt1:
        file.bytes = DdsOf(gfx::D3DFMT_DXT1, p, &why);
        break;
      case TextureForm::kDdsArgb:
        file.bytes = DdsOf(gfx::D3DFMT_A8R8G8B8, p, &why);
        break;
      case TextureForm::kDdsR5G6B5:
        file.bytes = DdsOf(gfx::D3DFMT_R5G6B5, p, &why);
        break;
    }
    if (file.bytes.empty()) {
      error = file.path + ": " + (why.empty() ? std::string("cannot be written") : why);
      return false;
    }
    out.push_back(std::move(file));
    if (t.form == TextureForm::kPcxWithMask) {
      // The mask as a grey picture: clear black, opaque white.
      const std::vector<UByte> grey = RampPalette(0x000000, 0xFFFFFF);
      // Follows its texture directly in the output. It has no file number, so it can be found only
      // by its path.
      TextureFile mask{dir + TextureMaskFileName(t), FIL_NULL, true,
                       PcxOf(p.width, p.height, p.mask, grey, &why)};
      if (mask.bytes.empty()) {
        error = mask.path + ": " + (why.empty() ? std::string("cannot be written") : why);
        return false;
      }
      out.push_back(std::move(mask));
    }
  }
  return true;
}

}  // namespace mkdata
