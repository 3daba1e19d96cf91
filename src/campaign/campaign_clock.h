#pragma once
// The campaign clock: one tick a second of the map's timer, run in 20-second clock steps. The
// day starts at 06:30; steps that pass 11:00 and 16:00 end a period, the first step after sunset
// ends the day. Everything runs on the UI thread and takes no lock.
//
//   CampaignClockTick();   // the map's one-second timer (the headless runner calls it)

#include "core/types.h"

// What a clock step hands on. Each has one place here, installed by whoever provides it.
struct CampaignClockServices {
  // In place of the map movement of a clock step (MapMoveTick when null); tests count steps.
  void (*mapMoveTick)() = nullptr;
  // After a day end: the day's campaign saved (the runner checks it reads back whole); nothing
  // when null.
  void (*dayEndSave)() = nullptr;
};
void SetCampaignClockServices(const CampaignClockServices& services);
const CampaignClockServices& GetCampaignClockServices();

// The time of day of the day start, and the first and second period ends.
constexpr SLong CLOCK_DAY_START = 23400;
constexpr SLong CLOCK_STEP = 20;
constexpr SLong CLOCK_PERIOD1 = 39600;
constexpr SLong CLOCK_PERIOD2 = 57600;

// One tick of the map's one-second timer.
void CampaignClockTick();
// Clock steps while the budget lasts: 0 none due, 1 and 2 a period end passed, 3 sunset passed
// (the last step that set one wins). A call from inside a running step does nothing and gives 0.
SLong CampaignClockStep();
// What a step's result calls for: a period end (1, 2) or the day end (3).
void CampaignPeriodEnd(SLong result);

namespace campaign_clock {
void ResetForTests();
}  // namespace campaign_clock
