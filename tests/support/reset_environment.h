#pragma once
// The one environment of a test folder: its main runs every test with the libraries the folder
// links put back to their start-up state before and after each test, so that no test depends
// on what another left behind. A global test environment would run once per program; a
// listener runs around every test, before the fixture is made and after it is gone.
//
//   int main(int argc, char** argv) {
//     return testsupport::RunTestsWithReset(argc, argv, [] {
//       world::ResetForTests();  // highest library first
//       core::ResetForTests();
//     });
//   }

#include <gtest/gtest.h>

namespace testsupport {

// The folder's reset, once its main has run RunTestsWithReset.
inline void (*g_folderReset)() = nullptr;

// Puts the linked libraries back to their start-up state in the middle of a test, for a
// table of cases that each need a fresh start.
inline void ResetLinkedState() {
  if (g_folderReset != nullptr) g_folderReset();
}

class ResetListener : public ::testing::EmptyTestEventListener {
 public:
  explicit ResetListener(void (*reset)()) : reset_(reset) {}
  void OnTestStart(const ::testing::TestInfo&) override { reset_(); }
  void OnTestEnd(const ::testing::TestInfo&) override { reset_(); }

 private:
  void (*reset_)();
};

// The whole of a test folder's main.
inline int RunTestsWithReset(int argc, char** argv, void (*reset)()) {
  g_folderReset = reset;
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener(reset));
  return RUN_ALL_TESTS();
}

}  // namespace testsupport
