/*
 * Gathers report text and binary fields in one buffer inside the object and passes it to the
 * kernel when it fills, on Flush and on Close. Strings, formatted lines and little-endian numbers
 * all go through Bytes, which alone fills the buffer. A failed open or write clears ok_, and later
 * flushes then discard their data, so a caller can write the whole report and check only what
 * Close returns.
 */
#include "platform/crash/crash_file.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform::crash {
namespace {

// Raw system calls: the library wrappers may be instrumented (sanitizers) and must not run on
// a damaged process.
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t w = syscall(SYS_write, fd, p + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    // Zero counts as failure too: retrying a write that makes no progress could loop forever.
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

CrashFileWriter::CrashFileWriter(const char* path, Mode mode) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  flags |= mode == Mode::kAppendWriteThrough ? (O_APPEND | O_SYNC) : O_TRUNC;
  fd_ = path != nullptr ? static_cast<int>(syscall(SYS_open, path, flags, 0644)) : -1;
  ok_ = fd_ >= 0;
}

CrashFileWriter::~CrashFileWriter() {
  Close();
}

void CrashFileWriter::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // Flush empties the buffer even after a failed write, so this loop ends. With 16380 bytes
    // used, an 8-byte number is split 4 and 4 around the flush.
    if (used_ == sizeof(buffer_)) Flush();
    size_t n = size < sizeof(buffer_) - used_ ? size : sizeof(buffer_) - used_;
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
  }
}

void CrashFileWriter::Add(const char* text) {
  Bytes(text, std::strlen(text));
}

void CrashFileWriter::Format(const char* format, ...) {
  char line[kFormatMax];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the untruncated length: for a 3000-character text only the 2047 characters
  // that fit are passed on.
  Bytes(line, static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1);
}

void CrashFileWriter::Le(uint64_t v, int width) {
  uint8_t b[8];
  for (int i = 0; i < width; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  Bytes(b, static_cast<size_t>(width));
}

void CrashFileWriter::Flush() {
  if (ok_ && used_ > 0) ok_ = WriteAll(fd_, buffer_, used_);
  used_ = 0;
}

bool CrashFileWriter::Close() {
  // A second Close, such as the destructor's after an explicit one, must not close a descriptor
  // number that may be in use again.
  if (fd_ < 0) return false;
  Flush();
  bool closed = syscall(SYS_close, fd_) == 0;
  fd_ = -1;
  return ok_ && closed;
}

void DebugOutput(const char* text) {
  WriteAll(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace platform::crash
