#pragma once
// The one way the program reports a failure: name the place, then report a warning or a
// fatal error. Warnings and fatal errors are collected and shown when the program ends; a
// fatal error is also logged at once to "kav_err.txt" and "tmp_err.txt" in the installation
// root and raises the fatal flag.
//
//   _Error.SetErrorLocation("FILES\\Fileman", __LINE__).FatalError("No file %s", name);
//   _Error.SetErrorLocation("GENERAL\\tlxvalues", __LINE__).AppendErrorText("Bad key %s\n", key);

#include <string>

class ErrorReporter {
 public:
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

  // Back to the state at start-up (tests).
  void Reset();
};

extern ErrorReporter _Error;
