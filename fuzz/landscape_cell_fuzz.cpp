// Stored landscape cells as the tile files hold them: decoded, and a cell that decodes is built
// at a fine and a coarse level, with scatter and in full. A decoded tile carries its signature
// and builds without complaint; a processed tile names only its own points and keeps its
// offsets inside itself. Stepping over a cell ends where decoding ended. The same bytes taken as
// a decoded tile (a damaged cache entry) build into a sound processed tile or the empty one.
// Ground heights read from a processed tile, and from the raw bytes taken as one, stay within
// its altitudes (or are 0) and never read past it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "landscape/ground_query.h"
#include "landscape/tile_data.h"
#include "landscape/tile_decoder.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckProcessed(const UByte* t, size_t size) {
  using namespace landtile;
  AltPointsHdr h;
  Check(h.Read(t, size));
  Check(h.signature == LandTileKey::Hash(h));
  const size_t m = h.vertexCount;
  const size_t drawAt = kAltPointsHdrSize + kPointDefSize * m;
  Check(drawAt + kProcessedDrawHdrSize <= size);
  const ProcessedDrawHdr dh = ProcessedDrawHdr::Read(t + drawAt);
  Check(dh.seaFlagOffset < size);
  Check(dh.pairEdgeOffset < size && dh.scatterOffset <= size && dh.lineOffset <= size);
  size_t p = drawAt + kProcessedDrawHdrSize;
  int triangles = 0;
  for (int g = 0; g < dh.polyGroups; ++g) {
    Check(p + 2 <= size);
    const int fans = t[p + 1];
    p += 2;
    for (int f = 0; f < fans; ++f) {
      Check(p + 2 <= size);
      const int n = t[p];
      Check(n >= 1 && p + 3 + n <= size);
      for (int k = 1; k < 3 + n; ++k) Check(t[p + k] < m);
      triangles += n;
      p += 3 + n;
    }
  }
  Check(p == dh.lineOffset);
  Check(triangles == dh.triangleCount);
}

// Heights at a spread of points, from the bytes' own numbers: 0 (no triangle), or within the
// vertex altitudes and the largest raise.
void CheckHeights(const UByte* t, size_t size, const uint8_t* data, size_t n) {
  using namespace landtile;
  const SLong top = MaxPointAltitude(t, size) * 4;
  constexpr SLong kLargestRaise = 2500;
  // The tile's ground index, where it has one, answers exactly as the whole walk.
  GroundIndex index;
  const bool indexed = BuildGroundIndex(t, size, index);
  for (size_t k = 0; k < 8; ++k) {
    const uint8_t a = n > 0 ? data[k % n] : 0, b = n > 0 ? data[(k * 7 + 3) % n] : 0;
    const SLong x = 0x20000 * 3 + a * 513 + static_cast<SLong>(k) * 61;
    const SLong z = 0x20000 * 5 + b * 511 + static_cast<SLong>(k) * 97;
    UByte surface = 0;
    const SLong h = HeightInTile(t, size, x, 0, z, surface, (k & 1) != 0);
    Check(h >= 0 && h <= top + kLargestRaise);
    if (indexed) {
      UByte indexedSurface = 0;
      Check(HeightInIndexedTile(t, size, index, x, 0, z, indexedSurface, (k & 1) != 0) == h);
      Check(indexedSurface == surface);
    }
    // An asker 500 ft above the highest vertex gets it.
    const SLong peak = top / 4;
    if (peak < 0xffff)
      Check(HeightInTile(t, size, x, 15240 + 4 * (peak + 1), z, surface, false) == top);
  }
  Check(MaxTileAltitude(t, size, n > 0 ? data[0] * 4000 : 0) <= top);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace landtile;
  // One decoder for the run: a damaged cell is reported once.
  static auto dec = std::make_unique<TileDecoder>();
  {
    const size_t pn = dec->Build(data, size, size > 0 ? data[0] % 8 : 0, 1, 2, true, false);
    CheckProcessed(dec->Output(), pn);
    CheckHeights(dec->Output(), pn, data, size);
  }
  // The raw bytes taken as a processed tile (a damaged cache entry).
  {
    const std::vector<UByte> raw(data, data + size);
    UByte surface = 0;
    const SLong h = landtile::HeightInTile(raw.data(), raw.size(), 0x20000 + 777, 0, 0x40000 + 333,
                                           surface, true);
    Check(h >= 0 && h <= 0xffff * 4 + 2500);
  }
  const size_t n = dec->Decode(data, size);
  Check(n <= kOutputSize && n >= kAltPointsHdrSize);
  const std::vector<UByte> decoded(dec->Output(), dec->Output() + n);
  AltPointsHdr h;
  Check(h.Read(decoded.data(), decoded.size()));
  Check(h.signature == LandTileKey::Hash(h));
  if (dec->LastWasBad()) {
    Check(h.vertexCount == 0);
    return 0;
  }
  const size_t length = dec->CellLength(data, size);
  Check(length > 0 && length <= size && length <= kStoredCellMax);
  const int level = size > 4 ? data[size - 1] % 8 : 3;
  for (const auto& [lvl, scatter, full] :
       {std::tuple{0, true, false}, std::tuple{level, false, false}, std::tuple{4, false, true}}) {
    const size_t pn = dec->Build(decoded.data(), decoded.size(), lvl, 100, 200, scatter, full);
    Check(!dec->LastWasBad());
    CheckProcessed(dec->Output(), pn);
    CheckHeights(dec->Output(), pn, data, size);
  }
  return 0;
}
