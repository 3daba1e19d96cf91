// The landscape's small records: the growable byte buffer, the pixel buffer of the map image,
// and the cell, "none" and point initialisers.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "landscape/land_records.h"

namespace {

using land_records::ByteBuffer;

TEST(ByteBufferTest, GrowsKeepingWhatItHolds) {
  ByteBuffer buffer;
  EXPECT_EQ(buffer.size(), 0u);
  std::vector<UByte> bytes(1000);
  // The values wrap after 255, so byte 256 is 0 again.
  std::iota(bytes.begin(), bytes.end(), UByte{0});
  // Added in uneven pieces across several growths.
  size_t added = 0;
  // The pieces add up to exactly the 1000 source bytes; the last one is far larger than all before
  // it together, so growth must fit the request.
  for (size_t piece : {1u, 7u, 100u, 3u, 889u}) {
    ASSERT_TRUE(buffer.Append(bytes.data() + added, piece));
    added += piece;
    EXPECT_EQ(buffer.size(), added);
    EXPECT_GE(buffer.capacity(), buffer.size());
  }
  EXPECT_EQ(std::vector<UByte>(buffer.begin(), buffer.end()), bytes);
  buffer.Truncate(10);
  EXPECT_EQ(std::vector<UByte>(buffer.begin(), buffer.end()),
            std::vector<UByte>(bytes.begin(), bytes.begin() + 10));
  // Truncating beyond the size must neither grow the buffer nor expose old bytes: 10 stays 10.
  buffer.Truncate(500);
  EXPECT_EQ(buffer.size(), 10u);
  const size_t capacity = buffer.capacity();
  buffer.Clear();
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.capacity(), capacity);
}

TEST(ByteBufferTest, RefusesWhatWouldPassItsLimit) {
  ByteBuffer buffer;
  const UByte byte = 9;
  ASSERT_TRUE(buffer.Append(&byte, 1));
  EXPECT_FALSE(buffer.Reserve(ByteBuffer::kLimit + 1));
  // One byte is already held, so the total would be kLimit + 1. The refusal has to come before any
  // copying, since the source is a single byte.
  EXPECT_FALSE(buffer.Append(&byte, ByteBuffer::kLimit));
  EXPECT_FALSE(buffer.Append(nullptr, 4));
  EXPECT_EQ(buffer.size(), 1u);
  EXPECT_EQ(*buffer.begin(), 9);
}

TEST(PixelBufferTest, OneOrTwoZeroedPlanesMarkedAsATexture) {
  const auto one = land_records::MakePixelBuffer(256, 256, false);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->width, 256);
  EXPECT_EQ(one->height, 256);
  EXPECT_EQ(one->flags, 64);
  EXPECT_EQ(one->alphaMap, nullptr);
  ASSERT_NE(one->pixels, nullptr);
  EXPECT_EQ(std::accumulate(one->pixels, one->pixels + 256 * 256, 0), 0);
  const auto two = land_records::MakePixelBuffer(64, 32, true);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(two->alphaMap, nullptr);
  // The second plane needs its own storage, or writing alpha would overwrite pixels.
  EXPECT_NE(two->alphaMap, two->pixels);
  EXPECT_EQ(std::accumulate(two->alphaMap, two->alphaMap + 64 * 32, 0), 0);
  EXPECT_EQ(land_records::MakePixelBuffer(0, 16, false), nullptr);
  EXPECT_EQ(land_records::MakePixelBuffer(16, 5000, true), nullptr);
}

TEST(LandRecordsTest, CellsNoneAndPoints) {
  // A cell is 0x20000 units wide, so 5 units past the third boundary is still column 3.
  const auto cell = land_records::CellFromPosition(0x20000 * 3 + 5, 0x20000 * 7);
  EXPECT_EQ(cell.column, 3);
  EXPECT_EQ(cell.row, 7);
  // Negative positions round down: -1 lies in column -1, where plain division would give 0.
  // 0x1ffff is the last position of row 0.
  EXPECT_EQ(land_records::CellFromPosition(-1, 0x1ffff).column, -1);
  EXPECT_EQ(land_records::CellFromPosition(-1, 0x1ffff).row, 0);
  EXPECT_EQ(land_records::CellRecord{}.column, -1);

  for (int count = 0; count <= 5; ++count) {
    SCOPED_TRACE(count);
    SLong words[5] = {1, 2, 3, 4, 5};
    land_records::SetNone(words, count);
    const bool sets = count >= 1 && count <= 4;
    // Counts 1 to 4 set that many leading words to -1, and 0 and 5 change nothing: count 2 gives
    // -1, -1, 3, 4, 5, while count 5 leaves 1 to 5.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(words[i], sets && i < count ? -1 : i + 1);
  }
}

}  // namespace
