#pragma once
// The small world that the aircraft-state fuzz target reads states into, and whose written
// states are its corpus: an aircraft with a flight model of two engines, three ground contacts
// and two devices, a second aircraft and a ground item for its links to name.

#include <memory>
#include <vector>

#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/ground_contact.h"
#include "net/snapshot_records.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace asfuzz {

constexpr UWord kAircraft = 0x0200;
constexpr UWord kOther = 0x0201;
constexpr UWord kGround = 0x2A10;

struct World {
  World() {
    ActivateUIDTable();
    Enter(aircraft, kAircraft);
    Enter(other, kOther);
    Enter(ground, kGround);
    CreateModel(aircraft);
    Model& m = *aircraft.fly.pModel;
    new Engine(m, Engine::PISTON);
    new Engine(m, Engine::PISTON);
    for (SLong kind : {ContactPoint::LEFT, ContactPoint::RIGHT, ContactPoint::TAIL}) {
      AddContactPoint(m, kind);
    }
    for (SLong type : {SLong{AeroDevice::FLAPS}, SLong{AeroDevice::CANOPY}}) {
      AeroDeviceParams params;
      params.type = type;
      NewAeroDevice(aircraft, m, params);
    }
  }
  ~World() {
    DeleteModel(aircraft);
    for (item* it :
         {static_cast<item*>(&aircraft), static_cast<item*>(&other), static_cast<item*>(&ground)}) {
      ClearUIDEntry(it->UID());
    }
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static void Enter(item& it, UWord uid) {
    it.uniqueID.count = uid;
    it.sectorlink = item::NeverInSector();
    SetUIDEntry(&it);
  }

  // The aircraft in flight: following its leader (the full model) or, dead, with its model value.
  void Fly(bool dead) {
    aircraft.World = {1000000, 300000, -2000000};
    aircraft.hdg = static_cast<Angles>(0x2000);
    aircraft.vel_ = 1200000;
    aircraft.SetMoveCode(dead ? 63 : 7);
    aircraft.Status.deaded = dead ? 1 : 0;
    aircraft.leader = &other;
    aircraft.ai.unfriendly = &other;
    aircraft.ai.homebase = &ground;
    aircraft.fly.fuel_content = {50000, 40000, 0, 0};
    Model& m = *aircraft.fly.pModel;
    m.Elevator = 1200;
    m.StepCount = 4242;
    FirstEngine(m)->omega = 2.5f;
    FirstContact(m)->compression = 0.25f;
    FirstDevice(m)->position = 0x2000;
  }

  std::vector<UByte> State(bool withTimer) {
    std::vector<UByte> out;
    snapshot::WriteAircraftState(aircraft, out, withTimer);
    return out;
  }

  AirStruc aircraft;
  AirStruc other;
  HeadingItem ground;
};

}  // namespace asfuzz
