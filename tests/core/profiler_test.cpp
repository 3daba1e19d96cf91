/*
 * Checks that a profiler left switched off still has null report text after three frames and a
 * report.
 */
#include "core/profiler.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfilerTest, SwitchedOffProfilerNeverHasAReport) {
  for (int frame = 0; frame < 3; ++frame) ProfilerFrame(frame);
  ProfilerReport();
  EXPECT_EQ(ProfilerReportText(), nullptr);
}

}  // namespace
