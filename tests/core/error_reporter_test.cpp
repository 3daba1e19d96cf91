/*
 * Drives the shared _Error reporter and compares what comes out: the collected text in memory, the
 * dated log kav_err.txt, and tmp_err.txt, which carries the messages over to the next start.
 * Warnings and fatal errors both go into the collected text, while the entries checked in the two
 * files come from fatal errors. The fixture points the install root and the settings folder at one
 * temporary folder, so the tests read the files back through dir_. Later tests follow the text
 * onward into the exit report, the headless message box and the notice about a leftover file.
 */
#include "core/error_reporter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ctime>

#include <thread>
#include <vector>

#include "core/debug_log.h"
#include "core/session_messages.h"
#include "core/settings_file.h"
#include "platform/os/install_root.h"
#include "platform/ui/message_box.h"
#include "count_of.h"
#include "support/temp_folder.h"

namespace {

class ErrorReporterTest : public ::testing::Test {
 protected:
  // Both folders must be redirected before the first report, because the reporter's files are
  // looked for in dir_ afterwards.
  void SetUp() override {
    platform::os::SetInstallRoot(dir_.path());
    SetSettingsFolder(dir_.path());
    platform::ui::Headless().SetEcho(false);
  }

  testsupport::TempFolder dir_;
};

// True when text holds a date and time line "mm/dd/yy, hh:mm:ss\n" at pos.
bool IsEntryHead(const std::string& text, size_t pos) {
  // A '0' in the shape stands for any digit and other characters must match themselves. The length
  // is 8 + 2 + 8 + 1 = 19 with the newline.
  const std::string shape = "00/00/00, 00:00:00\n";
  // Keeps text[pos + i] in range, since EntryHeads also tries the last positions of the log.
  if (pos + shape.size() > text.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    char c = text[pos + i];
    // The cast is needed because isdigit is undefined for negative char values.
    if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) {
      return false;
    }
  }
  return true;
}

// The start of every entry in the error log.
std::vector<size_t> EntryHeads(const std::string& log) {
  std::vector<size_t> heads;
  for (size_t i = 0; i < log.size(); ++i) {
    if (IsEntryHead(log, i)) heads.push_back(i);
  }
  return heads;
}

// Counts the newline too, so head + kHeadLength is the first character after the time line.
constexpr size_t kHeadLength = 19;

// The local time named by an entry head "mm/dd/yy, hh:mm:ss".
std::time_t HeadTime(const std::string& log, size_t pos) {
  std::tm t{};
  std::sscanf(log.c_str() + pos, "%2d/%2d/%2d, %2d:%2d:%2d", &t.tm_mon, &t.tm_mday, &t.tm_year,
              &t.tm_hour, &t.tm_min, &t.tm_sec);
  // A tm counts months from 0 and years from 1900: "07/04/25" is read as 7 and 25 and becomes 6
  // and 125, which is July 2025.
  t.tm_mon -= 1;
  t.tm_year += 100;
  // Lets mktime work out daylight saving. With the 0 left by t{}, a summer time would come out an
  // hour off and miss the before/after window.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST_F(ErrorReporterTest, WarningThenTwoFatalErrorsAreLoggedAndCollected) {
  // time() and the log heads both count whole seconds, so an entry written within this same second
  // still passes the >= check.
  const std::time_t before = std::time(nullptr);
  _Error.SetErrorLocation("GENERAL\\tlxvalues", 101).AppendErrorText("Bad key %s\n", "FOO");
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_FALSE(_Error.FatalFlag());
  // The location set before a warning stays pending for the next fatal error.
  EXPECT_TRUE(_Error.HasPendingLocation());

  _Error.SetErrorLocation("FILES\\Fileman", 42).FatalError("No file %s", "a.bin");
  EXPECT_EQ(_Error.FatalError("Second %d", 2), 1);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_FALSE(_Error.HasPendingLocation());

  const std::string collected = _Error.CollectedText();
  // Warnings are kept verbatim, while a fatal error gets its own heading and then the location if
  // one is pending. Nothing is put between messages, so "a.bin" runs straight into the next
  // heading.
  EXPECT_EQ(collected,
            "Bad key FOO\n"
            "Fatal Error:\nFile 'FILES\\Fileman', line 42:\n\nNo file a.bin"
            "Fatal Error:\nSecond 2");

  const std::string log = dir_.Read("kav_err.txt");
  const std::vector<size_t> heads = EntryHeads(log);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0], 0u);
  // Each entry is dated with the local date and time of its report.
  const std::time_t after = std::time(nullptr);
  for (size_t head : heads) {
    EXPECT_GE(HeadTime(log, head), before) << log.substr(head, kHeadLength);
    EXPECT_LE(HeadTime(log, head), after) << log.substr(head, kHeadLength);
  }
  // Skipping one head from the start of the log is right only because heads[0] was found to be 0.
  const std::string body = log.substr(kHeadLength);
  EXPECT_EQ(body.substr(0, body.find("\n__________________\n")),
            "File 'FILES\\Fileman', line 42:\n\nNo file a.bin");
  EXPECT_EQ(CountOf(log, "\n__________________\n"), 2);
  // The second entry has no location line: none was pending.
  EXPECT_NE(log.find("__________________\n", 0), std::string::npos);
  EXPECT_EQ(CountOf(log, "File '"), 1);
  // Compares the whole rest of the log, so it also shows that nothing follows the last separator.
  EXPECT_EQ(log.substr(heads[1] + kHeadLength), "Second 2\n__________________\n")
      << "the time line is followed directly by the message";

  // The error file holds the collected text as it stood at each fatal error.
  const std::string first =
      "Bad key FOO\nFatal Error:\nFile 'FILES\\Fileman', line 42:\n\nNo file a.bin";
  // Each fatal error appends the entire collected text and not just its own part, so the first
  // report stands in the file twice.
  EXPECT_EQ(dir_.Read("tmp_err.txt"), first + collected);

  ExitReport report = ComposeExitReport(collected, true, true);
  EXPECT_EQ(report.title, "Zarvenhold II");
  // rfind with position 0 can match only at the start, which makes it a "begins with" test.
  EXPECT_EQ(report.text.rfind("During this session, there was one or several warnings and one "
                              "fatal error.\nMessages:\n\n",
                              0),
            0u);
  EXPECT_LT(report.text.find("Bad key FOO"), report.text.find("Second 2"));
}

TEST_F(ErrorReporterTest, ErrorLogIsAppendedNeverTruncated) {
  dir_.Write("kav_err.txt", "older entry\n");
  _Error.FatalError("new");
  const std::string log = dir_.Read("kav_err.txt");
  EXPECT_EQ(log.rfind("older entry\n", 0), 0u);
  EXPECT_NE(log.find("new\n__________________\n"), std::string::npos);
}

TEST_F(ErrorReporterTest, ExitReportTexts) {
  struct Case {
    bool warning, fatal;
    const char* title;
    const char* textStart;
    const char* logStart;
  } cases[] = {
      {false, true, "Zarvenhold, fatal error:", "X", "Closing down. Fatal Error:\nX"},
      {true, false, "Zarvenhold II",
       "During this session, there was one or several warnings.\nMessage(s):\n\nX",
       "Closing down. During this session, there was one or several warnings.\n"},
      {true, true, "Zarvenhold II",
       "During this session, there was one or several warnings and one fatal error.\n"
       "Messages:\n\nX",
       "Closing down. During this session"},
  };
  for (const Case& c : cases) {
    ExitReport r = ComposeExitReport("X", c.warning, c.fatal);
    EXPECT_TRUE(r.show);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.text, c.textStart);
    // Only the start of the log text is compared, whereas title and text above must match in full.
    EXPECT_EQ(r.logText.rfind(c.logStart, 0), 0u) << r.logText;
  }
  // Both flags are set here, yet without collected text there is nothing to show.
  EXPECT_FALSE(ComposeExitReport("", true, true).show);
}

TEST_F(ErrorReporterTest, PercentSignsReachFilesAndMessageBoxUnchanged) {
  // The percent signs arrive as data, in the location and in an argument. If either were used as a
  // format again, %s and %d would read arguments that do not exist and %n would write through one.
  _Error.SetErrorLocation("RENDER\\%s%n", 7).FatalError("%s", "100% done %d");
  EXPECT_NE(dir_.Read("tmp_err.txt").find("100% done %d"), std::string::npos);
  EXPECT_NE(dir_.Read("kav_err.txt").find("File 'RENDER\\%s%n', line 7:"), std::string::npos);

  ReportSessionErrorsAtExit();
  // No warning was reported in this test, so the exit report takes its fatal-only title.
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Zarvenhold, fatal error:");
  EXPECT_NE(platform::ui::Headless().LastText().find("100% done %d"), std::string::npos);
  EXPECT_NE(dir_.Read("tlx_out.txt").find("Closing down. Fatal Error:\n"), std::string::npos);
  // A normal end leaves no error file behind.
  EXPECT_FALSE(dir_.Exists("tmp_err.txt"));
}

TEST_F(ErrorReporterTest, DeviceFailureTextIsReportedAsTextNotFormat) {
  DebugLog::StartSession(dir_.path());
  // ReportDeviceFailure gets no result code of its own; it names the one stored here, so this call
  // must come first.
  DebugLog::SetLastResult(0x88760868);
  EXPECT_EQ(ReportDeviceFailure("Render%sD3D9%n", 55), 1);
  EXPECT_NE(_Error.CollectedText().find("D3DERR_DEVICELOST in Render%sD3D9%n at line 55\n"),
            std::string::npos);
  EXPECT_EQ(dir_.Read("debuglog.txt"), "D3DERR_DEVICELOST in Render%sD3D9%n at line 55\n");
}

TEST_F(ErrorReporterTest, CollectedTextStopsAt2047Characters) {
  const std::string big(1500, 'a');
  // The two appends make 3000 characters. At a limit of 2047 the second one fits only 547 of its
  // 1500, and the fatal message finds no room, yet its flag and its log entry must still appear.
  _Error.AppendErrorText("%s", big.c_str());
  _Error.AppendErrorText("%s", big.c_str());
  _Error.FatalError("%s", std::string(5000, 'b').c_str());
  EXPECT_EQ(_Error.CollectedText().size(), ErrorReporter::kCollectedMax);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_TRUE(_Error.FatalFlag());
  // An overlong fatal message is cut to its buffer in the log, never overruns it.
  const std::string log = dir_.Read("kav_err.txt");
  EXPECT_NE(log.find(std::string(ErrorReporter::kMessageMax, 'b') + "\n____"), std::string::npos);
}

TEST_F(ErrorReporterTest, LongLocationIsCut) {
  _Error.SetErrorLocation(std::string(1000, 'p').c_str(), 1).FatalError("m");
  const std::string collected = _Error.CollectedText();
  // The cut applies to the finished location text, "File '" included, and not to the path alone.
  // What remains is the 13 characters of the heading and 1 for "m".
  EXPECT_EQ(collected.size(),
            std::string("Fatal Error:\n").size() + ErrorReporter::kLocationMax + 1);
}

int g_hook_calls = 0;
TEST_F(ErrorReporterTest, FatalErrorAsksTheRunningViewToEnd) {
  // The counter is a global because the hook captures nothing, so it has to be cleared for a
  // repeated run.
  g_hook_calls = 0;
  ErrorReporterHooks hooks;
  hooks.requestExit = [] { ++g_hook_calls; };
  SetErrorReporterHooks(hooks);
  _Error.AppendErrorText("warning only");
  EXPECT_EQ(g_hook_calls, 0);
  _Error.FatalError("fatal");
  EXPECT_EQ(g_hook_calls, 1);
}

TEST_F(ErrorReporterTest, ReportsFromSeveralThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // Which location ends up with which message is not checked below, only that messages and
        // separators are unbroken.
        _Error.SetErrorLocation("THREAD", t).FatalError("thread %d report %d", t, i);
        _Error.AppendErrorText("w");
      }
    });
  }
  // The log is complete only once the threads have ended; 4 * 50 = 200 entries are then due.
  for (auto& th : threads) th.join();
  const std::string log = dir_.Read("kav_err.txt");
  EXPECT_EQ(CountOf(log, "\n__________________\n"), kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      std::string message =
          "thread " + std::to_string(t) + " report " + std::to_string(i) + "\n__________________\n";
      // The separator is part of the searched text, so "report 1" is not also found in "report
      // 10".
      EXPECT_EQ(CountOf(log, message), 1) << message;
    }
  }
}

TEST_F(ErrorReporterTest, LeftoverErrorFileIsShownOnceAndDeleted) {
  dir_.Write("tmp_err.txt", "Fatal Error:\nboom");
  EXPECT_TRUE(ReportLeftoverErrorFile());
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Zarvenhold II");
  EXPECT_EQ(platform::ui::Headless().LastText(),
            "Last time, the application did not close normally.\n"
            "This is the error message generated during the last session:\n"
            "Fatal Error:\nboom");
  EXPECT_FALSE(dir_.Exists("tmp_err.txt"));
  // The first call deleted the file, so this one finds nothing and the box count stays at 1.
  EXPECT_FALSE(ReportLeftoverErrorFile());
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
}

TEST_F(ErrorReporterTest, CleanExitShowsALeftoverFileWithoutPreface) {
  dir_.Write("tmp_err.txt", "left over");
  // Nothing was reported in this session, so the text can come only from the file, and it is shown
  // as it is.
  ReportSessionErrorsAtExit();
  EXPECT_EQ(platform::ui::Headless().LastText(), "left over");
  EXPECT_FALSE(dir_.Exists("tmp_err.txt"));
}

TEST_F(ErrorReporterTest, UnwritableRootLeavesReportingIntact) {
  // The folder is never created, so the files cannot be written there; flag, return value and
  // collected text must not depend on them.
  platform::os::SetInstallRoot(dir_.File("missing/folder"));
  EXPECT_EQ(_Error.FatalError("still %s", "counted"), 1);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_EQ(_Error.CollectedText(), "Fatal Error:\nstill counted");
}

}  // namespace
