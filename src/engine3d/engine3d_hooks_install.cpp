/*
 * Connects the simulated world to the 3D engine by filling a table of function entries that the
 * world calls through, so that the world needs no engine headers of its own. Entries point
 * straight at the engine's functions or at small lambdas that adapt the call. One step reaches
 * beyond the table: it installs the trail calls used by the item animation, so filling any second
 * table repeats that step too.
 */
#include "engine3d/engine3d_hooks_install.h"

#include "engine3d/animate_item.h"
#include "engine3d/animation_data.h"
#include "engine3d/bloke_animation.h"
#include "engine3d/bomb_release.h"
#include "engine3d/contact_points.h"
#include "engine3d/crew_exits.h"
#include "engine3d/damage.h"
#include "engine3d/hit_reactions.h"
#include "engine3d/group_members.h"
#include "engine3d/group_services.h"
#include "engine3d/dead_aircraft_anim.h"
#include "engine3d/fuel_exhaust_launchers.h"
#include "engine3d/launchers.h"
#include "engine3d/object_adds.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_table.h"
#include "engine3d/smoke_trails.h"
#include "world/engine3d_hooks.h"

namespace engine3d {

// Entries set earlier are overwritten without a check, so a caller that wants its own answer for
// one of them must set it after this call.
void FillEngine3dHooks(Engine3dHooks& hooks) {
  hooks.getShapeData = &shape_headers::GetShapeData;
  hooks.runQueuedItemLaunches = &animate_item::RunQueuedItemLaunches;
  hooks.dropQueuedItemLaunches = &animate_item::DropQueuedLaunchesIf;
  hooks.loadMarkedShapes = &shape_table::LoadMarkedShapes;
  hooks.unloadAllShapes = &shape_table::UnloadAll;
  hooks.reloadShape = &shape_table::ReloadShape;
  hooks.shapeAnimSize = &animation_data::ShapeAnimSize;
  // The lambda fixes the call to the item alone and hands the result back. It captures nothing, so
  // it holds no state that could go out of date.
  hooks.allocAnimData = [](item* it) { return animation_data::AllocAnimData(it); };
  hooks.copyAnimData = &animation_data::CopyAnimData;
  hooks.changeItemShape = [](item* it, ShapeNum shape) {
    return animation_data::ChangeItemShape(it, shape);
  };
  hooks.setGearDown = &animation_data::SetGearDown;
  hooks.raiseGearOfFlyingAircraft = &animation_data::RaiseGearOfFlyingAircraft;
  // The aircraft the player flies gets the cockpit block.
  hooks.registerPlayerAircraft = &animation_data::ExtendToCockpitAnim;
  // The per-frame item animation reaches the trail table through its own calls.
  smoke_trails::InstallAnimationTrailCalls();
  hooks.stopItemTrails = &smoke_trails::StopItemTrails;
  hooks.processTrailReleases = &smoke_trails::ProcessTrailReleases;
  hooks.clearAllTrails = &smoke_trails::ClearAllTrails;
  hooks.initTrailLauncher = &smoke_trails::InitTrailLauncher;
  hooks.startTrail = &smoke_trails::StartTrail;
  hooks.emitTrailPoint = &smoke_trails::EmitTransientTrail;
  hooks.setTrailsView = &smoke_trails::SetTrailsView;
  // The entry passes a second number that the trail code has no use for; the lambda drops it.
  hooks.stopLostWingTrails = [](item* it, SLong) { smoke_trails::StopLostWingTrails(it); };
  // The table's dimensions are constants, offered as calls so that the world can size its loops
  // without including the trail header.
  hooks.trailSlots = [] { return smoke_trails::TABLE_SLOTS; };
  hooks.trailPointsPerSlot = [] { return smoke_trails::MAX_POINTS_PER_SLOT; };
  hooks.writeTrailSlot = &smoke_trails::WriteTrailSlot;
  hooks.vapourTrailCheck = &smoke_trails::VapourTrailCheck;
  hooks.prepareLauncherTransform = &launchers::PrepareLauncherTransform;
  hooks.findWeaponLauncher = &launchers::FindWeaponLauncher;
  hooks.expendAmmunition = &launchers::ExpendAmmunition;
  hooks.refreshWeaponShapes = &launchers::RefreshWeaponShapes;
  // This wrapper and the one for the drop tanks return nothing, so a caller learns no outcome from
  // them.
  hooks.selectGunPosition = [](AirStruc* aircraft, SLong n) {
    launchers::SelectGunPosition(aircraft, n);
  };
  hooks.tearOffDropTanks = [](AirStruc* aircraft, World* world) {
    launchers::TearOffDropTanks(aircraft, world);
  };
  hooks.updateDamageState = &damage::UpdateDamageState;
  hooks.damageItem = &damage::DamageItem;
  hooks.damageGroupAt = &damage::DamageGroupAt;
  hooks.collisionBoxes = &damage::CollisionBoxes;
  // Two functions named HitReaction exist, and the namespace tells them apart: this entry takes
  // the one in damage, the next the one in hit_reactions.
  hooks.hitReaction = &damage::HitReaction;
  hooks.hitReactionEvent = &hit_reactions::HitReaction;
  hooks.hitReactionComment = &damage::LossComment;
  hooks.hitReactionKillComment = [](item* hitter, AirStruc* aircraft) {
    hit_reactions::KillReaction(hitter, aircraft);
  };
  hooks.findGroupMember = &group_members::FindHitMember;
  hooks.groupMember = &group_members::GroupMember;
  hooks.hideGroupMember = &group_members::HideGroupMember;
  hooks.readReplayGroupMembers = &group_services::ReadReplayGroupMembers;
  // Launcher lookups come from two modules: this one searches through contact_points, while
  // findWeaponLauncher above goes to launchers.
  hooks.findLauncher = &contact_points::FindLauncher;
  hooks.contactPoint = &contact_points::ContactPoint;
  hooks.modelLauncher = &contact_points::ModelLauncher;
  hooks.initDeadAircraftAnim = &dead_aircraft_anim::InitDeadAircraftAnim;
  hooks.releaseBombs = &bomb_release::ReleaseBombs;
  hooks.setBombDoors = &bomb_release::SetBombDoors;
  hooks.damageRandomGroupElement = &bomb_release::DamageRandomGroupElement;
  hooks.fuelLauncherPoint = &fuel_exhaust_launchers::FuelLauncherPoint;
  hooks.exhaustLauncher = &fuel_exhaust_launchers::ExhaustLauncher;
  // Unlike the wrappers that return nothing, this one passes the result of the call on to the
  // world.
  hooks.setBlokeAnimation = [](item* man, SLong sequence) {
    return bloke_animation::SetBlokeAnimation(man, sequence);
  };
  hooks.blokeAnimationRunning = &bloke_animation::BlokeAnimationRunning;
  hooks.blokeAnimationDiffers = &bloke_animation::BlokeAnimationDiffers;
  hooks.crewCount = &crew_exits::CrewCount;
  hooks.crewExitPoint = &crew_exits::CrewExitPoint;
  // The simulation's generated objects join the object adds.
  hooks.addObjectAdd = &object_adds::AddGenerated;
}

}  // namespace engine3d
