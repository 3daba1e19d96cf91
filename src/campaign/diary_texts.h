#pragma once
// What the dialogs show of the diary: a pilot entry's verdict, a squad's mission summary, the
// name of an item, and the display units the preferences choose.

#include <string>

#include "core/types.h"

struct DiaryText;
class item;

// The verdict of a pilot's entry: the worst damage (above 50; 200 and more heavy) while the
// outcome is below 7, else the outcome's text; empty for outcome 0 or above 9.
std::string DiaryOutcomeText(const DiaryText& text);
// The text of an outcome code 1..9; empty for any other.
std::string DiaryOutcomeCodeText(SLong outcome);
// The text of a mission result 0..12; empty for any other.
std::string DiaryResultText(SLong result);
// The summary line of a squad entry's mission in a raid group: in a single battle the entry's
// outcome, in a campaign the raid group's result; empty when the squad has no text entry.
std::string DiarySquadText(SLong ref, int raidGroup);
// The text naming an item, as the radio names it.
std::string ItemNameText(item* it);
