// Texture files into image maps: the committed PCX, DDS and SGI fixtures, chunk files from our
// own writer, the bad files, and the texture folder numbering.

#include "render/texture_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings_file.h"
#include "platform/os/install_root.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ZV_IMAGE_FIXTURES comes from the build and must expand to the path of the fixture folder.
Bytes ReadFixture(const std::string& name) {
  const std::string text = testsupport::ReadFile(std::string(ZV_IMAGE_FIXTURES) + "/" + name);
  return Bytes(text.begin(), text.end());
}

// The way back from bytes to the string that the folder's Write takes. Built from a range, so zero
// bytes inside a file do not end it.
std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Reads one byte per texel, so it suits the 8-bit maps, not DDS data, whose length is dataSize.
// The cast makes the product a size_t before it can overflow an int.
Bytes Texels(const ImageMap& map) {
  if (map.pixels == nullptr) return {};
  return Bytes(map.pixels, map.pixels + static_cast<size_t>(map.width) * map.height);
}

// One temporary folder serves as both the settings folder, where the log is written, and the
// install root, where the dummy texture is looked for. Each test has its own, so log text from one
// cannot satisfy another.
class TextureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir_.path());
    platform::os::SetInstallRoot(dir_.path());
    platform::ui::Headless().SetEcho(false);
  }
  std::string Log() const { return dir_.Read("tlx_out.txt"); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
  int Boxes() const { return platform::ui::Headless().ShownCount(); }

  // The dds and pcx names go without their endings: the loader adds ".dds" to the first and
  // "_trans.pcx" to the second. The number n shows up in the message box.
  bool Load(ImageMap& map, const Bytes& bytes, const std::string& dds = {},
            const std::string& pcx = {}, FileNum n = 0x9705) {
    return LoadImageFile(map, bytes.data(), bytes.size(), dds, pcx, n);
  }

  // A map that failed: width 0, nothing held, and the message box said so.
  void ExpectInvalid(const ImageMap& map) {
    EXPECT_EQ(map.width, 0);
    EXPECT_EQ(map.height, 0);
    EXPECT_EQ(map.pixels, nullptr);
    EXPECT_EQ(map.alphaMap, nullptr);
    EXPECT_EQ(map.palette, nullptr);
    EXPECT_EQ(map.pixelStore, nullptr);
    // At least one rather than exactly one, because some tests load several bad files in a loop;
    // the text check below looks at the latest box.
    EXPECT_GE(Boxes(), 1);
    EXPECT_NE(platform::ui::Headless().LastText().find("Invalid texture (width == 0)"),
              std::string::npos);
  }

  testsupport::TempFolder dir_{"zv_texfiles"};
};

// --- numbering ---

TEST_F(TextureFilesTest, ImageNumbersMapToTheTextureFoldersBothWays) {
  // The high byte picks the folder and the low byte is kept. Without 0x8000 the parts 0, 1, 2, 3
  // go to 97, 99, 98, 9C; with it they go to 9A, 9D, 9B, 9E. The folders are not in rising order,
  // so adding an offset would not do.
  const struct {
    int image;
    int file;
  } cases[] = {{0x0023, 0x9723}, {0x0123, 0x9923}, {0x02FF, 0x98FF}, {0x0300, 0x9C00},
               {0x8023, 0x9A23}, {0x8105, 0x9D05}, {0x8201, 0x9B01}, {0x8302, 0x9E02}};
  for (const auto& c : cases) {
    // Each row is checked in both directions, so no two image numbers in the table may share a
    // file number.
    EXPECT_EQ(TextureToGenericFileNum(c.image), c.file) << std::hex << c.image;
    EXPECT_EQ(GenericToTextureFileNum(c.file), c.image) << std::hex << c.file;
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(TextureFilesTest, NumbersOutsideTheFoldersGiveTheirLowByteAndAreReported) {
  // Part 4 has no folder, so only the low byte 05 is left. In the other direction 0x96 lies just
  // below the first folder, 0x97.
  EXPECT_EQ(TextureToGenericFileNum(0x0405), 5);
  EXPECT_TRUE(Logged("I can not convert 405 from TEXTURE to generic filenumber\n")) << Log();
  EXPECT_EQ(GenericToTextureFileNum(0x9607), 7);
  EXPECT_TRUE(Logged("I can not convert 9607 from generic to texture filenumber\n")) << Log();
  // The number must not be cut to 16 bits first: that would turn 0x10023 into 0x0023 and give
  // 0x9723.
  EXPECT_EQ(TextureToGenericFileNum(0x10023), 0x23);
}

// --- SGI ---

TEST_F(TextureFilesTest, ImageMagickSgiLoadsItsFirstChannelAsStored) {
  const Bytes file = ReadFixture("sgi8.sgi");
  // The source: 8 x 6 grey levels (x * 29 + y * 7) % 256, top row first; SGI stores the
  // bottom row first, and the map keeps the file's order.
  Bytes expected;
  // Counting y down puts the bottom row first, so the expected bytes begin 35, 64, 93 (y = 5, x =
  // 0, 1, 2).
  for (int y = 5; y >= 0; --y)
    for (int x = 0; x < 8; ++x) expected.push_back(static_cast<uint8_t>((x * 29 + y * 7) % 256));

  const render::SgiResult sgi = render::DecodeSgi(file.data(), file.size());
  ASSERT_TRUE(sgi.ok()) << sgi.error;
  EXPECT_EQ(sgi.image.width, 8u);
  EXPECT_EQ(sgi.image.height, 6u);
  EXPECT_EQ(sgi.image.bytes, expected);
  const Bytes written = render::WriteSgi(sgi.image);
  // Only the length and the decoded texels are compared, so header bytes may differ between the
  // fixture and our writer.
  ASSERT_EQ(written.size(), file.size());
  EXPECT_EQ(render::DecodeSgi(written.data(), written.size()).image.bytes, expected);

  for (UWord sizeCode : {UWord{0}, UWord{0x277}}) {
    ImageMap map;
    map.flags = 0x4D;  // selector bits 0, 2, 3 go
    map.sizeCode = sizeCode;
    ASSERT_TRUE(Load(map, file));
    EXPECT_EQ(map.width, 8);
    EXPECT_EQ(map.height, 6);
    EXPECT_EQ(Texels(map), expected);
    // Out of 0x4D only bit 6 (0x40) survives and the load adds 0x02, which gives 0x42. A size code
    // other than 0 adds 0x10 as well, giving 0x52.
    EXPECT_EQ(map.flags, sizeCode != 0 ? 0x52 : 0x42) << sizeCode;
    EXPECT_EQ(map.palette, nullptr);
  }
  EXPECT_EQ(Boxes(), 0);
}

// --- PCX ---

TEST_F(TextureFilesTest, PcxFixtureGivesItsTexelsPaletteAndFlags) {
  const Bytes file = ReadFixture("pcx8.pcx");
  const render::ImageResult pcx = render::DecodePcx(file.data(), file.size());
  ASSERT_TRUE(pcx.ok());
  for (UWord sizeCode : {UWord{0}, UWord{0x200}}) {
    ImageMap map;
    // Starts with the five low bits set, so the load has to clear 0, 2 and 3, and bit 4 too when
    // the size code is 0.
    map.flags = 0x5F;
    map.sizeCode = sizeCode;
    ASSERT_TRUE(Load(map, file));
    EXPECT_EQ(map.width, 8);
    EXPECT_EQ(map.height, 8);
    EXPECT_EQ(Texels(map), pcx.image.levels[0].bits);
    ASSERT_NE(map.palette, nullptr);
    // The palette is the file's last 768 bytes, 256 entries of three bytes, taken over unchanged.
    EXPECT_EQ(Bytes(map.palette, map.palette + 768), Bytes(file.end() - 768, file.end()));
    EXPECT_EQ(map.flags, sizeCode != 0 ? 0x52 : 0x42);
    // Only DDS loads set the marker. The expected string is built by length because a literal of
    // zero bytes would be read as empty.
    EXPECT_EQ(std::string(map.ddsMarker, 4), std::string(4, '\0'));
    EXPECT_EQ(map.alphaMap, nullptr);
  }
  EXPECT_EQ(Boxes(), 0);
  EXPECT_EQ(Log(), "");
}

// Texel i is seed + 3 * i modulo 256, so seed 100 starts 100, 103, 106, and different seeds tell
// an image from its mask. Palette entry 2 is 0xFF020406; for high entries the product carries into
// the top byte, where the OR with 0xFF hides it.
render::DecodedImage PcxImage(uint32_t width, uint32_t height, uint8_t seed) {
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_P8, width, height);
  for (size_t i = 0; i < image.levels[0].bits.size(); ++i)
    image.levels[0].bits[i] = static_cast<uint8_t>(seed + i * 3);
  for (size_t i = 0; i < image.palette.size(); ++i)
    image.palette[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203u);
  return image;
}

// Takes its bytes by value, so the caller's copy stays whole. A size above the current one would
// pad with zeros instead.
Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST_F(TextureFilesTest, TransPcxOfTheSameSizeBecomesTheMask) {
  const Bytes mask = render::WritePcx(PcxImage(6, 4, 100));
  dir_.Write("TEX_trans.pcx", Text(mask));
  ImageMap map;
  // A size code other than 0 would set flag 0x10 by itself, so the flag check at the end shows
  // that the mask takes it away again.
  map.sizeCode = 0x200;
  ASSERT_TRUE(Load(map, render::WritePcx(PcxImage(6, 4, 1)), {}, dir_.File("TEX")));
  ASSERT_NE(map.alphaMap, nullptr);
  EXPECT_EQ(Bytes(map.alphaMap, map.alphaMap + 24), PcxImage(6, 4, 100).levels[0].bits);
  EXPECT_EQ(map.flags & 0x1F, 0x02);  // the mask replaces the transparency flag
}

TEST_F(TextureFilesTest, TransPcxThatDoesNotFitGivesNoMask) {
  // The base image is 6 x 4: the first mask is too wide, the second too high, and the third has
  // the right size but stops two bytes after the 128-byte PCX header.
  const struct {
    Bytes trans;
    const char* message;
  } cases[] = {
      {render::WritePcx(PcxImage(8, 4, 0)), "'orig' texture width and trans texture width"},
      {render::WritePcx(PcxImage(6, 5, 0)), "'orig' texture height and trans texture height"},
      {Cut(render::WritePcx(PcxImage(6, 4, 0)), 130), "Broken/unsupported PCX file '"},
  };
  for (const auto& c : cases) {
    dir_.Write("tex_trans.pcx", Text(c.trans));
    ImageMap map;
    map.sizeCode = 0x200;
    // A bad mask does not fail the load; the image is kept and the reason goes to the log.
    ASSERT_TRUE(Load(map, render::WritePcx(PcxImage(6, 4, 1)), {}, dir_.File("tex")));
    EXPECT_EQ(map.alphaMap, nullptr) << c.message;
    EXPECT_EQ(map.flags & 0x1F, 0x12) << c.message;  // transparency from the size code
    // The log grows over the loop, so each case needs a message that the others do not produce.
    EXPECT_TRUE(Logged(c.message)) << Log();
  }
}

TEST_F(TextureFilesTest, PcxWithoutItsMarkerOrWithBytesBeforeThePaletteIsReported) {
  Bytes noMarker = render::WritePcx(PcxImage(6, 4, 1));
  // The marker 12 stands just before the 768 palette bytes, hence 769 from the end.
  noMarker[noMarker.size() - 769] = 11;
  ImageMap map;
  ASSERT_TRUE(Load(map, noMarker));
  EXPECT_TRUE(Logged("buffer contents should be 12, is 11")) << Log();

  Bytes gap = render::WritePcx(PcxImage(6, 4, 1));
  // Inserting at the marker's place pushes the marker back by one, so the reader meets 7 after the
  // last texel where it expects 12. The image itself is complete and must still come out right.
  gap.insert(gap.end() - 769, 0x07);  // a stray byte between the image and the 12
  ImageMap map2;
  ASSERT_TRUE(Load(map2, gap));
  EXPECT_EQ(Texels(map2), PcxImage(6, 4, 1).levels[0].bits);
  EXPECT_TRUE(Logged("buffer contents should be 12, is 7")) << Log();
  EXPECT_TRUE(Logged("bufferorig =")) << Log();
}

// --- DDS ---

struct DdsCase {
  // One fixture with the format, the byte size of its top level and the flag 0x10 if the load is
  // to set it.
  const char* fixture;
  SLong format;
  SLong bytes;
  UByte alpha;
};

TEST_F(TextureFilesTest, DdsFixturesGiveTheirTopLevelFormatAndFlags) {
  // For 8 x 8 texels DXT1 has 4 blocks of 8 bytes (32), DXT5 4 blocks of 16 (64), and the
  // uncompressed files 64 texels of 4 bytes (256). The file with mip levels expects 256 too, since
  // only its top level counts.
  const DdsCase cases[] = {
      {"dds_dxt1.dds", static_cast<SLong>(gfx::D3DFMT_DXT1), 32, 0x00},
      {"dds_dxt5.dds", static_cast<SLong>(gfx::D3DFMT_DXT5), 64, 0x10},
      {"dds_argb.dds", 21, 256, 0x10},
      {"dds_argb_mips.dds", 21, 256, 0x10},
  };
  for (const DdsCase& c : cases) {
    const Bytes file = ReadFixture(c.fixture);
    // The file must exist on disk under the given name; passing its bytes alone would lead to the
    // dummy texture.
    dir_.Write("tex.dds", Text(file));
    ImageMap map;
    map.flags = 0x5F;
    ASSERT_TRUE(Load(map, file, dir_.File("tex"))) << c.fixture;
    EXPECT_EQ(map.width, 8) << c.fixture;
    EXPECT_EQ(map.height, 8) << c.fixture;
    EXPECT_EQ(std::string(map.ddsMarker, 4), "DDS ");
    EXPECT_EQ(map.ddsFormat, c.format) << c.fixture;
    EXPECT_EQ(map.dataSize, c.bytes) << c.fixture;
    // Texel data starts at byte 128, after the 4-byte marker and the 124-byte header.
    EXPECT_EQ(Bytes(map.pixels, map.pixels + c.bytes),
              Bytes(file.begin() + 128, file.begin() + 128 + c.bytes));
    // Unlike the PCX and SGI loads, a DDS load leaves 0x02 clear: from 0x5F only 0x40 remains,
    // plus the alpha flag.
    EXPECT_EQ(map.flags, 0x40 | c.alpha) << c.fixture;
  }
  EXPECT_EQ(Boxes(), 0);
}

TEST_F(TextureFilesTest, DxtTopLevelIsWholeBlocks) {
  // Sides are rounded up to whole 4 x 4 blocks: 64 gives 256 blocks, so 2048 or 4096 bytes; 6
  // gives 2 x 2 blocks of 8 bytes, 32; 2 still takes one block of 16.
  const struct {
    gfx::D3DFORMAT format;
    uint32_t side;
    SLong bytes;
  } cases[] = {{gfx::D3DFMT_DXT1, 64, 2048},
               {gfx::D3DFMT_DXT5, 64, 4096},
               {gfx::D3DFMT_DXT1, 6, 32},
               {gfx::D3DFMT_DXT3, 2, 16}};
  for (const auto& c : cases) {
    const Bytes file = render::WriteDds(render::MakeImage(c.format, c.side, c.side));
    ASSERT_FALSE(file.empty());
    dir_.Write("dxt.dds", Text(file));
    ImageMap map;
    ASSERT_TRUE(Load(map, file, dir_.File("dxt")));
    EXPECT_EQ(map.dataSize, c.bytes) << c.side;
    // The width stays in texels and is not rounded up to the block: 6 remains 6.
    EXPECT_EQ(map.width, c.side);
  }
}

TEST_F(TextureFilesTest, DdsOfAFormatTheMapsDoNotTakeIsInvalid) {
  // A format that our writer accepts but the loader refuses, so the file is well formed and only
  // its format can be the reason for the failure.
  const Bytes file = render::WriteDds(render::MakeImage(gfx::D3DFMT_A8B8G8R8, 4, 4));
  ASSERT_FALSE(file.empty());
  dir_.Write("odd.dds", Text(file));
  ImageMap map;
  map.ddsFormat = 0x1234;
  EXPECT_FALSE(Load(map, file, dir_.File("odd")));
  ExpectInvalid(map);
  EXPECT_EQ(map.dataSize, 0);
}

TEST_F(TextureFilesTest, MissingDdsFallsBackToTheDummy) {
  const Bytes dummy = render::WriteDds(render::MakeImage(gfx::D3DFMT_DXT1, 8, 4));
  dir_.Write("TextureMap/Dummy.dds", Text(dummy));
  ImageMap noName;
  // The bytes only make the loader see a DDS file. With no name to open it turns to the dummy,
  // whose 8 x 4 size shows that it was used.
  ASSERT_TRUE(Load(noName, dummy));
  EXPECT_EQ(noName.width, 8);
  EXPECT_TRUE(
      Logged("** 0==pDDSFileName->GetLength(), trying to use dummy texture instead !!!! ****"));

  ImageMap missing;
  ASSERT_TRUE(Load(missing, dummy, dir_.File("gone")));
  EXPECT_EQ(missing.height, 4);
  EXPECT_TRUE(Logged("** File '" + dir_.File("gone") +
                     ".dds' does not exist, trying to use dummy texture instead  !!!! ****"))
      << Log();
}

TEST_F(TextureFilesTest, MissingDdsWithoutTheDummyIsInvalid) {
  ImageMap map;
  // The four marker bytes are enough to choose the DDS path, and they are the "size = 4" in the
  // message box.
  EXPECT_FALSE(Load(map, Bytes{'D', 'D', 'S', ' '}, dir_.File("gone")));
  ExpectInvalid(map);
  EXPECT_TRUE(
      Logged("** File '" + dir_.path() + "/TextureMap\\Dummy.dds' does not exist !!!! ****"))
      << Log();
  EXPECT_NE(platform::ui::Headless().LastText().find("filename ='" + dir_.File("gone") +
                                                     ".dds' filenum = 9705, size = 4"),
            std::string::npos)
      << platform::ui::Headless().LastText();
}

// --- chunk files ---

render::ChunkImage Chunk(uint32_t width, uint32_t height) {
  render::ChunkImage image;
  image.width = width;
  image.height = height;
  image.hasBody = true;
  // Values change after five texels while rows are 13, 7, 4 or 9 wide, so runs break at row ends:
  // at width 4 the first rows are 0 0 0 0 and 0 7 7 7.
  for (uint32_t i = 0; i < width * height; ++i)
    image.body.push_back(static_cast<uint8_t>(i / 5 * 7));  // runs and single bytes
  return image;
}

TEST_F(TextureFilesTest, ChunkFilesFromOurWriterLoad) {
  render::ChunkImage plain = Chunk(13, 5);
  render::ChunkImage palette = Chunk(7, 3);
  palette.hasCmap = true;
  // A CMAP of the full 768 bytes is kept as the map's own palette; a shorter one, as in selector
  // below, gives a palette number through its length.
  palette.cmap.assign(768, 0);
  for (size_t i = 0; i < 768; ++i) palette.cmap[i] = static_cast<uint8_t>(i);
  render::ChunkImage selector = Chunk(4, 4);
  selector.hasCmap = true;
  selector.cmap.assign(21, 0);  // 21 & 15: palette number 5
  selector.masking = 1;
  render::ChunkImage masked = Chunk(9, 2);
  masked.masking = 1;
  masked.hasAlfa = true;
  masked.alfa.assign(18, 0xFF);
  // One entry unlike the rest shows that the mask is copied texel by texel.
  masked.alfa[3] = 0;

  ImageMap a;
  // Flag 0x10 is set beforehand and must go, because this file has no masking; 0x40 must stay.
  a.flags = 0x50;
  ASSERT_TRUE(Load(a, render::WriteChunkFile(plain)));
  EXPECT_EQ(a.width, 13);
  EXPECT_EQ(a.height, 5);
  EXPECT_EQ(Texels(a), plain.body);
  EXPECT_EQ(a.flags, 0x40);

  ImageMap b;
  ASSERT_TRUE(Load(b, render::WriteChunkFile(palette)));
  ASSERT_NE(b.palette, nullptr);
  EXPECT_EQ(Bytes(b.palette, b.palette + 768), palette.cmap);

  ImageMap c;
  ASSERT_TRUE(Load(c, render::WriteChunkFile(selector)));
  EXPECT_EQ(c.palette, nullptr);
  EXPECT_EQ(c.flags, 0x10 | 5);

  ImageMap d;
  ASSERT_TRUE(Load(d, render::WriteChunkFile(masked)));
  ASSERT_NE(d.alphaMap, nullptr);
  EXPECT_EQ(Bytes(d.alphaMap, d.alphaMap + 18), masked.alfa);
  EXPECT_EQ(d.flags & 0x10, 0);  // the mask replaces the masking flag
  EXPECT_EQ(Boxes(), 0);
}

// A chunk file with the given BODY data (and a size of width x height).
Bytes ChunkWithBody(uint16_t width, uint16_t height, const Bytes& body) {
  // Built by hand so that the packed bytes are exactly those given. The FORM length stays 0, and
  // BMHD announces 20 bytes.
  Bytes out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D', 0, 0, 0, 20};
  // Sizes are stored high byte first: 5000 becomes 0x13, 0x88.
  const Bytes bmhd = {static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                      static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height)};
  out.insert(out.end(), bmhd.begin(), bmhd.end());
  // The 4 size bytes and these 16 zeros make up the 20 bytes announced for BMHD.
  out.resize(out.size() + 16, 0);
  // Only the low 16 bits of the length are written, so a body must stay below 65536 bytes.
  const Bytes head = {'B',
                      'O',
                      'D',
                      'Y',
                      0,
                      0,
                      static_cast<uint8_t>(body.size() >> 8),
                      static_cast<uint8_t>(body.size())};
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST_F(TextureFilesTest, ChunkRowsSkipAndCutRunsAtTheRowEnd) {
  // A control byte n below 0x80 copies n + 1 bytes, one above it repeats the next byte 257 - n
  // times, and 0x80 skips the next byte's value plus one, leaving zeros. So 0xF9, 4 asks for eight
  // 4s, but a row of five takes five and the rest is dropped. A cut copy still uses up its source
  // bytes: the 4 in the third case is read past, and the next row starts at 0x02.
  const struct {
    const char* what;
    uint16_t width;
    Bytes body;
    Bytes texels;
  } cases[] = {
      {"0x80, 3 skips four texels", 7, {0x80, 3, 0x01, 9, 8, 0x00, 5}, {0, 0, 0, 0, 9, 8, 5}},
      {"repeat cut at the row end", 5, {0xF9, 4, 0x00, 6, 0xFD, 2}, {4, 4, 4, 4, 4, 6, 2, 2, 2, 2}},
      {"copy cut at the row end", 3, {0x03, 1, 2, 3, 4, 0x02, 5, 6, 7}, {1, 2, 3, 5, 6, 7}},
      {"skip cut at the row end", 3, {0x00, 1, 0x80, 20, 0xFE, 3}, {1, 0, 0, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    // The height follows from the expected texels, so their count must be a multiple of the width:
    // 10 texels at width 5 make 2 rows.
    const auto height = static_cast<uint16_t>(c.texels.size() / c.width);
    ImageMap map;
    ASSERT_TRUE(Load(map, ChunkWithBody(c.width, height, c.body))) << c.what;
    EXPECT_EQ(Texels(map), c.texels) << c.what;
  }
}

TEST_F(TextureFilesTest, FormWithoutBmhdIsReadAsPcx) {
  Bytes file = render::WriteChunkFile(Chunk(4, 4));
  // Byte 12 is the first letter of the chunk name after "FORM", the length and "PBM ". Without
  // that chunk the PCX reader gets the bytes and refuses them.
  file[12] = 'X';  // BMHD renamed
  ImageMap map;
  EXPECT_FALSE(Load(map, file));
  EXPECT_TRUE(Logged("Broken/unspported PCX file\n")) << Log();
  ExpectInvalid(map);
}

// --- bad files ---

TEST_F(TextureFilesTest, CutFilesAreInvalidNeverHalfFilled) {
  render::ChunkImage masked = Chunk(9, 6);
  masked.hasAlfa = true;
  masked.alfa.assign(54, 7);
  const Bytes files[] = {render::WriteChunkFile(masked), ReadFixture("sgi8.sgi"),
                         render::WritePcx(PcxImage(9, 6, 2))};
  for (const Bytes& file : files) {
    ImageMap whole;
    // The whole file has to load first, so that the failures below can only come from the cut.
    ASSERT_TRUE(Load(whole, file));
    // The PCX image ends where its palette starts; a cut in the palette loses the palette only.
    const size_t needed = file[0] == 10 ? file.size() - 769 : file.size();
    // Starts at 0, so the loader is also given an empty buffer and must refuse it without reading
    // a byte.
    for (size_t cut = 0; cut < needed; ++cut) {
      const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
      ImageMap map;
      map.flags = 0x40;
      EXPECT_FALSE(Load(map, part)) << cut;
      ExpectInvalid(map);
    }
  }
}

TEST_F(TextureFilesTest, OversizedFilesAreInvalid) {
  render::SgiImage sgi;
  sgi.width = 2;
  sgi.height = 2;
  sgi.bytes.assign(4, 1);
  Bytes bigSgi = render::WriteSgi(sgi);
  // Byte 6 is the high byte of the width, so 0x20 in front of the 2 gives 0x2002 = 8194.
  bigSgi[6] = 0x20;  // width 8194
  Bytes zeroSgi = render::WriteSgi(sgi);
  // Byte 9 is the low byte of the height; its high byte is already 0.
  zeroSgi[9] = 0;  // height 0
  // Both formats are tried at both ends of the range: widths of 8194 and 5000 are too large, and a
  // height or width of 0 leaves no texels.
  const Bytes cases[] = {bigSgi, zeroSgi, ChunkWithBody(5000, 1, {0x00, 1}),
                         ChunkWithBody(0, 1, {0x00, 1})};
  for (const Bytes& file : cases) {
    ImageMap map;
    EXPECT_FALSE(Load(map, file));
    ExpectInvalid(map);
  }
}

}  // namespace
