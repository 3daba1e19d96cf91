#pragma once
// Animated characters from ".x" files: frame hierarchies with skinned meshes, posed by one
// control value. The object-add loader names a model (AddAnimatedModel), the 3D library creates
// the models once a device exists (CreateAllAnimatedModels), and the frame drawer draws an entry
// by index (DrawAnimatedModel). The animation is not played over time: the rudder value that the
// 3D engine publishes each frame picks a position inside the model's first animation set.
//
// Draw thread only; entries may be added without a device while the object adds load, before
// drawing starts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/anim_controller.h"
#include "platform/gfx/anim_mesh.h"
#include "platform/gfx/d3d9_device.h"

// The animation-controller holder: the controller (shared with its model), the accumulated time
// and the callback storage of each set.
class KAV_AC {
 public:
  static constexpr int kMaxCallbackKeys = 30;
  struct CallbackKey {
    double position = 0;
    void* data = nullptr;
  };
  struct CallbackSet {
    CallbackKey keys[kMaxCallbackKeys];
    int count = 0;
    std::shared_ptr<gfx::AnimationSet> set;
  };

  virtual ~KAV_AC() = default;
  // Adds to the accumulated time and moves the controller on by it.
  virtual void AddTime(float seconds);

  // Keeps the controller, resets its time, fetches every set, and readies every track (disabled,
  // position 0, low priority, speed 1, weight 1).
  void Attach(std::shared_ptr<gfx::AnimationController> controller);

  std::shared_ptr<gfx::AnimationController> controller;
  float time = 0;
  int32_t callbackUser = 0;
  std::vector<CallbackSet> callbackSets;
};

// The mapping of one control value onto a position inside the selected set.
class KAV_AC_Control : public KAV_AC {
 public:
  bool SelectAnimationSet(uint32_t index);
  // Only when minimum < maximum; the value moves to the middle.
  void SetRange(float minimum, float maximum);
  // Only inside the range.
  void SetValue(float value);
  // Percentages of the period: the span the range covers and where it starts.
  void SetWindow(float rangePercent, float offsetPercent);
  void UpdateTrackPosition();

  float minimum = -100;
  float maximum = 100;
  float value = 0;
  float rangeFraction = 1;
  float offsetFraction = 0;
  std::shared_ptr<gfx::AnimationSet> animationSet;
};

// Makes the hierarchy's frames and containers for a device; textures are searched for by file
// name as the model files are.
class KAV_AllocateHierarchy : public gfx::AnimAllocateHierarchy {
 public:
  explicit KAV_AllocateHierarchy(gfx::Device* d) : device(d) {}
  gfx::HRESULT CreateMeshContainer(const char* name, const gfx::AnimMeshData* mesh,
                                   const gfx::D3DXMATERIAL* materials, gfx::DWORD materialCount,
                                   const gfx::DWORD* adjacency, gfx::SkinInfo* skinInfo,
                                   gfx::D3DXMESHCONTAINER** out) override;

  gfx::Device* device;

 protected:
  gfx::Texture* CreateTexture(const std::string& fileName) override;
};

class KAV_AnimatedModel {
 public:
  static constexpr size_t kPathMax = 260;

  KAV_AnimatedModel() = default;
  KAV_AnimatedModel(const KAV_AnimatedModel&) = delete;
  KAV_AnimatedModel& operator=(const KAV_AnimatedModel&) = delete;
  virtual ~KAV_AnimatedModel();

  // 0 when loaded, -1 when not (the model then draws nothing).
  int Load(gfx::Device* device, const char* fileName, KAV_AC* control);
  // Poses the hierarchy under the placement and draws every mesh container.
  void Draw(const gfx::D3DMATRIX& placement);

  gfx::Device* device = nullptr;
  uint8_t loaded = 0;
  gfx::D3DXFRAME* frameRoot = nullptr;
  std::unique_ptr<KAV_AllocateHierarchy> allocator;
  std::shared_ptr<gfx::AnimationController> animationController;
  KAV_AC* control = nullptr;
  std::string fileName;  // without folder
  std::string filePath;  // the path loaded
  std::string name;

 private:
  void DrawFrame(gfx::D3DXFRAME* frame);
  void DrawContainer(gfx::AnimMeshContainer& container);
};

struct AnimatedModelEntry {
  std::unique_ptr<KAV_AnimatedModel> model;
  KAV_AC_Control control;
  std::string name;  // a copy: the caller's text need not outlive the list
  uint8_t created = 0;
};

// The entry of that file name (case ignored), appended when new; with a device the new model is
// created at once. -1 when the list is full or the name empty.
int AddAnimatedModel(const char* fileName, gfx::Device* device);
// Creates every entry never created, last to first.
void CreateAllAnimatedModels(gfx::Device* device);
// Draws entry `index` placed by the world matrix (the frame drawer's object matrix).
void DrawAnimatedModel(int index, gfx::Device* device, const gfx::D3DMATRIX* world);

namespace animated_models {

inline constexpr int kMaxModels = 1024;
// The first draw requests of a run draw nothing.
inline constexpr int kSkippedDraws = 19;

// The rudder deflection of the player's aircraft (signed byte), written by the 3D engine every
// frame and read by every draw.
extern int32_t g_rudderValue;

int Count();
AnimatedModelEntry* Entry(int index);
// The placement of a draw: scale 3, half a turn about y, then the world matrix.
gfx::D3DMATRIX Placement(const gfx::D3DMATRIX& world);
// The path of a file name: with a '\' the name itself (resolved in the data tree); otherwise
// the first file of that name (case ignored) in the current folder and its subfolders, depth
// first, folders beginning with '.' skipped. Empty when not found.
std::string FindModelFile(const std::string& name);
// Destroys every entry and restarts the draw count (exit and tests).
void DestroyAll();
void ResetForTests();

}  // namespace animated_models
