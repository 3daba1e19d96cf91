#pragma once
// What the battlefield side of the campaign tells the rest of the campaign model: the squadron
// diary, the war statistics and the campaign's bookkeeping of squads and packages. Until the
// campaign model's own forms exist, each call is recorded here (in order), so that callers and
// tests can see what was asked.

#include <vector>

#include "core/types.h"

class PackageList;

struct CampaignCall {
  enum Kind {
    UPDATE_SQUAD,           // a = package, b = squad
    UPDATE_PACKAGE,         // a = package, whose status is then updated from its squads
    SQUAD_RETURNS,          // a = squad's UID, b = 0x4000 + 32 x package + squad
    SQUAD_LOSS_SPLIT,       // a = package, b = squad: the count split over three records
    STORE_WORLD_DAMAGE,     // the world's damage stored
    APPLY_WORLD_DAMAGE,     // the stored damage applied to the campaign
    RESET_DISPLAY_FLAGS,    // the campaign map's display flags of waypoints and groups reset
    INTEL_MESSAGE,          // an intelligence message posted: a = script, b = node UID, c and d the
                            // arguments
    DISCARD_DIARY,          // the squadron diary discarded for a new campaign
    CLEAR_BLOCK_LIST,       // the campaign block list cleared
    LOAD_LW_PRESET,         // a = the Luftwaffe strategy state whose preset is loaded
    WEATHER_DAILY,          // the weather model's daily update: a = day index, b = period
    APPLY_SOUND_SETTINGS,   // the settings' sound levels handed to the sound engine
    OWE_AIRCRAFT,           // an aircraft written off and owed to its type: a = aircraft type
    BOOK_SQUAD_RETURN,      // BookSquadReturn: a = package, b = squad, c = the squad's mask
    BOOK_READINESS,         // BookSquadronReadiness after a package finished: a = package
    SCRAMBLE_AGAINST_RAID,  // ScrambleAgainstRaid: a = package, b = raid
    DIRECTIVES_DIALOG,      // the player's directives dialog: a = side
    DAY_END_PAGE,           // the day-end page: a = 1 opened, 0 closed
    DIRECTIVE_WARNING,      // a directive raid's route could not be flown whole
    QUICK_SAVE,             // the map's quick save
    RAF_POSTURE,            // the RAF's posture changed: a = new posture
    DIRECTIVE_FOLLOW_UP,    // the package list's follow-up after automatic directives
    INTERCEPT_OFFERED,      // the intercept offered to the RAF player: a = package, b = raid
    ROUTE_REDRAWN,          // the map redraws a package's route: a = package
    RAF_RESPOND_TO_RAID,    // RAFRespondToRaid: a = package, b = raid, c = mode
  };
  Kind kind;
  SLong a = 0;
  SLong b = 0;
  SLong c = 0;
  SLong d = 0;
};

namespace campaign_calls {
void Record(CampaignCall::Kind kind, SLong a = 0, SLong b = 0, SLong c = 0, SLong d = 0);
const std::vector<CampaignCall>& Recorded();
// The calls of one kind.
std::vector<CampaignCall> RecordedOf(CampaignCall::Kind kind);
void ResetForTests();
}  // namespace campaign_calls
