/*
 * Shows the user, in message boxes, what the error reporter collected or what an error file still
 * holds. The start and the exit report share ShowAndDeleteErrorFile, the exit one using it only
 * when nothing was collected; otherwise ComposeExitReport words both the box and the log entry.
 * The error file is removed after its report, so the next start does not show it again.
 */
#include "core/session_messages.h"

#include <cstdio>

#include "core/error_reporter.h"
#include "core/settings_file.h"
#include "platform/ui/message_box.h"

namespace {

constexpr const char* kTitle = "Zarvenhold II";

// False only when the file cannot be opened, with text then left as it was; an empty file counts
// as read, and its box holds just the preface.
bool ReadWholeFile(const std::string& path, std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  text.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return true;
}

bool ShowAndDeleteErrorFile(const char* preface) {
  std::string path = ErrorFilePath();
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  platform::ui::ShowMessageBox(std::string(preface) + text, kTitle);
  std::remove(path.c_str());
  return true;
}

}  // namespace

ExitReport ComposeExitReport(const std::string& collected, bool warning, bool fatal) {
  ExitReport report;
  if (collected.empty()) return report;
  report.show = true;
  // Without the warning flag, collected text is reported as a fatal error whatever the fatal flag
  // says.
  if (!warning) {
    report.title = "Zarvenhold, fatal error:";
    report.text = collected;
    report.logText = "Closing down. Fatal Error:\n" + collected;
    return report;
  }
  report.title = kTitle;
  report.text = fatal ? "During this session, there was one or several warnings and one fatal "
                        "error.\nMessages:\n\n" +
                            collected
                      : "During this session, there was one or several warnings.\n"
                        "Message(s):\n\n" +
                            collected;
  report.logText = "Closing down. " + report.text + "\n\n";
  return report;
}

bool ReportLeftoverErrorFile() {
  return ShowAndDeleteErrorFile(
      "Last time, the application did not close normally.\n"
      "This is the error message generated during the last session:\n");
}

void ReportSessionErrorsAtExit() {
  ExitReport report =
      ComposeExitReport(_Error.CollectedText(), _Error.WarningFlag(), _Error.FatalFlag());
  if (!report.show) {
    ShowAndDeleteErrorFile("");
    return;
  }
  platform::ui::ShowMessageBox(report.text, report.title);
  AppendToTlxOut(report.logText);
  std::remove(ErrorFilePath().c_str());
}
