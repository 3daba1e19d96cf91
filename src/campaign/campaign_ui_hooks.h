#pragma once
// The campaign model's calls up into the screens and dialogs above it: the texts of the string
// table, a squadron ordered to another airfield, the RAF's presets, the front end's side choice and
// its messages. Installed by the higher folders; the defaults here answer with the program's own
// built-in unit texts and do nothing else.

#include <string>
#include <vector>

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

  // The day's dialogs and pages of the map and the command dialogs. Headless runs and tests
  // record each call (campaign_calls.h); none of them may block.
  // The player's directives dialog of a side (1 RAF, 2 Luftwaffe).
  void (*directivesDialog)(SLong side) = nullptr;
  // The day-end page of the map's day messages: opened (1) and closed (0).
  void (*dayEndPage)(SLong open) = nullptr;
  // A directive raid whose route could not be flown whole.
  void (*directiveWarning)() = nullptr;
  // The map's quick save.
  void (*quickSave)() = nullptr;
  // The RAF's posture (0..2) and its change.
  SLong (*rafPosture)() = nullptr;
  void (*setRAFPosture)(SLong posture) = nullptr;
  // After the automatic directives: the package of the unit the alert settings follow selected.
  void (*directiveFollowUp)() = nullptr;
  // The Luftwaffe fighter reserve of a directive run; the node target test of row 0's list.
  SLong (*lwFighterReserve)() = nullptr;
  bool (*nodeTargetTest)(UWord uid) = nullptr;
  // The RAF's strategy machine at a day end when the player is the Luftwaffe.
  void (*rafStrategyStep)() = nullptr;

  // The RAF player's intercept offer for a raid (the map's InterceptOffered bar slot, told the
  // new raid when it is open already); never modal. The default records it.
  void (*offerIntercept)(SLong package, SLong raid) = nullptr;
  // InvalidatePackageRoute: the map redraws a package's route. The default records it.
  void (*invalidatePackageRoute)(SLong package) = nullptr;
  // The RAF directive dialog's patrol planning over the planning record (the RAF directive block
  // at its byte 7556): the patrols it proposes. The default proposes none.
  struct PatrolProposal {
    UWord target = 0;
    int directiveRow = 0;  // response record 1..5 of the directive
    SLong startTime = 0;   // seconds from now
  };
  std::vector<PatrolProposal> (*planRAFPatrols)(std::vector<UByte>& record) = nullptr;
  // AnyBarSelection: a main-frame bar has a selection (the map's clock then runs at real time).
  bool (*anyBarSelection)() = [] { return false; };
};

void SetCampaignUiHooks(const CampaignUiHooks& hooks);
const CampaignUiHooks& GetCampaignUiHooks();

namespace campaign {
// The day's dialogs through the hooks; without a hook installed each is recorded as a
// campaign call and the defaults below answer.
void DirectivesDialog(SLong side);
void DayEndPage(bool open);
void DirectiveWarning();
void QuickSave();
// The posture last set (0 at start) unless a hook answers.
SLong RAFPosture();
void SetRAFPosture(SLong posture);
void DirectiveFollowUp();
// 0 unless a hook answers.
SLong LWFighterReserve();
// Without a hook: a node passes when the Luftwaffe's picture of its damage is below 90 or
// unknown.
bool NodeTargetTest(UWord uid);
// The RAF's strategy machine (the command dialogs keep it); nothing without a hook.
void RAFStrategyStep();
// The text of a string id through the hooks (built-in unit texts when none is installed).
std::string CampaignText(SLong id);
// The program's own unit texts: squadron numbers, call signs, letters, kinds, numerals, names.
std::string BuiltInUnitText(SLong id);
void ResetUiHooksForTests();
}  // namespace campaign
