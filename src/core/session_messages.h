#pragma once
// What the application shows of the error reporter at start and at exit: the error file left
// by a session that did not end normally, and the warnings and fatal errors of this session.

#include <string>

// The exit report formed from the collected text and the two flags.
struct ExitReport {
  bool show = false;
  std::string title;
  std::string text;     // the message box text
  std::string logText;  // appended to "tlx_out.txt"
};
ExitReport ComposeExitReport(const std::string& collected, bool warning, bool fatal);

// At start: when "tmp_err.txt" exists in the installation root, shows it in a message box
// after a note that the last session did not end normally, and deletes it. True when shown.
bool ReportLeftoverErrorFile();
// At exit: shows this session's warnings and fatal errors, logs them to "tlx_out.txt" (in the
// settings folder) and deletes "tmp_err.txt"; with nothing collected, a left-over error file is
// shown and deleted as at start.
void ReportSessionErrorsAtExit();
