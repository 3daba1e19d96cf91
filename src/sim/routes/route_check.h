#pragma once
// The periodic route check of an aircraft (arrival at its waypoint, the straggler calls, the
// formation training score, the climb-out and bombing hand-overs), the fuel check for the way
// home, and the calls and links of an aircraft that breaks off for home.

#include "core/types.h"

class AirStruc;

// The route step of an aircraft, by its movecode; a dead aircraft is skipped.
void RouteCheck(AirStruc& aircraft);
// True when the fuel left (the four tanks) will not take the aircraft home with the reserve
// (fuel units of flight time, centiseconds at the type's consumption). Only aircraft with a home
// base and an aerobatic class above 0 are judged.
bool FuelLowForRoute(AirStruc& aircraft, SLong reserve);
// A flight leader tells its group leader (or its buddy) that it goes home.
void GoHomeCall(AirStruc& aircraft);
// The aircraft breaks off for home: an escort leaves its bomber, a fighting group record returns
// to its route, and the buddy hears of it.
void BreakOffForHome(AirStruc& aircraft);
