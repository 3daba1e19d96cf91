#pragma once
// Frame hierarchies and skinned meshes in the manner of D3DX, on the CPU: frames with their own
// and combined matrices, mesh containers made by an allocator the caller gives, skin info with
// bone names, offsets and weights, and skinning of the loaded vertices into a copy the caller
// draws. Loaded from our text ".x" files; the animation controller lives in anim_controller.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/d3d9_device.h"
#include "platform/gfx/x_file.h"

namespace gfx {

class AnimationController;

D3DMATRIX AnimIdentity();
// a x b: the transform that applies a, then b (row vectors).
D3DMATRIX AnimMultiply(const D3DMATRIX& a, const D3DMATRIX& b);
D3DMATRIX AnimMatrixFromFloats(const float f[16]);

// The vertex every animated mesh is held in.
struct AnimVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
inline constexpr DWORD kAnimVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX(1);

struct D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
};

// A triangle mesh: vertices, three indices a face, one attribute a face.
struct AnimMeshData {
  std::vector<AnimVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<DWORD> attributes;
  DWORD fvf = kAnimVertexFvf;
  bool hasNormals = true;

  size_t FaceCount() const { return indices.size() / 3; }
  // Faces sorted by attribute (stable) and the table of their ranges.
  std::vector<D3DXATTRIBUTERANGE> Optimize();
  // Vertex normals from the area-weighted normals of the faces that use them.
  void ComputeNormals();
};

struct D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  std::string TextureFilename;  // empty for none
};

// Bones of a skinned mesh: names, offsets, and each vertex's bones and weights.
class SkinInfo {
 public:
  struct Bone {
    std::string name;
    D3DMATRIX offset;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
  };

  explicit SkinInfo(std::vector<Bone> bones) : bones_(std::move(bones)) {}
  DWORD GetNumBones() const { return static_cast<DWORD>(bones_.size()); }
  const char* GetBoneName(DWORD i) const {
    return i < bones_.size() ? bones_[i].name.c_str() : nullptr;
  }
  const D3DMATRIX* GetBoneOffsetMatrix(DWORD i) const {
    return i < bones_.size() ? &bones_[i].offset : nullptr;
  }
  // Each destination vertex = the sum over its bones of weight x (source x bone matrix); the
  // normals likewise, renormalised. A vertex no bone holds keeps its source place. Fails when
  // the vertex counts differ or the bone matrices are fewer than the bones.
  HRESULT UpdateSkinnedMesh(const D3DMATRIX* boneMatrices, size_t matrixCount,
                            const AnimVertex* source, AnimVertex* destination,
                            size_t vertexCount) const;

 private:
  std::vector<Bone> bones_;
};

struct D3DXFRAME;

struct D3DXMESHCONTAINER {
  std::string Name;
  AnimMeshData* MeshData = nullptr;
  std::vector<D3DXMATERIAL> Materials;
  std::vector<DWORD> Adjacency;  // three a face; 0xFFFFFFFF for no neighbour
  SkinInfo* pSkinInfo = nullptr;
  D3DXMESHCONTAINER* pNextMeshContainer = nullptr;
  virtual ~D3DXMESHCONTAINER() = default;
};

struct D3DXFRAME {
  std::string Name;
  D3DMATRIX TransformationMatrix{};
  D3DXMESHCONTAINER* pMeshContainer = nullptr;
  D3DXFRAME* pFrameSibling = nullptr;
  D3DXFRAME* pFrameFirstChild = nullptr;
  virtual ~D3DXFRAME() = default;
};

// Makes and frees the frames and containers of a hierarchy being loaded.
class AllocateHierarchy {
 public:
  virtual ~AllocateHierarchy() = default;
  virtual HRESULT CreateFrame(const char* name, D3DXFRAME** out) = 0;
  // The container takes none of the given objects: it copies or clones what it keeps.
  virtual HRESULT CreateMeshContainer(const char* name, const AnimMeshData* mesh,
                                      const D3DXMATERIAL* materials, DWORD materialCount,
                                      const DWORD* adjacency, SkinInfo* skinInfo,
                                      D3DXMESHCONTAINER** out) = 0;
  virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
  virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) = 0;
};

inline constexpr DWORD D3DXMESH_MANAGED = 0x220;

// The frames the animated models use: the combined matrix (own x parent's), and three flag
// bytes set at creation.
struct AnimFrame : D3DXFRAME {
  D3DMATRIX CombinedTransformationMatrix{};
  uint8_t flags[3] = {1, 1, 1};
};

// Their mesh containers: the mesh as loaded, its textures (one a material, may be null), the
// bones' offsets and the combined matrices they follow, the bone matrices of the last skinning,
// the skinned copy the draw reads, and its attribute table.
struct AnimMeshContainer : D3DXMESHCONTAINER {
  AnimMeshData loaded;
  std::vector<Texture*> textures;
  DWORD fvf = kAnimVertexFvf;
  DWORD numBones = 0;
  std::vector<D3DMATRIX> boneOffsets;
  std::vector<const D3DMATRIX*> boneCombined;
  std::vector<D3DMATRIX> boneMatrices;
  AnimMeshData skinned;
  std::vector<D3DXATTRIBUTERANGE> attributeTable;
  AnimFrame* frame = nullptr;
  std::unique_ptr<SkinInfo> skin;

  ~AnimMeshContainer() override;
};

// Makes AnimFrames and AnimMeshContainers. Textures come from CreateTexture, which a device
// layer gives; without it every material draws untextured.
class AnimAllocateHierarchy : public AllocateHierarchy {
 public:
  HRESULT CreateFrame(const char* name, D3DXFRAME** out) override;
  HRESULT CreateMeshContainer(const char* name, const AnimMeshData* mesh,
                              const D3DXMATERIAL* materials, DWORD materialCount,
                              const DWORD* adjacency, SkinInfo* skinInfo,
                              D3DXMESHCONTAINER** out) override;
  HRESULT DestroyFrame(D3DXFRAME* frame) override;
  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override;

 protected:
  // The texture of a file name (already cut to the name); null for none.
  virtual Texture* CreateTexture(const std::string&) { return nullptr; }
};

// Each frame's combined matrix = its own x the parent's; siblings take the same parent, the
// first child this frame's. Every frame must be an AnimFrame.
void UpdateFrameMatrices(D3DXFRAME* frame, const D3DMATRIX& parent);
// Points each bone of the skinned containers under root at its frame's combined matrix (null
// where no frame has the bone's name) and notes each container's frame.
void SetupBoneMatrixPointers(D3DXFRAME* root);
// Bone matrix i = offset i x combined matrix of bone i, then the loaded vertices skinned into
// the copy. False (nothing skinned) when a bone's frame is missing.
bool SkinMeshContainer(AnimMeshContainer& container);

// Builds the hierarchy of a parsed file through the allocator; the controller (null when the
// file has no animation set) drives the frames' transformation matrices by name.
HRESULT D3DXLoadMeshHierarchyFromXData(const XFileData& data, DWORD options, Device* device,
                                       AllocateHierarchy* allocator, D3DXFRAME** root,
                                       AnimationController** controller);
// The same from a file.
HRESULT D3DXLoadMeshHierarchyFromXA(const char* path, DWORD options, Device* device,
                                    AllocateHierarchy* allocator, void* userDataLoader,
                                    D3DXFRAME** root, AnimationController** controller);
// Frees a hierarchy through its allocator.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, AllocateHierarchy* allocator);
// The frame of a name (exact) under root, siblings included; null for none.
D3DXFRAME* D3DXFrameFind(D3DXFRAME* root, const char* name);

// The mesh of one x-file mesh: faces fanned into triangles; normals and coordinates per vertex.
AnimMeshData MeshDataFromX(const XMesh& mesh);

}  // namespace gfx
