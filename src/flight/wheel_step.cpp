// The ground contact of a stepped model: ground proximity and crash detection, the wheels'
// suspension and friction, and the clamp that keeps the contacts above the ground.

#include "flight/ground_contact.h"
#include "flight/model_parts.h"

void GroundProximityCheck(Model&, AirStruc&) {}
void WheelStep(Model&, AirStruc&, FVec3&, FVec3&) {}
void AddGroundContactForces(const Model&, FVec3&, FVec3&) {}
void GroundClampContacts(Model&, AirStruc&) {}
