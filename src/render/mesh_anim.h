#pragma once
// Mesh animation: the transform of an animated mesh of a static object, interpolated between
// its keys by a value of the drawn item's animation data (or by the clock), and multiplied by
// its parents' transforms. Matrices are 4x4 floats for row vectors, row-major. Draw thread only.

#include <cstdint>

struct StaticShapeRecord;
struct AnimBlock;

// The value at byte offset n of the current item's animation data (the formula skins' context
// data), with its width and sign by the offset's field; 0 for an offset at or beyond the data's
// length.
struct FieldValueResult {
  int32_t value = 0;
  bool isSigned = false;
  bool wide = false;
};
FieldValueResult FieldValue(int offset);
// The width and sign of an offset's field (no data read).
FieldValueResult FieldKind(int offset);

// The block's transform for the current animation data.
void EvaluateMeshAnimation(const AnimBlock& block, float out[16]);
// The transform of mesh `key` of the shape, its parents' multiplied in; false when the mesh has
// no animation block.
bool FindMeshAnimationMatrix(int key, float out[16], const StaticShapeRecord& record);
// The same product for merging chains; false when every key count on the way is 1.
bool StaticChainMatrix(int key, const StaticShapeRecord& record, float out[16]);

// out = a x b (out may be a or b).
void MultiplyMatrix(const float a[16], const float b[16], float out[16]);
void IdentityMatrix(float out[16]);
