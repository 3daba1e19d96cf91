#include "render/lib3d_matrix.h"

namespace lib3d_matrix {

void LoadIdentity(float*) {  // not built yet
}

bool Rotate(float*, SLong, UWord) {  // not built yet
  return false;
}

void Scale(float*, const float*) {  // not built yet
}

void ScaleUniform(float*, float) {  // not built yet
}

void Translate(float*, const float*) {  // not built yet
}

void TranslatePost(float*, const float*) {  // not built yet
}

void TransformPoint(const float*, float*) {  // not built yet
}

}  // namespace lib3d_matrix
