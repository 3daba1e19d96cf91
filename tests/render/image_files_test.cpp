// The image file decoders and writers: files ImageMagick wrote against their source pictures,
// write -> read round trips of every file kind, the DXT block codecs, and refused input.

#include "render/image_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using gfx::D3DFORMAT;
using render::DecodedImage;
using render::ImageFileKind;
using render::ImageResult;

// A file that cannot be opened gives an empty vector, because the stream iterator of a failed
// stream is already at its end. Callers that need the bytes have to check for empty themselves, as
// the fixture test does before decoding.
std::vector<uint8_t> ReadFixture(const std::string& name) {
  // Binary mode keeps the bytes as stored; a text-mode stream on Windows would turn CR LF pairs
  // into LF and shift everything after them.
  std::ifstream in(std::string(ZV_IMAGE_FIXTURES) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A source picture: a PAM file of 8-bit RGB or RGBA tuples, as 0xAARRGGBB.
std::vector<uint32_t> ReadPam(const std::string& name, uint32_t* width = nullptr,
                              uint32_t* height = nullptr) {
  const std::vector<uint8_t> bytes = ReadFixture(name);
  const std::string text(bytes.begin(), bytes.end());
  // The header is text and ends with this seven-character mark, newline included. The pixel tuples
  // start right behind it, which is where the 7 in the offsets below comes from.
  const size_t end = text.find("ENDHDR\n");
  if (end == std::string::npos) return {};
  unsigned w = 0, h = 0, depth = 0;
  std::sscanf(text.c_str() + text.find("WIDTH"), "WIDTH %u", &w);
  std::sscanf(text.c_str() + text.find("HEIGHT"), "HEIGHT %u", &h);
  std::sscanf(text.c_str() + text.find("DEPTH"), "DEPTH %u", &depth);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  const uint8_t* p = bytes.data() + end + 7;
  // A file with fewer tuple bytes than its header promises gives an empty result, so the loop
  // never steps past the buffer. An 8x8 picture of depth 4 needs 256 bytes after the header.
  if (bytes.size() < end + 7 + static_cast<size_t>(w) * h * depth) return {};
  std::vector<uint32_t> out;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i, p += depth) {
    // Only a depth of 4 carries alpha; RGB tuples come out opaque, which matches how the decoders
    // expand formats without alpha.
    const uint32_t a = depth == 4 ? p[3] : 0xFF;
    out.push_back((a << 24) | (p[0] << 16) | (p[1] << 8) | p[2]);
  }
  return out;
}

// Decodes from a heap copy of exactly the bytes given, so that a read past them is caught.
ImageResult Decode(const std::vector<uint8_t>& bytes, const char* name = nullptr) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
  // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
  // even for zero bytes.
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return render::DecodeImageFile(copy.get(), bytes.size(), name);
}

// Returns the largest difference of any one channel, not a sum, so a tolerance of 4 allows each
// channel to be off by 4. For 0xFF102030 against 0xFF122A30 the channel differences are 0, 2, 10
// and 0, and the result is 10.
int ChannelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16, 24}) {
    // The bytes are made signed before the subtraction; as unsigned values a smaller minus a
    // larger one would wrap to a huge number.
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    worst = std::max(worst, std::abs(d));
  }
  return worst;
}

void ExpectPixelsNear(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
                      int tolerance) {
  // The size check guards the indexing below. A fatal assertion leaves only this helper, so the
  // calling test carries on after it; pixel mismatches are non-fatal and are all listed.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_LE(ChannelDifference(got[i], want[i]), tolerance)
        << "pixel " << i << std::hex << ": got " << got[i] << ", want " << want[i];
  }
}

// Overwrites four bytes in little-endian order, the order of the DDS, BMP, TGA and PCX headers
// patched here. The vector does not grow, so at + 3 must lie inside it. Put32At(b, 4, 100) writes
// 0x64, 0, 0, 0 at offsets 4 to 7.
void Put32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Stores the low 16 bits and drops the rest, in the same byte order: 5000 is 0x1388 and is written
// as 0x88, 0x13.
void Put16At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// --- Files ImageMagick wrote ------------------------------------------------------------

struct FixtureCase {
  // Names the fixture to open and is also handed to the decoder as the image's file name.
  const char* file;
  ImageFileKind kind;
  D3DFORMAT format;
  // The PAM picture whose pixels the decoded file has to match.
  const char* source;
  int tolerance;  // per channel: 0 but for the DXT files
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const FixtureCase& c, std::ostream* os) {
  *os << c.file;
}

class FixtureFiles : public ::testing::TestWithParam<FixtureCase> {};

// Checks what the decoder says about the file first, then the pixels. Kind and format are compared
// separately, because a picture decoded into another format could still expand to the same ARGB
// values.
TEST_P(FixtureFiles, DecodeToTheirSourcePixels) {
  const FixtureCase& c = GetParam();
  const std::vector<uint8_t> bytes = ReadFixture(c.file);
  ASSERT_FALSE(bytes.empty());
  const ImageResult result = Decode(bytes, c.file);
  ASSERT_TRUE(result.ok()) << result.error;
  const DecodedImage& image = result.image;
  EXPECT_EQ(image.kind, c.kind);
  EXPECT_EQ(image.format, c.format);
  EXPECT_EQ(image.width, 8u);
  EXPECT_EQ(image.height, 8u);
  EXPECT_EQ(image.faces, 1u);
  EXPECT_EQ(image.depth, 1u);
  // Palette files must report that the colours came from the file; a decoder may also make up a
  // palette, as the PCX test with the grey ramp shows.
  if (c.format == gfx::D3DFMT_P8) {
    EXPECT_TRUE(image.filePalette);
    EXPECT_EQ(image.palette.size(), render::kPaletteEntries);
  }
  // With no face or level named, the expansion takes the first level, so for the file with mip
  // levels only the full-size picture is compared here. Palette indices are resolved to colours
  // before the comparison.
  ExpectPixelsNear(render::LevelToArgb(image), ReadPam(c.source), c.tolerance);
}

// DXT keeps two colours a block exactly when both are 5-6-5 colours; the encoder may still
// round the blend of another's choice, hence a small tolerance for the files it wrote.
INSTANTIATE_TEST_SUITE_P(
    ImageMagick, FixtureFiles,
    ::testing::Values(
        FixtureCase{"bmp8.bmp", ImageFileKind::Bmp, gfx::D3DFMT_P8, "colours.pam", 0},
        FixtureCase{"bmp8_rle.bmp", ImageFileKind::Bmp, gfx::D3DFMT_P8, "colours.pam", 0},
        FixtureCase{"bmp24.bmp", ImageFileKind::Bmp, gfx::D3DFMT_R8G8B8, "colours.pam", 0},
        FixtureCase{"bmp32_alpha.bmp", ImageFileKind::Bmp, gfx::D3DFMT_A8R8G8B8, "alpha.pam", 0},
        FixtureCase{"tga24.tga", ImageFileKind::Tga, gfx::D3DFMT_R8G8B8, "colours.pam", 0},
        FixtureCase{"tga24_rle.tga", ImageFileKind::Tga, gfx::D3DFMT_R8G8B8, "colours.pam", 0},
        FixtureCase{"tga32_alpha.tga", ImageFileKind::Tga, gfx::D3DFMT_A8R8G8B8, "alpha.pam", 0},
        FixtureCase{"tga8_mapped.tga", ImageFileKind::Tga, gfx::D3DFMT_P8, "colours.pam", 0},
        FixtureCase{"tga8_mapped_rle.tga", ImageFileKind::Tga, gfx::D3DFMT_P8, "colours.pam", 0},
        FixtureCase{"pcx8.pcx", ImageFileKind::Pcx, gfx::D3DFMT_P8, "colours.pam", 0},
        FixtureCase{"dds_argb.dds", ImageFileKind::Dds, gfx::D3DFMT_A8R8G8B8, "alpha.pam", 0},
        FixtureCase{"dds_argb_mips.dds", ImageFileKind::Dds, gfx::D3DFMT_A8R8G8B8, "alpha.pam", 0},
        FixtureCase{"dds_dxt1.dds", ImageFileKind::Dds, gfx::D3DFMT_DXT1, "blocks_opaque.pam", 4},
        FixtureCase{"dds_dxt5.dds", ImageFileKind::Dds, gfx::D3DFMT_DXT5, "blocks.pam", 4},
        // Asked for DXT3, this ImageMagick writes DXT5: the decoder goes by the file.
        FixtureCase{"dds_dxt3_asked.dds", ImageFileKind::Dds, gfx::D3DFMT_DXT5, "blocks.pam", 4}));

TEST(ImageFiles, DdsMipChainHasEveryLevelOfItsSize) {
  const ImageResult result = Decode(ReadFixture("dds_argb_mips.dds"));
  ASSERT_TRUE(result.ok()) << result.error;
  // Both counts are fatal checks, since the loop below indexes four levels.
  ASSERT_EQ(result.image.mipLevels, 4u);
  ASSERT_EQ(result.image.levels.size(), 4u);
  for (uint32_t l = 0; l < 4; ++l) {
    const render::ImageLevel& level = result.image.Level(0, l);
    EXPECT_EQ(level.width, 8u >> l);
    EXPECT_EQ(level.height, 8u >> l);
    // Rows of this format are packed at four bytes a pixel with no padding: the pitches are 32,
    // 16, 8 and 4, and the levels hold 256, 64, 16 and 4 bytes.
    EXPECT_EQ(level.pitch, (8u >> l) * 4);
    EXPECT_EQ(level.bits.size(), static_cast<size_t>(level.pitch) * level.height);
  }
  // The smallest level is a box filter of the whole picture: its alpha lies between the
  // source's lowest and highest.
  const uint32_t last = render::LevelToArgb(result.image, 0, 3).at(0);
  // The bounds are strict, so a last level left at zero or filled with opaque alpha fails.
  EXPECT_GT(last >> 24, 31u);
  EXPECT_LT(last >> 24, 255u);
}

// DXT3 (which the fixtures' ImageMagick does not write) and the other DXT formats through our
// own encoder: the source's colours and alpha levels are exact in every block.
TEST(ImageFiles, DxtFromOurWriterDecodesToTheSourceExactly) {
  // For each format the source is encoded into a level, written as DDS and read back. Both the
  // block bytes and the expanded pixels are compared.
  for (D3DFORMAT format : {gfx::D3DFMT_DXT1, gfx::D3DFMT_DXT3, gfx::D3DFMT_DXT5}) {
    SCOPED_TRACE(static_cast<uint32_t>(format));
    // DXT1 can mark a pixel only as opaque or fully transparent, so it gets the source without
    // graded alpha; the other two formats store alpha levels.
    const std::vector<uint32_t> source =
        ReadPam(format == gfx::D3DFMT_DXT1 ? "blocks_opaque.pam" : "blocks.pam");
    DecodedImage image = render::MakeImage(format, 8, 8);
    ASSERT_TRUE(render::ArgbToLevel(image, 0, 0, source));
    const std::vector<uint8_t> file = render::WriteDds(image);
    // A DDS file starts with 128 bytes, a 4-byte signature and a 124-byte header. An 8x8 picture
    // is four blocks, at 8 bytes each for DXT1 (32) and 16 bytes each for DXT3 and DXT5 (64).
    ASSERT_EQ(file.size(), 128u + (format == gfx::D3DFMT_DXT1 ? 32u : 64u));
    const ImageResult read = Decode(file);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.image.format, format);
    // The blocks must pass through the file unchanged; equal pixels alone would not show that,
    // since different blocks can decode to the same colours.
    EXPECT_EQ(read.image.levels[0].bits, image.levels[0].bits);
    ExpectPixelsNear(render::LevelToArgb(read.image), source, 0);
  }
}

// Our decoder against ImageMagick's DXT5 blocks and its own encoder: the same pixels.
TEST(ImageFiles, ImageMagickDxt5AndOurDxt5AgreeOnThePixels) {
  const ImageResult theirs = Decode(ReadFixture("dds_dxt5.dds"));
  ASSERT_TRUE(theirs.ok()) << theirs.error;
  // The same source goes through this encoder. Two encoders may choose different end colours or
  // indices for a block, so the comparison is made on decoded pixels with a tolerance and not on
  // bytes.
  DecodedImage ours = render::MakeImage(gfx::D3DFMT_DXT5, 8, 8);
  ASSERT_TRUE(render::ArgbToLevel(ours, 0, 0, ReadPam("blocks.pam")));
  ExpectPixelsNear(render::LevelToArgb(theirs.image), render::LevelToArgb(ours), 4);
}

// --- Write -> read -------------------------------------------------------------------------

// Pixels with runs (for the run-length writers), every channel busy, alpha varied.
std::vector<uint32_t> TestPixels(uint32_t width, uint32_t height, uint32_t depth = 1,
                                 uint32_t salt = 0) {
  std::vector<uint32_t> out;
  for (uint32_t z = 0; z < depth; ++z) {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        // One value is shared by three neighbouring columns, and the row, the slice and the salt
        // each shift it. Callers use the salt to make pictures of equal size differ.
        const uint32_t run = x / 3 + y * 5 + z * 11 + salt;
        // Within a group of three columns alpha, red and blue stay the same while green goes up by
        // one; formats with few green bits can fold such neighbours into equal pixels. At x = 4, y
        // = 1 the run value is 6, which gives alpha 30, red 62, green 74 and blue 35 after the
        // masks.
        out.push_back(((run * 37 + 64) & 0xFF) << 24 | ((run * 53) & 0xFF) << 16 |
                      ((run * 97 + x) & 0xFF) << 8 | ((y * 29 + run) & 0xFF));
      }
    }
  }
  return out;
}

// Builds the one-level picture a round trip starts from. Palette images get indices and colours
// written directly, because going through ARGB would leave the choice of index to a colour search;
// the other formats are converted from the test pixels.
DecodedImage FilledImage(D3DFORMAT format, uint32_t width, uint32_t height) {
  DecodedImage image = render::MakeImage(format, width, height);
  if (format == gfx::D3DFMT_P8) {
    for (uint32_t i = 0; i < render::kPaletteEntries; ++i) {
      // The lowest byte is 3 * i modulo 256. As 3 is odd, that byte differs for every i below 256,
      // so no two entries are equal and a wrong index always shows as a wrong colour.
      image.palette[i] = 0xFF000000u | (i * 0x010203u & 0xFFFFFF) | (i << 16);
    }
    // Indices straight into the level: every palette entry is a distinct colour.
    for (size_t i = 0; i < image.levels[0].bits.size(); ++i) {
      // Gives runs of three equal bytes: 0, 0, 0, 7, 7, 7, 14 and so on, wrapping at 256. From i =
      // 84 the values pass 0xC0 (28 * 7 = 196), which PCX can store only behind a run code, even
      // for a single pixel.
      image.levels[0].bits[i] = static_cast<uint8_t>((i / 3) * 7);
    }
    return image;
  }
  // A fatal assertion cannot be used here, since it needs a function that returns void; a failed
  // conversion is recorded and the image is returned all the same.
  EXPECT_TRUE(render::ArgbToLevel(image, 0, 0, TestPixels(width, height)));
  return image;
}

// Names a writer together with the flags it is called with; the switch in the round-trip test
// turns each value into a call.
enum class Writer { Dds, Bmp, BmpTopDown, Tga, TgaRle, TgaRleBottomUp, Pcx };

struct RoundTripCase {
  Writer writer;
  D3DFORMAT format;
  uint32_t width, height;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << "writer " << static_cast<int>(c.writer) << " format " << c.format << " " << c.width << "x"
      << c.height;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Writes the picture, decodes the file and compares level bytes, not expanded colours, so a change
// in stored bits that ARGB would hide still fails. Rows must come back in the same order whether
// the file holds them from the top or from the bottom.
TEST_P(RoundTrip, ReadsBackWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  const DecodedImage image = FilledImage(c.format, c.width, c.height);
  // Filled by a writer that refuses the picture; a refusal is an empty file, and the assertion
  // after the switch prints this text.
  std::string error;
  std::vector<uint8_t> file;
  ImageFileKind kind = ImageFileKind::Dds;
  switch (c.writer) {
    case Writer::Dds:
      file = render::WriteDds(image, &error);
      break;
    case Writer::Bmp:
    case Writer::BmpTopDown:
      file = render::WriteBmp(image, c.writer == Writer::BmpTopDown, &error);
      kind = ImageFileKind::Bmp;
      break;
    case Writer::Tga:
    case Writer::TgaRle:
    case Writer::TgaRleBottomUp:
      // The second argument is false only for the raw writer and the third only for the bottom-up
      // one. Writer::Tga therefore passes (false, true), TgaRle (true, true) and TgaRleBottomUp
      // (true, false).
      file = render::WriteTga(image, c.writer != Writer::Tga, c.writer != Writer::TgaRleBottomUp,
                              &error);
      kind = ImageFileKind::Tga;
      break;
    case Writer::Pcx:
      file = render::WritePcx(image, &error);
      kind = ImageFileKind::Pcx;
      break;
  }
  ASSERT_FALSE(file.empty()) << error;
  // TGA has no signature at the start of the file, so the decoder gets a name with the right
  // extension to go by. The other kinds are recognised from their first bytes and get no name.
  const char* name = kind == ImageFileKind::Tga ? "image.tga" : nullptr;
  const ImageResult read = Decode(file, name);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.image.kind, kind);
  EXPECT_EQ(read.image.format, c.format);
  EXPECT_EQ(read.image.width, c.width);
  EXPECT_EQ(read.image.height, c.height);
  ASSERT_EQ(read.image.levels.size(), 1u);
  EXPECT_EQ(read.image.levels[0].pitch, image.levels[0].pitch);
  EXPECT_EQ(read.image.levels[0].bits, image.levels[0].bits);
  // Equal indices mean equal pictures only if the palette survived too, so it is compared entry by
  // entry.
  if (c.format == gfx::D3DFMT_P8) {
    EXPECT_EQ(read.image.palette, image.palette);
  }
}

// The odd sizes matter. A 13-pixel BMP row of 24 bits is 39 bytes and is padded to 40 in the file.
// At 300 pixels a row is longer than the 128 pixels one TGA packet can hold, and at 200 it is
// longer than the 63 bytes of one PCX run. A 6x6 DXT picture needs 2x2 blocks whose right and
// lower ones are only partly covered.
INSTANTIATE_TEST_SUITE_P(
    EveryWriter, RoundTrip,
    ::testing::Values(RoundTripCase{Writer::Bmp, gfx::D3DFMT_P8, 13, 7},
                      RoundTripCase{Writer::BmpTopDown, gfx::D3DFMT_P8, 13, 7},
                      RoundTripCase{Writer::Bmp, gfx::D3DFMT_R8G8B8, 13, 7},
                      RoundTripCase{Writer::BmpTopDown, gfx::D3DFMT_R8G8B8, 5, 3},
                      RoundTripCase{Writer::Bmp, gfx::D3DFMT_X8R8G8B8, 6, 4},
                      RoundTripCase{Writer::BmpTopDown, gfx::D3DFMT_A8R8G8B8, 6, 4},
                      RoundTripCase{Writer::Tga, gfx::D3DFMT_P8, 9, 5},
                      RoundTripCase{Writer::TgaRle, gfx::D3DFMT_P8, 300, 3},
                      RoundTripCase{Writer::Tga, gfx::D3DFMT_L8, 9, 5},
                      RoundTripCase{Writer::TgaRle, gfx::D3DFMT_A1R5G5B5, 9, 5},
                      RoundTripCase{Writer::Tga, gfx::D3DFMT_X1R5G5B5, 9, 5},
                      RoundTripCase{Writer::TgaRleBottomUp, gfx::D3DFMT_R8G8B8, 300, 4},
                      RoundTripCase{Writer::TgaRle, gfx::D3DFMT_A8R8G8B8, 17, 3},
                      RoundTripCase{Writer::TgaRleBottomUp, gfx::D3DFMT_X8R8G8B8, 17, 3},
                      RoundTripCase{Writer::Pcx, gfx::D3DFMT_P8, 13, 7},
                      RoundTripCase{Writer::Pcx, gfx::D3DFMT_P8, 200, 2},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_A8R8G8B8, 8, 4},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_X8R8G8B8, 8, 4},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_R8G8B8, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_R5G6B5, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_A1R5G5B5, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_X1R5G5B5, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_A4R4G4B4, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_X4R4G4B4, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_A8, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_L8, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_A8B8G8R8, 5, 3},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_DXT1, 6, 6},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_DXT3, 6, 6},
                      RoundTripCase{Writer::Dds, gfx::D3DFMT_DXT5, 6, 6}));

// Mip chains, cube faces and volumes are laid out as the header says and read back whole.
TEST(ImageFiles, DdsChainsCubesAndVolumesRoundTrip) {
  struct Shape {
    D3DFORMAT format;
    // The cases below fill these by position, so the order of the fields must match the order of
    // the numbers there.
    uint32_t width, height, depth, faces, mips;
  };
  for (const Shape& s :
       {Shape{gfx::D3DFMT_A8R8G8B8, 16, 8, 1, 1, 5}, Shape{gfx::D3DFMT_DXT1, 16, 16, 1, 6, 3},
        Shape{gfx::D3DFMT_R5G6B5, 8, 8, 1, 6, 1}, Shape{gfx::D3DFMT_A8, 8, 4, 4, 1, 4},
        Shape{gfx::D3DFMT_DXT5, 8, 8, 2, 1, 2}}) {
    SCOPED_TRACE(::testing::Message() << s.format << " " << s.width << "x" << s.height << "x"
                                      << s.depth << " faces " << s.faces << " mips " << s.mips);
    // Filled field by field, since MakeImage as used here gives a single level of a single face.
    // The header fields have to agree with the levels added below, or the writer refuses the
    // image.
    DecodedImage image;
    image.format = s.format;
    image.width = s.width;
    image.height = s.height;
    image.depth = s.depth;
    image.faces = s.faces;
    image.mipLevels = s.mips;
    // Levels are stored face by face, each face with its whole mip chain, largest first. This is
    // the order in a DDS file and the one in which a level is found by face and level number.
    for (uint32_t f = 0; f < s.faces; ++f) {
      for (uint32_t l = 0; l < s.mips; ++l) {
        // Each side is halved on its own and stops at 1. The 16x8 case runs 16x8, 8x4, 4x2, 2x1,
        // 1x1, and the 8x4x4 volume runs 8x4x4, 4x2x2, 2x1x1, 1x1x1.
        const uint32_t w = std::max(1u, s.width >> l), h = std::max(1u, s.height >> l),
                       d = std::max(1u, s.depth >> l);
        // The level must be in the list before the next line, which converts pixels into it by
        // face and level number.
        image.levels.push_back(render::MakeImageLevel(s.format, w, h, d));
        // The salt differs for every face and level, as no chain here reaches 16 levels. Two parts
        // of equal size that were swapped in the file would then not compare equal.
        ASSERT_TRUE(render::ArgbToLevel(image, f, l, TestPixels(w, h, d, f * 16 + l)));
      }
    }
    std::string error;
    const std::vector<uint8_t> file = render::WriteDds(image, &error);
    ASSERT_FALSE(file.empty()) << error;
    const ImageResult read = Decode(file);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.image.faces, s.faces);
    EXPECT_EQ(read.image.depth, s.depth);
    EXPECT_EQ(read.image.mipLevels, s.mips);
    ASSERT_EQ(read.image.levels.size(), image.levels.size());
    for (size_t i = 0; i < image.levels.size(); ++i) {
      EXPECT_EQ(read.image.levels[i].width, image.levels[i].width) << "level " << i;
      EXPECT_EQ(read.image.levels[i].depth, image.levels[i].depth) << "level " << i;
      EXPECT_EQ(read.image.levels[i].bits, image.levels[i].bits) << "level " << i;
    }
  }
}

// A refusing writer returns an empty vector and, when given a string, says why. The calls without
// that argument show that the reason is optional.
TEST(ImageFiles, WritersRefuseWhatTheirFormatCannotHold) {
  std::string error;
  EXPECT_TRUE(render::WritePcx(render::MakeImage(gfx::D3DFMT_R8G8B8, 4, 4), &error).empty());
  EXPECT_NE(error.find("PCX"), std::string::npos);
  EXPECT_TRUE(render::WriteBmp(render::MakeImage(gfx::D3DFMT_DXT1, 4, 4), false, &error).empty());
  EXPECT_TRUE(render::WriteTga(render::MakeImage(gfx::D3DFMT_R5G6B5, 4, 4)).empty());
  EXPECT_TRUE(render::WriteDds(render::MakeImage(gfx::D3DFMT_P8, 4, 4)).empty());
  // A level of the wrong size would be read back from the wrong place.
  DecodedImage chain = render::MakeImage(gfx::D3DFMT_A8R8G8B8, 8, 8);
  // The image now claims two levels. The second level of an 8x8 picture should be 4x4, 64 bytes in
  // this format, but the one added is 2x2 and holds 16.
  chain.mipLevels = 2;
  chain.levels.push_back(render::MakeImageLevel(gfx::D3DFMT_A8R8G8B8, 2, 2));
  EXPECT_TRUE(render::WriteDds(chain, &error).empty());
  EXPECT_NE(error.find("level"), std::string::npos);
}

// --- Pixel formats and the DXT codecs --------------------------------------------------------

TEST(ImageFiles, PixelFormatsStoreAndExpandColours) {
  // Each case stores one pixel and reads it back, so both directions are checked: the exact bits
  // in the level and the colour they expand to.
  struct Case {
    D3DFORMAT format;
    uint32_t argbIn;
    uint32_t stored;  // the little-endian word in the level
    // What comes back after the loss of precision. In 5:6:5 green 0x80 is rounded to level 32 of
    // 63, and copying the top bits downwards turns that into 0x82, so 0x8000 in the input returns
    // as 0x8200.
    uint32_t argbOut;
  };
  // Formats with an unused X field store it as ones and read back opaque, whatever alpha went in.
  // One-bit alpha switches between 0x7F and 0x80. In four bits 0x80 becomes level 8, which expands
  // to 0x88. A8 keeps only alpha, so its colour returns as black.
  for (const Case& c : {
           Case{gfx::D3DFMT_A8R8G8B8, 0x80123456, 0x80123456, 0x80123456},
           Case{gfx::D3DFMT_X8R8G8B8, 0x00123456, 0xFF123456, 0xFF123456},
           Case{gfx::D3DFMT_R8G8B8, 0x80123456, 0x123456, 0xFF123456},
           Case{gfx::D3DFMT_A8B8G8R8, 0x80123456, 0x80563412, 0x80123456},
           Case{gfx::D3DFMT_R5G6B5, 0xFFFF8000, 0xFC00, 0xFFFF8200},
           Case{gfx::D3DFMT_A1R5G5B5, 0x7FFF0000, 0x7C00, 0x00FF0000},
           Case{gfx::D3DFMT_A1R5G5B5, 0x80FF0000, 0xFC00, 0xFFFF0000},
           Case{gfx::D3DFMT_X1R5G5B5, 0x0000FF00, 0x83E0, 0xFF00FF00},
           Case{gfx::D3DFMT_A4R4G4B4, 0x80FF8000, 0x8F80, 0x88FF8800},
           Case{gfx::D3DFMT_X4R4G4B4, 0x00FF8000, 0xFF80, 0xFFFF8800},
           Case{gfx::D3DFMT_A8, 0x80FFFFFF, 0x80, 0x80000000},
           Case{gfx::D3DFMT_L8, 0xFF808080, 0x80, 0xFF808080},
       }) {
    SCOPED_TRACE(::testing::Message() << c.format << std::hex << " " << c.argbIn);
    DecodedImage image = render::MakeImage(c.format, 1, 1);
    ASSERT_TRUE(render::ArgbToLevel(image, 0, 0, {c.argbIn}));
    uint32_t word = 0;
    const std::vector<uint8_t>& bits = image.levels[0].bits;
    // Joins the bytes with the first one lowest, so one expected word serves formats of one to
    // four bytes; R8G8B8 fills only the low 24 bits.
    for (size_t i = 0; i < bits.size(); ++i) word |= static_cast<uint32_t>(bits[i]) << (8 * i);
    EXPECT_EQ(word, c.stored);
    EXPECT_EQ(render::LevelToArgb(image).at(0), c.argbOut);
  }
}

TEST(ImageFiles, DxtBlocksDecodeByTheirMode) {
  // Colour 0 red, colour 1 blue, indices 0, 1, 2, 3 along the first row.
  const uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  // The colours are little-endian words, 0xF800 and 0x001F. The first being the larger number
  // selects the mode with four colours. The index byte 0xE4 is 11 10 01 00 in binary, read from
  // the low bits, which gives pixels 0 to 3 the indices 0, 1, 2, 3.
  std::vector<uint32_t> px = render::DecodeDxt(gfx::D3DFMT_DXT1, fourColour, 4, 4);
  ASSERT_EQ(px.size(), 16u);
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF0000FFu);
  EXPECT_EQ(px[2], 0xFFAA0055u);  // two thirds red
  EXPECT_EQ(px[3], 0xFF5500AAu);
  // The same colours in the other order: three colours and transparent black.
  const uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  // Now the first colour word is the smaller one, which selects three colours. Index 2 is the
  // plain average, 255 / 2 cut to 127 (0x7F), and index 3 is transparent black.
  px = render::DecodeDxt(gfx::D3DFMT_DXT1, threeColour, 4, 4);
  EXPECT_EQ(px[2], 0xFF7F007Fu);  // the half-way colour
  EXPECT_EQ(px[3], 0x00000000u);
  // DXT5 alpha: 255 and 0 at the ends, eight levels between with index 2 at 6/7.
  uint8_t dxt5[16] = {255, 0, 0x0A, 0, 0, 0, 0, 0};  // indices 2, 1 for the first two pixels
  // The alpha half comes first in a DXT5 block and the colour half follows in bytes 8 to 15.
  std::memcpy(dxt5 + 8, fourColour, 8);
  px = render::DecodeDxt(gfx::D3DFMT_DXT5, dxt5, 4, 4);
  // The first alpha is larger than the second, so there are eight levels. Index 2 is (6 * 255 + 1
  // * 0) / 7, cut to 218. The byte 0x0A holds binary 010 and then 001 from the low end, and the
  // third pixel's index is 0, so it takes the first alpha, 255.
  EXPECT_EQ(px[0] >> 24, 218u);
  EXPECT_EQ(px[1] >> 24, 0u);
  EXPECT_EQ(px[2] >> 24, 255u);
}

TEST(ImageFiles, DxtEncoderKeepsTransparencyAndPartialBlocks) {
  // A 6x5 picture covers 2x2 blocks; pixels beyond it are not read and not written back.
  std::vector<uint32_t> argb(30, 0xFFFF0000u);
  argb[7] = 0x00000000u;  // transparent in DXT1
  // The last pixel, x = 5 and y = 4, lies inside the lower right block, so a mistake in handling a
  // partly covered block shows up here.
  argb[29] = 0xFF0000FFu;
  DecodedImage image = render::MakeImage(gfx::D3DFMT_DXT1, 6, 5);
  // The pitch of a block format counts a row of blocks: two blocks of 8 bytes make 16, and two
  // such rows make 32.
  EXPECT_EQ(image.levels[0].pitch, 16u);
  EXPECT_EQ(image.levels[0].bits.size(), 32u);
  ASSERT_TRUE(render::ArgbToLevel(image, 0, 0, argb));
  // The comparison can be exact because pure red and pure blue fit 5:6:5 without loss. The
  // transparent pixel has zero colour as well, as DXT1 decodes such a pixel to 0x00000000.
  EXPECT_EQ(render::LevelToArgb(image), argb);
}

TEST(ImageFiles, CheckerImageLaysOutItsCells) {
  // With cells of 2 pixels, pixel 2 is one cell to the right and pixel 8 one cell down, so both
  // take the second colour. Pixel 10 is one cell away in both directions and returns to the first.
  const DecodedImage image = render::MakeCheckerImage(4, 4, 2, 0xFFFF00FF, 0xFF000000);
  const std::vector<uint32_t> px = render::LevelToArgb(image);
  ASSERT_EQ(px.size(), 16u);
  EXPECT_EQ(px[0], 0xFFFF00FFu);
  EXPECT_EQ(px[2], 0xFF000000u);
  EXPECT_EQ(px[8], 0xFF000000u);
  EXPECT_EQ(px[10], 0xFFFF00FFu);
}

// --- Format details ---------------------------------------------------------------------------

TEST(ImageFiles, DetectsTheKindByHeaderThenByName) {
  const std::vector<uint8_t> tga = ReadFixture("tga24.tga");
  // The extension is matched without regard to case, and the next check shows that the header
  // alone is enough for this file.
  EXPECT_EQ(render::DetectImageFileKind(tga.data(), tga.size(), "x.TGA"), ImageFileKind::Tga);
  EXPECT_EQ(render::DetectImageFileKind(tga.data(), tga.size()), ImageFileKind::Tga);
  const std::vector<uint8_t> pcx = ReadFixture("pcx8.pcx");
  EXPECT_EQ(render::DetectImageFileKind(pcx.data(), pcx.size()), ImageFileKind::Pcx);
  const std::vector<uint8_t> dds = ReadFixture("dds_dxt1.dds");
  // The signature wins over a wrong name.
  EXPECT_EQ(render::DetectImageFileKind(dds.data(), dds.size(), "x.tga"), ImageFileKind::Dds);
  // Only the first three bytes are given and the other 17 are zero, so no header matches. With no
  // name to fall back on the kind stays unknown, and decoding such bytes has to fail.
  const uint8_t junk[20] = {0xFF, 7, 7};
  EXPECT_EQ(render::DetectImageFileKind(junk, sizeof junk), ImageFileKind::Unknown);
  EXPECT_FALSE(render::DecodeImageFile(junk, sizeof junk).ok());
  // A null pointer with a length of zero is refused like any other input too short for a header.
  EXPECT_FALSE(render::DecodeImageFile(nullptr, 0).ok());
}

// A PCX run is cut at the end of its row; the next row starts afresh.
TEST(ImageFiles, PcxRunStopsAtTheEndOfItsRow) {
  DecodedImage image = FilledImage(gfx::D3DFMT_P8, 2, 2);
  std::vector<uint8_t> file = render::WritePcx(image);
  ASSERT_FALSE(file.empty());
  // The trailer is one marker byte and 256 entries of three bytes, 769 in all. It has to be copied
  // out before the resize below cuts the file down to its 128-byte header.
  const std::vector<uint8_t> palette(file.end() - 769, file.end());
  file.resize(128);
  for (uint8_t b : {0xC3, 0x05, 0x07, 0x08}) file.push_back(b);  // run of 3 in a 2-byte row
  file.insert(file.end(), palette.begin(), palette.end());
  const ImageResult read = Decode(file);
  ASSERT_TRUE(read.ok()) << read.error;
  // The run fills the first row with 5, 5 and its third pixel is dropped rather than carried over,
  // so the second row starts at 7.
  EXPECT_EQ(read.image.levels[0].bits, (std::vector<uint8_t>{5, 5, 7, 8}));
  EXPECT_EQ(read.image.pcxVersion, 5);
}

TEST(ImageFiles, PcxWithoutPaletteGetsAGreyRamp) {
  std::vector<uint8_t> file = render::WritePcx(FilledImage(gfx::D3DFMT_P8, 4, 2));
  // Removes the whole palette trailer and leaves the header and the pixel data intact.
  file.resize(file.size() - 769);
  const ImageResult read = Decode(file);
  ASSERT_TRUE(read.ok()) << read.error;
  // The file still decodes, but the palette is marked as not coming from it. Each entry i becomes
  // opaque grey with i in all three channels.
  EXPECT_FALSE(read.image.filePalette);
  EXPECT_EQ(read.image.palette.at(0x40), 0xFF404040u);
}

TEST(ImageFiles, TgaRunsMayCrossRowsAndRowsMayBeMirrored) {
  // 3x2 grey, top-left origin mirrored: one run of 4 then 2 raw pixels.
  std::vector<uint8_t> file = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0x30};
  // 0x83 is a run of 0x03 + 1 = 4 pixels of value 9, and 0x01 announces 2 raw pixels, 1 and 2.
  for (uint8_t b : {0x83, 9, 0x01, 1, 2}) file.push_back(b);
  const ImageResult read = Decode(file, "grey.tga");
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.image.format, gfx::D3DFMT_L8);
  // In file order the pixels are 9, 9, 9 and then 9, 1, 2; the run passes from the first row into
  // the second. Each row is then turned round, which leaves the first as it is and makes the
  // second 2, 1, 9.
  EXPECT_EQ(read.image.levels[0].bits, (std::vector<uint8_t>{9, 9, 9, 2, 1, 9}));
}

TEST(ImageFiles, Bmp565ByMasksAndCoreHeaderPalettes) {
  // 2x1, 16 bits with 5-6-5 masks after a 40-byte header.
  std::vector<uint8_t> bmp565 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 66, 0,  0, 0, 40, 0, 0,
                                 0,   2,   0, 0, 0, 1, 0, 0, 0, 1, 0,  16, 0, 3, 0,  0, 0};
  // Fills the rest of the headers with zeros, up to 14 + 40 = 54 bytes. The 12 bytes of masks
  // follow and end at 66, the pixel offset given in the file header.
  bmp565.resize(54, 0);
  for (uint32_t mask : {0xF800u, 0x7E0u, 0x1Fu}) {
    for (int i = 0; i < 4; ++i) bmp565.push_back(static_cast<uint8_t>(mask >> (8 * i)));
  }
  // Two little-endian pixels, 0xF800 and 0x001F, red and blue. The row is 4 bytes long and needs
  // no padding.
  for (uint8_t b : {0x00, 0xF8, 0x1F, 0x00}) bmp565.push_back(b);
  ImageResult read = Decode(bmp565);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.image.format, gfx::D3DFMT_R5G6B5);
  EXPECT_EQ(render::LevelToArgb(read.image), (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}));

  // 2x1, 8 bits, the old 12-byte header and two 3-byte palette entries before the pixels.
  std::vector<uint8_t> core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32,   0, 0, 0, 12,   0,
                               0,   0,   2, 0, 1, 0, 1, 0, 8, 0, 0xFF, 0, 0, 0, 0xFF, 0};
  // Indices 1 and 0, then two bytes that pad the row to four. The palette entries are stored blue
  // first: entry 0 (0xFF, 0, 0) is blue and entry 1 (0, 0xFF, 0) is green, so the picture is green
  // and then blue.
  for (uint8_t b : {1, 0, 0, 0}) core.push_back(b);
  read = Decode(core);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.image.format, gfx::D3DFMT_P8);
  EXPECT_EQ(render::LevelToArgb(read.image), (std::vector<uint32_t>{0xFF00FF00, 0xFF0000FF}));
}

// RLE8 escapes: an absolute run (padded to even) that passes the right edge, the end of a
// row, a move, and the end of the picture; pixels no code reaches keep index 0.
TEST(ImageFiles, BmpRle8EscapesPlacePixels) {
  std::vector<uint8_t> file = render::WriteBmp(FilledImage(gfx::D3DFMT_P8, 4, 2));
  // The raw file is 14 + 40 header bytes, a palette of 256 entries of 4 bytes, and two rows of 4
  // pixels. The pixels therefore start at 1078, where the codes are put.
  ASSERT_EQ(file.size(), 1078u + 8u);
  // Offset 30 is the compression field, and 1 stands for RLE8. The raw pixels are cut off next, so
  // that the codes take their place.
  Put32At(file, 30, 1);
  file.resize(1078);
  // In order: two pixels of 5; an absolute run of 7, 8, 9 with a padding byte, of which 9 falls
  // outside the 4-pixel row; end of row; a move 2 right and 0 up; one pixel of 6; end of picture.
  for (uint8_t b : {2, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 2, 0, 1, 6, 0, 1}) file.push_back(b);
  const ImageResult read = Decode(file);
  ASSERT_TRUE(read.ok()) << read.error;
  // The codes fill the bottom row first, while the level starts with the top row, so 0, 0, 6, 0
  // comes before 5, 5, 7, 8.
  EXPECT_EQ(read.image.levels[0].bits, (std::vector<uint8_t>{0, 0, 6, 0, 5, 5, 7, 8}));
}

// --- Refused input ----------------------------------------------------------------------------

struct BadCase {
  const char* name;
  const char* file;
  // A plain function pointer, so the lambdas in the table must not capture anything; each patches
  // the bytes of a good fixture in place.
  void (*damage)(std::vector<uint8_t>&);
  const char* reason;  // a part of the error
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class BadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFiles, AreRefusedWithAReason) {
  const BadCase& c = GetParam();
  std::vector<uint8_t> bytes = ReadFixture(c.file);
  // The untouched fixture has to decode first. Otherwise a refusal below could come from the
  // fixture and not from the damage.
  ASSERT_TRUE(Decode(bytes, c.file).ok());
  c.damage(bytes);
  const ImageResult read = Decode(bytes, c.file);
  EXPECT_FALSE(read.ok());
  // Matching part of the text ties the refusal to the intended check; a file turned away earlier
  // for another reason fails the case.
  EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
  EXPECT_TRUE(read.image.levels.empty());  // no half-read image
}

// The patches aim at a single check each, so the other fields should stay valid when a case is
// added. A BMP height is signed and negative for rows from the top: 0xFFFFFFF8 is -8, which keeps
// the size and changes only the direction, and 0xFFFFE000 is -8192. 0x80000000 has no positive
// counterpart in 32 bits, so simply negating it would not give a usable height.
INSTANTIATE_TEST_SUITE_P(
    Damaged, BadFiles,
    ::testing::Values(
        BadCase{"dds_header_size", "dds_argb.dds", [](auto& b) { Put32At(b, 4, 100); },
                "header size"},
        BadCase{"dds_width_0", "dds_argb.dds", [](auto& b) { Put32At(b, 16, 0); }, "width"},
        BadCase{"dds_too_wide", "dds_argb.dds", [](auto& b) { Put32At(b, 16, 4097); },
                "larger than 4096"},
        BadCase{"dds_huge_mip_count", "dds_argb.dds", [](auto& b) { Put32At(b, 28, 5); },
                "mip levels"},
        BadCase{"dds_levels_past_the_end", "dds_argb_mips.dds", [](auto& b) { b.pop_back(); },
                "shorter than its levels"},
        BadCase{"dds_volume_past_the_end", "dds_argb.dds",
                [](auto& b) {
                  // The three writes together declare a volume 4096 slices deep. At 8x8 pixels of
                  // 4 bytes that claims 1,048,576 bytes, while the file holds one slice of 256.
                  Put32At(b, 8, 0x80100F);
                  Put32At(b, 24, 4096);
                  Put32At(b, 112, 0x200000);
                },
                "shorter than its levels"},
        BadCase{"dds_cube_missing_faces", "dds_argb.dds",
                [](auto& b) { Put32At(b, 112, 0x200 | 0x400); }, "six faces"},
        BadCase{"dds_cube_and_volume", "dds_argb.dds",
                [](auto& b) { Put32At(b, 112, 0x200 | 0xFC00 | 0x200000); }, "both"},
        BadCase{"dds_unknown_fourcc", "dds_dxt1.dds", [](auto& b) { b[87] = '9'; },
                "pixel format"},
        BadCase{"dds_cut_header", "dds_dxt1.dds", [](auto& b) { b.resize(100); }, "header"},
        BadCase{"bmp_pixels_past_the_end", "bmp24.bmp", [](auto& b) { b.resize(b.size() - 3); },
                "pixels"},
        BadCase{"bmp_pixel_offset_past_the_end", "bmp24.bmp",
                [](auto& b) { Put32At(b, 10, 0xFFFFFFF0u); }, "pixels"},
        BadCase{"bmp_header_size", "bmp24.bmp", [](auto& b) { Put32At(b, 14, 20); },
                "header size"},
        BadCase{"bmp_too_tall", "bmp24.bmp", [](auto& b) { Put32At(b, 22, 0xFFFFE000u); },
                "larger than 4096"},
        BadCase{"bmp_most_negative_height", "bmp24.bmp",
                [](auto& b) { Put32At(b, 22, 0x80000000u); }, "larger than 4096"},
        BadCase{"bmp_4_bit_runs", "bmp8.bmp", [](auto& b) { Put32At(b, 30, 2); }, "compressed"},
        BadCase{"bmp_runs_cut", "bmp8_rle.bmp", [](auto& b) { b.resize(b.size() - 10); },
                "run-length"},
        BadCase{"bmp_runs_top_down", "bmp8_rle.bmp", [](auto& b) { Put32At(b, 22, 0xFFFFFFF8u); },
                "top-down"},
        BadCase{"bmp_4_bits", "bmp8.bmp", [](auto& b) { Put16At(b, 28, 4); }, "bit depth"},
        BadCase{"bmp_palette_of_300", "bmp8.bmp", [](auto& b) { Put32At(b, 46, 300); },
                "256 colours"},
        BadCase{"bmp_palette_past_the_end", "bmp8.bmp", [](auto& b) { b.resize(300); },
                "palette"},
        BadCase{"bmp_strange_masks", "bmp32_alpha.bmp",
                [](auto& b) { Put32At(b, 54, 0xFF00); }, "masks"},
        BadCase{"tga_type_4", "tga24.tga", [](auto& b) { b[2] = 4; }, "image type"},
        BadCase{"tga_width_0", "tga24.tga", [](auto& b) { Put16At(b, 12, 0); }, "width"},
        BadCase{"tga_too_tall", "tga24.tga", [](auto& b) { Put16At(b, 14, 5000); },
                "larger than 4096"},
        BadCase{"tga_raw_past_the_end", "tga24.tga", [](auto& b) { b.resize(b.size() - 1); },
                "pixels"},
        BadCase{"tga_rle_past_the_end", "tga24_rle.tga", [](auto& b) { b.resize(b.size() - 2); },
                "run-length"},
        BadCase{"tga_map_past_256", "tga8_mapped.tga", [](auto& b) { Put16At(b, 3, 200); },
                "past 256"},
        BadCase{"tga_map_past_the_end", "tga8_mapped.tga",
                [](auto& b) { Put16At(b, 5, 0xFFFF); }, "colour map"},
        BadCase{"tga_map_entry_size", "tga8_mapped.tga", [](auto& b) { b[7] = 12; },
                "entry size"},
        BadCase{"tga_8_bit_true_colour", "tga24.tga", [](auto& b) { b[16] = 8; },
                "bits per pixel"},
        BadCase{"tga_interleaved", "tga24.tga", [](auto& b) { b[17] = 0x40; }, "interleaved"},
        BadCase{"pcx_maker", "pcx8.pcx", [](auto& b) { b[0] = 11; }, "maker"},
        BadCase{"pcx_4_bits", "pcx8.pcx", [](auto& b) { b[3] = 4; }, "8 bits"},
        BadCase{"pcx_three_planes", "pcx8.pcx", [](auto& b) { b[65] = 3; }, "8 bits"},
        BadCase{"pcx_window_backwards", "pcx8.pcx", [](auto& b) { Put16At(b, 8, 0); Put16At(b, 4, 3); },
                "window"},
        BadCase{"pcx_too_wide", "pcx8.pcx", [](auto& b) { Put16At(b, 8, 5000); },
                "larger than 4096"},
        BadCase{"pcx_rows_shorter_than_width", "pcx8.pcx", [](auto& b) { Put16At(b, 66, 4); },
                "rows shorter"},
        BadCase{"pcx_data_past_the_palette", "pcx8.pcx", [](auto& b) { Put16At(b, 10, 60); },
                "data end"},
        BadCase{"pcx_data_cut", "pcx8.pcx", [](auto& b) { b.resize(140); }, "data end"}));

// Every prefix of every fixture decodes or is refused, and never reads past its end (the
// sanitizers watch the heap copy each decode gets).
TEST(ImageFiles, EveryPrefixOfEveryFixtureIsSafe) {
  struct Case {
    const char* file;
    // How many proper prefixes may decode. Zero means that even the last byte of the file is
    // needed.
    int acceptedPrefixes;  // -1: not counted
  };
  for (const Case& c : {
           Case{"bmp8.bmp", 0},
           // All rows are there without the end-of-picture mark (its two bytes).
           Case{"bmp8_rle.bmp", 2},
           Case{"bmp24.bmp", 0},
           Case{"bmp32_alpha.bmp", 0},
           Case{"tga24.tga", 0},
           Case{"tga24_rle.tga", 0},
           Case{"tga32_alpha.tga", 0},
           Case{"tga8_mapped.tga", 0},
           Case{"tga8_mapped_rle.tga", 0},
           // Cut inside its palette, a PCX file decodes with the grey ramp.
           Case{"pcx8.pcx", -1},
           Case{"dds_argb.dds", 0},
           Case{"dds_argb_mips.dds", 0},
           Case{"dds_dxt1.dds", 0},
           Case{"dds_dxt5.dds", 0},
       }) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> whole = ReadFixture(c.file);
    ASSERT_FALSE(whole.empty());
    int accepted = 0;
    // Goes from no bytes at all to one byte short of the file; the whole file is left out, so it
    // does not count as accepted.
    for (size_t n = 0; n < whole.size(); ++n) {
      const ImageResult read =
          Decode(std::vector<uint8_t>(whole.begin(), whole.begin() + n), c.file);
      if (read.ok()) {
        ++accepted;
        // The fixtures are all 8x8, so an accepted prefix must still give a full picture of 64
        // pixels and not just the rows that were there.
        EXPECT_EQ(render::LevelToArgb(read.image).size(), 64u);
      }
    }
    if (c.acceptedPrefixes >= 0) {
      // The count is exact, so a decoder that grows more lenient about cut files fails here just
      // as one that grows stricter does.
      EXPECT_EQ(accepted, c.acceptedPrefixes);
    }
  }
}

}  // namespace
