// The keyed block list: nodes of up to 1024 bytes under 16-bit keys, the cursor's writes and
// reads across nodes, key handling, item walks and copies, and bounded reads of bad lists.

#include "campaign/block_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<UWord> Keys(const BlockList& list) {
  std::vector<UWord> out;
  for (const BlockListNode* p = list.head; p != nullptr; p = p->next) out.push_back(p->key);
  return out;
}

// One item entry with n elements of code (level << 4), the last with data bytes.
void WriteItem(BlockListCursor& c, UWord ref, int n, const std::vector<UByte>& data = {}) {
  c.WriteWord(ref);
  c.WriteWord(0x10);
  c.WriteWord(600);
  c.WriteByte(static_cast<UByte>(n));
  for (int i = 0; i < n; ++i) {
    const bool last = i == n - 1;
    c.WriteElement(static_cast<UByte>(0x10 * (i % 4)), last ? data.data() : nullptr,
                   last ? data.size() : 0);
  }
}

TEST(BlockListTest, ARecordThatDoesNotFitGoesWholeIntoANewNodeAndReadsBackAcrossIt) {
  BlockList list;
  BlockListCursor c;
  c.Open(list, 7);
  std::vector<UByte> first(1000, 0x11);
  ASSERT_TRUE(c.Write(first.data(), first.size()));
  std::vector<UByte> record(100);
  for (int i = 0; i < 100; ++i) record[static_cast<std::size_t>(i)] = static_cast<UByte>(i);
  ASSERT_TRUE(c.Write(record.data(), record.size()));
  c.Close();
  ASSERT_EQ(list.NodeCount(), 2);
  EXPECT_EQ(list.head->used, 1000);
  EXPECT_EQ(list.head->next->key, 7);
  EXPECT_EQ(list.head->next->used, 100);

  BlockListCursor r;
  r.Open(list, 7);
  std::vector<UByte> back(1000);
  ASSERT_TRUE(r.Read(back.data(), back.size()));
  EXPECT_EQ(back, first);
  std::vector<UByte> got(100);
  ASSERT_TRUE(r.Read(got.data(), got.size()));
  EXPECT_EQ(got, record);
  EXPECT_EQ(r.Node(), list.head->next);
  // Past the key's last byte the reads end.
  EXPECT_FALSE(r.Read(got.data(), 1));
}

TEST(BlockListTest, KeyZeroGoesToTheHeadAndAnUnwrittenNodeIsRemovedOnClose) {
  BlockList list;
  BlockListCursor c;
  c.Open(list, 5);
  c.WriteWord(0);
  c.Close();
  BlockListCursor z;
  z.Open(list, 0);
  EXPECT_TRUE(z.Created());
  EXPECT_EQ(Keys(list), (std::vector<UWord>{0, 5}));
  z.Close();
  EXPECT_EQ(Keys(list), (std::vector<UWord>{5}));
  // Written, it stays at the head; a new key goes to the end.
  z.Open(list, 0);
  z.WriteWord(0);
  z.Close();
  BlockListCursor g;
  g.Open(list, 9);
  g.WriteWord(0);
  g.Close();
  EXPECT_EQ(Keys(list), (std::vector<UWord>{0, 5, 9}));
  // Opening an existing key makes nothing.
  g.Open(list, 5);
  EXPECT_FALSE(g.Created());
  g.Close();
  EXPECT_EQ(list.NodeCount(), 3);
  EXPECT_TRUE(list.DeleteKey(5));
  EXPECT_FALSE(list.DeleteKey(5));
  EXPECT_EQ(Keys(list), (std::vector<UWord>{0, 9}));
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(block_list::LiveNodes(), 0);
}

TEST(BlockListTest, NextKeyAndSeekKeyWalkTheKeysInChainOrder) {
  BlockList list;
  for (UWord key : {0, 3, 8}) {
    BlockListCursor c;
    c.Open(list, key);
    // Key 3 spans two nodes.
    std::vector<UByte> bytes(1500, static_cast<UByte>(key));
    c.Write(bytes.data(), 1000);
    if (key == 3) c.Write(bytes.data(), 500);
  }
  BlockListCursor c;
  c.Open(list, 0);
  EXPECT_EQ(c.NextKey(), 3);
  EXPECT_EQ(c.NextKey(), 8);
  EXPECT_EQ(c.NextKey(), 0);
  EXPECT_TRUE(c.SeekKey(3));
  EXPECT_EQ(c.Key(), 3);
  EXPECT_FALSE(c.SeekKey(4));
  // A key-0 node made by the open and left empty goes, and the walk still reaches the keys.
  ASSERT_TRUE(list.DeleteKey(0));
  BlockListCursor z;
  z.Open(list, 0);
  ASSERT_TRUE(z.Created());
  EXPECT_EQ(z.NextKey(), 3);
  EXPECT_EQ(Keys(list), (std::vector<UWord>{3, 3, 8}));
  EXPECT_EQ(z.NextKey(), 8);
  EXPECT_EQ(z.NextKey(), 0);
}

TEST(BlockListTest, NextItemSkipsTheRestOfAnItemAndSeekItemFindsByReference) {
  BlockList list;
  BlockListCursor c;
  c.Open(list, 0);
  WriteItem(c, 0x2A41, 3, {1, 2, 3});
  WriteItem(c, 0x2A42, 2);
  WriteItem(c, 0x2A43, 1, {9});
  c.WriteWord(0);
  c.Close();

  BlockListCursor r;
  r.Open(list, 0);
  EXPECT_EQ(r.NextItem(), 0x2A41);
  EXPECT_EQ(r.ElementsLeft(), 3);
  EXPECT_EQ(r.ItemShape(), 600);
  // Left unread, its elements are skipped.
  EXPECT_EQ(r.NextItem(), 0x2A42);
  EXPECT_EQ(r.NextItem(), 0x2A43);
  UByte code = 0;
  UWord length = 0;
  const UByte* data = nullptr;
  ASSERT_TRUE(r.ReadElement(code, length, data));
  EXPECT_EQ(code & 0x40, 0x40);
  ASSERT_EQ(length, 1);
  EXPECT_EQ(data[0], 9);
  EXPECT_FALSE(r.ReadElement(code, length, data));
  EXPECT_EQ(r.NextItem(), 0);

  r.Open(list, 0);
  ASSERT_TRUE(r.SeekItem(0x2A42));
  // A copy walks on from the same place and leaves the original where it was.
  std::unique_ptr<BlockListCursor> copy = r.Copy();
  EXPECT_EQ(copy->Item(), 0x2A42);
  EXPECT_EQ(copy->NextItem(), 0x2A43);
  EXPECT_EQ(r.Item(), 0x2A42);
  EXPECT_EQ(r.NextItem(), 0x2A43);
  copy->Delete();
  r.Open(list, 0);
  EXPECT_FALSE(r.SeekItem(0x2A44));
}

TEST(BlockListTest, ACopyNeverFreesTheNodeItsOriginalMade) {
  BlockList list;
  BlockListCursor c;
  c.Open(list, 4);
  {
    BlockListCursor copy;
    c.CopyTo(copy);
  }
  EXPECT_EQ(list.NodeCount(), 1);
  c.Close();
  EXPECT_EQ(list.NodeCount(), 0);
}

TEST(BlockListTest, ElementDataTooBigForANodeIsStoredWithoutAndCounted) {
  BlockList list;
  BlockListCursor c;
  c.Open(list, 0);
  std::vector<UByte> huge(1500, 7);
  ASSERT_TRUE(c.WriteElement(0x30, huge.data(), huge.size()));
  EXPECT_EQ(c.CutElements(), 1);
  EXPECT_EQ(list.head->used, 1);
  EXPECT_EQ(list.head->data[0], 0x30);
  // Data that fit are stored with the flag.
  std::vector<UByte> small(1000, 7);
  ASSERT_TRUE(c.WriteElement(0x30, small.data(), small.size()));
  EXPECT_EQ(list.head->data[1], 0x70);
}

TEST(BlockListTest, ANodeThatCannotBeMadeDropsTheWriteAndWritesNothingThroughIt) {
  BlockList list;
  block_list::SetNodeLimitForTests(1);
  BlockListCursor c;
  c.Open(list, 2);
  std::vector<UByte> bytes(1000, 1);
  ASSERT_TRUE(c.Write(bytes.data(), bytes.size()));
  EXPECT_FALSE(c.Write(bytes.data(), 100));
  EXPECT_EQ(c.DroppedWrites(), 1);
  EXPECT_EQ(list.NodeCount(), 1);
  EXPECT_EQ(list.head->used, 1000);
  // A cursor whose node could not be made drops every write.
  BlockListCursor d;
  d.Open(list, 3);
  EXPECT_EQ(d.Node(), nullptr);
  EXPECT_FALSE(d.WriteWord(1));
  EXPECT_EQ(d.DroppedWrites(), 1);
  EXPECT_EQ(d.NextItem(), 0);
}

TEST(BlockListTest, SerialisedNodesReadBackAndBadCountsAreBounded) {
  BlockList list;
  BlockListCursor c;
  c.Open(list, 0);
  WriteItem(c, 0x2A41, 2, {5, 6});
  c.WriteWord(0);
  c.Close();
  std::vector<UByte> bytes;
  list.Serialise(bytes);
  BlockList back;
  ASSERT_TRUE(back.Deserialise(bytes.data(), bytes.size()));
  std::vector<UByte> again;
  back.Serialise(again);
  EXPECT_EQ(again, bytes);

  // A node claiming more than 1024 used bytes keeps at most a node's worth.
  std::vector<UByte> bad = {0, 0, 0xFF, 0xFF};
  bad.resize(4 + 2000, 0xAB);
  ASSERT_TRUE(back.Deserialise(bad.data(), bad.size()));
  EXPECT_EQ(back.head->used, 1024);
  // An element whose length runs past the key ends the walk without reading past the node.
  std::vector<UByte> entry = {0, 0, 10, 0, 0x41, 0x2A, 0x10, 0, 0x58, 2, 3, 0x40, 0xFF, 0xFF};
  ASSERT_TRUE(back.Deserialise(entry.data(), entry.size()));
  BlockListCursor r;
  r.Open(back, 0);
  EXPECT_EQ(r.NextItem(), 0x2A41);
  UByte code = 0;
  UWord length = 0;
  const UByte* data = nullptr;
  EXPECT_FALSE(r.ReadElement(code, length, data));
  EXPECT_EQ(r.NextItem(), 0);
}

}  // namespace
