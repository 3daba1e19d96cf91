#include "core/comment_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "support/temp_folder.h"

namespace {

TEST(CommentReaderTest, SkipsCommentLinesBlankLinesAndTrailingComments) {
  CommentReaderMem reader("# only a comment\n\n42 # trailing\n7\n");
  SLong v = 0;
  ASSERT_TRUE(reader.ReadLong(v));
  EXPECT_EQ(v, 42);
  ASSERT_TRUE(reader.ReadLong(v));
  EXPECT_EQ(v, 7);
  EXPECT_FALSE(reader.ReadLong(v));
  EXPECT_EQ(v, 7);
  // Further reads at the end stay false and never step past the text.
  EXPECT_FALSE(reader.ReadLong(v));
  EXPECT_FALSE(reader.NextLine());
}

TEST(CommentReaderTest, HashRightAfterATokenStartsAComment) {
  CommentReaderMem reader("5#6\n 8");
  SLong v = 0;
  ASSERT_TRUE(reader.ReadLong(v));
  EXPECT_EQ(v, 5);
  ASSERT_TRUE(reader.ReadLong(v));
  EXPECT_EQ(v, 8);
}

TEST(CommentReaderTest, TextWithoutFinalNewlineEndsCleanly) {
  CommentReaderMem reader("1 2");
  SLong a = 0, b = 0, c = 0;
  EXPECT_TRUE(reader.ReadLong(a));
  EXPECT_TRUE(reader.ReadLong(b));
  EXPECT_FALSE(reader.ReadLong(c));
  EXPECT_EQ(a + b, 3);
}

struct LongCase {
  const char* text;
  SLong value;
};

void PrintTo(const LongCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ReadLongBases : public ::testing::TestWithParam<LongCase> {};

TEST_P(ReadLongBases, ParsesWithThePrefixBase) {
  CommentReaderMem reader(GetParam().text);
  SLong v = -12345;
  ASSERT_TRUE(reader.ReadLong(v));
  EXPECT_EQ(v, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Bases, ReadLongBases,
                         ::testing::Values(LongCase{"0x1F", 31}, LongCase{"017", 15},
                                           LongCase{"  -42", -42}, LongCase{"+9", 9},
                                           LongCase{"0", 0}, LongCase{"0XfF", 255},
                                           LongCase{"99999999999", 2147483647},
                                           LongCase{"-99999999999", -2147483647 - 1}));

TEST(CommentReaderTest, ReadULongWrapsNegativeAndClampsLarge) {
  CommentReaderMem reader("4294967295 -1 0x100000000 12");
  ULong v = 0;
  ASSERT_TRUE(reader.ReadULong(v));
  EXPECT_EQ(v, 4294967295u);
  ASSERT_TRUE(reader.ReadULong(v));
  EXPECT_EQ(v, 4294967295u);
  ASSERT_TRUE(reader.ReadULong(v));
  EXPECT_EQ(v, 4294967295u);
  ASSERT_TRUE(reader.ReadULong(v));
  EXPECT_EQ(v, 12u);
}

TEST(CommentReaderTest, NoNumberLeavesTheCursorAndValue) {
  CommentReaderMem reader("abc 3");
  SLong v = 99;
  double d = 1.5;
  EXPECT_FALSE(reader.ReadLong(v));
  EXPECT_FALSE(reader.ReadDouble(d));
  EXPECT_EQ(v, 99);
  EXPECT_EQ(d, 1.5);
  EXPECT_STREQ(reader.Cursor(), "abc 3");
}

TEST(CommentReaderTest, ReadDoubleForms) {
  CommentReaderMem reader("1.5 -2 .25 3e2 -1.5E-1 7. inf");
  const double want[] = {1.5, -2, 0.25, 300, -0.15, 7};
  for (double w : want) {
    double d = 0;
    ASSERT_TRUE(reader.ReadDouble(d)) << w;
    EXPECT_DOUBLE_EQ(d, w);
  }
  double d = 0;
  EXPECT_FALSE(reader.ReadDouble(d)) << "inf is a word, not a number";
}

TEST(CommentReaderTest, ExponentWithoutDigitsIsNotPartOfTheNumber) {
  CommentReaderMem reader("2e x");
  double d = 0;
  ASSERT_TRUE(reader.ReadDouble(d));
  EXPECT_EQ(d, 2);
  EXPECT_STREQ(reader.Cursor(), "e x");
}

TEST(CommentReaderTest, ReadWordStopsAtWhiteSpaceAndLength) {
  CommentReaderMem reader("plane Spitfire1A");
  char buf[5];
  ASSERT_TRUE(reader.ReadWord(buf, 4));
  EXPECT_STREQ(buf, "plan");
  ASSERT_TRUE(reader.ReadWord(buf, 4));
  EXPECT_STREQ(buf, "e");
  ASSERT_TRUE(reader.ReadWord(buf, 4));
  EXPECT_STREQ(buf, "Spit");
}

TEST(CommentReaderTest, QuotedStringsWithTheirLengths) {
  CommentReaderMem reader("\"two words\" \"abcdef\"gh \"open");
  char buf[64];
  ASSERT_TRUE(reader.ReadWord(buf, 63));
  EXPECT_STREQ(buf, "two words");
  // A six-letter string into four characters: its first four letters, and the cursor moves
  // one character past them.
  char small[5];
  ASSERT_TRUE(reader.ReadWord(small, 4));
  EXPECT_STREQ(small, "abcd");
  EXPECT_STREQ(reader.Cursor(), "f\"gh \"open");
  ASSERT_TRUE(reader.ReadWord(buf, 63));
  EXPECT_STREQ(buf, "f\"gh");
  // An unterminated quote takes the rest of the text and stops on its end.
  ASSERT_TRUE(reader.ReadWord(buf, 63));
  EXPECT_STREQ(buf, "open");
  EXPECT_FALSE(reader.ReadWord(buf, 63));
  EXPECT_STREQ(buf, "");
}

TEST(CommentReaderTest, FullBufferStopsBeforeTheLineEnd) {
  // The copy stops at len exactly where the open string's line ends: the cursor stays on the
  // line end rather than stepping over it, and the next line's word is read whole.
  CommentReaderMem reader("\"abcd\nxy");
  char small[5];
  ASSERT_TRUE(reader.ReadWord(small, 4));
  EXPECT_STREQ(small, "abcd");
  EXPECT_STREQ(reader.Cursor(), "\nxy");
  ASSERT_TRUE(reader.ReadWord(small, 4));
  EXPECT_STREQ(small, "xy");
}

TEST(CommentReaderTest, ExpectCharAndSkipPastChar) {
  CommentReaderMem reader("{ 1 2 # } not here\n 3 } ; x");
  EXPECT_TRUE(reader.ExpectChar('{'));
  EXPECT_FALSE(reader.ExpectChar('}'));
  // The brace inside the comment is skipped; the one on the next line is found.
  EXPECT_TRUE(reader.SkipPastChar('}'));
  EXPECT_TRUE(reader.ExpectChar(';'));
  EXPECT_FALSE(reader.SkipPastChar('}'));
  EXPECT_FALSE(reader.SkipPastChar('q'));
}

TEST(CommentReaderTest, BufferCopyNeedsNoTerminatingZero) {
  const char bytes[] = {'1', '2', ' ', '3'};  // no zero
  CommentReaderMem reader(bytes, sizeof(bytes));
  SLong a = 0, b = 0;
  EXPECT_TRUE(reader.ReadLong(a));
  EXPECT_TRUE(reader.ReadLong(b));
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 3);
  EXPECT_FALSE(reader.ReadLong(a));
}

class CommentReaderFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& text) { dir_.Write("types.acd", text); }
  testsupport::TempFolder dir_;
  const std::string path_ = dir_.File("types.acd");
};

TEST_F(CommentReaderFileTest, ReadsAcrossLinesWithCrLf) {
  Write("# header\r\n\r\nplane\r\nMaxIntFuel 250 # comment\r\nName \"Bf 109\"\r\n");
  auto reader = CommentReaderFile::Open(path_);
  ASSERT_NE(reader, nullptr);
  char word[32];
  SLong v = 0;
  ASSERT_TRUE(reader->ReadWord(word, 31));
  EXPECT_STREQ(word, "plane");
  ASSERT_TRUE(reader->ReadWord(word, 31));
  EXPECT_STREQ(word, "MaxIntFuel");
  ASSERT_TRUE(reader->ReadLong(v));
  EXPECT_EQ(v, 250);
  ASSERT_TRUE(reader->ReadWord(word, 31));
  EXPECT_STREQ(word, "Name");
  ASSERT_TRUE(reader->ReadWord(word, 31));
  EXPECT_STREQ(word, "Bf 109");
  EXPECT_FALSE(reader->ReadWord(word, 31));
}

TEST_F(CommentReaderFileTest, LongLineContinuesOnTheNextCall) {
  // Blanks beyond the line buffer before a number: the line is split by the buffer and the
  // number is still found.
  std::string line(CommentReaderFile::kLineSize + 100, ' ');
  line += "77\n";
  Write(line);
  auto reader = CommentReaderFile::Open(path_);
  ASSERT_NE(reader, nullptr);
  SLong v = 0;
  ASSERT_TRUE(reader->ReadLong(v));
  EXPECT_EQ(v, 77);
}

TEST_F(CommentReaderFileTest, CountsLinesForMessagesAcrossCommentsAndLongLines) {
  Write("# header\n\n10\n" + std::string(1100, ' ') + "20\n30 # c\n");
  auto reader = CommentReaderFile::Open(path_);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->LineNumber(), 0);
  SLong v = 0;
  ASSERT_TRUE(reader->ReadLong(v));
  EXPECT_EQ(reader->LineNumber(), 3);
  ASSERT_TRUE(reader->ReadLong(v));
  EXPECT_EQ(v, 20);
  EXPECT_EQ(reader->LineNumber(), 4) << "a long line read in pieces counts once";
  ASSERT_TRUE(reader->ReadLong(v));
  EXPECT_EQ(reader->LineNumber(), 5);

  CommentReaderMem mem("a\n# b\n\nc\n");
  char word[8];
  ASSERT_TRUE(mem.ReadWord(word, 7));
  EXPECT_EQ(mem.LineNumber(), 1);
  ASSERT_TRUE(mem.ReadWord(word, 7));
  EXPECT_STREQ(word, "c");
  EXPECT_EQ(mem.LineNumber(), 4);
}

TEST_F(CommentReaderFileTest, StringOfFullLengthReadsWhole) {
  // A string of the longest length a keyword value takes sits on one line of the file.
  const std::string value(4096, 'q');
  Write("Name \"" + value + "\"\nNext 1\n");
  auto reader = CommentReaderFile::Open(path_);
  ASSERT_NE(reader, nullptr);
  std::string buf(4097, '\0');
  ASSERT_TRUE(reader->ReadWord(buf.data(), 4096));
  ASSERT_TRUE(reader->ReadWord(buf.data(), 4096));
  EXPECT_EQ(std::string(buf.c_str()), value);
  ASSERT_TRUE(reader->ReadWord(buf.data(), 4096));
  EXPECT_STREQ(buf.c_str(), "Next");
}

// A text read as two words, from memory and from a file: both readers must agree.
struct QuotedCase {
  const char* text;
  const char* first;
  const char* second;  // "" when no second word is there
};

void PrintTo(const QuotedCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.text));
}

class QuotedStrings : public CommentReaderFileTest,
                      public ::testing::WithParamInterface<QuotedCase> {
 protected:
  // The two words the reader gives, "" for a word that is not there.
  static std::pair<std::string, std::string> TwoWords(CommentReader& reader) {
    char buf[64];
    reader.ReadWord(buf, 63);
    std::string first = buf;
    reader.ReadWord(buf, 63);
    return {first, buf};
  }
};

TEST_P(QuotedStrings, MemoryAndFileReadersAgree) {
  const QuotedCase& c = GetParam();
  CommentReaderMem memory(c.text);
  const auto fromMemory = TwoWords(memory);
  EXPECT_EQ(fromMemory.first, c.first);
  EXPECT_EQ(fromMemory.second, c.second);

  Write(c.text);
  auto file = CommentReaderFile::Open(path_);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TwoWords(*file), fromMemory);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, QuotedStrings,
    ::testing::Values(
        QuotedCase{"\"two words\" x", "two words", "x"}, QuotedCase{"\"\" x", "", "x"},
        QuotedCase{"\"abc\"def", "abc", "def"}, QuotedCase{"# note\n  \"q\"\n\nz", "q", "z"},
        // Left open, a string ends with its line; the line end is not in it.
        QuotedCase{"\"it", "it", ""}, QuotedCase{"\"it\n", "it", ""},
        QuotedCase{"\"it\nnext", "it", "next"}, QuotedCase{"\"it\r\nnext\r\n", "it", "next"},
        QuotedCase{"\"\nnext", "", "next"}, QuotedCase{"\"a # b\n\"c\"", "a # b", "c"},
        QuotedCase{"\"ab\rcd\" x", "ab", "cd\""},
        // Other control characters are the caller's to refuse.
        QuotedCase{"\"a\tb\" x", "a\tb", "x"}));

TEST(CommentReaderFileOpenTest, MissingFileGivesNull) {
  EXPECT_EQ(CommentReaderFile::Open("/nonexistent/zv/none.acd"), nullptr);
}

}  // namespace
