#pragma once
// The one way the program reports a failure: name the place, then report a warning or a
// fatal error. Warnings and fatal errors are collected and shown when the program ends; a
// fatal error is also logged at once to "kav_err.txt" and "tmp_err.txt" in the installation
// root and raises the fatal flag.
//
//   _Error.SetErrorLocation("FILES\\Fileman", __LINE__).FatalError("No file %s", name);
//   _Error.SetErrorLocation("GENERAL\\tlxvalues", __LINE__).AppendErrorText("Bad key %s\n", key);
//
// Safe to call from any thread: the UI thread, the timer thread and the draw threads all
// report through the same instance.

#include <mutex>
#include <string>

class ErrorReporter {
 public:
  // The collected text never holds more than this many characters; later pieces are cut.
  static constexpr size_t kCollectedMax = 2047;
  // A formatted fatal message or warning is cut to this many characters.
  static constexpr size_t kMessageMax = 2047;
  // A location line is cut to this many characters.
  static constexpr size_t kLocationMax = 255;

  // Keeps "File '<path>', line <line>:\n\n" as the pending location for the next fatal error.
  ErrorReporter& SetErrorLocation(const char* path, int line);
  // Reports a fatal error; always returns 1.
  int FatalError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Adds a warning to the collected text and sets the warning flag.
  void AppendErrorText(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool WarningFlag() const;
  bool FatalFlag() const;
  // The warnings and fatal errors collected so far.
  std::string CollectedText() const;
  // True while a location waits for the next fatal error.
  bool HasPendingLocation() const;

  // Back to the state at start-up, with the default hooks (tests).
  void ResetForTests();

 private:
  void AppendLocked(const std::string& piece);

  mutable std::mutex lock_;
  std::string pending_location_;
  bool has_location_ = false;
  std::string collected_;
  bool warning_ = false;
  bool fatal_ = false;
};

extern ErrorReporter _Error;

// What the reporter asks of the code above it.
struct ErrorReporterHooks {
  // Called (outside the reporter's lock) by every fatal error so that a running 3D view ends;
  // the 3D code installs it.
  void (*requestExit)() = [] {};
};
void SetErrorReporterHooks(const ErrorReporterHooks& hooks);
const ErrorReporterHooks& GetErrorReporterHooks();

// Paths of the permanent error log and the error file that survives a crash.
std::string ErrorLogPath();   // <install root>kav_err.txt
std::string ErrorFilePath();  // <install root>tmp_err.txt
