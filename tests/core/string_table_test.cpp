/*
 * Checks the lookup of program texts by number, through the pointer form, the form that fills a
 * string and the form that never gives null.
 */
#include "core/string_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringTable, KnownNumbersGiveTheirTexts) {
  EXPECT_STREQ(string_table::Text(714), "Speed");
  EXPECT_STREQ(string_table::Text(25117), "Loading RudiZavavod");
  EXPECT_STREQ(string_table::Text(2844), "He59");
  EXPECT_STREQ(string_table::Text(509), "m");
}

TEST(StringTable, UnknownNumbersGiveNothing) {
  std::string out = "kept";
  EXPECT_EQ(string_table::Text(0), nullptr);
  EXPECT_EQ(string_table::Text(-5), nullptr);
  EXPECT_EQ(string_table::Text(742), nullptr);
  // A failed lookup must leave the caller's string untouched, hence the marker "kept".
  EXPECT_FALSE(string_table::Lookup(99999, out));
  EXPECT_EQ(out, "kept");
  EXPECT_STREQ(string_table::TextOrEmpty(99999), "");
  EXPECT_TRUE(string_table::Lookup(4156, out));
  EXPECT_EQ(out, "Messages are shown");
}

}  // namespace
