/*
 * Puts the frame drawer's shared state back to its start-up values by calling the resets of its
 * units in turn, then installs the frame steps.
 */
#include "frame/frame_reset.h"

#include "engine3d/draw3d.h"
#include "frame/frame_hooks_install.h"
#include "frame/frame_internal.h"
#include "frame/frame_keys.h"
#include "frame/item_pass.h"
#include "frame/sub_views.h"

namespace frame {

void ResetForTests() {
  Draw_3d.ResetForTests();
  ResetFrameStateForTests();
  ResetMapFrameForTests();
  ResetMirrorForTests();
  sub_views::ResetSubViewsForTests();
  item_pass::ResetDrawRandom();
  frame_keys::ResetForTests();
  InstallFrameSteps();
}

}  // namespace frame
