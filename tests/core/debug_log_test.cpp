/*
 * Checks the line-based debug log, the naming of Direct3D result codes and the debug window hook.
 * A session opens debuglog.txt in a given folder, and each write formats one line, keeps it as the
 * current text and appends it to the file. The log's state and hooks are static, so tests that
 * change them reset them afterwards.
 */
#include "core/debug_log.h"

#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "support/temp_folder.h"

namespace {

class DebugLogTest : public ::testing::Test {
 protected:
  testsupport::TempFolder dir_;
};

TEST_F(DebugLogTest, StartEmptiesTheLogAndEachWriteAppendsOneLine) {
  dir_.Write("debuglog.txt", "from the last run\n");
  DebugLog::StartSession(dir_.path());
  EXPECT_EQ(dir_.Read("debuglog.txt"), "");
  DebugLog::Write("Entered LandScape::Init", "LANDSCAPE", 12);
  DebugLog::Write("Entered Rtestsh1::OnInitDialog", "Rtestsh1", 300);
  EXPECT_EQ(dir_.Read("debuglog.txt"),
            "Entered LandScape::Init in LANDSCAPE at line 12\n"
            "Entered Rtestsh1::OnInitDialog in Rtestsh1 at line 300\n");
  // Text holds only the latest line, including its line break, while the file holds both.
  EXPECT_STREQ(DebugLog::Text(), "Entered Rtestsh1::OnInitDialog in Rtestsh1 at line 300\n");
}

TEST_F(DebugLogTest, HeadlessMessageBoxesAreTraced) {
  // As the program wires it.
  platform::ui::MessageBoxHooks hooks;
  hooks.trace = &DebugLog::TraceMessageBox;
  platform::ui::SetMessageBoxHooks(hooks);
  DebugLog::StartSession(dir_.path());
  platform::ui::Headless().SetEcho(false);
  platform::ui::ShowMessageBox("Choose T/O mission and press Alt V", "PERFORMANCE_TEST_MODE = 1:");
  platform::ui::message_box::ResetForTests();
  // The double colon is expected: the caption already ends in one and the trace adds its own.
  EXPECT_EQ(dir_.Read("debuglog.txt"),
            "[message box] PERFORMANCE_TEST_MODE = 1:: Choose T/O mission and press Alt V\n");
}

TEST_F(DebugLogTest, UnopenableLogStillFormatsTheText) {
  DebugLog::StartSession(dir_.File("no/such/folder"));
  DebugLog::Write("x", "f", 1);
  EXPECT_STREQ(DebugLog::Text(), "x in f at line 1\n");
}

TEST_F(DebugLogTest, OverlongLineIsCut) {
  DebugLog::StartSession(dir_.path());
  const std::string big(5000, 'z');
  DebugLog::Write(big.c_str(), "f", 1);
  EXPECT_EQ(std::string(DebugLog::Text()), std::string(DebugLog::kTextMax, 'z'));
}

TEST(D3DErrorNameTest, KnownAndUnknownCodes) {
  // Zero and 0x88760820, a value close to known codes, both give the unknown name, so the lookup
  // must match exactly.
  struct Case {
    ULong code;
    const char* name;
  } cases[] = {
      {0, "D3DERR_UNKNOWN"},
      {0x0876086F, "D3DOK_NOAUTOGEN"},
      {0x88760868, "D3DERR_DEVICELOST"},
      {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
      {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
      {0x8876021C, "D3DERR_WASSTILLDRAWING"},
      {0x88760820, "D3DERR_UNKNOWN"},
  };
  for (const Case& c : cases) {
    DebugLog::SetLastResult(c.code);
    EXPECT_STREQ(D3DErrorName(), c.name) << std::hex << c.code;
  }
  DebugLog::ResetForTests();
}

// At namespace scope the hook's lambda can write to it without a capture.
float g_shown = 0.0f;
TEST(DebugWindowValueTest, WritesOnlyWhenAWindowIsOpen) {
  g_shown = 0.0f;
  DebugWindowValue("fps", 1.0f);  // no window: nothing happens
  DebugLogHooks hooks;
  hooks.windowValue = [](const char*, float value) { g_shown = value; };
  SetDebugLogHooks(hooks);
  DebugWindowValue("fps", 42.5f);
  EXPECT_EQ(g_shown, 42.5f);
  // The reset removes the hook, so the 7.0 below goes nowhere and 42.5 stays.
  DebugLog::ResetForTests();
  DebugWindowValue("fps", 7.0f);
  EXPECT_EQ(g_shown, 42.5f);
}

}  // namespace
