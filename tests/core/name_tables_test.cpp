/*
 * Checks the two tables that turn shape and image names into numbers. The lookup functions are
 * tried with known names and with names that must fail, and then the tables are walked directly to
 * prove that no name or number occurs twice within a table.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/name_tables.h"

namespace {

TEST(NameTablesTest, KnownShapeNumbers) {
  // Matching is case-sensitive, so "vscon" fails where "VSCON" succeeds. An unknown name, an empty
  // one and a null pointer give -1.
  const std::pair<const char*, int> cases[] = {{"VSCON", 1},     {"SMKSHP", 15},  {"EMPTY", 513},
                                               {"EXPLO", 292},   {"SMKENG", 381}, {"TURB", 392},
                                               {"I_LUTON", 755}, {"BLOKE", 259},  {"vscon", -1},
                                               {"NOSUCH", -1},   {"", -1}};
  for (const auto& [name, number] : cases) EXPECT_EQ(ShapeNumberFromName(name), number) << name;
  EXPECT_EQ(ShapeNumberFromName(nullptr), -1);
}

TEST(NameTablesTest, KnownImageNumbers) {
  const std::pair<const char*, int> cases[] = {{"PARA", 0x0001},     {"ME109BIT", 0x8016},
                                               {"JU88CANO", 0x8204}, {"GLSBREAK", 0x8329},
                                               {"para", -1},         {"SKY", -1}};
  for (const auto& [name, number] : cases) EXPECT_EQ(ImageNumberFromName(name), number) << name;
}

TEST(NameTablesTest, NamesAndNumbersAreUnique) {
  std::set<std::string> names;
  std::set<int> numbers;
  for (const NameNumber& row : ShapeNameTable) {
    names.insert(row.name);
    numbers.insert(row.number);
    EXPECT_GE(row.number, 1);
    EXPECT_LE(row.number, 958);
  }
  // A set drops duplicates, so its size equals the row count only if there were none.
  EXPECT_EQ(names.size(), static_cast<size_t>(kShapeNameCount));
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kShapeNameCount));
  // Uniqueness is required within one table, not across both, so the sets start again.
  names.clear();
  numbers.clear();
  for (const NameNumber& row : ImageNameTable) {
    names.insert(row.name);
    numbers.insert(row.number);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kImageNameCount));
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kImageNameCount));
}

}  // namespace
