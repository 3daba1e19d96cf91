/*
 * Saves the state of a crashed process to a compact binary file and reads such a file back. The
 * writer puts down a magic and version, the fault's details, the registers, a piece of raw stack
 * and the loaded modules, with a count or length ahead of each variable part. The reader takes the
 * fields in exactly that order and checks each count against a limit before using it. A change to
 * the layout therefore has to be made on both sides, together with the version.
 */
#include "platform/crash/crash_dump.h"

#include <algorithm>
#include <cstring>

#include "platform/crash/crash_file.h"
#include "platform/crash/crash_modules.h"

namespace platform::crash {
namespace {

constexpr char kMagic[8] = {'Z', 'V', 'C', 'R', 'A', 'S', 'H', '\0'};

// Shared static storage that each WriteMiniDump fills anew, so two dumps must not be written at
// the same time.
ModuleList g_dump_modules;

// A cursor over the bytes whose failure sticks: a read past the end gives 0 or false and clears Ok
// for good. Several fields can thus be read in a row and checked once.
class DumpReader {
 public:
  explicit DumpReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // Compares with what is left instead of adding to the position, so a huge n cannot overflow. The
  // position never passes the end.
  bool Has(size_t n) const { return n <= bytes_.size() - pos_; }
  uint64_t Le(int width) {
    if (!Has(static_cast<size_t>(width))) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    // The lowest byte comes first: 01 02 reads as 0x0201.
    for (int i = 0; i < width; ++i) v |= uint64_t{bytes_[pos_ + i]} << (8 * i);
    pos_ += static_cast<size_t>(width);
    return v;
  }
  // Hands out a pointer into the caller's bytes without copying, so it lasts only as long as they
  // do.
  bool Take(size_t n, const uint8_t*& out) {
    if (!Has(n)) {
      ok_ = false;
      return false;
    }
    out = bytes_.data() + pos_;
    pos_ += n;
    return true;
  }
  bool Ok() const { return ok_; }
  size_t Left() const { return bytes_.size() - pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

int WriteMiniDump(int32_t dumpType, const char* path, int threadId, const FaultInfo* fault) {
  if (path == nullptr || fault == nullptr) return DUMP_BAD_ARGUMENTS;
  // Looking one character past the limit tells a path of exactly the greatest length from one that
  // is too long.
  size_t len = strnlen(path, kDumpMaxPath + 1);
  if (len == 0 || len > kDumpMaxPath) return DUMP_BAD_ARGUMENTS;
  CrashFileWriter w(path, CrashFileWriter::Mode::kCreate);
  if (!w.IsOpen()) return DUMP_CANNOT_CREATE;

  w.Bytes(kMagic, sizeof(kMagic));
  w.U32(kDumpVersion);
  w.U32(static_cast<uint32_t>(dumpType));
  w.U32(static_cast<uint32_t>(fault->signal));
  w.U32(static_cast<uint32_t>(fault->signalCode));
  w.U32(fault->code);
  w.U32(static_cast<uint32_t>(threadId));
  w.U64(fault->address);
  w.U64(fault->pc);
  w.U64(fault->sp);

  int count = fault->registerCount < kMaxRegisters ? fault->registerCount : kMaxRegisters;
  w.U32(static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    // Eight bytes, padded with zeros; a name of eight characters has no terminator.
    char name[8] = {};
    if (fault->registers[i].name != nullptr) {
      std::memcpy(name, fault->registers[i].name, strnlen(fault->registers[i].name, sizeof(name)));
    }
    w.Bytes(name, sizeof(name));
    w.U64(fault->registers[i].value);
  }

  // The raw stack from the stack pointer to the end of its mapping, at most 64 KiB, in the
  // 8-byte words that can be read.
  uintptr_t top = MappingEnd(fault->sp);
  uintptr_t limit = fault->sp + kDumpMaxStack;
  // Without a known end of the mapping the limit is used, and the loop below stops at the first
  // word that cannot be read.
  if (top == 0 || top > limit) top = limit;
  uint32_t stack_bytes = 0;
  // The length stands ahead of the data, so the readable words are counted first and written in a
  // second pass. With 20 bytes up to the top, two words fit and the count is 16.
  for (uintptr_t a = fault->sp; a + 8 <= top; a += 8) {
    uint64_t word;
    if (!SafeRead(a, &word, sizeof(word))) break;
    stack_bytes += 8;
  }
  w.U64(fault->sp);
  w.U32(stack_bytes);
  for (uint32_t off = 0; off < stack_bytes; off += 8) {
    // A word that can no longer be read in the second pass is written as zero, which keeps the
    // data as long as the count says.
    uint64_t word = 0;
    SafeRead(fault->sp + off, &word, sizeof(word));
    w.U64(word);
  }

  ListProcessModules(g_dump_modules);
  w.U32(static_cast<uint32_t>(g_dump_modules.count));
  for (int i = 0; i < g_dump_modules.count; ++i) {
    const ModuleInfo& m = g_dump_modules.items[i];
    w.U64(m.base);
    w.U64(m.end);
    w.U64(static_cast<uint64_t>(m.fileSize));
    w.U32(m.buildId);
    // The path is stored with its length and no terminator.
    uint16_t path_len = static_cast<uint16_t>(strnlen(m.path, kModulePathMax));
    w.U16(path_len);
    w.Bytes(m.path, path_len);
  }
  return w.Close() ? DUMP_WRITTEN : DUMP_WRITE_FAILED;
}

// Returns false for a wrong magic or version, a count over its limit or a file that ends early.
// The result may then be partly filled, so it should be used only on true. Bytes after the last
// module are ignored.
bool ReadCrashDump(std::span<const uint8_t> bytes, CrashDump& out) {
  out = CrashDump();
  DumpReader r(bytes);
  const uint8_t* magic = nullptr;
  if (!r.Take(sizeof(kMagic), magic) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
    return false;
  }
  out.version = static_cast<uint32_t>(r.Le(4));
  if (!r.Ok() || out.version != kDumpVersion) return false;
  out.dumpType = static_cast<int32_t>(r.Le(4));
  out.signal = static_cast<int32_t>(r.Le(4));
  out.signalCode = static_cast<int32_t>(r.Le(4));
  out.code = static_cast<uint32_t>(r.Le(4));
  out.threadId = static_cast<int32_t>(r.Le(4));
  out.address = r.Le(8);
  out.pc = r.Le(8);
  out.sp = r.Le(8);
  uint32_t registers = static_cast<uint32_t>(r.Le(4));
  // The count is checked before the list is sized by it, so a damaged file cannot ask for a huge
  // allocation.
  if (!r.Ok() || registers > kDumpMaxRegisters) return false;
  // Room for the records the file can hold (16 bytes each), so that the list grows once.
  out.registers.reserve(std::min<size_t>(registers, r.Left() / 16));
  for (uint32_t i = 0; i < registers; ++i) {
    const uint8_t* name = nullptr;
    if (!r.Take(8, name)) return false;
    std::string text(reinterpret_cast<const char*>(name),
                     strnlen(reinterpret_cast<const char*>(name), 8));
    out.registers.emplace_back(text, r.Le(8));
  }
  out.stackStart = r.Le(8);
  uint32_t stack = static_cast<uint32_t>(r.Le(4));
  if (!r.Ok() || stack > kDumpMaxStack) return false;
  const uint8_t* stack_bytes = nullptr;
  if (!r.Take(stack, stack_bytes)) return false;
  out.stack.assign(stack_bytes, stack_bytes + stack);
  uint32_t modules = static_cast<uint32_t>(r.Le(4));
  if (!r.Ok() || modules > kDumpMaxModules) return false;
  for (uint32_t i = 0; i < modules; ++i) {
    CrashDump::Module m;
    m.base = r.Le(8);
    m.end = r.Le(8);
    m.fileSize = static_cast<int64_t>(r.Le(8));
    m.buildId = static_cast<uint32_t>(r.Le(4));
    uint32_t path_len = static_cast<uint32_t>(r.Le(2));
    if (!r.Ok() || path_len > kDumpMaxPath) return false;
    const uint8_t* path = nullptr;
    if (!r.Take(path_len, path)) return false;
    m.path.assign(reinterpret_cast<const char*>(path), path_len);
    out.modules.push_back(std::move(m));
  }
  return r.Ok();
}

}  // namespace platform::crash
