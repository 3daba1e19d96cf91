// The intelligence messages: posting with its side filter, repeat suppression and stamps, the
// alert reaction's dialogs, the choice of the message spoken next, and the stored form of both
// lists.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/intel_messages.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "core/math_lib.h"
#include "sample_radio.h"
#include "sample_tables.h"
#include "sound/phrases.h"
#include "sound/radio_scripts.h"
#include "sound/speech_context.h"
#include "world/info_records.h"
#include "world/shell_hooks.h"
#include "world/unique_id.h"

namespace {

// The tests drive the global message list in Node_Data through Post and observe the results by
// replacing the UI and shell hooks with recorders. SetUp clears the record, loads sample tables
// and scripts, then installs the hooks; the tests then compare ring slots, cues, alerts, dialogs
// and spoken radio lists with what a post should cause. AddSquad registers air groups in the
// global UID table, which is how a post's uid leads to a package, and TearDown takes them out
// again. The last test stands apart and checks the sample radio files themselves.
struct Dialog {
  SLong package;
  SLong squad;
  SLong message;
  bool operator==(const Dialog&) const = default;
};

// Everything the UI hooks were asked to do since SetUp, in call order, so that a test can count
// repeated calls as well as compare their values.
struct UiRecord {
  std::vector<SLong> cues;
  std::vector<SLong> alerts;
  std::vector<Dialog> dialogs;
};

// The hooks installed in SetUp capture nothing, so they reach the record through this one static
// object. It outlives each test, which is why SetUp must empty it.
UiRecord& Ui() {
  static UiRecord record;
  return record;
}

// GoogleTest finds this by argument lookup and uses it to print a readable dialog when a
// comparison fails.
void PrintTo(const Dialog& d, std::ostream* os) {
  *os << "{" << d.package << ", " << d.squad << ", " << d.message << "}";
}

// Script k (argument k - 1): its first phrase 0x3000 + k, then a number.
std::vector<std::vector<UWord>> Scripts() {
  std::vector<std::vector<UWord>> s;
  for (int k = 1; k <= 12; ++k) s.push_back({static_cast<UWord>(0x3000 + k), 0x7F00});
  std::vector<UWord> longList;
  for (int i = 0; i < 40; ++i) longList.push_back(static_cast<UWord>(0x3101 + i));
  s.push_back(longList);  // 13: longer than a message holds
  return s;
}

// Shared setup for the message tests: the player is the RAF (side 1) and no Geschwader is chosen
// unless a test changes that.
class IntelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ui() = UiRecord{};
    ActivateUIDTable();
    const std::vector<UByte> bytes = mkdata::SampleTablesBytes();
    std::size_t pos = 0;
    ASSERT_TRUE(Node_Data.ReadTables(bytes, pos));
    Radio_Scripts.SetTables(radio_scripts::WriteScriptTable(Scripts()), {});
    CampaignUiHooks ui;
    ui.addToPlayList = [](SLong cue) { Ui().cues.push_back(cue); };
    ui.alertAction = [](SLong package) { Ui().alerts.push_back(package); };
    ui.openPackageDialog = [](SLong package, SLong squad, SLong message) {
      Ui().dialogs.push_back({package, squad, message});
    };
    SetCampaignUiHooks(ui);
    ShellHooks shell;
    shell.stringText = [](SLong id) {
      std::string text = "T";
      text += std::to_string(id);
      return text;
    };
    // Text ids come back as "T" and the number, so a test can check which id was looked up without
    // real strings.
    SetShellHooks(shell);
    Campaign_Packages.state.PlayerSide = 1;
    Campaign::SetField(kChosenGeschwader, -1);
    Campaign::SetField(campaign_field::ALERT_FILTER, 4);
  }
  void TearDown() override {
    // The UID table was given raw pointers to these groups, so the entries must go before groups_
    // frees the objects.
    for (auto& g : groups_) ClearUIDEntry(g->UID());
  }

  // A squad of the unit in package p, led by an air group record under uid.
  int AddSquad(int p, UWord uid, UByte unit, SLong duty) {
    Package& package = Campaign_Packages.pack[static_cast<std::size_t>(p)];
    package.duty = duty;
    // Held by unique_ptr so that a group's address stays the same when the vector grows; the UID
    // table keeps using that address.
    auto& g = groups_.emplace_back(std::make_unique<InfoAirGrp>(0));
    g->uniqueID.count = uid;
    // This link is what leads from a message's uid to the package reported in alerts and dialogs.
    g->package = &package;
    EXPECT_TRUE(SetUIDEntry(g.get()));
    PackageSquad& s = *package.squads.Add(uid);
    s.squadNum = unit;
    // The index of the new squad within its package, which is the squad number a dialog is opened
    // with.
    return package.squads.Count() - 1;
  }

  static void SetAlertBit(int set, int bit) {
    // The shift binds before the OR, so this adds one bit and keeps those already set. The bit
    // number matches the fifth argument of Post.
    Campaign::SetField16(set, static_cast<UWord>(Campaign::Field16(set) | 1u << bit));
  }

  static constexpr int kChosenGeschwader = 11418;
  IntelMessageList& list_ = Node_Data.intelMessages;
  std::vector<std::unique_ptr<InfoAirGrp>> groups_;
};

// Repeat suppression covers only the stored message: the second identical post leaves writeIndex
// at 1, yet its alert and cue still fire.
TEST_F(IntelTest, IdenticalPostsStoreOneMessageButAlertTwice) {
  AddSquad(5, 0x1201, 64, 0);
  SetAlertBit(campaign_field::ALERTS_A, 2);
  list_.Post(3, 1, 4, 3, 2, 0, 0x1201, 0);
  list_.Post(3, 1, 4, 3, 2, 0, 0x1201, 0);
  // writeIndex is the slot last written, and it advances before storing: the first post goes to
  // slot 1, not slot 0.
  EXPECT_EQ(list_.writeIndex, 1);
  EXPECT_EQ(Ui().alerts, (std::vector<SLong>{5, 5}));
  EXPECT_EQ(Ui().cues, (std::vector<SLong>{3, 3}));
  // Another script about the same squad is new.
  list_.Post(3, 1, 4, 3, 2, 1, 0x1201, 0);
  EXPECT_EQ(list_.writeIndex, 2);
  EXPECT_EQ(list_.messages[2].textId, phrases::PhraseTextId(0x3002));
  EXPECT_EQ(list_.messages[2].uid, 0x1201);
}

struct SideCase {
  SLong side;
  SLong b;
  bool heard;
};

void PrintTo(const SideCase& c, std::ostream* os) {
  *os << "side " << c.side << " b " << c.b;
}

class SideFilter : public IntelTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(SideFilter, DropsWhatTheSideDoesNotHear) {
  const SideCase& c = GetParam();
  Campaign_Packages.state.PlayerSide = c.side;
  // With speechIdle at 0 a post does not start speaking by itself. Post then returns true for a
  // message that was kept and false for one the side filter dropped.
  list_.speechIdle = 0;
  const bool busy = list_.Post(3, c.b, 4, 3, 0, 0, 0x2000, 0);
  EXPECT_EQ(list_.writeIndex, c.heard ? 1 : 0);
  EXPECT_EQ(Ui().cues.size(), c.heard ? 1u : 0u);
  EXPECT_EQ(busy, c.heard);
}

// Side 1 hears b of 1 and 3 but not 0 or 4; side 2 hears 4 and 6 but not 1 or 2. The value 3
// reaches both sides.
INSTANTIATE_TEST_SUITE_P(Sides, SideFilter,
                         ::testing::Values(SideCase{1, 0, false}, SideCase{1, 4, false},
                                           SideCase{1, 1, true}, SideCase{1, 3, true},
                                           SideCase{2, 1, false}, SideCase{2, 2, false},
                                           SideCase{2, 4, true}, SideCase{2, 6, true},
                                           SideCase{2, 3, true}));

TEST_F(IntelTest, StampsByDayOrTimeOfDay) {
  Campaign::Date = Campaign::kFirstDay + 5 * 86400u;
  Campaign::CurrentTime = 36000;
  list_.Post(3, 3, 4, 3, 0, 0, 0x2000, 0);
  // A post with b of 3 is stamped with the day number, the date in seconds divided by 86400.
  EXPECT_EQ(list_.messages[1].stamp, static_cast<UWord>(Campaign::Date / 86400u));
  list_.Post(3, 1, 4, 3, 0, 1, 0x2000, 0);
  // A post with b of 1 is stamped with the time of day counted from 04:00: 36000 - 14400 = 21600
  // seconds.
  EXPECT_EQ(list_.messages[2].stamp, 36000 - 14400);
}

TEST_F(IntelTest, VariantsAndTheirLength) {
  // One variant: the base script itself; the arguments fill its number.
  RadioExtra args{};
  radio_extra::SetLong(args, radio_extra::NUMBER, 42);
  // The script argument packs the variant count in its high half and a zero-based script in its
  // low half: 0x10003 is one variant of argument 3, hence phrase 0x3004. The number slot 0x7F00
  // expands to one code per digit, here 0x1101 plus 4 and 0x1101 plus 2.
  list_.Post(3, 1, 4, 3, 0, 0x10003, 0x2000, 0, &args);
  EXPECT_EQ(list_.messages[1].phrases[0], 0x3004);
  EXPECT_EQ(list_.messages[1].phrases[1], 0x1105);
  EXPECT_EQ(list_.messages[1].phrases[2], 0x1103);
  EXPECT_EQ(list_.messages[1].phrases[3], 0);

  // Three variants: base + 1 + a draw below 2.
  UByte saved[MathLib::RND_STATE_BYTES];
  // Peeks at the draw Post is about to make: save the generator, draw, then restore both its state
  // and its draw count so that Post gets the same value.
  Math_Lib.StoreRndState(saved);
  const UWord count = Math_Lib.drawCount;
  const SLong g = rnd(2);
  Math_Lib.LoadRndState(saved);
  Math_Lib.drawCount = count;
  list_.Post(3, 1, 4, 3, 0, 0x30004, 0x2000, 0, &args);
  // Argument 4 has base phrase 0x3005, so the variants drawn are 0x3006 or 0x3007. The text id
  // below still comes from the base script, whichever variant is spoken.
  EXPECT_EQ(list_.messages[2].phrases[0], 0x3000 + 6 + g);
  EXPECT_EQ(list_.messages[2].textId, phrases::PhraseTextId(0x3005));

  // A 40-code script keeps 31 codes and the 0.
  list_.Post(3, 1, 4, 3, 0, 12, 0x2000, 0);
  const IntelMessage& m = list_.messages[3];
  EXPECT_EQ(m.phrases[30], 0x3101 + 30);
  EXPECT_EQ(m.phrases[31], 0);
}

TEST_F(IntelTest, BothSquadsPassingOpensTheSecondsDialog) {
  // Two squadrons of different aircraft classes, so that the class filter tells them apart.
  SLong other = 0;
  for (SLong n = 65; n <= 119 && other == 0; ++n) {
    const Squadron* s = Node_Data[n];
    // The number check makes sure the record found really is unit n before its aircraft type is
    // compared.
    if (s != nullptr && s->number == n && s->aircraftType != Node_Data[64]->aircraftType) {
      other = n;
    }
  }
  ASSERT_NE(other, 0);
  const int s1 = AddSquad(3, 0x1201, 64, 0);
  const int s2 = AddSquad(4, 0x1202, static_cast<UByte>(other), 1);
  SetAlertBit(campaign_field::ALERTS_C, 5);
  list_.Post(4, 2, 0, 2, 5, 0, 0x1201, 0x1202);
  EXPECT_EQ(Ui().dialogs, (std::vector<Dialog>{{4, s2, 1}}));
  // Only the first passes: its dialog.
  Campaign::SetField(11394, Node_Data[64]->aircraftType + 1);
  // The class filter is one-based, hence the + 1. Only unit 64 now passes, so the dialog falls
  // back to the first squad.
  Ui().dialogs.clear();
  // Uses another script than the first post, so that it is stored as a new message in slot 2.
  list_.Post(4, 2, 0, 2, 5, 1, 0x1201, 0x1202);
  EXPECT_EQ(Ui().dialogs, (std::vector<Dialog>{{3, s1, 2}}));
}

TEST_F(IntelTest, GroupFilterReadsTheHomeSectorsGroup) {
  // A squadron based at a sector station or its satellite; the station names its fighter group
  // by text id (2659 for 10 Group on).
  SLong unit = 0;
  SLong group = 0;
  for (SLong n = 64; n <= 119 && unit == 0; ++n) {
    const Squadron* s = Node_Data[n];
    ItemInfoRecord* field = s == nullptr ? nullptr : Node_Data.ItemInfo(s->airfield);
    // Skips units with no airfield record and those whose master station names no fighter group.
    if (field == nullptr || field->Master()->IntAt(115) < 2659) continue;
    unit = n;
    group = field->Master()->IntAt(115);
  }
  ASSERT_NE(unit, 0);
  ASSERT_LE(group, 2662);
  const int squad = AddSquad(3, 0x1201, static_cast<UByte>(unit), 0);
  SetAlertBit(campaign_field::ALERTS_C, 5);
  // The group filter counts from 1: text id 2659 gives 1 and 2662 gives 4.
  Campaign::SetField(11390, group - 2658);
  list_.Post(4, 2, 0, 2, 5, 0, 0x1201, 0);
  EXPECT_EQ(Ui().dialogs, (std::vector<Dialog>{{3, squad, 1}}));
  // Another group's filter: no dialog.
  Ui().dialogs.clear();
  // Picks the next group and wraps at the end, so it always differs from the unit's own: 1 becomes
  // 2, and 4 becomes 1.
  Campaign::SetField(11390, (group - 2658) % 4 + 1);
  list_.Post(4, 2, 0, 2, 5, 1, 0x1201, 0);
  EXPECT_TRUE(Ui().dialogs.empty());
}

TEST_F(IntelTest, ChosenGeschwaderOpensByThePackagesFirstSquad) {
  Campaign_Packages.state.PlayerSide = 2;
  // Two Gruppen of different Geschwader.
  const Squadron* chosen = Node_Data[160];
  const Squadron* other = nullptr;
  for (SLong n = 161; n <= 231 && other == nullptr; ++n) {
    const Squadron* s = Node_Data[n];
    if (s != nullptr && s->number == n && s->wader != chosen->wader) other = s;
  }
  ASSERT_NE(other, nullptr);
  Campaign::SetField(kChosenGeschwader, chosen->wader);
  // Squad 0 is of the other Geschwader, squad 1 of the chosen one and squad 2 of the other again.
  // A message about squad 0 opens the dialog, while one about squad 2 does not.
  AddSquad(7, 0x1210, other->number, 8);
  AddSquad(7, 0x1211, chosen->number, 8);
  const int later = AddSquad(7, 0x1212, other->number, 8);
  (void)later;
  SetAlertBit(campaign_field::ALERTS_C, 3);
  list_.Post(4, 4, 0, 2, 3, 0, 0x1210, 0);
  EXPECT_EQ(Ui().dialogs, (std::vector<Dialog>{{7, 0, 1}}));
  Ui().dialogs.clear();
  list_.Post(4, 4, 0, 2, 3, 1, 0x1212, 0);
  EXPECT_TRUE(Ui().dialogs.empty());
}

TEST_F(IntelTest, PlayersPackageDialogAndTheFollowedUnit) {
  AddSquad(9, 0x1220, 66, 2);
  SetAlertBit(campaign_field::ALERTS_B, 1);
  Campaign::SetField(11406, 66);
  list_.Post(4, 2, 0, 2, 1, 0, 0x1220, 0);
  EXPECT_EQ(Ui().dialogs, (std::vector<Dialog>{{9, 0, 1}}));
  // The dialog was opened about the followed unit: following stops.
  EXPECT_EQ(Campaign::Field(11406), 0);
}

TEST_F(IntelTest, TheRingOverwritesItsOldestAndMovesReaders) {
  list_.speechIdle = 0;
  for (int i = 0; i < 256; ++i) {
    // Post i lands in slot (i + 1) % 256, so the last of the 256 wraps to slot 0. That pushes the
    // readers waiting at 0 on to slot 1.
    list_.Post(3, 1, 4, 3, 0, static_cast<ULong>(i % 2), static_cast<UWord>(0x2000 + i), 0);
  }
  EXPECT_EQ(list_.writeIndex, 0);
  EXPECT_EQ(list_.messages[0].uid, 0x2000 + 255);
  for (SLong r : list_.readPositions) EXPECT_EQ(r, 1);
  // Post 257 overwrites the first message written; readers still at it move on.
  list_.readPositions[2] = 0;
  list_.Post(3, 1, 4, 3, 0, 5, 0x2400, 0);
  EXPECT_EQ(list_.writeIndex, 1);
  EXPECT_EQ(list_.messages[1].uid, 0x2400);
  EXPECT_EQ(list_.readPositions[0], 2);
  EXPECT_EQ(list_.readPositions[2], 0);
}

TEST_F(IntelTest, SpeaksTheOlderOfTheTwoMostUrgent) {
  list_.speechIdle = 0;
  // A larger number is more urgent. The posts fill slots 1 to 4, so the older of the two 4s is in
  // slot 2 and has phrase 0x3002.
  const SLong priorities[] = {3, 4, 4, 3};  // oldest first
  for (int i = 0; i < 4; ++i) {
    list_.Post(priorities[i], 1, 4, 3, 0, static_cast<ULong>(i), 0x2000, 0);
  }
  list_.SpeakNext();
  EXPECT_EQ(list_.readPositions[1], 2);
  ASSERT_EQ(radio_speech::Spoken().size(), 1u);
  EXPECT_EQ(radio_speech::Spoken()[0].list.codes[0], 0x3002);
  EXPECT_EQ(radio_speech::Spoken()[0].voice, 8);
  EXPECT_EQ(list_.speechIdle, 0);
  // The spoken position reached the newest: nothing new.
  list_.readPositions[1] = list_.writeIndex;
  list_.SpeakNext();
  // Finding nothing new to say sets the list idle, which lets a later post speak at once.
  EXPECT_EQ(list_.speechIdle, 1);
}

TEST_F(IntelTest, LuftwaffePlayerReadsWithoutSpeech) {
  Campaign_Packages.state.PlayerSide = 2;
  // The list is idle after SetUp, so the post passes the message on itself, without a call to
  // SpeakNext.
  list_.Post(4, 4, 0, 0, 0, 0, 0x2000, 0);
  ASSERT_EQ(radio_speech::Spoken().size(), 1u);
  EXPECT_EQ(radio_speech::Spoken()[0].voice, 31);
  char expected[24];
  std::snprintf(expected, sizeof expected, "T%ld",
                static_cast<long>(phrases::PhraseTextId(0x3001)));
  EXPECT_EQ(list_.TextOf(1), expected);
}

TEST_F(IntelTest, ReplaceUIDRenamesEveryMessage) {
  list_.Post(3, 1, 4, 3, 0, 0, 0x2000, 0x2001);
  list_.Post(3, 1, 4, 3, 0, 1, 0x2001, 0);
  list_.ReplaceUID(0x2001, 0x2222);
  // This message was posted about 0x2000 and 0x2001; its uid field holds the second squad when one
  // is given, so it is renamed as well.
  EXPECT_EQ(list_.messages[1].uid, 0x2222);
  EXPECT_EQ(list_.messages[2].uid, 0x2222);
}

TEST_F(IntelTest, StoredFormsRoundTrip) {
  for (int i = 0; i < 5; ++i) list_.Post(3, 1, 4, 3, 0, static_cast<ULong>(i), 0x2000, 0);
  // A value unlike the other read positions, so that a mix-up in the stored order would show.
  list_.readPositions[3] = 200;
  std::vector<UByte> bytes;
  list_.Write(bytes);
  ASSERT_EQ(bytes.size(), 22561u);
  IntelMessageList back;
  ASSERT_TRUE(back.Read(bytes.data(), bytes.size()));
  EXPECT_EQ(back.messages, list_.messages);
  EXPECT_EQ(back.writeIndex, list_.writeIndex);
  EXPECT_EQ(back.readPositions, list_.readPositions);
  EXPECT_EQ(back.lastKey, list_.lastKey);
  EXPECT_EQ(back.speechIdle, list_.speechIdle);

  DayMessageList day;
  // MarkOnce returns whether the mark was already there, so the first call gives false and the
  // second true. TestOnce only looks.
  EXPECT_FALSE(day.MarkOnce(3));
  EXPECT_TRUE(day.MarkOnce(3));
  EXPECT_TRUE(day.TestOnce(3));
  EXPECT_FALSE(day.TestOnce(4));
  std::vector<UByte> dayBytes;
  day.Write(dayBytes);
  // Four bytes more than the intelligence list above.
  ASSERT_EQ(dayBytes.size(), 22565u);
  DayMessageList dayBack;
  ASSERT_TRUE(dayBack.Read(dayBytes.data(), dayBytes.size()));
  EXPECT_TRUE(dayBack.TestOnce(3));

  // The node tables carry both lists.
  std::vector<UByte> tables;
  Node_Data.WriteTables(tables);
  NodeData other;
  std::size_t pos = 0;
  ASSERT_TRUE(other.ReadTables(tables, pos));
  EXPECT_EQ(other.intelMessages.messages, list_.messages);
}

TEST_F(IntelTest, DamagedListsAreRefused) {
  list_.Post(3, 1, 4, 3, 0, 0, 0x2000, 0);
  std::vector<UByte> bytes;
  list_.Write(bytes);
  // A read position outside the ring.
  bytes[IntelMessageList::kCount * IntelMessage::kBytes + 8] = 0x01;
  bytes[IntelMessageList::kCount * IntelMessage::kBytes + 9] = 0x01;
  IntelMessageList target;
  EXPECT_FALSE(target.Read(bytes.data(), bytes.size()));
  // The stored writeIndex was 1, so 0 here shows that a refused read leaves the target unchanged.
  EXPECT_EQ(target.writeIndex, 0);
  EXPECT_FALSE(target.Read(bytes.data(), 100));
  // A list without its end is ended.
  std::vector<UByte> record(IntelMessage::kBytes, 0x31);
  // Every code in the record is 0x3131, with no 0 to end the list; reading puts one in the last
  // place.
  const IntelMessage m = intel_messages::ReadMessage(record.data());
  EXPECT_EQ(m.phrases[31], 0);
}

// The sample tree's tables say every script the campaign posts, in every voice it asks for, and
// its place grid names a town everywhere on the map.
TEST(SampleRadioTables, SayTheCampaignsScripts) {
  std::vector<UByte> scripts;
  std::vector<UByte> voices;
  std::vector<UByte> grid;
  for (const mkdata::SampleRadioFile& f : mkdata::SampleRadioFiles()) {
    if (f.file == radio_scripts::kScriptFile) scripts = f.bytes;
    if (f.file == radio_scripts::kVoiceFile) voices = f.bytes;
    if (f.file == phrases::kPlaceGridFile) grid = f.bytes;
  }
  Radio_Scripts.SetTables(scripts, voices);
  for (ULong argument : {0x3002Au, 0x30038u, 0x30042u, 0x200A0u, 0x300A3u, 0x3008Cu, 0x60077u}) {
    const ULong variants = argument >> 16;
    for (ULong v = 0; v <= variants; ++v) {
      // For 0x3002A this visits scripts 0x2B to 0x2E, the base and the three after it. ScriptVoice
      // takes the number with 0x10000 added, while ScriptCodes takes it without.
      const ULong script = (argument & 0xFFFF) + 0x10001 + v;
      PhraseList list;
      bool single = false;
      ASSERT_TRUE(Radio_Scripts.ScriptCodes(static_cast<SLong>(script - 0x10000), list, single))
          << std::hex << script;
      EXPECT_GT(list.count, 0);
      for (SLong voice : {4, 8, 10}) EXPECT_EQ(Radio_Scripts.ScriptVoice(script, voice), voice);
    }
  }
  phrases::SetPlaceGrid(grid);
  const UWord town = phrases::NearestPlace(3000000, 5000000);
  EXPECT_NE(phrases::PlacePhrase(town), 0);
}

}  // namespace
