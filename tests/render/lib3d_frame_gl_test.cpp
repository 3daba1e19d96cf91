// Tests of the 3D library (to be written).
#include "render/support/lib3d_gl_fixture.h"
