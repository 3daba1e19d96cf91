#pragma once
// Preload lists: the shape and texture files first opened during a flight are recorded and,
// after the flight, appended to the mission's (or the campaign's) preload file, which the next
// 3D session reads to load them before the flight starts. The end-of-flight hook also tells the
// result of a buoy rescue mission.

#include <string>

#include "core/types.h"

constexpr int kPreloadListMax = 512;

struct PreloadEntry {
  SLong number = 0;
  std::string name;  // the file's base name
};

struct PreloadList {
  int count = 0;
  PreloadEntry entries[kPreloadListMax];
};

// Shape numbers of opened .bin files and image numbers of opened .x8 textures.
extern PreloadList PreloadShapeList;
extern PreloadList PreloadTextureList;

// Appends unless the list is full; returns whether it did.
bool AppendPreloadEntry(PreloadList& list, SLong number, const std::string& name);

// State of a buoy rescue mission, shared with the 3D frame drawer.
struct BuoyMissionState {
  bool buoyMission = false;  // the current mission is a buoy rescue
  int occupiedBuoy = -2;     // 0 and up; -1 none occupied; -2 not chosen yet
  bool chooseNewBuoy = false;
};
extern BuoyMissionState BuoyMission;

// The folder that was current at start-up, which holds the folder "preload". Until set, the data
// root.
void SetPreloadStartDirectory(const std::string& path);
// The selected single mission's two indices; -1 for none (a campaign flight).
void SetPreloadMission(int first, int second);

// What the end-of-flight hook asks of the user interface.
struct PreloadHooks {
  // Asks which buoy was occupied: a buoy counted from 1, -1 for none, -2 when the player gave
  // no answer (also the answer without a user interface).
  int (*buoyQuestion)(const char* prompt) = [](const char*) { return -2; };
};
void SetPreloadHooks(const PreloadHooks& hooks);
const PreloadHooks& GetPreloadHooks();

// The preload file's path when that file exists, else an empty string.
std::string PreloadFileName();
// The end-of-flight hook.
void WritePreloadAdditions();
void ClearPreloadLists();

// The string-table entry of the buoy result for an answer (above -2), the occupied buoy and a
// random draw.
int BuoyResultEntry(int answer, int occupied, UWord r);
const char* BuoyResultText(int entry);
extern const char kBuoyQuestionPrompt[];

namespace preload {
// Back to the state at start-up (tests).
void ResetForTests();
}  // namespace preload
