// Placeholder replaced by the frame drawer's tests.
#include <gtest/gtest.h>

#include "engine3d/draw3d.h"

TEST(FrameScaffold, ShowMaskStartsFull) {
  EXPECT_EQ(ShowMask, 0xFF);
}
