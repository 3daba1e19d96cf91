/*
 * Checks the command table and the lookups Command_Mapping offers between command names and ids
 * and between key names and key codes. The table is walked as a whole up to its entry with a null
 * name, and then asked for single rows through key_commands::FindById. The lookup tests use a
 * default-built Command_Mapping and add no bindings, because these lookups do not need any. The
 * last test replaces the keyboard name hook through a free function, not through a map, and does
 * so before it builds the map it asks.
 */
#include "input/key_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "input/command_mapping.h"
#include "input/key_names.h"
#include "input/key_state.h"

namespace {

// One pass checks the rows and gathers totals, which are compared after the loop. The ids have
// gaps: 51 + 103 + 43 + 39 = 236 rows share the 331 numbers from 16 to 346, so an id is not an
// index into the table.
TEST(KeyCommandTableTest, HasItsRowsInIdOrderWithTheShownRowsAndCategories) {
  int shown = 0;
  int perCategory[4] = {};
  std::set<std::string> names;
  SLong lastId = 0;
  size_t rows = 0;
  // The end entry is known by its null name, so rows counts the real ones. The check of entry
  // kKeyCommandCount after the loop reads that same end entry and wants id -1.
  for (const KeyCommand* row = KeyCommandTable; row->name != nullptr; ++row, ++rows) {
    // Strictly greater, so the order check also rules out two rows with one id.
    EXPECT_GT(row->id, lastId) << row->name;
    EXPECT_GE(row->id, 16);
    EXPECT_LE(row->id, 346);
    lastId = row->id;
    // Asserts rather than expectations, because the category indexes the four counters: a value of
    // 4 would write past the array.
    ASSERT_GE(row->category, 0);
    ASSERT_LE(row->category, 3);
    ++perCategory[row->category];
    if (row->shown) ++shown;
    EXPECT_TRUE(names.insert(row->name).second) << row->name;
    // A null has to stop the test here, since building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(row->description, nullptr);
    EXPECT_NE(std::string(row->description), "") << row->name;
  }
  EXPECT_EQ(rows, kKeyCommandCount);
  EXPECT_EQ(KeyCommandTable[kKeyCommandCount].id, -1);
  // 200 shown rows leave 36 hidden. Adding or removing a row, or moving it to another category,
  // means changing these totals too.
  EXPECT_EQ(shown, 200);
  EXPECT_EQ(perCategory[KEYCAT_FLIGHT], 51);
  EXPECT_EQ(perCategory[KEYCAT_VIEWS], 103);
  EXPECT_EQ(perCategory[KEYCAT_GAME], 43);
  EXPECT_EQ(perCategory[KEYCAT_INTERNAL], 39);
}

// Every command id the game's code names is the table's row of that name; the few ids the code
// uses without a key of their own have no row.
TEST(KeyCommandTableTest, TheCodesNamedIdsMatchTheTable) {
  struct Named {
    int id;
    const char* name;
  };
  // Each constant stands beside its own spelling, so a constant with a changed number finds
  // another row, or none, and fails.
  const Named named[] = {
      {RPM_10, "RPM_10"},
      {RPM_20, "RPM_20"},
      {RPM_30, "RPM_30"},
      {RPM_40, "RPM_40"},
      {RPM_50, "RPM_50"},
      {RPM_60, "RPM_60"},
      {RPM_70, "RPM_70"},
      {RPM_80, "RPM_80"},
      {RPM_90, "RPM_90"},
      {RPM_00, "RPM_00"},
      {RPM_UP, "RPM_UP"},
      {RPM_DOWN, "RPM_DOWN"},
      {MAXPROPPITCH, "MAXPROPPITCH"},
      {MINPROPPITCH, "MINPROPPITCH"},
      {PROPPITCHUP, "PROPPITCHUP"},
      {PROPPITCHDOWN, "PROPPITCHDOWN"},
      {SCREENSHOT, "SCREENSHOT"},
      {SHOOT, "SHOOT"},
      {PAUSEKEY, "PAUSEKEY"},
      {RESETVIEW, "RESETVIEW"},
      {PADLOCKTOG, "PADLOCKTOG"},
      {ACCELKEY, "ACCELKEY"},
      {CHEATLIFTKEY, "CHEATLIFTKEY"},
      {DROPBOMB, "DROPBOMB"},
      {NEXTSHAPEUP, "NEXTSHAPEUP"},
      {NEXTSHAPEDN, "NEXTSHAPEDN"},
      {ELEVTRIMUP, "ELEVTRIMUP"},
      {ELEVTRIMDOWN, "ELEVTRIMDOWN"},
      {AILTRIMUP, "AILTRIMUP"},
      {AILTRIMDOWN, "AILTRIMDOWN"},
      {RUDTRIMUP, "RUDTRIMUP"},
      {RUDTRIMDOWN, "RUDTRIMDOWN"},
      {LEFTWHEELBRAKE, "LEFTWHEELBRAKE"},
      {RIGHTWHEELBRAKE, "RIGHTWHEELBRAKE"},
      {CYCLEENGINES, "CYCLEENGINES"},
      {FUELGUAGESELECTOR, "FUELGUAGESELECTOR"},
      {LASTWEAPON, "LASTWEAPON"},
      {NEXTWEAPON, "NEXTWEAPON"},
      {RELOADWEAPON, "RELOADWEAPON"},
      {DUMPWEAPONS, "DUMPWEAPONS"},
      {RESURRECTKEY, "RESURRECTKEY"},
      {SUICIDE, "SUICIDE"},
      {EJECTPILOT, "EJECTPILOT"},
      {EXITKEY, "EXITKEY"},
      {SPINRECOVERY, "SPINRECOVERY"},
      {RECORDTOGGLE, "RECORDTOGGLE"},
      {RESETRECORD, "RESETRECORD"},
      {ACCELKEY2, "ACCELKEY2"},
      {CYCLETHROUGHWEAPONS, "CYCLETHROUGHWEAPONS"},
      {MENUSELECT, "MENUSELECT"},
      {EMERGENCYGEAR, "EMERGENCYGEAR"},
      {RESETALLTRIM, "RESETALLTRIM"},
      {ELEVATOR_BACK, "ELEVATOR_BACK"},
      {ELEVATOR_FORWARD, "ELEVATOR_FORWARD"},
      {AILERON_RIGHT, "AILERON_RIGHT"},
      {AILERON_LEFT, "AILERON_LEFT"},
      {RUDDER_LEFT, "RUDDER_LEFT"},
      {RUDDER_RIGHT, "RUDDER_RIGHT"},
      {SENS_UP, "SENS_UP"},
      {SENS_DOWN, "SENS_DOWN"},
      {MOUSEMODETOGGLE, "MOUSEMODETOGGLE"},
      {MEDIA_PREV, "MEDIA_PREV"},
      {MEDIA_START, "MEDIA_START"},
      {MEDIA_STOP, "MEDIA_STOP"},
      {MEDIA_NEXT, "MEDIA_NEXT"},
      {MEDIA_VOLUP, "MEDIA_VOLUP"},
      {MEDIA_VOLDOWN, "MEDIA_VOLDOWN"},
      {FK_THROTTLE0, "FK_THROTTLE0"},
      {FK_THROTTLE1, "FK_THROTTLE1"},
      {FK_PROPPITCH0, "FK_PROPPITCH0"},
      {FK_PROPPITCH1, "FK_PROPPITCH1"},
      {FK_ELEVATORTRIM, "FK_ELEVATORTRIM"},
      {FK_RUDDERTRIM, "FK_RUDDERTRIM"},
      {FK_PRIMER0, "FK_PRIMER0"},
      {FK_PRIMER1, "FK_PRIMER1"},
      {FK_FUELCOCK1, "FK_FUELCOCK1"},
      {FK_FUELCOCK2, "FK_FUELCOCK2"},
      {FK_ENGINESTARTER0, "FK_ENGINESTARTER0"},
      {FK_ENGINESTARTER1, "FK_ENGINESTARTER1"},
      {FK_BOOSTCUTOUT, "FK_BOOSTCUTOUT"},
      {FK_MAG01, "FK_MAG01"},
      {FK_MAG02, "FK_MAG02"},
      {FK_MAGS1, "FK_MAGS1"},
      {FK_MAGS2, "FK_MAGS2"},
      {RPM_ZERO, "RPM_ZERO"},
      {FOV_SMALL, "FOV_SMALL"},
      {FOV_MEDIUM, "FOV_MEDIUM"},
      {FOV_LARGE, "FOV_LARGE"},
      {FOV_TOGGLE, "FOV_TOGGLE"},
      {FOV_JIB01, "FOV_JIB01"},
      {CHEATDOWNKEY, "CHEATDOWNKEY"},
  };
  for (const Named& n : named) {
    const KeyCommand* row = key_commands::FindById(n.id);
    ASSERT_NE(row, nullptr) << n.name;
    EXPECT_STREQ(row->name, n.name);
  }
  for (int unnamed : {RPM_UP10, RPM_DOWN10, PROFILER_TOGGLE, FK_MIXTURE0, FK_MIXTURE1}) {
    EXPECT_EQ(key_commands::FindById(unnamed), nullptr) << unnamed;
  }
}

// An id without a row is handled in two ways: CommandName throws, while the description, shown
// flag and category fall back to "", false and 0. Id 28 lies inside the table's range, so it tests
// a gap and not a bound.
TEST(KeyCommandLookupTest, NamesIdsAndTheirFallBacks) {
  const Command_Mapping map;
  for (const char* name : {"PAUSEKEY", "pausekey", "PauseKey"}) EXPECT_EQ(map.CommandId(name), 57);
  // A name has to match whole; the beginning of PAUSEKEY is not enough.
  EXPECT_THROW(map.CommandId("PAUSE"), Command_Mapping::InvalidException);
  EXPECT_THROW(map.CommandId(nullptr), Command_Mapping::InvalidException);
  EXPECT_THROW(map.CommandName(28), Command_Mapping::InvalidException);
  EXPECT_STREQ(map.CommandName(346), "GUNSIGHTVIEW");
  EXPECT_STREQ(map.CommandDescription(RPM_00),
               "100% Throttle (Gate). Damages engine on 'manual' controls");
  EXPECT_STREQ(map.CommandDescription(EXITKEY), "Leave the 3d");
  EXPECT_STREQ(map.CommandDescription(28), "");
  EXPECT_TRUE(map.CommandShown(SHOOT));
  EXPECT_FALSE(map.CommandShown(MENUSELECT));
  EXPECT_FALSE(map.CommandShown(28));
  EXPECT_EQ(map.CommandCategory(PADLOCKTOG), KEYCAT_VIEWS);
  // 0 is also within the range of real categories, so the category alone does not tell whether the
  // id has a row.
  EXPECT_EQ(map.CommandCategory(28), 0);
}

// Codes run in blocks. Each of eight joysticks has 40 buttons from 260, Fire being number 0, so
// A8_b39 is 260 + 7 * 40 + 39 = 579. Hats follow with eight directions each, so H8_NW is 580 + 7 *
// 8 + 7 = 643.
TEST(KeyNameTest, JoystickNamesAndCodes) {
  const Command_Mapping map;
  struct Case {
    const char* name;
    SLong code;
  };
  for (const Case& c :
       {Case{"A1_Fire", 260}, Case{"A1_b1", 261}, Case{"A1_b39", 299}, Case{"A8_b39", 579},
        Case{"H1_N", 580}, Case{"H1_NE", 581}, Case{"H8_NW", 643}}) {
    EXPECT_EQ(map.KeyNameOf(c.code), c.name);
    EXPECT_EQ(map.KeyCode(c.name), c.code);
  }
  EXPECT_EQ(map.KeyCode("a1_FIRE"), 260);
  EXPECT_THROW(map.KeyCode("A9_Fire"), Command_Mapping::InvalidException);
  // One past the last hat direction.
  EXPECT_THROW(map.KeyNameOf(644), Command_Mapping::InvalidException);
  EXPECT_THROW(map.KeyNameOf(0), Command_Mapping::InvalidException);
  EXPECT_EQ(map.KeyNames().size(), key_names::kKeyboardNameCount + key_names::kJoystickNameCount);
}

// Names must differ from each other because KeyCode goes from the name back to the code: of two
// keys with one name, only one could be found.
TEST(KeyNameTest, KeyboardKeysHaveBuiltInNamesUntilTheDeviceNamesThem) {
  const Command_Mapping map;
  EXPECT_EQ(map.KeyNameOf(29), "Left Ctrl");
  EXPECT_EQ(map.KeyNameOf(57), "Space");
  EXPECT_EQ(map.KeyCode("left ctrl"), 29);
  std::set<std::string> names;
  for (const KeyName& k : map.KeyNames()) {
    EXPECT_FALSE(k.name.empty()) << k.code;
    EXPECT_TRUE(names.insert(k.name).second) << k.name;
  }
}

// A key the device cannot name takes the built-in name: every later key and the joysticks are
// still found.
TEST(KeyNameTest, AKeyTheDeviceCannotNameKeepsLaterNames) {
  key_names::KeyNameHooks hooks;
  // Three kinds of answer are tried: no value, an empty string and a real name. The first two both
  // leave the key its built-in name.
  hooks.keyboardName = [](int scanCode) -> std::optional<std::string> {
    if (scanCode == 2) return std::nullopt;
    if (scanCode == 3) return std::string();
    if (scanCode == 57) return std::string("Leertaste");
    return std::nullopt;
  };
  key_names::SetKeyNameHooks(hooks);
  const Command_Mapping map;
  EXPECT_EQ(map.KeyNameOf(2), "1");
  EXPECT_EQ(map.KeyNameOf(3), "2");
  EXPECT_EQ(map.KeyNameOf(57), "Leertaste");
  EXPECT_EQ(map.KeyCode("Left Ctrl"), 29);
  EXPECT_EQ(map.KeyCode("H8_NW"), 643);
}

}  // namespace
