/*
 * Checks the keyword tables that tie a name in a text file to a field of a record by type and byte
 * offset. Default texts from a table fill a record, the writer turns the record into keyword/value
 * lines, and reading those lines back must give the same record. Values that cannot be parsed, or
 * could not be written again, are refused. The later tests cover the lookup of type names and of
 * symbols, whose error messages go to a hook or to the debug log.
 */
#include "core/keyword_table.h"

#include "core/debug_phrases.h"
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

// The initial values differ from the table defaults, so a field that a read or a default skipped
// shows up in the comparisons.
struct TypeRecord {
  SLong MaxIntFuel = 0;
  ULong Version = 0;
  SWord Pitch = 0;
  UWord Arc = 0;
  float Scale = 0;
  std::string Name;
  double Consumption = 0;
  UByte NoGuns = 0;
  SLong GunSnd[3] = {0, 0, 0};
  SLong Buddy = 0;
  float HeadLimit = 0;
};

// "{ a b c }" into an array of entry.parameter longs.
bool ReadList(const KeywordEntry& entry, void* field, CommentReader& reader) {
  // The table gives only an offset, so the type is taken on trust: the entry must point at an
  // SLong array of at least entry.parameter elements, as GunSnd with 3 does.
  SLong* values = static_cast<SLong*>(field);
  if (!reader.ExpectChar('{')) return false;
  for (SLong i = 0; i < entry.parameter; ++i) {
    // Values are stored as they are read, so a list that breaks off leaves its first elements
    // changed.
    if (!reader.ReadLong(values[i])) return false;
  }
  return reader.ExpectChar('}');
}

// Writes the form that ReadList accepts, for example "GunSnd { 1 2 3 }"; the two must change
// together.
bool WriteList(const KeywordEntry& entry, const void* field, std::FILE* out) {
  const SLong* values = static_cast<const SLong*>(field);
  std::fprintf(out, "%s {", entry.name);
  for (SLong i = 0; i < entry.parameter; ++i) std::fprintf(out, " %d", values[i]);
  std::fprintf(out, " }\n");
  return true;
}

// offsetof on a record holding a std::string is supported by g++; the tables rely on it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const KeywordEntry kWritable[] = {
    {"MaxIntFuel", KEYWORD_SLONG, offsetof(TypeRecord, MaxIntFuel), "100"},
    {"Version", KEYWORD_ULONG, offsetof(TypeRecord, Version), "0x10"},
    {"Pitch", KEYWORD_SWORD, offsetof(TypeRecord, Pitch), "-5"},
    {"Arc", KEYWORD_UWORD, offsetof(TypeRecord, Arc), "65535"},
    {"Scale", KEYWORD_FLOAT, offsetof(TypeRecord, Scale), "0.5"},
    {"Name", KEYWORD_STRING, offsetof(TypeRecord, Name), "\"Bf 109\""},
    {"Consumption", KEYWORD_DOUBLE, offsetof(TypeRecord, Consumption), "1.25e-3"},
    {"NoGuns", KEYWORD_BYTE, offsetof(TypeRecord, NoGuns), "200"},
    {"GunSnd", KEYWORD_CUSTOM, offsetof(TypeRecord, GunSnd), "{ 1 2 3 }", ReadList, WriteList, 3},
    {"qavet_UnfriendlyBuddy", KEYWORD_TYPE_INDEX, offsetof(TypeRecord, Buddy), "he111"},
    {nullptr, 0, 0}};

// The angle entry sits between two plain ones, so a test can see that the writer gets past the
// first and never reaches the last.
const KeywordEntry kWithAngle[] = {
    {"MaxIntFuel", KEYWORD_SLONG, offsetof(TypeRecord, MaxIntFuel), "100"},
    {"MaxHeadUp", KEYWORD_ANGLE, offsetof(TypeRecord, HeadLimit), "90"},
    {"Version", KEYWORD_ULONG, offsetof(TypeRecord, Version), "0"},
    {nullptr, 0, 0}};
#pragma GCC diagnostic pop

// Writes through a FILE into a temporary folder and returns the text.
class KeywordTableTest : public ::testing::Test {
 protected:
  // Writes the table and returns {result, text}.
  std::pair<bool, std::string> Write(const KeywordEntry* table, const TypeRecord& r) {
    // Binary mode keeps each "\n" as one byte on every platform, so the tests can compare the text
    // exactly.
    std::FILE* f = std::fopen(dir_.File("out.acd").c_str(), "wb");
    EXPECT_NE(f, nullptr);
    bool ok = WriteKeywordValues(table, &r, f);
    // Closing flushes the buffered text; reading the file before this could return only part of
    // it.
    std::fclose(f);
    return {ok, dir_.Read("out.acd")};
  }
  // Reads keyword/value pairs as the type manager does; false on the first bad pair.
  static bool ReadPairs(const KeywordEntry* table, TypeRecord& r, CommentReader& reader) {
    char word[100];
    // The length passed is one less than the buffer, which leaves room for the terminating zero.
    // The loop ends with success once no further word can be read.
    while (reader.ReadWord(word, sizeof(word) - 1)) {
      const KeywordEntry* e = FindKeyword(word, table);
      if (e == nullptr || !ReadKeywordValue(*e, &r, reader)) return false;
    }
    return true;
  }
  testsupport::TempFolder dir_;
};

TEST_F(KeywordTableTest, DefaultsFillEveryFieldType) {
  TypeRecord r;
  ApplyKeywordDefaults(kWritable, &r);
  EXPECT_EQ(r.MaxIntFuel, 100);
  // Default texts go through number parsing that knows hexadecimal: "0x10" becomes 16.
  EXPECT_EQ(r.Version, 16u);
  EXPECT_EQ(r.Pitch, -5);
  EXPECT_EQ(r.Arc, 65535);
  EXPECT_FLOAT_EQ(r.Scale, 0.5f);
  EXPECT_EQ(r.Name, "Bf 109");
  EXPECT_DOUBLE_EQ(r.Consumption, 1.25e-3);
  EXPECT_EQ(r.NoGuns, 200);
  EXPECT_EQ(r.GunSnd[0], 1);
  EXPECT_EQ(r.GunSnd[2], 3);
  // The default "he111" is looked up as a type name, and the record holds its index, not the text.
  EXPECT_EQ(r.Buddy, 11);
}

TEST_F(KeywordTableTest, WriteThenReadBackGivesTheSameRecord) {
  TypeRecord r;
  ApplyKeywordDefaults(kWritable, &r);
  r.MaxIntFuel = -7;
  // The lowest value a signed 16-bit field can hold, so the sign has to survive both directions.
  r.Pitch = -32768;
  r.Name = "Spitfire Mk I";
  r.Buddy = 17;
  r.GunSnd[1] = -40;
  auto [ok, text] = Write(kWritable, r);
  ASSERT_TRUE(ok);
  EXPECT_NE(text.find("Pitch -32768\n"), std::string::npos);
  EXPECT_NE(text.find("Name \"Spitfire Mk I\"\n"), std::string::npos);
  // Index 17 is written as its quoted type name, and the reader turns the name back into 17
  // further down.
  EXPECT_NE(text.find("qavet_UnfriendlyBuddy \"TransportShip\"\n"), std::string::npos);
  EXPECT_NE(text.find("NoGuns 200\n"), std::string::npos);

  TypeRecord back;
  CommentReaderMem reader(text.c_str());
  ASSERT_TRUE(ReadPairs(kWritable, back, reader));
  EXPECT_EQ(back.MaxIntFuel, r.MaxIntFuel);
  EXPECT_EQ(back.Version, r.Version);
  EXPECT_EQ(back.Pitch, r.Pitch);
  EXPECT_EQ(back.Arc, r.Arc);
  EXPECT_FLOAT_EQ(back.Scale, r.Scale);
  EXPECT_EQ(back.Name, r.Name);
  EXPECT_DOUBLE_EQ(back.Consumption, r.Consumption);
  EXPECT_EQ(back.NoGuns, r.NoGuns);
  EXPECT_EQ(back.GunSnd[1], -40);
  EXPECT_EQ(back.Buddy, 17);
}

TEST_F(KeywordTableTest, FindKeywordIgnoresCase) {
  const KeywordEntry* e = FindKeyword("maxintfuel", kWritable);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "MaxIntFuel");
  EXPECT_EQ(FindKeyword("MaxIntFuelX", kWritable), nullptr);
  // An empty word must not match the closing entry, whose name is null.
  EXPECT_EQ(FindKeyword("", kWritable), nullptr);
}

TEST_F(KeywordTableTest, BadValuesAreRefusedAndTheFieldKept) {
  TypeRecord r;
  r.MaxIntFuel = 33;
  r.Buddy = 4;
  r.Consumption = 2.5;
  const KeywordEntry* fuel = FindKeyword("MaxIntFuel", kWritable);
  const KeywordEntry* buddy = FindKeyword("qavet_UnfriendlyBuddy", kWritable);
  const KeywordEntry* cons = FindKeyword("Consumption", kWritable);
  const KeywordEntry* guns = FindKeyword("GunSnd", kWritable);
  {
    CommentReaderMem reader("250");
    ASSERT_TRUE(ReadKeywordValue(*fuel, &r, reader));
    EXPECT_EQ(r.MaxIntFuel, 250);
  }
  {
    // The record is shared by these blocks, so the field still holds the 250 read above, not the
    // 33 it started with.
    CommentReaderMem reader("abc");
    EXPECT_FALSE(ReadKeywordValue(*fuel, &r, reader));
    EXPECT_EQ(r.MaxIntFuel, 250);
  }
  {
    CommentReaderMem reader("Messerschmitt");
    EXPECT_FALSE(ReadKeywordValue(*buddy, &r, reader));
    EXPECT_EQ(r.Buddy, 4);
  }
  {
    CommentReaderMem reader("# nothing but a comment\n");
    EXPECT_FALSE(ReadKeywordValue(*cons, &r, reader));
    EXPECT_EQ(r.Consumption, 2.5);
  }
  {
    // The entry asks for three values. ReadList has already stored 1 and 2 when it fails, so only
    // the result is checked here and not the array.
    CommentReaderMem reader("{ 1 2 }");
    EXPECT_FALSE(ReadKeywordValue(*guns, &r, reader));
  }
}

TEST_F(KeywordTableTest, StringsThatCouldNotBeWrittenBackAreRefused) {
  const KeywordEntry* name = FindKeyword("Name", kWritable);
  for (const char* text :
       {"\"a\tb\"", "\"bell\a\"", "\"del\x7F\"", "quote\"inside", "ctrl\x01word"}) {
    TypeRecord r;
    r.Name = "kept";
    CommentReaderMem reader(text);
    EXPECT_FALSE(ReadKeywordValue(*name, &r, reader)) << text;
    EXPECT_EQ(r.Name, "kept") << text;
  }
  // Letters beyond ASCII are no control characters.
  TypeRecord r;
  CommentReaderMem reader("\"Fl\xFCgel\"");
  // 0xFC is negative where char is signed, so a plain "less than space" comparison would wrongly
  // refuse it.
  ASSERT_TRUE(ReadKeywordValue(*name, &r, reader));
  EXPECT_EQ(r.Name, "Fl\xFCgel");
}

TEST_F(KeywordTableTest, OpenStringOnTheLastLineWritesAndReadsBack) {
  // A file that ends in an open string: the string is the rest of its line, written back
  // closed, and what was written reads back the same from a file and from memory.
  for (const char* tail : {"", "\n", "\r\n"}) {
    // The quote after Name is never closed. The three tails end the file with nothing, with LF and
    // with CR LF, and none of them may become part of the string.
    dir_.Write("in.acd", std::string("MaxIntFuel 9\nName \"it") + tail);
    TypeRecord first;
    ApplyKeywordDefaults(kWritable, &first);
    {
      auto reader = CommentReaderFile::Open(dir_.File("in.acd"));
      ASSERT_NE(reader, nullptr);
      ASSERT_TRUE(ReadPairs(kWritable, first, *reader));
    }
    EXPECT_EQ(first.Name, "it");
    auto [ok, text] = Write(kWritable, first);
    ASSERT_TRUE(ok);
    EXPECT_NE(text.find("Name \"it\"\n"), std::string::npos);

    TypeRecord fromFile;
    {
      // Has to happen before the next call of Write, which overwrites out.acd; the block also ends
      // the reader's scope before then.
      auto reader = CommentReaderFile::Open(dir_.File("out.acd"));
      ASSERT_NE(reader, nullptr);
      ASSERT_TRUE(ReadPairs(kWritable, fromFile, *reader));
    }
    TypeRecord fromMemory;
    CommentReaderMem reader(text.c_str());
    ASSERT_TRUE(ReadPairs(kWritable, fromMemory, reader));
    // Comparing the whole written text covers every field of the table at once, without a check
    // for each.
    EXPECT_EQ(Write(kWritable, fromFile).second, text);
    EXPECT_EQ(Write(kWritable, fromMemory).second, text);
  }
}

TEST_F(KeywordTableTest, LongestStringWritesAndReadsBackFromAFile) {
  TypeRecord r;
  ApplyKeywordDefaults(kWritable, &r);
  // The longest string the table allows. Buddy follows Name in the table, so its check below shows
  // that the reader went on at the right place.
  r.Name.assign(KEYWORD_STRING_MAX, 'n');
  auto [ok, text] = Write(kWritable, r);
  ASSERT_TRUE(ok);
  TypeRecord back;
  auto reader = CommentReaderFile::Open(dir_.File("out.acd"));
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(ReadPairs(kWritable, back, *reader));
  EXPECT_EQ(back.Name, r.Name);
  EXPECT_EQ(back.Buddy, r.Buddy);
}

TEST_F(KeywordTableTest, NarrowFieldsKeepTheLowBits) {
  TypeRecord r;
  // One reader serves all four reads, so their order matters. The 16-bit fields keep 0x2345 of
  // 0x12345 and 4464 of 70000 (70000 - 65536); the byte keeps 255 of -1 and 44 of 300 (300 - 256).
  CommentReaderMem reader("0x12345 70000 -1 300");
  ASSERT_TRUE(ReadKeywordValue(*FindKeyword("Pitch", kWritable), &r, reader));
  EXPECT_EQ(r.Pitch, 0x2345);
  ASSERT_TRUE(ReadKeywordValue(*FindKeyword("Arc", kWritable), &r, reader));
  EXPECT_EQ(r.Arc, 70000 & 0xffff);
  ASSERT_TRUE(ReadKeywordValue(*FindKeyword("NoGuns", kWritable), &r, reader));
  EXPECT_EQ(r.NoGuns, 255);
  ASSERT_TRUE(ReadKeywordValue(*FindKeyword("NoGuns", kWritable), &r, reader));
  EXPECT_EQ(r.NoGuns, 300 & 0xff);
}

TEST_F(KeywordTableTest, PairsMaySpanLinesAndComments) {
  TypeRecord r;
  // Comments and line ends may stand between a keyword and its value as well as between pairs.
  CommentReaderMem reader("MaxIntFuel\n# why\n  120 Name # the name follows\n \"He 111\"");
  ASSERT_TRUE(ReadPairs(kWritable, r, reader));
  EXPECT_EQ(r.MaxIntFuel, 120);
  EXPECT_EQ(r.Name, "He 111");
}

TEST_F(KeywordTableTest, AngleIsStoredInRadiansAndStopsTheWriter) {
  TypeRecord r;
  ApplyKeywordDefaults(kWithAngle, &r);
  // The default "90" is in degrees; the field receives pi/2.
  EXPECT_NEAR(r.HeadLimit, 1.5707963f, 1e-6);
  auto [ok, text] = Write(kWithAngle, r);
  EXPECT_FALSE(ok);
  // The writer works through the table in order and stops at the entry it cannot write: what came
  // before stays in the file, and Version is missing.
  EXPECT_EQ(text, "MaxIntFuel 100\n");
}

TEST_F(KeywordTableTest, TypeIndexOutsideTheListCannotBeWritten) {
  TypeRecord r;
  ApplyKeywordDefaults(kWritable, &r);
  // The list ends at 17, so 18 is the first index past it; -1 is what KeywordTypeIndex returns for
  // an unknown name.
  r.Buddy = 18;
  EXPECT_FALSE(Write(kWritable, r).first);
  r.Buddy = -1;
  EXPECT_FALSE(Write(kWritable, r).first);
}

TEST(KeywordTypeNamesTest, IndexByNameIgnoringCase) {
  EXPECT_EQ(KeywordTypeIndex("SPITFIRE1A"), 0);
  EXPECT_EQ(KeywordTypeIndex("transportship"), 17);
  EXPECT_EQ(KeywordTypeIndex("Ju87"), -1);
}

// Shared by all tests that use the hook, because CollectMessage takes no context argument; SetUp
// empties it before each of them.
std::vector<std::string> g_messages;
void CollectMessage(const char* text) {
  g_messages.push_back(text);
}

class LookupSymbolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    KeywordTableHooks hooks;
    hooks.message = CollectMessage;
    SetKeywordTableHooks(hooks);
  }
};

TEST_F(LookupSymbolTest, LastMatchingPairWins) {
  const KeywordSymbol symbols[] = {{"GUN", 1}, {"CANNON", 2}, {"GUN", 3}};
  EXPECT_EQ(LookupSymbol("GUN", symbols, 3, "unknown %s", -1), 3);
  EXPECT_EQ(LookupSymbol("CANNON", symbols, 3, "unknown %s", -1), 2);
  // Names match exactly, case included.
  EXPECT_EQ(LookupSymbol("gun", symbols, 3, nullptr, -1), -1);
  // The lookup of "gun" failed but passed a null format, and that suppresses the message.
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(LookupSymbolTest, NumbersStandForThemselves) {
  const KeywordSymbol symbols[] = {{"GUN", 1}};
  EXPECT_EQ(LookupSymbol("12", symbols, 1, "unknown %s", -1), 12);
  EXPECT_EQ(LookupSymbol("-3", symbols, 1, "unknown %s", -1), -3);
  // An empty word counts as the number 0 and does not give the fallback.
  EXPECT_EQ(LookupSymbol("", symbols, 1, "unknown %s", -1), 0);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(LookupSymbolTest, UnknownWordGivesFallbackAndMessage) {
  // An empty symbol list may be null. The text is a printf format: %s takes the word and %% comes
  // out as a single percent sign.
  EXPECT_EQ(LookupSymbol("ROCKET", nullptr, 0, "unknown symbol %s (100%%)\n", 77), 77);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "unknown symbol ROCKET (100%)\n");
  // A number must take up the whole word, so "12abc" is unknown and gives the fallback; with a
  // null format the message count stays at 1.
  EXPECT_EQ(LookupSymbol("12abc", nullptr, 0, nullptr, 5), 5);
  EXPECT_EQ(g_messages.size(), 1u);
}

TEST(LookupSymbolPhraseTest, UnknownSymbolGoesToTheDebugLog) {
  testsupport::TempFolder dir;
  // Must come before the lookup, so that the log file is written into the temporary folder that is
  // read below.
  SetSettingsFolder(dir.path());
  EXPECT_EQ(LookupSymbol("FLAK", nullptr, 0, "no symbol %s\n", 3), 3);
  std::string text = dir.Read("tlx_out.txt");
  EXPECT_NE(text.find("no symbol FLAK\n"), std::string::npos) << text;
}

}  // namespace
