/*
 * Gathers the program's error text: a warning goes into memory only, while a fatal error is also
 * written to two files under the install root and then requests an exit through a hook.
 * SetErrorLocation stores a location that the next FatalError uses up. One mutex guards the text,
 * the location and the flags; messages are formatted before it is taken.
 */
#include "core/error_reporter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/os/install_root.h"

ErrorReporter _Error;

namespace {

ErrorReporterHooks g_errorReporterHooks;

// Formats into a fixed-size buffer so that an overlong argument is cut, never overruns.
std::string FormatCut(size_t max, const char* format, va_list args) {
  std::string out(max + 1, '\0');
  // The return value is the length the whole text would need, which can exceed the buffer, so it
  // is limited to max below; a negative result gives an empty text.
  int n = std::vsnprintf(out.data(), out.size(), format, args);
  if (n < 0) n = 0;
  out.resize(std::min(static_cast<size_t>(n), max));
  return out;
}

void AppendToFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return;  // the report still reaches the collected text
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string DateTimeLine() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[40];
  char time[40];
  // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 124 prints as 24.
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  char line[96];
  std::snprintf(line, sizeof line, "%s, %s\n", date, time);
  return line;
}

}  // namespace

std::string ErrorLogPath() {
  return platform::os::InstallRoot() + "kav_err.txt";
}
std::string ErrorFilePath() {
  return platform::os::InstallRoot() + "tmp_err.txt";
}

ErrorReporter& ErrorReporter::SetErrorLocation(const char* path, int line) {
  char buf[kLocationMax + 1];
  std::snprintf(buf, sizeof buf, "File '%s', line %i:\n\n", path != nullptr ? path : "", line);
  std::lock_guard<std::mutex> hold(lock_);
  pending_location_ = buf;
  has_location_ = true;
  return *this;
}

void ErrorReporter::AppendLocked(const std::string& piece) {
  if (collected_.size() >= kCollectedMax) return;
  // Takes only what still fits: with 10 characters of room, a piece of 25 loses its last 15.
  collected_.append(piece, 0, kCollectedMax - collected_.size());
}

// Returns 1 after requesting the exit. If the hook returns, control goes back to the caller, which
// still needs its own failure path.
int ErrorReporter::FatalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatCut(kMessageMax, format, args);
  va_end(args);

  {
    std::lock_guard<std::mutex> hold(lock_);
    std::string entry = DateTimeLine();
    if (has_location_) entry += pending_location_;
    entry += message;
    entry += "\n__________________\n";
    AppendToFile(ErrorLogPath(), entry);

    AppendLocked("Fatal Error:\n");
    if (has_location_) {
      AppendLocked(pending_location_);
      pending_location_.clear();
      has_location_ = false;
    }
    AppendLocked(message);
    // Writes all the text collected so far, earlier warnings included, whereas the log above
    // receives only this entry with its time.
    AppendToFile(ErrorFilePath(), collected_);
    fatal_ = true;
  }
  // Called after the lock is released, because the mutex is not recursive and a hook that reads
  // the collected text would otherwise block.
  g_errorReporterHooks.requestExit();
  return 1;
}

void ErrorReporter::AppendErrorText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatCut(kMessageMax, format, args);
  va_end(args);
  std::lock_guard<std::mutex> hold(lock_);
  AppendLocked(message);
  // Raised even when the collected text is full and nothing was added.
  warning_ = true;
}

bool ErrorReporter::WarningFlag() const {
  std::lock_guard<std::mutex> hold(lock_);
  return warning_;
}

bool ErrorReporter::FatalFlag() const {
  std::lock_guard<std::mutex> hold(lock_);
  return fatal_;
}

std::string ErrorReporter::CollectedText() const {
  std::lock_guard<std::mutex> hold(lock_);
  return collected_;
}

bool ErrorReporter::HasPendingLocation() const {
  std::lock_guard<std::mutex> hold(lock_);
  return has_location_;
}

void ErrorReporter::ResetForTests() {
  std::lock_guard<std::mutex> hold(lock_);
  pending_location_.clear();
  has_location_ = false;
  collected_.clear();
  warning_ = false;
  fatal_ = false;
  g_errorReporterHooks = ErrorReporterHooks{};
}

void SetErrorReporterHooks(const ErrorReporterHooks& hooks) {
  g_errorReporterHooks = hooks;
}

const ErrorReporterHooks& GetErrorReporterHooks() {
  return g_errorReporterHooks;
}
