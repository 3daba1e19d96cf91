#pragma once
// Small rotation helpers of the renderer: turning a vector by three angles (billboards, sky and
// weather), and a viewer's placement as a matrix and back (the model viewer). Angles are
// radians; the sines and cosines are taken in single precision.

#include "platform/gfx/d3d9_types.h"

// Rotates v in place by the angles a1, a2, a3 and returns it. With a2 = a3 = 0 this turns v by a1
// in the x-y plane: (x cos a1 - y sin a1, x sin a1 + y cos a1, z).
gfx::D3DVECTOR* RotateVector(gfx::D3DVECTOR* v, float a1, float a2, float a3);

// The placement of a frame: three angles p, q, r, then the position tx, ty, tz. Writes the
// rotation by the angles with the position in the last row into *out and returns out.
gfx::D3DMATRIX* EulerMatrix(gfx::D3DMATRIX* out, const float frame[6]);

// The inverse of a rigid matrix s (a rotation with a translation in the last row): the transposed
// rotation, and the translation turned back. For any other matrix the result is not its inverse.
// out may be &s.
void RigidInverse(gfx::D3DMATRIX* out, const gfx::D3DMATRIX& s);
