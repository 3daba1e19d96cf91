// The sample file reader: the chunk walk bounded by the file, the format checks, the start
// fraction, and the sample volume table.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sound/wave_sample.h"

namespace {

using wave_sample::ReadWave;

// Builds small sample files byte by byte and checks what the reader makes of them. Chunk and Fmt
// use this little-endian writer for their sizes and rates, File joins the chunks behind a header,
// and each WaveCase then goes through ReadWave in one parameterised test. The remaining tests
// cover the writer, the cut made by SkipStart, and the volume table, where pairs written by
// WriteVolumeTable come back as scales.
void Put32(std::vector<UByte>& out, ULong v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(v >> (8 * i)));
}

// The default size stands for the body's real length; another value goes into the header as given
// while the body stays as it is, which makes a chunk that lies about its length. An odd body gets
// a pad byte that the size does not count: 3 bytes are stored as 4 with size 3.
std::vector<UByte> Chunk(const char* tag, std::vector<UByte> body, ULong size = 0xFFFFFFFF) {
  std::vector<UByte> out(tag, tag + 4);
  Put32(out, size == 0xFFFFFFFF ? static_cast<ULong>(body.size()) : size);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
  return out;
}

// The tag, channels and bits are written as one byte and a zero, so they must stay below 256.
std::vector<UByte> Fmt(UWord tag, UWord channels, ULong rate, UWord bits, size_t size = 16) {
  std::vector<UByte> b;
  b.push_back(static_cast<UByte>(tag));
  b.push_back(0);
  b.push_back(static_cast<UByte>(channels));
  b.push_back(0);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  b.push_back(static_cast<UByte>(channels * bits / 8));
  b.push_back(0);
  b.push_back(static_cast<UByte>(bits));
  b.push_back(0);
  // The bits field lies at bytes 14 and 15, so a size of 14 cuts off exactly that field.
  b.resize(size);
  return Chunk("fmt ", b);
}

// The length after the header stays 0, so a reader has to take its bound from the byte count it is
// passed.
std::vector<UByte> File(const char* header, std::initializer_list<std::vector<UByte>> chunks) {
  std::vector<UByte> out(header, header + 4);
  Put32(out, 0);
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// 100 bytes are whole frames at 1, 2 or 4 bytes each, so no rounding hides in the expected
// lengths.
const std::vector<UByte> kData(100, 0x40);

struct WaveCase {
  const char* name;
  std::vector<UByte> file;
  bool playable;
  ULong rate;
  ULong length;
};
// GoogleTest calls this to print a failing case by its name instead of dumping the file's bytes.
void PrintTo(const WaveCase& c, std::ostream* os) {
  *os << c.name;
}

class WaveCases : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveCases, Reads) {
  const WaveCase& c = GetParam();
  const wave_sample::WaveInfo info = ReadWave(c.file.data(), c.file.size(), 11025);
  EXPECT_EQ(info.playable, c.playable);
  EXPECT_EQ(info.rate, c.rate);
  // An unplayable file still has a defined rate, but its length is left unchecked.
  if (c.playable) {
    EXPECT_EQ(info.length, c.length);
  }
  // Holds for unplayable files too: whenever a data pointer is given, its whole range must lie
  // inside the file.
  if (info.data != nullptr) {
    EXPECT_GE(info.data, c.file.data());
    EXPECT_LE(info.data + info.length, c.file.data() + c.file.size());
  }
}

const std::vector<UByte> kJunk(3, 1);

// A rate of 0x10000 + 8000 comes back as 8000, and 7 bytes of 16-bit mono as 6. A chunk claiming
// 100000 bytes ends the walk, so the data behind it is not found, though the rate already read
// stays. With four chunks ahead of it, fmt no longer sets the rate, yet the file plays. A file
// without a usable fmt reports the base rate 11025, while one that is not a wave reports 44100.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveCases,
    ::testing::Values(
        WaveCase{"plain", File("RIFF", {Fmt(1, 1, 22050, 16), Chunk("data", kData)}), true, 22050,
                 100},
        WaveCase{"crea header", File("Crea", {Fmt(1, 1, 22050, 8), Chunk("data", kData)}), true,
                 22050, 100},
        WaveCase{"rate above 16 bits keeps the low half",
                 File("RIFF", {Fmt(1, 1, 0x10000 + 8000, 8), Chunk("data", kData)}), true, 8000,
                 100},
        WaveCase{"rate 0 is the base rate", File("RIFF", {Fmt(1, 1, 0, 16), Chunk("data", kData)}),
                 true, 11025, 100},
        WaveCase{"fmt fifth plays at the base rate",
                 File("RIFF", {Chunk("LIST", kJunk), Chunk("junk", kJunk), Chunk("cue ", kJunk),
                               Chunk("fact", kJunk), Fmt(1, 1, 22050, 16), Chunk("data", kData)}),
                 true, 11025, 100},
        WaveCase{"odd chunk padded",
                 File("RIFF", {Chunk("odd ", kJunk), Fmt(1, 2, 22050, 16), Chunk("data", kData)}),
                 true, 22050, 100},
        WaveCase{"data past the end clipped",
                 File("RIFF", {Fmt(1, 1, 22050, 16), Chunk("data", kData, 5000)}), true, 22050,
                 100},
        WaveCase{"odd data length cut to whole frames",
                 File("RIFF", {Fmt(1, 1, 22050, 16), Chunk("data", std::vector<UByte>(7, 1))}),
                 true, 22050, 6},
        WaveCase{"chunk past the end stops the walk",
                 File("RIFF",
                      {Fmt(1, 1, 22050, 16), Chunk("junk", kJunk, 100000), Chunk("data", kData)}),
                 false, 22050, 0},
        WaveCase{"short fmt", File("RIFF", {Fmt(1, 1, 22050, 16, 14), Chunk("data", kData)}), false,
                 11025, 0},
        WaveCase{"not PCM", File("RIFF", {Fmt(2, 1, 22050, 16), Chunk("data", kData)}), false,
                 22050, 0},
        WaveCase{"24 bits", File("RIFF", {Fmt(1, 1, 22050, 24), Chunk("data", kData)}), false,
                 22050, 0},
        WaveCase{"three channels", File("RIFF", {Fmt(1, 3, 22050, 16), Chunk("data", kData)}),
                 false, 22050, 0},
        WaveCase{"no fmt", File("RIFF", {Chunk("data", kData)}), false, 11025, 0},
        WaveCase{"fmt after data", File("RIFF", {Chunk("data", kData), Fmt(1, 1, 22050, 16)}), true,
                 22050, 100},
        WaveCase{"no data", File("RIFF", {Fmt(1, 1, 22050, 16)}), false, 22050, 0},
        WaveCase{"not a wave", std::vector<UByte>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0},
                 false, 44100, 0},
        WaveCase{"cut header", std::vector<UByte>{'R', 'I', 'F', 'F', 0}, false, 44100, 0}));

TEST(WaveSample, RoundTripOfTheWriter) {
  std::vector<UByte> file;
  wave_sample::WriteWave(2, 8, 11025, std::vector<UByte>(31, 0x80), file);
  EXPECT_EQ(file.size() % 2, 0u);
  // The base rate differs from the written one, so the 11025 expected below can only come from the
  // file.
  const auto info = ReadWave(file.data(), file.size(), 22050);
  EXPECT_TRUE(info.playable);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.bits, 8);
  EXPECT_EQ(info.rate, 11025u);
  // 8-bit stereo has 2-byte frames, so the last of the 31 bytes is dropped.
  EXPECT_EQ(info.length, 30u);
}

TEST(WaveSample, StartFractionSkipsItsShare) {
  ULong length = 2000;
  // 2000 * (1 - 0.31149) is about 1377.02; cut to an even number it leaves 1376, and the skip is
  // the rest, 624.
  const ULong skip = wave_sample::SkipStart(0.31149, length);
  EXPECT_EQ(length, 1376u);
  EXPECT_EQ(skip, 624u);
  ULong whole = 2000;
  EXPECT_EQ(wave_sample::SkipStart(0, whole), 0u);
  EXPECT_EQ(whole, 2000u);
  ULong all = 2000;
  // A share above the whole must leave 0; an unsigned subtraction of 10000 from 2000 would wrap to
  // a huge length.
  wave_sample::SkipStart(5.0, all);
  EXPECT_EQ(all, 0u);
}

TEST(WaveSample, StartFractionKeepsWholeFrames) {
  // 16-bit stereo, 4-byte frames: an even cut alone would start half a frame in (1378 left).
  ULong length = 2004;
  const ULong skip = wave_sample::SkipStart(0.31149, length, 4);
  EXPECT_EQ(length, 1376u);
  // 628 is 157 frames of 4 bytes, so the start falls on a frame as well as the end.
  EXPECT_EQ(skip, 628u);
}

TEST(VolumeTable, ScalesBoundedByFileAndRange) {
  std::vector<UByte> file;
  wave_sample::WriteVolumeTable({{100, 200}, {1000, 1000}, {-5, 100}, {3, 7}}, file);
  std::vector<SLong> scales;
  ASSERT_TRUE(wave_sample::ReadVolumeTable(file.data(), file.size(), scales));
  // A scale is the pair's product over 100: 100 * 200 gives 200, while 3 * 7 = 21 rounds down to
  // 0. The negative pair gives 0 too.
  EXPECT_EQ(scales, (std::vector<SLong>{200, 10000, 0, 0}));
  // A count beyond the file reads only the pairs present; a huge product is clamped.
  file[0] = 0xFF;
  file[1] = 0xFF;
  wave_sample::WriteVolumeTable({{100000, 100000}}, file);
  file[0] = 50;
  // Three bytes short, the only pair is incomplete and is left out, yet the read succeeds and the
  // four earlier scales are gone.
  ASSERT_TRUE(wave_sample::ReadVolumeTable(file.data(), file.size() - 3, scales));
  EXPECT_TRUE(scales.empty());
  ASSERT_TRUE(wave_sample::ReadVolumeTable(file.data(), file.size(), scales));
  // 100000 * 100000 is 10^10, more than 32 bits hold; over 100 it is still far above the limit of
  // 32767.
  EXPECT_EQ(scales, (std::vector<SLong>{32767}));
  EXPECT_FALSE(wave_sample::ReadVolumeTable(file.data(), 3, scales));
}

TEST(VolumeTable, AtMost256Slots) {
  std::vector<std::pair<SLong, SLong>> pairs(300, {100, 1});
  std::vector<UByte> file;
  wave_sample::WriteVolumeTable(pairs, file);
  std::vector<SLong> scales;
  ASSERT_TRUE(wave_sample::ReadVolumeTable(file.data(), file.size(), scales));
  EXPECT_EQ(scales.size(), 256u);
}

}  // namespace
