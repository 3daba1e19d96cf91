// Chunk files (".x8"): the image maps' own packed 8-bit format. See image_files.h for the
// layout; every chunk and every run is read within the file.

#include <algorithm>
#include <cstring>

#include "render/image_bytes.h"
#include "render/image_files.h"

namespace render {
namespace {

using image_bytes::Be16;
using image_bytes::Be32;
using image_bytes::PutBe16;
using image_bytes::PutBe32;

// "FORM", a length and a form type, 4 bytes each; the first chunk follows directly. The reader
// checks only the first of the three.
constexpr size_t kFormHeader = 12;
constexpr size_t kChunkHeader = 8;
constexpr size_t kBmhdBytes = 20;
constexpr size_t kBmhdLeast = 10;  // up to the masking byte
// 128 is the most one control byte can state: 127 + 1 literal bytes, or 1 - (-127) repeats.
constexpr size_t kMaxRun = 128;

// The values index kWantedIds and the per-chunk arrays in DecodeChunkFile, so both orders must
// stay the same.
enum Wanted { kBmhd, kCmap, kAlfa, kBody, kWantedCount };
constexpr char kWantedIds[kWantedCount][5] = {"BMHD", "CMAP", "ALFA", "BODY"};

// Writes exactly four characters; the string's terminator stays out of the file.
void PutId(std::vector<uint8_t>& out, const char* id) {
  out.insert(out.end(), id, id + 4);
}

// Unpacks width x height texels from [data, data + size) into out (cleared first). False when
// the data ends before the last row.
bool UnpackRows(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                std::vector<uint8_t>& out) {
  // The zero fill matters: skip codes below write nothing and rely on it.
  out.assign(static_cast<size_t>(width) * height, 0);
  size_t at = 0;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = out.data() + static_cast<size_t>(y) * width;
    uint32_t x = 0;
    // Codes do not span rows. One that reaches past the row's end is cut at the width, and the
    // next row starts with a fresh control byte.
    while (x < width) {
      if (at >= size) return false;
      // The control byte is signed: 0 to 127 means n + 1 literal bytes follow, -1 to -127 repeats
      // the next byte 1 - n times, and -128 skips the next byte's value plus one texels. So 0xFE
      // is -2 and repeats a byte three times.
      const int n = static_cast<int8_t>(data[at++]);
      if (n >= 0) {
        const size_t count = static_cast<size_t>(n) + 1;
        // at never passes size, so the subtraction cannot wrap. The whole literal must be present,
        // even the part the row has no room for.
        if (size - at < count) return false;
        const size_t kept = std::min<size_t>(count, width - x);
        std::memcpy(row + x, data + at, kept);
        // The input moves by the full count and x only by what was kept; otherwise the surplus
        // bytes would be read as control bytes.
        at += count;
        x += static_cast<uint32_t>(kept);
        continue;
      }
      if (at >= size) return false;
      const uint8_t value = data[at++];
      if (n == -128) {
        x += std::min<uint32_t>(value + 1u, width - x);  // skipped texels stay 0
      } else {
        const uint32_t kept = std::min<uint32_t>(static_cast<uint32_t>(1 - n), width - x);
        std::memset(row + x, value, kept);
        x += kept;
      }
    }
  }
  return true;
}

// Packs each row on its own, as UnpackRows expects, and appends to out. A repeat is at most 128
// long, giving -127, so the skip code -128 is never written.
void PackRows(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height,
              std::vector<uint8_t>& out) {
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = texels.data() + static_cast<size_t>(y) * width;
    uint32_t x = 0;
    while (x < width) {
      uint32_t same = 1;
      while (x + same < width && same < kMaxRun && row[x + same] == row[x]) ++same;
      // A repeat takes two bytes, so a pair gains nothing by it and goes into a literal. Three
      // equal texels are written as 1 - 3 = -2, then the value.
      if (same >= 3) {
        out.push_back(static_cast<uint8_t>(static_cast<int8_t>(1 - static_cast<int>(same))));
        out.push_back(row[x]);
        x += same;
        continue;
      }
      // Literal bytes up to the next run of three.
      uint32_t count = 1;
      // The first test of the lookahead keeps x + count + 2 inside the row. For the row 5 7 7 7
      // the literal stops at count 1, giving 00 05, and the next turn writes FE 07.
      while (x + count < width && count < kMaxRun &&
             !(x + count + 2 < width && row[x + count] == row[x + count + 1] &&
               row[x + count] == row[x + count + 2])) {
        ++count;
      }
      out.push_back(static_cast<uint8_t>(count - 1));
      out.insert(out.end(), row + x, row + x + count);
      x += count;
    }
  }
}

// Drops both texel planes, so a half-unpacked one cannot be used, but keeps what was already read:
// the sides, masking, colour map and the chunkFile mark.
ChunkResult ChunkFail(ChunkResult result, const char* why) {
  result.error = std::string("chunk file: ") + why;
  result.image.hasAlfa = result.image.hasBody = false;
  result.image.alfa.clear();
  result.image.body.clear();
  return result;
}

}  // namespace

// Walks the chunks first, noting where the wanted ones lie, and unpacks only afterwards, because
// ALFA and BODY need the sides from BMHD. The length in the FORM header is not used; size is the
// bound.
ChunkResult DecodeChunkFile(const uint8_t* bytes, size_t size) {
  ChunkResult result;
  if (bytes == nullptr || size < kFormHeader || std::memcmp(bytes, "FORM", 4) != 0) {
    return ChunkFail(std::move(result), "no FORM header");
  }
  size_t start[kWantedCount] = {};
  size_t length[kWantedCount] = {};
  bool found[kWantedCount] = {};
  bool cut[kWantedCount] = {};
  size_t at = kFormHeader;
  // Each step adds only a length that was checked against the bytes left, so at stays within size
  // and the subtraction cannot wrap.
  while (size - at >= kChunkHeader) {
    const uint8_t* header = bytes + at;
    const size_t len = Be32(header + 4);
    int wanted = -1;
    for (int w = 0; w < kWantedCount; ++w) {
      // The first chunk of an id counts; a repeated one is stepped over like an unknown chunk.
      if (!found[w] && std::memcmp(header, kWantedIds[w], 4) == 0) wanted = w;
    }
    // An overlong chunk ends the walk without failing by itself. What was found before it still
    // stands, and the mark in cut only picks the error text for BODY.
    if (len > size - at - kChunkHeader) {
      if (wanted >= 0) cut[wanted] = true;
      break;
    }
    if (wanted >= 0) {
      found[wanted] = true;
      start[wanted] = at + kChunkHeader;
      length[wanted] = len;
    }
    // Nothing behind BODY is looked at, so the header, colour map and mask must come before it.
    if (wanted == kBody) break;
    if (found[kBmhd] && found[kCmap] && found[kAlfa] && found[kBody]) break;
    at += kChunkHeader + len;
  }
  if (!found[kBmhd]) return ChunkFail(std::move(result), "no BMHD chunk");
  // Set before the remaining checks, so a file with a BMHD chunk is reported as a chunk file even
  // when it then fails.
  result.chunkFile = true;
  if (length[kBmhd] < kBmhdLeast) return ChunkFail(std::move(result), "BMHD chunk too short");
  ChunkImage& image = result.image;
  const uint8_t* bmhd = bytes + start[kBmhd];
  image.width = Be16(bmhd);
  image.height = Be16(bmhd + 2);
  image.masking = bmhd[9];
  if (image.width == 0 || image.height == 0)
    return ChunkFail(std::move(result), "width or height 0");
  // Checked before UnpackRows allocates width x height bytes; the 16-bit fields alone would allow
  // sides up to 65535.
  if (image.width > kMaxImageSide || image.height > kMaxImageSide) {
    return ChunkFail(std::move(result), "image larger than 4096");
  }
  if (found[kCmap]) {
    image.hasCmap = true;
    image.cmap.assign(bytes + start[kCmap], bytes + start[kCmap] + length[kCmap]);
  }
  if (found[kAlfa]) {
    if (!UnpackRows(bytes + start[kAlfa], length[kAlfa], image.width, image.height, image.alfa)) {
      return ChunkFail(std::move(result), "ALFA data end before the last row");
    }
    image.hasAlfa = true;
  }
  if (!found[kBody]) {
    return ChunkFail(std::move(result),
                     cut[kBody] ? "BODY chunk runs past the end of the file" : "no BODY chunk");
  }
  if (!UnpackRows(bytes + start[kBody], length[kBody], image.width, image.height, image.body)) {
    return ChunkFail(std::move(result), "BODY data end before the last row");
  }
  image.hasBody = true;
  return result;
}

// Returns an empty vector when it refuses and writes to error only then. hasBody is not consulted:
// the body must have the right size in any case.
std::vector<uint8_t> WriteChunkFile(const ChunkImage& image, std::string* error) {
  auto refuse = [error](const char* why) {
    if (error != nullptr) *error = std::string("chunk file: ") + why;
    return std::vector<uint8_t>();
  };
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide ||
      image.height > kMaxImageSide) {
    return refuse("sides of 0 or past 4096");
  }
  const size_t count = static_cast<size_t>(image.width) * image.height;
  // PackRows reads width x height texels without checking, so the sizes must be exact here.
  if (image.body.size() != count || (image.hasAlfa && image.alfa.size() != count)) {
    return refuse("texels or mask are not width x height");
  }
  std::vector<uint8_t> out;
  PutId(out, "FORM");
  PutBe32(out, 0);  // filled in at the end
  PutId(out, "PBM ");
  PutId(out, "BMHD");
  PutBe32(out, kBmhdBytes);
  PutBe16(out, image.width);
  PutBe16(out, image.height);
  PutBe16(out, 0);  // x, y
  PutBe16(out, 0);
  out.push_back(8);  // planes
  out.push_back(image.masking);
  out.push_back(1);  // packed
  out.push_back(0);
  PutBe16(out, 0);   // transparent colour
  out.push_back(1);  // aspect
  out.push_back(1);
  PutBe16(out, image.width);
  PutBe16(out, image.height);
  if (image.hasCmap) {
    PutId(out, "CMAP");
    PutBe32(out, static_cast<uint32_t>(image.cmap.size()));
    out.insert(out.end(), image.cmap.begin(), image.cmap.end());
  }
  // The packed length is known only after packing, so a 0 is written first and replaced. lengthAt
  // is an offset rather than a pointer because out may move in memory as it grows. The 4 taken off
  // is the length field itself.
  auto packed = [&](const char* id, const std::vector<uint8_t>& texels) {
    PutId(out, id);
    const size_t lengthAt = out.size();
    PutBe32(out, 0);
    PackRows(texels, image.width, image.height, out);
    image_bytes::SetBe32(out.data() + lengthAt, static_cast<uint32_t>(out.size() - lengthAt - 4));
  };
  if (image.hasAlfa) packed("ALFA", image.alfa);
  // BODY goes last because DecodeChunkFile stops at it.
  packed("BODY", image.body);
  // The FORM length leaves out its own id and length field, hence 8 less than the file.
  image_bytes::SetBe32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

}  // namespace render
