// The campaign clock: the map's tick turned into clock steps, period ends and day ends.

#include "campaign/campaign_clock.h"

#include "campaign/campaign.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/game_settings.h"
#include "campaign/map_movement.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"

namespace {
namespace cf = campaign_field;

CampaignClockServices clock_services;
// A dialog opened inside a step may pump the timer: the step refuses to run inside itself.
bool clock_step_running = false;

// Runs once a clock step, before the time moves on. An interval of 5 reloads the count with 15
// steps of 20 seconds, so 300 seconds of campaign time pass between saves. An interval of 0 or
// less turns the countdown off and leaves the count alone.
void ClockQuickSaveCountdown() {
  const SLong interval = Game_Settings.Int32(GAME_SETTINGS_QUICKSAVE_INTERVAL);
  if (interval <= 0) return;
  SLong count = Game_Settings.Int32(GAME_SETTINGS_QUICKSAVE_COUNT) - 1;
  if (count <= 0) {
    campaign::QuickSave();
    count = 3 * interval;
  }
  Game_Settings.SetInt32(GAME_SETTINGS_QUICKSAVE_COUNT, count);
}

}  // namespace

void SetCampaignClockServices(const CampaignClockServices& services) {
  clock_services = services;
}

const CampaignClockServices& GetCampaignClockServices() {
  return clock_services;
}

void CampaignClockTick() {
  if (Campaign::Field(cf::TIME_OF_DAY) == CLOCK_DAY_START) {
    // A new campaign primes the budget on its first tick; after a day end (budget negative) or
    // once primed, the day starts.
    if (Campaign::Field(cf::CLOCK_BUDGET) == 0) {
      Campaign::SetField(cf::CLOCK_BUDGET, 1);
      return;
    }
    Campaign::SetField(cf::CLOCK_BUDGET, 0);
    // A time left at CLOCK_DAY_START would bring the next tick back into this branch.
    Campaign::SetField(cf::TIME_OF_DAY, CLOCK_DAY_START + CLOCK_STEP);
    Campaign::SyncClock();
    Node_Data.StartOfDay();
    return;
  }
  // Once steps have run, the budget rests at -20 between ticks: a rate of 20 lifts it to 0 for one
  // step, a rate of 300 to 280 for fifteen.
  const SLong budget = Campaign::Field(cf::CLOCK_BUDGET) + Campaign::Field(cf::CLOCK_RATE);
  Campaign::SetField(cf::CLOCK_BUDGET, budget);
  if (budget >= 0) CampaignPeriodEnd(CampaignClockStep());
}

SLong CampaignClockStep() {
  if (clock_step_running) return 0;
  clock_step_running = true;
  SLong result = 0;
  while (Campaign::Field(cf::CLOCK_BUDGET) >= 0) {
    ClockQuickSaveCountdown();
    const SLong rate = Campaign::Field(cf::CLOCK_RATE);
    SLong budget = Campaign::Field(cf::CLOCK_BUDGET) - CLOCK_STEP;
    // A rate lowered during the steps takes effect at once: with 200 left and a rate of 20, the
    // remaining 180 is cut to 20.
    if (budget > rate) budget = rate;
    Campaign::SetField(cf::CLOCK_BUDGET, budget);
    const SLong t = Campaign::Field(cf::TIME_OF_DAY) + CLOCK_STEP;
    Campaign::SetField(cf::TIME_OF_DAY, t);
    Campaign::SyncClock();
    if (clock_services.mapMoveTick != nullptr) {
      clock_services.mapMoveTick();
    } else {
      MapMoveTick();
    }
    Campaign_Packages.RaidCounterClockStep(t - CLOCK_STEP, t);
    // Production stops after sunset, but the loop still runs the budget below zero, which tells
    // CampaignClockTick that the next day needs no priming.
    if (t > Campaign::Field(cf::SUNSET)) {
      result = 3;
      continue;
    }
    Node_Data.UpdateProduction();
    Node_Data.DeliverAircraft(CLOCK_STEP);
    Node_Data.TickAllSquadrons(CLOCK_STEP);
    // The step ending on 39600 gives nothing and the one ending on 39620 gives 1, so a single step
    // reports the boundary.
    if (t > CLOCK_PERIOD1 && t - CLOCK_STEP <= CLOCK_PERIOD1) result = 1;
    if (t > CLOCK_PERIOD2 && t - CLOCK_STEP <= CLOCK_PERIOD2) result = 2;
  }
  clock_step_running = false;
  return result;
}

void CampaignPeriodEnd(SLong result) {
  if (result == 1 || result == 2) {
    Node_Data.PeriodEnd(false);
  } else if (result == 3) {
    // EndOfDay has already moved the date on and reset the time when dayEndSave runs.
    Node_Data.EndOfDay();
    if (clock_services.dayEndSave != nullptr) clock_services.dayEndSave();
  }
}

namespace campaign_clock {
void ResetForTests() {
  clock_services = CampaignClockServices{};
  clock_step_running = false;
}
}  // namespace campaign_clock
