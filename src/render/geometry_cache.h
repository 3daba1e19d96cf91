#pragma once
// The geometry cache files under the install root and the text model files, read and written
// outside a shape's load path: "VB_IB_geometry\vb_only.bvb" (version byte 1, a vertex count and
// the 36-byte draw vertices; positions read back x 0.01) and "ib_only.bib" (version byte 1, a
// block count, per block its texture number, triangle count and triangles). Counts are checked
// against the bytes left; a cache that does not fit builds nothing. Draw thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/model_geometry.h"

std::string VBCachePath();
std::string IBCachePath();

// The cache bytes of draw vertices, and of the current mesh-block list.
std::vector<uint8_t> EncodeVBCache(const std::vector<DrawVertex>& vertices);
std::vector<uint8_t> EncodeIBCache(const MeshBlock* list);
// Decoders: false (nothing changed) for bytes that do not fit. The vertex cache's positions
// come back x 0.01 as the shape's source vertices; the index cache's blocks go on the head of
// the current list (scales 1, goOn 0). A version other than 1 shows "Wrong version".
bool DecodeVBCache(int shape, const uint8_t* data, size_t size);
bool DecodeIBCache(const uint8_t* data, size_t size);

// The files: the writers return false when the file cannot be written.
bool WriteVBCache(const std::vector<DrawVertex>& vertices);
bool ReadVBContentsFromBVB(int shape);
bool WriteIBCache();
bool ReadIBCache();
// Text model files (the sections' line forms, a "Version %d" line allowed first); a file that
// cannot be opened shows its name under "Can't read this file:".
int ReadVBFromASCII(int shape, const std::string& name);
// Triangles are checked against the shape's vertices.
int ReadIBFromASCII(int shape, const std::string& name);

// A whole data file by game path, at most `most` bytes; false when it cannot be read or is
// larger.
bool ReadGameFile(const std::string& gamePath, std::string& out, size_t most = 64u << 20);
// Writes bytes to a game path, making its folder; false on failure.
bool WriteGameFile(const std::string& gamePath, const void* data, size_t size);
