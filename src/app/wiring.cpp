#include "app/wiring.h"

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "ai/aa/aa_params.h"
#include "ai/hooks/ai_hooks_install.h"
#include "ai/decisions/decisions.h"
#include "app/device_loss.h"
#include "campaign/campaign.h"
#include "campaign/campaign_hooks_install.h"
#include "campaign/persons4.h"
#include "core/string_table.h"
#include "core/debug_log.h"
#include "core/error_reporter.h"
#include "core/file_man_hooks.h"
#include "core/settings_file.h"
#include "engine3d/damage_walk.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/view_point.h"
#include "engine3d/object_adds.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "flight/device_aero.h"
#include "frame/frame_hooks_install.h"
#include "flight/device_canopy.h"
#include "flight/device_flaps.h"
#include "flight/device_leg.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/flight_model.h"
#include "flight/model_generator.h"
#include "flight/model_controls.h"
#include "flight/weather.h"
#include "landscape/weather_model.h"
#include "input/analogue.h"
#include "input/key_names.h"
#include "landscape/ground_hooks_install.h"
#include "landscape/landscape_hooks_install.h"
#include "net/battle_start.h"
#include "net/net_hooks_install.h"
#include "render/image_map_table.h"
#include "platform/ui/message_box.h"
#include "render/multi_skin.h"
#include "render/lib3d.h"
#include "render/render_hooks.h"
#include "render/static_shape_records.h"
#include "render/texture_reload.h"
#include "render/tweak_windows.h"
#include "sim/damage/death_sequences.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "sim/host/view_3d.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movement_primitives.h"
#include "sim/routes/takeoff_landing.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/world_services.h"
#include "sim/weapons/weapon_movers.h"
#include "sim/weapons/weapon_release.h"
#include "sound/sound_engine.h"
#include "sound/sound_hooks_install.h"
#include "sound/sound_queue.h"
#include "views/gauge_texture_names.h"
#include "views/views_hooks_install.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace app {

namespace {

// Another machine's aircraft fired launcher n (0-15): the same shot is flown here, or no remote
// player's guns would ever hit anything on this machine. A bullet event fires one round of the
// record as a burst does; any other fires the launcher (kind 1 a store's special release), and a
// launch that emptied the record fills it again: another player's aircraft never runs dry here.
// The seen aircraft fires by itself, except in a playback that follows the ghost: there its
// recorded shots are the only ones it makes.
void FireRemoteLauncher(AirStruc* aircraft, SLong launcher, SLong kind, bool bullet) {
  if (aircraft == nullptr) return;
  if (aircraft == Persons2::PlayerSeenAC) {
    const NetHooks& net = GetNetHooks();
    if (!net.isPlayback() || net.playbackFlownByProgram()) return;
  }
  World* world = CurrentWorld();
  if (world == nullptr || launcher < 0 || launcher >= launcher_record::Count(*aircraft)) return;
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.prepareLauncherTransform(aircraft);
  WeaponLauncherInfo info;
  UByte* record = engine.findWeaponLauncher(aircraft, launcher, -1, info);
  if (record == nullptr) return;
  if (bullet) {
    FireBullet(*aircraft, record, launcher, info, *world, 0);
    return;
  }
  // Each event's round starts a salvo of its own, as a bullet event's does: the round before it
  // went out a frame or more ago.
  ClearWeaponSlotMark(aircraft, nullptr, 0);
  const SWord before = launcher_record::Rounds(record);
  FireLauncher(*aircraft, record, launcher, info, *world, (kind & 1) != 0);
  if (before != 0 && launcher_record::Rounds(record) <= 0)
    launcher_record::SetWord(record, launcher_record::ROUNDS, launcher_record::Initial(record));
}

// Repeated fire: the plane type's first launcher group, and its second where the type names one.
void FireRemoteGroups(AirStruc* aircraft) {
  if (aircraft == nullptr || aircraft->classtype == nullptr) return;
  const SLong first = aircraft->classtype->GunIdx(0);
  const SLong second = aircraft->classtype->GunIdx(1);
  FireRemoteLauncher(aircraft, first, 0, false);
  if (second != 0 && second != first) FireRemoteLauncher(aircraft, second, 0, false);
}

}  // namespace

void InstallHooks() {
  // The key names of the player's keyboard; the built-in ones where it has none. The input
  // object stops reading while the main window is minimised.
  key_names::KeyNameHooks keyNames;
  keyNames.keyboardName = [](int scanCode) {
    std::string name = Analogue::KeyName(scanCode);
    return name.empty() ? std::optional<std::string>{} : std::optional<std::string>{name};
  };
  key_names::SetKeyNameHooks(keyNames);
  AnalogueHooks analogue = GetAnalogueHooks();
  analogue.windowMinimised = [] { return MainWindowMinimised.load(); };
  SetAnalogueHooks(analogue);

  // Every aircraft record gets its flight model when it is built and frees it with itself;
  // the movement code steps, places and fuels the models through the flight model.
  FlightHooks flight = GetFlightHooks();
  flight.createModel = CreateModel;
  flight.deleteModel = DeleteModel;
  flight.getAtmosphere = GetAtmosphereAt;
  flight.selectFuelTanks = SelectFuelTanks;
  flight.frameStep = FrameStep;
  flight.acmBase = ACMBaseOf;
  flight.initModel = InitModelOf;
  flight.syncFromItem = SyncFromItem;
  flight.applyHitPush = ApplyHitPush;
  flight.initEngineStates = InitEngineStates;
  flight.offsetPosition = OffsetPosition;
  flight.runAeroDevices = RunAeroDevices;
  flight.runPlayerAeroDevices = RunPlayerAeroDevices;
  flight.isDevice6Out = IsDevice6OutOf;
  flight.retractGear = RetractGear;
  flight.extendGear = ExtendGear;
  flight.flapsUp = FlapsUp;
  flight.lowerFlapsStep = LowerFlapsStep;
  SetFlightHooks(flight);

  // The models burn their fuel through the movement code's tanks; the world asks the session
  // which aircraft is the player's.
  SimHooks sim = GetSimHooks();
  sim.useFuel = UseFuel;
  sim.isPlayerAircraft = takeoff_landing::IsPlayersRecord;
  sim.controlMode = [] { return static_cast<SLong>(Manual_Pilot.controlmode); };
  sim.setPilotControlMode = [](SLong mode) { Manual_Pilot.controlmode = static_cast<UByte>(mode); };
  // A crash of the flight model's ground contact is the movement code's death movecode.
  sim.crashAircraft = [](AirStruc& aircraft, SLong kind) { SetDeathMovecode(aircraft, kind); };
  SetSimHooks(sim);

  // A type made from its built-in record writes its model file with the plane's writer; every
  // complex-plane type builds its models from that file through the model generator.
  TypeRecordHooks types;
  types.acmWriter = &builtin_models::AcmWriter;
  types.modelGenerator = &LoadAcmModel;
  SetTypeRecordHooks(types);

  // The world's wind is the weather's.
  LandscapeHooks landscape = GetLandscapeHooks();
  landscape.getWindAtAlt = [](SLong height, SLong& x, SLong& y, SLong& z) {
    CurrentWeather().GetWindAtAlt(height, x, y, z);
  };
  landscape.getWindHdgSpeed = [](SLong height, Angles& heading, SLong& speed) {
    CurrentWeather().GetWindLayer(height, heading, speed);
  };
  landscape_startup::Install(landscape);
  // The image maps: read the directory list at the 3D master's start and after a renderer
  // rebuild, released by the view and the instance; textures edited on disk are reloaded on the
  // draw thread between frames.
  landscape.initImageMaps = [] { Image_Map_Table.LoadDirectories(); };
  landscape.unloadImageMaps = [] { UnLoadImageMaps(); };
  landscape.releaseAllImageMaps = [] { Image_Map_Table.ReleaseAll(); };
  landscape.reloadChangedTextures = &RequestTextureReload;
  landscape.runPendingTextureReload = &RunPendingTextureReload;
  SetLandscapeHooks(landscape);

  // A fatal error asks a running 3D view to end.
  ErrorReporterHooks errors;
  errors.requestExit = &RequestExit3d;
  SetErrorReporterHooks(errors);

  // Message boxes shown without a window go to the trace log once its session has started.
  platform::ui::MessageBoxHooks boxes;
  boxes.trace = &DebugLog::TraceMessageBox;
  platform::ui::SetMessageBoxHooks(boxes);

  // The file manager asks the owners of held blocks to let them go, and the 3D engine,
  // landscape and overlay for their flags and names.
  FileManHooks files;
  files.unloadAllShapes = &shape_table::UnloadAllForMemory;
  files.threeDDrawn = [] { return ThreeDDrawnFlag != 0; };
  files.releaseUsedImageMaps = &ImageMapTable::ReleaseUsedHook;
  files.groundMapOption = [] { return GroundMapOption; };
  files.gaugeTextureCount = &GaugeTextureNames::Count;
  files.gaugeTextureName = &GaugeTextureNames::Name;
  SetFileManHooks(files);

  // The simulated world reads the day being flown, the squadrons, item battlefields, tracked
  // convoys and packages from the campaign, and hands it the 3D results when it closes.
  // The world asks the session whether a multiplayer game runs, its type and our slot.
  NetHooks netHooks = GetNetHooks();
  net::FillNetHooks(netHooks);
  SetNetHooks(netHooks);
  // Message 19 carries the battle instance's clock, and slot 0's sets ours: the instance at the
  // head of the master's list (a battle runs one), read under the list lock; 0 without one.
  InstallBattleClock(
      [] {
        std::shared_lock<std::shared_mutex> lock(Master_3d.listLock);
        return Master_3d.ilist != nullptr ? Master_3d.ilist->clock.load() : SLong{0};
      },
      [](SLong clock) {
        std::shared_lock<std::shared_mutex> lock(Master_3d.listLock);
        if (Master_3d.ilist != nullptr) Master_3d.ilist->clock.store(clock);
      });

  CampaignHooks campaign = GetCampaignHooks();
  campaign::FillCampaignHooks(campaign);
  SetCampaignHooks(campaign);
  // The battlefield writer's texts come from the program's string table.
  BattlefieldTextHooks texts;
  texts.stringTableText = &string_table::Lookup;
  SetBattlefieldTextHooks(texts);

  // The movement code's questions to the AI: the known aircraft, the groups, targets, the
  // engagement and the return to the route (the other combat decisions answer nothing until the
  // air-combat AI lands); the AI flies the aircraft in combat.
  AiHooks ai = GetAiHooks();
  ai::FillAiHooks(ai);
  SetAiHooks(ai);
  ai::InstallMoveCodeHandlers();
  // The decision objects take their protocol numbers before any message can carry one.
  ai::RegisterDecisions();

  // The 3D engine's shape headers, animation data and trails (its least forms until shapes
  // are read from files and the trail table is built).
  Engine3dHooks engine = GetEngine3dHooks();
  engine3d::FillEngine3dHooks(engine);
  frame::FillFrameHooks(engine);
  // The flight model's engine-start sound is the simulation's impact sound of the aircraft.
  engine.playItemImpactSound = [](AirStruc* aircraft) {
    PlayItemImpactSound(aircraft, nullptr, false);
  };
  // The arcs of the gun launchers come from the AI's anti-aircraft table.
  engine.getAAAAngles = &GetAAAAngles;
  // Another machine's aircraft fired: its shots are flown here too.
  engine.fireBullet = [](AirStruc* aircraft, SLong launcher, SLong kind) {
    FireRemoteLauncher(aircraft, launcher, kind, true);
  };
  engine.fireLauncher = [](AirStruc* aircraft, SLong launcher) {
    FireRemoteLauncher(aircraft, launcher, 0, false);
  };
  engine.fireLauncherGroups = FireRemoteGroups;
  // A hit another machine reports: the damage it names (an element's level or an increment).
  // Our own aircraft's hits went out from here, its damage already set: the level coming back
  // is rounded to 6 bits and would lower it.
  engine.applyHit = [](UWord victim, UWord place, SLong strength, SLong kind) {
    const NetHooks& net = GetNetHooks();
    const AirStruc* seen = Persons2::PlayerSeenAC;
    if (seen != nullptr && seen->UID() == (victim & 0x3fff) && net.isMultiplayer() &&
        !net.isPlayback())
      return;
    damage_walk::QueueReceivedDamage(victim, place, static_cast<UWord>(strength & 7),
                                     static_cast<UWord>(kind & 63));
  };
  // The merged level-of-detail chains of every shape go back to the renderer, and the shapes'
  // model slots forget that their models were built (the renderer reads them again).
  engine.freeShapeModels = [] {
    FreeShapeModels();
    Common3d::ClearModelSlots();
  };
  SetEngine3dHooks(engine);

  // The ground's heights, surfaces and attitude, and the aircraft's contact with it.
  ground_hooks::Install();

  // A transient deleted as a world item is destroyed as the record it is.
  ItemDeleterHooks deleters = GetItemDeleterHooks();
  deleters.deleteWorldItem = [](item* it) {
    if (it->Status.size != TRANSIENTSIZE) return false;
    delete static_cast<TransientItem*>(it);
    return true;
  };
  SetItemDeleterHooks(deleters);

  // The renderer pauses the views before it releases the device for a reset, releases the
  // landscape's device objects (today's landscape release takes the weather's with it) and has
  // the 3D master restart rendering once the device is reset.
  RenderHooks render;
  render.pause3DDrawing = &Pause3DDrawing;
  render.releaseLandscapeDeviceObjects = [] { GetLandscapeHooks().releaseDeviceObjects(); };
  render.restartRendering = &RestartRendering;
  render.releaseWeatherDeviceObjects = [] { WeatherClass::ReleaseDeviceObjects(); };
  render.campaignDate = [] { return static_cast<double>(Campaign::Date); };
  // The geometry set-up of a flight view loads the shape table's deferred static shapes.
  render.deferredShapeCount = [] { return Shape_Table.DeferredCount(); };
  render.deferredShape = [](int i) { return static_cast<int>(Shape_Table.Deferred(i)); };
  render.loadDeferredShape = [](CLib3D* lib, int shape) {
    if (lib != nullptr) lib->SetMultiSkinContext(nullptr, 0, shape);
    Common3d::LoadStaticModel(lib, static_cast<ShapeNum>(shape));
  };
  SetRenderHooks(render);
  // The formula skins answer the 3D library and the texture table.
  InstallMultiSkinHooks();

  // Every sender's radio message goes into the radio's queue, which each new 3D instance resets.
  SoundHooks sound = GetSoundHooks();
  sound_hooks::Install(sound);
  // The views hand the sound engine the listener and the tick's view.
  sound.setListener = [](ViewPoint* v) {
    sound::ListenerData data;
    if (v != nullptr) {
      data.position = v->viewer.World;
      data.velocity = {v->viewer.vel_x, v->viewer.vel_y, v->viewer.vel_z};
      data.heading = static_cast<SWord>(v->viewer.hdg);
      data.pitch = static_cast<SWord>(v->viewer.pitch);
    }
    sound::SetListenerData(v != nullptr, data);
    sound::SetCockpitFlag(v != nullptr && v->inCockpit != 0);
    _Sound.SetControlled(Persons2::PlayerSeenAC);
  };
  sound.processSoundQueue = [](ViewPoint* v) {
    _Sound.SetControlled(Persons2::PlayerSeenAC);
    if (v == nullptr) {
      sound::ProcessSoundQueue(nullptr);
      return;
    }
    sound::SoundView view;
    view.frameTime = static_cast<SLong>(v->centiseconds);
    view.accelerated = View3d::IsAccelerated(v->owner);
    view.state = v->mapFlags;
    view.cockpit = v->inCockpit != 0;
    const NetHooks& net = GetNetHooks();
    // Only asked: the move cycle's batch takes the frames.
    view.replaySkip = net.isPlayback() && net.skipPending();
    sound::ProcessSoundQueue(&view);
  };
  SetSoundHooks(sound);

  // The view point's hooks: the world reaches the current view point through them.
  views_hooks::Install();

  // The settings file's object adds join the 3D engine's (origin -2, the file's).
  SettingsFileHooks settings = GetSettingsFileHooks();
  settings.objectAdd = [](const ObjectAddLine& add, SLong, SLong) {
    object_adds::AddFromSettings(add);
  };
  settings.charAnimAdd = [](const CharAnimAddLine& add, SLong, SLong) {
    object_adds::AddCharAnimFromSettings(add);
  };
  // The water colours of the settings go to the weather after every reading.
  settings.waterColour = [](const SLong colours[6]) {
    SetWaterColours(colours[0], colours[1], colours[2], colours[3], colours[4], colours[5]);
  };
  SetSettingsFileHooks(settings);

  // The effect loader's tweak widgets open the tweak windows.
  tweak_windows::InstallTweakWindows();

  // Left at their defaults until their owners exist: the buoy question (the front end), the debug
  // log's sink and window, the world's other hooks into the AI, the 3D engine, landscape, views,
  // sound, net, shell, simulation host and front end, and the deleters of waypoints and info
  // records.
}

}  // namespace app
