#include "frame/frame_reset.h"

#include "engine3d/draw3d.h"

namespace frame {

void ResetForTests() {
  Draw_3d.ResetForTests();
}

}  // namespace frame
