#pragma once
// The campaign model's calls up into the screens and dialogs above it: the texts of the string
// table, a squadron ordered to another airfield, the RAF's presets, the front end's side choice and
// its messages. Installed by the higher folders; the defaults here answer with the program's own
// built-in unit texts and do nothing else.

#include <string>

#include "core/types.h"

struct CampaignUiHooks {
  // A text of the string table; the default knows the unit texts.
  std::string (*text)(SLong id) = nullptr;
  // RelocateSquadron: a squadron ordered away from its damaged airfield.
  void (*relocateSquadron)(SLong squadNum) = [](SLong) {};
  // LoadRAFPreset: the RAF directive preset of a strategy state.
  void (*loadRAFPreset)(SLong preset) = [](SLong) {};
  // The side the front end chose: 1 RAF, 2 Luftwaffe.
  SLong (*playerSide)() = [] { return SLong{1}; };
  // A message box (text, caption); headless runs do not block.
  void (*messageBox)(const char* text, const char* caption) = [](const char*, const char*) {};
  // The intelligence messages' calls into the map: the map sound cue (1-6) queued for the music
  // (AddToPlayList), the alert action of a package of the player, and a package's dialog opened
  // at one of its squads with the message of that index.
  void (*addToPlayList)(SLong cue) = [](SLong) {};
  void (*alertAction)(SLong package) = [](SLong) {};
  void (*openPackageDialog)(SLong package, SLong squad, SLong message) = [](SLong, SLong, SLong) {};
  // ValidateCurrent: the map checks its selection after a package's squads changed.
  void (*validateCurrent)() = [] {};
  // BingoFuelWarning: "Bingo Fuel Limit Broken" naming the unit (its SquadNum) that cannot fly
  // its route; never blocks.
  void (*bingoFuelWarning)(SLong squadNum) = [](SLong) {};
  // AnyBarSelection: a main-frame bar has a selection (the map's clock then runs at real time).
  bool (*anyBarSelection)() = [] { return false; };
};

void SetCampaignUiHooks(const CampaignUiHooks& hooks);
const CampaignUiHooks& GetCampaignUiHooks();

namespace campaign {
// The text of a string id through the hooks (built-in unit texts when none is installed).
std::string CampaignText(SLong id);
// The program's own unit texts: squadron numbers, call signs, letters, kinds, numerals, names.
std::string BuiltInUnitText(SLong id);
void ResetUiHooksForTests();
}  // namespace campaign
