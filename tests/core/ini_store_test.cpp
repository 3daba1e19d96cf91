/*
 * Loads small INI texts from a temporary folder into an IniFile and checks the sections, keys,
 * line counts and return codes that come out. The fixture writes the text and holds its path,
 * which a test hands either to the constructor or to Load. Load returns 0 on success, the number
 * of the offending line for a syntax error, and a negative number when there is no path or the
 * file cannot be opened. Find and FindSection return null for a missing name, while Value and
 * Section create the entry.
 */
#include "core/ini_store.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/temp_folder.h"

namespace {

class IniStoreTest : public ::testing::Test {
 protected:
  void Write(const std::string& text) { dir_.Write("landscape.ini", text); }
  // Must stay declared before path_: members are initialised in declaration order, and path_ calls
  // dir_.File().
  testsupport::TempFolder dir_;
  const std::string path_ = dir_.File("landscape.ini");
};

TEST_F(IniStoreTest, ReadsSectionsKeysAndComments) {
  Write(
      "; landscape settings\r\n"
      "\r\n"
      "[ SeaBeachStrip ]\r\n"
      "WidthScale = 2.5\r\n"
      "\tAlpha=0.5 ; half\r\n"
      "ExtendLength =\r\n"
      "[SeaLandStrip]\n"
      "Alpha = 1\n");
  IniFile ini(path_);
  ASSERT_EQ(ini.Load(""), 0);
  // Blank and comment lines count too, so eight lines of text give 8 although they hold only four
  // keys.
  EXPECT_EQ(ini.LineCount(), 8);
  ASSERT_EQ(ini.Sections().size(), 2u);
  IniSection& beach = ini.Section("SeaBeachStrip");
  EXPECT_EQ(beach.Value("WidthScale"), "2.5");
  EXPECT_EQ(beach.Value("Alpha"), "0.5");
  EXPECT_EQ(beach.Value("ExtendLength"), "");
  EXPECT_EQ(ini.Section("SeaLandStrip").Value("Alpha"), "1");
  // Names and keys keep their case.
  EXPECT_EQ(ini.FindSection("seabeachstrip"), nullptr);
  EXPECT_EQ(beach.Find("alpha"), nullptr);
}

TEST_F(IniStoreTest, RepeatedSectionsAndKeysMerge) {
  Write("[A]\nx = 1\ny = 2\n[B]\nz = 3\n[A]\nx = 9\nw = 4\n");
  IniFile ini;
  ASSERT_EQ(ini.Load(path_), 0);
  EXPECT_EQ(ini.Path(), path_);
  const IniSection* a = ini.FindSection("A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Values().size(), 3u);
  // The second [A] merges into the first: x is overwritten in its old place, and the new key w
  // goes behind y.
  EXPECT_EQ(a->Values()[0], (std::pair<std::string, std::string>{"x", "9"}));
  EXPECT_EQ(a->Values()[1].first, "y");
  EXPECT_EQ(a->Values()[2], (std::pair<std::string, std::string>{"w", "4"}));
}

TEST_F(IniStoreTest, MissingKeyReadsEmptyAndIsAppended) {
  Write("[S]\nk = v\n");
  IniFile ini(path_);
  ASSERT_EQ(ini.Load(""), 0);
  IniSection& s = ini.Section("S");
  // Reading has a side effect: the missing key is added with an empty value, which is why the size
  // below is 2 and not 1.
  EXPECT_EQ(s.Value("Missing"), "");
  ASSERT_EQ(s.Values().size(), 2u);
  EXPECT_EQ(s.Values()[1].first, "Missing");
  s.Value("Missing") = "set";
  EXPECT_EQ(*s.Find("Missing"), "set");
  // A missing section is created empty.
  EXPECT_TRUE(ini.Section("New").Values().empty());
  EXPECT_NE(ini.FindSection("New"), nullptr);
}

TEST_F(IniStoreTest, OnlyCommentsAndBlankLinesLoadEmpty) {
  Write("; one\n\n   \n;two\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.Load(""), 0);
  EXPECT_TRUE(ini.Sections().empty());
  EXPECT_EQ(ini.LineCount(), 4);
}

struct SyntaxCase {
  const char* text;
  SLong line;
  const char* kept_key;  // a key of [S] read before the error, or null
};

void PrintTo(const SyntaxCase& c, std::ostream* os) {
  *os << "error on line " << c.line;
}

class IniSyntaxErrors : public IniStoreTest, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(IniSyntaxErrors, ReportTheLineAndKeepWhatWasRead) {
  Write(GetParam().text);
  IniFile ini(path_);
  EXPECT_EQ(ini.Load(""), GetParam().line);
  if (GetParam().kept_key != nullptr) {
    const IniSection* s = ini.FindSection("S");
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->Find(GetParam().kept_key), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, IniSyntaxErrors,
                         ::testing::Values(SyntaxCase{"; c\n\nkey = 1\n[S]\n", 3, nullptr},
                                           SyntaxCase{"[S]\na = 1\nno equals here\n", 3, "a"},
                                           SyntaxCase{"[S]\na = 1\nb = 2 = 3\n", 3, "a"},
                                           SyntaxCase{"[S]\na = 1\n[bad[name]\n", 3, "a"},
                                           // The equals sign inside a comment does not count.
                                           SyntaxCase{"[S]\na = 1 ; x = y\n\n z\n", 4, "a"}));

TEST_F(IniStoreTest, UnclosedBracketNamesTheSectionToTheLineEnd) {
  Write("[Open\nk=1\n");
  IniFile ini(path_);
  ASSERT_EQ(ini.Load(""), 0);
  ASSERT_NE(ini.FindSection("Open"), nullptr);
  EXPECT_EQ(ini.Section("Open").Value("k"), "1");
}

TEST_F(IniStoreTest, PathErrors) {
  IniFile none;
  EXPECT_EQ(none.Load(""), -1);
  IniFile missing(dir_.File("none.ini"));
  EXPECT_EQ(missing.Load(""), -2);
  // A failed open keeps what an earlier load read.
  Write("[S]\na=1\n");
  IniFile ini(path_);
  ASSERT_EQ(ini.Load(""), 0);
  // The path argument wins over the one given to the constructor, so this load fails although
  // landscape.ini is still there.
  EXPECT_EQ(ini.Load(dir_.File("none.ini")), -2);
  EXPECT_NE(ini.FindSection("S"), nullptr);
}

TEST_F(IniStoreTest, ReloadStartsAfresh) {
  Write("[S]\na=1\n");
  IniFile ini(path_);
  ASSERT_EQ(ini.Load(""), 0);
  Write("[T]\nb=2\n");
  ASSERT_EQ(ini.Load(""), 0);
  EXPECT_EQ(ini.FindSection("S"), nullptr);
  EXPECT_EQ(ini.Section("T").Value("b"), "2");
}

}  // namespace
