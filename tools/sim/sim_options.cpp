/*
 * Turns the command line into a SimOptions record and holds the usage text that describes it. One
 * pass over the arguments checks each value by itself and stores it; the rules between options are
 * checked only after that pass, so the order in which options are given does not matter to them.
 * The first failure ends the parse with a message for the user. Since several fields use a
 * negative number, zero or an empty string for "not given", the later checks read those values as
 * flags.
 */
#include "sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace simtool {
namespace {

// The chase view's mode.
constexpr long kChaseView = 8;

// A seed is any 32-bit unsigned number.
constexpr long kMaxSeed = 4294967295L;

// A whole decimal number from min to max.
bool ParseNumber(const char* text, long min, long max, long& out) {
  // A missing value arrives here as null, so callers can hand over what they took from the command
  // line unchecked. On failure out keeps the value it had.
  if (text == nullptr || *text == '\0') return false;
  // strtol sets errno when a number overflows but does not clear it on success, so an old error
  // would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The end pointer must have moved and must stand on the closing zero: "12x" stops at the x and
  // is refused, and so is text without digits. Both limits are themselves allowed.
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// UID:TICK: a UID that can name an item (1 to 0x3ffe, decimal or 0x-hexadecimal) and a tick.
bool ParseDown(const char* text, DownRequest& out) {
  // Takes "0x1f:200" as UID 31 and tick 200. The split is at the first colon, so in "5:6:7" the
  // tick text is "6:7", which ParseNumber refuses. The request is filled in only when both halves
  // are good.
  if (text == nullptr) return false;
  const std::string s = text;
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  const std::string uidText = s.substr(0, colon);
  long uid = 0;
  if (uidText.rfind("0x", 0) == 0 || uidText.rfind("0X", 0) == 0) {
    // The digits are checked by hand because strtol is called here without an end pointer and
    // could not report leftovers. At most four digits are let through, so the value is no more
    // than 0xffff before the range check; "0x3fff" passes the digit check and is then refused by
    // the range.
    const std::string digits = uidText.substr(2);
    if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
        digits.size() > 4) {
      return false;
    }
    uid = std::strtol(digits.c_str(), nullptr, 16);
    if (uid < 1 || uid > 0x3ffe) return false;
  } else if (!ParseNumber(uidText.c_str(), 1, 0x3ffe, uid)) {
    return false;
  }
  long tick = 0;
  // The colon's place in the copy is also its place in the original text, so the tick is read from
  // there up to its end.
  if (!ParseNumber(text + colon + 1, 1, 100000000, tick)) return false;
  out.uid = static_cast<unsigned>(uid);
  out.tick = tick;
  return true;
}

}  // namespace

// The loop starts at argv[0], so the caller passes the arguments without the program's name, which
// would be refused as an unknown argument. When false is returned, out may hold the options read
// before the failure. A plain option given twice keeps its last value, while --down adds to a
// list.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& out, std::string& error) {
  // Starting from the defaults keeps values of an earlier parse, such as its list of downs, out of
  // this one.
  out = SimOptions{};
  bool missionGiven = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string name = arg;
    const char* value = nullptr;
    // An argument such as "--ticks=500" is split at its first equals sign, so "--data=a=b" gives
    // the value "a=b". The value points into argv itself and not into the local copy, which goes
    // away with each turn of the loop.
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = argv[i] + eq + 1;
    }
    // Gives the value after the equals sign, or else the next argument, whatever that looks like.
    // In the second case it moves i forward, so a branch must call it only once, or it would
    // swallow a further argument. Null means that the command line ended.
    auto takeValue = [&]() -> const char* {
      if (value != nullptr) return value;
      return i + 1 < argc ? argv[++i] : nullptr;
    };
    if (name == "--help") {
      out.help = true;
    } else if (name == "--events" && value == nullptr) {
      out.events = true;
    } else if (name == "--view") {
      const char* v = takeValue();
      static constexpr struct {
        const char* name;
        long mode;
      } kViews[] = {{"padlock", 0},   {"cockpit", 1}, {"track", 3},
                    {"satellite", 5}, {"chase", 8},   {"nocockpit", 9}};
      // A missing value and an unknown name both leave this false; only the unknown name is quoted
      // in the message.
      bool known = false;
      for (const auto& view : kViews) {
        if (v != nullptr && std::strcmp(v, view.name) == 0) {
          out.viewMode = view.mode;
          // Kept apart from the mode, because a user who names the default view must still be told
          // from one who names none when the picture or the sound chooses its view below.
          out.viewGiven = true;
          known = true;
        }
      }
      if (!known) {
        error = std::string("--view takes cockpit, padlock, track, satellite, chase or nocockpit") +
                (v != nullptr ? std::string(", not '") + v + "'" : std::string());
        return false;
      }
    } else if (name == "--realtime" && value == nullptr) {
      out.realtime = true;
    } else if (name == "--campaign" && value == nullptr) {
      out.campaign = true;
    } else if (name == "--plan" && value == nullptr) {
      out.plan = true;
    } else if (name == "--new-campaign") {
      long n = 0;
      // Campaign 0 is a real choice, so the checks after the loop take any number from 0 as given.
      if (!ParseNumber(takeValue(), 0, 4, n)) {
        error = "--new-campaign needs a campaign from 0 to 4";
        return false;
      }
      out.newCampaign = static_cast<int>(n);
    } else if (name == "--campaign-days") {
      long d = 0;
      if (!ParseNumber(takeValue(), 1, 100, d)) {
        error = "--campaign-days needs a number of days from 1 to 100";
        return false;
      }
      out.campaignDays = static_cast<int>(d);
    } else if (name == "--by-hand" && value == nullptr) {
      out.byHand = true;
    } else if (name == "--realistic" && value == nullptr) {
      out.realistic = true;
    } else if (name == "--down") {
      DownRequest down;
      if (!ParseDown(takeValue(), down)) {
        error =
            "--down needs UID:TICK (a UID from 1 to 16382, 0x for hexadecimal, and a tick "
            "from 1 to 100000000)";
        return false;
      }
      // Requests are kept in the order of the command line, and the same UID may appear more than
      // once.
      out.downs.push_back(down);
    } else if (name == "--seed") {
      long n = 0;
      if (!ParseNumber(takeValue(), 0, kMaxSeed, n)) {
        error = "--seed needs a number from 0 to " + std::to_string(kMaxSeed);
        return false;
      }
      // The cast loses nothing, since ParseNumber has kept the number within 32 bits.
      out.seed = static_cast<uint32_t>(n);
    } else if (name == "--screenshot") {
      const char* v = takeValue();
      if (v == nullptr || *v == '\0') {
        error = "--screenshot needs a file";
        return false;
      }
      out.screenshot = v;
    } else if (name == "--hide-player") {
      out.hidePlayer = true;
    } else if (name == "--record" || name == "--play") {
      // An empty name is refused because the checks after the loop, like the replay code, read an
      // empty string as "no recording" or "no playback".
      const char* v = takeValue();
      if (v == nullptr || *v == '\0') {
        error = name + " needs a file";
        return false;
      }
      (name == "--record" ? out.replay.record : out.replay.play) = v;
    } else if (name == "--from") {
      const char* v = takeValue();
      char* end = nullptr;
      // This branch calls strtol itself. A number too large for a long comes back as the largest
      // long, which the upper limit then refuses, so errno need not be looked at.
      const long n = v != nullptr ? std::strtol(v, &end, 10) : 0;
      if (v == nullptr || end == v || *end != '\0' || n < 1 || n > 100000000) {
        error = "--from needs a tick from 1";
        return false;
      }
      out.replay.from = n;
    } else if (name == "--audio") {
      const char* v = takeValue();
      if (v == nullptr || *v == '\0') {
        error = "--audio needs a file";
        return false;
      }
      out.audio = v;
    } else if (name == "--at") {
      long n = 0;
      // Tick 0 is allowed here, unlike for --snapshot-at: it asks for the picture before the first
      // move cycle.
      if (!ParseNumber(takeValue(), 0, 100000000, n)) {
        error = "--at needs a tick from 0 to 100000000";
        return false;
      }
      out.screenshotAt = n;
    } else if (name == "--snapshot-at") {
      long n = 0;
      if (!ParseNumber(takeValue(), 1, 100000000, n)) {
        error = "--snapshot-at needs a tick from 1 to 100000000";
        return false;
      }
      out.snapshotAt = n;
    } else if (name == "--data") {
      const char* v = takeValue();
      if (v == nullptr || *v == '\0') {
        error = "--data needs a folder";
        return false;
      }
      out.dataDir = v;
    } else if (name == "--host" || name == "--vanish-after" || name == "--net-timeout") {
      const char* v = takeValue();
      long n = 0;
      // The three options share one parse and differ only in their limits. Port 0 is accepted and
      // asks for a free port, and --vanish-after may be 0 as well, while a time-out must be at
      // least 100 ms.
      const long max = name == "--host" ? 65534 : 100000000;
      const long min = name == "--net-timeout" ? 100 : 0;
      if (!ParseNumber(v, min, max, n)) {
        error = name + " needs a number from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
      }
      if (name == "--host") {
        out.hostPort = n;
      } else if (name == "--vanish-after") {
        out.vanishAfter = n;
      } else {
        out.netTimeout = n;
      }
    } else if (name == "--game-type") {
      const char* v = takeValue();
      long n = 0;
      if (!ParseNumber(v, 1, 2, n)) {
        error = "--game-type needs 1 or 2";
        return false;
      }
      out.gameType = n;
    } else if (name == "--players" || name == "--tick-ms" || name == "--net-loss") {
      const char* v = takeValue();
      long n = 0;
      // Limits by option: 2 to 8 players, 1 to 1000 ms for a move cycle, 0 to 100 per cent for the
      // loss.
      const long min = name == "--players" ? 2 : (name == "--tick-ms" ? 1 : 0);
      const long max = name == "--players" ? 8 : (name == "--tick-ms" ? 1000 : 100);
      if (!ParseNumber(v, min, max, n)) {
        error = name + " needs a number from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
      }
      if (name == "--players") {
        out.players = n;
      } else if (name == "--tick-ms") {
        out.tickMs = n;
      } else {
        // The loss is given in per cent but kept as a fraction: 25 becomes 0.25.
        out.netLoss = static_cast<double>(n) / 100.0;
      }
    } else if (name == "--net-delay") {
      const char* v = takeValue();
      // A missing value becomes empty text, which ParseNumber refuses below.
      const std::string text = v != nullptr ? v : "";
      const size_t colon = text.find(':');
      long delay = 0;
      long jitter = 0;
      // Without a colon the position is npos, and substr then gives the whole text, so "80" is a
      // delay with a jitter of 0.
      const std::string first = text.substr(0, colon);
      // The delay has to be parsed first because it is the jitter's upper limit: "80:20" passes
      // and "20:80" fails. A colon with nothing after it fails too, as the jitter text is then
      // empty.
      if (!ParseNumber(first.c_str(), 0, 5000, delay) ||
          (colon != std::string::npos &&
           !ParseNumber(text.c_str() + colon + 1, 0, delay, jitter))) {
        error = "--net-delay needs MS or MS:JITTER (the jitter at most the delay)";
        return false;
      }
      out.netDelay = delay;
      out.netJitter = jitter;
    } else if (name == "--net-cut") {
      const char* v = takeValue();
      const std::string text = v != nullptr ? v : "";
      const size_t colon = text.find(':');
      long frame = 0;
      long seconds = 0;
      // The test for a missing colon must stay first. It ends the condition before colon + 1 is
      // used, which for npos would wrap round to 0 and read the whole text as seconds. "120:5"
      // gives frame 120 and 5 seconds.
      if (colon == std::string::npos ||
          !ParseNumber(text.substr(0, colon).c_str(), 1, 100000, frame) ||
          !ParseNumber(text.c_str() + colon + 1, 1, 60, seconds)) {
        error = "--net-cut needs FRAME:SECONDS (frame 1 to 100000, 1 to 60 seconds)";
        return false;
      }
      out.netCutFrame = frame;
      out.netCutSeconds = seconds;
    } else if (name == "--join") {
      const char* v = takeValue();
      const std::string text = v != nullptr ? v : "";
      // Searching from the end lets the address hold colons of its own: "::1:4000" gives the
      // address "::1" and port 4000. A colon at the very start would leave an empty address, which
      // the checks below read as no --join at all, so it is refused.
      const size_t colon = text.rfind(':');
      long n = 0;
      if (colon == std::string::npos || colon == 0 ||
          !ParseNumber(text.c_str() + colon + 1, 1, 65534, n)) {
        error = "--join needs ADDRESS:PORT";
        return false;
      }
      out.joinAddress = text.substr(0, colon);
      out.joinPort = n;
    } else if (name == "--map-steps") {
      long n = 0;
      // Zero is refused, since the check after the loop takes only a number above 0 as a sign that
      // the option was given.
      if (!ParseNumber(takeValue(), 1, 100000, n)) {
        error = "--map-steps needs a number from 1 to 100000";
        return false;
      }
      out.mapSteps = n;
    } else if (name == "--mission" || name == "--ticks" || name == "--report-every") {
      const char* v = takeValue();
      long n = 0;
      // Only --report-every may be 0, which leaves the digest to the end of the run.
      const long min = name == "--report-every" ? 0 : 1;
      const long max = name == "--mission" ? 65535 : 100000000;
      if (!ParseNumber(v, min, max, n)) {
        error = name + " needs a number from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
      }
      if (name == "--mission") {
        out.mission = static_cast<int>(n);
        // The mission number has a default, so it cannot show by itself whether the user chose
        // one. The campaign checks below need to know that.
        missionGiven = true;
      } else if (name == "--ticks") {
        out.ticks = n;
      } else {
        out.reportEvery = n;
      }
    } else {
      // The whole argument is quoted, with any "=value" part, because a switch that takes no value
      // also ends here when it is given one.
      error = "unknown argument '" + arg + "'";
      return false;
    }
  }
  // A host port of 0 counts as given, so only a negative one means that no session is hosted.
  // Joining is told by the address.
  const bool session = out.hostPort >= 0 || !out.joinAddress.empty();
  if (out.hostPort >= 0 && !out.joinAddress.empty()) {
    error = "--host and --join: one or the other";
    return false;
  }
  if (out.players > 0 && out.hostPort < 0) {
    error = "--players is for --host";
    return false;
  }
  // By now --host is known to be given, and a session alone may go without a data tree; flying a
  // battle may not.
  if (out.players > 0 && out.dataDir.empty()) {
    error = "--players needs --data DIR: the battle is flown";
    return false;
  }
  // Type 1 is the default, so only another type shows that the option was used.
  if (out.gameType != 1 && out.players == 0) {
    error = "--game-type is for --host with --players: joiners take the host's";
    return false;
  }
  // A count of 0 is a valid request, so the test is for a number that is not negative.
  if (out.vanishAfter >= 0 && out.joinAddress.empty()) {
    error = "--vanish-after is for --join";
    return false;
  }
  // Asking for help and opening a session both work without a data tree; other runs load one.
  if (!out.help && !session && out.dataDir.empty()) {
    error = "--data DIR is required";
    return false;
  }
  if (!out.replay.record.empty() && !out.replay.play.empty()) {
    error = "--record and --play: one or the other";
    return false;
  }
  if (out.replay.from > 0 && out.replay.play.empty()) {
    error = "--from skips into a playback: give --play FILE";
    return false;
  }
  // Compared only now, when a --ticks placed after --from has been read too. A skip to the last
  // tick itself is allowed.
  if (out.replay.from > out.ticks) {
    error = "--from lies past the run's ticks";
    return false;
  }
  if (out.realistic && !out.byHand) {
    error = "--realistic chooses the flight model of the aircraft flown --by-hand: give both";
    return false;
  }
  // The two sides differ exactly when one option is given without the other. With a file and no
  // tick the test is false against true, an error; with neither it is true against true and
  // passes. Tick 0 counts as given.
  if (out.screenshot.empty() != (out.screenshotAt < 0)) {
    error = "--screenshot FILE and --at TICK go together";
    return false;
  }
  if (out.hidePlayer && out.screenshot.empty()) {
    error = "--hide-player changes the picture of --screenshot: give both";
    return false;
  }
  if (out.snapshotAt > out.ticks) {
    error = "--snapshot-at " + std::to_string(out.snapshotAt) + " lies past the run's " +
            std::to_string(out.ticks) + " ticks";
    return false;
  }
  // A tick equal to the run's length is allowed: the picture is then drawn after the last move
  // cycle.
  if (!out.screenshot.empty() && out.screenshotAt > out.ticks) {
    error = "--at " + std::to_string(out.screenshotAt) + " lies past the run's " +
            std::to_string(out.ticks) + " ticks";
    return false;
  }
  // The picture shows the player's aircraft from behind unless the view is named.
  if ((!out.screenshot.empty() || !out.audio.empty()) && !out.viewGiven) {
    // This also holds for --audio, which hears the battle from the view. A view named by the user
    // is kept, even when it is the default one.
    out.viewMode = kChaseView;
  }
  // Campaign 0 has to count here, hence the test from 0 up. A mission conflicts only when the user
  // named one, not through its default.
  if (out.newCampaign >= 0 && (out.campaign || missionGiven)) {
    error = "--new-campaign starts a campaign: drop --campaign and --mission";
    return false;
  }
  if (out.campaignDays > 0 && out.newCampaign < 0) {
    error = "--campaign-days runs a new campaign: give --new-campaign N";
    return false;
  }
  // The plan makes its own campaign, so each option that would choose another one is turned away
  // instead of being ignored.
  if (out.plan && (out.campaign || missionGiven || out.newCampaign >= 0)) {
    error =
        "--plan plans on a new campaign of its own: drop --campaign, --mission and "
        "--new-campaign";
    return false;
  }
  // The steps on the map belong to --campaign alone; with --new-campaign they are refused as well,
  // since that option excludes --campaign above.
  if (out.mapSteps > 0 && !out.campaign) {
    error = "--map-steps flies the campaign's packages on the map: give --campaign too";
    return false;
  }
  if (out.campaign && missionGiven) {
    error = "--campaign flies the day's packages, not a quick mission: drop --mission";
    return false;
  }
  return true;
}

// The program name must not be null, as it is joined to a string. The defaults and ranges are
// written out by hand in this text and are not taken from the parser, so a limit changed in
// ParseSimOptions has to be changed here as well. Neighbouring literals are joined into one, so a
// line of the output ends only where a "\n" stands, not where a literal does.
std::string SimUsage(const char* program) {
  return std::string("Usage: ") + program +
         " --data DIR [--mission N | --campaign [--map-steps N] |\n"
         "       --new-campaign N [--campaign-days D] | --plan]\n"
         "       [--ticks N] [--report-every N] [--events]\n"
         "       [--record FILE | --play FILE [--from N]]\n"
         "       [--realtime] [--by-hand [--realistic]] [--down UID:TICK]... [--seed N]\n"
         "       [--view cockpit|padlock|track|satellite|chase|nocockpit]\n"
         "       [--screenshot FILE --at TICK [--hide-player]] [--audio FILE.wav]\n"
         "  --data DIR        the data tree (as zarvenhold-mkdata writes it)\n"
         "  --mission N       quick mission N of quick.dat, from 1 (default 1)\n"
         "  --campaign        fly the sample campaign's packages of the day from its Package.dat,\n"
         "                    then read the packages back with the flight's results\n"
         "  --map-steps N     with --campaign: fly the packages on the campaign map for N clock\n"
         "                    steps of 20 s instead of in 3D, then print the campaign's digest\n"
         "  --new-campaign N  start campaign N (0 to 4) from the tree's template and tables and\n"
         "                    print its first morning: date, sun, weather and strengths\n"
         "  --campaign-days D with --new-campaign: run D whole days on the campaign clock,\n"
         "                    both sides automatic; per day the packages flown, aircraft lost\n"
         "                    and damaged by side, the targets damaged and a digest by part\n"
         "  --plan            on new campaign 1, make a Level Bomb raid with Attached and "
         "Detached\n"
         "                    escorts and an RAF patrol, print their squads, formation words,\n"
         "                    raids and routes, and write, read and write again Package.dat\n"
         "  --ticks N         move cycles to run (default 1000)\n"
         "  --report-every N  print the world digest every N ticks (default 100; 0: at the end)\n"
         "  --snapshot-at N   after tick N write every item's snapshot records, read them back\n"
         "                    and write them again; print whether the two writes agree\n"
         "  --events          print one line per world event (and each cut of the player's view\n"
         "                    to an event camera: camera UID KIND 0), and each radio message\n"
         "                    queued with its expanded phrase codes: radio SCRIPT voice V: CODES\n"
         "                    A grouped squad expanded into its aircraft near the player and\n"
         "                    collapsed again when far: sag-expanded UID FIRST 0 and\n"
         "                    sag-collapsed UID 0 0\n"
         "  --record FILE     record the flight into FILE (a replay file)\n"
         "  --play FILE       play the replay FILE back instead of flying\n"
         "  --from N          with --play: start with a skip to tick N\n"
         "  --realtime        one move cycle every 40 ms instead of as fast as possible\n"
         "  --by-hand         the player's aircraft is flown by hand, the controls left alone: "
         "its\n"
         "                    flight model steps it every move cycle\n"
         "  --realistic       the \"Flight Model\" option \"Realistic\" (default \"Novice\")\n"
         "  --down UID:TICK   before move cycle TICK the aircraft UID (0x for hexadecimal) starts\n"
         "                    its death sequence; may be given more than once\n"
         "  --view MODE       the view mode of the camera kept on the player's aircraft (default\n"
         "                    cockpit): cockpit, padlock, track, satellite, chase or nocockpit\n"
         "  --screenshot FILE draw the frame after move cycle TICK of --at TICK (0: before the\n"
         "                    first) on a headless 640 x 480 device, in the view's mode (chase\n"
         "                    unless --view names one), with info line 1 shown, and write it\n"
         "                    to FILE as a PNG\n"
         "  --hide-player     draw that picture without the player's aircraft\n"
         "  --audio FILE.wav  hear the battle from the view (chase unless --view names one): 40 "
         "ms\n"
         "                    of 44100 Hz 16-bit stereo after each move cycle, written to FILE;\n"
         "                    with --events each utterance the radio starts is told:\n"
         "                    radio said TICK script S voice V length BYTES\n"
         "  --seed N          start the shared random generator from a state made from N (0 to\n"
         "                    4294967295): the same N gives the same run; without it the run\n"
         "                    starts from the generator's built-in state, the same every time\n"
         "  --host PORT       host a multiplayer session on 127.0.0.1:PORT (0: a free port) and\n"
         "                    print the players it sees; ends when its guests are gone, or after\n"
         "                    --ticks move cycles of 40 ms\n"
         "  --join ADDR:PORT  join the first session found there and print the players it sees;\n"
         "                    leaves after 25 move cycles\n"
         "  --vanish-after N  with --join: quit after N move cycles without leaving\n"
         "  --players N       with --host and --data: start the battle when N players have\n"
         "                    joined; a joiner given --data flies it; --ticks frames, one\n"
         "                    \"net\" line each\n"
         "  --game-type N     with --players: 1 (default) or 2, which also sends the campaign\n"
         "                    record and the AI's positions\n"
         "  --tick-ms MS      a move cycle every MS milliseconds in a battle (40)\n"
         "  --net-loss P      drop P per cent of the session's datagrams (tests)\n"
         "  --net-delay MS[:J]  delay the session's sends by MS +- J milliseconds (tests)\n"
         "  --net-cut F:S     cut this machine's sends for S seconds at frame F (tests)\n"
         "  --net-timeout MS  the session's time-out (default the provider's 20000)\n"
         "                    The session password is read from ZV_SESSION_PASSWORD.\n"
         "Each sighting, engagement, kill and break-off of the fight is told on a line of its\n"
         "own: \"tick N combat ...\". Before the final digest the fight is summed up, a line\n"
         "per side and one for the fight:\n"
         "  side NAME aircraft N bursts N hits N lost N bailed-out N\n"
         "  fight FIRST LAST\n"
         "bursts are runs of gun fire events (a pause of more than a second starts a new one), "
         "hits\n"
         "those of the side's rounds on the other side's aircraft, lost the aircraft whose loss\n"
         "was booked (kill); FIRST is the tick of the first sighting and LAST that of the last\n"
         "loss, \"-\" when there was none.\n";
}

}  // namespace simtool
