#pragma once
// Two steps that the bombing runs and the landing circuit share: circling a point at a radius,
// and the test that lets one aircraft of a group at a time into a step.
//
// Units: centimetres, angles 65536 a turn.

#include "core/types.h"
#include "world/item.h"

class AirStruc;

// Turns the aircraft toward the point (taken at the aircraft's own height) so that it flies
// straight at it from far away and circles it at the radius: with x = range / radius - 1 kept
// to -1..1, the wanted heading is the heading to the point plus (1 - x) quarter turns. Close to
// the wanted heading while on the circle it keeps turning by 61. The intercept cells hold the
// range, heading and pitch to the point afterwards. Returns the turn's result (true when the
// heading was taken). A radius of 0 or less counts as 1.
bool CircleToPoint(AirStruc& aircraft, const Coords3D& point, SLong radius);

// True when an aircraft of the aircraft's group (every flight from the group's leader along
// fly.nextflight, each with its followers) is at the step (bits 0-4 of ai.ManStep).
bool GroupHasStep(const AirStruc& aircraft, SLong step);
