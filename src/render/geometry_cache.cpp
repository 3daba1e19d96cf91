/*
 * Saves draw vertices and the current mesh-block list as compact binary files, and reads those
 * files or text models back. The writers encode a whole file into a byte vector and hand it to
 * WriteGameFile; the readers load a whole file with ReadGameFile and pass the bytes to a decoder
 * or to an in-memory text parser. The index cache works on the shared list behind CurrentMeshList:
 * WriteIBCache saves whatever is on it at the time, and ReadIBCache adds to it without clearing
 * it. Vertices go to the shape named by the caller instead.
 */
#include "render/geometry_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/debug_phrases.h"
#include "platform/os/file.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/static_shape_records.h"

namespace geometry_cache {
namespace {

void Put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
// Builds the word byte by byte, so neither the machine's byte order nor the alignment of p
// matters. The caller has checked that the four bytes exist.
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
float GetF(const uint8_t* p) {
  const uint32_t v = Get32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

void CantRead(const std::string& name) {
  platform::ui::ShowMessageBox(name, "Can't read this file:");
}

}  // namespace
}  // namespace geometry_cache

using namespace geometry_cache;

std::string VBCachePath() {
  return platform::os::InstallRoot() + "VB_IB_geometry\\vb_only.bvb";
}

std::string IBCachePath() {
  return platform::os::InstallRoot() + "ib_only.bib";
}

std::vector<uint8_t> EncodeVBCache(const std::vector<DrawVertex>& vertices) {
  std::vector<uint8_t> o;
  o.push_back(1);
  // The count field has 16 bits, so vertices past 65535 are left out: 70000 vertices save the
  // first 65535. The count and the loop share n and so agree.
  const size_t n = std::min<size_t>(vertices.size(), 0xFFFF);
  Put16(o, static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) {
    // Field by field, little-endian.
    const DrawVertex& v = vertices[i];
    for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz}) {
      uint32_t w;
      std::memcpy(&w, &f, 4);
      Put32(o, w);
    }
    Put32(o, v.colour);
    for (float f : {v.u, v.v}) {
      uint32_t w;
      std::memcpy(&w, &f, 4);
      Put32(o, w);
    }
  }
  return o;
}

std::vector<uint8_t> EncodeIBCache(const MeshBlock* list) {
  std::vector<uint8_t> o;
  o.push_back(1);
  size_t count = 0;
  // The count comes before the blocks in the file, so the list is walked once to count and again
  // to write. Stopping at 65535 keeps the 16-bit field from wrapping.
  for (const MeshBlock* b = list; b != nullptr && count < 0xFFFF; b = b->next) ++count;
  Put16(o, static_cast<uint16_t>(count));
  size_t k = 0;
  for (const MeshBlock* b = list; b != nullptr && k < count; b = b->next, ++k) {
    Put16(o, static_cast<uint16_t>(b->textureNumber));
    Put32(o, static_cast<uint32_t>(b->triangleCount));
    for (int t = 0; t < b->triangleCount; ++t) {
      Put16(o, b->corner0[size_t(t)]);
      Put16(o, b->corner1[size_t(t)]);
      Put16(o, b->corner2[size_t(t)]);
    }
  }
  return o;
}

bool DecodeVBCache(int shape, const uint8_t* data, size_t size) {
  if (data == nullptr || size < 3) return false;
  const size_t n = Get16(data + 1);
  // A vertex takes 36 bytes: eight floats and a colour. Two vertices therefore need 3 + 72 = 75
  // bytes; bytes beyond that are ignored.
  if (n > size_t(kMaxModelVertices) || n * 36 > size - 3) return false;
  std::vector<SourceVertex> out(n);
  const uint8_t* p = data + 3;
  for (SourceVertex& v : out) {
    v.x = GetF(p) * 0.01f;
    v.y = GetF(p + 4) * 0.01f;
    v.z = GetF(p + 8) * 0.01f;
    v.nx = GetF(p + 12);
    v.ny = GetF(p + 16);
    v.nz = GetF(p + 20);
    // The four bytes at offset 24 are the colour, which is skipped, so the texture coordinates
    // start at 28.
    v.u = GetF(p + 28);
    v.v = GetF(p + 32);
    p += 36;
  }
  SetShapeVertices(shape, std::move(out));
  return true;
}

bool DecodeIBCache(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 1) return false;
  if (data[0] != 1) {
    platform::ui::ShowMessageBox("Wrong version", "");
    return false;
  }
  if (size < 3) return false;
  const size_t blocks = Get16(data + 1);
  // Checked whole before anything is built.
  size_t at = 3;
  // Each block has a 6-byte header and 6 bytes per triangle, so 10 triangles move the offset by
  // 66. The offset never passes size, which keeps the unsigned subtractions from wrapping. A
  // failure here leaves the mesh list untouched.
  for (size_t i = 0; i < blocks; ++i) {
    if (size - at < 6) return false;
    const uint32_t tris = Get32(data + at + 2);
    if (tris > uint32_t(kMaxBlockTriangles) || size_t(tris) * 6 > size - at - 6) return false;
    at += 6 + size_t(tris) * 6;
  }
  at = 3;
  for (size_t i = 0; i < blocks; ++i) {
    MeshBlock* b = new MeshBlock;
    b->textureNumber = Get16(data + at);
    const uint32_t tris = Get32(data + at + 2);
    at += 6;
    for (uint32_t t = 0; t < tris; ++t, at += 6) {
      b->corner0.push_back(Get16(data + at));
      b->corner1.push_back(Get16(data + at + 2));
      b->corner2.push_back(Get16(data + at + 4));
    }
    b->triangleCount = static_cast<int32_t>(tris);
    // Each block goes in front of the list, so the blocks end up in the reverse of their file
    // order, with older blocks behind them.
    b->next = CurrentMeshList();
    CurrentMeshList() = b;
  }
  return true;
}

bool ReadGameFile(const std::string& gamePath, std::string& out, size_t most) {
  platform::os::File f = platform::os::File::OpenForRead(gamePath);
  if (!f.IsOpen()) return false;
  const int64_t len = f.Length();
  // Tested before the resize, so an oversized file costs no memory and a negative length is never
  // converted to a size.
  if (len < 0 || static_cast<uint64_t>(len) > most) return false;
  out.resize(static_cast<size_t>(len));
  return f.ReadAt(out.data(), out.size(), 0) == len;
}

bool WriteGameFile(const std::string& gamePath, const void* data, size_t size) {
  const std::filesystem::path path = platform::os::ResolveDataPath(gamePath);
  std::error_code ec;
  // The error code is not looked at: if the folder could not be made, opening the file below fails
  // and reports it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffered bytes, so a late write error shows up in the fail test that
  // follows.
  out.close();
  if (out.fail()) return false;
  platform::os::ForgetFolderCache();
  return true;
}

bool WriteVBCache(const std::vector<DrawVertex>& vertices) {
  const std::vector<uint8_t> bytes = EncodeVBCache(vertices);
  return WriteGameFile(VBCachePath(), bytes.data(), bytes.size());
}

bool ReadVBContentsFromBVB(int shape) {
  if (DebugBitSet(static_cast<DebugBit>(2))) {
    DebugOutputText("ReadVBContentsFromBVB, unknown iShape \n");
  }
  std::string bytes;
  if (!ReadGameFile(VBCachePath(), bytes)) {
    CantRead(VBCachePath());
    return false;
  }
  return DecodeVBCache(shape, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool WriteIBCache() {
  const std::vector<uint8_t> bytes = EncodeIBCache(CurrentMeshList());
  return WriteGameFile(IBCachePath(), bytes.data(), bytes.size());
}

bool ReadIBCache() {
  std::string bytes;
  if (!ReadGameFile(IBCachePath(), bytes)) {
    CantRead(IBCachePath());
    return false;
  }
  return DecodeIBCache(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

namespace geometry_cache {
namespace {

// The text after an optional "Version %d" line.
ModelCursor AfterVersionLine(const std::string& text) {
  // The cursor points into the text without copying it, so the caller must keep the string alive
  // and unchanged while parsing.
  ModelCursor c{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  ModelCursor probe = c;
  std::string line;
  // The line is read on a copy of the cursor. If it does not start with "Version", the original
  // cursor still stands at the first line and no data is lost.
  if (ReadModelLine(probe, line) && line.compare(0, 7, "Version") == 0) c = probe;
  return c;
}

}  // namespace
}  // namespace geometry_cache

int ReadVBFromASCII(int shape, const std::string& name) {
  if (DebugBitSet(static_cast<DebugBit>(2))) {
    DebugOutputText("ReadVBFromASCII, iShape = %d\n", shape);
  }
  std::string text;
  if (!ReadGameFile(name, text)) {
    CantRead(name);
    return 0;
  }
  ModelCursor c = AfterVersionLine(text);
  return ReadVBFromASCIIInMemory(shape, c);
}

int ReadIBFromASCII(int shape, const std::string& name) {
  std::string text;
  if (!ReadGameFile(name, text)) {
    CantRead(name);
    return 0;
  }
  ModelCursor c = AfterVersionLine(text);
  return ReadIBFromASCIIInMemory(StaticShapeRecordOf(shape), shape, c);
}
