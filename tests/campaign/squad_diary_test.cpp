// The squadron diary's records: the arrays and their growth, the stored form and the bounds of
// its reader, the entries packages make, the walkers and the text area.

#include "campaign/squad_diary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/unique_id.h"

#include "package_battlefield.h"

namespace sdiary_test {

constexpr UByte kRafUnit = 64;
constexpr UByte kGruppe = 160;
constexpr UByte kGruppe2 = 161;
constexpr ULong kDate = Campaign::kFirstDay + 3 * 86400u;

// A squad of a package, as the package services add it.
PackageSquad& AddSquadTo(Package& p, UByte unit, UByte role, SByte target, ULong aircraft) {
  PackageSquad& e = *p.squads.Add(static_cast<UWord>(0x1200 + p.squads.Count()));
  e.squadNum = unit;
  e.role = role;
  e.target = target;
  e.aircraft = aircraft | aircraft << 4;
  return e;
}

class SquadDiaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Campaign::Date = kDate;
    Campaign::CurrentTime = 36000;
  }
  static DiaryData& D() { return SquadDiary::data; }
  static std::vector<UByte> Stored() { return SquadDiary::Write(); }
};

// ---- Arrays, growth and the stored form ----

TEST_F(SquadDiaryTest, AFreshDiaryHasItsFirstCapacitiesAndStoresIn3638Bytes) {
  EXPECT_EQ(D().days.Cap(), 15);
  EXPECT_EQ(D().raidGroups.Cap(), 30);
  EXPECT_EQ(D().lwSquads.Cap(), 60);
  EXPECT_EQ(D().intercepts.Cap(), 30);
  EXPECT_EQ(D().rafSquads.Cap(), 35);
  EXPECT_EQ(D().texts.Cap(), 0);
  EXPECT_EQ(D().textPos, -DIARY_TEXT_BLOCK);
  const std::vector<UByte> bytes = Stored();
  EXPECT_EQ(bytes.size(), 3638u);
  // The save grows the text array to 5 first; no text area.
  EXPECT_EQ(D().texts.Cap(), 5);
  EXPECT_EQ(D().TextAreaSize(), 0);
  EXPECT_EQ(bytes[0], 6);
  EXPECT_EQ(bytes[2], 7);
}

TEST_F(SquadDiaryTest, TheSixteenthDayGrowsTheDaysToThirty) {
  for (int n = 0; n < 15; ++n) ASSERT_EQ(SquadDiary::AddDay(), n);
  EXPECT_EQ(D().days.Cap(), 15);
  EXPECT_EQ(SquadDiary::AddDay(), 15);
  EXPECT_EQ(D().days.Cap(), 30);
  // The grown records start empty.
  EXPECT_EQ(D().days.records[29].firstRaidGroup, DIARY_NONE);
  EXPECT_EQ(D().days.records[29].firstIntercept, DIARY_NONE);
}

TEST_F(SquadDiaryTest, WriteReadWriteGivesTheSameBytesFreshAndFilled) {
  const std::vector<UByte> fresh = Stored();
  ASSERT_TRUE(SquadDiary::Read(fresh.data(), fresh.size()));
  EXPECT_EQ(Stored(), fresh);

  SquadDiary::AddEmptyRaid(kDate);
  const int g = SquadDiary::AddRaidGroup(0);
  int lw = -1;
  SquadDiary::FindOrAddLWSquad(kGruppe, g, lw);
  D().lwSquads.records[static_cast<std::size_t>(lw)].kills[2] = 3;
  const int i = SquadDiary::AddIntercept(g, 40000);
  const int raf = SquadDiary::AddRAFSquad(i, kRafUnit);
  D().rafSquads.records[static_cast<std::size_t>(raf)].landingTime = 45000;
  const int t = SquadDiary::AddTextEntry(raf, false);
  SquadDiary::SetEntryText(D().texts.At(t), "Two Dorniers over Dover.");
  const int t2 = SquadDiary::AddTextEntry(lw, true);
  SquadDiary::SetEntryText(D().texts.At(t2), "Bombed the docks.");

  const std::vector<UByte> filled = Stored();
  SquadDiary::Reset();
  ASSERT_TRUE(SquadDiary::Read(filled.data(), filled.size()));
  EXPECT_EQ(Stored(), filled);
  EXPECT_STREQ(SquadDiary::EntryText(D().texts.At(1)), "Bombed the docks.");
  EXPECT_EQ(D().lwSquads.records[0].kills[2], 3);
  EXPECT_EQ(D().rafSquads.records[0].landingTime, 45000);
  EXPECT_EQ(D().textsAreLW, 1);
}

// The stored fresh diary with one field changed: offsets into the 89-byte block after the pair.
struct ReaderCase {
  const char* name;
  std::size_t offset;  // -1: cut the bytes
  SLong value;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.name;
}

class SquadDiaryReaderTest : public SquadDiaryTest,
                             public ::testing::WithParamInterface<ReaderCase> {};

void PutS32(std::vector<UByte>& b, std::size_t at, SLong v) {
  const auto u = static_cast<ULong>(v);
  for (int k = 0; k < 4; ++k)
    b[at + static_cast<std::size_t>(k)] = static_cast<UByte>(u >> (8 * k));
}

TEST_P(SquadDiaryReaderTest, ADamagedDiaryIsRefusedAndTheDiaryKept) {
  const ReaderCase& c = GetParam();
  SquadDiary::AddDay();
  const int t = SquadDiary::AddTextEntry(0, false);
  SquadDiary::SetEntryText(D().texts.At(t), "kept");
  std::vector<UByte> bytes = Stored();
  const std::vector<UByte> before = bytes;
  if (c.offset == static_cast<std::size_t>(-1)) {
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.value));
  } else if (c.offset == static_cast<std::size_t>(-2)) {
    bytes.push_back(0);
  } else if (c.offset == static_cast<std::size_t>(-3)) {
    // The last byte of the text area: a text that does not end inside it.
    bytes.back() = 'x';
  } else {
    PutS32(bytes, 4 + c.offset, c.value);
  }
  std::string error;
  EXPECT_FALSE(SquadDiary::Read(bytes.data(), bytes.size(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Stored(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, SquadDiaryReaderTest,
    ::testing::Values(
        ReaderCase{"text capacity past 65535", 8, 65536}, ReaderCase{"negative capacity", 20, -1},
        ReaderCase{"last index at the capacity", 52, 15}, ReaderCase{"last index below -1", 4, -2},
        ReaderCase{"area above 66048 bytes", 84, 66049}, ReaderCase{"area size negative", 84, -512},
        ReaderCase{"current block outside the area", 80, 4096},
        ReaderCase{"counts the bytes cannot hold", 56, 1000},
        ReaderCase{"cut short", static_cast<std::size_t>(-1), 7},
        ReaderCase{"bytes after the diary", static_cast<std::size_t>(-2), 0},
        ReaderCase{"text not ended", static_cast<std::size_t>(-3), 0}));

TEST_F(SquadDiaryTest, TheReaderRefusesATextOffsetOutsideTheArea) {
  const int t = SquadDiary::AddTextEntry(0, false);
  ASSERT_GE(t, 0);
  std::vector<UByte> bytes = Stored();
  // The first text record's offset field (bytes 12-13 of the record) past the area.
  const std::size_t textsAt =
      4 + DIARY_DATA_BYTES + 17 * 60 + 24 * 35 + 22 * 30 + 22 * 30 + 16 * 15;
  bytes[textsAt + 12] = 0x00;
  bytes[textsAt + 13] = 0x08;  // 2048: the area holds 512
  ASSERT_EQ(D().TextAreaSize(), 512);
  EXPECT_FALSE(SquadDiary::Read(bytes.data(), bytes.size()));
}

TEST_F(SquadDiaryTest, AReadDiaryTakesOnlyItsOwnBytesWhenAskedForItsLength) {
  std::vector<UByte> bytes = Stored();
  const std::size_t size = bytes.size();
  bytes.push_back(0xAB);
  std::size_t used = 0;
  ASSERT_TRUE(SquadDiary::Read(bytes.data(), bytes.size(), nullptr, &used));
  EXPECT_EQ(used, size);
}

// ---- Entries from packages ----

class SquadDiaryPackagesTest : public SquadDiaryTest {
 protected:
  void SetUp() override {
    SquadDiaryTest::SetUp();
    Node_Data.squadrons.push_back(
        Squadron{.number = kRafUnit, .aircraftType = 0, .airfield = 0x3100});
    Node_Data.squadrons.push_back(Squadron{.number = kGruppe, .aircraftType = 11});
    Node_Data.squadrons.push_back(Squadron{.number = kGruppe2, .aircraftType = 6});
  }

  // A Luftwaffe package: bombers on targets 0 and 1, a detached escort (role 17) and a return
  // escort (role 33).
  static Package& Raid(int n) {
    Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    p.duty = 8;
    p.status = 8;
    p.targets[0].uid = 0x2101;
    p.targets[1].uid = 0x2102;
    p.targets[3].uid = 0x2104;
    p.targetTime = 43200;
    p.timeOffset = 60;
    p.dogleg = 0x2500;
    AddSquadTo(p, kGruppe, 8, 0, 9);
    AddSquadTo(p, kGruppe, 8, 1, 6);
    AddSquadTo(p, kGruppe2, 17, -1, 5);
    AddSquadTo(p, kGruppe2, 33, -3, 4);
    return p;
  }
};

TEST_F(SquadDiaryPackagesTest, ALuftwaffePackageMakesOneDayAndARaidGroupPerKey) {
  Package& p = Raid(5);
  SquadDiary::AddPackage(Campaign_Packages, 5);
  ASSERT_EQ(D().days.last, 0);
  EXPECT_EQ(D().days.records[0].pointUID, 0x2500);
  EXPECT_EQ(D().days.records[0].firstRaidGroup, 0);
  ASSERT_EQ(D().raidGroups.last, 3);
  // Keys 3, 4, 1 and 0 in the order their first squads come.
  const RaidGroup* g = D().raidGroups.records.data();
  EXPECT_EQ(g[0].uid, 0x2101);
  EXPECT_EQ(g[1].uid, 0x2102);
  EXPECT_EQ(g[0].kind, 1);
  EXPECT_EQ(g[2].kind, 3);  // the detached escort's group, key 1
  EXPECT_EQ(g[3].kind, 4);  // the return escort's group, key 0
  EXPECT_EQ(g[3].uid, 0x2101);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(g[k].day, 0);
    EXPECT_EQ(g[k].time, 43260);
  }
  // Each squad links to its entry (bit 30: the Luftwaffe); the package to the first.
  for (const PackageSquad& s : p.squads.Entries()) {
    ASSERT_NE(SquadDiary::LWOfRef(s.diaryLink), nullptr);
  }
  EXPECT_EQ(p.diaryLink, p.squads.Entry(0).diaryLink);
  EXPECT_EQ(SquadDiary::RaidGroupOf(p.squads.Entry(3).diaryLink), 3);
  EXPECT_EQ(SquadDiary::FirstLWSquadOfRaidGroup(1), 1);
  EXPECT_EQ(SquadDiary::NextRaidGroupSameDay(3), -1);
  EXPECT_EQ(SquadDiary::NextRaidGroupSameDay(0), 1);
}

TEST_F(SquadDiaryPackagesTest, TwoSquadsOfOneGruppeInARaidGroupShareAnEntry) {
  Package& p = Campaign_Packages.pack[2];
  p.duty = 8;
  AddSquadTo(p, kGruppe, 8, 0, 9);
  AddSquadTo(p, kGruppe, 8, 0, 3);
  SquadDiary::AddPackage(Campaign_Packages, 2);
  ASSERT_EQ(D().lwSquads.last, 0);
  EXPECT_EQ(D().lwSquads.records[0].noaclaunched, 12);
  EXPECT_EQ(p.squads.Entry(0).diaryLink, p.squads.Entry(1).diaryLink);
}

TEST_F(SquadDiaryPackagesTest, FindDayGivesTheDayStartRecordOfTheDate) {
  SquadDiary::AddEmptyRaid(kDate);
  Raid(5);
  SquadDiary::AddPackage(Campaign_Packages, 5);
  EXPECT_EQ(D().days.last, 1);
  EXPECT_EQ(SquadDiary::FindDay(kDate + 5000), 0);
  EXPECT_EQ(D().raidGroups.records[0].kind, 2);
  EXPECT_EQ(SquadDiary::FindDay(kDate + 86400), -1);
}

TEST_F(SquadDiaryPackagesTest,
       AnRAFPackageWithoutAKnownRaidMakesAnOpenInterceptForTodaysFirstGroup) {
  Package& raid = Raid(5);
  SquadDiary::AddPackage(Campaign_Packages, 5);
  Package& f = Campaign_Packages.pack[7];
  f.duty = 1;
  f.targets[0].uid = 0x4000 | 5 << 5 | 0;  // a raid code is no leader: not in the band
  AddSquadTo(f, kRafUnit, 1, 0, 12).takeOffTime = 41000;
  SquadDiary::AddPackage(Campaign_Packages, 7);
  // No leader record links the raid: the intercept is made open for today's first group.
  ASSERT_EQ(D().intercepts.last, 0);
  EXPECT_EQ(D().intercepts.records[0].raidGroup, 0);
  EXPECT_EQ(D().intercepts.records[0].open, 1);
  EXPECT_EQ(D().intercepts.records[0].time, 36000);
  const RAFSquadEntry& e = D().rafSquads.records[0];
  EXPECT_EQ(e.noaclaunched, 12);
  EXPECT_EQ(e.placeWord, 0x3100);
  EXPECT_EQ(f.squads.Entry(0).diaryLink, 0);
  EXPECT_EQ(SquadDiary::InterceptOfSquad(0), 0);
  EXPECT_EQ(SquadDiary::FirstRAFSquadOfIntercept(0), 0);
  (void)raid;
}

// ---- Walkers ----

TEST_F(SquadDiaryTest, NextWalkersStopAtAnExactlyFullArray) {
  const int i = SquadDiary::AddIntercept(-1, 0);
  for (int n = 0; n < 35; ++n) ASSERT_EQ(SquadDiary::AddRAFSquad(i, kRafUnit), n);
  ASSERT_EQ(D().rafSquads.Cap(), 35);
  ASSERT_EQ(D().rafSquads.last, 34);
  EXPECT_EQ(SquadDiary::NextRAFSquadSameIntercept(33), 34);
  EXPECT_EQ(SquadDiary::NextRAFSquadSameIntercept(34), -1);
  EXPECT_EQ(SquadDiary::NextEntryOfSquad(34), -1);
  EXPECT_EQ(SquadDiary::LatestEntryOfSquad(kRafUnit), 34);
  EXPECT_EQ(SquadDiary::PrevEntryOfSquad(34), 33);
  EXPECT_EQ(SquadDiary::FirstEntryOfSquad(kRafUnit), 0);
  // Five text entries fill the text array exactly: the walk ends inside it.
  for (int n = 0; n < 5; ++n) SquadDiary::AddTextEntry(n, false);
  ASSERT_EQ(D().texts.Cap(), 5);
  int walked = 0;
  for (DiaryText* t = SquadDiary::FirstEntry(); t != nullptr; t = SquadDiary::NextEntry(t))
    ++walked;
  EXPECT_EQ(walked, 5);
}

TEST_F(SquadDiaryTest, WalkersGiveNothingForNoneAndForIndexesPastTheUsedRecords) {
  EXPECT_EQ(SquadDiary::FirstEntry(), nullptr);
  EXPECT_EQ(SquadDiary::SquadOfRef(-1), nullptr);
  EXPECT_EQ(SquadDiary::SquadOfRef(DIARY_LW_REF | 3), nullptr);
  EXPECT_EQ(SquadDiary::RaidGroupOf(5), -1);
  EXPECT_EQ(SquadDiary::FirstRaidGroupOfDay(DIARY_NONE), -1);
  EXPECT_EQ(SquadDiary::EntryText(nullptr), nullptr);
}

// ---- Text area ----

TEST_F(SquadDiaryTest, EachTextEntryOwnsABlockAndOnlyTheLastMayGrowPastIt) {
  const int a = SquadDiary::AddTextEntry(0, false);
  const int b = SquadDiary::AddTextEntry(1, false);
  DiaryText* ta = D().texts.At(a);
  DiaryText* tb = D().texts.At(b);
  EXPECT_EQ(ta->text, 0);
  EXPECT_EQ(tb->text, 512);
  EXPECT_EQ(D().textPos, 512);
  EXPECT_EQ(D().prevBlock, 0);
  // The first is followed by a text: its room is its block, and it may not grow.
  SquadDiary::SetEntryText(ta, std::string(700, 'a'));
  EXPECT_EQ(std::strlen(SquadDiary::EntryText(ta)), 511u);
  EXPECT_EQ(SquadDiary::EntryTextRoom(ta), 0);
  // The last grows the area in whole blocks and moves the current block with it.
  SquadDiary::SetEntryText(tb, std::string(1500, 'b'));
  EXPECT_EQ(std::strlen(SquadDiary::EntryText(tb)), 1500u);
  EXPECT_EQ(D().TextAreaSize(), 2048);
  EXPECT_EQ(D().textPos, 512 + 1024);
  EXPECT_EQ(SquadDiary::EntryTextRoom(tb), DIARY_TEXT_WRAP - 512 - 1500);
}

TEST_F(SquadDiaryTest, PastSixtyFourKilobytesTheOldestEntriesLoseTheirText) {
  const int first = SquadDiary::AddTextEntry(0, false);
  SquadDiary::SetEntryText(D().texts.At(first), "oldest");
  for (int n = 1; n < 128; ++n) SquadDiary::AddTextEntry(n, false);
  EXPECT_EQ(D().textPos, 127 * 512);
  EXPECT_STREQ(SquadDiary::EntryText(D().texts.At(first)), "oldest");
  const int wrapped = SquadDiary::AddTextEntry(128, false);
  EXPECT_EQ(D().texts.At(wrapped)->text, 0);
  SquadDiary::SetEntryText(D().texts.At(wrapped), "newest");
  // The first entry's block is the newest's now: it has no text rather than the newer one.
  EXPECT_EQ(D().texts.At(first)->text, DIARY_NONE);
  EXPECT_EQ(SquadDiary::EntryText(D().texts.At(first)), nullptr);
  EXPECT_STREQ(SquadDiary::EntryText(D().texts.At(wrapped)), "newest");
  EXPECT_LE(D().TextAreaSize(), DIARY_TEXT_WRAP + 1 + DIARY_TEXT_BLOCK);
  // The wrapped diary stores and reads back.
  const std::vector<UByte> bytes = Stored();
  ASSERT_TRUE(SquadDiary::Read(bytes.data(), bytes.size()));
  EXPECT_EQ(Stored(), bytes);
}

TEST_F(SquadDiaryTest, ALongTextAfterTheWrapTakesTheTextOfTheOlderEntriesItRunsOver) {
  for (int n = 0; n < 128; ++n) {
    const int t = SquadDiary::AddTextEntry(n, false);
    SquadDiary::SetEntryText(D().texts.At(t), "entry " + std::to_string(n));
  }
  const int wrapped = SquadDiary::AddTextEntry(128, false);
  ASSERT_EQ(D().texts.At(wrapped)->text, 0);
  // Runs over the blocks of entries 1 and 2 (at 512 and 1024), not into entry 3's.
  SquadDiary::SetEntryText(D().texts.At(wrapped), std::string(1100, 'n'));
  EXPECT_EQ(std::strlen(SquadDiary::EntryText(D().texts.At(wrapped))), 1100u);
  for (int old : {1, 2}) EXPECT_EQ(SquadDiary::EntryText(D().texts.At(old)), nullptr) << old;
  EXPECT_STREQ(SquadDiary::EntryText(D().texts.At(3)), "entry 3");
  // The next entry's block follows the long text, and entry 3 loses its text to it.
  const int next = SquadDiary::AddTextEntry(129, false);
  EXPECT_EQ(D().texts.At(next)->text, 1536);
  EXPECT_EQ(SquadDiary::EntryText(D().texts.At(3)), nullptr);
  EXPECT_EQ(std::strlen(SquadDiary::EntryText(D().texts.At(wrapped))), 1100u);
}

TEST_F(SquadDiaryTest, AHandleKeepsItsEntryWhileTheArraysGrow) {
  const int i = SquadDiary::AddIntercept(-1, 0);
  const SLong ref = SquadDiary::AddRAFSquad(i, kRafUnit);
  SquadDiaryEntry* h = SquadDiary::Handle(ref);
  ASSERT_NE(h, nullptr);
  for (int n = 0; n < 200; ++n) SquadDiary::AddRAFSquad(i, kRafUnit + 1);
  EXPECT_GT(D().rafSquads.Cap(), 35);
  EXPECT_EQ(SquadDiary::Handle(ref), h);
  ASSERT_NE(SquadDiary::SquadOfRef(h->ref), nullptr);
  EXPECT_EQ(SquadDiary::SquadOfRef(h->ref)->SquadNum, kRafUnit);
}

// An RAF package whose target is a raid's leader, as the campaign loads and links the raid.
class SquadDiaryInterceptTest : public ExprTestBase {
 protected:
  void SetUp() override {
    ExprTestBase::SetUp();
    ItemDeleterHooks hooks = GetItemDeleterHooks();
    hooks.deleteInfoRecord = &persons4::DeleteInfoRecord;
    SetItemDeleterHooks(hooks);
    Campaign::Date = kDate;
    Campaign::CurrentTime = 36000;
  }
  void TearDown() override {
    ClearUIDTable();
    ExprTestBase::TearDown();
  }
};

TEST_F(SquadDiaryInterceptTest, AnInterceptMeetsTheRaidGroupOfTheRaidItsTargetLeads) {
  campaigntest::LoadPackageBattlefield(0, {0x1200}, {});
  Package& raid = Campaign_Packages.pack[0];
  raid.duty = 8;
  raid.status = 8;
  raid.targets[0].uid = 0x2101;
  PackageSquad& bombers = *raid.squads.Add(0x1200);
  bombers.squadNum = kGruppe;
  bombers.role = 8;
  bombers.target = 0;
  bombers.aircraft = 9 | 9 << 4;
  ASSERT_TRUE(raid.squads.SetStoredMask(0x1FF));
  LinkPackage(raid, 0);
  SquadDiary::AddPackage(Campaign_Packages, 0);

  Package& f = Campaign_Packages.pack[1];
  f.duty = 1;
  f.targets[0].uid = 0x1200;
  AddSquadTo(f, kRafUnit, 1, 0, 12).takeOffTime = 41000;
  SquadDiary::AddPackage(Campaign_Packages, 1);
  const DiaryIntercept* i = SquadDiary::data.intercepts.At(0);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->raidGroup, SquadDiary::RaidGroupOf(bombers.diaryLink));
  EXPECT_EQ(i->time, 41000);
  EXPECT_EQ(i->open, 0);
  EXPECT_EQ(i->maskBit, 1);
  EXPECT_EQ(SquadDiary::RaidGroupOf(f.squads.Entry(0).diaryLink), 0);
}

}  // namespace sdiary_test
