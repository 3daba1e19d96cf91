#include "sim_runner.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ai/engagement/combat_events.h"
#include "app/wiring.h"
#include "flight/curves_file.h"
#include "flight/flight_options.h"
#include "campaign/battle_globals.h"
#include "campaign/battlefield_writer.h"
#include "campaign/campaign.h"
#include "campaign/damage_repair.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "campaign/diary_texts.h"
#include "campaign/squad_diary.h"
#include "core/file_num.h"
#include "core/debug_log.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "engine3d/view_point.h"
#include "engine3d/weapons_file.h"
#include "platform/os/install_root.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "core/tlx_values.h"
#include "platform/os/periodic_timer.h"
#include "platform/ui/message_box.h"
#include "render/null_lib3d.h"
#include "sim/damage/death_sequences.h"
#include "sim/host/instance_3d.h"
#include "sim/player/manual_pilot.h"
#include "sim/host/master_3d.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_table.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_digest.h"
#include "sim/host/world_events.h"
#include "sound/phrases.h"
#include "sound/radio_hooks.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/manoeuvre.h"
#include "world/quick_missions.h"
#include "world/target_damage.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "views/overlay.h"
#include "views/particle_system.h"
#include "views/views_hooks_install.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "audio_capture.h"
#include "combat_lines.h"
#include "fight_summary.h"
#include "run_seed.h"
#include "screenshot.h"
#include "campaign_days.h"
#include "map_run.h"
#include "new_campaign.h"
#include "plan_run.h"
#include "sample_campaign.h"
#include "replay_run.h"
#include "snapshot_check.h"
#include "transient_digest.h"
#include "world/bf_stream.h"
#include "world/info_records.h"

namespace simtool {
namespace {

// The master's timer: the runner ticks the instances itself.
class SilentTimer : public platform::os::TickTimer {
 public:
  bool Start(uint32_t, std::function<void()>) override {
    running_ = true;
    return true;
  }
  void Stop() override { running_ = false; }
  bool Running() const override { return running_; }

 private:
  bool running_ = false;
};

std::FILE* g_out = nullptr;
// The world events are printed with --events only; the fight's lines always.
bool g_printEvents = false;
long g_tick = 0;
// The fight's figures, counted from the events as they are printed.
FightSummary* g_summary = nullptr;

// Makes an aircraft named by an event known to the summary with its side.
void KnowAircraft(UWord uid) {
  const item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return;
  g_summary->Aircraft(uid, static_cast<const AirStruc*>(it)->Nationality());
}

// A "fire" event of an aircraft's launcher slot fired its guns, cannon or a gunner's movable
// gun (not bombs, rockets or a drop tank).
bool FiredGuns(UWord uid, SLong slot) {
  const item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return false;
  const UByte* record = launcher_record::Record(*it, static_cast<int>(slot));
  if (record == nullptr) return false;
  const UByte type = record[launcher_record::TYPE];
  return type < 16 || LauncherFamily(type) == LT_CANNON || IsTurretType(type);
}

void CountEvent(const char* kind, UWord uid, SLong a) {
  if (g_summary == nullptr) return;
  uid = static_cast<UWord>(uid & 0x3fff);
  KnowAircraft(uid);
  if (std::strcmp(kind, "fire") == 0) {
    if (FiredGuns(uid, a)) g_summary->Fire(g_tick, uid);
  } else if (std::strcmp(kind, "hit") == 0) {
    const auto by = static_cast<UWord>(a & 0x3fff);
    KnowAircraft(by);
    g_summary->Hit(uid, by);
  } else if (std::strcmp(kind, "kill") == 0) {
    g_summary->Loss(g_tick, uid);
  } else if (std::strcmp(kind, "bail-out") == 0) {
    g_summary->BailOut(uid);
  }
}

void PrintEvent(const char* kind, UWord uid, SLong a, SLong b) {
  if (g_out == nullptr) return;
  if (g_printEvents) {
    std::fprintf(g_out, "tick %ld %s %u %d %d\n", g_tick, kind, static_cast<unsigned>(uid),
                 static_cast<int>(a), static_cast<int>(b));
  }
  // A loss booked names the aircraft whose rounds struck last (the aircraft itself if none).
  if (std::strcmp(kind, "kill") == 0) {
    std::fprintf(g_out, "%s\n", KillLine(g_tick, uid, static_cast<UWord>(a)).c_str());
  }
  CountEvent(kind, uid, a);
}

// A radio message offered to the queue: its script, voice and expanded phrase list (the codes,
// then their texts where the string table has them). Expanding draws nothing from the shared
// generator, so the run is the same with or without the lines.
void PrintRadioMessage(const RadioMessage& message) {
  if (g_out == nullptr || !g_printEvents) return;
  PhraseList list;
  phrases::MessagePhrases(list, message);
  std::string codes;
  char code[8];
  for (int i = 0; i < list.count; ++i) {
    std::snprintf(code, sizeof code, " %04X", list.codes[static_cast<std::size_t>(i)]);
    codes += code;
  }
  std::string text;
  phrases::PhrasesToText(list, text);
  std::fprintf(g_out, "tick %ld radio 0x%X voice %d:%s%s%s%s\n", g_tick,
               static_cast<unsigned>(message.script), static_cast<int>(message.voice),
               codes.c_str(), text.empty() ? "" : " \"", text.c_str(), text.empty() ? "" : "\"");
}

void PrintCombat(const ai::combat_events::Event& event) {
  if (g_out == nullptr) return;
  if (g_summary != nullptr && event.kind == ai::combat_events::Kind::Sighting) {
    g_summary->Sighting(g_tick);
  }
  std::fprintf(g_out, "%s\n", CombatLine(g_tick, event).c_str());
}

// The aircraft of a quick-mission flight entry: its flights times the flight size of its type.
SLong AircraftOf(const QuickFlightEntry& e) {
  const VehicleInit* type = Vehicle_Manager.TypeAt(e.type);
  if (type == nullptr || !type->IsComplexPlane()) return 0;
  return e.count * static_cast<const SimplePlaneInit*>(type)->NumACinFlight();
}

// The game settings' option that lets hits and damage reach the player's aircraft (on by
// default). The player's stand-in is one more member of its flight and is hit and damaged as
// every other aircraft is; with the option clear it could never go down or home.
constexpr int kOptionPlayerHitsAndDamage = 5;
bool StandInOptionBit(int bit) {
  return bit == kOptionPlayerHitsAndDamage;
}

// The quick-mission screen's part: the chosen mission is the current one and the game is a quick
// mission. Nobody is at the controls of a headless run: the player's aircraft flies by its
// movecode (control mode 0), but a player in a flight that starts on the ground is left to take
// off by hand (the loader gives him route following instead of the take-off), so he takes the
// last place of the other side's first flight, which starts in the air.
// A battle's second player takes the last place of the first flight of the mission's player side,
// a third the place before it.
int g_playerPlace = 0;

void InstallQuickMissionHooks() {
  FrontendHooks front = GetFrontendHooks();
  front.gameMode = [] { return SLong{2}; };
  front.currentQuickMission = []() -> const UByte* { return CurrentQuickMission.bytes.data(); };
  SetFrontendHooks(front);
  CampaignHooks campaign = GetCampaignHooks();
  campaign.optionBit = StandInOptionBit;
  campaign.playerFlight = [] {
    const QuickMissionRecord& r = CurrentQuickMission;
    const int runnerSide = r.Byte(QuickMissionRecord::kPlayerSide) == 0 ? 1 : 0;
    const int side = g_playerPlace == 0 ? runnerSide : 1 - runnerSide;
    const QuickFlightEntry e = r.Flight(side, 0, 0);
    // A third player takes the place before the second's.
    const SLong fromLast = g_playerPlace == 2 ? 2 : 1;
    return PlayerFlightValues{e.type, std::max<SLong>(AircraftOf(e) - fromLast, 0)};
  };
  SetCampaignHooks(campaign);
}

// The campaign's side of a headless run: the sample campaign's units, its day at 11:10, its game
// mode. The player's place is the squadron's last aircraft, flown by its movecode as in the quick
// missions (a load needs a player's aircraft).
constexpr SLong kCampaignGameMode = 4;
constexpr SLong kCampaignStartTime = 40200;

void InstallCampaignModeHooks() {
  FrontendHooks front = GetFrontendHooks();
  front.gameMode = [] { return kCampaignGameMode; };
  SetFrontendHooks(front);
  CampaignHooks campaign = GetCampaignHooks();
  campaign.optionBit = StandInOptionBit;
  campaign.playerFlight = [] { return PlayerFlightValues{mkdata::kSampleSquadron, 2}; };
  SetCampaignHooks(campaign);
}

// The package file as the campaign writes it at mission start: its path in the save folder.
std::string PackageFilePath() {
  return File_Man.namenumberedfile(
      File_Man.fakefile(filenum::Make(mkdata::kSaveDir, 0), "Package.dat"));
}

// The ground damage the flight left, as the campaign keeps it: one line per target, its damaged
// items and elements and its measured damage.
void PrintWorldDamage(std::FILE* out, const char* when) {
  const std::vector<TargetDamageSummary> targets = SummariseTargets(World_Damage);
  if (targets.empty()) std::fprintf(out, "%s: none\n", when);
  for (const TargetDamageSummary& t : targets) {
    std::fprintf(out, "%s: target %04x items %d elements %d total %d\n", when,
                 static_cast<unsigned>(t.target), static_cast<int>(t.items),
                 static_cast<int>(t.elements), static_cast<int>(t.total));
  }
}

// One line per package in use and per squad: its state, aircraft and fuel, and where its air
// group's record stands and which waypoint it flies to.
void PrintPackages(std::FILE* out, const char* when) {
  std::fprintf(out, "%s:\n", when);
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    if (p.status == 0) continue;
    std::fprintf(out, "  package %d: duty %d, status %d, waypoints %d, route %04x, target %04x\n",
                 n, static_cast<int>(p.duty), static_cast<int>(p.status),
                 static_cast<int>(p.numWaypoints), static_cast<unsigned>(p.route),
                 static_cast<unsigned>(p.targets[0].uid));
    for (int q = 0; q < p.squads.Count(); ++q) {
      const PackageSquad& e = p.squads.Entry(q);
      std::fprintf(out, "    squad %d: leader %04x, unit %d, status %d, aircraft %08x, fuel %d", q,
                   static_cast<unsigned>(e.leader), static_cast<int>(e.squadNum),
                   static_cast<int>(e.status), static_cast<unsigned>(e.aircraft),
                   static_cast<int>(e.range));
      const item* it = ItemFromUID(e.leader);
      if (it != nullptr && it->Status.size == AIRSTRUCSIZE &&
          it->sectorlink == item::NeverInSector()) {
        const auto* g = static_cast<const InfoAirGrp*>(it);
        std::fprintf(out, ", at %.1f km E %.1f km N %.0f m, flying to %04x, movecode %d",
                     g->World.X / 100000.0, g->World.Z / 100000.0, g->World.Y / 100.0,
                     static_cast<unsigned>(g->route), static_cast<int>(g->movecode.Value()));
      }
      std::fprintf(out, "\n");
    }
    // The raids the map plots and their labels as the player's side sees them.
    // A package without a table is one raid, not yet numbered.
    const int raids = std::max(p.RaidCount(), p.squads.Empty() ? 0 : 1);
    for (int r = 0; r < raids; ++r) {
      static const Raid kNoRaid{};
      const bool held = r < p.RaidCount();
      const Raid& raid = held ? p.raids[static_cast<std::size_t>(r)] : kNoRaid;
      const int number = raid.number;
      char label[16];
      std::snprintf(label, sizeof label, Campaign_Packages.LabelFormat(n, r), number);
      std::fprintf(out, "    raid %d: squads %d-%d, number %d, detection %02x, label %s\n", r,
                   r == 0 ? 0 : static_cast<int>(raid.firstSquad), p.LastSquadOfRaid(r), number,
                   static_cast<unsigned>(raid.detection), label);
    }
  }
}

// Each route of the packages in use, set up as for display: per waypoint its kind code, the
// string id of its name and the leg that ends there (distance in display units, heading in
// degrees).
void PrintRoutes(std::FILE* out) {
  std::fprintf(out, "routes of the day:\n");
  for (int n = 0; n < PACKAGE_COUNT; ++n) {
    const Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    if (p.status == 0 || p.route == 0) continue;
    std::fprintf(out, "  package %d route:\n", n);
    // Set up as for display: the package's globals, its special waypoints resolved, the others
    // placed on their targets.
    p.SetBattleGlobals();
    FixRecursiveWaypoints(p.route);
    EvalRoutePositions(p.route);
    ULong uid = p.route;
    for (int i = 0; i < ALL_PACKAGES_MAX_WAYPOINTS && uid != 0; ++i) {
      const InfoWaypoint* w = PackageWaypoint(uid);
      if (w == nullptr) break;
      const SLong kind = WaypointKind(*w);
      std::fprintf(out, "    waypoint %04x: kind %d, name %d", static_cast<unsigned>(uid),
                   kind == EXPR_UNSET ? 0 : static_cast<int>(kind), WaypointName(uid));
      SLong distance = 0;
      SLong heading = 0;
      if (RouteLegInfo(uid, distance, heading)) {
        std::fprintf(out, ", leg %d at %d", static_cast<int>(distance), static_cast<int>(heading));
      }
      std::fprintf(out, "\n");
      uid = static_cast<ULong>(w->next);
    }
  }
}

// The squadron diary after the flight: each raid group with its result and text, its Gruppen, and
// the intercepts with their squadrons; per unit what it launched, lost, brought back damaged,
// the pilots lost and its kills by class.
void PrintDiaryUnit(std::FILE* out, const char* kind, const SquadronBase& e, const UByte* kills,
                    int classes) {
  std::fprintf(out, "      %s %d: launched %d, lost %d, damaged %d, pilots %d, kills", kind,
               static_cast<int>(e.SquadNum), static_cast<int>(e.noaclaunched),
               static_cast<int>(e.numlosses), static_cast<int>(e.numacdamaged),
               static_cast<int>(e.numpilotslost));
  for (int k = 0; k < classes; ++k) std::fprintf(out, " %d", static_cast<int>(kills[k]));
  std::fprintf(out, "\n");
}

void PrintDiaryIntercept(std::FILE* out, SLong i) {
  const DiaryData& d = SquadDiary::data;
  const DiaryIntercept& c = d.intercepts.records[static_cast<std::size_t>(i)];
  std::fprintf(out, "    intercept %d: time %d, contact %d at height %d\n", static_cast<int>(i),
               static_cast<int>(c.time), static_cast<int>(c.contactTime),
               static_cast<int>(c.contactHeight));
  for (SLong n = 0; n <= d.rafSquads.last; ++n) {
    const RAFSquadEntry& e = d.rafSquads.records[static_cast<std::size_t>(n)];
    if (e.intercept == i) PrintDiaryUnit(out, "squadron", e, e.kills.data(), 7);
  }
}

void PrintDiary(std::FILE* out) {
  const DiaryData& d = SquadDiary::data;
  std::fprintf(out, "squadron diary:\n");
  // Intercepts not (yet) tied to a raid group.
  for (SLong i = 0; i <= d.intercepts.last; ++i) {
    if (d.raidGroups.AtIndex(d.intercepts.records[static_cast<std::size_t>(i)].raidGroup) ==
        nullptr)
      PrintDiaryIntercept(out, i);
  }
  for (SLong g = 0; g <= d.raidGroups.last; ++g) {
    const RaidGroup& r = d.raidGroups.records[static_cast<std::size_t>(g)];
    std::fprintf(out, "  raid group %d: day %d, kind %d, target %04x, time %d, result %d \"%s\"\n",
                 static_cast<int>(g), r.day == DIARY_NONE ? -1 : static_cast<int>(r.day),
                 static_cast<int>(r.kind), static_cast<unsigned>(r.uid), static_cast<int>(r.time),
                 static_cast<int>(r.result), DiaryResultText(r.result).c_str());
    for (SLong n = 0; n <= d.lwSquads.last; ++n) {
      const LWSquadEntry& e = d.lwSquads.records[static_cast<std::size_t>(n)];
      if (e.raidGroup == g) PrintDiaryUnit(out, "Gruppe", e, e.kills.data(), 6);
    }
    for (SLong i = 0; i <= d.intercepts.last; ++i) {
      if (d.intercepts.records[static_cast<std::size_t>(i)].raidGroup == g)
        PrintDiaryIntercept(out, i);
    }
  }
}

// The campaign's mission start: the day's packages read from the tree's package file, written
// back as the package file of the flight and as the package battlefields, the records freed for
// the 3D world. False (told) when a file could not be written.
bool StartCampaignMission(std::FILE* out, std::FILE* err) {
  if (!LoadTreeTables(err)) return false;
  Campaign::CurrentTime = kCampaignStartTime;
  LoadPackages(true, nullptr);
  PrintPackages(out, "packages of the day");
  PrintRoutes(out);
  bool ok = false;
  {
    BOStream file(PackageFilePath());
    ok = WritePackages(Campaign_Packages, file) && file.Close();
  }
  ok = ok && WritePackageBattlefields(Campaign_Packages);
  if (!ok) {
    std::fprintf(err, "zarvenhold-sim: the packages of the day could not be written:\n%s\n",
                 _Error.CollectedText().c_str());
  }
  ClearUIDTable();
  InstallCampaignModeHooks();
  return ok;
}

// The overlay's movecode names stop at 39; the account names the ground codes above too, and
// the grouped aircraft's codes.
const char* AccountMoveCodeName(int code) {
  switch (code) {
    case 47:
      return "AUTO_MAPHOMEWARD";
    case 48:
      return "AUTO_MAPREARM";
    case 49:
      return "AUTO_MAPENGAGE";
    case 50:
      return "AUTO_MAPHOLD";
    case 51:
      return "AUTO_MAPATTACKRUN";
    case 52:
      return "AUTO_MAPDESTROYED";
    case 60:
      return "AUTO_SAGFOLLOW";
    case 61:
      return "AUTO_SAGFOLLOWCOMBAT";
    case 62:
      return "AUTO_MAPREMOVED";
    case GROUND_TOGLOBREF:
      return "GROUND_TOGLOBREF";
    case GROUND_BLOKE:
      return "GROUND_BLOKE";
    case GROUND_EMERGENCY:
      return "GROUND_EMERGENCY";
    case GROUND_HALTTRUCK:
      return "GROUND_HALTTRUCK";
    case GROUND_BLOKEFREAK:
      return "GROUND_BLOKEFREAK";
    default:
      return MoveCodeName(code);
  }
}

// The sum of an aircraft's damage bytes; 0 undamaged (or without a block).
int DamageOf(const AirStruc& ac) {
  int sum = 0;
  for (int n = aircraft_anim::LEFTWINGOUT; n <= aircraft_anim::Other; ++n) {
    sum += aircraft_anim::Byte(ac, n);
  }
  return sum;
}

// A target drawn with a group shape: the damage level of each of its elements (0 standing to 3
// destroyed) and whether the target counts as destroyed.
void PrintTarget(std::FILE* out, const item& target) {
  if (target.Anim.IsNull()) return;
  DeadItemWalker walker;
  walker.Init(target.shape, const_cast<item&>(target).Anim.Data());
  if (walker.ElementCount() < 2 || walker.Broken()) return;
  std::string levels;
  do {
    levels += ' ';
    levels += static_cast<char>('0' + walker.Damage());
  } while (walker.Next());
  std::fprintf(out, "  %04x target, shape %d, at %.3f km E %.3f km N, elements%s, %s\n",
               static_cast<unsigned>(target.UID()), static_cast<int>(target.shape),
               target.World.X / 100000.0, target.World.Z / 100000.0, levels.c_str(),
               TargetDamageLevel(&target) ? "destroyed" : "standing");
}

// One line per aircraft and ground item: which, where (km east and north of the map's corner,
// an aircraft's height in metres), heading in degrees, speed and what it is doing (its movecode
// and, for an aircraft, the step within it, bits 0-4 of ai.ManStep, the sum of its damage bytes
// once it has any and its crash code once it has one); then each target group's damage.
void PrintAccount(std::FILE* out, const char* when) {
  std::fprintf(out, "%s:\n", when);
  for (UniqueID uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(uid);
    if (it == nullptr) continue;
    if (it->Status.size == FORMATIONSIZE) {
      // A ground vehicle or a man.
      const auto* veh = static_cast<const FormationItem*>(it);
      const std::string type = veh->classtype != nullptr ? veh->classtype->Name() : "?";
      std::fprintf(out,
                   "  %04x %-12s %-9s %s at %.3f km E %.3f km N, heading %3d, speed %d, movecode "
                   "%d %s\n",
                   static_cast<unsigned>(uid), type.c_str(), SideName(veh->Nationality()),
                   veh->leader == nullptr ? "leader  " : "follower", veh->World.X / 100000.0,
                   veh->World.Z / 100000.0,
                   static_cast<int>(static_cast<unsigned>(veh->hdg) * 360 / 65536), veh->vel_,
                   veh->MoveCode(), AccountMoveCodeName(veh->MoveCode()));
      continue;
    }
    if (it->Status.size != AIRSTRUCSIZE) {
      PrintTarget(out, *it);
      continue;
    }
    const auto* ac = static_cast<const AirStruc*>(it);
    const std::string type = ac->classtype != nullptr ? ac->classtype->Name() : "?";
    std::fprintf(out,
                 "  %04x %-12s %-9s %s at %.1f km E %.1f km N %.0f m, heading %3d, speed %d, "
                 "movecode %d %s step %d%s",
                 static_cast<unsigned>(uid), type.c_str(), SideName(ac->Nationality()),
                 ac->formation == 0 ? "leader  " : "follower", ac->World.X / 100000.0,
                 ac->World.Z / 100000.0, ac->World.Y / 100.0,
                 static_cast<int>(static_cast<unsigned>(ac->hdg) * 360 / 65536), ac->vel_,
                 ac->MoveCode(), AccountMoveCodeName(ac->MoveCode()), ac->ai.ManStep & 0x1f,
                 ac == Manual_Pilot.ControlledAC2 ? " (player)" : "");
    if (ac->MoveCode() == AUTO_COMBAT) {
      std::fprintf(out, ", %s %s", ac->ai.simpleacm != 0 ? "simple" : "manual",
                   ManoeuvreName(ac->ai.manoeuvre & 0x7f));
    }
    if (const int damage = DamageOf(*ac); damage > 0) std::fprintf(out, ", damage %d", damage);
    if (ac->fly.pModel != nullptr && ac->fly.pModel->CrashCode != 0) {
      std::fprintf(out, ", crash code %d", static_cast<int>(ac->fly.pModel->CrashCode));
    }
    std::fprintf(out, "\n");
  }
}

// The death requests of the tick: each aircraft named starts its death sequence. False (with the
// reason told) when a UID names no aircraft then.
bool ApplyDowns(const SimOptions& options, long tick, std::FILE* err) {
  for (const DownRequest& down : options.downs) {
    if (down.tick != tick) continue;
    item* it = ItemFromUID(static_cast<UniqueID>(down.uid));
    if (it == nullptr || it->Status.size != AIRSTRUCSIZE) {
      std::fprintf(err, "zarvenhold-sim: --down %u:%ld: no aircraft has UID %u at tick %ld\n",
                   down.uid, down.tick, down.uid, tick);
      return false;
    }
    SetDeathMovecode(*static_cast<AirStruc*>(it), AUTO_DEATHSEQUENCE);
  }
  return true;
}

// Every aircraft of the world at the start, with its side.
void KnowAllAircraft(FightSummary& summary) {
  for (UniqueID uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(uid);
    if (it == nullptr || it->Status.size != AIRSTRUCSIZE) continue;
    summary.Aircraft(static_cast<UWord>(uid), static_cast<const AirStruc*>(it)->Nationality());
  }
}

// The warnings and fatal errors the error reporter collected since the last call, each line of
// them on a line of its own on err; the blank lines between a location and its text are left
// out, and a fatal error that follows a text without a line end starts a line of its own.
void PrintCollected(std::FILE* err) {
  static constexpr char kFatal[] = "Fatal Error:\n";
  static size_t printed = 0;
  const std::string text = _Error.CollectedText();
  // Text collected anew after a reset is printed from its start.
  if (text.size() < printed) printed = 0;
  if (text.size() == printed) return;
  size_t at = printed;
  printed = text.size();
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const size_t fatal = text.find(kFatal, at + 1);
    if (fatal != std::string::npos && fatal < end) end = fatal;
    if (end > at) {
      std::fprintf(err, "zarvenhold-sim: %.*s\n", static_cast<int>(end - at), text.data() + at);
    }
    at = end < text.size() && text[end] == '\n' ? end + 1 : end;
  }
  std::fflush(err);
}

uint64_t PrintDigest(std::FILE* out, long tick, const Inst3d& instance) {
  world_digest::Subject subject{instance.world, &instance};
  const std::vector<world_digest::PartDigest> parts = world_digest::DigestParts(subject);
  std::fprintf(out, "tick %ld", tick);
  for (const world_digest::PartDigest& p : parts) {
    std::fprintf(out, " %s %016" PRIx64, p.name.c_str(), p.hash);
  }
  std::fprintf(out, "\n");
  return world_digest::Combine(parts);
}

}  // namespace

int RunSim(const SimOptions& options, std::FILE* out, std::FILE* err) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(options.dataDir, ec)) {
    std::fprintf(err, "zarvenhold-sim: no data tree at '%s'\n", options.dataDir.c_str());
    return kUsageExit;
  }
  platform::ui::Headless().SetEcho(false);
  // The tree's own paths are resolved against the data root; a relative root given here would be
  // taken twice (the type files were then looked for, and written, inside the tree).
  const std::string dataDir = fs::absolute(options.dataDir, ec).string();
  platform::os::SetDataRoot(dataDir);
  // The generator's start state comes before anything draws from it.
  if (options.seed.has_value()) ApplySeed(*options.seed);
  // Error files go to a folder of the run's own, never into the data tree.
  const fs::path scratch = fs::temp_directory_path(ec) / "zarvenhold-sim";
  fs::create_directories(scratch, ec);
  platform::os::SetInstallRoot(scratch.string());
  DebugLog::StartSession(scratch.string());
  app::InstallHooks();
  Campaign::SetFlightOption(flight_options::REALISTIC, options.realistic);
  InitGlobalVarTable();
  // The same battle on every host: the file cache sizes itself from a fixed machine, not from
  // what the host has free at the moment (a busy host made the start-up report it short).
  File_Man.SetMemoryQuery(platform::os::FixedMemoryStatus);
  File_Man.setup();
  Vehicle_Manager.LoadVehicleTypes(dataDir);
  // The flight models' named curves, as the program's start-up reads them.
  LoadCurves();
  // The muzzle data, as the program's start-up reads them.
  LoadWeaponsFile();
  // The particle effects, as the program's start-up reads them: the transients the world
  // launches depend on which effects the particle system shows instead.
  ParticleManager::InitParticleSystem(platform::os::ResolveDataPath("particlesystem.ini"));
  ParticleManager::SetDensityFromSetting(TLX_Values.PARTICLE_DENSITY);
  if (options.plan) {
    const bool planned = RunPlan(out, err);
    if (!planned) PrintCollected(err);
    return planned ? 0 : 1;
  }
  if (options.newCampaign >= 0 && options.campaignDays > 0) {
    CampaignDaysWatch watch;
    watch.tickSeconds = options.tickSeconds;
    watch.fullStrength = options.campaignFullStrength;
    const bool ran = RunCampaignDays(options.newCampaign, options.campaignDays, out, err, watch);
    if (!ran) PrintCollected(err);
    return ran ? 0 : 1;
  }
  if (options.newCampaign >= 0) {
    const bool started = RunNewCampaign(options.newCampaign, out, err);
    if (!started) PrintCollected(err);
    return started ? 0 : 1;
  }
  if (options.campaign && options.mapSteps > 0) {
    const bool flown = RunMapSteps(options.mapSteps, out, err);
    if (!flown) PrintCollected(err);
    return flown ? 0 : 1;
  }
  if (options.campaign) {
    if (!StartCampaignMission(out, err)) {
      PrintCollected(err);
      return 1;
    }
  } else if (!LoadQuickMissions() || options.mission > QuickMissionCount() ||
             !ReadQuickMission(CurrentQuickMission, options.mission - 1)) {
    PrintCollected(err);
    // A damaged or missing file is the tree's fault, not the caller's: it is named with the
    // reason, and the run fails as a load does.
    const std::string problem = QuickMissionProblem();
    if (!problem.empty() || _Error.FatalFlag()) {
      std::fprintf(err, "zarvenhold-sim: the data tree has no quick mission %d (%s)\n",
                   options.mission,
                   problem.empty() ? "its files could not be named or read" : problem.c_str());
      return 1;
    }
    std::fprintf(err, "zarvenhold-sim: the data tree has no quick mission %d (it has %d)\n",
                 options.mission, QuickMissionCount());
    return kUsageExit;
  } else {
    g_playerPlace = options.playerPlace;
    InstallQuickMissionHooks();
  }
  world_digest::RegisterPart("transients", &DigestTransients);
  world_digest::RegisterPart("marks", &DigestMarks);
  g_out = out;
  g_printEvents = options.events;
  g_tick = 0;
  world_events::SetSink(&PrintEvent);
  ai::combat_events::SetObserver(&PrintCombat);
  const RadioHooks radioBefore = GetRadioHooks();
  RadioHooks radio = radioBefore;
  radio.messageQueued = &PrintRadioMessage;
  SetRadioHooks(radio);

  SilentTimer timer;
  // A picture needs a real library on a headless device; the world runs the same either way.
  ScreenshotDevice device;
  CLib3D* lib = nullptr;
  if (!options.screenshot.empty()) {
    std::string problem;
    if (!device.Open(problem, options.pictureWidth, options.pictureHeight)) {
      std::fprintf(err, "zarvenhold-sim: --screenshot: %s\n", problem.c_str());
      return 1;
    }
    lib = device.TakeLib();
  }
  // Heard: the output is the loopback device from the start, the front end's as much as 3D's.
  if (!options.audio.empty()) AudioCapture::UseLoopback();
  // The master releases the library when it is destroyed.
  Master_3d.Create(Mast3dParts{&timer, lib != nullptr ? lib : new NullLib3D, nullptr});
  PrepareReplayRun(options.replay);
  auto* instance = new Inst3d();
  if (ReplayRunFailed(options.replay)) {
    std::fprintf(err, "zarvenhold-sim: --play %s: not a replay this run can play\n",
                 options.replay.play.c_str());
  }
  instance->SetPaused(false);
  // Nobody is at the controls: the player's aircraft flies by its movecode, or, by hand, with
  // the controls left where they are.
  Manual_Pilot.Assign(Manual_Pilot.ControlledAC2, options.byHand ? 1 : 0);
  // What the load reported, warnings included, goes to err before the account.
  const bool loadFailed = _Error.FatalFlag() || ReplayRunFailed(options.replay);
  PrintCollected(err);
  if (options.campaign) {
    std::fprintf(out, "campaign: the packages of the day\n");
  } else {
    std::fprintf(
        out, "quick mission %d: %s\n", options.mission,
        QuickText(static_cast<int>(CurrentQuickMission.Long(QuickMissionRecord::kName))).c_str());
  }
  PrintAccount(out, "start");
  // The player's view: a view point kept on the player's aircraft, its cameras run once a move
  // cycle although nothing draws; its cuts to the event cameras are told with the events.
  views_hooks::SetCutNotes(options.events);
  const ViewsHooks& views = GetViewsHooks();
  ViewPoint* viewPoint = views.createViewPoint(Master_3d.g_lpLib3d, nullptr);
  // The world's effects find the view point where the 3D view leaves it: the crash roll of the
  // player's aircraft cuts to its event camera only when there is one.
  Transient_Manager.SetViewPoint(viewPoint);
  views.setViewedItem(viewPoint, Manual_Pilot.ControlledAC2, false);
  if (viewPoint != nullptr && options.viewMode != VIEWMODE_COCKPIT) {
    viewPoint->SetViewState(VIEWTARG_NONE, options.viewMode, 0, 50, 1);
  }
  AudioCapture audio;
  bool audioFailed = false;
  if (!options.audio.empty()) {
    std::string problem;
    if (!audio.Open(options.audio, instance, viewPoint, problem)) {
      std::fprintf(err, "zarvenhold-sim: --audio %s: %s\n", options.audio.c_str(), problem.c_str());
      audioFailed = true;
    }
  }
  FightSummary summary;
  KnowAllAircraft(summary);
  g_summary = &summary;

  bool shotFailed = false;
  auto shoot = [&] {
    std::string problem;
    PictureFacts facts;
    if (!TakeScreenshot(device, viewPoint, instance->world, options.screenshot, problem,
                        options.hidePlayer, &facts)) {
      std::fprintf(err, "zarvenhold-sim: --screenshot %s: %s\n", options.screenshot.c_str(),
                   problem.c_str());
      shotFailed = true;
      return;
    }
    std::fprintf(out, "picture at tick %ld: clear colour %06x, info line colour %06x\n",
                 static_cast<long>(g_tick), static_cast<unsigned>(facts.clearColour),
                 static_cast<unsigned>(facts.infoLineColour));
    if (options.frameSeconds != nullptr) {
      TimeFrames(device, viewPoint, instance->world, options.frameRepeats, *options.frameSeconds);
    }
  };
  if (!options.screenshot.empty() && options.screenshotAt == 0) shoot();

  auto next = std::chrono::steady_clock::now();
  bool downsFailed = false;
  const long firstTick = StartReplayRun(options.replay);
  for (g_tick = firstTick; g_tick <= options.ticks && !audioFailed; ++g_tick) {
    if (options.realtime) {
      next += std::chrono::milliseconds(Mast3d::kTimerPeriodMs);
      std::this_thread::sleep_until(next);
    }
    if (!ApplyDowns(options, g_tick, err)) {
      downsFailed = true;
      break;
    }
    const auto began = std::chrono::steady_clock::now();
    if (!options.audio.empty()) audio.BeforeTick();
    if (options.tickStep != nullptr) {
      if (!options.tickStep(*instance)) break;
    } else {
      Master_3d.TimerTick();
    }
    // Nothing draws here: the killed transients are freed once per tick, after the move.
    Transient_Manager.FlushDeadTransients();
    if (options.afterTick != nullptr && instance->world != nullptr)
      options.afterTick(*instance->world);
    if (options.snapshotAt == g_tick && instance->world != nullptr) SnapshotCheck(out, g_tick);
    if (viewPoint != nullptr) {
      viewPoint->SetFrameTime(static_cast<ULong>(Mast3d::kTimerPeriodMs));
      viewPoint->UpdateView();
    }
    if (!options.screenshot.empty() && g_tick == options.screenshotAt) shoot();
    if (!options.audio.empty() && !audio.AfterTick(g_tick, options.events ? out : nullptr)) {
      std::fprintf(err, "zarvenhold-sim: --audio %s: the sound file could not be written\n",
                   options.audio.c_str());
      audioFailed = true;
    }
    if (options.tickSeconds != nullptr) {
      options.tickSeconds->push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    if (options.reportEvery > 0 && g_tick % options.reportEvery == 0 && g_tick < options.ticks) {
      PrintDigest(out, g_tick, *instance);
    }
  }
  if (!downsFailed) {
    PrintAccount(out, "end");
    for (const std::string& line : summary.Lines()) std::fprintf(out, "%s\n", line.c_str());
    const uint64_t all = PrintDigest(out, options.ticks, *instance);
    std::fprintf(out, "digest %016" PRIx64 "\n", all);
    ReportReplayRun(options.replay, out);
  }
  FinishReplayRun();
  std::fflush(out);

  world_events::SetSink(nullptr);
  ai::combat_events::SetObserver(nullptr);
  SetRadioHooks(radioBefore);
  g_out = nullptr;
  g_summary = nullptr;
  {
    std::string problem;
    if (!audio.Close(problem)) {
      std::fprintf(err, "zarvenhold-sim: --audio %s: %s\n", options.audio.c_str(), problem.c_str());
      audioFailed = true;
    }
  }
  if (Transient_Manager.GetViewPoint() == viewPoint) Transient_Manager.SetViewPoint(nullptr);
  views.destroyViewPoint(viewPoint);
  views_hooks::SetCutNotes(false);
  // Closing the 3D world hands its results to the campaign, which reads its packages again.
  delete instance;
  // A quick mission's damage goes nowhere after the run: it is shown, and shown again after the
  // repair of a period end.
  if (!options.campaign && !downsFailed) {
    PrintWorldDamage(out, "world damage");
    World_Damage.Repair(1, 0);
    PrintWorldDamage(out, "world damage repaired");
    std::fflush(out);
  }
  if (options.campaign && !downsFailed) {
    LoadPackages(true, nullptr);
    PrintPackages(out, "packages after the flight");
    PrintWarStats(out, false);
    PrintDiary(out);
    std::fflush(out);
    ClearUIDTable();
  }
  // The overlay keeps the library it drew with: it goes with the master, so the overlay lets go
  // first (a second run in this process would otherwise ask the freed one for its screen size).
  OverLay::SetScreen(nullptr, nullptr);
  Master_3d.Destroy();
  device.Close();
  // And what the flight and the shut-down reported.
  PrintCollected(err);
  if (downsFailed) return kUsageExit;
  if (shotFailed || audioFailed) return 1;
  if (!ReplayRecorded(options.replay)) {
    std::fprintf(err, "zarvenhold-sim: --record %s: nothing was recorded (%s)\n",
                 options.replay.record.c_str(),
                 "the player's aircraft is of a type that may not be recorded, or the file could "
                 "not be written");
    return 1;
  }
  return loadFailed ? 1 : 0;
}

}  // namespace simtool
