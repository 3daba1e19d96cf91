/*
 * Turns an item's animation data into mesh transforms. FieldKind gives the width and sign of a
 * byte offset, FieldValue reads it, and EvaluateMeshAnimation scales the value and blends the two
 * keys around it. The two chain functions find a mesh's block and multiply its transform by those
 * of its parents, walking towards lower block indices. The data, its size and the clock switch
 * come from lib3d::g_forward, so results depend on the item set there at the time of the call.
 */
#include "render/mesh_anim.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>
#include <cstring>

#include "platform/os/clock.h"
#include "render/lib3d_object.h"
#include "render/lib3d_hooks.h"
#include "render/model_geometry.h"
#include "render/static_shape_records.h"

namespace mesh_anim {
namespace {

bool In(int n, std::initializer_list<int> list) {
  for (int v : list) {
    if (v == n) return true;
  }
  return false;
}

// The block index of mesh `key` among the shape's blocks, last first; -1 when none.
int FindBlock(int key, const StaticShapeRecord& record) {
  const std::vector<AnimBlock>& table = AnimBlocks();
  const int last = std::min(record.lastAnim, static_cast<int32_t>(table.size()) - 1);
  for (int i = last; i >= record.firstAnim && i >= 0; --i) {
    if (table[static_cast<size_t>(i)].mesh == key) return i;
  }
  return -1;
}

}  // namespace
}  // namespace mesh_anim

void IdentityMatrix(float out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

void MultiplyMatrix(const float a[16], const float b[16], float out[16]) {
  // The chain walks pass out as the left operand too; writing to it directly would spoil elements
  // still to be read.
  float r[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  }
  std::memcpy(out, r, sizeof r);
}

FieldValueResult FieldKind(int n) {
  FieldValueResult r;
  if (n >= 1 && n <= 100) {
    // Offsets 1 to 100 repeat in groups of 20: offset 21 has pos 0 and is a signed word, 31 has
    // pos 10 and is an unsigned word, 22 is an unsigned byte.
    const int pos = (n - 1) % 20;
    if (pos == 0 || pos == 2 || pos == 6 || pos == 8) {
      r.isSigned = r.wide = true;
    } else if (pos == 10 || pos == 12 || pos == 14) {
      r.wide = true;
    }
  } else if (mesh_anim::In(n, {107, 108, 109, 110, 111, 214, 218})) {
    r.isSigned = true;
  } else if (n == 127 || n == 129) {
    r.isSigned = r.wide = true;
  } else if (mesh_anim::In(n, {128, 133, 137, 191, 239, 240, 241}) || (n >= 196 && n <= 208)) {
    r.wide = true;
  }
  return r;
}

FieldValueResult FieldValue(int n) {
  FieldValueResult r = FieldKind(n);
  const auto* data = static_cast<const uint8_t*>(lib3d::g_forward.skinAnimData);
  const int size = lib3d::g_forward.skinAnimSize;
  const int width = r.wide ? 2 : 1;
  // Beyond the data the field reads 0.
  if (data == nullptr || n < 0 || n > 255 || n + width > size) return r;
  if (r.wide) {
    const uint16_t v = static_cast<uint16_t>(data[n] | data[n + 1] << 8);
    r.value = r.isSigned ? static_cast<int16_t>(v) : v;
  } else {
    r.value = r.isSigned ? static_cast<int8_t>(data[n]) : data[n];
  }
  return r;
}

void EvaluateMeshAnimation(const AnimBlock& b, float out[16]) {
  if (b.keyCount <= 1) {
    std::memcpy(out, b.keys[0], sizeof b.keys[0]);
    return;
  }
  float v;
  if (lib3d::g_forward.clockAnimation != 0) {
    const double seconds = static_cast<double>(lib3d::LibraryClock().NowMs()) / 1000.0;
    v = static_cast<float>(255.0 * (seconds - std::floor(seconds)));
  } else {
    // Brings each kind of field to about 0 to 255: a signed word of -32768 becomes -128 and then
    // 0, while a stored 0 becomes 128.
    const FieldValueResult f = FieldValue(b.animId);
    v = static_cast<float>(f.value);
    if (f.wide) v /= 256.0f;
    if (f.isSigned) v += 128.0f;
  }
  if (b.animId == 111) v *= 1.9921875f;
  if (v < 0.0f) v = 0.0f;
  const int count = std::min(b.keyCount, kMaxAnimKeys - 1);
  int e = 0;
  while (e < count && !(v <= b.keyValues[e])) ++e;
  if (e == count) {
    std::memcpy(out, b.keys[count - 1], sizeof b.keys[0]);
    return;
  }
  // With key values 0, 100 and 200, v = 150 stops at e = 2, so f = 1 and t = 0.5. Below the first
  // key, f equals e and t stays 0, which also avoids dividing by zero.
  const int f = e > 0 ? e - 1 : 0;
  const float t = b.keyValues[f] < b.keyValues[e]
                      ? (v - b.keyValues[f]) / (b.keyValues[e] - b.keyValues[f])
                      : 0.0f;
  for (int i = 0; i < 16; ++i) out[i] = (1.0f - t) * b.keys[f][i] + t * b.keys[e][i];
}

bool FindMeshAnimationMatrix(int key, float out[16], const StaticShapeRecord& record) {
  const int i = mesh_anim::FindBlock(key, record);
  if (i < 0) return false;
  const std::vector<AnimBlock>& table = AnimBlocks();
  EvaluateMeshAnimation(table[static_cast<size_t>(i)], out);
  // Parents always lie before their children, so the walk ends.
  for (int p = table[static_cast<size_t>(i)].parent; p >= 0 && p < i;
       p = table[static_cast<size_t>(p)].parent) {
    float m[16];
    EvaluateMeshAnimation(table[static_cast<size_t>(p)], m);
    MultiplyMatrix(out, m, out);
  }
  return true;
}

bool StaticChainMatrix(int key, const StaticShapeRecord& record, float out[16]) {
  // Unlike FindMeshAnimationMatrix, which leaves out untouched when there is no block, this always
  // gives a usable matrix.
  IdentityMatrix(out);
  const int i = mesh_anim::FindBlock(key, record);
  if (i < 0) return false;
  const std::vector<AnimBlock>& table = AnimBlocks();
  bool animated = false;
  float m[16];
  for (int p = i; p >= 0;) {
    const AnimBlock& b = table[static_cast<size_t>(p)];
    animated = animated || b.keyCount != 1;
    EvaluateMeshAnimation(b, m);
    MultiplyMatrix(out, m, out);
    // A parent index that is not lower would let the walk loop forever; a negative one ends it
    // through the loop condition.
    if (b.parent >= p) break;
    p = b.parent;
  }
  return animated;
}
