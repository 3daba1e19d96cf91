/*
 * Checks the buffered crash file writer by comparing what lands on disk with what was added, and
 * checks that failures reach the caller. Each writer gets a path and a mode, takes text and
 * numbers, and gives its result through Ok and Close. The last test only checks that facts about
 * the running machine are plausible.
 */
#include "platform/crash/crash_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/crash/crash_dump.h"
#include "platform/crash/crash_system.h"
#include "support/temp_folder.h"

namespace {

using namespace platform::crash;

class CrashFileTest : public ::testing::Test {
 protected:
  std::string Read() const { return folder_.Read("crashlog.txt"); }
  // Declared before dir_ and path_, which are initialised from it.
  testsupport::TempFolder folder_{"zv_crashfile"};
  const std::string dir_ = folder_.path();
  const std::string path_ = folder_.File("crashlog.txt");
};

TEST_F(CrashFileTest, AppendKeepsEarlierSectionsAndPassesTheBufferInOrder) {
  {
    // Not closed by hand: the end of the block destroys this writer, and its text must be in the
    // file before the second one appends.
    CrashFileWriter first(path_.c_str(), CrashFileWriter::Mode::kAppendWriteThrough);
    ASSERT_TRUE(first.IsOpen());
    first.Add("first\r\n");
  }
  // More than the writer's buffer in one go, then numbers and formatted text.
  std::string big(40000, 'x');
  // Breaks up the run of x with changing letters, 'a' at 0 and 't' at 97, so lost or swapped
  // buffer loads would show.
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
  CrashFileWriter second(path_.c_str(), CrashFileWriter::Mode::kAppendWriteThrough);
  second.Add(big.c_str());
  // Numbers are stored lowest byte first: 0x0201 becomes 01 02, and 0x06050403 becomes 03 04 05
  // 06.
  second.U16(0x0201);
  second.U32(0x06050403);
  second.Format("|%s %d|", "end", 7);
  EXPECT_TRUE(second.Close());
  EXPECT_EQ(Read(), "first\r\n" + big + "\x01\x02\x03\x04\x05\x06|end 7|");
}

TEST_F(CrashFileTest, CreateReplacesAndFormatCutsOverlongText) {
  {
    CrashFileWriter old(path_.c_str(), CrashFileWriter::Mode::kCreate);
    old.Add("old content that must go");
  }
  CrashFileWriter w(path_.c_str(), CrashFileWriter::Mode::kCreate);
  // One Format call keeps at most kFormatMax - 1 characters, and cutting the rest does not make
  // Close fail.
  std::string huge(CrashFileWriter::kFormatMax * 2, 'q');
  w.Format("%s", huge.c_str());
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(Read(), std::string(CrashFileWriter::kFormatMax - 1, 'q'));
}

TEST_F(CrashFileTest, FailuresAreReportedNotHidden) {
  CrashFileWriter missing((dir_ + "/no/such/folder/crashlog.txt").c_str(),
                          CrashFileWriter::Mode::kAppendWriteThrough);
  EXPECT_FALSE(missing.IsOpen());
  missing.Add("nowhere");  // harmless on a file that is not open
  EXPECT_FALSE(missing.Close());

  // A full disk: the write fails and the writer says so.
  CrashFileWriter full("/dev/full", CrashFileWriter::Mode::kCreate);
  // Linux lets this device be opened and then fails writes to it with "no space", so the error can
  // only come after opening.
  ASSERT_TRUE(full.IsOpen());
  full.Add("lost");
  full.Flush();
  EXPECT_FALSE(full.Ok());
  // The failure sticks: Close still reports it after the failed Flush.
  EXPECT_FALSE(full.Close());

  uint64_t stack[4] = {};
  FaultInfo fault;
  fault.signal = SIGSEGV;
  fault.sp = reinterpret_cast<uintptr_t>(stack);
  EXPECT_EQ(WriteMiniDump(0, "/dev/full", 1, &fault), DUMP_WRITE_FAILED);
}

TEST(CrashSystemTest, FactsOfThisMachine) {
  SystemFacts facts = ReadSystemFacts();
  EXPECT_GT(facts.processors, 0);
  EXPECT_GT(facts.physicalBytes, 0u);
  ASSERT_TRUE(facts.hasOs);
  EXPECT_STREQ(facts.osName, "Linux");
  EXPECT_GT(facts.osMajor, 0);
  EXPECT_NE(facts.user, nullptr);
}

}  // namespace
