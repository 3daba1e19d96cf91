#pragma once
// Animation sets and the controller that plays them in the manner of D3DX: a set holds the keys
// of its frames (rotation, scale, position or whole matrices) and a period; the controller's
// tracks each play one set at a position, speed and weight, and advancing the controller writes
// the blended pose into the frames' transformation matrices. Keys are sampled linearly,
// rotations by spherical interpolation.

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/d3d9_device.h"
#include "platform/gfx/x_file.h"

namespace gfx {

struct AnimQuaternion {
  float x, y, z, w;
};
AnimQuaternion AnimSlerp(const AnimQuaternion& a, const AnimQuaternion& b, float t);
// The rotation matrix of a unit quaternion (row vectors).
D3DMATRIX AnimRotationMatrix(const AnimQuaternion& q);

class AnimationSet {
 public:
  AnimationSet(const XAnimationSet& set, uint32_t ticksPerSecond);

  const char* GetName() const { return name_.c_str(); }
  // Seconds: the last key's time over the ticks per second.
  double GetPeriod() const { return period_; }
  uint32_t GetNumAnimations() const { return static_cast<uint32_t>(animations_.size()); }
  const char* GetAnimationName(uint32_t i) const;
  // The pose of animation i at a position in seconds inside the period (wrapped into it).
  // False for an index past the list.
  bool Sample(uint32_t i, double position, D3DMATRIX& out) const;

 private:
  std::string name_;
  uint32_t ticksPerSecond_;
  double period_ = 0;
  std::vector<XAnimation> animations_;
};

enum D3DXPRIORITY_TYPE { D3DXPRIORITY_LOW = 0, D3DXPRIORITY_HIGH = 1 };

struct D3DXTRACK_DESC {
  D3DXPRIORITY_TYPE Priority = D3DXPRIORITY_LOW;
  float Weight = 1;
  float Speed = 1;
  double Position = 0;
  bool Enable = false;
};

class AnimationController {
 public:
  static constexpr uint32_t kMaxTracks = 2;

  explicit AnimationController(std::vector<std::shared_ptr<AnimationSet>> sets);

  // The frame matrix a set's animation of this name writes to.
  void RegisterAnimationOutput(const std::string& name, D3DMATRIX* matrix);

  uint32_t GetMaxNumTracks() const { return kMaxTracks; }
  uint32_t GetNumAnimationSets() const { return static_cast<uint32_t>(sets_.size()); }
  // Null past the list.
  std::shared_ptr<AnimationSet> GetAnimationSet(uint32_t index) const;

  HRESULT SetTrackAnimationSet(uint32_t track, std::shared_ptr<AnimationSet> set);
  std::shared_ptr<AnimationSet> GetTrackAnimationSet(uint32_t track) const;
  HRESULT SetTrackEnable(uint32_t track, bool enable);
  HRESULT SetTrackPosition(uint32_t track, double position);
  HRESULT SetTrackSpeed(uint32_t track, float speed);
  HRESULT SetTrackPriority(uint32_t track, D3DXPRIORITY_TYPE priority);
  HRESULT SetTrackWeight(uint32_t track, float weight);
  HRESULT GetTrackDesc(uint32_t track, D3DXTRACK_DESC* desc) const;
  // No event is ever keyed: nothing to remove.
  HRESULT UnkeyAllTrackEvents(uint32_t track);
  HRESULT ResetTime();
  double GetTime() const { return time_; }
  // Moves the enabled tracks on by seconds x their speed, then writes the blended pose of every
  // animated frame.
  HRESULT AdvanceTime(double seconds);

 private:
  struct Track {
    D3DXTRACK_DESC desc;
    std::shared_ptr<AnimationSet> set;
  };
  std::vector<std::shared_ptr<AnimationSet>> sets_;
  std::vector<std::pair<std::string, D3DMATRIX*>> outputs_;
  Track tracks_[kMaxTracks];
  double time_ = 0;
};

}  // namespace gfx
