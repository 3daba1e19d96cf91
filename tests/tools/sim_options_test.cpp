// The headless battle runner's command line: options, defaults and usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_options.h"

namespace {

// Feeds argument lists to simtool::ParseSimOptions and checks its verdict, the error text and the
// SimOptions fields it fills. A parameterised suite takes its rows from a table and covers mostly
// refusals, while the plain tests after it read parsed values and defaults back. The lists hold no
// program name, so element 0 is already an option, and the count passed must match the list.
// Several tests parse twice into one SimOptions, so they also depend on a later parse not keeping
// values from an earlier one.
struct ParseCase {
  std::vector<const char*> args;
  bool ok;
  const char* errorPart;  // part of the error text when refused
};
// GoogleTest finds this by argument-dependent lookup when it prints a row, so it must stay in
// ParseCase's own namespace. Without it a failing row would be shown as raw bytes instead of its
// command line.
void PrintTo(const ParseCase& c, std::ostream* os) {
  for (const char* a : c.args) *os << a << ' ';
}

// Holds no state: it ties the ParseCase parameter to the suite name that TEST_P and
// INSTANTIATE_TEST_SUITE_P must both use.
class SimOptionsErrorTest : public ::testing::TestWithParam<ParseCase> {};

// Runs once per table row with fresh options and a fresh error string. For the row with no
// arguments the count is 0 and data() may be null, so the parser has to go by the count before it
// reads an element.
TEST_P(SimOptionsErrorTest, UsageErrorsAreRefusedWithAReason) {
  const ParseCase& k = GetParam();
  simtool::SimOptions o;
  std::string error;
  EXPECT_EQ(simtool::ParseSimOptions(static_cast<int>(k.args.size()), k.args.data(), o, error),
            k.ok);
  // A refused row needs its errorPart somewhere in the message, so the wording may change as long
  // as that part stays. Accepted rows carry an empty part, which find would match in any text, so
  // there is nothing to check for them.
  if (!k.ok) {
    EXPECT_NE(error.find(k.errorPart), std::string::npos) << error;
  }
}

// Many rows sit on either side of a limit: a cut of 200:6 passes while 200:0, 200:61 and 0:6 fail,
// and seed 4294967296 is one more than 32 bits hold. 16383 and 0x3fff are the same uid, refused in
// both bases. The expected text may name an option that is absent from the row: --map-steps
// without --campaign must mention --campaign, and --screenshot without --at must mention --at.
// GoogleTest numbers the cases by position, so a row inserted in the middle renames those after
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimOptionsErrorTest,
    ::testing::Values(
        ParseCase{{}, false, "--data"}, ParseCase{{"--data"}, false, "--data"},
        ParseCase{{"--data", "d", "--net-cut", "200"}, false, "--net-cut"},
        ParseCase{{"--data", "d", "--net-cut", "200:0"}, false, "--net-cut"},
        ParseCase{{"--data", "d", "--net-cut", "0:6"}, false, "--net-cut"},
        ParseCase{{"--data", "d", "--net-cut", "200:61"}, false, "--net-cut"},
        ParseCase{{"--data", "d", "--net-cut", ":6"}, false, "--net-cut"},
        ParseCase{{"--data", "d", "--net-cut", "200:6"}, true, ""},
        ParseCase{{"--data", "d", "--mission", "0"}, false, "--mission"},
        ParseCase{{"--data", "d", "--mission", "x"}, false, "--mission"},
        ParseCase{{"--data", "d", "--ticks", "-5"}, false, "--ticks"},
        ParseCase{{"--data", "d", "--ticks"}, false, "--ticks"},
        ParseCase{{"--data", "d", "--report-every", "3x"}, false, "--report-every"},
        ParseCase{{"--data", "d", "--fast"}, false, "--fast"},
        ParseCase{{"--data", "d", "--events=1"}, false, "--events"},
        ParseCase{{"--data", "d", "--down"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "4865"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "4865:"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", ":10"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "0:10"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "16383:10"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "0x3fff:10"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "0x:10"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "0x12g4:10"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "4865:0"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "4865:-3"}, false, "--down"},
        ParseCase{{"--data", "d", "--down", "4865:10:2"}, false, "--down"},
        ParseCase{{"--data", "d", "--down=x:y"}, false, "--down"},
        ParseCase{{"--data", "d", "--seed"}, false, "--seed"},
        ParseCase{{"--data", "d", "--seed", ""}, false, "--seed"},
        ParseCase{{"--data", "d", "--seed", "-1"}, false, "--seed"},
        ParseCase{{"--data", "d", "--seed", "4294967296"}, false, "--seed"},
        ParseCase{{"--data", "d", "--seed", "12x"}, false, "--seed"},
        ParseCase{{"--data", "d", "--seed=0x10"}, false, "--seed"},
        ParseCase{{"--data", "d", "--audio"}, false, "--audio"},
        ParseCase{{"--data", "d", "--audio="}, false, "--audio"},
        ParseCase{{"--data", "d", "--view"}, false, "--view"},
        ParseCase{{"--data", "d", "--view", "map"}, false, "--view"},
        ParseCase{{"--data", "d", "--view", "Track"}, false, "--view"},
        ParseCase{{"--data", "d", "--screenshot", "a.png"}, false, "--at"},
        ParseCase{{"--data", "d", "--at", "5"}, false, "--screenshot"},
        ParseCase{{"--data", "d", "--screenshot"}, false, "--screenshot"},
        ParseCase{{"--data", "d", "--screenshot=", "--at", "1"}, false, "--screenshot"},
        ParseCase{{"--data", "d", "--screenshot", "a.png", "--at", "-1"}, false, "--at"},
        ParseCase{{"--data", "d", "--ticks", "10", "--screenshot", "a.png", "--at", "11"},
                  false,
                  "past the run"},
        ParseCase{{"--host", "65535"}, false, "--host"},
        ParseCase{{"--host", "-1"}, false, "--host"}, ParseCase{{"--host"}, false, "--host"},
        ParseCase{{"--join", "127.0.0.1"}, false, "--join"},
        ParseCase{{"--join", ":4000"}, false, "--join"},
        ParseCase{{"--join", "127.0.0.1:0"}, false, "--join"},
        ParseCase{{"--join", "127.0.0.1:4000x"}, false, "--join"},
        ParseCase{{"--host", "0", "--join", "127.0.0.1:4000"}, false, "one or the other"},
        ParseCase{{"--host", "0", "--vanish-after", "3"}, false, "--vanish-after"},
        ParseCase{{"--join", "127.0.0.1:4000", "--vanish-after", "x"}, false, "--vanish-after"},
        ParseCase{{"--host", "0", "--net-timeout", "99"}, false, "--net-timeout"},
        ParseCase{{"--host", "0", "--players", "2", "--data", "d", "--game-type", "3"},
                  false,
                  "--game-type"},
        ParseCase{{"--host", "0", "--players", "2", "--data", "d", "--game-type", "0"},
                  false,
                  "--game-type"},
        ParseCase{{"--join", "127.0.0.1:4000", "--game-type", "2"}, false, "--game-type"},
        ParseCase{{"--host", "0", "--players", "2", "--data", "d", "--game-type", "2"}, true, ""},
        ParseCase{{"--data", "d", "--plan", "--campaign"}, false, "--plan"},
        ParseCase{{"--data", "d", "--plan", "--new-campaign", "1"}, false, "--plan"},
        ParseCase{{"--data", "d", "--mission", "2", "--plan"}, false, "--plan"},
        ParseCase{{"--data", "d", "--plan=1"}, false, "--plan"},
        ParseCase{{"--data", "d", "--campaign-days", "3"}, false, "--new-campaign"},
        ParseCase{{"--data", "d", "--new-campaign", "1", "--campaign-days", "0"},
                  false,
                  "--campaign-days"},
        ParseCase{{"--data", "d", "--new-campaign", "1", "--campaign-days", "3"}, true, ""},
        ParseCase{{"--data", "d", "--plan"}, true, ""}, ParseCase{{"--help"}, true, ""},
        ParseCase{{"--data", "d", "--map-steps", "5"}, false, "--campaign"},
        ParseCase{{"--data", "d", "--campaign", "--map-steps", "0"}, false, "--map-steps"},
        ParseCase{{"--data", "d", "--campaign", "--map-steps"}, false, "--map-steps"},
        ParseCase{{"--data", "d", "--campaign", "--map-steps", "5"}, true, ""}));

TEST(SimOptionsTest, MapStepsFlyTheCampaignOnTheMap) {
  simtool::SimOptions o;
  std::string error;
  // Read before any parse, so this is the member's own initial value.
  EXPECT_EQ(o.mapSteps, 0);
  const char* args[] = {"--data", "t", "--campaign", "--map-steps=360"};
  ASSERT_TRUE(simtool::ParseSimOptions(4, args, o, error)) << error;
  EXPECT_TRUE(o.campaign);
  EXPECT_EQ(o.mapSteps, 360);
  EXPECT_NE(simtool::SimUsage("zarvenhold-sim").find("--map-steps N"), std::string::npos);
}

// None of the three command lines has --data, which the table shows to be required when no session
// option is given.
TEST(SimOptionsTest, SessionOptionsNeedNoDataTree) {
  const std::vector<const char*> host = {"--host", "0", "--net-timeout", "2000", "--ticks", "50"};
  simtool::SimOptions o;
  std::string error;
  ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(host.size()), host.data(), o, error))
      << error;
  // Port 0 is an accepted value, so it cannot also mean "not hosting"; the joining case below
  // shows -1 in that role.
  EXPECT_EQ(o.hostPort, 0);
  EXPECT_EQ(o.netTimeout, 2000);
  EXPECT_EQ(o.ticks, 50);
  EXPECT_TRUE(o.joinAddress.empty());

  const std::vector<const char*> join = {"--join", "127.0.0.1:4711", "--vanish-after", "10"};
  // A new object, so the -1 and the zeros checked below are defaults and not leftovers of the host
  // case.
  simtool::SimOptions j;
  ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(join.size()), join.data(), j, error))
      << error;
  EXPECT_EQ(j.hostPort, -1);
  EXPECT_EQ(j.joinAddress, "127.0.0.1");
  EXPECT_EQ(j.joinPort, 4711);
  EXPECT_EQ(j.vanishAfter, 10);
  EXPECT_EQ(j.netTimeout, 0);
  EXPECT_EQ(j.netCutSeconds, 0) << "no cut unless asked";

  const std::vector<const char*> cut = {"--join", "127.0.0.1:4711", "--net-cut", "200:6"};
  simtool::SimOptions c;
  ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(cut.size()), cut.data(), c, error))
      << error;
  // In 200:6 the part before the colon is the frame and the part after it the seconds.
  EXPECT_EQ(c.netCutFrame, 200);
  EXPECT_EQ(c.netCutSeconds, 6);
}

TEST(SimOptionsTest, ScreenshotTakesAFileAndATickAndShowsTheChaseView) {
  // The picture is asked for at tick 10 of a 10-tick run, the last tick allowed; the table refuses
  // 11 for the same run. --at comes before --screenshot here, so the pair must be checked once all
  // arguments are read.
  const std::vector<const char*> args = {"--data", "d",  "--ticks",      "10",
                                         "--at",   "10", "--screenshot", "shot.png"};
  simtool::SimOptions o;
  std::string error;
  ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(args.size()), args.data(), o, error))
      << error;
  EXPECT_EQ(o.screenshot, "shot.png");
  EXPECT_EQ(o.screenshotAt, 10);
  EXPECT_EQ(o.viewMode, 8);  // chase
  // A view named on the command line stands, before or after the screenshot.
  const std::vector<const char*> named = {"--data", "d", "--view", "track", "--screenshot=s.png",
                                          "--at=0"};
  ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(named.size()), named.data(), o, error))
      << error;
  EXPECT_EQ(o.viewMode, 3);
  EXPECT_EQ(o.screenshotAt, 0);
  // Without a screenshot nothing changes: the cockpit, no file.
  const std::vector<const char*> plain = {"--data", "d"};
  // The same object still holds view 3, s.png and tick 0 from the parse above, so the checks below
  // pass only if the parser resets what the command line leaves out.
  ASSERT_TRUE(simtool::ParseSimOptions(2, plain.data(), o, error)) << error;
  EXPECT_EQ(o.viewMode, 1);
  EXPECT_TRUE(o.screenshot.empty());
  // Tick 0 is a valid moment for a picture, as the parse before shows, so "none" has to be -1.
  EXPECT_EQ(o.screenshotAt, -1);
}

TEST(SimOptionsTest, AudioTakesAFileAndHearsFromTheChaseView) {
  const std::vector<const char*> args = {"--data", "d", "--audio", "battle.wav"};
  simtool::SimOptions o;
  std::string error;
  ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(args.size()), args.data(), o, error))
      << error;
  EXPECT_EQ(o.audio, "battle.wav");
  // No --view was given: asking for sound moves the view from the default 1 to 8.
  EXPECT_EQ(o.viewMode, 8);  // chase
  // Here --view follows --audio, and the named view must win over the one that --audio brings.
  const std::vector<const char*> named = {"--data", "d", "--audio=b.wav", "--view", "track"};
  ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(named.size()), named.data(), o, error))
      << error;
  EXPECT_EQ(o.audio, "b.wav");
  EXPECT_EQ(o.viewMode, 3);
}

TEST(SimOptionsTest, ViewNamesTheModeOfThePlayersCamera) {
  // The numbers are the mode values themselves, with gaps, not positions in this list.
  const struct {
    const char* name;
    long mode;
  } views[] = {{"padlock", 0},   {"cockpit", 1}, {"track", 3},
               {"satellite", 5}, {"chase", 8},   {"nocockpit", 9}};
  for (const auto& v : views) {
    // Declared outside the inner loop because the second argument list keeps a pointer into this
    // string, which must outlive the parse.
    const std::string joined = std::string("--view=") + v.name;
    // Each name is tried in both spellings, as two arguments and joined by an equals sign.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"--data", "d", "--view", v.name},
          std::vector<const char*>{"--data", "d", joined.c_str()}}) {
      // Fresh for each spelling, so a mode set by the previous pass cannot satisfy the check.
      simtool::SimOptions o;
      std::string error;
      ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(args.size()), args.data(), o, error))
          << error;
      EXPECT_EQ(o.viewMode, v.mode) << v.name;
    }
  }
  simtool::SimOptions defaults;
  EXPECT_EQ(defaults.viewMode, 1);
}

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
  EXPECT_FALSE(o.byHand);
  EXPECT_FALSE(o.seed.has_value());
  // Nine elements, the count passed below: an option joined to its value by "=" is one element, a
  // separate value is another. Both spellings are mixed on purpose in one line.
  const char* all[] = {"--data=t2", "--mission", "2",          "--ticks=50", "--report-every",
                       "0",         "--events",  "--realtime", "--by-hand"};
  ASSERT_TRUE(simtool::ParseSimOptions(9, all, o, error)) << error;
  EXPECT_EQ(o.dataDir, "t2");
  EXPECT_EQ(o.mission, 2);
  EXPECT_EQ(o.ticks, 50);
  // Zero is accepted here, unlike for --mission, where the table refuses it.
  EXPECT_EQ(o.reportEvery, 0);
  EXPECT_TRUE(o.events);
  EXPECT_TRUE(o.realtime);
  EXPECT_TRUE(o.byHand);
  // --by-hand alone leaves the realistic model off; it has to be asked for as well.
  EXPECT_FALSE(o.realistic);
  EXPECT_TRUE(o.downs.empty());
  const char* realistic[] = {"--data", "t", "--by-hand", "--realistic"};
  ASSERT_TRUE(simtool::ParseSimOptions(4, realistic, o, error)) << error;
  EXPECT_TRUE(o.realistic);
  // The option chooses the model of the aircraft flown by hand: alone it is a usage error.
  simtool::SimOptions alone;
  const char* withoutHand[] = {"--data", "t", "--realistic"};
  EXPECT_FALSE(simtool::ParseSimOptions(3, withoutHand, alone, error));
  // The message must name the option that is missing, not just the one that was given.
  EXPECT_NE(error.find("--by-hand"), std::string::npos) << error;
}

// The rows cover both ends of the range, 0 and 4294967295, and a repeated option: with 3 and then
// 9 given, 9 stands even though --mission lies between them.
TEST(SimOptionsTest, SeedTakesAny32BitNumberAndTheLastOneGiven) {
  struct Case {
    std::vector<const char*> args;
    uint32_t seed;
  };
  const Case cases[] = {
      {{"--data", "t", "--seed", "0"}, 0u},
      {{"--data", "t", "--seed=17"}, 17u},
      {{"--data", "t", "--seed", "4294967295"}, 4294967295u},
      {{"--data", "t", "--seed", "3", "--mission", "3", "--seed", "9"}, 9u},
  };
  for (const Case& c : cases) {
    simtool::SimOptions o;
    std::string error;
    ASSERT_TRUE(simtool::ParseSimOptions(static_cast<int>(c.args.size()), c.args.data(), o, error))
        << error;
    // Seed 0 is a real choice, so presence is asked of the optional and not read from the value.
    // The ASSERT also stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(o.seed.has_value());
    EXPECT_EQ(*o.seed, c.seed);
  }
  EXPECT_NE(simtool::SimUsage("zarvenhold-sim").find("--seed N"), std::string::npos);
}

// The ticks 200, 1 and 9 are out of order on purpose: the requests must come back as typed, not
// sorted by tick. 0x1302 is 4866, so the first two uids differ by one.
TEST(SimOptionsTest, DownRequestsKeepTheirOrderInEitherBase) {
  simtool::SimOptions o;
  std::string error;
  const char* args[] = {"--data", "t", "--down", "4865:200", "--down=0x1302:1", "--down", "1:9"};
  ASSERT_TRUE(simtool::ParseSimOptions(7, args, o, error)) << error;
  // Must be an ASSERT, since the lines below index three elements.
  ASSERT_EQ(o.downs.size(), 3u);
  EXPECT_EQ(o.downs[0].uid, 4865u);
  EXPECT_EQ(o.downs[0].tick, 200);
  EXPECT_EQ(o.downs[1].uid, 0x1302u);
  EXPECT_EQ(o.downs[1].tick, 1);
  EXPECT_EQ(o.downs[2].uid, 1u);
  EXPECT_EQ(o.downs[2].tick, 9);
}

}  // namespace
