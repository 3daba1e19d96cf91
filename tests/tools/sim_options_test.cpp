// The headless battle runner's command line: options, defaults and usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_options.h"

namespace {

struct ParseCase {
  std::vector<const char*> args;
  bool ok;
  const char* errorPart;  // part of the error text when refused
};
void PrintTo(const ParseCase& c, std::ostream* os) {
  for (const char* a : c.args) *os << a << ' ';
}

class SimOptionsErrorTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SimOptionsErrorTest, UsageErrorsAreRefusedWithAReason) {
  const ParseCase& k = GetParam();
  simtool::SimOptions o;
  std::string error;
  EXPECT_EQ(simtool::ParseSimOptions(static_cast<int>(k.args.size()), k.args.data(), o, error),
            k.ok);
  if (!k.ok) {
    EXPECT_NE(error.find(k.errorPart), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimOptionsErrorTest,
    ::testing::Values(ParseCase{{}, false, "--data"}, ParseCase{{"--data"}, false, "--data"},
                      ParseCase{{"--data", "d", "--mission", "0"}, false, "--mission"},
                      ParseCase{{"--data", "d", "--mission", "x"}, false, "--mission"},
                      ParseCase{{"--data", "d", "--ticks", "-5"}, false, "--ticks"},
                      ParseCase{{"--data", "d", "--ticks"}, false, "--ticks"},
                      ParseCase{{"--data", "d", "--report-every", "3x"}, false, "--report-every"},
                      ParseCase{{"--data", "d", "--fast"}, false, "--fast"},
                      ParseCase{{"--data", "d", "--events=1"}, false, "--events"},
                      ParseCase{{"--help"}, true, ""}));

TEST(SimOptionsTest, DefaultsAndEveryOption) {
  simtool::SimOptions o;
  std::string error;
  const char* plain[] = {"--data", "tree"};
  ASSERT_TRUE(simtool::ParseSimOptions(2, plain, o, error)) << error;
  EXPECT_EQ(o.dataDir, "tree");
  EXPECT_EQ(o.mission, 1);
  EXPECT_EQ(o.ticks, 1000);
  EXPECT_EQ(o.reportEvery, 100);
  EXPECT_FALSE(o.events);
  EXPECT_FALSE(o.realtime);
  const char* all[] = {"--data=t2",      "--mission", "2",        "--ticks=50",
                       "--report-every", "0",         "--events", "--realtime"};
  ASSERT_TRUE(simtool::ParseSimOptions(8, all, o, error)) << error;
  EXPECT_EQ(o.dataDir, "t2");
  EXPECT_EQ(o.mission, 2);
  EXPECT_EQ(o.ticks, 50);
  EXPECT_EQ(o.reportEvery, 0);
  EXPECT_TRUE(o.events);
  EXPECT_TRUE(o.realtime);
}

}  // namespace
