#pragma once
// The 3D library's matrix operations on a caller's own 4x4 matrix (16 floats, row-vector form:
// a point is the row (x, y, z, 1) times the matrix, the translation is the last row). The
// library's stacks use the same operations on their top matrices.

#include "core/types.h"

namespace lib3d_matrix {

void LoadIdentity(float* m);
// M x R: the rotation applies after the matrix's own transform. axis 0 x, 1 y, 2 z; angle a
// 16-bit binary angle. An angle of 0 changes nothing (true, whatever the axis); false for
// another axis (nothing changed).
bool Rotate(float* m, SLong axis, UWord angle);
// Per axis j: 0 zeroes column j, 1 leaves it, else column j times the factor.
void Scale(float* m, const float* factors);
void ScaleUniform(float* m, float factor);
// M x T: column j += column 3 x v[j] for each non-zero v[j].
void Translate(float* m, const float* offset);
// T x M: row 3 += v.x row 0 + v.y row 1 + v.z row 2.
void TranslatePost(float* m, const float* offset);
// (x, y, z, 1) x M, divided by w when w is not exactly 1.
void TransformPoint(const float* m, float* point);

}  // namespace lib3d_matrix
