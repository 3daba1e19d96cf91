#include "core/helpers.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

TEST(HelpersTest, TrimBothEnds) {
  EXPECT_EQ(core::Trim(" \t KEY = v \t\r\n"), "KEY = v");
  EXPECT_EQ(core::Trim("\r\n"), "");
  EXPECT_EQ(core::Trim(""), "");
  EXPECT_EQ(core::Trim("a b"), "a b");
}

TEST(HelpersTest, TrimWhitespaceInPlace) {
  char line[] = " \t KEY = v \t\r\n";
  EXPECT_STREQ(core::TrimWhitespace(line), "KEY = v");
  // A leading line end is not a blank: only the end of the line loses CR and LF.
  char lead[] = "\nKEY\n";
  EXPECT_STREQ(core::TrimWhitespace(lead), "\nKEY");
}

TEST(HelpersTest, FileExistsOnlyForRegularFiles) {
  testsupport::TempFolder dir;
  dir.Write("a.txt", "x");
  EXPECT_TRUE(core::FileExists(dir.File("a.txt").c_str()));
  EXPECT_FALSE(core::FileExists(dir.path().c_str()));
  EXPECT_FALSE(core::FileExists(dir.File("b.txt").c_str()));
  EXPECT_FALSE(core::FileExists(nullptr));
}

}  // namespace
