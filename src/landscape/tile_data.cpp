/*
 * Converts the fixed-layout records of landscape tiles between bytes and structs, computes the
 * header signature, and answers how far a surface is raised. The record methods go through four
 * little-endian helpers, so they depend on neither the host's byte order nor alignment. The
 * surface functions look up a table by the type and variant bits of a surface byte, and
 * BuildSurfacePairs uses them to list where a raised surface can meet a lower one.
 */
#include "landscape/tile_data.h"

namespace landtile {

namespace {

UWord TileGet16(const UByte* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}
// Each byte is widened before the shift, so a top byte of 0x80 or more does not overflow a signed
// int.
ULong TileGet32(const UByte* p) {
  return static_cast<ULong>(p[0]) | (static_cast<ULong>(p[1]) << 8) |
         (static_cast<ULong>(p[2]) << 16) | (static_cast<ULong>(p[3]) << 24);
}
void TilePut16(UByte* p, UWord v) {
  p[0] = static_cast<UByte>(v);
  p[1] = static_cast<UByte>(v >> 8);
}
void TilePut32(UByte* p, ULong v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UByte>(v >> (8 * i));
}

}  // namespace

// The size is checked before anything is stored, so a failed read leaves the struct unchanged. Six
// bytes and seven 32-bit words make up the 34.
bool AltPointsHdr::Read(const UByte* d, size_t size) {
  if (size < kAltPointsHdrSize) return false;
  vertexCount = d[0];
  topEdgePoints = d[1];
  rightEdgePoints = d[2];
  bottomEdgePoints = d[3];
  leftEdgePoints = d[4];
  hasSeaLine = d[5];
  edgePointsStart = TileGet32(d + 6);
  edgeListStart = TileGet32(d + 10);
  polyDataStart = TileGet32(d + 14);
  edgeCount = TileGet32(d + 18);
  lowAltitude = TileGet32(d + 22);
  highAltitude = TileGet32(d + 26);
  signature = TileGet32(d + 30);
  return true;
}

// The caller must provide 34 bytes; no size is checked here.
void AltPointsHdr::Write(UByte* o) const {
  o[0] = vertexCount;
  o[1] = topEdgePoints;
  o[2] = rightEdgePoints;
  o[3] = bottomEdgePoints;
  o[4] = leftEdgePoints;
  o[5] = hasSeaLine;
  TilePut32(o + 6, edgePointsStart);
  TilePut32(o + 10, edgeListStart);
  TilePut32(o + 14, polyDataStart);
  TilePut32(o + 18, edgeCount);
  TilePut32(o + 22, lowAltitude);
  TilePut32(o + 26, highAltitude);
  TilePut32(o + 30, signature);
}

// Records are 7 bytes long, so every second one in an array starts at an odd offset; the byte-wise
// helpers allow that.
PointDef PointDef::Read(const UByte* p) {
  PointDef d;
  d.x = TileGet16(p);
  d.z = TileGet16(p + 2);
  d.alt = TileGet16(p + 4);
  d.shadeVal = p[6];
  return d;
}

void PointDef::Write(UByte* o) const {
  TilePut16(o, x);
  TilePut16(o + 2, z);
  TilePut16(o + 4, alt);
  o[6] = shadeVal;
}

EdgeDef EdgeDef::Read(const UByte* p) {
  EdgeDef e;
  e.startPoint = p[0];
  e.endPoint = p[1];
  e.length = p[2];
  e.noOfPoints = p[3];
  e.edgeOffset = TileGet16(p + 4);
  return e;
}

void EdgeDef::Write(UByte* o) const {
  o[0] = startPoint;
  o[1] = endPoint;
  o[2] = length;
  o[3] = noOfPoints;
  TilePut16(o + 4, edgeOffset);
}

ProcessedDrawHdr ProcessedDrawHdr::Read(const UByte* p) {
  ProcessedDrawHdr h;
  h.polyGroups = TileGet16(p);
  h.lineGroups = TileGet16(p + 2);
  h.scatterGroups = TileGet16(p + 4);
  h.scatterOffset = TileGet16(p + 6);
  h.lineOffset = TileGet16(p + 8);
  h.pairEdgeOffset = TileGet16(p + 10);
  h.seaFlagOffset = TileGet16(p + 12);
  h.triangleCount = TileGet16(p + 14);
  return h;
}

// Offsets are stored in 16 bits, so none can exceed 65535.
void ProcessedDrawHdr::Write(UByte* o) const {
  TilePut16(o, polyGroups);
  TilePut16(o + 2, lineGroups);
  TilePut16(o + 4, scatterGroups);
  TilePut16(o + 6, scatterOffset);
  TilePut16(o + 8, lineOffset);
  TilePut16(o + 10, pairEdgeOffset);
  TilePut16(o + 12, seaFlagOffset);
  TilePut16(o + 14, triangleCount);
}

// Leaves out hasSeaLine, the altitudes and the signature itself, so changing those keeps the hash.
// Replacing vertexCount changes it. With vertexCount 4, edgeListStart 100 and the rest zero, the
// result is 2 * (100 + 32) = 264.
ULong LandTileKey::Hash(const AltPointsHdr& h) {
  const ULong inner = h.edgeListStart + h.topEdgePoints * 512u + h.rightEdgePoints * 8192u +
                      (static_cast<ULong>(h.bottomEdgePoints) << 17) +
                      (static_cast<ULong>(h.leftEdgePoints) << 21) + (h.edgeCount << 23) +
                      h.vertexCount * 8u + h.polyDataStart * 2u;
  return h.edgePointsStart + 2u * inner;
}

const SurfaceTypeTable& BuiltinSurfaceTypeTable() {
  static const SurfaceTypeTable table = [] {
    // Rows not set below stay zero, which means no raise and slot 0.
    SurfaceTypeTable t{};
    t[15] = {28, {1500, 1500, 1500, 1500}, {1, 1, 1, 1}};
    t[23] = {156, {600, 900, 1200, 1500}, {2, 3, 4, 5}};
    t[25] = {162, {1200, 1500, 2000, 2500}, {6, 7, 8, 9}};
    t[26] = {163, {1200, 1500, 2000, 2500}, {10, 11, 12, 13}};
    return t;
  }();
  return table;
}

// Byte 0x37 is type 23, variant 1, giving 900 here and slot 3 in SurfaceSlot; 0xB7 has bit 7 set
// and gives 0.
SLong SurfaceRaise(const SurfaceTypeTable& table, UByte s) {
  if (SurfaceExcluded(s)) return 0;
  return table[SurfaceType(s)].raise[SurfaceVariant(s)];
}

UByte SurfaceSlot(const SurfaceTypeTable& table, UByte s) {
  if (SurfaceExcluded(s)) return 0;
  return table[SurfaceType(s)].slot[SurfaceVariant(s)];
}

SLong SurfacePairList::Find(const SurfaceTypeTable& table, UByte lower, UByte higher) const {
  const UByte slot = SurfaceSlot(table, lower);
  for (SLong i = 0; i < count; ++i) {
    // The lower side matches by slot, so all unraised surfaces count as one; the higher side must
    // match exactly.
    if (Higher(i) == higher && SurfaceSlot(table, Lower(i)) == slot) return i;
  }
  return -1;
}

SurfacePairList BuildSurfacePairs(const SurfaceTypeTable& table) {
  SurfacePairList list;
  for (int j = 0; j < 128; ++j) {
    for (int k = 0; k < 128; ++k) {
      const UByte lo = static_cast<UByte>(j);
      const UByte hi = static_cast<UByte>(k);
      // Strictly rising: surfaces of equal raise form no pair.
      if (SurfaceRaise(table, lo) >= SurfaceRaise(table, hi)) continue;
      // The first lower byte met for a slot stands for all later ones, so the pairs of unraised
      // ground carry byte 0.
      if (list.Find(table, lo, hi) >= 0) continue;
      // The built-in table yields 98 pairs, one below the limit. A table with more would get a
      // list cut off here.
      if (list.count >= kMaxSurfacePairs) return list;
      list.bytes[list.count * 2] = lo;
      list.bytes[list.count * 2 + 1] = hi;
      ++list.count;
    }
  }
  return list;
}

}  // namespace landtile
