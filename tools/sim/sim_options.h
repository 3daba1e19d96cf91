#pragma once
// The command line of the headless battle runner:
//   zarvenhold-sim --data DIR [--mission N | --campaign [--map-steps N] |
//                  --new-campaign N [--campaign-days D] | --plan]
//                  [--ticks N] [--report-every N] [--events]
//                  [--realtime] [--by-hand [--realistic]] [--down UID:TICK]... [--seed N]
//                  [--view cockpit|padlock|track|satellite|chase|nocockpit]
//                  [--screenshot FILE --at TICK [--hide-player]] [--audio FILE.wav]
//   zarvenhold-sim --host PORT | --join ADDRESS:PORT [--vanish-after N] [--net-timeout MS]
//                  [--ticks N] [--data DIR [--mission N] [--players N] [--tick-ms MS]
//                  [--net-loss PERCENT] [--net-delay MS[:JITTER]] [--net-cut FRAME:SECONDS]]

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay_run.h"

class Inst3d;
class World;

namespace simtool {

// Exit status of a usage error or of a mission the tree lacks.
constexpr int kUsageExit = 2;

// An aircraft sent into its death sequence before a move cycle.
struct DownRequest {
  unsigned uid = 0;  // the aircraft's UID (decimal, or hexadecimal after 0x)
  long tick = 0;     // before this move cycle, from 1
};

struct SimOptions {
  std::string dataDir;
  int mission = 1;         // numbered from 1 in the order of "quick.dat"
  long ticks = 1000;       // move cycles to run
  long reportEvery = 100;  // ticks between digests; 0 only at the end
  bool events = false;     // one line per world event
  bool realtime = false;   // a move cycle every 40 ms instead of as fast as possible
  bool campaign = false;   // the sample campaign's packages instead of a quick mission
  // With campaign: the day's packages flown on the campaign map for this many 20-second clock
  // steps instead of in 3D (0: in 3D).
  long mapSteps = 0;
  // A new campaign from start template 0..4: its first morning printed, no flight (-1: none).
  int newCampaign = -1;
  // With a new campaign: whole days run on the campaign clock, both sides automatic (0: none).
  int campaignDays = 0;
  // Not on the command line: the campaign days with every Gruppe at full strength (the
  // benchmark's busiest day); their clock ticks' seconds go to tickSeconds.
  bool campaignFullStrength = false;
  // Packages planned on a new campaign, printed and their file written and read back.
  bool plan = false;
  bool byHand = false;     // the player's aircraft flown by hand (stick centred) by its model
  bool realistic = false;  // the "Flight Model" option "Realistic" instead of "Novice"
  bool help = false;
  // The view mode of the view point kept on the player's aircraft (1, the cockpit, by default).
  long viewMode = 1;
  bool viewGiven = false;  // --view named the mode
  // With a file: the frame after move cycle screenshotAt (0: before the first) is drawn on a
  // headless 640 x 480 device in the view's mode (chase unless --view says otherwise) and
  // written there as a PNG.
  std::string screenshot;
  long screenshotAt = -1;
  // The picture is drawn without the player's aircraft (the same frame otherwise).
  bool hidePlayer = false;
  // With a file: the battle heard from the view, 40 ms of 44100 Hz 16-bit stereo after each
  // move cycle, written as a WAVE file.
  std::string audio;
  // --record FILE, --play FILE, --from N.
  ReplayRunOptions replay;
  std::vector<DownRequest> downs;  // in the order given
  // After this move cycle (0: never) every item's snapshot records are written, read back and
  // written again, and the agreement printed.
  long snapshotAt = 0;
  // A multiplayer session instead of a battle (no data tree needed): hosted on this port (0: a
  // free one; -1: none), or joined at joinAddress:joinPort; the joiner quits without leaving
  // after vanishAfter move cycles (-1: it leaves properly); netTimeout is the session's T in ms
  // (0: the provider's). The session password comes from ZV_SESSION_PASSWORD only.
  long hostPort = -1;
  std::string joinAddress;
  long joinPort = 0;
  long vanishAfter = -1;
  long netTimeout = 0;
  // A battle of several processes: the host (--players N, N >= 2) starts when N players have
  // joined; a joiner given --data flies it too. One "net" line per frame of the exchange, at a
  // move cycle every tickMs milliseconds; the session's traffic may be impaired for tests:
  // netLoss a share (0..1) of datagrams dropped, sends delayed by netDelay +- netJitter ms.
  long players = 0;
  // The session's game type in such a battle (1 or 2); a joiner takes the host's.
  long gameType = 1;
  long tickMs = 40;
  double netLoss = 0.0;
  long netDelay = 0;
  long netJitter = 0;
  // This machine's sends cut for netCutSeconds once the exchange has flown netCutFrame frames
  // (0 seconds: never), as by a pulled cable: the resynchronisation's test.
  long netCutFrame = 0;
  long netCutSeconds = 0;
  // Not on the command line: the player's place (0 the runner's, 1 the last aircraft of the first
  // flight of the mission's player side, 2 the one before it).
  int playerPlace = 0;
  // Not on the command line: run in place of each move cycle; false ends the run.
  bool (*tickStep)(Inst3d& instance) = nullptr;
  // The shared random generator's start state is made from this number; without it the run
  // starts from the generator's built-in table, as the game does.
  std::optional<uint32_t> seed;
  // Not on the command line: when set, the run appends the seconds each move cycle took (the
  // benchmark of the battle reads them).
  std::vector<double>* tickSeconds = nullptr;
  // Not on the command line: with a screenshot, the frame of its tick is drawn this many times
  // more and the seconds of each (drawn and read back) appended here (the frame's benchmark).
  std::vector<double>* frameSeconds = nullptr;
  int frameRepeats = 0;
  // Not on the command line: the picture's size (the frame's benchmark also draws 1024 x 768).
  int pictureWidth = 640;
  int pictureHeight = 480;
  // Not on the command line: run after each move cycle with the instance's world (the frame
  // benchmark gives every aircraft a smoke trail with it).
  void (*afterTick)(World& world) = nullptr;
};

// Parses the arguments (after the program name). False with the reason in error on a usage
// error.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& out, std::string& error);

// The usage text.
std::string SimUsage(const char* program);

}  // namespace simtool
