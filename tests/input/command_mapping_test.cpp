/*
 * Checks the table that binds pairs of key code and modifier code to commands, and the texts made
 * from it. Invalid ids and codes are refused with false, while a pair already taken raises an
 * exception naming its holder. Removing or clearing has to free the pair in every lookup, so the
 * tests go through IsBound, CommandNameForBinding, BindingText and AddBinding afterwards. Each
 * test builds its own map and shares nothing.
 */
#include "input/command_mapping.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Binding = Command_Mapping::Binding;

TEST(CommandMappingTest, APairIsBoundToOneCommandOnly) {
  Command_Mapping map;
  ASSERT_TRUE(map.AddBinding(SHOOT, 57, 0));
  EXPECT_TRUE(map.IsBound(57, 0));
  EXPECT_FALSE(map.IsBound(57, 29));
  EXPECT_STREQ(map.CommandNameForBinding(57, 0), "SHOOT");
  EXPECT_THROW(map.CommandNameForBinding(57, 29), Command_Mapping::NotUsedException);

  // Adding the pair again throws even for the command that already holds it, and the exception
  // names the holder, not the command being added.
  for (int command : {SHOOT, PAUSEKEY}) {
    try {
      map.AddBinding(command, 57, 0);
      ADD_FAILURE() << "added twice for " << command;
    } catch (const Command_Mapping::AlreadyUsedException& e) {
      EXPECT_EQ(e.commandName, "SHOOT");
    }
  }
  // The same key with a modifier is another combination.
  EXPECT_TRUE(map.AddBinding(PAUSEKEY, 57, 29));
  EXPECT_STREQ(map.CommandNameForBinding(57, 29), "PAUSEKEY");
}

TEST(CommandMappingTest, RefusedAddsChangeNothing) {
  Command_Mapping map;
  EXPECT_FALSE(map.AddBinding(-1, 30, 0));
  EXPECT_FALSE(map.AddBinding(28, 30, 0));  // no command of that id
  EXPECT_FALSE(map.AddBinding(SHOOT, 768, 0));
  EXPECT_FALSE(map.AddBinding(SHOOT, -3, 0));
  EXPECT_FALSE(map.IsBound(30, 0));
  // Looks at each command's list too, in case a refused pair was stored without being found by
  // IsBound.
  for (const Command_Mapping::Entry& e : map.Entries()) EXPECT_TRUE(e.bindings.empty());
}

TEST(CommandMappingTest, RemoveAndClear) {
  Command_Mapping map;
  map.AddBinding(SHOOT, 57, 0);
  map.AddBinding(SHOOT, 30, 0);
  map.AddBinding(PAUSEKEY, 25, 0);
  EXPECT_FALSE(map.RemoveBinding(31, 0));
  EXPECT_TRUE(map.RemoveBinding(57, 0));
  EXPECT_FALSE(map.IsBound(57, 0));
  EXPECT_EQ(map.BindingText("SHOOT"), "A");
  map.ClearBindings(SHOOT);
  // An id out of range is ignored, and the other commands keep their pairs.
  map.ClearBindings(-1);
  EXPECT_FALSE(map.IsBound(30, 0));
  EXPECT_TRUE(map.IsBound(25, 0));
  map.ClearAllBindings();
  EXPECT_FALSE(map.IsBound(25, 0));
  // Clearing empties the binding lists but keeps an entry for each command.
  EXPECT_EQ(map.Entries().size(), kKeyCommandCount);
}

// A combination removed or cleared from one command is free for another.
TEST(CommandMappingTest, FreedCombinationsCanBeBoundAgain) {
  Command_Mapping map;
  map.AddBinding(SHOOT, 57, 0);
  map.AddBinding(SHOOT, 30, 0);
  map.AddBinding(PAUSEKEY, 25, 0);
  ASSERT_TRUE(map.RemoveBinding(57, 0));
  EXPECT_FALSE(map.RemoveBinding(57, 0));
  // Would throw if removal had left the pair marked as taken by SHOOT.
  EXPECT_TRUE(map.AddBinding(PAUSEKEY, 57, 0));
  EXPECT_STREQ(map.CommandNameForBinding(57, 0), "PAUSEKEY");
  map.ClearBindings(SHOOT);
  EXPECT_THROW(map.CommandNameForBinding(30, 0), Command_Mapping::NotUsedException);
  EXPECT_TRUE(map.AddBinding(EXITKEY, 30, 0));
  map.ClearAllBindings();
  EXPECT_TRUE(map.AddBinding(SHOOT, 25, 0));
  EXPECT_EQ(map.BindingText("SHOOT"), "P");
  EXPECT_EQ(map.BindingText("PAUSEKEY"), "");
}

TEST(CommandMappingTest, EntriesRunInCaseInsensitiveNameOrder) {
  const Command_Mapping map;
  ASSERT_EQ(map.Entries().size(), kKeyCommandCount);
  auto lower = [&map](const Command_Mapping::Entry& e) {
    std::string s = map.CommandName(e.commandId);
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (size_t i = 1; i < map.Entries().size(); ++i) {
    EXPECT_LT(lower(map.Entries()[i - 1]), lower(map.Entries()[i]));
  }
  // '_' sorts before letters once the letters are folded to lower case.
  EXPECT_STREQ(map.CommandName(map.Entries().front().commandId), "ACCELKEY");
}

// Names are joined by " or " in the order of adding, with the modifier in front of its key, and
// commands are found whatever the case. An unknown or null command name gives none.
TEST(CommandMappingTest, BindingTextJoinsTheKeyNames) {
  Command_Mapping map;
  map.AddBinding(SHOOT, 30, 0);
  map.AddBinding(SHOOT, 46, 29);
  EXPECT_EQ(map.BindingText("SHOOT"), "A or Left Ctrl+C");
  EXPECT_EQ(map.BindingText("shoot"), "A or Left Ctrl+C");
  // No pairs: the empty text, not none.
  const std::optional<std::string> none = map.BindingText("PAUSEKEY");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, "");
  EXPECT_EQ(map.BindingText("NOSUCHKEY"), std::nullopt);
  EXPECT_EQ(map.BindingText(nullptr), std::nullopt);

  map.AddBinding(LEFTWHEELBRAKE, 260, 0);
  map.AddBinding(LEFTWHEELBRAKE, 587, 0);
  // Controller codes have names as well: 260 is the first button, and 587 is 580 + 7, the hat's
  // eighth direction, 315 degrees.
  EXPECT_EQ(map.BindingText("LEFTWHEELBRAKE"), "A1_Fire or H1_NW");
}

// A first pair without a key writes no name and so no separator.
TEST(CommandMappingTest, BindingTextPutsSeparatorsOnlyBetweenNames) {
  Command_Mapping map;
  // Key 0 means no key. The pairs (0, 0) and (0, 29) differ, so both can be added, but neither
  // adds to the text.
  map.AddBinding(EXITKEY, 0, 0);
  map.AddBinding(EXITKEY, 1, 0);
  map.AddBinding(EXITKEY, 0, 29);
  map.AddBinding(EXITKEY, 16, 56);
  EXPECT_EQ(map.BindingText("EXITKEY"), "Escape or Left Alt+Q");
}

// One key without a name makes the whole text none, even though key 30 alone would give "A".
TEST(CommandMappingTest, BindingTextIsNoneForAKeyWithoutAName) {
  Command_Mapping map;
  map.AddBinding(EXITKEY, 30, 0);
  map.AddBinding(EXITKEY, 84, 0);  // a scan code no keyboard names
  EXPECT_EQ(map.BindingText("EXITKEY"), std::nullopt);
}

// Left and right keys share a state: Alt (56, 184) is 2, Ctrl (29, 157) is 3 and Shift (42, 54) is
// 4. Anything else, -1 included, is 0.
TEST(CommandMappingTest, ModifierKeysSelectTheirStates) {
  struct Case {
    SLong key;
    int state;
  };
  for (const Case& c : {Case{0, 0}, Case{56, 2}, Case{184, 2}, Case{29, 3}, Case{157, 3},
                        Case{42, 4}, Case{54, 4}, Case{30, 0}, Case{-1, 0}}) {
    EXPECT_EQ(Command_Mapping::ModifierState(c.key), c.state) << c.key;
  }
}

// The lines follow the order of Entries, and each name is followed by one space even when no codes
// come after it.
TEST(CommandMappingTest, ClearedAndSavedEveryCommandIsANameLine) {
  Command_Mapping map;
  map.AddBinding(SHOOT, 57, 0);
  map.ClearAllBindings();
  std::istringstream lines(map.KeyFileText());
  std::string line;
  size_t count = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line, std::string(map.CommandName(map.Entries()[count].commandId)) + " ");
    ++count;
  }
  EXPECT_EQ(count, kKeyCommandCount);
}

}  // namespace
