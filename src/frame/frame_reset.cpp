#include "frame/frame_reset.h"

#include "engine3d/draw3d.h"
#include "frame/frame_internal.h"

namespace frame {

void ResetForTests() {
  Draw_3d.ResetForTests();
  ResetFrameStateForTests();
  ResetMapFrameForTests();
  ResetMirrorForTests();
}

}  // namespace frame
