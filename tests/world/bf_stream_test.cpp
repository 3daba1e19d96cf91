// The binary file streams of battlefields, packages and saves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "world/bf_stream.h"
#include "world_test_support.h"

namespace {

// Checks the byte layout that the output stream writes and that the input stream reads it back,
// for files and for memory. Output streams on files sit in their own scope where the file is read
// afterwards, so they are closed by then. Short reads and failed opens show up in return values
// and stream state, with zeros as data.
class BfStreamTest : public WorldTestBase {};

TEST_F(BfStreamTest, WrittenFileReadsBackLittleEndian) {
  const std::string path = Path("out.bin");
  {
    BOStream out(path);
    ASSERT_TRUE(out.IsOpen());
    out.WriteByte(20);
    out.WriteLong(0x12345678);
    const ULong words[] = {1, 0xFFFFFFFF};
    out.WriteLongs(words, 2);
    out.WriteBytes("ab", 2);
    out.WriteString("xyz");
    out.WriteInt(-2);
    EXPECT_TRUE(out.Close());
  }
  const std::string bytes = testsupport::ReadFile(path);
  // The length is given because the data holds zero bytes. WriteString adds neither length nor
  // terminator, and WriteInt puts a byte 8 before its value, so the total is 1 + 4 + 8 + 2 + 3 + 5
  // = 23. The literal is split before "abxyz" because a and b would otherwise extend the hex
  // escape.
  const std::string expected(
      "\x14\x78\x56\x34\x12\x01\x00\x00\x00\xFF\xFF\xFF\xFF"
      "abxyz\x08\xFE\xFF\xFF\xFF",
      23);
  EXPECT_EQ(bytes, expected);

  BIStream in(path);
  ASSERT_TRUE(in.IsOpen());
  EXPECT_EQ(in.ReadByte(), 20);
  EXPECT_EQ(in.ReadLong(), 0x12345678u);
  ULong back[2];
  // The result counts bytes, not values: two longs give 8.
  EXPECT_EQ(in.ReadLongs(back, 2), 8u);
  EXPECT_EQ(back[1], 0xFFFFFFFFu);
  char text[5];
  EXPECT_EQ(in.ReadBytes(text, 5), 5u);
  EXPECT_EQ(std::string(text, 5), "abxyz");
  EXPECT_EQ(in.ReadByte(), 8);
  EXPECT_FALSE(in.AtEnd());
  // Asking past the end delivers what is left, the rest as zeros.
  ULong last[2] = {7, 7};
  EXPECT_EQ(in.ReadLongs(last, 2), 4u);
  EXPECT_EQ(in.LastRead(), 4u);
  EXPECT_EQ(last[0], 0xFFFFFFFEu);
  EXPECT_EQ(last[1], 0u);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(in.ReadByte(), 0);
  EXPECT_EQ(in.LastRead(), 0u);
}

TEST_F(BfStreamTest, WritingTruncatesAndMemoryStreamsCollect) {
  const std::string path = Path("t.bin");
  {
    BOStream out(path);
    out.WriteString("a long first text");
  }
  {
    BOStream out(path);
    out.WriteByte('z');
  }
  EXPECT_EQ(testsupport::ReadFile(path), "z");

  BOStream memory;
  EXPECT_TRUE(memory.IsOpen());
  memory.WriteInt(5);
  EXPECT_EQ(memory.Bytes(), (std::vector<UByte>{8, 5, 0, 0, 0}));
  BIStream fromMemory(memory.Bytes());
  EXPECT_EQ(fromMemory.ReadByte(), 8);
  EXPECT_EQ(fromMemory.ReadLong(), 5u);
}

TEST_F(BfStreamTest, AStreamThatDoesNotOpenStaysClosed) {
  BIStream in(Path("missing.bin"));
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(in.ReadLong(), 0u);
  EXPECT_EQ(in.LastRead(), 0u);

  // The parent folder does not exist and opening does not create it. The write is still allowed,
  // and the failure stays visible in Good and Close.
  BOStream out(Path("no/such/folder/x.bin"));
  EXPECT_FALSE(out.IsOpen());
  out.WriteInt(3);
  EXPECT_FALSE(out.Good());
  EXPECT_FALSE(out.Close());
}

TEST_F(BfStreamTest, GamePathsAreResolved) {
  {
    BOStream out(Path("Field.BF"));
    out.WriteByte(1);
  }
  // Any letter case names the file.
  BIStream in(dir_ + "\\FIELD.bf");
  ASSERT_TRUE(in.IsOpen());
  EXPECT_EQ(in.ReadByte(), 1);
}

}  // namespace
