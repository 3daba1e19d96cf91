#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ui::MessageButtons;
using platform::ui::MessageResult;

class MessageBoxTest : public ::testing::Test {
 protected:
  // Keeps the boxes off standard error; the echo test switches it on for itself.
  void SetUp() override { platform::ui::Headless().SetEcho(false); }
};

std::vector<std::string> g_trace;

TEST_F(MessageBoxTest, HeadlessBoxRecordsTracesAndAnswers) {
  // The layer's reset doesn't know this vector, so it is emptied here in case the test is repeated
  // in one process.
  g_trace.clear();
  // Only trace is set. With show left empty, the headless box still answers.
  platform::ui::MessageBoxHooks hooks;
  hooks.trace = [](const std::string& line) { g_trace.push_back(line); };
  platform::ui::SetMessageBoxHooks(hooks);
  EXPECT_EQ(platform::ui::ShowMessageBox("100% sure?", "Zarvenhold II"), MessageResult::kOk);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  EXPECT_EQ(platform::ui::Headless().LastText(), "100% sure?");
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Zarvenhold II");
  ASSERT_EQ(g_trace.size(), 1u);
  // The percent sign has to arrive unchanged, which would go wrong if the text were used as a
  // format string.
  EXPECT_EQ(g_trace[0], "[message box] Zarvenhold II: 100% sure?\n");
}

TEST_F(MessageBoxTest, HeadlessBoxEchoesToStandardErrorUnlessSilenced) {
  platform::ui::Headless().SetEcho(true);
  ::testing::internal::CaptureStderr();
  platform::ui::ShowMessageBox("Closing down.", "Zarvenhold, fatal error:");
  // The title ends in a colon of its own and the separator adds another, hence the two in a row.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[message box] Zarvenhold, fatal error:: Closing down.\n");
  platform::ui::Headless().SetEcho(false);
  ::testing::internal::CaptureStderr();
  platform::ui::ShowMessageBox("quiet", "t");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Both boxes count: silencing stops the echo, not the recording.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 2);
}

TEST_F(MessageBoxTest, ConfiguredAnswerIsGivenOnlyWhenOffered) {
  // A configured answer is used only if the box has that button. Otherwise the expected result is
  // the box's first choice, so kOk configured on a yes/no box gives kYes, and on a retry/cancel
  // box kRetry.
  struct Case {
    MessageResult configured;
    MessageButtons buttons;
    MessageResult answer;
  } cases[] = {
      {MessageResult::kNo, MessageButtons::kYesNo, MessageResult::kNo},
      {MessageResult::kNo, MessageButtons::kOk, MessageResult::kOk},
      {MessageResult::kCancel, MessageButtons::kOkCancel, MessageResult::kCancel},
      {MessageResult::kCancel, MessageButtons::kYesNoCancel, MessageResult::kCancel},
      {MessageResult::kOk, MessageButtons::kYesNo, MessageResult::kYes},
      {MessageResult::kOk, MessageButtons::kRetryCancel, MessageResult::kRetry},
  };
  for (const Case& c : cases) {
    platform::ui::Headless().SetAnswer(c.configured);
    EXPECT_EQ(platform::ui::ShowMessageBox("q", "t", c.buttons), c.answer);
  }
}

int g_counted = 0;

TEST_F(MessageBoxTest, InstalledImplementationReplacesTheHeadlessOne) {
  g_counted = 0;
  platform::ui::MessageBoxHooks hooks;
  hooks.show = [](const std::string&, const std::string&, MessageButtons) {
    ++g_counted;
    return MessageResult::kCancel;
  };
  platform::ui::SetMessageBoxHooks(hooks);
  EXPECT_EQ(platform::ui::ShowMessageBox("x", "y", MessageButtons::kOkCancel),
            MessageResult::kCancel);
  EXPECT_EQ(g_counted, 1);
  // The headless box must not have seen the call at all, not merely have had its answer replaced.
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
  // Empty hooks bring the headless box back, which the count of 1 below confirms.
  platform::ui::SetMessageBoxHooks(platform::ui::MessageBoxHooks{});
  platform::ui::ShowMessageBox("x", "y");
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
}

}  // namespace
