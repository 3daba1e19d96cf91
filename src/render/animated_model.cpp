/*
 * Keeps a list of animated models, loads each from the data tree and draws it posed by the rudder
 * value. AddAnimatedModel gives a name its index and creates the model at once when there is a
 * device; otherwise CreateAllAnimatedModels does so later. Loading attaches the file's animation
 * controller to the entry's control. At each draw the control turns the rudder value into a
 * position on track 0, the frame matrices are updated with the placement, and the frame tree is
 * walked to draw the meshes.
 */
#include "render/animated_model.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "core/debug_phrases.h"
#include "platform/os/paths.h"
#include "render/state_cache.h"
#include "render/texture_loading.h"

namespace animated_models {

// Shared by all models and read at each draw. A value outside the range set in CreateEntry is
// ignored, so the last pose stays.
int32_t g_rudderValue = 0;

namespace {

struct ModelList {
  // Held by pointer, because each model keeps the address of its entry's control, which must not
  // move when the vector grows.
  std::vector<std::unique_ptr<AnimatedModelEntry>> entries;
  int drawRequests = 0;
};

ModelList& Models() {
  // Never deleted, so no model is released by static destruction at exit; DestroyAll is what frees
  // them.
  static ModelList* list = new ModelList;
  return *list;
}

constexpr double kModelPi = 3.14159265358979323846;
constexpr int kSearchDepth = 16;

// Looks through the files of a folder before going into its subfolders, so a match nearer the top
// of a branch wins over one below it. The name is compared without regard to case.
bool SearchFolder(const std::filesystem::path& folder, const std::string& name, int depth,
                  std::string& found) {
  if (depth > kSearchDepth) return false;
  std::error_code ec;
  std::vector<std::filesystem::directory_entry> entries;
  // The error code keeps an unreadable folder from throwing; whatever was listed by then is still
  // searched.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    entries.push_back(*it);
  }
  // Sorted, so that every machine finds the same file first.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path() < b.path(); });
  for (const auto& e : entries) {
    const std::string path = e.path().string();
    if (path.size() >= KAV_AnimatedModel::kPathMax) continue;
    if (e.is_regular_file(ec) && strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) {
      found = path;
      return true;
    }
  }
  for (const auto& e : entries) {
    const std::string leaf = e.path().filename().string();
    // Links are not followed, so a link back to a parent folder cannot send the search round in
    // circles.
    if (leaf.empty() || leaf[0] == '.' || e.is_symlink(ec) || !e.is_directory(ec)) continue;
    if (e.path().string().size() >= KAV_AnimatedModel::kPathMax) continue;
    if (SearchFolder(e.path(), name, depth + 1, found)) return true;
  }
  return false;
}

// An absolute path, or one with a ".." part.
bool LeavesDataTree(const std::string& name) {
  // The name must not be empty here; FindModelFile has checked that.
  if (name.front() == '/') return true;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("\\/", start);
    const std::string_view part =
        std::string_view(name).substr(start, end == std::string::npos ? end : end - start);
    // Whole parts are compared: "maps\..\x" is caught, while "a..b\x" is an ordinary name.
    if (part == "..") return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

void CreateEntry(AnimatedModelEntry& entry, gfx::Device* device) {
  // Set before loading, so CreateAllAnimatedModels does not try a file again that failed to load.
  entry.created = 1;
  entry.model = std::make_unique<KAV_AnimatedModel>();
  entry.model->Load(device, entry.name.c_str(), &entry.control);
  // The set comes before the range, since the track position can only be worked out from a
  // selected set's period.
  entry.control.SelectAnimationSet(0);
  entry.control.SetRange(-122, 122);
  // Uses 39% of the period starting at 28%: rudder -122 lands at 28%, 0 at 28 + 39 x 122 / 244 =
  // 47.5%, and 122 at 67%. The track itself moves at the next SetValue.
  entry.control.SetWindow(39, 28);
}

}  // namespace

int Count() {
  return static_cast<int>(Models().entries.size());
}

AnimatedModelEntry* Entry(int index) {
  auto& e = Models().entries;
  return index >= 0 && index < static_cast<int>(e.size()) ? e[static_cast<size_t>(index)].get()
                                                          : nullptr;
}

// Puts a half turn about the y axis and a scaling by 3 in front of the world matrix: the model
// point (1, 2, 4) becomes about (-3, 6, -12) before world applies.
gfx::D3DMATRIX Placement(const gfx::D3DMATRIX& world) {
  gfx::D3DMATRIX turn = gfx::AnimIdentity();
  const float c = static_cast<float>(std::cos(kModelPi)),
              s = static_cast<float>(std::sin(kModelPi));
  turn.m[0][0] = 3 * c;
  turn.m[0][2] = -3 * s;
  turn.m[1][1] = 3;
  turn.m[2][0] = 3 * s;
  turn.m[2][2] = 3 * c;
  return gfx::AnimMultiply(turn, world);
}

std::string FindModelFile(const std::string& name) {
  if (name.empty() || name.size() >= KAV_AnimatedModel::kPathMax) return {};
  // A name with a backslash is a path from the data root; one without is searched for through the
  // whole tree.
  if (name.find('\\') != std::string::npos) {
    // The names come from the object-add files: a path stays inside the data tree.
    if (animated_models::LeavesDataTree(name)) return {};
    const std::string path = platform::os::ResolveDataPath(name);
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? path : std::string();
  }
  const std::string root = platform::os::DataRoot();
  std::string found;
  SearchFolder(root.empty() ? std::filesystem::path(".") : std::filesystem::path(root), name, 0,
               found);
  return found;
}

void DestroyAll() {
  Models().entries.clear();
  // The count starts over too, so the first draws after a reload are skipped again.
  Models().drawRequests = 0;
}

void ResetForTests() {
  DestroyAll();
  g_rudderValue = 0;
}

}  // namespace animated_models

// ---- the controller holder and its control ----

void KAV_AC::AddTime(float seconds) {
  time += seconds;
  if (controller != nullptr) controller->AdvanceTime(seconds);
}

void KAV_AC::Attach(std::shared_ptr<gfx::AnimationController> c) {
  controller = std::move(c);
  time = 0;
  callbackSets.clear();
  // A null controller leaves the holder empty, with its time at 0 and no callback sets.
  if (controller == nullptr) return;
  controller->ResetTime();
  for (uint32_t i = 0; i < controller->GetNumAnimationSets(); ++i) {
    callbackSets.emplace_back();
    callbackSets.back().set = controller->GetAnimationSet(i);
  }
  for (uint32_t t = 0; t < controller->GetMaxNumTracks(); ++t) {
    // No track plays after attaching; SelectAnimationSet switches track 0 on.
    controller->SetTrackEnable(t, false);
    controller->SetTrackPosition(t, 0);
    controller->SetTrackPriority(t, gfx::D3DXPRIORITY_LOW);
    controller->SetTrackSpeed(t, 1);
    controller->SetTrackWeight(t, 1);
  }
}

// Works on track 0 alone. A bad index changes nothing, but a set that cannot be put on the track
// leaves it off with no set selected, and UpdateTrackPosition then does nothing.
bool KAV_AC_Control::SelectAnimationSet(uint32_t index) {
  if (controller == nullptr || index >= controller->GetNumAnimationSets()) return false;
  controller->UnkeyAllTrackEvents(0);
  controller->SetTrackEnable(0, false);
  controller->SetTrackWeight(0, 1);
  controller->SetTrackPriority(0, gfx::D3DXPRIORITY_LOW);
  animationSet.reset();
  std::shared_ptr<gfx::AnimationSet> set = controller->GetAnimationSet(index);
  if (set == nullptr || gfx::Failed(controller->SetTrackAnimationSet(0, set))) return false;
  animationSet = std::move(set);
  controller->SetTrackEnable(0, true);
  return true;
}

void KAV_AC_Control::SetRange(float lo, float hi) {
  // Equal bounds would divide by zero in UpdateTrackPosition; the negated test turns away NaN as
  // well.
  if (!(lo < hi)) return;
  minimum = lo;
  maximum = hi;
  value = (lo + hi) / 2;
  UpdateTrackPosition();
}

void KAV_AC_Control::SetValue(float v) {
  // A value out of range is dropped, not clamped, and so is NaN.
  if (!(minimum <= v && v <= maximum)) return;
  value = v;
  UpdateTrackPosition();
}

void KAV_AC_Control::SetWindow(float rangePercent, float offsetPercent) {
  rangeFraction = rangePercent / 100;
  offsetFraction = offsetPercent / 100;
}

void KAV_AC_Control::UpdateTrackPosition() {
  if (controller == nullptr || animationSet == nullptr) return;
  const double period = animationSet->GetPeriod();
  // A fraction of 0 or less, or of 1 or more, means the whole period.
  const double span = rangeFraction > 0 && rangeFraction < 1 ? period * rangeFraction : period;
  double position =
      period * offsetFraction + span * (value - minimum) / static_cast<double>(maximum - minimum);
  if (position < 0) position = 0;
  // Keeps a position at the very end from reaching the period, where a looping set is back at its
  // start: 2 s of a 2 s period becomes 1.98 s.
  if (position >= period) position *= 0.99;
  controller->SetTrackPosition(0, position);
  // Advancing by 0 applies the new position without letting time pass.
  controller->AdvanceTime(0);
}

// ---- the allocator ----

gfx::HRESULT KAV_AllocateHierarchy::CreateMeshContainer(
    const char* meshName, const gfx::AnimMeshData* mesh, const gfx::D3DXMATERIAL* materials,
    gfx::DWORD materialCount, const gfx::DWORD* adjacency, gfx::SkinInfo* skinInfo,
    gfx::D3DXMESHCONTAINER** out) {
  // Cleared before the first return, so a failed call leaves no old pointer with the caller.
  if (out != nullptr) *out = nullptr;
  if (device == nullptr) return gfx::E_FAIL;
  return AnimAllocateHierarchy::CreateMeshContainer(meshName, mesh, materials, materialCount,
                                                    adjacency, skinInfo, out);
}

gfx::Texture* KAV_AllocateHierarchy::CreateTexture(const std::string& fileName) {
  const std::string path = animated_models::FindModelFile(fileName);
  if (path.empty() || device == nullptr) return nullptr;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // A file that could not be opened also reads as no bytes, so this covers both cases.
  if (bytes.empty()) return nullptr;
  gfx::Texture* texture = nullptr;
  if (gfx::Failed(render::CreateTextureFromFileInMemory(device, bytes.data(), bytes.size(),
                                                        &texture, fileName.c_str()))) {
    return nullptr;
  }
  return texture;
}

// ---- the model ----

KAV_AnimatedModel::~KAV_AnimatedModel() {
  // The frames go back through the allocator that made them, which still exists here because
  // members are destroyed after this body.
  if (frameRoot != nullptr && allocator != nullptr)
    gfx::D3DXFrameDestroy(frameRoot, allocator.get());
}

int KAV_AnimatedModel::Load(gfx::Device* d, const char* file, KAV_AC* c) {
  if (d == nullptr || file == nullptr || c == nullptr) return -1;
  // Reads at most kPathMax characters; a name that fills them all is refused as too long.
  const std::string given(file, strnlen(file, kPathMax));
  if (given.size() >= kPathMax || given.empty()) return -1;
  const size_t slash = given.rfind('\\');
  fileName = slash == std::string::npos ? given : given.substr(slash + 1);
  filePath = animated_models::FindModelFile(given);
  if (filePath.empty()) return -1;
  allocator = std::make_unique<KAV_AllocateHierarchy>(d);
  gfx::AnimationController* raw = nullptr;
  if (gfx::Failed(gfx::D3DXLoadMeshHierarchyFromXA(filePath.c_str(), gfx::D3DXMESH_MANAGED, d,
                                                   allocator.get(), nullptr, &frameRoot, &raw))) {
    // Left null so that the destructor has no frame tree to destroy.
    frameRoot = nullptr;
    return -1;
  }
  // The model shares ownership of the controller with the control it is attached to.
  animationController.reset(raw);
  gfx::SetupBoneMatrixPointers(frameRoot);
  // Without a controller the model still loads and draws, but the control has nothing to move.
  if (animationController != nullptr) {
    for (uint32_t t = 0; t < animationController->GetMaxNumTracks(); ++t) {
      animationController->SetTrackSpeed(t, 1);
      animationController->SetTrackPriority(t, gfx::D3DXPRIORITY_LOW);
    }
    c->Attach(animationController);
  }
  device = d;
  control = c;
  loaded = 1;
  return 0;
}

void KAV_AnimatedModel::Draw(const gfx::D3DMATRIX& placement) {
  if (!loaded || device == nullptr) return;
  const gfx::D3DMATRIX identity = gfx::AnimIdentity();
  device->SetTransform(gfx::D3DTS_WORLD, &identity);
  // The placement enters at the root and reaches each frame's combined matrix, so DrawFrame needs
  // no placement of its own.
  gfx::UpdateFrameMatrices(frameRoot, placement);
  DrawFrame(frameRoot);
}

// Siblings are taken in a loop and children by recursion, so the call depth follows the depth of
// the tree.
void KAV_AnimatedModel::DrawFrame(gfx::D3DXFRAME* frame) {
  for (; frame != nullptr; frame = frame->pFrameSibling) {
    for (gfx::D3DXMESHCONTAINER* m = frame->pMeshContainer; m != nullptr;
         m = m->pNextMeshContainer) {
      DrawContainer(*static_cast<gfx::AnimMeshContainer*>(m));
    }
    DrawFrame(frame->pFrameFirstChild);
  }
}

namespace {

gfx::D3DMATERIAL9 DefaultModelMaterial() {
  gfx::D3DMATERIAL9 m{};
  m.Diffuse = {0.5f, 0.5f, 0.5f, 1};
  return m;
}

void DrawModelSubset(gfx::Device* device, const gfx::AnimMeshData& mesh,
                     const gfx::D3DXATTRIBUTERANGE& r) {
  // The sum is made in size_t so that it cannot wrap in 32 bits; a range reaching past the mesh is
  // not drawn.
  if (r.FaceCount == 0 || size_t{r.FaceStart} + r.FaceCount > mesh.FaceCount()) return;
  // Three indices make a face, so a range with FaceStart 10 begins at index 30. The vertices are
  // passed whole.
  device->DrawIndexedPrimitiveUP(gfx::D3DPT_TRIANGLELIST, 0,
                                 static_cast<gfx::UINT>(mesh.vertices.size()), r.FaceCount,
                                 &mesh.indices[size_t{r.FaceStart} * 3], gfx::D3DFMT_INDEX32,
                                 mesh.vertices.data(), sizeof(gfx::AnimVertex));
}

}  // namespace

void KAV_AnimatedModel::DrawContainer(gfx::AnimMeshContainer& c) {
  device->SetFVF(c.fvf);
  auto materialOf = [&](gfx::DWORD attribute) {
    return attribute < c.Materials.size() ? c.Materials[attribute].MatD3D : DefaultModelMaterial();
  };
  auto textureOf = [&](gfx::DWORD attribute) -> gfx::Texture* {
    return attribute < c.textures.size() ? c.textures[attribute] : nullptr;
  };
  if (c.pSkinInfo != nullptr) {
    // A bone without its frame ends this container.
    if (!gfx::SkinMeshContainer(c)) return;
    // Skinning has already taken the vertices through the placed bone frames, so a world matrix
    // here would move them twice.
    const gfx::D3DMATRIX identity = gfx::AnimIdentity();
    device->SetTransform(gfx::D3DTS_WORLD, &identity);
    for (const gfx::D3DXATTRIBUTERANGE& r : c.attributeTable) {
      const gfx::D3DMATERIAL9 material = materialOf(r.AttribId);
      device->SetMaterial(&material);
      device->SetTexture(0, textureOf(r.AttribId));
      DrawModelSubset(device, c.skinned, r);
    }
    return;
  }
  device->SetTransform(gfx::D3DTS_WORLD, &c.frame->CombinedTransformationMatrix);
  // Goes by material, so a range whose attribute has no material is not drawn here; the skinned
  // branch draws such a range in the default grey.
  for (gfx::DWORD i = 0; i < c.Materials.size(); ++i) {
    const gfx::D3DMATERIAL9 material = materialOf(i);
    device->SetMaterial(&material);
    device->SetTexture(0, textureOf(i));
    for (const gfx::D3DXATTRIBUTERANGE& r : c.attributeTable) {
      if (r.AttribId == i) DrawModelSubset(device, c.loaded, r);
    }
  }
}

// ---- the list ----

int AddAnimatedModel(const char* fileName, gfx::Device* device) {
  if (fileName == nullptr || fileName[0] == '\0') return -1;
  auto& list = animated_models::Models();
  for (size_t i = 0; i < list.entries.size(); ++i) {
    // The same name in another letter case gives the same index, so both users share one model and
    // one control. This comes before the limit check, so a known name is still found in a full
    // list.
    if (strcasecmp(list.entries[i]->name.c_str(), fileName) == 0) return static_cast<int>(i);
  }
  if (list.entries.size() >= static_cast<size_t>(animated_models::kMaxModels)) return -1;
  auto entry = std::make_unique<AnimatedModelEntry>();
  entry->name = fileName;
  list.entries.push_back(std::move(entry));
  if (device != nullptr) animated_models::CreateEntry(*list.entries.back(), device);
  return static_cast<int>(list.entries.size() - 1);
}

void CreateAllAnimatedModels(gfx::Device* device) {
  auto& list = animated_models::Models();
  // Counts down from the last entry: with three entries i runs 2, 1, 0.
  for (size_t i = list.entries.size(); i-- > 0;) {
    if (!list.entries[i]->created) animated_models::CreateEntry(*list.entries[i], device);
  }
}

void DrawAnimatedModel(int index, gfx::Device* device, const gfx::D3DMATRIX* world) {
  auto& list = animated_models::Models();
  // Counts requests for all models together, those with a bad index included.
  if (++list.drawRequests <= animated_models::kSkippedDraws) return;
  AnimatedModelEntry* entry = animated_models::Entry(index);
  if (entry == nullptr || entry->model == nullptr || device == nullptr || world == nullptr) return;
  // Each draw places its own model: a placement kept from the first draw would put every model
  // where the first one stood.
  const gfx::D3DMATRIX placement = animated_models::Placement(*world);
  ApplyStateBlockCached(3);
  // Set after the state block, so depth test and depth writes are on whatever the block holds.
  device->SetRenderState(gfx::D3DRS_ZENABLE, 1);
  device->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
  const int32_t rudder = animated_models::g_rudderValue;
  if (rudder != 0) DebugOutputText("rudder value = %d\n", static_cast<int>(rudder));
  // Poses the frames before Draw reads them.
  entry->control.SetValue(static_cast<float>(rudder));
  entry->model->Draw(placement);
  // The model set transforms, material, texture and vertex format behind the cache's back.
  InitStateCache();
}
