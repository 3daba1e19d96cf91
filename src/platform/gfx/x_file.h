#pragma once
// Text ".x" files: the subset the characters use. Frames with their matrices, meshes (positions,
// faces of three or more corners, normals, texture coordinates, material lists with texture
// names, skin weights), and animation sets with rotation, scale, position and matrix keys.
// Templates and objects of other kinds are skipped. Binary and compressed files are refused.
//
// Everything read is bounded: counts against the values left, indices against their tables,
// nesting depth, finite numbers. Texture names keep only their file name, so that a search for
// them stays inside the data tree.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct XMaterial {
  float diffuse[4] = {1, 1, 1, 1};
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string texture;  // file name only; empty for none
};

// The vertices of one bone and its offset matrix (mesh space to bone space).
struct XSkinWeights {
  std::string frame;
  std::vector<uint32_t> vertices;
  std::vector<float> weights;
  float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct XMesh {
  std::string name;
  std::vector<float> positions;                    // 3 a vertex
  std::vector<std::vector<uint32_t>> faces;        // vertex indices, 3 or more each
  std::vector<float> normals;                      // 3 a normal; empty for none
  std::vector<std::vector<uint32_t>> normalFaces;  // normal indices, one list a face
  std::vector<float> texCoords;                    // 2 a vertex; empty for none
  std::vector<uint32_t> faceMaterials;             // one a face; empty: all material 0
  std::vector<XMaterial> materials;
  std::vector<XSkinWeights> skin;

  size_t VertexCount() const { return positions.size() / 3; }
};

struct XFrame {
  std::string name;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<XMesh> meshes;
  std::vector<XFrame> children;
};

enum XKeyType : uint32_t { XKEY_ROTATION = 0, XKEY_SCALE = 1, XKEY_POSITION = 2, XKEY_MATRIX = 4 };

struct XKey {
  uint32_t time = 0;
  std::vector<float> values;  // rotation w, x, y, z; scale or position x, y, z; matrix 16
};

struct XKeyList {
  XKeyType type = XKEY_ROTATION;
  std::vector<XKey> keys;
};

struct XAnimation {
  std::string frame;
  std::vector<XKeyList> keyLists;
};

struct XAnimationSet {
  std::string name;
  std::vector<XAnimation> animations;
};

struct XFileData {
  std::vector<XFrame> frames;  // top level; meshes outside any frame go in an unnamed frame
  std::vector<XAnimationSet> sets;
  uint32_t ticksPerSecond = 4800;
};

// Values a key type carries.
uint32_t XKeyValueCount(XKeyType type);

// Reads a text ".x" file held in memory. False with a message for a bad or refused file.
bool ReadXFile(std::string_view text, XFileData& out, std::string* error = nullptr);
bool LoadXFile(const std::string& path, XFileData& out, std::string* error = nullptr);

// Writes the text form that ReadXFile reads back unchanged (floats to their last bit).
std::string WriteXFile(const XFileData& data);

// The part after the last '\' or '/'.
std::string XFileNamePart(std::string_view name);

}  // namespace gfx
