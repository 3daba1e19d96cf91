/*
 * Writes dump files from a made-up fault and reads them back, checking that fields survive and
 * that bad input is refused. A test fills a local stack buffer, MakeFault points a FaultInfo at
 * it, WriteMiniDump writes the file at path_, and ReadBytes hands its bytes to ReadCrashDump. The
 * damage tests change or cut copies of those bytes, so they depend on the layout the writer
 * produces.
 */
#include "platform/crash/crash_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

using namespace platform::crash;

class CrashDumpTest : public ::testing::Test {
 protected:
  // Returns an empty vector when the file cannot be opened, so a missing dump shows up as a failed
  // ReadCrashDump in the calling test.
  std::vector<uint8_t> ReadBytes() {
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
  }
  // A fault whose stack pointer is a buffer of known words.
  FaultInfo MakeFault(const uint64_t* stack) {
    // Only the address of the caller's array goes into the fault, so that array must still be
    // alive when WriteMiniDump runs. Registers are appended through registerCount, RIP at index 0
    // and TRAPNO at index 1.
    FaultInfo fault;
    fault.signal = SIGSEGV;
    fault.signalCode = SEGV_MAPERR;
    fault.code = kCodeAccessViolation;
    fault.address = 0x10;
    fault.pc = 0x401234;
    fault.sp = reinterpret_cast<uintptr_t>(stack);
    fault.registers[fault.registerCount++] = {"RIP", 0x401234};
    fault.registers[fault.registerCount++] = {"TRAPNO", 14};
    return fault;
  }
  // Must stay declared before dir_ and path_: members are initialised in declaration order and
  // both ask folder_ for their values.
  testsupport::TempFolder folder_{"zv_dump"};
  const std::string dir_ = folder_.path();
  const std::string path_ = folder_.File("dumplog.dmp");
};

TEST_F(CrashDumpTest, WriteThenReadBack) {
  uint64_t stack[64];
  // The factor runs from 1 to 15, giving 0x1111111111111111 up to 0xFFFFFFFFFFFFFFFF without
  // overflow; neighbouring words differ, so a shifted copy would show.
  for (int i = 0; i < 64; ++i) stack[i] = 0x1111111111111111ull * (i % 15 + 1);
  FaultInfo fault = MakeFault(stack);
  ASSERT_EQ(WriteMiniDump(2, path_.c_str(), 4321, &fault), DUMP_WRITTEN);
  CrashDump dump;
  ASSERT_TRUE(ReadCrashDump(ReadBytes(), dump));
  EXPECT_EQ(dump.version, kDumpVersion);
  EXPECT_EQ(dump.dumpType, 2);
  EXPECT_EQ(dump.signal, SIGSEGV);
  EXPECT_EQ(dump.signalCode, SEGV_MAPERR);
  EXPECT_EQ(dump.code, kCodeAccessViolation);
  EXPECT_EQ(dump.threadId, 4321);
  EXPECT_EQ(dump.address, 0x10u);
  EXPECT_EQ(dump.pc, 0x401234u);
  ASSERT_EQ(dump.registers.size(), 2u);
  EXPECT_EQ(dump.registers[0].first, "RIP");
  EXPECT_EQ(dump.registers[1], (std::pair<std::string, uint64_t>{"TRAPNO", 14}));
  EXPECT_EQ(dump.stackStart, fault.sp);
  // The dump may hold more stack than the 512 bytes of the array, hence no exact size. Stopping
  // here if it holds less keeps the memcmp below within the vector.
  ASSERT_GE(dump.stack.size(), sizeof(stack));
  EXPECT_EQ(std::memcmp(dump.stack.data(), stack, sizeof(stack)), 0);
  ASSERT_FALSE(dump.modules.empty());
  for (const auto& m : dump.modules) {
    EXPECT_LT(m.base, m.end);
    EXPECT_FALSE(m.path.empty());
  }
}

TEST_F(CrashDumpTest, BadArgumentsAndUncreatableFile) {
  uint64_t stack[4] = {};
  FaultInfo fault = MakeFault(stack);
  EXPECT_EQ(WriteMiniDump(0, nullptr, 1, &fault), DUMP_BAD_ARGUMENTS);
  EXPECT_EQ(WriteMiniDump(0, "", 1, &fault), DUMP_BAD_ARGUMENTS);
  EXPECT_EQ(WriteMiniDump(0, path_.c_str(), 1, nullptr), DUMP_BAD_ARGUMENTS);
  // The name alone is longer than Linux's path limit of 4096 bytes, and it counts as a bad
  // argument, not as a failed creation.
  std::string long_name = dir_ + "/" + std::string(5000, 'x');
  EXPECT_EQ(WriteMiniDump(0, long_name.c_str(), 1, &fault), DUMP_BAD_ARGUMENTS);
  EXPECT_EQ(WriteMiniDump(0, (dir_ + "/no/such.dmp").c_str(), 1, &fault), DUMP_CANNOT_CREATE);
}

TEST_F(CrashDumpTest, DamagedDumpsAreRefused) {
  uint64_t stack[16] = {};
  FaultInfo fault = MakeFault(stack);
  ASSERT_EQ(WriteMiniDump(0, path_.c_str(), 1, &fault), DUMP_WRITTEN);
  std::vector<uint8_t> bytes = ReadBytes();
  CrashDump dump;
  // The undamaged bytes must read first, otherwise the refusals below would prove nothing about
  // the damage.
  ASSERT_TRUE(ReadCrashDump(bytes, dump));
  // Every cut-off file is refused.
  for (size_t len = 0; len < bytes.size(); len += 1 + len / 16) {
    // The step grows with the length: 0 to 16 are tried one by one, then 18, 20 and so on.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(len));
    EXPECT_FALSE(ReadCrashDump(cut, dump)) << "length " << len;
  }
  // Overwrites four bytes of a fresh copy, lowest byte first, so damage never adds up: with(8, 2)
  // stores 02 00 00 00 at offsets 8 to 11.
  auto with = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> b = bytes;
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  std::vector<uint8_t> bad_magic = bytes;
  bad_magic[0] = 'X';
  EXPECT_FALSE(ReadCrashDump(bad_magic, dump));
  EXPECT_FALSE(ReadCrashDump(with(8, 2), dump)) << "unknown version";
  EXPECT_FALSE(ReadCrashDump(with(56, kDumpMaxRegisters + 1), dump)) << "register count";
  EXPECT_FALSE(ReadCrashDump(with(56, 0xffffffff), dump));
  // The register count ends at offset 60, the two registers take 16 bytes each and 8 more bytes
  // follow, which puts the stack count at 100.
  size_t stack_count = 60 + 2 * 16 + 8;
  EXPECT_FALSE(ReadCrashDump(with(stack_count, kDumpMaxStack + 8), dump)) << "stack size";
  EXPECT_FALSE(ReadCrashDump(with(stack_count, 0x7ffffff0), dump));
}

// The reader reads where the bytes lie: the span's end is the dump's end, whatever follows it
// in memory, and a dump read into an object that held another leaves nothing of the first.
TEST_F(CrashDumpTest, ReadsWithinTheSpanGiven) {
  uint64_t stack[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  FaultInfo fault = MakeFault(stack);
  ASSERT_EQ(WriteMiniDump(0, path_.c_str(), 7, &fault), DUMP_WRITTEN);
  const std::vector<uint8_t> bytes = ReadBytes();
  CrashDump whole;
  ASSERT_TRUE(ReadCrashDump(bytes, whole));

  std::vector<uint8_t> larger = bytes;
  larger.insert(larger.end(), 64, 0xAB);
  CrashDump dump;
  ASSERT_TRUE(ReadCrashDump(std::span<const uint8_t>(larger.data(), bytes.size()), dump));
  EXPECT_EQ(dump.threadId, 7);
  EXPECT_EQ(dump.registers, whole.registers);
  EXPECT_EQ(dump.stack, whole.stack);
  EXPECT_EQ(dump.modules.size(), whole.modules.size());
  // One byte short: the last field is cut, though its byte is there in memory.
  EXPECT_FALSE(ReadCrashDump(std::span<const uint8_t>(larger.data(), bytes.size() - 1), dump));

  // A dump with fewer registers read into the same object: only its own remain.
  FaultInfo small = MakeFault(stack);
  // Hides TRAPNO by the count alone; its entry is still in the array.
  small.registerCount = 1;
  ASSERT_EQ(WriteMiniDump(0, path_.c_str(), 8, &small), DUMP_WRITTEN);
  // The object was filled with two registers and thread 7 above, so a reader that appended would
  // leave more than one register.
  ASSERT_TRUE(ReadCrashDump(ReadBytes(), dump));
  ASSERT_EQ(dump.registers.size(), 1u);
  EXPECT_EQ(dump.registers[0].first, "RIP");
  EXPECT_EQ(dump.threadId, 8);
}

}  // namespace
