#pragma once
// Small services of the 3D world that live beside the transient code: animation data for every
// world item when an instance is built, the alert list's expiry at the end of the world tick, the
// player's ground-proximity test, the impact sound of an item, the shape model table's reset, the
// overlay's recentre after the map, and a few random helpers of the movers.
//
// Threads: everything here runs on the move-cycle thread or while the world is set up, except
// ResetShapeModels and RecentreAfterMap, which the view code runs on its own thread while no move
// cycle runs (the view is passive, or the landscape's per-frame pass holds the instance).
//
// The tick steps AlertListTick and PlayerGroundProximity are declared in tick_steps.h and
// ClearAlertCount in session_steps.h; their bodies are here.

#include <array>

#include "core/types.h"
#include "render/static_shape_records.h"
#include "world/item.h"

class World;

// Every item of the world's 1024 sector lists that has no animation data gets it.
void AllocAllAnimData(World& world);

// The impact sound (sample 29457, once, volume 128) of an item: not for an item moving at 100 mph
// (44704) or more unless forced, never for a group shape.
void PlayItemImpactSound(item* it, World* world, bool forced);

// The shape model table is the renderer's static shape records (one per shape number).
constexpr int SHAPE_MODEL_ENTRIES = kStaticShapeRecords;

// Frees the renderer's model data of every shape (the merged chains through the 3D engine's
// hook) and resets every record: no blocks or chains, the reload byte 0, the chain-recording
// byte 1.
void ResetShapeModels();
// The table (null before the first reset).
StaticShapeRecord* ShapeModelTable();

// OverLay::RecentreAfterMap: when the overlay asked for it, the landscape recentres its tiles on
// the viewer (forced) and the request is cleared.
void RequestRecentreAfterMap();
bool RecentreAfterMapRequested();
void RecentreAfterMap();

// 1 + r(6), from the shared generator.
SLong RandomDice();
// The squared length of an integer vector in single precision (viewer distances).
float LengthSquared(SLong x, SLong y, SLong z);
// A man standing idle now and then turns and talks (sequence 13, his flag bit 5 set) or stands
// (sequence 1, with his flag bit 6 set or by chance), unless that sequence already runs. The man's
// flags are his block's run-flags byte (16).
void RandomBlokeIdle(item* man);

namespace world_services {

// Alert groups are released by the bands of their items' UIDs.
constexpr UWord ALERT_TRUCK_BAND = 10496;
constexpr UWord ALERT_TRUCK_BAND_2 = 10624;
constexpr UWord ALERT_VEHICLE_BAND = 15680;
constexpr UWord ALERT_MEN_BAND = 15424;

// The player's ground-proximity latch: set when the test struck something at the point, released
// once the aircraft is more than 3000 from it.
bool ProximityLatched();
const Coords3D& ProximityPoint();

void ResetForTests();

}  // namespace world_services
