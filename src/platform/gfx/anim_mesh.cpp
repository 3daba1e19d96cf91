/*
 * Turns parsed X-file data into a tree of frames with mesh containers, and skins those meshes on
 * the CPU. Loading runs through a recursive Builder, which asks an AllocateHierarchy to make each
 * node, and then creates an AnimationController whose outputs point into the frames. After
 * loading, SetupBoneMatrixPointers ties each container's bones to frames. For each pose,
 * UpdateFrameMatrices must run before SkinMeshContainer, because skinning reads the combined
 * matrices. The tree is released by D3DXFrameDestroy with the matching allocator, after which a
 * controller still pointing into it must not be advanced.
 */
#include "platform/gfx/anim_mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include "platform/gfx/anim_controller.h"

namespace gfx {

D3DMATRIX AnimIdentity() {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// For row vectors the product applies a first and b second, so the order of the arguments matters
// to each caller.
D3DMATRIX AnimMultiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

// Reads the floats row by row: f[12] to f[14] land in the last row, which holds the translation.
D3DMATRIX AnimMatrixFromFloats(const float f[16]) {
  D3DMATRIX m{};
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = f[i];
  return m;
}

namespace anim_mesh_detail {

void Normalise(float& x, float& y, float& z) {
  const float l = std::sqrt(x * x + y * y + z * z);
  // A zero vector stays zero instead of turning into NaN.
  if (l > 0) {
    x /= l;
    y /= l;
    z /= l;
  }
}

}  // namespace anim_mesh_detail

// Groups the triangles by attribute and returns one range per attribute, so each can be drawn in
// one go. Only indices and attributes are reordered; vertices keep their places, so bone vertex
// lists remain valid.
std::vector<D3DXATTRIBUTERANGE> AnimMeshData::Optimize() {
  const size_t faces = FaceCount();
  // Faces without an attribute get 0, so the sort below can read one for every face.
  attributes.resize(faces, 0);
  std::vector<size_t> order(faces);
  for (size_t i = 0; i < faces; ++i) order[i] = i;
  // The stable sort keeps faces of equal attribute in their original order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return attributes[a] < attributes[b]; });
  std::vector<uint32_t> sortedIndices(indices.size());
  std::vector<DWORD> sortedAttributes(faces);
  for (size_t i = 0; i < faces; ++i) {
    for (int k = 0; k < 3; ++k) sortedIndices[i * 3 + k] = indices[order[i] * 3 + k];
    sortedAttributes[i] = attributes[order[i]];
  }
  indices.swap(sortedIndices);
  attributes.swap(sortedAttributes);

  std::vector<D3DXATTRIBUTERANGE> table;
  for (size_t f = 0; f < faces; ++f) {
    // The faces are sorted by now, so a changed attribute means a new range and no attribute
    // appears twice. The all-ones start marks a range without vertices, which lets the first
    // vertex win the minimum below.
    if (table.empty() || table.back().AttribId != attributes[f]) {
      table.push_back({attributes[f], static_cast<DWORD>(f), 0, 0xFFFFFFFFu, 0});
    }
    D3DXATTRIBUTERANGE& r = table.back();
    ++r.FaceCount;
    for (int k = 0; k < 3; ++k) {
      const DWORD v = indices[f * 3 + k];
      // The old end has to be taken before VertexStart moves. Vertices 5, 3, 8 give start 5 count
      // 1, then start 3 count 3, then start 3 count 6. The range covers 3 to 8 even if some
      // vertices between are unused.
      const DWORD end = r.VertexStart == 0xFFFFFFFFu ? v + 1 : r.VertexStart + r.VertexCount;
      r.VertexStart = std::min(r.VertexStart, v);
      r.VertexCount = std::max(end, v + 1) - r.VertexStart;
    }
  }
  return table;
}

// Adds up the normals of the faces around each vertex and normalises the sum. The cross products
// are not normalised first, so larger triangles count for more. Every index must lie inside
// vertices; a vertex in no face ends with a zero normal.
void AnimMeshData::ComputeNormals() {
  for (AnimVertex& v : vertices) v.nx = v.ny = v.nz = 0;
  for (size_t f = 0; f < FaceCount(); ++f) {
    AnimVertex* c[3];
    for (int k = 0; k < 3; ++k) c[k] = &vertices[indices[f * 3 + k]];
    const float ax = c[1]->x - c[0]->x, ay = c[1]->y - c[0]->y, az = c[1]->z - c[0]->z;
    const float bx = c[2]->x - c[0]->x, by = c[2]->y - c[0]->y, bz = c[2]->z - c[0]->z;
    // Clockwise faces face the viewer in a left-handed space: a x b points out of the front.
    const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    for (AnimVertex* v : c) {
      v->nx += nx;
      v->ny += ny;
      v->nz += nz;
    }
  }
  for (AnimVertex& v : vertices) anim_mesh_detail::Normalise(v.nx, v.ny, v.nz);
  hasNormals = true;
}

// Each destination vertex is the weighted sum of its source vertex moved by each of its bones.
// boneMatrices follows the order of bones_. Source and destination must be separate arrays, as the
// destination is zeroed before the source is read for the sums.
HRESULT SkinInfo::UpdateSkinnedMesh(const D3DMATRIX* boneMatrices, size_t matrixCount,
                                    const AnimVertex* source, AnimVertex* destination,
                                    size_t vertexCount) const {
  if (boneMatrices == nullptr || source == nullptr || destination == nullptr ||
      matrixCount < bones_.size()) {
    return D3DERR_INVALIDCALL;
  }
  // All indices are checked before anything is written, so a refused call leaves the destination
  // unchanged.
  for (const Bone& b : bones_) {
    for (uint32_t v : b.vertices) {
      if (v >= vertexCount) return D3DERR_INVALIDCALL;
    }
  }
  std::vector<float> total(vertexCount, 0.0f);
  for (size_t i = 0; i < vertexCount; ++i) {
    // The full copy carries over the texture coordinates; only position and normal are then
    // cleared for summing.
    destination[i] = source[i];
    destination[i].x = destination[i].y = destination[i].z = 0;
    destination[i].nx = destination[i].ny = destination[i].nz = 0;
  }
  for (size_t b = 0; b < bones_.size(); ++b) {
    const D3DMATRIX& m = boneMatrices[b];
    const Bone& bone = bones_[b];
    // If the lists differ in length, entries without a partner are ignored.
    for (size_t k = 0; k < bone.vertices.size() && k < bone.weights.size(); ++k) {
      const uint32_t i = bone.vertices[k];
      const float w = bone.weights[k];
      const AnimVertex& s = source[i];
      AnimVertex& d = destination[i];
      // Weighted positions are not divided by their total, so a vertex's weights are expected to
      // add up to 1: 0.25 at x = 4 and 0.75 at x = 8 give 7. The normals below leave out the last
      // matrix row, since a translation must not turn a direction.
      d.x += w * (s.x * m.m[0][0] + s.y * m.m[1][0] + s.z * m.m[2][0] + m.m[3][0]);
      d.y += w * (s.x * m.m[0][1] + s.y * m.m[1][1] + s.z * m.m[2][1] + m.m[3][1]);
      d.z += w * (s.x * m.m[0][2] + s.y * m.m[1][2] + s.z * m.m[2][2] + m.m[3][2]);
      d.nx += w * (s.nx * m.m[0][0] + s.ny * m.m[1][0] + s.nz * m.m[2][0]);
      d.ny += w * (s.nx * m.m[0][1] + s.ny * m.m[1][1] + s.nz * m.m[2][1]);
      d.nz += w * (s.nx * m.m[0][2] + s.ny * m.m[1][2] + s.nz * m.m[2][2]);
      total[i] += w;
    }
  }
  for (size_t i = 0; i < vertexCount; ++i) {
    // A vertex that no bone moves keeps its source position and normal; otherwise it would
    // collapse to the origin.
    if (total[i] == 0.0f) {
      destination[i] = source[i];
    } else {
      // Scaling bones and the blending of different directions change the length of the summed
      // normal, so it is brought back to 1.
      anim_mesh_detail::Normalise(destination[i].nx, destination[i].ny, destination[i].nz);
    }
  }
  return D3D_OK;
}

// Converts a parsed mesh with polygon faces and separate normal indices into plain triangles with
// one normal per vertex.
AnimMeshData MeshDataFromX(const XMesh& x) {
  AnimMeshData m;
  const size_t n = x.VertexCount();
  m.vertices.resize(n);
  for (size_t i = 0; i < n; ++i) {
    AnimVertex& v = m.vertices[i];
    v = AnimVertex{
        x.positions[i * 3], x.positions[i * 3 + 1], x.positions[i * 3 + 2], 0, 0, 0, 0, 0};
    // Coordinates are taken only if there is exactly one pair per vertex; otherwise u and v stay
    // 0.
    if (x.texCoords.size() == n * 2) {
      v.u = x.texCoords[i * 2];
      v.v = x.texCoords[i * 2 + 1];
    }
  }
  // The normals count only when every face has its own list of normal indices, because the loop
  // below pairs the two by face number.
  m.hasNormals = !x.normals.empty() && x.normalFaces.size() == x.faces.size();
  for (size_t f = 0; f < x.faces.size(); ++f) {
    const auto& face = x.faces[f];
    const DWORD attribute = f < x.faceMaterials.size() ? x.faceMaterials[f] : 0;
    // Splits a polygon into a fan around its first corner: corners 0, 1, 2, 3 become 0, 1, 2 and
    // 0, 2, 3, both with the face's material. A face with fewer than three corners adds nothing.
    for (size_t k = 1; k + 1 < face.size(); ++k) {
      m.indices.push_back(face[0]);
      m.indices.push_back(face[k]);
      m.indices.push_back(face[k + 1]);
      m.attributes.push_back(attribute);
    }
    if (!m.hasNormals) continue;
    const auto& normalFace = x.normalFaces[f];
    for (size_t k = 0; k < face.size() && k < normalFace.size(); ++k) {
      // Widened before multiplying, so that a large index cannot wrap round and pass the range
      // check below.
      const size_t ni = size_t{normalFace[k]} * 3;
      if (ni + 2 >= x.normals.size() || face[k] >= n) continue;
      // A vertex shared by faces with different normals keeps the one written last.
      AnimVertex& v = m.vertices[face[k]];
      v.nx = x.normals[ni];
      v.ny = x.normals[ni + 1];
      v.nz = x.normals[ni + 2];
    }
  }
  // The format must not announce normals the vertices do not have;
  // AnimAllocateHierarchy::CreateMeshContainer restores it once it has computed them.
  if (!m.hasNormals) m.fvf = D3DFVF_XYZ | D3DFVF_TEX(1);
  return m;
}

namespace anim_mesh_detail {

// Adjacency: for each edge of each face the face sharing it the other way round.
std::vector<DWORD> Adjacency(const AnimMeshData& mesh) {
  const size_t faces = mesh.FaceCount();
  std::vector<DWORD> out(faces * 3, 0xFFFFFFFFu);
  std::map<std::pair<uint32_t, uint32_t>, DWORD> edges;
  for (size_t f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) {
      // Edges are stored with their direction; if several faces run along the same edge the same
      // way, the last one is kept.
      edges[{mesh.indices[f * 3 + k], mesh.indices[f * 3 + (k + 1) % 3]}] = static_cast<DWORD>(f);
    }
  }
  for (size_t f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) {
      // Neighbours of equal winding cross their common edge in opposite directions. For triangles
      // 0, 1, 2 and 0, 2, 3, edge 2-0 of the first finds 0-2 of the second, so entry 2 is face 1
      // and entry 3 is face 0. Edges without a neighbour stay 0xFFFFFFFF.
      auto it = edges.find({mesh.indices[f * 3 + (k + 1) % 3], mesh.indices[f * 3 + k]});
      if (it != edges.end() && it->second != f) out[f * 3 + k] = it->second;
    }
  }
  return out;
}

// Builds one frame with its meshes and children through the allocator. The outcome is in result,
// not in the returned pointer: a frame that failed partway is still returned, so that the caller
// can link it and have it destroyed with the rest.
struct Builder {
  AllocateHierarchy* allocator;
  HRESULT result = D3D_OK;

  D3DXFRAME* Frame(const XFrame& x) {
    D3DXFRAME* frame = nullptr;
    result = allocator->CreateFrame(x.name.c_str(), &frame);
    if (Failed(result) || frame == nullptr) {
      // An allocator that claims success but delivers no frame counts as failed, so a null return
      // always comes with a failed result.
      if (!Failed(result)) result = E_FAIL;
      return nullptr;
    }
    frame->TransformationMatrix = AnimMatrixFromFloats(x.matrix);
    // Points at the link to fill next, so containers are chained in file order without a special
    // case for the first.
    D3DXMESHCONTAINER** tail = &frame->pMeshContainer;
    for (const XMesh& xm : x.meshes) {
      AnimMeshData mesh = MeshDataFromX(xm);
      std::vector<D3DXMATERIAL> materials;
      for (const XMaterial& xmat : xm.materials) {
        D3DXMATERIAL m{};
        m.MatD3D.Diffuse = {xmat.diffuse[0], xmat.diffuse[1], xmat.diffuse[2], xmat.diffuse[3]};
        m.MatD3D.Power = xmat.power;
        m.MatD3D.Specular = {xmat.specular[0], xmat.specular[1], xmat.specular[2], 1};
        m.MatD3D.Emissive = {xmat.emissive[0], xmat.emissive[1], xmat.emissive[2], 1};
        m.TextureFilename = xmat.texture;
        materials.push_back(std::move(m));
      }
      // As D3DX does, a mesh without materials gets one plain material.
      if (materials.empty()) {
        D3DXMATERIAL m{};
        m.MatD3D.Diffuse = {0.5f, 0.5f, 0.5f, 1};
        materials.push_back(m);
      }
      std::vector<SkinInfo::Bone> bones;
      for (const XSkinWeights& w : xm.skin) {
        bones.push_back({w.frame, AnimMatrixFromFloats(w.offset), w.vertices, w.weights});
      }
      // The mesh, materials, skin and adjacency handed to the allocator are locals of this loop
      // pass; a container has to copy what it wants to keep.
      SkinInfo skin(std::move(bones));
      const std::vector<DWORD> adjacency = Adjacency(mesh);
      D3DXMESHCONTAINER* container = nullptr;
      // A mesh the allocator refuses fails the load; what was made goes with the hierarchy.
      const HRESULT made = allocator->CreateMeshContainer(
          xm.name.c_str(), &mesh, materials.data(), static_cast<DWORD>(materials.size()),
          adjacency.data(), xm.skin.empty() ? nullptr : &skin, &container);
      if (Failed(made) || container == nullptr) {
        result = Failed(made) ? made : E_FAIL;
        return frame;
      }
      *tail = container;
      tail = &container->pNextMeshContainer;
    }
    D3DXFRAME** child = &frame->pFrameFirstChild;
    for (const XFrame& xc : x.children) {
      D3DXFRAME* c = Frame(xc);
      if (c == nullptr) break;
      *child = c;
      // The child is linked before its result is tested, so a partly built subtree can still be
      // reached for destruction.
      child = &c->pFrameSibling;
      if (Failed(result)) break;
    }
    return frame;
  }
};

// Hands the controller the address of each named frame's own matrix. Nameless frames are skipped,
// but their children are still visited.
void RegisterOutputs(AnimationController& controller, D3DXFRAME* frame) {
  for (; frame != nullptr; frame = frame->pFrameSibling) {
    if (!frame->Name.empty()) {
      controller.RegisterAnimationOutput(frame->Name, &frame->TransformationMatrix);
    }
    RegisterOutputs(controller, frame->pFrameFirstChild);
  }
}

}  // namespace anim_mesh_detail

// Gives back the reference held for each material's texture; slots are null where a material has
// none.
AnimMeshContainer::~AnimMeshContainer() {
  for (Texture* t : textures) {
    if (t != nullptr) t->Release();
  }
}

// Both matrices start as the identity, so a frame is usable before anything has been loaded or
// combined.
HRESULT AnimAllocateHierarchy::CreateFrame(const char* name, D3DXFRAME** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto* frame = new (std::nothrow) AnimFrame;
  if (frame == nullptr) return E_OUTOFMEMORY;
  frame->Name = name != nullptr ? name : "";
  frame->TransformationMatrix = AnimIdentity();
  frame->CombinedTransformationMatrix = AnimIdentity();
  *out = frame;
  return D3D_OK;
}

HRESULT AnimAllocateHierarchy::CreateMeshContainer(const char* name, const AnimMeshData* mesh,
                                                   const D3DXMATERIAL* materials,
                                                   DWORD materialCount, const DWORD* adjacency,
                                                   SkinInfo* skinInfo, D3DXMESHCONTAINER** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (mesh == nullptr || materials == nullptr || materialCount == 0) return E_FAIL;
  // Owned by the smart pointer until the end, so an exception on the way frees the half-filled
  // container.
  auto c = std::make_unique<AnimMeshContainer>();
  c->Name = name != nullptr ? name : "";
  c->loaded = *mesh;
  // A mesh without normals gets them, so that it lights like the others.
  if (!c->loaded.hasNormals) {
    c->loaded.ComputeNormals();
    c->loaded.fvf = kAnimVertexFvf;
  }
  c->fvf = c->loaded.fvf;
  // Normals and face order must be final before the skinned copy is made below, because that copy
  // shares this index order and attribute table.
  c->attributeTable = c->loaded.Optimize();
  c->MeshData = &c->loaded;
  c->Materials.assign(materials, materials + materialCount);
  c->textures.assign(materialCount, nullptr);
  for (DWORD i = 0; i < materialCount; ++i) {
    std::string& file = c->Materials[i].TextureFilename;
    if (file.empty()) continue;
    file = XFileNamePart(file);
    c->textures[i] = CreateTexture(file);
    // A texture that is not there leaves its material plain.
    if (c->textures[i] == nullptr) file.clear();
  }
  if (adjacency != nullptr) c->Adjacency.assign(adjacency, adjacency + mesh->FaceCount() * 3);
  if (skinInfo != nullptr) {
    // The caller's skin does not outlive the call when it comes from Builder, so the container
    // keeps its own copy and points at that.
    c->skin = std::make_unique<SkinInfo>(*skinInfo);
    c->pSkinInfo = c->skin.get();
    c->numBones = skinInfo->GetNumBones();
    for (DWORD b = 0; b < c->numBones; ++b)
      c->boneOffsets.push_back(*skinInfo->GetBoneOffsetMatrix(b));
    // The bone pointers stay null until SetupBoneMatrixPointers; until then SkinMeshContainer
    // answers false for a mesh with bones.
    c->boneCombined.assign(c->numBones, nullptr);
    c->boneMatrices.assign(c->numBones, AnimIdentity());
    c->skinned = c->loaded;
  }
  *out = c.release();
  return D3D_OK;
}

HRESULT AnimAllocateHierarchy::DestroyFrame(D3DXFRAME* frame) {
  delete frame;
  return D3D_OK;
}

HRESULT AnimAllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* container) {
  delete container;
  return D3D_OK;
}

// Combines each frame with its parent from the top down, siblings sharing the same parent matrix.
// All frames must be AnimFrame objects, as the cast is unchecked. Run it after AdvanceTime has
// changed the local matrices.
void UpdateFrameMatrices(D3DXFRAME* frame, const D3DMATRIX& parent) {
  for (; frame != nullptr; frame = frame->pFrameSibling) {
    auto* f = static_cast<AnimFrame*>(frame);
    f->CombinedTransformationMatrix = AnimMultiply(f->TransformationMatrix, parent);
    UpdateFrameMatrices(f->pFrameFirstChild, f->CombinedTransformationMatrix);
  }
}

namespace anim_mesh_detail {

void SetupBones(D3DXFRAME* root, D3DXFRAME* frame) {
  for (; frame != nullptr; frame = frame->pFrameSibling) {
    for (D3DXMESHCONTAINER* m = frame->pMeshContainer; m != nullptr; m = m->pNextMeshContainer) {
      auto* c = static_cast<AnimMeshContainer*>(m);
      c->frame = static_cast<AnimFrame*>(frame);
      if (c->pSkinInfo == nullptr) continue;
      for (DWORD b = 0; b < c->numBones; ++b) {
        // The search starts at the root each time, because a bone may sit anywhere in the tree and
        // not just below the mesh. A bone without a frame gets null, which later stops the
        // skinning of this mesh.
        auto* bone = static_cast<AnimFrame*>(D3DXFrameFind(root, c->pSkinInfo->GetBoneName(b)));
        c->boneCombined[b] = bone != nullptr ? &bone->CombinedTransformationMatrix : nullptr;
      }
    }
    SetupBones(root, frame->pFrameFirstChild);
  }
}

}  // namespace anim_mesh_detail

// Needed once after loading; the stored pointers stay good while the frames live, and the matrices
// behind them may change freely. Pass the real root, or bones outside the subtree are not found.
void SetupBoneMatrixPointers(D3DXFRAME* root) {
  anim_mesh_detail::SetupBones(root, root);
}

// Fills c.skinned from c.loaded for the current combined matrices. Starting from the loaded
// vertices each time keeps errors from building up over frames. False for a mesh without skin or
// with an unresolved bone, in which case the skinned vertices are not touched.
bool SkinMeshContainer(AnimMeshContainer& c) {
  if (c.pSkinInfo == nullptr) return false;
  for (DWORD b = 0; b < c.numBones; ++b) {
    if (c.boneCombined[b] == nullptr) return false;
    // The offset acts first, taking a vertex from mesh space into the bone's space; the combined
    // matrix then carries it to where the bone is now.
    c.boneMatrices[b] = AnimMultiply(c.boneOffsets[b], *c.boneCombined[b]);
  }
  return Succeeded(c.pSkinInfo->UpdateSkinnedMesh(
      c.boneMatrices.data(), c.boneMatrices.size(), c.loaded.vertices.data(),
      c.skinned.vertices.data(), c.loaded.vertices.size()));
}

// Creates the whole tree or nothing: root and controller are cleared first and set only on
// success. Data without animation sets still loads, with the controller left null.
HRESULT D3DXLoadMeshHierarchyFromXData(const XFileData& data, DWORD, Device*,
                                       AllocateHierarchy* allocator, D3DXFRAME** root,
                                       AnimationController** controller) {
  if (allocator == nullptr || root == nullptr) return D3DERR_INVALIDCALL;
  *root = nullptr;
  if (controller != nullptr) *controller = nullptr;
  if (data.frames.empty()) return E_FAIL;
  anim_mesh_detail::Builder builder{allocator};
  D3DXFRAME* first = nullptr;
  D3DXFRAME** tail = &first;
  for (const XFrame& x : data.frames) {
    D3DXFRAME* f = builder.Frame(x);
    if (f == nullptr) break;
    *tail = f;
    // Several top-level frames become siblings of the first, so root stands for the whole chain.
    tail = &f->pFrameSibling;
    if (Failed(builder.result)) break;
  }
  if (Failed(builder.result)) {
    // Frees everything linked so far, including the frame in which the failure occurred; a null
    // first is fine.
    D3DXFrameDestroy(first, allocator);
    return builder.result;
  }
  *root = first;
  if (controller != nullptr && !data.sets.empty()) {
    std::vector<std::shared_ptr<AnimationSet>> sets;
    for (const XAnimationSet& s : data.sets) {
      sets.push_back(std::make_shared<AnimationSet>(s, data.ticksPerSecond));
    }
    // Goes to the caller as a raw pointer, together with the duty to delete it.
    auto* c = new AnimationController(std::move(sets));
    anim_mesh_detail::RegisterOutputs(*c, first);
    *controller = c;
  }
  return D3D_OK;
}

HRESULT D3DXLoadMeshHierarchyFromXA(const char* path, DWORD options, Device* device,
                                    AllocateHierarchy* allocator, void*, D3DXFRAME** root,
                                    AnimationController** controller) {
  if (path == nullptr) return D3DERR_INVALIDCALL;
  XFileData data;
  if (!LoadXFile(path, data)) return E_FAIL;
  return D3DXLoadMeshHierarchyFromXData(data, options, device, allocator, root, controller);
}

// Releases the given frame together with its later siblings and everything below them, children
// before their parent. Because siblings are included, a frame inside a tree should be unlinked
// before it is passed here.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, AllocateHierarchy* allocator) {
  if (allocator == nullptr) return D3DERR_INVALIDCALL;
  while (root != nullptr) {
    // Read before the frame is destroyed, as the link goes with it; the container loop does the
    // same.
    D3DXFRAME* next = root->pFrameSibling;
    D3DXFrameDestroy(root->pFrameFirstChild, allocator);
    D3DXMESHCONTAINER* c = root->pMeshContainer;
    while (c != nullptr) {
      D3DXMESHCONTAINER* nextContainer = c->pNextMeshContainer;
      allocator->DestroyMeshContainer(c);
      c = nextContainer;
    }
    allocator->DestroyFrame(root);
    root = next;
  }
  return D3D_OK;
}

// Searches depth first, a frame's children before its next sibling, and returns the first exact
// match. With duplicate names, the one met earlier in that order wins.
D3DXFRAME* D3DXFrameFind(D3DXFRAME* root, const char* name) {
  if (name == nullptr) return nullptr;
  for (; root != nullptr; root = root->pFrameSibling) {
    if (root->Name == name) return root;
    if (D3DXFRAME* f = D3DXFrameFind(root->pFrameFirstChild, name)) return f;
  }
  return nullptr;
}

}  // namespace gfx
