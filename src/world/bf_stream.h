#pragma once
// The binary streams through which battlefields, the package file and campaign saves are read
// and written: typed reads and writes of bytes and little-endian 32-bit words, on a file named by
// its game path or on bytes in memory.
//
//   BOStream out("Missions\\PACK01.BF");   // opened, truncated
//   if (!out.IsOpen()) return;             // callers skip their work
//   out.WriteByte(BFSAVE);
//   out.WriteInt(42);                      // the constant form: code 8 and 32 bits
//
// A stream is opened by its constructor and closed by its destructor.

#include <cstddef>
#include <memory>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "core/types.h"

class BIStream {
 public:
  // Opens the file for reading; a file that does not open leaves the stream closed.
  explicit BIStream(const std::string& gamePath);
  // Reads the bytes given.
  explicit BIStream(std::vector<UByte> bytes);
  BIStream(const BIStream&) = delete;
  BIStream& operator=(const BIStream&) = delete;
  ~BIStream();

  bool IsOpen() const;
  // Each read returns what it delivered; LastRead() tells how many bytes (fewer than asked at
  // the end of the data). Missing bytes read as 0.
  UByte ReadByte();
  ULong ReadLong();
  size_t ReadBytes(void* out, size_t n);
  size_t ReadLongs(ULong* out, size_t n);
  size_t LastRead() const { return last_; }
  // True once a read has come short.
  bool AtEnd() const;

 private:
  std::unique_ptr<std::istream> in_;
  bool open_ = false;
  size_t last_ = 0;
};

class BOStream {
 public:
  // Opens the file for writing, truncating it; a file that does not open leaves the stream
  // closed and every write does nothing.
  explicit BOStream(const std::string& gamePath);
  // Collects the bytes in memory (Bytes()).
  BOStream();
  BOStream(const BOStream&) = delete;
  BOStream& operator=(const BOStream&) = delete;
  ~BOStream();

  bool IsOpen() const;
  // False once a write has failed.
  bool Good() const;
  void WriteByte(UByte b);
  void WriteLong(ULong v);
  void WriteBytes(const void* data, size_t n);
  void WriteLongs(const ULong* data, size_t n);
  // The characters of a zero-terminated string, without the terminator.
  void WriteString(const char* text);
  // The constant value form: code 8 and v as 32 bits.
  void WriteInt(SLong v);
  // Flushes and closes a file stream; false when anything failed.
  bool Close();

  // What a memory stream has collected (empty for a file stream).
  std::vector<UByte> Bytes() const;

 private:
  std::unique_ptr<std::ostream> out_;
  bool memory_ = false;
  bool open_ = false;
};
