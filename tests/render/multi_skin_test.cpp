// Formula skins: the value literals, the skin variables from the drawn item's bytes, the ".ms"
// loader with its messages, sub-skin selection and array entries, the parser pool and the
// plain-texture fall-backs, over a data tree in a temporary folder and a recording texture
// loader.

#include "render/multi_skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/tlx_values.h"
#include "render/effect_skin_calls.h"
#include "render/lib3d_hooks.h"
#include "render/render_hooks.h"
#include "render/shader_effect.h"
#include "render/skin_literals.h"
#include "render/skin_messages.h"
#include "render/texture_info_table.h"
#include "support/file_test_tree.h"

namespace {

// ---- literals ----------------------------------------------------------------------------------

constexpr double kDay = 86400.0;
// 1 January 1940 and 1941 as days from 1 January 1901 (nine leap years before 1940).
constexpr double kDays1940 = 39 * 365 + 9;
// 1940 is a leap year, hence 366 days. The date cases add the day of the month on top, so 1
// January itself counts as 1: Jan15th1940 is 14244 + 15 = 14259 days, and the literal's value is
// that times 86400 seconds.
constexpr double kDays1941 = kDays1940 + 366;

// One row of the literal table. The taken field is the number of characters the literal covers, so
// text after it, such as ==unit, stays for the formula parser.
struct LiteralCase {
  const char* text;
  int taken;  // 0: refused
  double value;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LiteralCase. Without it a failing case would be listed as raw bytes.
void PrintTo(const LiteralCase& c, std::ostream* os) {
  *os << c.text;
}

class LiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralTest, TakesItsLengthAndValue) {
  const LiteralCase& c = GetParam();
  // The value is compared only for accepted literals, so these cases do not settle what a refused
  // one leaves here.
  double value = -1;
  EXPECT_EQ(skin_literals::Match(c.text, &value), c.taken);
  if (c.taken > 0) {
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

// In sq the first letter weighs 40 and the second 1. In gruppe the order is reversed: the third
// character weighs 1600, the second 40, the first 1, and digits follow the letters, so '1' is 27
// and '9' is 35. Thus A1B gives 0 + 27 * 40 + 1 * 1600 = 2680. Jul10th1940 adds the 182 days from
// January to June of a leap year. Changing any weight breaks the match with the unit value that
// SetSkinVariables builds from the item bytes.
INSTANTIATE_TEST_SUITE_P(
    Skins, LiteralTest,
    ::testing::Values(LiteralCase{"sq\"QV\"==unit", 6, 16 * 40 + 21},  // 661
                      LiteralCase{"SQ\"ab\"", 6, 0 * 40 + 1},
                      LiteralCase{"sq\"Q1\"", 0, 0},                     // both must be letters
                      LiteralCase{"sq\"Q", 0, 0},                        // ends inside the literal
                      LiteralCase{"IIIJG26)", 7, 3 * 41 + 2 * 120 - 5},  // 358
                      LiteralCase{"IJG2", 4, 41 - 5},
                      LiteralCase{"IIJG54", 6, 2 * 41 + 7 * 120 - 5}, LiteralCase{"IIIIJG26", 0, 0},
                      LiteralCase{"IJG4", 0, 0}, LiteralCase{"IJG260", 0, 0},
                      LiteralCase{"JG26", 0, 0},
                      LiteralCase{"gruppe\"A1B\"", 11, 1 * 1600 + 27 * 40 + 0},
                      LiteralCase{"GRUPPE\"zz9\"", 11, 35 * 1600 + 25 * 40 + 25},
                      LiteralCase{"gruppe\"A-B\"", 0, 0}, LiteralCase{"gruppe\"A1", 0, 0},
                      LiteralCase{"Feb29th1940", 11, (kDays1940 + 31 + 29) * kDay},
                      LiteralCase{"Mar1st1941", 10, (kDays1941 + 31 + 28 + 1) * kDay},
                      LiteralCase{"JAN15TH1940+1", 11, (kDays1940 + 15) * kDay},
                      LiteralCase{"Jul10th1940", 11, (kDays1940 + 182 + 10) * kDay},
                      LiteralCase{"Mar1xx1941", 0, 0}, LiteralCase{"Jan15th194", 0, 0},
                      LiteralCase{"unit", 0, 0}, LiteralCase{"", 0, 0}));

// Message and caption pairs in the order reported. It is a global because the callback below
// captures nothing.
std::vector<std::pair<std::string, std::string>> g_complaints;

// Both texts have the shape of a date but carry a year or a month that is not accepted. They are
// refused with a message, while texts of another shape are simply refused in the table above.
TEST(SkinLiterals, DateTyposAreReportedWithTheLiteralAndRefused) {
  g_complaints.clear();
  skin_literals::SetDateComplaint([](const std::string& text, const std::string& caption) {
    g_complaints.emplace_back(text, caption);
  });
  double value = 0;
  EXPECT_EQ(skin_literals::Match("Jan15th2040", &value), 0);
  EXPECT_EQ(skin_literals::Match("Jxn15th1940", &value), 0);
  ASSERT_EQ(g_complaints.size(), 2u);
  EXPECT_EQ(g_complaints[0].first,
            "Probably typo in date, use something like Jan15th1940, see title");
  EXPECT_EQ(g_complaints[0].second, "Jan15th2040");
  EXPECT_EQ(g_complaints[1].first,
            "Probably typo in month of the date, use something like Jan15th1940");
  EXPECT_EQ(g_complaints[1].second, "Jxn15th1940");
  // The callback is global state, so it is taken out again before other tests run.
  skin_literals::SetDateComplaint(nullptr);
}

// ---- the skins over a data tree ----------------------------------------------------------------

std::map<std::string, int> g_handles;
// Names in call order, repeats included. Its size therefore counts loader calls, while g_handles
// counts different names.
std::vector<std::string> g_loads;

// Handles start at 10 and rise by one per new name, which keeps them clear of the -1 that marks a
// texture not yet made. The size is read before the insertion, and emplace leaves an existing
// entry alone, so a repeated name gets its old handle back.
int FakeFromFile(const std::string& name) {
  g_loads.push_back(name);
  auto [it, added] = g_handles.emplace(name, static_cast<int>(g_handles.size()) + 10);
  return it->second;
}
// The bytes are ignored. The prefix gives a texture made from memory a different name, so NameOf
// shows which of the two loaders produced it.
int FakeFromMemory(const std::vector<uint8_t>&, const std::string& name) {
  return FakeFromFile("memory:" + name);
}

// Animation data of an aircraft: unit bytes 102/103/105, aircraft letter 104, gear 116.
std::vector<uint8_t> AnimData(uint8_t b102, uint8_t b103, uint8_t b104, uint8_t b105,
                              uint8_t gear = 0, size_t size = 120) {
  // The size must be at least 106, because bytes 102 to 105 are written unchecked. Only the gear
  // byte is guarded, which lets a caller build the 116-byte data that has no byte 116.
  std::vector<uint8_t> data(size, 0);
  data[102] = b102;
  data[103] = b103;
  data[104] = b104;
  data[105] = b105;
  if (size > 116) data[116] = gear;
  return data;
}

// Campaign date on the same scale as the date literals, in seconds. The hook set in SetUp reads it
// at each call, so a test can move the date between two selections.
double g_date = 0;

// Fixture that runs the real skin code over files in a temporary tree, with the two fake loaders
// in place of a renderer. Skins, hooks, the texture table and the forwarded draw context are
// global, so they are reset on both sides of a test.
class MultiSkinTest : public FileTreeTest {
 protected:
  void SetUp() override {
    // The base comes first because it prepares the file tree that Write fills further down.
    FileTreeTest::SetUp();
    multi_skin::ResetForTests();
    lib3d::ResetHooksForTests();
    g_textureInfo.re_init(true, true);
    g_handles.clear();
    g_loads.clear();
    // The first callback reports true at each call; the other two record names and hand out
    // handles.
    SetSkinTextureLoader({[] { return true; }, &FakeFromFile, &FakeFromMemory});
    InstallMultiSkinHooks();
    RenderHooks hooks;
    hooks.campaignDate = [] { return g_date; };
    SetRenderHooks(hooks);
    g_date = 0;
    // Four header bytes are enough, since the fake loaders do not open the files. Dummy.dds is the
    // picture array look-ups fall back to, so it has to exist beside the three real names.
    for (const char* t :
         {"TextureMap/a.dds", "TextureMap/b.dds", "TextureMap/c.dds", "TextureMap/Dummy.dds"})
      Write(t, "DDS ");
  }
  void TearDown() override {
    multi_skin::ResetForTests();
    lib3d::ResetHooksForTests();
    g_textureInfo.re_init(true, true);
    // Default-constructed hooks replace the installed ones, so later tests do not call into this
    // fixture's functions.
    SetMultiSkinHooks(MultiSkinHooks{});
    SetRenderHooks(RenderHooks{});
    FileTreeTest::TearDown();
  }

  // The file must be written before CreateMultiSkin reads it. The digits of the name are
  // hexadecimal and become the texture number, as 0105.ms becomes 0x105. Callers do not free the
  // result.
  OneMultiSkin* Skin(const std::string& name, const std::string& text) {
    Write("MultiSkin/" + name, text);
    return CreateMultiSkin(name);
  }
  // Draws with this item: the context the 3D engine sets before it draws.
  void Context(const std::vector<uint8_t>& data, SLong shape) {
    // Only the address is stored, so the vector must outlive the selections that follow; passing a
    // temporary would leave a dangling pointer. It also means that bytes changed in place are seen
    // without another call.
    lib3d::g_forward.skinAnimData = data.data();
    lib3d::g_forward.skinAnimSize = static_cast<SLong>(data.size());
    lib3d::g_forward.skinShape = shape;
  }
  // Reverse look-up over the handles given out. An unknown handle, -1 included, gives an empty
  // string.
  static std::string NameOf(int handle) {
    for (const auto& [name, h] : g_handles) {
      if (h == handle) return name;
    }
    return "";
  }
  static int Shown() { return platform::ui::Headless().ShownCount(); }
  static std::string LastBox() { return platform::ui::Headless().LastText(); }
  static std::string LastTitle() { return platform::ui::Headless().LastTitle(); }
};

// The shape decides how the bytes are read. Shape 5 takes two letters, 16 * 40 + 21 = 661. Shapes
// 19 and 178 take three characters with the last weighing 1600, so 16 + 21 * 40 + 2 * 1600 = 4056.
// Shapes 23 and 98 yield no unit here but a two-digit planeid, where 26 stands for digit 0.
TEST_F(MultiSkinTest, VariablesComeFromTheItemBytesByShape) {
  struct Case {
    SLong shape;
    std::vector<uint8_t> data;
    double unit, planeid, gear;
  };
  const Case cases[] = {
      {5, AnimData(16, 21, 7, 2, 1), 16 * 40 + 21, 7, 1},
      {19, AnimData(16, 21, 7, 2), 16 + 21 * 40 + 2 * 1600, 7, 0},
      {178, AnimData(1, 2, 0, 3), 1 + 2 * 40 + 3 * 1600, 0, 0},
      {23, AnimData(0, 0, 0, 0), 0, 0, 0},
      {23, AnimData(0, 0, 27, 29), 0, 10 + 3, 0},  // digits 1 and 3: 13
      {98, AnimData(0, 0, 36, 30), 0, 0 + 4, 0},   // 36 drops the tens
  };
  for (const Case& c : cases) {
    // Called directly, without the draw context, so the values come from these arguments alone.
    SetSkinVariables(c.data.data(), static_cast<SLong>(c.data.size()), c.shape);
    EXPECT_EQ(g_skinVariables.unit, c.unit) << c.shape;
    EXPECT_EQ(g_skinVariables.planeid, c.planeid) << c.shape;
    EXPECT_EQ(g_skinVariables.gear, c.gear) << c.shape;
  }
  // Data of 116 bytes or less leaves them; the date follows the campaign at every call.
  g_date = 12345;
  // The nines would give another planeid if they were read. The expected 4 is what the last case
  // above left in the global variables.
  const std::vector<uint8_t> shortData = AnimData(9, 9, 9, 9, 1, 116);
  SetSkinVariables(shortData.data(), 116, 5);
  EXPECT_EQ(g_skinVariables.planeid, 4);
  EXPECT_EQ(g_skinVariables.date, 12345);
}

TEST_F(MultiSkinTest, FirstHoldingSubSkinWinsAndTheFirstIsTheFallback) {
  OneMultiSkin* skin = Skin("0105.ms",
                            "# by unit\n"
                            "use TextureMap\\a.dds if unit==sq\"QV\"\n"
                            "use TextureMap\\b.dds if unit==sq\"AB\" ; a comment\n"
                            "use TextureMap\\c.dds if 0.5\n");
  // The line starting with # adds no sub-skin, and the text after the semicolon is not taken as
  // part of the formula.
  ASSERT_EQ(skin->subSkinCount, 3);
  EXPECT_EQ(skin->textureNumber, 0x105);
  EXPECT_EQ(g_textureInfo.GetMultiSkin(0x105), skin);

  // With shape 5 these give 661 for QV, 1 for AB and 3 * 40 + 3 = 123 for the third, which no
  // condition names.
  const std::vector<uint8_t> qv = AnimData(16, 21, 0, 0);
  const std::vector<uint8_t> ab = AnimData(0, 1, 0, 0);
  const std::vector<uint8_t> other = AnimData(3, 3, 0, 0);
  Context(qv, 5);
  EXPECT_EQ(skin->SelectSubSkin(), 0);
  Context(ab, 5);
  EXPECT_EQ(skin->SelectSubSkin(), 1);
  EXPECT_EQ(NameOf(CurrentMultiSkinTexture(skin)), "TextureMap\\b.dds");
  // None holds (0.5 is not above 0.5): index 0, the first texture.
  Context(other, 5);
  EXPECT_EQ(skin->SelectSubSkin(), 0);
  EXPECT_EQ(NameOf(skin->CurrentTexture()), "TextureMap\\a.dds");
  EXPECT_EQ(Shown(), 0);
}

TEST_F(MultiSkinTest, DateAndTimeOfDayVariablesDecide) {
  OneMultiSkin* skin = Skin("0200.ms",
                            "use TextureMap\\a.dds if date<Jul10th1940\n"
                            "use TextureMap\\b.dds if date>=Jul10th1940 && timeofday<4320000\n"
                            "use TextureMap\\c.dds if date>=Jul10th1940\n");
  const std::vector<uint8_t> any = AnimData(0, 0, 0, 0);
  Context(any, 5);
  double jul10 = 0;
  ASSERT_EQ(skin_literals::Match("Jul10th1940", &jul10), 11);
  // One second before the literal's value, so the strict comparison in the first line still holds.
  // At the exact value it fails and the later lines decide.
  g_date = jul10 - 1;
  EXPECT_EQ(skin->SelectSubSkin(), 0);
  g_date = jul10;
  // Written straight into the shared variables, as selection refreshes the date but leaves this
  // one as set. At 360000 per hour the limit of 4320000 is 12:00, so 11:00 takes the second line
  // and 5000000 falls through to the third.
  g_skinVariables.timeofday = 3960000;  // 11:00
  EXPECT_EQ(skin->SelectSubSkin(), 1);
  g_skinVariables.timeofday = 5000000;
  EXPECT_EQ(skin->SelectSubSkin(), 2);
}

TEST_F(MultiSkinTest, ArrayEntriesFollowTheIndexFormulas) {
  OneMultiSkin* skin = Skin("0300.ms",
                            "code[0] = TextureMap\\a.dds\n"
                            "code[2] = TextureMap\\b.dds   # entry 1 never assigned\n"
                            "grid[0][0] = TextureMap\\a.dds\n"
                            "grid[1][1] = TextureMap\\c.dds\n"
                            "use code[i] where i = planeid if gear==0\n"
                            "use grid[i][j] where i = planeid-5; j = planeid-5 if 1\n");
  ASSERT_EQ(skin->subSkinCount, 2);
  ASSERT_EQ(skin->arrayCount, 2);
  // An array is sized by its highest index: code reaches 2 and holds 3 values with a gap at 1, and
  // grid reaches [1][1] and holds 2 * 2 = 4.
  EXPECT_EQ(skin->arrays[0]->values.size(), 3u);
  EXPECT_EQ(skin->arrays[1]->values.size(), 4u);

  // The letter byte becomes planeid and the gear byte chooses the sub-skin. Gear 0 uses code with
  // planeid as index; gear 1 fails that condition and uses grid with planeid - 5 for both indices,
  // so letter 6 means entry (1, 1).
  struct Case {
    uint8_t letter;
    uint8_t gear;
    std::string texture;
  };
  const Case cases[] = {
      {0, 0, "TextureMap\\a.dds"},     {2, 0, "TextureMap\\b.dds"},
      {1, 0, "TextureMap\\Dummy.dds"},                                   // never assigned
      {9, 0, "TextureMap\\Dummy.dds"},                                   // outside the array
      {6, 1, "TextureMap\\c.dds"},                                       // two indices: (1, 1)
      {5, 1, "TextureMap\\a.dds"},     {7, 1, "TextureMap\\Dummy.dds"},  // (2, 2) is outside
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> data = AnimData(0, 0, c.letter, 0, c.gear);
    Context(data, 5);
    EXPECT_EQ(NameOf(skin->CurrentTexture()), c.texture) << int(c.letter) << " " << int(c.gear);
  }
  // Each file became one texture: the cache keeps the stand-in too.
  EXPECT_EQ(g_loads.size(), 4u);
}

TEST_F(MultiSkinTest, BrokenFormulasAreFalseAndComplainOnce) {
  OneMultiSkin* skin = Skin("0140.ms",
                            "use TextureMap\\a.dds if 1\n"
                            "use TextureMap\\b.dds if unit +* 3\n"
                            "use TextureMap\\c.dds if nosuchvar>1\n");
  // A formula that cannot be parsed still yields a sub-skin, so a faulty line does not shift the
  // indices of those after it.
  ASSERT_EQ(skin->subSkinCount, 3);
  const std::vector<uint8_t> any = AnimData(0, 0, 0, 0);
  Context(any, 5);
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(skin->SelectSubSkin(), 0);
  // Here index 0 comes from the fall-back and not from a match, because the single condition is
  // broken and counts as false.
  OneMultiSkin* broken = Skin("0141.ms", "use TextureMap\\b.dds if unit +* 3\n");
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(broken->SelectSubSkin(), 0);
  // Two causes, each shown once, though every frame evaluated them.
  // Shown once, though every frame evaluated it; the first skin's broken formulas are never
  // reached (its first condition holds).
  EXPECT_EQ(Shown(), 1);
  for (int frame = 0; frame < 3; ++frame) {
    const std::vector<uint8_t> data = AnimData(0, 0, 0, 0);
    Context(data, 5);
    EXPECT_EQ(skin->SelectSubSkin(), 0);
  }
  EXPECT_NE(LastBox().find("Message:  "), std::string::npos);
  // The token named is the operator that follows the plus sign, where an operand was expected.
  EXPECT_NE(LastBox().find("\nToken:    *\nPosition: "), std::string::npos);
  EXPECT_NE(LastBox().find("\nErrc:     "), std::string::npos);
}

TEST_F(MultiSkinTest, BadLinesShowTheirMessagesAndLoadingGoesOn) {
  struct Case {
    const char* name;
    const char* text;
    const char* box;  // the message text, or the caption when the text is the line's
    int subSkins;
  };
  // The last number is the sub-skins left after loading, and it does not simply count the good
  // lines. A wrong number of placement values gives a message but keeps the sub-skin (0153). A
  // misspelt where leaves none, even though a good line follows (0155). A bad file name or
  // directory still parses the lines (zz10, 0710).
  const Case cases[] = {
      {"0151.ms", "use TextureMap\\a.dds when 1\nuse TextureMap\\b.dds if 1\n",
       "Syntax error, line has to contain ' if ', check for capitalisation and space before and "
       "after the 'if':",
       1},
      {"0152.ms", "use TextureMap\\nothere.dds if 1\nuse TextureMap\\b.dds if 1\n",
       "TextureMap\\nothere.dds", 1},
      {"0153.ms", "use TextureMap\\a.dds, 1, 2, 3 if 1\n",
       "Syntax error, need exactly 6 Values in the line with this texture:", 1},
      {"0154.ms",
       "a[0] = TextureMap\\a.dds\nuse a[i] where k = 0 if 1\nuse TextureMap\\b.dds if 1\n",
       "Expected 'i', got 'k'", 1},
      {"0155.ms",
       "a[0] = TextureMap\\a.dds\nuse a[i] wehre i = 0 if 1\nuse TextureMap\\b.dds if 1\n",
       "A '[' was used, so I expected an array and a 'where', but no where was found. Check the "
       "characters in front of and after the where are spaces and not say tabs",
       0},
      {"0156.ms", "use a[i] where i = 0 if 1\n", "array mentioned above does not exist", 0},
      {"0157.ms", "a[0] = TextureMap\\a.dds\nuse b[i] where i = 0 if 1\n",
       "Internal error, Array mentioned in title does not exist!", 1},
      {"0158.ms", "a[0][0] = TextureMap\\a.dds\nuse a[i][j] where i = 0 if 1\n",
       "A 2D array needs two formulas for two indices", 0},
      {"0159.ms", "a[300000] = TextureMap\\a.dds\nuse a[i] where i = 0 if 1\n",
       "wrong number of array indices in a MS file", 1},
      {"zz10.ms", "use TextureMap\\a.dds if 1\n", "bad Multiskin filename", 1},
      {"0710.ms", "use TextureMap\\a.dds if 1\n", "wrong dir no in Multiskin file", 1},
  };
  for (const Case& c : cases) {
    const int before = Shown();
    OneMultiSkin* skin = Skin(c.name, c.text);
    EXPECT_EQ(skin->subSkinCount, c.subSkins) << c.name;
    // Checked as an increase, because the count runs on across the cases and one file may show
    // more than one box.
    EXPECT_GT(Shown(), before) << c.name;
    EXPECT_TRUE(LastBox() == c.box || LastTitle() == c.box)
        << c.name << ": " << LastTitle() << " / " << LastBox();
  }
  // A bad name or directory leaves the skin unregistered.
  EXPECT_EQ(g_textureInfo.GetMultiSkin(0x710), nullptr);
  // A faulty line does not stop registration: the skin is found under its number with the one
  // sub-skin that remained.
  EXPECT_EQ(g_textureInfo.GetMultiSkin(0x151)->subSkinCount, 1);
}

TEST_F(MultiSkinTest, PlacementValuesAreKept) {
  OneMultiSkin* skin = Skin("0160.ms", "use TextureMap\\a.dds, 1, 2, 0.5, 0.25, -3, 4 if 1\n");
  ASSERT_EQ(skin->subSkinCount, 1);
  // The six values follow the texture name in this order, and fractions and negative numbers are
  // accepted.
  const float expected[6] = {1, 2, 0.5f, 0.25f, -3, 4};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(skin->subSkins[0]->placement[i], expected[i]);
  EXPECT_EQ(Shown(), 0);
}

TEST_F(MultiSkinTest, TooManyArraysGoToTheFirst) {
  std::string text;
  // Names run from arr0 to arr20, one more than the limit of 20. The last gets the message with
  // its name as the caption.
  for (int i = 0; i < 21; ++i) text += "arr" + std::to_string(i) + "[0] = TextureMap\\a.dds\n";
  text += "arr0[1] = TextureMap\\b.dds\n";
  OneMultiSkin* skin = Skin("0170.ms", text);
  EXPECT_EQ(skin->arrayCount, 20);
  EXPECT_EQ(LastBox(), "Too many arrays!");
  EXPECT_EQ(LastTitle(), "arr20");
  // The line after the refused array is still read: arr0[1] extends the first array from one value
  // to two.
  EXPECT_EQ(skin->arrays[0]->values.size(), 2u);
}

TEST_F(MultiSkinTest, TheLastSkinForANumberWinsAndStartUpSkipsLetterNames) {
  Write("MultiSkin/0123.ms", "use TextureMap\\a.dds if 1\n");
  Write("MultiSkin/0123b.ms", "use TextureMap\\b.dds if 1\n");
  Write("MultiSkin/g123.ms", "use TextureMap\\c.dds if 1\n");
  Write("MultiSkin/0124.txt", "use TextureMap\\c.dds if 1\n");
  LoadAllMultiSkins();
  // Both files numbered 0x123 are loaded and counted, though the table can hold just one of them.
  // The name starting with a letter and the .txt file are passed over. The parser count is 2
  // because each loaded file has a single condition.
  EXPECT_EQ(multi_skin::SkinCount(), 2);
  EXPECT_EQ(multi_skin::StartupParserCount(), 2);
  OneMultiSkin* skin = g_textureInfo.GetMultiSkin(0x123);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->fileName, "0123b.ms");
  // A letter name can still be loaded on demand (an effect naming it).
  EXPECT_EQ(CreateMultiSkin("g123.ms")->subSkinCount, 1);
}

TEST_F(MultiSkinTest, FreeingKeepsTheStartUpParsers) {
  Write("MultiSkin/0100.ms", "a[0] = TextureMap\\a.dds\nuse a[i] where i = 0 if 1\n");
  LoadAllMultiSkins();
  // One parser for the index formula and one for the condition. The skin loaded afterwards adds
  // two conditions, which makes four.
  ASSERT_EQ(multi_skin::ParserCount(), 2);
  OneMultiSkin* later = Skin("0101.ms", "use TextureMap\\b.dds if 1\nuse TextureMap\\c.dds if 1\n");
  EXPECT_EQ(multi_skin::ParserCount(), 4);
  // With false, only the parsers made after start-up go, so the count returns to 2; with true the
  // start-up ones go as well. The skin objects stay, which is why the later skin can still be
  // asked for its index.
  FreeMultiSkins(false);
  EXPECT_EQ(multi_skin::ParserCount(), 2);
  // A skin whose parsers are gone holds nothing and does no harm.
  EXPECT_EQ(later->SelectSubSkin(), 0);
  FreeMultiSkins(true);
  EXPECT_EQ(multi_skin::ParserCount(), 0);
}

TEST_F(MultiSkinTest, ForgottenSkinsParseAgainAndTexturesAreForgotten) {
  OneMultiSkin* skin = Skin("0180.ms", "use TextureMap\\a.dds if 1\n");
  const std::vector<uint8_t> any = AnimData(0, 0, 0, 0);
  Context(any, 5);
  const int first = skin->CurrentTexture();
  EXPECT_GT(first, 0);
  // The table's rebuild keeps the skin and forgets its sub-skins.
  g_textureInfo.re_init(false, false);
  // A count of -1 means not parsed, as opposed to 0 for a skin without sub-skins. The next
  // CurrentTexture call reads the file again, so the text rewritten below takes effect through the
  // same pointer.
  EXPECT_EQ(skin->subSkinCount, -1);
  Write("MultiSkin/0180.ms", "use TextureMap\\b.dds if 1\n");
  EXPECT_EQ(NameOf(skin->CurrentTexture()), "TextureMap\\b.dds");
  EXPECT_EQ(skin->subSkinCount, 1);
  // Renderer textures released: the same file is made again.
  ForgetSkinTextures();
  // Only the handle is dropped; the sub-skin itself stays parsed and is read here without a
  // reload.
  EXPECT_EQ(skin->subSkins[0]->textureHandle, -1);
  // The loads are counted because the fake loader returns the same handle for a repeated name, so
  // comparing handles could not show that the file was loaded again.
  const size_t loads = g_loads.size();
  skin->CurrentTexture();
  EXPECT_EQ(g_loads.size(), loads + 1);
}

TEST_F(MultiSkinTest, LowMemoryReadsFilesAheadForTheirOwnName) {
  g_multiSkinLowMemory = true;
  OneMultiSkin* skin = Skin("0190.ms",
                            "a[0] = TextureMap\\a.dds\na[1] = TextureMap\\b.dds\n"
                            "use a[i] where i = gear if 1\n");
  // The flag covers creation only; both selections below run with it off.
  g_multiSkinLowMemory = false;
  ASSERT_EQ(skin->subSkinCount, 1);
  std::vector<uint8_t> data = AnimData(0, 0, 0, 0, 0);
  Context(data, 5);
  skin->CurrentTexture();
  // Changed in place, without a new Context call: the stored pointer still refers to this vector,
  // which is not resized. The index formula then gives 1. The expected name has no memory prefix,
  // so the texture came through the file loader.
  data[116] = 1;
  EXPECT_EQ(NameOf(skin->CurrentTexture()), "TextureMap\\b.dds");
}

TEST_F(MultiSkinTest, PlainTexturesStandInForSkinsInTheOtherModes) {
  // Modes 1 and 3 use skins, 0 and 2 plain textures.
  EXPECT_TRUE(MultiSkinsActive(1));
  EXPECT_TRUE(MultiSkinsActive(3));
  EXPECT_FALSE(MultiSkinsActive(0));
  EXPECT_FALSE(MultiSkinsActive(2));
  // The last line supplies the plain texture: a.dds from the first line exists but is not chosen.
  // The .tga itself does not exist, so other extensions of the same base name are tried.
  Write("MultiSkin/01a0.ms", "use TextureMap\\a.dds if 1\nuse TextureMap\\e.tga if 1 # last\n");
  Write("TextureMap/e.x8", "x");
  EXPECT_EQ(PlainTextureForMultiSkin("01a0.ms"), "TextureMap\\e.x8");
  // Earlier files stay in place, so each new one has to outrank them. From highest to lowest the
  // order is the skin's own name as .dds, then as .pcx, then the last line's texture as .bmp, then
  // as .x8.
  Write("TextureMap/e.bmp", "BM");
  EXPECT_EQ(PlainTextureForMultiSkin("01a0.ms"), "TextureMap\\e.bmp");
  Write("01a0.pcx", "x");
  EXPECT_EQ(PlainTextureForMultiSkin("01a0.ms"), "01a0.pcx");
  Write("01a0.dds", "x");
  EXPECT_EQ(PlainTextureForMultiSkin("01a0.ms"), "01a0.dds");
  EXPECT_EQ(PlainTextureForMultiSkin("missing.ms"), "");
}

// The effect loader's ".ms" texture goes to a real skin: the binder holds it and picks the
// sub-skin, and its texture, by the unit bytes of the item drawn.
TEST_F(MultiSkinTest, AnEffectsSkinTexturePicksTheSubSkinByTheItemsUnit) {
  ResetEffectSkinCalls();
  const SLong mode = TLX_Values.MULTI_SKIN_MODE;
  // Mode 1 makes skins active while the effect is scanned. The old value is kept because
  // TLX_Values is shared by the whole program.
  TLX_Values.MULTI_SKIN_MODE = 1;
  Write("MultiSkin/0120.ms",
        "use TextureMap\\a.dds if unit==sq\"QV\"\n"
        "use TextureMap\\b.dds if unit==sq\"AB\"\n");
  const std::string text = R"(texture t < string name = "0120.ms"; >;)";
  gfx::Effect* effect = nullptr;
  gfx::Blob* errors = nullptr;
  ASSERT_EQ(gfx::D3DXCreateEffect(nullptr, text.data(), static_cast<gfx::UINT>(text.size()),
                                  nullptr, nullptr, 0, nullptr, &effect, &errors),
            gfx::D3D_OK);
  ShaderEffect fx;
  gfx::D3DFORMAT format = gfx::D3DFMT_A8R8G8B8;
  ASSERT_EQ(ScanEffectParameters(fx, effect, nullptr, "fx\\a.fx", &format), gfx::D3D_OK);
  TLX_Values.MULTI_SKIN_MODE = mode;
  ASSERT_EQ(fx.params.size(), 1u);
  // The cast checks that the scan made a skin binder and not an ordinary texture binder. The
  // pointer is borrowed from fx.params and is valid while fx lives.
  auto* binder = dynamic_cast<CMSTextureParam*>(fx.params[0].get());
  ASSERT_NE(binder, nullptr);
  ASSERT_NE(binder->skin, nullptr);
  EXPECT_EQ(binder->skin->fileName, "0120.ms");
  EXPECT_EQ(binder->skin->subSkins.size(), 2u);

  struct Case {
    char a, b;
    int selected;
    const char* texture;
  };
  // AB comes first so that the selection has to move from 1 back to 0. XY gives 23 * 40 + 24 =
  // 944, matches neither line and takes the fall-back 0.
  for (const Case& c :
       {Case{'A', 'B', 1, "TextureMap\\b.dds"}, Case{'Q', 'V', 0, "TextureMap\\a.dds"},
        Case{'X', 'Y', 0, "TextureMap\\a.dds"}}) {
    const auto data =
        AnimData(static_cast<uint8_t>(c.a - 'A'), static_cast<uint8_t>(c.b - 'A'), 0, 0);
    Context(data, 5);
    // Apply evaluates the conditions for the current context and loads the chosen texture, so
    // Context has to be called before it and both checks come after.
    binder->Apply();
    EXPECT_EQ(binder->selected, c.selected) << c.a << c.b;
    EXPECT_EQ(NameOf(binder->skin->subSkins[static_cast<size_t>(c.selected)]->textureHandle),
              c.texture);
  }
  // Gives back the reference that D3DXCreateEffect handed to the test.
  effect->Release();
}

// A ".ms" texture whose skin has no sub-skins gives the effect no skin binder worth applying.
TEST_F(MultiSkinTest, AnEffectsSkinWithoutSubSkinsIsNull) {
  ResetEffectSkinCalls();
  Write("MultiSkin/0121.ms", "# nothing\n");
  // A file with nothing but a comment parses to no sub-skins, and the effect side gets null in
  // place of an empty skin.
  EXPECT_EQ(GetEffectSkinCalls().createMultiSkin("0121.ms"), nullptr);
  OneMultiSkin* skin = Skin("0122.ms", "use TextureMap\\c.dds, 1, 2, 3, 4, 5, 6 if 1\n");
  float placement[6] = {};
  // The skin has one sub-skin, so index 1 is out of range and is refused. A negative index gives
  // the handle -1.
  EXPECT_FALSE(GetEffectSkinCalls().subSkinPlacement(skin, 1, placement));
  EXPECT_EQ(GetEffectSkinCalls().loadSubSkinTexture(skin, -1), -1);
  // A fatal check, as the value read next means something only if the call filled the array.
  ASSERT_TRUE(GetEffectSkinCalls().subSkinPlacement(skin, 0, placement));
  EXPECT_EQ(placement[5], 6.0f);
}

}  // namespace
