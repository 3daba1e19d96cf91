/*
 * Samples keyframe animations and blends them into frame matrices. An AnimationSet turns a
 * position in seconds into ticks, finds the keys around it for each key list and composes one
 * matrix per animation. The AnimationController moves its tracks along and, for each registered
 * output, averages by weight the matrices of the animations with that name. Outputs are raw
 * pointers to matrices held elsewhere, so those must stay alive for as long as AdvanceTime is
 * called.
 */
#include "platform/gfx/anim_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/anim_mesh.h"

namespace gfx {

AnimQuaternion AnimSlerp(const AnimQuaternion& a, const AnimQuaternion& b, float t) {
  AnimQuaternion e = b;
  float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // The shorter way round.
  if (cosine < 0) {
    // A quaternion and its negative are the same rotation, so flipping b changes the path taken
    // but not the end reached.
    cosine = -cosine;
    e = {-b.x, -b.y, -b.z, -b.w};
  }
  float s0 = 1 - t, s1 = t;
  // For nearly equal rotations the sine approaches 0 and the division would lose its meaning, so
  // the linear shares set above are kept. Otherwise, at a cosine of 0.5 (60 degrees) and t = 0.5,
  // both shares are sin 30 / sin 60, about 0.577.
  if (cosine < 0.9999f) {
    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    s0 = std::sin((1 - t) * angle) / sine;
    s1 = std::sin(t * angle) / sine;
  }
  AnimQuaternion r{s0 * a.x + s1 * e.x, s0 * a.y + s1 * e.y, s0 * a.z + s1 * e.z,
                   s0 * a.w + s1 * e.w};
  const float l = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  // Takes out the length error of the linear case and of rounding; a zero result is left as it is
  // rather than divided by 0.
  if (l > 0) r = {r.x / l, r.y / l, r.z / l, r.w / l};
  return r;
}

// Needs a unit quaternion, or the result also scales. A quarter turn about z, (0, 0, 0.7071,
// 0.7071), gives a first row of about (0, 1, 0), so the row vector (1, 0, 0) turns into (0, 1, 0).
D3DMATRIX AnimRotationMatrix(const AnimQuaternion& q) {
  D3DMATRIX m = AnimIdentity();
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  m.m[0][0] = 1 - 2 * (y * y + z * z);
  m.m[0][1] = 2 * (x * y + z * w);
  m.m[0][2] = 2 * (x * z - y * w);
  m.m[1][0] = 2 * (x * y - z * w);
  m.m[1][1] = 1 - 2 * (x * x + z * z);
  m.m[1][2] = 2 * (y * z + x * w);
  m.m[2][0] = 2 * (x * z + y * w);
  m.m[2][1] = 2 * (y * z - x * w);
  m.m[2][2] = 1 - 2 * (x * x + y * y);
  return m;
}

namespace anim_controller_detail {

// The pose parts of one animation at a tick: each part only where the animation has its keys.
struct Pose {
  bool hasMatrix = false, hasRotation = false, hasScale = false, hasPosition = false;
  float matrix[16] = {};
  AnimQuaternion rotation{0, 0, 0, 1};
  float scale[3] = {1, 1, 1};
  float position[3] = {0, 0, 0};

  D3DMATRIX Matrix() const {
    // Whole-matrix keys win over the separate parts, whatever order the lists came in.
    if (hasMatrix) return AnimMatrixFromFloats(matrix);
    D3DMATRIX s = AnimIdentity();
    for (int i = 0; i < 3; ++i) s.m[i][i] = scale[i];
    // With row vectors the left factor acts first: scale, then rotation, and the position goes
    // into the last row, where neither affects it.
    D3DMATRIX m = AnimMultiply(s, AnimRotationMatrix(rotation));
    for (int i = 0; i < 3; ++i) m.m[3][i] = position[i];
    return m;
  }
};

// The two keys around a tick and the share of the second.
bool Bracket(const std::vector<XKey>& keys, double tick, size_t& a, size_t& b, float& t) {
  if (keys.empty()) return false;
  a = b = 0;
  t = 0;
  // Outside the keyed range the nearest end key holds, with both indices equal and a share of 0,
  // so nothing is extrapolated.
  if (tick <= keys.front().time) return true;
  if (tick >= keys.back().time) {
    a = b = keys.size() - 1;
    return true;
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    // Expects times in ascending order. Keys at 0, 100 and 200 with tick 150 give a = 1, b = 2 and
    // a share of 0.5. Of two keys with the same time, the later one applies from that tick on.
    if (tick < keys[i].time) {
      a = i - 1;
      b = i;
      const double span = static_cast<double>(keys[b].time) - keys[a].time;
      t = span > 0 ? static_cast<float>((tick - keys[a].time) / span) : 0.0f;
      return true;
    }
  }
  return true;
}

// Parts without usable keys keep Pose's defaults, which amount to the identity. If two lists have
// the same type, the later one overwrites the earlier.
Pose SamplePose(const XAnimation& animation, double tick) {
  Pose p;
  for (const XKeyList& list : animation.keyLists) {
    size_t a = 0, b = 0;
    float t = 0;
    if (!Bracket(list.keys, tick, a, b, t)) continue;
    const std::vector<float>& va = list.keys[a].values;
    const std::vector<float>& vb = list.keys[b].values;
    const size_t n = XKeyValueCount(list.type);
    // A key with fewer values than its type needs drops the whole list at this tick, since the
    // cases below index the values unchecked.
    if (va.size() < n || vb.size() < n) continue;
    switch (list.type) {
      case XKEY_ROTATION:
        p.hasRotation = true;
        // The keys store w first, AnimQuaternion stores it last.
        p.rotation = AnimSlerp({va[1], va[2], va[3], va[0]}, {vb[1], vb[2], vb[3], vb[0]}, t);
        break;
      case XKEY_SCALE:
        p.hasScale = true;
        for (int i = 0; i < 3; ++i) p.scale[i] = va[i] + (vb[i] - va[i]) * t;
        break;
      case XKEY_POSITION:
        p.hasPosition = true;
        for (int i = 0; i < 3; ++i) p.position[i] = va[i] + (vb[i] - va[i]) * t;
        break;
      case XKEY_MATRIX:
        p.hasMatrix = true;
        for (int i = 0; i < 16; ++i) p.matrix[i] = va[i] + (vb[i] - va[i]) * t;
        break;
    }
  }
  return p;
}

}  // namespace anim_controller_detail

// Without a tick rate 4800 is assumed, which also keeps the divisions by it valid. The period
// comes from the latest final key of all lists: 9600 at 4800 ticks per second is 2 seconds.
AnimationSet::AnimationSet(const XAnimationSet& set, uint32_t ticksPerSecond)
    : name_(set.name),
      ticksPerSecond_(ticksPerSecond == 0 ? 4800 : ticksPerSecond),
      animations_(set.animations) {
  uint32_t last = 0;
  for (const XAnimation& a : animations_) {
    for (const XKeyList& l : a.keyLists) {
      if (!l.keys.empty()) last = std::max(last, l.keys.back().time);
    }
  }
  period_ = static_cast<double>(last) / ticksPerSecond_;
}

const char* AnimationSet::GetAnimationName(uint32_t i) const {
  return i < animations_.size() ? animations_[i].frame.c_str() : nullptr;
}

// Wraps before sampling. With a period of 2, position 2.5 samples 0.5 and -0.5 samples 1.5, while
// exactly 2 lands on 0 again. A set with no period samples tick 0. On false, out is untouched.
bool AnimationSet::Sample(uint32_t i, double position, D3DMATRIX& out) const {
  if (i >= animations_.size()) return false;
  double p = position;
  if (period_ > 0) {
    p = std::fmod(p, period_);
    if (p < 0) p += period_;
  } else {
    p = 0;
  }
  out = anim_controller_detail::SamplePose(animations_[i], p * ticksPerSecond_).Matrix();
  return true;
}

AnimationController::AnimationController(std::vector<std::shared_ptr<AnimationSet>> sets)
    : sets_(std::move(sets)) {}

// Keeps the pointer, not a copy. A name may be registered more than once, and every matrix under
// it is then written.
void AnimationController::RegisterAnimationOutput(const std::string& name, D3DMATRIX* matrix) {
  if (matrix != nullptr) outputs_.emplace_back(name, matrix);
}

std::shared_ptr<AnimationSet> AnimationController::GetAnimationSet(uint32_t index) const {
  return index < sets_.size() ? sets_[index] : nullptr;
}

// A null set is accepted and empties the track. Position, speed, weight and enable state stay as
// they were.
HRESULT AnimationController::SetTrackAnimationSet(uint32_t track,
                                                  std::shared_ptr<AnimationSet> set) {
  if (track >= kMaxTracks) return D3DERR_INVALIDCALL;
  tracks_[track].set = std::move(set);
  return D3D_OK;
}

std::shared_ptr<AnimationSet> AnimationController::GetTrackAnimationSet(uint32_t track) const {
  return track < kMaxTracks ? tracks_[track].set : nullptr;
}

HRESULT AnimationController::SetTrackEnable(uint32_t track, bool enable) {
  if (track >= kMaxTracks) return D3DERR_INVALIDCALL;
  tracks_[track].desc.Enable = enable;
  return D3D_OK;
}

HRESULT AnimationController::SetTrackPosition(uint32_t track, double position) {
  if (track >= kMaxTracks) return D3DERR_INVALIDCALL;
  tracks_[track].desc.Position = position;
  return D3D_OK;
}

HRESULT AnimationController::SetTrackSpeed(uint32_t track, float speed) {
  if (track >= kMaxTracks) return D3DERR_INVALIDCALL;
  tracks_[track].desc.Speed = speed;
  return D3D_OK;
}

HRESULT AnimationController::SetTrackPriority(uint32_t track, D3DXPRIORITY_TYPE priority) {
  if (track >= kMaxTracks) return D3DERR_INVALIDCALL;
  tracks_[track].desc.Priority = priority;
  return D3D_OK;
}

HRESULT AnimationController::SetTrackWeight(uint32_t track, float weight) {
  if (track >= kMaxTracks) return D3DERR_INVALIDCALL;
  tracks_[track].desc.Weight = weight;
  return D3D_OK;
}

HRESULT AnimationController::GetTrackDesc(uint32_t track, D3DXTRACK_DESC* desc) const {
  if (track >= kMaxTracks || desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = tracks_[track].desc;
  return D3D_OK;
}

HRESULT AnimationController::UnkeyAllTrackEvents(uint32_t track) {
  return track < kMaxTracks ? D3D_OK : D3DERR_INVALIDCALL;
}

// Clears the controller's clock only; track positions are kept and need SetTrackPosition.
HRESULT AnimationController::ResetTime() {
  time_ = 0;
  return D3D_OK;
}

// A disabled track keeps its position. With 0 seconds the positions stay put and the current pose
// is written again, which is useful after changing a track directly.
HRESULT AnimationController::AdvanceTime(double seconds) {
  time_ += seconds;
  for (Track& t : tracks_) {
    if (t.desc.Enable) t.desc.Position += seconds * t.desc.Speed;
  }
  for (const auto& [name, matrix] : outputs_) {
    // Each enabled track's pose of this frame, blended by weight: the matrices elementwise,
    // which keeps a single track's pose exact.
    D3DMATRIX sum{};
    float weights = 0;
    for (const Track& t : tracks_) {
      if (!t.desc.Enable || t.set == nullptr || t.desc.Weight <= 0) continue;
      for (uint32_t i = 0; i < t.set->GetNumAnimations(); ++i) {
        // The first animation with the output's name speaks for the set; the break below keeps a
        // duplicate from being counted twice.
        if (name != t.set->GetAnimationName(i)) continue;
        D3DMATRIX pose;
        t.set->Sample(i, t.desc.Position, pose);
        for (int r = 0; r < 4; ++r) {
          for (int c = 0; c < 4; ++c) sum.m[r][c] += pose.m[r][c] * t.desc.Weight;
        }
        weights += t.desc.Weight;
        break;
      }
    }
    // When no track animates this frame its matrix is left alone, so it keeps its loaded
    // transformation or the last pose written.
    if (weights <= 0) continue;
    for (int r = 0; r < 4; ++r) {
      // Dividing by the sum means the weights need not add up to 1: weights 1 and 3 count as a
      // quarter and three quarters.
      for (int c = 0; c < 4; ++c) matrix->m[r][c] = sum.m[r][c] / weights;
    }
  }
  return D3D_OK;
}

}  // namespace gfx
