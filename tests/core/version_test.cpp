/*
 * Pins the program's exact name and requires a version text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/version.h"

TEST(Version, NameAndVersionAreSet) {
  EXPECT_EQ(std::string(core::ProgramName()), "Zarvenhold II");
  EXPECT_FALSE(std::string(core::ProgramVersion()).empty());
}
