#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the 3D engine (shapes, animation
// data, launchers, damage). engine3d/ lies above the world, so it installs these at start-up
// (app/wiring.cpp); until then each call does the safe nothing its default says. Tests install
// fakes and put the defaults back with world_hooks::ResetForTests().

#include "core/types.h"
#include "world/item.h"
#include "world/shape_header.h"

class AirStruc;
class CLib3D;
class ViewPoint;
class World;
class item;

// What FindWeaponLauncher tells of a launcher besides its record.
struct WeaponLauncherInfo {
  Coords3D position;         // the muzzle (or store station) in world units
  SLong velocity = 8110000;  // muzzle speed, 0.1 mm/s
  SLong interval = 15;       // release interval, centiseconds
  SLong second = 8;          // the weapons table's second rate value
  ShapeNum shape = 0;        // the projectile's shape; 0 the engine's default for the type
  SLong guns = 0;            // the guns of the record's launcher (station and barrels); 0 unknown
};

// A member of a group shape as FindGroupMember gives it: its part of the item's block, its shape,
// where it stands in the world, its heading, its index among the members and the offset of its
// record in the item's block (its part byte).
struct GroupMemberInfo {
  UByte* data = nullptr;
  ShapeNum shape = 0;
  Coords3D position;
  Angles heading = ANGLES_0Deg;
  SLong index = -1;
  SLong offset = 0;
};

// One collision box of a shape in the item's frame (world units): its centre, half extents,
// the offset of the damage byte that it stands for (0 none) and whether the shape marks it
// rotated (the oriented-box test).
struct CollisionBox {
  Coords3D centre;
  SLong halfX = 0;
  SLong halfY = 0;
  SLong halfZ = 0;
  SLong damageByte = 0;
  bool rotated = false;
};

// A node of the frame's draw list as the draw queue fills it: the item, its shape and block, the
// kind of drawing (1 a small item, 2 a large one, or the drawer's own kind), its distance from the
// viewer, its position relative to the view origin and the size the view test gave it.
struct DrawNode {
  item* it = nullptr;
  ShapeNum shape = 0;
  UByte* data = nullptr;
  SLong kind = 0;
  SLong distance = 0;
  Coords3D relative;
  SLong size = 0;
};

// The state of one slot of the trail table as a replay carries it: where the trail starts, its
// head point, how many points it has, its age, its colour and its flags.
struct TrailSlotState {
  Coords3D position;
  UWord head = 0;
  UWord points = 0;
  SLong age = 0;
  UByte colour = 0;
  UByte flags = 0;
};

struct Engine3dHooks {
  // The 3D frame drawer (Draw3d).
  void (*initFrameDrawer)() = [] {};
  void (*done3D)() = [] {};
  // Restarts the frame statistics.
  void (*delayFrameTiming)() = [] {};
  void (*startSession)(CLib3D* lib, ViewPoint* viewPoint) = [](CLib3D*, ViewPoint*) {};
  void (*setViewPoint)(ViewPoint* viewPoint) = [](ViewPoint*) {};
  // The aircraft the drawer follows; null for none.
  void (*setViewedAircraft)(AirStruc* aircraft) = [](AirStruc*) {};
  // The reset when a view has been made interactive.
  void (*resetDrawer)() = [] {};
  // The two states reset when a view goes.
  void (*resetViewStates)() = [] {};
  void (*drawFrame)(CLib3D* lib, ViewPoint* viewPoint, World* world) = [](CLib3D*, ViewPoint*,
                                                                          World*) {};
  void (*renderEnvironmentCube)(ViewPoint* viewPoint, World* world) = [](ViewPoint*, World*) {};
  void (*postPresent)() = [] {};
  // Frames drawn since the program started.
  ULong (*frameCount)() = [] { return ULong{0}; };
  // The ground-height query's world.
  void (*setGroundWorld)(World* world) = [](World*) {};

  // Common3d.
  // AllocAnimData: the item's animation block for its shape; the block's size in bytes, 0
  // when none was given.
  SLong (*allocAnimData)(item* it) = [](item*) { return SLong{0}; };
  // The shapes marked in a file's table of 2048 bits (256 bytes) are loaded.
  void (*loadMarkedShapes)(const UByte* table) = [](const UByte*) {};
  // The player's aircraft gets the player's animation block.
  void (*registerPlayerAircraft)(AirStruc* aircraft) = [](AirStruc*) {};
  void (*processTrailReleases)() = [] {};
  void (*clearAllTrails)() = [] {};
  // Whether a view exists (the trails keep their state for it).
  void (*setTrailsView)(bool exists) = [](bool) {};
  void (*selectGunPosition)(AirStruc* aircraft, SLong position) = [](AirStruc*, SLong) {};
  void (*raiseGearOfFlyingAircraft)() = [] {};

  // The shape table.
  void (*unloadAllShapes)() = [] {};
  void (*resetShapeRunState)() = [] {};
  // Unloads the shape so that it is read again from its file.
  void (*reloadShape)(ULong shape) = [](ULong) {};

  // The movement code's calls.
  // GroundQuery::GroundContact: the contact of an aircraft near the ground at its pitch and
  // roll (0 none, 1 touching, else the kind of impact); the ground levels go into its flight
  // model.
  SLong (*groundContact)(AirStruc* aircraft) = [](AirStruc*) { return SLong{0}; };
  // VapourTrailCheck: starts or stops the vapour trails of the player's aircraft.
  void (*vapourTrailCheck)(AirStruc* aircraft) = [](AirStruc*) {};
  // TearOffDropTanks: the aircraft's drop tanks may come off under load (once per move).
  void (*tearOffDropTanks)(AirStruc* aircraft, World* world) = [](AirStruc*, World*) {};
  // The flight model's calls.
  // The position of a contact point of the aircraft's shape in the item's frame (cm); the
  // item's origin until the shapes answer.
  void (*contactPoint)(AirStruc* aircraft, SLong point, Coords3D& position) =
      [](AirStruc*, SLong, Coords3D& position) { position = Coords3D{}; };
  // Common3d::FindLauncher for the model generator: the two end points, in the item's frame
  // (cm), of the first launcher of a kind on the aircraft's shape (208 port wheel, 209
  // starboard wheel, 210 nose wheel, 211 tail wheel, 217 the pilot's head): first the
  // launcher's own point (for a wheel, the point that touches the ground), second the other
  // end (for a wheel, where the leg is attached; the same point for a launcher with one end).
  // False, with both untouched, when the shape has no launcher of the kind.
  bool (*modelLauncher)(AirStruc* aircraft, SLong kind, Coords3D& first, Coords3D& second) =
      [](AirStruc*, SLong, Coords3D&, Coords3D&) { return false; };
  // Damage to the element that a damage byte of the aircraft names (0-255).
  void (*damageElement)(AirStruc* aircraft, SLong damageByte, SLong damage) = [](AirStruc*, SLong,
                                                                                 SLong) {};
  // PlayItemImpactSound: the sound of an aircraft's engine starting.
  void (*playItemImpactSound)(AirStruc* aircraft) = [](AirStruc*) {};
  // The aircraft's canopy is launched as a falling item of its own (once per aircraft,
  // however often asked).
  void (*launchCanopy)(AirStruc* aircraft) = [](AirStruc*) {};
  // The engine kind of a shape (1 two propellers, 2 one); 0 for none.
  SLong (*shapeEngineKind)(UWord shape) = [](UWord) { return SLong{0}; };
  // The animation sequences of a person item: SetBlokeAnimation (true when started),
  // BlokeAnimationRunning and BlokeAnimationDiffers (the current sequence is not n).
  bool (*setBlokeAnimation)(item* man, SLong sequence) = [](item*, SLong) { return false; };
  bool (*blokeAnimationRunning)(item* man, SLong sequence) = [](item*, SLong) { return false; };
  bool (*blokeAnimationDiffers)(item* man, SLong sequence) = [](item*, SLong) { return true; };
  // The route code's calls.
  // The rounds left in launcher n of an aircraft when it is a loaded gun launcher; 0 otherwise
  // (and without launchers).
  SLong (*gunLauncherRounds)(AirStruc* aircraft, SLong launcher) = [](AirStruc*, SLong) {
    return SLong{0};
  };
  // Common3d::FindDropPoint: where a man may be set down at the target; false when nowhere.
  bool (*findDropPoint)(item* target, Coords3D& point) = [](item*, Coords3D&) { return false; };

  // The shapes, animation data and trails that the transient items use.
  // GetShapeData: the shape's header (shape 0 stands for 513). Never null: without the 3D
  // engine every shape answers an empty header (animation type 0, one byte, no launchers).
  const ShapeHeader* (*getShapeData)(ShapeNum shape) = [](ShapeNum) -> const ShapeHeader* {
    static const ShapeHeader empty;
    return &empty;
  };
  // ShapeAnimSize: bytes of animation data of the shape.
  SLong (*shapeAnimSize)(ShapeNum shape) = [](ShapeNum) { return SLong{1}; };
  // CopyAnimData: a new block of the shape's animation size holding the first bytes of the
  // source block (sourceSize bytes at most, the rest zero); a null block without the engine.
  AnimDataPtr (*copyAnimData)(const UByte* source, SLong sourceSize, ShapeNum shape) =
      [](const UByte*, SLong, ShapeNum) { return AnimDataPtr{}; };
  // ChangeItemShape: gives the item another shape of the same animation size, its block
  // initialised again; false (nothing changed) when the sizes differ.
  bool (*changeItemShape)(item* it, ShapeNum shape) = [](item*, ShapeNum) { return false; };
  // StopItemTrails: releases the trails of the item's smoke and vapour launchers with a fade
  // (centiseconds). A positive answer is the time the item must live on while a trail fades;
  // a negative one says the item held a handed-over trail; 0 when it had none.
  SLong (*stopItemTrails)(item* it, SLong fade, bool immediate) = [](item*, SLong, bool) {
    return SLong{0};
  };
  // InitTrailLauncher: makes the launcher record (20 bytes of the item's animation data) a
  // trail launcher of a type (128, 132, 133) for a duration (32000, or -1 unlimited).
  void (*initTrailLauncher)(item* owner, UByte* record, SLong handle, SLong duration,
                            UByte type) = [](item*, UByte*, SLong, SLong, UByte) {};
  // StartTrail: binds a new trail to the launcher record; nonzero on success, 0 without a view
  // or with the trail table full.
  SLong (*startTrail)(item* owner, UByte* record, SLong a, SLong b,
                      SLong c) = [](item*, UByte*, SLong, SLong, SLong) { return SLong{0}; };
  // The trail emitter of a moving transient: its trail launcher record drops a point of the
  // trail kind (a row of the kind table; below 0 the row its launcher entry names) where its
  // launcher is now.
  void (*emitTrailPoint)(item* owner, UByte* record, SLong kind) = [](item*, UByte*, SLong) {};
  // FindShelter: the nearest shelter of a man's sector; false when there is none.
  bool (*findShelter)(item* man, Coords3D& point) = [](item*, Coords3D&) { return false; };
  // The members of a group shape (NextGroupMember): member n of the item's group, its offset
  // from the item in world axes and whether it still shows; false past the last member and
  // for an item whose shape is no group. HideGroupMember: member n no longer shows.
  bool (*groupMember)(item* it, SLong n, Coords3D& offset,
                      bool& shown) = [](item*, SLong, Coords3D&, bool&) { return false; };
  void (*hideGroupMember)(item* it, SLong n) = [](item*, SLong) {};
  // FindGroupMember: the member of the item's group shape whose record starts at the part byte
  // (its offset in the item's block): its block, shape, world position, heading, index and
  // offset; for a single shape the item itself. False when there is no such member or it is
  // destroyed.
  bool (*findGroupMember)(item* it, SLong partByte, GroupMemberInfo& member) =
      [](item*, SLong, GroupMemberInfo&) { return false; };
  // FindLauncher: the world position of the first launcher of the type on the item's shape (the
  // crashes use the contact points 208-216); false when the shape has none.
  bool (*findLauncher)(item* it, SLong type, Coords3D& position) = [](item*, SLong, Coords3D&) {
    return false;
  };

  // The launchers' calls.
  // Draw3d::InView: the point lies in the current view; nothing is in view without a view.
  bool (*inView)(const Coords3D& point) = [](const Coords3D&) { return false; };
  // FuelLauncherPoint: the world position of the item's fuel launcher (type 131) of an index;
  // false when the item has no such launcher.
  bool (*fuelLauncherPoint)(item* it, SLong index, Coords3D& point) = [](item*, SLong, Coords3D&) {
    return false;
  };
  // Common3d::InitDeadAircraftAnim: the dead aircraft's block filled from the aircraft's
  // (parts, trails, bombs, propeller), its trails handed over.
  void (*initDeadAircraftAnim)(item* wreck, AirStruc* aircraft) = [](item*, AirStruc*) {};
  // The heavy bomb's block filled from the store bay of the aircraft for a member.
  void (*fillStoreBayAnim)(AirStruc* aircraft, SLong member, item* bomb) = [](AirStruc*, SLong,
                                                                              item*) {};
  // The smoke trails that ran from a wing the item lost (the part byte of its block) stop.
  void (*stopLostWingTrails)(item* it, SLong partByte) = [](item*, SLong) {};
  // ReadReplayGroupMembers: n group-member records of the replay stream into the item's group
  // shape and animation data; false when a read fails (without a replay there is nothing).
  bool (*readReplayGroupMembers)(item* it, SLong n) = [](item*, SLong) { return false; };

  // Weapons.
  // PrepareLauncherTransform: the aircraft's attitude for the launcher positions of this tick
  // (FindWeaponLauncher of an aircraft needs it first).
  void (*prepareLauncherTransform)(AirStruc* aircraft) = [](AirStruc*) {};
  // FindWeaponLauncher: launcher record n (20 bytes of the item's block) when it exists and is
  // of the family (-1 any), with the muzzle's world position, the muzzle speed (0.1 mm/s), the
  // release interval, the second rate value and the projectile's shape; null when none.
  UByte* (*findWeaponLauncher)(item* it, SLong n, SLong family, WeaponLauncherInfo& info) =
      [](item*, SLong, SLong, WeaponLauncherInfo&) -> UByte* { return nullptr; };
  // ExpendAmmunition: the rounds' load taken out of the aircraft's stores (launcher record n).
  void (*expendAmmunition)(AirStruc* aircraft, SLong n, SLong rounds) = [](AirStruc*, SLong,
                                                                           SLong) {};
  // RefreshWeaponShapes: the stores shown again on the aircraft after a reload.
  void (*refreshWeaponShapes)(AirStruc* aircraft) = [](AirStruc*) {};
  // The aircraft's shape state shown afresh once its flight model is (re)built and its gear
  // set.
  void (*refreshAircraftShape)(AirStruc* aircraft) = [](AirStruc*) {};

  // Damage and collisions.
  // UpdateDamageState: the damage byte (in the item's block) set to the level through the
  // shape's damage stream; the walk's result. Kinds (flags) used: 4 and 32.
  bool (*updateDamageState)(item* it, item* hitter, UByte* damageByte, SLong level, SLong flags,
                            SLong value) = [](item*, item*, UByte*, SLong, SLong, SLong) {
    return false;
  };
  // DamageItem: one of a single shape's damage bytes (PickDamageByte) raised by the increment;
  // 255 when nothing changed.
  SLong (*damageItem)(item* it, item* hitter, SLong value,
                      SLong increment) = [](item*, item*, SLong, SLong) { return SLong{255}; };
  // The collision boxes of a target of collision kind 3, as the shape's collision walk gives
  // them: at most max boxes into boxes; the count.
  SLong (*collisionBoxes)(item* target, CollisionBox* boxes,
                          SLong max) = [](item*, CollisionBox*, SLong) { return SLong{0}; };
  // HitReaction: the engine's reaction to a hit on an item (smoke, debris, radio comments).
  void (*hitReaction)(item* hit, item* hitter) = [](item*, item*) {};
  // HitReaction of a kind that a shape's damage stream queued (1 hit, 2 hit hard, 3, 4, 6, 7
  // shot down): the radio reactions.
  void (*hitReactionEvent)(item* hit, item* hitter, SLong kind) = [](item*, item*, SLong) {};
  // The hit effects' calls.
  // HitReactionComment and HitReactionKillComment: the radio comments on a loss of the player's
  // side (allParts: the aircraft blew apart) and on the hitter's kill.
  void (*hitReactionComment)(AirStruc* aircraft, bool allParts) = [](AirStruc*, bool) {};
  void (*hitReactionKillComment)(item* hitter, AirStruc* aircraft) = [](item*, AirStruc*) {};
  // The trail or fire of a hit launcher record starts: above 15 a trail to restart, a smaller
  // nonzero answer a fire that destroys the part; 0 nothing.
  SLong (*startLauncherFire)(item* it, UByte* record) = [](item*, UByte*) { return SLong{0}; };

  // The bombing runs' calls.
  // ReleaseBombs: when the aircraft's release interval has passed, one bomb from each loaded
  // bomb launcher record and the remaining count of the last one used (0: nothing left); -1
  // while the interval runs.
  SLong (*releaseBombs)(AirStruc* aircraft, World* world) = [](AirStruc*, World*) {
    return SLong{0};
  };
  // SetPartState of the bomb doors: open (255) or closed (0) on the aircraft shapes that have
  // them.
  void (*setBombDoors)(AirStruc* aircraft, UByte state) = [](AirStruc*, UByte) {};
  // DamageRandomGroupElement: count random elements of the item's target group damaged (a
  // grouped-aircraft record's strafing pass).
  void (*damageRandomGroupElement)(item* group, SLong count) = [](item*, SLong) {};
  // DamageGroupAt: a hit of the strength at the point on an item drawn with a group shape falls
  // on the element standing nearest the point; -1 when the item's shape is no group (the hit
  // damages it as a single shape), else 2 when the hit destroyed the element, 1 when its damage
  // rose short of that and 0 when none did.
  SLong (*damageGroupAt)(item* group, item* hitter, const Coords3D& point, SLong strength) =
      [](item*, item*, const Coords3D&, SLong) { return SLong{-1}; };

  // The frame drawer's services for the draw queue (draw thread).
  // Draw3d::ViewTest: the point (relative to the view origin) lies in the view; its distance and
  // the size class the view gives it. Nothing is in view without a drawer.
  bool (*viewTest)(const Coords3D& relative, SLong& distance,
                   SLong& size) = [](const Coords3D&, SLong& distance, SLong& size) {
    distance = 0;
    size = 0;
    return false;
  };
  // Draw3d::PushDrawNode: the node goes on the frame's draw list.
  void (*pushDrawNode)(const DrawNode& node) = [](const DrawNode&) {};
  // Draw3d::OffScreenStep: the step of an item's shape that runs while it is out of view.
  void (*offScreenStep)(item* it, ShapeNum shape, SLong clock) = [](item*, ShapeNum, SLong) {};
  // Draw3d::NoTickThisFrame: the current view's instance ran no move tick for this frame.
  bool (*noTickThisFrame)() = [] { return false; };
  // The launches the per-frame item animation queued on the draw thread, made by the move
  // cycle; how many ran.
  SLong (*runQueuedItemLaunches)(World& world) = [](World&) { return SLong{0}; };
  // Forgets those queued launches whose item the test picks (null: every one): their items go.
  void (*dropQueuedItemLaunches)(bool (*drop)(const item*)) = [](bool (*)(const item*)) {};
  // AddObjectAdd: a generated object placed at (x, z) with a heading, a shape, a comment (null
  // for none) and the origin code of whoever placed it.
  void (*addObjectAdd)(SLong x, SLong z, float heading, SLong shape, const char* comment,
                       SLong origin) = [](SLong, SLong, float, SLong, const char*, SLong) {};
  // FreeShapeModels: the renderer's model data of every shape freed.
  void (*freeShapeModels)() = [] {};
  // The trail table's slots (a replay's trail state fills them): how many slots and points per
  // trail the table holds, and the state written into a slot.
  SLong (*trailSlots)() = [] { return SLong{32}; };
  SLong (*trailPointsPerSlot)() = [] { return SLong{128}; };
  void (*writeTrailSlot)(SLong slot, const TrailSlotState& state) = [](SLong,
                                                                       const TrailSlotState&) {};
  // The transient movers' calls.
  // ExhaustLauncher: the world position of exhaust launcher n (type 136) of the item's shape and
  // the side it blows to (-1 left, 1 right); false past the last and for a shape without any.
  bool (*exhaustLauncher)(item* it, SLong n, Coords3D& point,
                          SLong& side) = [](item*, SLong, Coords3D&, SLong&) { return false; };
  // The bail-out's calls.
  // CrewCount: the crew of the shape (each crew-exit launcher, type 0xDC, seats its low 7 bits
  // plus one); 0 when the shape has none.
  SLong (*crewCount)(ShapeNum shape) = [](ShapeNum) { return SLong{0}; };
  // CrewExitPoint: where crew member n (from 0) leaves the aircraft, in the world, and the side
  // he leaves by (0 left, 1 right); false when the shape has no exit for him.
  bool (*crewExitPoint)(item* aircraft, SLong member, Coords3D& point,
                        SLong& side) = [](item*, SLong, Coords3D&, SLong&) { return false; };

  // Model services.
  // Common3d::SetGearDown: the undercarriage-down bit of the aircraft's animation set (down)
  // or cleared, and the time of the change stamped.
  void (*setGearDown)(AirStruc* aircraft, bool down) = [](AirStruc*, bool) {};
  // The 3D engine's flag that stops the player's rounds converging on the CONVERGENCE range:
  // while it is set they fly along the aircraft's nose.
  bool (*convergenceOff)() = [] { return false; };

  // The AI's call.
  // ObstacleCheck: tests the aircraft against the obstacle shapes that follow it in its sector
  // list; a hit damages it.
  void (*obstacleCheck)(AirStruc* aircraft) = [](AirStruc*) {};
  // The radio's leave-area call: the value of the item in the 3D engine's target table.
  void (*setTargetTableValue)(item* target, SLong value) = [](item*, SLong) {};

  // The AI's anti-aircraft table, for the engine's gun launchers.
  // GetAAAAngles: the heading reference and extent and the pitch reference and extent of a gun
  // launcher type's arc; false, all four 0, for a type without a row (and until the AI
  // answers).
  bool (*getAAAAngles)(SLong type, UWord& minhdg, UWord& hdgrange, UWord& minpitch,
                       UWord& pitchrange) = [](SLong, UWord& minhdg, UWord& hdgrange,
                                               UWord& minpitch, UWord& pitchrange) {
    minhdg = hdgrange = minpitch = pitchrange = 0;
    return false;
  };
  // The events of other machines' packets carried out here (multiplayer and replay).
  // ApplyHit: the hit of the victim's UID at a hit place, strength and kind.
  void (*applyHit)(UWord victim, UWord place, SLong strength, SLong kind) = [](UWord, UWord, SLong,
                                                                               SLong) {};
  // FireBullet: one bullet of the aircraft's launcher (0-15) with the event kind (0-3).
  void (*fireBullet)(AirStruc* aircraft, SLong launcher, SLong kind) = [](AirStruc*, SLong, SLong) {
  };
  // FireLauncher: the aircraft's launcher (0-15) fires, its rounds refilled when it ran dry.
  void (*fireLauncher)(AirStruc* aircraft, SLong launcher) = [](AirStruc*, SLong) {};
  // Repeated fire: the plane type's two launcher groups fire once each.
  void (*fireLauncherGroups)(AirStruc* aircraft) = [](AirStruc*) {};
  // SetDeviceLevel: the flight model's device (0-31) at the level, its step run.
  void (*setDeviceLevel)(AirStruc* aircraft, SLong device, SLong level) = [](AirStruc*, SLong,
                                                                             SLong) {};
  // The replay's throttle byte for the player's aircraft.
  void (*setThrottle)(AirStruc* aircraft, SLong throttle) = [](AirStruc*, SLong) {};
};

void SetEngine3dHooks(const Engine3dHooks& hooks);
const Engine3dHooks& GetEngine3dHooks();
