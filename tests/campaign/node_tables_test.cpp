// The node records: damage and its messages, historic damage, the detection sites' report,
// battlefields, and the tables' byte form.

#include <gtest/gtest.h>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/node_data.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "sample_missions.h"
#include "sample_tables.h"
#include "support/temp_folder.h"
#include "world/vehicle_manager.h"

namespace {

// Loads the sample tables into the global Node_Data before each test, so a test may change records
// freely and the next still starts from the sample's values. There is no TearDown: what a test
// leaves in Node_Data stays until the next load.
class NodeTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = mkdata::SampleTablesBytes();
    std::size_t pos = 0;
    ASSERT_TRUE(Node_Data.ReadTables(bytes_, pos));
    // The read has to use up the whole buffer, otherwise the offsets that the bad-table test works
    // out would not fit these bytes.
    ASSERT_EQ(pos, bytes_.size());
    Node_Data.RegisterTables();
  }
  // The pointers lead into Node_Data.items and follow its order, which the day report tests rely
  // on when they expect the first six sites to be chosen.
  std::vector<ItemInfoRecord*> Detection() {
    std::vector<ItemInfoRecord*> out;
    for (ItemInfoRecord& r : Node_Data.items) {
      if (r.table == NT_DETECTION) out.push_back(&r);
    }
    return out;
  }
  // Kept after loading, because the bad-table test makes its damaged copies from these bytes.
  std::vector<UByte> bytes_;
};

TEST_F(NodeTablesTest, LooksUpRecordsByUid) {
  EXPECT_NE(Node_Data.ItemInfo(0x3300), nullptr);
  EXPECT_EQ(Node_Data.ItemInfo(0x3460)->table, NT_DETECTION);
  EXPECT_EQ(Node_Data.ItemInfo(0x3470)->type, 9);
  // UIDs past the tables give null, as does 0x3FFE, which lies below the 0x3FFF limit but has no
  // record.
  EXPECT_EQ(Node_Data.ItemInfo(0x4000), nullptr);
  EXPECT_EQ(Node_Data.ItemInfo(0xFFFF), nullptr);
  EXPECT_EQ(Node_Data.ItemInfo(0x3FFE), nullptr);
  // A satellite's master is its sector station; a station's chain leads to its satellite.
  ItemInfoRecord* sat = Node_Data.ItemInfo(0x3312);
  ASSERT_NE(sat, nullptr);
  EXPECT_EQ(sat->MasterUID(), 0x3302u);
  EXPECT_EQ(sat->Master()->uid, 0x3302u);
  EXPECT_EQ(Node_Data.ItemInfo(0x3302)->Linked(), sat);
  EXPECT_TRUE(Node_Data.ItemInfo(0x3302)->flags & NODE_SECTOR);
}

// Damage is capped at 120 and stored with its lowest bit set, hence 121 for 200. The expected
// estimates fit a midpoint: 40 over an estimate of 255 gives (40 + 50) / 2 = 45, and 90 over a
// lower 30 gives (90 + 100) / 2 = 95. An estimate that already equals the level stays. Reporter 0
// posts no message.
TEST_F(NodeTablesTest, SetDamageCapsAndEstimates) {
  ItemInfoRecord& r = *Node_Data.ItemInfo(0x3001);
  r.damage2 = 255;
  r.SetDamage(200, 0);
  EXPECT_EQ(r.damage, 121);
  r.damage2 = 255;
  r.SetDamage(40, 0);
  EXPECT_EQ(r.damage2, 45);
  r.damage2 = 30;
  r.SetDamage(90, 0);
  EXPECT_EQ(r.damage2, 95);
  r.damage2 = 50;
  r.SetDamage(50, 0);
  EXPECT_EQ(r.damage2, 50);
  EXPECT_TRUE(campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE).empty());
}

struct MessageCase {
  UWord uid;
  SLong level;
  SLong side;
  SLong script;
  UByte seen = 255;  // the estimate before the report
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to name a failing case.
void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << std::hex << c.uid << " level " << std::dec << c.level << " side " << c.side;
}
class DamageMessageTest : public NodeTablesTest,
                          public ::testing::WithParamInterface<MessageCase> {};
TEST_P(DamageMessageTest, PostsBySideAndKind) {
  // Static, so that the hook's lambda can read it without a capture. It is assigned on its own
  // line because a static's initializer would run for the first case only.
  static SLong side;
  side = GetParam().side;
  CampaignUiHooks ui;
  ui.playerSide = [] { return side; };
  SetCampaignUiHooks(ui);
  ItemInfoRecord& r = *Node_Data.ItemInfo(GetParam().uid);
  // Starting from 0 makes each level a rise, and only a rise is reported.
  r.damage = 0;
  r.damage2 = GetParam().seen;
  r.SetDamage(GetParam().level, 0x3400);
  const auto posts = campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].a, GetParam().script);
  EXPECT_EQ(posts[0].b, static_cast<SLong>(GetParam().uid));
}
// On side 1 the node 0x3001 gets a different script at each of 10, 40, 70 and 95, while other
// kinds of node have scripts of their own. For side 2 the 130 is first capped at 120, and with 80
// seen before the estimate becomes (120 + 100) / 2 = 110.
INSTANTIATE_TEST_SUITE_P(
    Scripts, DamageMessageTest,
    ::testing::Values(MessageCase{0x3001, 10, 1, 0x300A3}, MessageCase{0x3001, 40, 1, 0x300A7},
                      MessageCase{0x3001, 70, 1, 0x300AB}, MessageCase{0x3001, 95, 1, 0x3008C},
                      MessageCase{0x3460, 50, 1, 0x20089}, MessageCase{0x3460, 95, 1, 0x40094},
                      MessageCase{0x3300, 100, 1, 0x60077}, MessageCase{0x3310, 100, 1, 0x6007E},
                      // The Luftwaffe is told its estimate: 75, 110 and 10.
                      MessageCase{0x3001, 100, 2, 0x300F9},
                      MessageCase{0x3001, 130, 2, 0x30090, 80},
                      MessageCase{0x3001, 10, 2, 0x30101, 10}));

TEST_F(NodeTablesTest, ASilentReporterOrNoRiseTellsNothing) {
  ItemInfoRecord& r = *Node_Data.ItemInfo(0x3001);
  r.damage2 = 255;
  // The order matters: this call raises the damage without a message, so the 30 that follows is no
  // rise even though its reporter does speak.
  r.SetDamage(50, 0x3FFF);
  r.SetDamage(30, 0x3400);  // lower than before: nothing to tell
  EXPECT_TRUE(campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE).empty());
}

// The output is the integer at offset 78. Half of 21 is 10.5, cut to 10; the stored damage of 51
// leads to the same result, since 49 percent of 21 is 10.29.
TEST_F(NodeTablesTest, AFactoryLosesOutput) {
  ItemInfoRecord& f = *Node_Data.ItemInfo(0x3521);  // capacity 21, limit 40
  f.damage2 = 255;
  f.SetDamage(50, 0x3400);
  EXPECT_EQ(f.IntAt(78), 10);
  ItemInfoRecord& g = *Node_Data.ItemInfo(0x3520);  // capacity 20, ceiling 30, bonus 0
  g.SetIntAt(86, 25);
  g.damage2 = 255;
  g.SetDamage(0, 0x3400);
  EXPECT_EQ(g.IntAt(78), 20);  // 20 + 25, within the capacity
}

// At namespace scope so that the relocation hook can write it without a capture. A test has to
// clear it before each call it wants to observe.
SLong relocated = 0;

TEST_F(NodeTablesTest, AirfieldDamageReachesItsSquadrons) {
  CampaignUiHooks ui;
  ui.relocateSquadron = [](SLong sq) { relocated = sq; };
  SetCampaignUiHooks(ui);
  relocated = 0;
  testsupport::TempFolder types{"zv_node_types"};
  Vehicle_Manager.BuildDefaultVehicleTypes(types.path());
  // Clears the airfield of other squadrons, so that the one relocation number and the first
  // message can only concern squadron 70.
  for (Squadron& other : Node_Data.squadrons) {
    if (other.airfield == 0x3305) other.airfield = 0x3306;
  }
  Squadron& s = *Node_Data[70];
  s.airfield = 0x3305;
  s.activity = 6;
  s.serviceable = 16;
  s.repairShort = 0;
  s.repairLong = 0;
  ItemInfoRecord& af = *Node_Data.ItemInfo(0x3305);
  af.damage2 = 255;
  af.DamageAirfield(80, 50, 40, 90, 50, 0x3400);
  EXPECT_EQ(relocated, 70);
  EXPECT_EQ(af.ByteAt(99), 50);
  EXPECT_EQ(af.ByteAt(101), 90);
  // 80 with the lowest bit set, as in SetDamage.
  EXPECT_EQ(af.damage, 81);
  // What left the serviceable aircraft went to repair, a third of it to long repair.
  const int hit = 16 - s.serviceable;
  EXPECT_EQ(s.repairLong, hit / 3);
  EXPECT_EQ(s.repairShort + s.repairLong, hit);
  EXPECT_LE(hit, 16);
  // The war statistics book two thirds as damaged and the rest as lost.
  const int type = WarStats::IndexOfType(s.aircraftType);
  ASSERT_GE(type, 0);
  EXPECT_EQ(WarStats::Counter(type, war_stats::DAMAGED), 2 * hit / 3);
  EXPECT_EQ(WarStats::Counter(type, war_stats::LOST), hit - 2 * hit / 3);
  // The report names the squadron and the aircraft it lost to repair.
  const auto posts = campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE);
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts[0].a, 0x200A0);
  EXPECT_EQ(posts[0].b, 0x3305);
  EXPECT_EQ(posts[0].c, 70);
  EXPECT_EQ(posts[0].d, hit);
  // The same damage again rises by nothing: no squadron is hurt twice.
  const UByte before = s.serviceable;
  // Cleared so that a second relocation would show.
  relocated = 0;
  af.DamageAirfield(80, 50, 40, 90, 50, 0x3400);
  EXPECT_EQ(s.serviceable, before);
  EXPECT_EQ(relocated, 0);
}

// Rising damage moves aircraft to long repair or writes them off; a write-off is owed to the
// type's supply, not booked as a loss in the war statistics.
TEST_F(NodeTablesTest, AirfieldDamageWritesOffAircraftInLongRepair) {
  testsupport::TempFolder types{"zv_node_types"};
  Vehicle_Manager.BuildDefaultVehicleTypes(types.path());
  for (Squadron& other : Node_Data.squadrons) {
    if (other.airfield == 0x3305) other.airfield = 0x3306;
  }
  Squadron& s = *Node_Data[70];
  s.airfield = 0x3305;
  s.activity = 4;
  s.repairShort = 0;
  s.repairLong = 12;
  ItemInfoRecord& af = *Node_Data.ItemInfo(0x3305);
  // Twenty calls, each 6 above the last, because damage that does not rise leaves the squadrons
  // alone. Reporter 0 keeps the messages out.
  for (SLong total = 6; total <= 120; total += 6) {
    af.DamageAirfield(10, total, 0, 0, 0, 0);
  }
  const auto owed = campaign_calls::RecordedOf(CampaignCall::OWE_AIRCRAFT);
  // One call is recorded for each aircraft written off, so the calls must equal what is gone from
  // the 12 in long repair.
  EXPECT_EQ(owed.size(), static_cast<std::size_t>(12 - s.repairLong));
  EXPECT_FALSE(owed.empty());
  for (const CampaignCall& c : owed) EXPECT_EQ(c.a, s.aircraftType);
  // Goes through all types, so a loss booked under the wrong one would be noticed too.
  for (int t = 0; t < war_stats::TYPES; ++t) {
    EXPECT_EQ(WarStats::Counter(t, war_stats::LOST), 0);
    EXPECT_EQ(WarStats::Counter(t, war_stats::DAMAGED), 0);
  }
  EXPECT_EQ(s.repairShort, 0);
}

// A saved convoy under way keeps its place; a count below -1 is refused.
TEST_F(NodeTablesTest, AConvoysPlaceOnItsRouteIsKept) {
  Node_Data.convoys[3].passed = 4;
  std::vector<UByte> bytes;
  Node_Data.WriteTables(bytes);
  // A second object takes the bytes, which keeps Node_Data as it was for the second write below.
  NodeData other;
  std::size_t pos = 0;
  ASSERT_TRUE(other.ReadTables(bytes, pos));
  EXPECT_EQ(other.convoys[3].passed, 4);
  EXPECT_EQ(other.convoys[2].passed, -1);
  // Registering sets the convoys back to -1, so a saved place survives ReadTables but not a
  // RegisterTables call after it.
  other.RegisterTables();
  EXPECT_EQ(other.convoys[3].passed, -1);
  Node_Data.convoys[3].passed = -7;
  std::vector<UByte> bad;
  Node_Data.WriteTables(bad);
  // The first read left pos at the end of its buffer.
  pos = 0;
  EXPECT_FALSE(other.ReadTables(bad, pos));
}

TEST(SyncDumpTest, WritesLabelsBytesAndTheSyncMark) {
  testsupport::TempFolder folder{"zv_sync_dump"};
  node_data::SetSyncDumpPath(folder.File("ovmarto.txt"));
  std::array<UByte, 17> bytes{};
  // The last value, 16 * 16 + 1 = 257, wraps to 01 in a byte. Being the seventeenth, it also shows
  // the line break after sixteen.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<UByte>(i * 16 + 1);
  SyncDump("seed", bytes.data(), bytes.size());
  // A null pointer prints as <NULL> whatever length is given.
  SyncDump("none", nullptr, 4);
  SyncDump("phase", "period end");
  // A null label with null data writes the sync mark and closes the file, so this has to come
  // before the file is read back.
  SyncDump(nullptr, nullptr, 0);
  EXPECT_EQ(testsupport::ReadFile(folder.File("ovmarto.txt")),
            "    seed: 01 11 21 31 41 51 61 71 81 91 a1 b1 c1 d1 e1 f1 \n\t01 \n"
            "    none: <NULL>\n"
            "   phase: period end\n"
            "\n#SYNC###################################################\n\n");
  // Closed: the next dump appends.
  SyncDump("again", "x");
  SyncDump(nullptr, nullptr);
  EXPECT_NE(testsupport::ReadFile(folder.File("ovmarto.txt")).find("   again: x\n"),
            std::string::npos);
}

TEST(MapWeatherTest, NoDayIsLostToTheWeather) {
  // Nonzero at the start, so the zeros below prove that the call writes both.
  UByte a = 7, b = 9;
  EXPECT_FALSE(MapWeather::IsDayLost(&a, &b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(MapWeather::IsDayLost(nullptr, nullptr));
}

// The list is both the start and the result. 0x3001 adds 0x3002 and 0x3003, then 0x3002 adds
// 0x3004 and its link back to 0x3001 is passed over. Zero entries add nothing, and the second
// argument bounds the length of the list.
TEST_F(NodeTablesTest, LinksAreCollectedOnce) {
  Node_Data.ItemInfo(0x3001)->secondaries = {0x3002, 0x3003, 0, 0, 0};
  Node_Data.ItemInfo(0x3002)->secondaries = {0x3001, 0x3004, 0, 0, 0};
  std::vector<UWord> list = {0x3001};
  EXPECT_EQ(Node_Data.CollectLinks(list, 10, 0), 4u);
  EXPECT_EQ(list, (std::vector<UWord>{0x3001, 0x3002, 0x3003, 0x3004}));
  std::vector<UWord> capped = {0x3001};
  EXPECT_EQ(Node_Data.CollectLinks(capped, 2, 0), 2u);
}

TEST_F(NodeTablesTest, HistoricDamageTakesTheLastDayBeforeTheStart) {
  ItemInfoRecord& r = *Node_Data.ItemInfo(0x3005);
  // Each byte holds a day in its low six bits and a level in the top two. Day 9 lies after b = 8
  // and is passed over, so day 3 with level 1 decides and gives 35.
  r.history = {static_cast<UByte>(3 | 1 << 6), static_cast<UByte>(9 | 3 << 6), 0, 0, 0, 0, 0, 0};
  r.type = 12;
  r.seenType = 14;
  Node_Data.ApplyHistoricDamage(12 * 86400);  // b = 8
  EXPECT_EQ(r.damage, 35 | 1);
  EXPECT_EQ(r.damage2, r.damage);
  EXPECT_EQ(r.seenType, 12);
  ItemInfoRecord& later = *Node_Data.ItemInfo(0x3006);
  // Set only now because the call above takes no record and may already have changed this one. Its
  // single entry, day 9, is too late, so the damage stays 0.
  later.history = {static_cast<UByte>(9 | 2 << 6), 0, 0, 0, 0, 0, 0, 0};
  later.damage = 0;
  Node_Data.ApplyHistoricDamage(12 * 86400);
  EXPECT_EQ(later.damage, 0);
}

TEST_F(NodeTablesTest, DayReportChoosesSixBelowSeventyAlways) {
  std::vector<ItemInfoRecord*> sites = Detection();
  for (std::size_t i = 0; i < 7; ++i) sites[i]->damage = 65;
  EXPECT_TRUE(Node_Data.NodeDamageReport());
  int chosen = 0;
  for (std::size_t i = 0; i < 7; ++i) chosen += sites[i]->ByteAt(78);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(sites[i]->ByteAt(78), 1) << i;
  // The seventh draws r = (Rnd x -6) >> 16, below 0 unless the word is 0.
  EXPECT_GE(chosen, 6);
  // One message for each chosen site, counted against the flags because the seventh site is left
  // to chance.
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::INTEL_MESSAGE).size(),
            static_cast<std::size_t>(chosen));
}

TEST_F(NodeTablesTest, DayReportWithManyAboveSeventyChoosesAtMostSix) {
  std::vector<ItemInfoRecord*> sites = Detection();
  for (std::size_t i = 0; i < 10; ++i) sites[i]->damage = 90;
  EXPECT_FALSE(Node_Data.NodeDamageReport());
  int chosen = 0;
  for (ItemInfoRecord* s : sites) chosen += s->ByteAt(78);
  EXPECT_LE(chosen, 6);
  EXPECT_GE(chosen, 1);
}

TEST_F(NodeTablesTest, BattlefieldsOfNodes) {
  EXPECT_EQ(Node_Data.BattlefieldOf(mkdata::kSampleWorks, 0), 0x8A12);
  EXPECT_EQ(Node_Data.BattlefieldOf(0x4000, 0), 0);
  ItemInfoRecord& af = *Node_Data.ItemInfo(0x3300);
  af.alternatives = {0x8B01, 0, 0x8B03};
  // The zero in the middle must not be picked. If it took part in an even draw, fifty rounds would
  // miss it with a chance of only (2/3)^50, about two in a billion.
  for (int i = 0; i < 50; ++i) {
    const FileNum f = Node_Data.BattlefieldOf(0x3300, 1);
    ASSERT_TRUE(f == 0x8B01 || f == 0x8B03) << f;
  }
  ItemInfoRecord& t = *Node_Data.ItemInfo(0x3001);
  t.file = 0x8B10;
  t.alternatives[0] = 0x8B11;
  EXPECT_EQ(Node_Data.BattlefieldOf(0x3001, 0), 0x8B10);
  EXPECT_EQ(Node_Data.BattlefieldOf(0x3001, 1), 0x8B11);
}

// A range without records has a total of 0 and must give 0 rather than divide by it. In the last
// check the type bounds 8 to 8 keep out sites such as 0x3470, which has type 9, so the share is 4
// * 100 / 16 = 25.
TEST_F(NodeTablesTest, PercentagesOverEmptyRangesAreZero) {
  EXPECT_EQ(Node_Data.PercentDestroyed(0x3900, 0x3910, 0, 100), 0);
  EXPECT_EQ(Node_Data.PercentSeenDamaged(0x3900, 0x3910, 0, 100), 0);
  for (UWord uid = 0x3460; uid < 0x3464; ++uid) Node_Data.ItemInfo(uid)->damage = 101;
  // 4 of the 16 observer sites (type 8).
  EXPECT_EQ(Node_Data.PercentDestroyed(0x3460, 0x3480, 8, 8), 25);
}

TEST_F(NodeTablesTest, WriteReadWriteIsByteIdentical) {
  // Changed first, so that the round trip carries values which differ from the sample. Equal bytes
  // alone would not show a field that neither reading nor writing handles, hence the direct checks
  // at the end.
  Node_Data.ItemInfo(0x3001)->SetDamage(77, 0);
  Node_Data[70]->serviceable = 3;
  std::vector<UByte> once;
  Node_Data.WriteTables(once);
  NodeData other;
  std::size_t pos = 0;
  ASSERT_TRUE(other.ReadTables(once, pos));
  std::vector<UByte> twice;
  other.WriteTables(twice);
  EXPECT_EQ(once, twice);
  EXPECT_EQ(other.ItemInfo(0x3001)->damage, 77 | 1);
  EXPECT_EQ(other[70]->serviceable, 3);
  EXPECT_EQ(other.convoys.size(), 32u);
  EXPECT_EQ(other.geschwader.size(), 24u);
}

// Each damage leaves the tables as they were.
TEST_F(NodeTablesTest, BadTablesChangeNothing) {
  const std::vector<UByte> good = bytes_;
  // A marker in memory: a read that stored squadrons before it failed would replace it with the
  // value from the bytes.
  Node_Data[64]->serviceable = 1;
  // Takes the bytes by value and expects a refused read to leave both pos and the marker alone.
  auto rejected = [&](std::vector<UByte> bad, const char* what) {
    std::size_t pos = 0;
    EXPECT_FALSE(Node_Data.ReadTables(bad, pos)) << what;
    EXPECT_EQ(pos, 0u) << what;
    EXPECT_EQ(Node_Data[64]->serviceable, 1) << what;
  };
  rejected(std::vector<UByte>(good.begin(), good.end() - 1), "short");
  rejected({}, "empty");
  std::vector<UByte> uid = good;
  // The high byte of a little-endian UID.
  uid[1] = 0x40;  // first satellite's UID 0x40xx
  rejected(uid, "uid above 0x3FFF");
  // The first squadron's record holds the number of the second.
  std::size_t squadAt = 0;
  // Adds up the tables in file order to find the first squadron. The array below needs an entry
  // for each t under NT_COUNT. Each table takes one record more than its count, so even an empty
  // one moves the offset by a record.
  for (int t = 0; t < NT_COUNT; ++t) {
    const NodeTable order[] = {NT_SATELLITES, NT_SECTORS,  NT_SMALL,     NT_TARGETS, NT_DETECTION,
                               NT_TARGETS2,   NT_INDUSTRY, NT_FACTORIES, NT_CONVOYS};
    const NodeTable tab = order[t];
    std::size_t count = 0;
    if (tab == NT_CONVOYS) {
      count = 32;
    } else {
      for (const ItemInfoRecord& r : Node_Data.items) count += r.table == tab ? 1 : 0;
    }
    squadAt += (count + 1) * static_cast<std::size_t>(NodeTableShapeOf(tab).recordSize);
  }
  // Checks the computed offset before anything is changed there; a wrong one would damage some
  // other field.
  ASSERT_EQ(good[squadAt], 64);
  std::vector<UByte> number = good;
  number[squadAt] = 66;
  rejected(number, "squadron out of place");
  // Fields that index the unit texts and type tables.
  const std::size_t gruppeAt = squadAt + 56 * 34;
  const std::size_t waderAt = gruppeAt + 73 * 23;
  ASSERT_EQ(good[gruppeAt], 160);
  ASSERT_EQ(good[waderAt + 1], 3);
  const std::pair<std::size_t, UByte> fields[] = {
      {squadAt + 21, 6}, {gruppeAt + 21, 3}, {waderAt, 4}, {waderAt + 3, 5}, {waderAt + 3, 13}};
  for (const auto& [at, value] : fields) {
    // A fresh copy each time, so that a refusal is due to this one byte.
    std::vector<UByte> bad = good;
    bad[at] = value;
    rejected(bad, "unit field out of range");
  }
  // A record in the 26-byte table, which holds none.
  std::vector<UByte> extra = good;
  // Skips the first two tables, 16 records each with the extra one: 1712 + 1936 = 3648. That is
  // the first byte of the empty table's only record.
  extra[16 * 107 + 16 * 121] = 1;
  rejected(extra, "records past the built-in count");
}

}  // namespace
