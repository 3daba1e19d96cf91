// The key reminders: the string table's texts with the names of the keys bound, and the view
// point's preparation from the key-mapping file (or none).

#include "views/view_key_reminders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "input/command_mapping.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace view_key_reminders_test {
namespace {

constexpr SLong kPauseKey = 57;
constexpr SLong kLeftBrake = 157;
constexpr SLong kRightBrake = 158;
constexpr SLong kExitKey = 225;

TEST(KeyReminders, TheTextNamesTheKeysBound) {
  Command_Mapping map;
  ASSERT_TRUE(map.AddBinding(kPauseKey, 25, 0));
  ASSERT_TRUE(map.AddBinding(kLeftBrake, 30, 0));
  ASSERT_TRUE(map.AddBinding(kRightBrake, 31, 0));
  const std::string pause = *map.BindingText("PAUSEKEY");
  ASSERT_FALSE(pause.empty());
  EXPECT_EQ(key_reminders::FormatKeyReminder(map, 4217, kPauseKey),
            "Simulation is paused. Press " + pause + " to resume.");
  EXPECT_EQ(key_reminders::FormatKeyReminder(map, 4215, kLeftBrake, kRightBrake),
            "Wheelbrakes active. Press " + *map.BindingText("LEFTWHEELBRAKE") + " or " +
                *map.BindingText("RIGHTWHEELBRAKE") + " to release.");
  // No command: the text as it stands.
  EXPECT_EQ(key_reminders::FormatKeyReminder(map, 4218), "You broke your flaps, sucker.");
}

TEST(KeyReminders, NothingWithoutTextOrKeyName) {
  Command_Mapping map;
  ASSERT_TRUE(map.AddBinding(kPauseKey, 25, 0));
  EXPECT_FALSE(key_reminders::FormatKeyReminder(map, -1));
  EXPECT_FALSE(key_reminders::FormatKeyReminder(map, 99999, kPauseKey));
  // The exit key is bound to nothing.
  EXPECT_FALSE(key_reminders::FormatKeyReminder(map, 4214, kExitKey));
  // A text that asks for two names given one.
  EXPECT_FALSE(key_reminders::FormatKeyReminder(map, 4215, kPauseKey));
}

class KeyRemindersPrepare : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TLX_Values;
    root_ = platform::os::DataRoot();
    platform::os::SetDataRoot(dir_.path());
  }
  void TearDown() override {
    platform::os::SetDataRoot(root_);
    TLX_Values = saved_;
  }
  testsupport::TempFolder dir_;
  std::string root_;
  TLXValues saved_;
};

TEST_F(KeyRemindersPrepare, WithoutAKeyMapTheRemindersTurnOff) {
  TLX_Values.TEXT_REMINDERS = true;
  key_reminders::Prepare();
  EXPECT_FALSE(TLX_Values.TEXT_REMINDERS);
  EXPECT_EQ(key_reminders::Text(4217), nullptr);
}

TEST_F(KeyRemindersPrepare, TheViewPointFormatsThemFromTheDefaultMapAndFreesThem) {
  dir_.Write("KEYBOARD/default.txt", "PAUSEKEY 25 \nEXITKEY 1 \n");
  TLX_Values.TEXT_REMINDERS = true;
  {
    ViewPoint view(nullptr, nullptr);
    ASSERT_NE(key_reminders::Text(4217), nullptr);
    EXPECT_NE(std::string(key_reminders::Text(4217)).find("to resume."), std::string::npos);
    EXPECT_EQ(std::string(key_reminders::Text(4217)).find("%s"), std::string::npos);
    EXPECT_NE(key_reminders::Text(4214), nullptr);
    EXPECT_NE(key_reminders::Text(4234), nullptr);
    // No key bound for the brakes: that reminder has no text.
    EXPECT_EQ(key_reminders::Text(4215), nullptr);
    EXPECT_EQ(key_reminders::State().shownTime, 1000);
  }
  EXPECT_EQ(key_reminders::Text(4217), nullptr);
  EXPECT_TRUE(TLX_Values.TEXT_REMINDERS);
}

}  // namespace
}  // namespace view_key_reminders_test
