/*
 * Reads and writes bytes and 32-bit words, lowest byte first, over a standard stream that is
 * either a file or a buffer in memory. The typed calls all go through ReadBytes and WriteBytes,
 * which hold the checks for a closed stream. Short reads are filled with zeros and counted in
 * last_, while write errors stay in the stream until Good or Close reports them.
 */
#include "world/bf_stream.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/os/paths.h"
#include "world/bf_codes.h"

BIStream::BIStream(const std::string& gamePath) {
  auto file = std::make_unique<std::ifstream>(platform::os::ResolveDataPath(gamePath),
                                              std::ios::in | std::ios::binary);
  open_ = file->is_open();
  in_ = std::move(file);
}

BIStream::BIStream(std::vector<UByte> bytes) {
  in_ = std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()),
                                             std::ios::in | std::ios::binary);
  open_ = true;
}

BIStream::~BIStream() = default;

bool BIStream::IsOpen() const {
  return open_;
}

size_t BIStream::ReadBytes(void* out, size_t n) {
  last_ = 0;
  if (!open_ || n == 0) return 0;
  in_->read(static_cast<char*>(out), static_cast<std::streamsize>(n));
  last_ = static_cast<size_t>(in_->gcount());
  // Only the missing tail is cleared. A ReadLong that finds just the bytes 34 12 returns 0x1234,
  // and last_ is 2.
  if (last_ < n) std::fill(static_cast<char*>(out) + last_, static_cast<char*>(out) + n, 0);
  return last_;
}

UByte BIStream::ReadByte() {
  UByte b = 0;
  ReadBytes(&b, 1);
  return b;
}

ULong BIStream::ReadLong() {
  // A closed stream makes ReadBytes return without touching the buffer, so this zero start is what
  // yields 0 then.
  UByte b[4] = {};
  ReadBytes(b, 4);
  return static_cast<ULong>(b[0]) | static_cast<ULong>(b[1]) << 8 | static_cast<ULong>(b[2]) << 16 |
         static_cast<ULong>(b[3]) << 24;
}

// Stops at the first short word and zeroes those after it. Three words asked of 6 bytes give one
// whole word, one with its low half, and a 0.
size_t BIStream::ReadLongs(ULong* out, size_t n) {
  size_t delivered = 0;
  for (size_t i = 0; i < n; ++i) {
    out[i] = ReadLong();
    delivered += last_;
    if (last_ < 4) {
      for (size_t j = i + 1; j < n; ++j) out[j] = 0;
      break;
    }
  }
  // Each ReadLong overwrote last_ with its own count, so the total is put back here.
  last_ = delivered;
  return delivered;
}

bool BIStream::AtEnd() const {
  return !open_ || in_->eof() || in_->fail();
}

BOStream::BOStream(const std::string& gamePath) {
  auto file = std::make_unique<std::ofstream>(platform::os::ResolveDataPath(gamePath),
                                              std::ios::out | std::ios::binary | std::ios::trunc);
  open_ = file->is_open();
  out_ = std::move(file);
}

BOStream::BOStream()
    : out_(std::make_unique<std::ostringstream>(std::ios::out | std::ios::binary)),
      memory_(true),
      open_(true) {}

BOStream::~BOStream() {
  // The result is lost here; a caller that must know whether the data was written calls Close
  // itself first.
  Close();
}

bool BOStream::IsOpen() const {
  return open_;
}

bool BOStream::Good() const {
  return open_ && out_->good();
}

void BOStream::WriteBytes(const void* data, size_t n) {
  if (!open_ || n == 0) return;
  out_->write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

void BOStream::WriteByte(UByte b) {
  WriteBytes(&b, 1);
}

void BOStream::WriteLong(ULong v) {
  const UByte b[4] = {static_cast<UByte>(v), static_cast<UByte>(v >> 8),
                      static_cast<UByte>(v >> 16), static_cast<UByte>(v >> 24)};
  WriteBytes(b, 4);
}

void BOStream::WriteLongs(const ULong* data, size_t n) {
  for (size_t i = 0; i < n; ++i) WriteLong(data[i]);
}

void BOStream::WriteString(const char* text) {
  if (text == nullptr) return;
  WriteBytes(text, std::char_traits<char>::length(text));
}

void BOStream::WriteInt(SLong v) {
  WriteByte(BF_INT);
  WriteLong(static_cast<ULong>(v));
}

// A file stream closes once, and a second call returns false. A memory stream is only flushed and
// stays open for more writes.
bool BOStream::Close() {
  if (!open_) return false;
  out_->flush();
  const bool good = out_->good();
  if (!memory_) {
    // The cast relies on the constructors: memory_ is false only when out_ holds an ofstream.
    static_cast<std::ofstream&>(*out_).close();
    open_ = false;
  }
  return good && !out_->fail();
}

std::vector<UByte> BOStream::Bytes() const {
  if (!memory_) return {};
  const std::string s = static_cast<const std::ostringstream&>(*out_).str();
  return std::vector<UByte>(s.begin(), s.end());
}
