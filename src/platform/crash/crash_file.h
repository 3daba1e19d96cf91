#pragma once
// The files a crash report writes ("crashlog.txt", "dumplog.dmp"), written through a fixed
// buffer with plain system calls: no allocation and no stdio, so that the writer works inside
// the crash handler of a process whose heap may be damaged.

#include <cstddef>
#include <cstdint>

namespace platform::crash {

class CrashFileWriter {
 public:
  enum class Mode {
    kAppendWriteThrough,  // the crash log: appended to, every write reaches the disk
    kCreate,              // the dump: created afresh
  };

  CrashFileWriter(const char* path, Mode mode);
  // Writes what is buffered and closes the file.
  ~CrashFileWriter();
  CrashFileWriter(const CrashFileWriter&) = delete;
  CrashFileWriter& operator=(const CrashFileWriter&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  void Bytes(const void* data, size_t size);
  void Add(const char* text);
  // printf-style; one call writes at most kFormatMax - 1 characters.
  __attribute__((format(printf, 2, 3))) void Format(const char* format, ...);
  // Little-endian numbers of the given width.
  void U16(uint16_t v) { Le(v, 2); }
  void U32(uint32_t v) { Le(v, 4); }
  void U64(uint64_t v) { Le(v, 8); }

  // Writes out what is buffered. After the first failed write nothing more is written.
  void Flush();
  // Flushes and closes; true when every byte was written and the file closed cleanly.
  bool Close();
  bool Ok() const { return ok_; }

  static constexpr size_t kFormatMax = 2048;

 private:
  void Le(uint64_t v, int width);

  int fd_ = -1;
  bool ok_ = false;
  size_t used_ = 0;
  uint8_t buffer_[16384];
};

// Sends a line to the debugging output (standard error) without stdio.
void DebugOutput(const char* text);

}  // namespace platform::crash
