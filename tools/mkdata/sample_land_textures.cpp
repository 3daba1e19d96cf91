#include "sample_land_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dir_table.h"
#include "render/image_files.h"

namespace mkdata {
namespace {

constexpr UWord kLandSide = 32;
constexpr UWord kRampWidth = 256;
constexpr UWord kRampRows = 8;

// The hue of each ramp row, darkest at entry 0 and full at 255.
constexpr uint32_t kRampHues[kRampRows] = {0xFFFFFF, 0x6FA040, 0x9A7A4A, 0x3A6AB0,
                                           0xE0D0A0, 0x2F5A28, 0xC05030, 0xF0F0FF};

uint32_t Opaque(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFFFFFFu);
}

// rgb scaled by n / d, channel by channel.
uint32_t Scaled(uint32_t rgb, int n, int d) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const uint32_t c = (rgb >> shift) & 0xFF;
    out |= (c * static_cast<uint32_t>(n) / static_cast<uint32_t>(d)) << shift;
  }
  return out;
}

template <typename F>
std::vector<uint32_t> Pixels(int w, int h, F colour) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = colour(x, y);
  return out;
}

// A tree seen from above: a dark green disc whose edge sways with the frame, clear around it.
std::vector<uint32_t> TreeRing(int frame) {
  const double radius = 11.0 + frame;
  return Pixels(kLandSide, kLandSide, [radius](int x, int y) {
    const double r = std::hypot(x + 0.5 - kLandSide / 2.0, y + 0.5 - kLandSide / 2.0);
    if (r > radius) return 0x00000000u;
    return r > radius - 3.0 ? 0xFF1E3A14u : 0xFF2F5A28u;
  });
}

// A ground-type or composite texture: a two-shade checker of 4-texel squares round a colour of
// the number's own.
std::vector<uint32_t> GroundPattern(FileNum file) {
  const int n = static_cast<int>(file) - static_cast<int>(FIL_TREE_RING_FIRST);
  const uint32_t base = 0x406030u + static_cast<uint32_t>(n % 7) * 0x0A0806u;
  const uint32_t light = Opaque(base + 0x101010u), dark = Opaque(base);
  return Pixels(kLandSide, kLandSide,
                [&](int x, int y) { return ((x / 4 + y / 4) % 2 == 0) ? light : dark; });
}

// The strip bands: (v, colour) of each, 8 rows from v; the rows fade at the band's edges.
struct StripBand {
  int v;
  uint32_t rgb;
};
constexpr StripBand kStripBands[] = {
    {16, 0x4A4A4A},   // railways
    {28, 0x8A8A80},   // minor roads
    {40, 0x6A5A40},   // tracks
    {52, 0xA0A098},   // main roads
    {64, 0x3A5A2A},   // surface borders
    {76, 0xE8F0F0},   // coast surf
    {88, 0xE0D0A0},   // beach sand
    {100, 0x4A6A30},  // hedges
    {112, 0x3060A0},  // rivers
};

std::vector<uint32_t> StripPicture(int w, int h) {
  return Pixels(w, h, [](int, int y) {
    for (const StripBand& b : kStripBands) {
      if (y < b.v || y >= b.v + 8) continue;
      const int row = y - b.v;
      const uint32_t alpha = row == 0 || row == 7 ? 0x40 : row == 1 || row == 6 ? 0xA0 : 0xFF;
      return alpha << 24 | b.rgb;
    }
    return 0x00000000u;
  });
}

// Ground markers: 16 x 16 rings in the cells the marker quads take, clear elsewhere.
std::vector<uint32_t> MarkerPicture(int w, int h) {
  struct Cell {
    int u, v;
    uint32_t rgb;
  };
  constexpr Cell kCells[] = {{32, 0, 0xF0F020},
                             {48, 0, 0x20F020},
                             {32, 16, 0xF02020},
                             {48, 16, 0x2080F0},
                             {32, 32, 0xF0F0F0}};
  return Pixels(w, h, [&](int x, int y) {
    for (const Cell& c : kCells) {
      if (x < c.u || x >= c.u + 16 || y < c.v || y >= c.v + 16) continue;
      const double r = std::hypot(x - c.u + 0.5 - 8.0, y - c.v + 0.5 - 8.0);
      return r >= 5.0 && r < 7.5 ? Opaque(c.rgb) : 0x00000000u;
    }
    return 0x00000000u;
  });
}

// Brick courses of 16 x 8 texels, each course offset by half a brick, with grey mortar.
std::vector<uint32_t> WallPicture(int w, int h) {
  return Pixels(w, h, [](int x, int y) {
    const int shift = (y / 8) % 2 == 0 ? 0 : 8;
    const bool mortar = y % 8 == 7 || (x + shift) % 16 == 15;
    return mortar ? 0xFF9A9A90u : 0xFF8A3A28u;
  });
}

// The side of a wood seen from outside: trunks every 16 texels under the forest's green.
std::vector<uint32_t> ForestRimPicture(int w, int h) {
  return Pixels(w, h, [h](int x, int y) {
    const bool trunk = y > h * 3 / 4 && x % 16 < 3;
    return trunk ? 0xFF4A3A28u : 0xFF2F5A28u;
  });
}

// A post-and-rail fence: posts every 32 texels, two rails, clear between.
std::vector<uint32_t> LineWallPicture(int w, int h) {
  return Pixels(w, h, [](int x, int y) {
    const bool post = x % 32 < 4;
    const bool rail = (y >= 24 && y < 32) || (y >= 72 && y < 80);
    return post || rail ? 0xFF6A4A2Au : 0x00000000u;
  });
}

std::string LandFileName(const LandTexture& t) {
  return t.name + ".dds";
}

}  // namespace

uint32_t SurfaceColour(int type) {
  switch (type & 31) {
    case 10:
    case 11:
    case 12:
    case 13:
      return Opaque(0x5A8A38u + static_cast<uint32_t>(type - 10) * 0x080C04u);  // fields
    case 14:
      return Opaque(0x6AA048u);  // airfield grass
    case 15:
      return Opaque(0x2F5A28u);  // forest
    case 16:
      return Opaque(0xC8C8B0u);  // chalk downs
    case 17:
    case 18:
    case 19:
      return Opaque(0x5A6A40u);  // soft ground
    case 20:
      return Opaque(0x2A4A80u);  // sea
    case 21:
      return Opaque(0x3A5A90u);  // inland water
    case 22:
    case 24:
    case 27:
    case 29:
    case 31:
      return Opaque(0x808078u);  // hard ground
    case 23:
    case 25:
    case 26:
      return Opaque(0x6A6A68u);  // towns and built-up ground
    case 28:
      return Opaque(0xE0D0A0u);  // beach
    case 30:
      return Opaque(0x7A8A50u);
    default:
      return Opaque(0x4A7A30u + static_cast<uint32_t>(type) * 0x040402u);  // rough fields 0-9
  }
}

std::vector<LandTexture> SampleLandTextures() {
  std::vector<LandTexture> out;
  char name[16];
  // File numbers 38400 on lie below 0xA006: landmap's files first.
  std::snprintf(name, sizeof name, "LT%u", static_cast<unsigned>(FIL_COLOUR_RAMP));
  out.push_back(LandTexture{FIL_COLOUR_RAMP, name, kRampWidth, kRampRows});
  for (FileNum f = FIL_TREE_RING_FIRST; f <= FIL_LAND_TEXTURE_LAST; ++f) {
    std::snprintf(name, sizeof name, "LT%u", static_cast<unsigned>(f));
    out.push_back(LandTexture{f, name, kLandSide, kLandSide});
  }
  for (int t = 0; t < kSurfaceTextureCount; ++t) {
    std::snprintf(name, sizeof name, "SURF%02d", t);
    out.push_back(
        LandTexture{static_cast<FileNum>(FIL_SURFACE_TEXTURE_0 + t), name, kLandSide, kLandSide});
  }
  return out;
}

std::vector<uint32_t> LandTexturePicture(const LandTexture& t) {
  if (t.file == FIL_COLOUR_RAMP) {
    return Pixels(t.width, t.height,
                  [](int x, int y) { return Opaque(Scaled(kRampHues[y], x, kRampWidth - 1)); });
  }
  if (t.file >= FIL_SURFACE_TEXTURE_0) {
    const uint32_t c = SurfaceColour(static_cast<int>(t.file - FIL_SURFACE_TEXTURE_0));
    return Pixels(t.width, t.height, [c](int, int) { return c; });
  }
  // Tree rings: 38448 is frame 0, counting down to 38445.
  if (t.file <= FIL_TREE_RING_FIRST + 3) {
    return TreeRing(static_cast<int>(FIL_TREE_RING_FIRST + 3 - t.file));
  }
  return GroundPattern(t.file);
}

const std::vector<SampleTexture>& LandImageTextures() {
  using F = TextureForm;
  static const std::vector<SampleTexture> textures = {
      {0x971C, "FORRIM", F::kDdsArgb, 128, 128},    // raised forest's rim walls (image 28)
      {0x9795, "STRIPS", F::kDdsArgb, 256, 128},    // the strip bands (image 0x95)
      {0x97A4, "WALL", F::kDdsArgb, 128, 128},      // wall quads (image 164)
      {0x980B, "MARKERS", F::kDdsArgb, 64, 64},     // ground markers (image 523)
      {0x9868, "LINEWALL", F::kDdsArgb, 128, 128},  // line walls (image 616)
      {0x9A95, "STRIPS", F::kDdsArgb, 256, 128},    // image 0x8095: the 16-bit folder's twin
  };
  return textures;
}

TexturePicture LandImagePicture(const SampleTexture& t) {
  TexturePicture p;
  p.width = t.width;
  p.height = t.height;
  const std::string name = t.name;
  if (name == "STRIPS") {
    p.argb = StripPicture(t.width, t.height);
  } else if (name == "FORRIM") {
    p.argb = ForestRimPicture(t.width, t.height);
  } else if (name == "WALL") {
    p.argb = WallPicture(t.width, t.height);
  } else if (name == "MARKERS") {
    p.argb = MarkerPicture(t.width, t.height);
  } else if (name == "LINEWALL") {
    p.argb = LineWallPicture(t.width, t.height);
  }
  return p;
}

std::string LandTextureRootsLines() {
  return MakeRootsLine(kLandMapDir, 0, kLandMapFolder) +
         MakeRootsLine(kLandMap2Dir, 0, kLandMap2Folder);
}

std::vector<std::string> LandTextureDirList(UByte dir) {
  size_t slots = 1;
  for (const LandTexture& t : SampleLandTextures()) {
    if (filenum::DirOf(t.file) == dir)
      slots = std::max<size_t>(slots, filenum::IndexOf(t.file) + 1u);
  }
  std::vector<std::string> names(slots);
  names[0] = "DIR.DIR";
  for (const LandTexture& t : SampleLandTextures()) {
    if (filenum::DirOf(t.file) == dir) names[filenum::IndexOf(t.file)] = LandFileName(t);
  }
  return names;
}

std::string LandscapeIniText() {
  return "; The soft strips along the sea's edges in the tile textures.\n"
         "[SeaBeachStrip]\n"
         "WidthScale=2\n"
         "Alpha=160\n"
         "ExtendLength=1.2\n"
         "\n"
         "[SeaLandStrip]\n"
         "WidthScale=1\n"
         "Alpha=200\n"
         "ExtendLength=1.0\n";
}

bool SampleLandTextureFiles(std::vector<TextureFile>& out, std::string& error) {
  out.clear();
  for (const LandTexture& t : SampleLandTextures()) {
    const char* folder = filenum::DirOf(t.file) == kLandMapDir ? kLandMapFolder : kLandMap2Folder;
    render::DecodedImage image = render::MakeImage(gfx::D3DFMT_A8R8G8B8, t.width, t.height);
    std::string why;
    std::vector<UByte> bytes;
    if (render::ArgbToLevel(image, 0, 0, LandTexturePicture(t))) {
      bytes = render::WriteDds(image, &why);
    }
    const std::string path = std::string(folder) + "/" + LandFileName(t);
    if (bytes.empty()) {
      error = path + ": " + (why.empty() ? std::string("cannot be written") : why);
      return false;
    }
    out.push_back(TextureFile{path, t.file, false, std::move(bytes)});
  }
  return true;
}

}  // namespace mkdata
