#pragma once
// Whole campaign days headless: a new campaign run on the campaign clock with both sides played
// by the computer, a few lines per day (packages flown, aircraft lost and damaged, targets hit)
// and a digest of the campaign's state by part at each day end.

#include <cstdio>
#include <string>
#include <vector>

namespace simtool {

// One day's digest line per part, in the order printed.
struct CampaignDayDigest {
  std::vector<std::string> lines;
};

// How a run is watched (the benchmark's needs).
struct CampaignDaysWatch {
  std::vector<CampaignDayDigest>* digests = nullptr;  // each day's digest
  std::vector<double>* tickSeconds = nullptr;         // the seconds of every clock tick
  // Every Gruppe arrived with 40 serviceable aircraft: the Luftwaffe's raids fill its squads.
  bool fullStrength = false;
};

// Starts campaign n as --new-campaign does and runs days whole days on the clock at rate 300.
// False (told) when the campaign cannot start or a day end's check fails.
bool RunCampaignDays(int n, int days, std::FILE* out, std::FILE* err,
                     const CampaignDaysWatch& watch = {});

// The campaign's state by part: the record, the node and unit tables, the packages, the
// production table and the shared random generator; one hexadecimal FNV-1a word each.
CampaignDayDigest DigestCampaign();

}  // namespace simtool
