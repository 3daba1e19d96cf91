/*
 * Collects shape and texture numbers in two fixed-size lists and appends them as text to a preload
 * file that already exists. WritePreloadAdditions first settles a pending buoy mission, through
 * the question hook and a message box, and then writes the lists. The start directory, mission
 * indices and hooks are file-level state, used as they stand at that moment. Writing leaves the
 * lists filled, so a second call without ClearPreloadLists appends the same entries again.
 */
#include "core/preload.h"

#include <cstdio>
#include <ctime>

#include "core/math_lib.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"

PreloadList PreloadShapeList;
PreloadList PreloadTextureList;
BuoyMissionState BuoyMission;

const char kBuoyQuestionPrompt[] = "Which buoy was occupied (leave empty for 'none')?";

namespace {

std::string g_startDirectory;
int g_missionFirst = -1;
int g_missionSecond = -1;
PreloadHooks g_preloadHooks;

constexpr int kBuoyTitle = 61219;

struct StringEntry {
  int entry;
  const char* text;
};

const StringEntry kBuoyTexts[] = {
    {61218, "Continued failure will result in reassignment! You reported the wrong buoy!"},
    {61219, "Buoy Mission result"},
    {61220,
     "You will never know for sure whether you were right, but guess you would have been "
     "reprimanded over a failure"},
    {61221, "Indeed no buoy was occupied. Boring"},
    {61222,
     "The pilot you rescued is the son of a senior Luftwaffe commander! You are promoted, and "
     "tonight there is a big party!"},
    {61223, "The He 111 crew you saved has sent you a box of wine!"},
    {61224, "The crew was saved! Well done!"},
    {61225,
     "Two weeks later an exhausted and dehydrated He 111 crew is found in one of the buoys. A "
     "courtmartial finds you guilty!"},
    {61226, "A recheck of all buoys by boat finds nothing! You are demoted."},
    {61227,
     "The ship that was send finds nothing. The cost for it's fuel is deducted from your pay."},
    {61228,
     "A buoy was occupied, but you reported the wrong one! Your CO chews you out, asking whether "
     "you can count. However, in view of the rescued crew, nothing else happesn to you."},
};

std::string StartDirectory() {
  // Trailing separators are stripped because the names added to this path begin with one; at least
  // one character is kept, so "/" stays as it is.
  std::string dir = g_startDirectory.empty() ? platform::os::DataRoot() : g_startDirectory;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

void ShowBuoyResult() {
  const int answer = g_preloadHooks.buoyQuestion(kBuoyQuestionPrompt);
  // No answer means no message and no random draw; the caller still ends the mission.
  if (answer <= -2) return;
  const UWord r = Math_Lib.Rnd();
  const int entry = BuoyResultEntry(answer, BuoyMission.occupiedBuoy, r);
  platform::ui::ShowMessageBox(BuoyResultText(entry), BuoyResultText(kBuoyTitle),
                               platform::ui::MessageButtons::kOk);
}

}  // namespace

bool AppendPreloadEntry(PreloadList& list, SLong number, const std::string& name) {
  // Duplicates are not looked for: a number recorded twice takes two slots.
  if (list.count < 0 || list.count >= kPreloadListMax) return false;
  list.entries[list.count].number = number;
  list.entries[list.count].name = name;
  ++list.count;
  return true;
}

void SetPreloadStartDirectory(const std::string& path) {
  g_startDirectory = path;
}

void SetPreloadMission(int first, int second) {
  g_missionFirst = first;
  g_missionSecond = second;
}

void SetPreloadHooks(const PreloadHooks& hooks) {
  g_preloadHooks = hooks;
}

const PreloadHooks& GetPreloadHooks() {
  return g_preloadHooks;
}

std::string PreloadFileName() {
  char name[64];
  // Both indices must be set for a mission file: 3 and 1 give "\preload\3_1.txt", while a single
  // -1 selects the campaign file.
  if (g_missionFirst >= 0 && g_missionSecond >= 0) {
    std::snprintf(name, sizeof name, "\\preload\\%d_%d.txt", g_missionFirst, g_missionSecond);
  } else {
    std::snprintf(name, sizeof name, "\\preload\\campaign.txt");
  }
  const std::string path = platform::os::ResolveDataPath(StartDirectory() + name);
  return platform::os::FileReadable(path) ? path : std::string();
}

int BuoyResultEntry(int answer, int occupied, UWord r) {
  if (answer == -1) {
    // Of the 65536 values of a 16-bit word, 43686 and up are about a third, so 61221 is the
    // likelier text. A buoy not chosen yet (-2) counts as none here.
    if (occupied < 0) return r >= 43686 ? 61220 : 61221;
    return 61225;
  }
  // Occupied buoys count from 0 and answers from 1, so occupied 2 matches answer 3.
  if (occupied >= 0 && answer == occupied + 1) {
    // The limits split the 16-bit range into about 10%, 23% and 67%.
    if (r < 6553) return 61222;
    if (r < 21843) return 61223;
    return 61224;
  }
  // Only a buoy known to be empty (-1) makes the named one a false alarm; before the world has
  // chosen one (-2) the answer counts as another buoy than the occupied one.
  if (occupied == -1) return r < 16384 ? 61226 : 61227;
  return r < 43686 ? 61228 : 61218;
}

const char* BuoyResultText(int entry) {
  for (const StringEntry& e : kBuoyTexts) {
    if (e.entry == entry) return e.text;
  }
  return "";
}

void WritePreloadAdditions() {
  // The buoy state is settled before the early returns below, so it is reset even when there is
  // nothing to write or no file.
  if (BuoyMission.buoyMission) ShowBuoyResult();
  BuoyMission.buoyMission = false;
  BuoyMission.chooseNewBuoy = true;

  if (PreloadShapeList.count == 0 && PreloadTextureList.count == 0) return;
  const std::string path = PreloadFileName();
  if (path.empty()) return;  // only files that exist grow
  // Append mode keeps the earlier contents; it would also create a missing file, which the
  // empty-path check above prevents.
  FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The date is in UTC; tm_mon counts from 0 and tm_year from 1900, hence the additions.
  std::fprintf(f, "\n\n#The following line(s) were added %ld.%ld.%ld :\n",
               static_cast<long>(utc.tm_mday), static_cast<long>(utc.tm_mon + 1),
               static_cast<long>(utc.tm_year + 1900));
  // Each entry becomes a "#" line with its name and a line with its number, so shape 12 gives
  // "ADD_BIN=12".
  for (int i = 0; i < PreloadShapeList.count && i < kPreloadListMax; ++i) {
    std::fprintf(f, "# %s: \n", PreloadShapeList.entries[i].name.c_str());
    std::fprintf(f, "ADD_BIN=%ld\n", static_cast<long>(PreloadShapeList.entries[i].number));
  }
  for (int i = 0; i < PreloadTextureList.count && i < kPreloadListMax; ++i) {
    std::fprintf(f, "# %s: \n", PreloadTextureList.entries[i].name.c_str());
    std::fprintf(f, "ADD_X8=%ld\n", static_cast<long>(PreloadTextureList.entries[i].number));
  }
  std::fclose(f);
}

void ClearPreloadLists() {
  // Only the counts are reset; old names stay in the slots until new entries overwrite them.
  PreloadShapeList.count = 0;
  PreloadTextureList.count = 0;
}

void preload::ResetForTests() {
  ClearPreloadLists();
  BuoyMission = BuoyMissionState();
  g_startDirectory.clear();
  g_missionFirst = g_missionSecond = -1;
  g_preloadHooks = PreloadHooks{};
}
