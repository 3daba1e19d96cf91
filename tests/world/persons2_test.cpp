// The battlefield reader's top level and load entry points, and damaged streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bf_test_reader.h"
#include "core/file_man.h"
#include "core/preload.h"
#include "core/tlx_values.h"
#include "expr_test_support.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/plenty_of_memory.h"
#include "world/bf_codes.h"
#include "world/net_hooks.h"

namespace {

using namespace exprs;

// A text element: code, length and bytes.
std::vector<UByte> Text(UByte code, const std::string& text) {
  // The length goes into one byte, so the text may have at most 255 characters; a longer one would
  // wrap and no longer match its bytes.
  std::vector<UByte> out(text.size() + 2);
  out[0] = code;
  out[1] = static_cast<UByte>(text.size());
  std::copy(text.begin(), text.end(), out.begin() + 2);
  return out;
}

// A set-value statement of global g to the constant v.
std::vector<UByte> SetVal(UByte g, SLong v) {
  // The 80 opens a list and the 2 is its number of operands: the global, then the value. The
  // global's number is a single byte here; cases that need a number such as -1 build the statement
  // with Int.
  return Cat({{64, 80, 2, 19, 9, g}, Int(v)});
}

// A battlefield from BFSAVE on: a top-level list of the elements given.
std::vector<UByte> Battlefield(const std::vector<std::vector<UByte>>& elements) {
  // The count is one byte, so a list holds at most 255 elements. The elements follow with nothing
  // between them, so a wrong length inside one shifts all that come after.
  std::vector<UByte> out{BFSAVE, 80, static_cast<UByte>(elements.size())};
  for (const auto& e : elements) out.insert(out.end(), e.begin(), e.end());
  return out;
}

// A battlefield that uses every top-level construct the reader takes, written by BOStream.
std::vector<UByte> SampleBattlefield() {
  BOStream out;
  out.WriteByte(BFSAVE);
  out.WriteByte(80);
  // The counts are written by hand and must agree with what follows. Here the six are the
  // set-value, the air group, the events, two texts and the item.
  out.WriteByte(6);
  // Global 20 set to a SELECT of global 21.
  out.WriteByte(BF_SETVAL);
  out.WriteByte(80);
  out.WriteByte(2);
  out.WriteByte(BF_GLOBREF);
  out.WriteInt(20);
  Sel(Glob(21), Val(3), Val(4), Val(2)).WriteTokens(out);
  // An air group with a position.
  out.WriteByte(BF_AIRGRP);
  out.WriteByte(80);
  out.WriteByte(2);
  out.WriteByte(BF_COUNT);
  out.WriteInt(4);
  Pos(Uid(Val(0x2A00)), Xyz(Val(0), Val(5000), Val(0)), 1,
      Rot(Icpt(Uid(Val(0x2A00)), Uid(Val(0x2A01))), Val(50), 1, Val(0x100), None()))
      .WriteTokens(out);
  // Events: a time, two set-values around a condition, a text.
  out.WriteByte(BF_EVENTS);
  out.WriteByte(80);
  out.WriteByte(4);
  out.WriteByte(BF_START_TIME);
  out.WriteByte(80);
  out.WriteByte(2);
  out.WriteByte(BF_HOURS);
  out.WriteInt(10);
  out.WriteByte(BF_MINS);
  out.WriteInt(30);
  out.WriteByte(BF_SETVAL);
  out.WriteByte(80);
  out.WriteByte(2);
  // The target is a bare number here, while the top-level statement above names its global through
  // BF_GLOBREF. The reader takes both forms.
  out.WriteInt(22);
  List(Val(1), Val(5), Val(6)).WriteTokens(out);
  out.WriteByte(BF_TEXT_B);
  out.WriteByte(3);
  out.WriteString("yes");
  out.WriteByte(BF_TEXT_A);
  out.WriteByte(2);
  out.WriteString("hi");
  // Texts.
  out.WriteByte(BF_TEXT_C);
  out.WriteByte(5);
  out.WriteString("title");
  out.WriteByte(BF_TEXT_A);
  out.WriteByte(0);
  // An item passed over whole.
  out.WriteByte(BF_ITEM);
  out.WriteByte(80);
  out.WriteByte(2);
  out.WriteByte(BF_OWNUID);
  out.WriteInt(0x2A10);
  out.WriteByte(BF_SHAPE);
  // A random expression inside an item that is skipped: were the reader to evaluate it while
  // passing over, the draw count checked later would not stay 0.
  Rnd(Val(1), Val(1), Val(3)).WriteTokens(out);
  return out.Bytes();
}

class Persons2Test : public ExprTestBase {
 protected:
  void Load(RecordingReader& reader, const std::vector<UByte>& bytes, SLong index = 0,
            SLong mode = 0) {
    // A copy of exactly these bytes, so that any read past them faults.
    const std::vector<UByte> copy(bytes);
    BfCursor c(copy);
    reader.LoadBattlefieldFromMemory(nullptr, c, index, mode);
    // Kept in the fixture because the cursor and its bytes are gone when Load returns, and the
    // tests still need to know how far the reader came.
    consumed_ = c.Offset();
  }
  // Asks for the fatal flag as well as the text, so a mere warning with the same words does not
  // count.
  bool Reported(const std::string& text) const {
    return _Error.FatalFlag() && _Error.CollectedText().find(text) != std::string::npos;
  }
  size_t consumed_ = 0;
};

// ---- The top level ----

TEST_F(Persons2Test, ASampleBattlefieldReadsWithoutComplaint) {
  SetGlobal(21, 10);
  RecordingReader reader;
  const std::vector<UByte> bytes = SampleBattlefield();
  Load(reader, bytes);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  // Every byte was used, which also shows that the skipped item was passed over at its exact
  // length; otherwise the reader would have stopped early or run on.
  EXPECT_EQ(consumed_, bytes.size());
  // 10 + (4 * 3) / 2
  EXPECT_EQ(words_[20], 16);
  // The three are "hi" from within the events and the two top-level texts. "yes" is missing
  // because its code makes it a condition, and it is recorded in conditions instead.
  ASSERT_EQ(reader.texts.size(), 3u);
  EXPECT_EQ(reader.texts[0].text, "hi");
  EXPECT_EQ(reader.texts[0].code, 97);
  EXPECT_EQ(reader.texts[1].text, "title");
  EXPECT_EQ(reader.texts[1].code, 99);
  EXPECT_EQ(reader.texts[2].text, "");
  ASSERT_EQ(reader.events.size(), 1u);
  EXPECT_TRUE(reader.eventRecordsNull[0]);
  const InfoEvent& ev = *reader.events[0];
  EXPECT_EQ(ev.next, nullptr);
  EXPECT_TRUE(ev.starthours.Equals(Val(10)));
  EXPECT_TRUE(ev.startmins.Equals(Val(30)));
  EXPECT_TRUE(ev.startsecs.IsEmpty());
  // The event keeps its set-value for later and does not apply it, so the index and the
  // unevaluated expression are what can be checked.
  ASSERT_EQ(ev.count, 1);
  EXPECT_EQ(ev.finalcount, 1);
  EXPECT_EQ(ev.setvals[0].index, 22u);
  EXPECT_TRUE(ev.setvals[0].value.Equals(List(Val(1), Val(5), Val(6))));
  EXPECT_EQ(reader.conditions, std::vector<std::string>{"yes"});
  // Global 21 is noted because its value is read. Global 20 is a target of the assignment and is
  // not noted.
  EXPECT_EQ(reader.notedRefs, (std::vector<ULong>{21}));
  EXPECT_EQ(Math_Lib.drawCount, 0);
}

TEST_F(Persons2Test, AnAirGroupAndATextAtTheTopLevel) {
  RecordingReader reader;
  Load(reader, Battlefield({Cat({{23, 80, 2, 36}, Int(3), {52}, Int(1)}), Text(99, "abc")}));
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_EQ(reader.texts.size(), 1u);
  EXPECT_EQ(reader.texts[0].text, "abc");
  EXPECT_EQ(reader.texts[0].code, 99);
}

TEST_F(Persons2Test, ACodeOutOfTheTopLevelIsReportedAndReadingGoesOn) {
  RecordingReader reader;
  // Code 26 is refused; its list prefix is then read as the next element.
  Load(reader, Battlefield({{26}, {80}, Text(97, "after")}));
  // The refused code and the stray 80 each use up one of the three places in the outer list, so
  // the text is still reached as the third element.
  EXPECT_TRUE(Reported("Type of symbol not valid in BattleField top level"));
  ASSERT_EQ(reader.texts.size(), 1u);
  EXPECT_EQ(reader.texts[0].text, "after");
}

TEST_F(Persons2Test, SetValueStatements) {
  RecordingReader reader;
  Load(reader, Battlefield({SetVal(40, 7), Cat({{64, 80, 2, 9, 41}, {19, 9, 40}})}));
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(words_[40], 7);
  // The right-hand side is evaluated when the statement is applied.
  EXPECT_EQ(words_[41], 7);

  // Three operands: reported, two read, the third read as the next top-level element.
  RecordingReader three;
  // The outer list counts one element, so the reader finishes after this statement and the
  // left-over text is not recorded.
  Load(three, Battlefield({Cat({{64, 80, 3, 19, 9, 42}, Int(8), Text(97, "x")})}));
  EXPECT_TRUE(Reported("There must be an Lvalue and an RValue in SetVal"));
  EXPECT_EQ(words_[42], 8);
  EXPECT_TRUE(three.texts.empty());
}

TEST_F(Persons2Test, SetValuesOutsideTheTableSetNothing) {
  RecordingReader reader;
  Load(reader, Battlefield({Cat({{64, 80, 2}, Int(207), Int(5)}),
                            Cat({{64, 80, 2}, Int(-1), Int(5)}), SetVal(206, 5), SetVal(1, 9)}));
  // The number is reported as unsigned, so -1 appears as 4294967295 and is out of range just as
  // 207 is. 206 is inside the range but refused for setting, hence its different message.
  EXPECT_TRUE(Reported("Global variable number 207 out of range"));
  EXPECT_TRUE(Reported("Global variable number 4294967295 out of range"));
  EXPECT_TRUE(Reported("Global variable 206 can't be set"));
  // The statement after them is applied all the same.
  EXPECT_EQ(words_[1], 9);
  EXPECT_EQ(reader.setGlobals.size(), 2u);
}

TEST_F(Persons2Test, EventConditionsAndTimes) {
  RecordingReader reader;
  // Of the seven elements, the failed "no" suppresses the write to 51, and "yes" ends the
  // suppression before the write to 53. The nested body still keeps its write to 52, though the
  // nesting is reported. The start time in between is read even while set-values are being
  // ignored.
  Load(reader, Battlefield({Cat({{68, 80, 7},
                                 SetVal(50, 1),
                                 Text(98, "no"),
                                 SetVal(51, 2),
                                 Cat({{68, 80, 1}, SetVal(52, 3)}),
                                 {69, 80, 2, 71, 9, 1, 71, 9, 2},
                                 Text(98, "yes"),
                                 SetVal(53, 4)}),
                            Cat({{68}, Int(77)})}));
  EXPECT_TRUE(Reported("Can't nest ignore stuff!"));
  EXPECT_TRUE(Reported("Hours repeated"));
  ASSERT_EQ(reader.events.size(), 2u);
  const InfoEvent& ev = *reader.events[0];
  // Kept: before the failed condition, in the nested body (which keeps its own flag), and
  // after the condition that holds.
  ASSERT_EQ(ev.count, 3);
  EXPECT_EQ(ev.setvals[0].index, 50u);
  EXPECT_EQ(ev.setvals[1].index, 52u);
  EXPECT_EQ(ev.setvals[2].index, 53u);
  EXPECT_EQ(ev.finalcount, 3);
  EXPECT_EQ(reader.conditions, (std::vector<std::string>{"no", "yes"}));
  // The hour is given twice, first 1 and then 2. The repeat is reported and the later value stays.
  EXPECT_TRUE(ev.starthours.Equals(Val(2)));
  // The single-value form.
  EXPECT_TRUE(reader.events[1]->value.Equals(Val(77)));
  EXPECT_EQ(reader.events[1]->count, 0);
  // Event statements are kept, not applied.
  EXPECT_EQ(words_[50], EXPR_UNSET);
}

TEST_F(Persons2Test, AnEventKeepsItsCapacity) {
  // Ninety statements are more than an event holds. Each writes its own position as the target, so
  // the index found in a slot tells which statement was kept.
  std::vector<UByte> body = {68, 80, 90};
  for (int i = 0; i < 90; ++i) {
    const std::vector<UByte> s = SetVal(static_cast<UByte>(i), i);
    body.insert(body.end(), s.begin(), s.end());
  }
  RecordingReader reader;
  const std::vector<UByte> bytes = Battlefield({body, Text(97, "end")});
  Load(reader, bytes);
  EXPECT_TRUE(Reported("Too many values in a battlefield construct"));
  ASSERT_EQ(reader.events.size(), 1u);
  EXPECT_EQ(reader.events[0]->count, EVENT_MAX_SETVALS);
  // Index 79 in the last slot means that the first 80 statements were kept in order. The other ten
  // are read and dropped, which is why the text after them is still found and all bytes are used.
  EXPECT_EQ(reader.events[0]->setvals[EVENT_MAX_SETVALS - 1].index, 79u);
  ASSERT_EQ(reader.texts.size(), 1u);
  EXPECT_EQ(consumed_, bytes.size());
}

TEST_F(Persons2Test, TheReaderNamesTheBandOfAUID) {
  // The UIDs 0x3970 and 0x399F both answer with AfFieldBAND, while 0x39A0, the next one up, gives
  // its own number, so the boundary lies exactly between the last two.
  EXPECT_EQ(Persons2::getbandfromUID(0x3970), AfFieldBAND);
  EXPECT_EQ(Persons2::getbandfromUID(0x399F), AfFieldBAND);
  EXPECT_EQ(Persons2::getbandfromUID(0x39A0), 0x39A0);
}

// ---- Loading from memory ----

TEST_F(Persons2Test, AStreamWithoutBFSAVEIsReportedAndStillRead) {
  RecordingReader reader;
  std::vector<UByte> bytes = Battlefield({Text(97, "t")});
  // Replaces only the opening code and leaves the list intact. The error is reported, but the
  // reader carries on with the elements and still runs its begin and end steps once each.
  bytes[0] = 21;
  Load(reader, bytes);
  EXPECT_TRUE(Reported("Battlefield didn't start with BFSAVE!"));
  EXPECT_EQ(reader.texts.size(), 1u);
  EXPECT_EQ(reader.beginFiles, 1);
  EXPECT_EQ(reader.endFiles, 1);
}

TEST_F(Persons2Test, IndexAndModeLastOneFile) {
  RecordingReader reader;
  // Values that differ from what the load should leave, so that the checks show it really wrote
  // them: the index becomes 5 and the owner is cleared to 0.
  reader.bfindex = 3;
  reader.ownerUID = 0x1234;
  Load(reader, Battlefield({}), 5, 0);
  EXPECT_EQ(reader.indexesSeen.back(), 5);
  EXPECT_EQ(reader.bfindex, 5);
  EXPECT_EQ(reader.ownerUID, 0);
  // A query load puts the index back and clears the mode afterwards.
  Load(reader, Battlefield({}), 9, 2);
  EXPECT_EQ(reader.indexesSeen.back(), 9);
  EXPECT_EQ(reader.modesSeen.back(), 2);
  // The query ran with index 9 while it was reading. The 5 here is the index of the load before
  // it, put back once the file was done.
  EXPECT_EQ(reader.bfindex, 5);
  EXPECT_EQ(reader.mode, 0);
  EXPECT_FALSE(_Error.FatalFlag());
}

// ---- Damaged streams ----

TEST_F(Persons2Test, AStreamCutAtEveryByteEndsWithAnError) {
  const std::vector<UByte> whole = SampleBattlefield();
  // Runs from the empty stream up to one byte short of the whole. The sample ends in the last
  // operand of an expression, so even the longest cut stops inside a construct.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Without this the error of the first cut would stay in the collected text and satisfy the
    // check for all later ones.
    _Error.ResetForTests();
    RecordingReader reader;
    Load(reader, std::vector<UByte>(whole.begin(), whole.begin() + static_cast<long>(cut)));
    EXPECT_LE(consumed_, cut);
    EXPECT_TRUE(Reported("Battlefield data ends inside a construct"));
  }
}

TEST_F(Persons2Test, PositionsAndAnglesCutAtEveryByteStopAtTheEnd) {
  const std::vector<UByte> position =
      Tokens(Pos(Uid(Val(0x2A00)), Xyz(Val(1), Val(2), Val(3)), 0,
                 Rot(Icpt(Pos(Uid(Val(1)), Xyz(Val(4), Val(0), Val(0)), 0, None()), Uid(Val(2))),
                     Val(50), 1, Val(0x100), Val(0x200))));
  const std::vector<UByte> angle = Cat({{80, 4, 60, 0, 0, 0},
                                        Int(1),
                                        {56},
                                        Int(2),
                                        {61},
                                        Int(0),
                                        {90, 80, 2, 29},
                                        Int(3),
                                        {30, 80, 1, 29},
                                        Int(4)});
  RecordingReader reader;
  // The position after its code 30.
  for (size_t cut = 1; cut < position.size(); ++cut) {
    // Skips the first byte because getposition expects its code to have been consumed already. A
    // cut of 1 therefore gives it an empty stream.
    const std::vector<UByte> part(position.begin() + 1, position.begin() + static_cast<long>(cut));
    BfCursor c(part);
    reader.getposition(c);
    EXPECT_TRUE(c.Failed()) << cut;
  }
  for (size_t cut = 0; cut < angle.size(); ++cut) {
    // Nothing is skipped here: getangle starts at the list prefix 80, so the cuts can begin with
    // an empty stream at 0.
    const std::vector<UByte> part(angle.begin(), angle.begin() + static_cast<long>(cut));
    BfCursor c(part);
    reader.getangle(c);
    EXPECT_TRUE(c.Failed()) << cut;
  }
}

TEST_F(Persons2Test, RandomBytesNeverReadOutsideTheStream) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 400);
  // Codes of constructs, so that the noise reaches into them.
  const UByte codes[] = {8, 19, 21, 23, 30, 32, 33, 64, 65, 66, 67, 68, 69, 80, 90, 97, 255};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(codes)) - 1);
  for (int round = 0; round < 300; ++round) {
    _Error.ResetForTests();
    std::vector<UByte> bytes(static_cast<size_t>(length(gen)));
    for (UByte& b : bytes)
      b = (byte(gen) & 1) != 0 ? codes[pick(gen)] : static_cast<UByte>(byte(gen));
    RecordingReader reader;
    Load(reader, bytes);
    EXPECT_LE(consumed_, bytes.size());
    if (bytes.empty() || bytes[0] != BFSAVE) {
      // Noise seldom begins with BFSAVE, so nearly every round must report the bad start and yet
      // go on reading, which takes it into the constructs behind.
      EXPECT_TRUE(Reported("Battlefield didn't start with BFSAVE!"));
    }
    // A second pass over the same bytes, this time as bare expressions, one after another. What
    // comes out may be nonsense, but taking its position, its value and a clone must still work.
    BfCursor c(bytes);
    while (!c.AtEnd() && !c.Failed()) {
      const size_t before = c.Offset();
      const ExprHolder h = reader.Evaluate(c, (round & 1) != 0);
      Coords3D out;
      h.EvalPosition(out);
      h.Value();
      EXPECT_TRUE(h.Equals(h.Clone()));
      // Each evaluation must consume at least one byte, or this loop would never end. ASSERT is
      // used so that the test stops at once instead of hanging.
      ASSERT_GT(c.Offset(), before);
    }
    EXPECT_LE(c.Offset(), bytes.size());
  }
}

// ---- Loading by file number ----

class Persons2FileTest : public Persons2Test {
 protected:
  void SetUp() override {
    Persons2Test::SetUp();
    root_ = dir_ + "/";
    platform::os::SetDataRoot(root_);
    platform::os::SetInstallRoot(root_);
    TLX_Values.AutomaticPreload = false;
    platform::ui::Headless().SetEcho(false);
    // Headless message boxes answer at once and without echo, so the cases that provoke errors do
    // not wait for a person.
    platform::ui::Headless().SetAnswer(platform::ui::MessageResult::kCancel);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    WriteFile("ROOTS.DIR", "9 fields\n");
    // A file number is the directory number 9 in the high byte and the position in this list in
    // the low one, counted from 0. A.BF is 0x0901, B.BF 0x0902, NOTITLE.BF 0x0903 and CUT.BF
    // 0x0904, so changing the order changes what the tests load.
    WriteFile("fields/DIR.DIR", "DIR.DIR A.BF B.BF NOTITLE.BF CUT.BF\n");
    // A file is a title ended by a zero byte, then the battlefield. This one also sets global 194
    // to 36000, which is 10 hours in seconds; the mission test reads it back as the start time.
    const std::vector<UByte> a = Cat(
        {{'A', ' ', 'f', 'i', 'e', 'l', 'd', 0}, Battlefield({Text(97, "a"), SetVal(194, 36000)})});
    WriteFile("fields/A.BF", std::string(a.begin(), a.end()));
    // An empty title is just the zero byte.
    const std::vector<UByte> b = Cat({{0}, Battlefield({Text(97, "b")})});
    WriteFile("fields/B.BF", std::string(b.begin(), b.end()));
    WriteFile("fields/NOTITLE.BF", "no end to this title");
    // Losing three bytes cuts into the constant of the last statement, so the title and the text
    // are still read before the error comes.
    WriteFile("fields/CUT.BF", std::string(a.begin(), a.end() - 3));
    // Comes after the files are written, so that the directory lists are on disk when the file
    // manager sets up.
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  void WriteFile(const std::string& rel, const std::string& bytes) {
    const std::filesystem::path p = root_ + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string root_;
};

TEST_F(Persons2FileTest, AFileIsLoadedPastItsTitleAndRecorded) {
  RecordingReader reader;
  reader.LoadBattlefieldFile(nullptr, 0x0902, 3, 0);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_EQ(reader.texts.size(), 1u);
  EXPECT_EQ(reader.texts[0].text, "b");
  EXPECT_EQ(BattlefieldInSlot(3), 0x0902);
  EXPECT_TRUE(IsBattlefieldLoaded(0x0902));
  // The block went back to the cache.
  EXPECT_EQ(File_Man.BlocksInUse(), 0);
}

TEST_F(Persons2FileTest, AFileThatCannotBeReadIsReported) {
  RecordingReader reader;
  reader.LoadBattlefieldFile(nullptr, 0x0903, 0, 0);
  EXPECT_TRUE(Reported("Battlefield file 0903 has no end to its title (battlefield "));
  EXPECT_TRUE(Reported("NOTITLE.BF)"));
  // The file is turned down before the reader starts on it, because without the zero byte there is
  // no telling where the battlefield begins. The search for it has to stop at the end of the
  // block.
  EXPECT_EQ(reader.beginFiles, 0);
  _Error.ResetForTests();
  // Position 7 lies past the names in DIR.DIR, so nothing can be loaded and no block may stay in
  // use.
  reader.LoadBattlefieldFile(nullptr, 0x0907, 300, 0);
  EXPECT_TRUE(Reported("Battlefield file 0907 could not be loaded"));
  EXPECT_EQ(File_Man.BlocksInUse(), 0);
}

TEST_F(Persons2FileTest, AnErrorInsideAFileNamesTheFile) {
  RecordingReader reader;
  reader.LoadBattlefieldFile(nullptr, 0x0904, 0, 0);
  EXPECT_TRUE(Reported("CUT.BF)")) << _Error.CollectedText();
  // A stream from memory afterwards has no file to name.
  _Error.ResetForTests();
  const std::vector<UByte> cut = Battlefield({Text(97, "a")});
  // Dropping two bytes leaves the text's code without its length, an error inside a construct as
  // in CUT.BF, but this time with no file behind it.
  BfCursor c(cut.data(), cut.data() + cut.size() - 2);
  reader.LoadBattlefieldFromMemory(nullptr, c, 0, 0);
  EXPECT_TRUE(_Error.FatalFlag());
  // The name of the last file must be forgotten when its load ends, or this error would be blamed
  // on CUT.BF.
  EXPECT_EQ(_Error.CollectedText().find("(battlefield "), std::string::npos)
      << _Error.CollectedText();
}

TEST_F(Persons2FileTest, AMissionLoadsTheFilesOfItsSequence) {
  int syncs = 0;
  static int* syncCounter = nullptr;
  // The lambda captures nothing and reaches the local count through this static pointer. It is
  // assigned separately because a static's initialiser runs only once, and a repeated run has a
  // new local.
  syncCounter = &syncs;
  NetHooks hooks;
  hooks.syncRandomState = [] { ++*syncCounter; };
  SetNetHooks(hooks);
  // A UID entered before the load is cleared by it.
  Place(0x2A00, 0, 0, 0);

  RecordingReader reader;
  // A stand-in instance, never touched by the reader.
  reader.inst = reinterpret_cast<Inst3d*>(&reader);
  // Entries with file number 0 load nothing and take no index, so the two files get 0 and 1. The
  // clock entry comes after A.BF because its start time is the global which that file sets.
  reader.sequence = {{0x0901, 0x1000}, {0, BF_SEQUENCE_CLOCK}, {0x0902, 0x2000}, {0, 0xFF00}};
  reader.LoadBattlefields(nullptr);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(reader.beginLoads, 1);
  EXPECT_EQ(reader.endLoads, 1);
  EXPECT_EQ(reader.fixUps, 2);
  EXPECT_EQ(reader.indexesSeen, (std::vector<SLong>{0, 1}));
  EXPECT_EQ(BattlefieldInSlot(0), 0x0901);
  EXPECT_EQ(BattlefieldInSlot(1), 0x0902);
  EXPECT_EQ(ItemFromUID(0x2A00), nullptr);
  // The first file set the mission's start time: 10:00.
  EXPECT_EQ(reader.clocks, (std::vector<SLong>{3600000}));
  ASSERT_EQ(reader.texts.size(), 2u);
  EXPECT_EQ(reader.texts[1].text, "b");

  // A reader without an instance starts no clock.
  RecordingReader campaign;
  campaign.sequence = {{0, BF_SEQUENCE_CLOCK}};
  campaign.LoadBattlefields(nullptr);
  EXPECT_TRUE(campaign.clocks.empty());
  EXPECT_EQ(campaign.fixUps, 0);
}

}  // namespace
