#pragma once
// The aircraft record (size class 12). The world model, the movement code and the aircraft
// helpers name the members below.

#include <array>
#include <cstdint>

#include "world/item.h"

class Model;
class VehicleInit;
struct DestinationCell;
struct WindCorrectionResult;
class ACMRecord;
class ModelInstruments;
class SquadDiaryEntry;

struct AirStrucAi {
  // The first byte of the AI state: the squadron value + 1 at load; the waypoint actions 21 to
  // 27 set it to 0..6.
  UByte squadronbyte = 0;
  SquadDiaryEntry* diaryptr = nullptr;
  item* unfriendly = nullptr;  // the item attacked or intercepted; set through SetUnfriendly
  // The last four enemy groups that this group reported, newest first.
  std::array<item*, 4> spotted{};
  item* homebase = nullptr;
  item* attacker = nullptr;  // the aircraft that has chosen this one as its target
  UByte combatskill = 0;     // pilot skill 0..255
  // The AI word. Bits 0-7:
  UByte ManStep : 5 = 0;    // the step of the current manoeuvre (or movecode); 0 it starts
  UByte aiflag : 1 = 0;     // the battlefield's AI flag
  UByte simpleacm : 1 = 0;  // the simple executor runs this aircraft's combat
  UByte inarea : 1 = 0;     // a covering area lies under the aircraft
  // Bits 8-15, the formation and decision flags: bits 0-1 the target preference (0 none,
  // 1 fighters, 2 bombers), bits 3-5 the preferred formation attack, bit 6 the break-off route.
  UByte decisionflags = 0;
  // Bits 16-23: the manoeuvre (a MANOEUVRE value, or the step code of a route manoeuvre) and
  // the mark of an aircraft that has moved in this world tick.
  UByte manoeuvre : 7 = 0;
  UByte moved : 1 = 0;
  UByte aiword3 = 0;  // bits 24-31, unused
  UByte morale = 0;   // 0..255
  // Four bytes of skill state after the morale that the loaders set (0, 3 or 0, 3, 3: the RAF's
  // pilots take 3 for the second) and the combat AI reads.
  std::array<UByte, 4> skillstate{};
  // The workspace of the manoeuvre routines starts here.
  UByte attackform = 0;  // the formation attack chosen for the aircraft; 0 none
  SWord desiredroll = 0;
  SWord desiredpitch = 0;
  // The three last pitch and heading intercepts to the target, newest first.
  std::array<SWord, 3> pitchhistory{};
  std::array<SWord, 3> hdghistory{};
  SWord desiredhdg = 0;
  SLong desiredalt = 0;  // height a routine holds, centimetres
  SLong timing = 0;      // the engagement's timing word; SetEngage clears it
  UWord crashheading = 0;
  UWord lasthitter = 0;  // UID (14 bits) of the last item whose hit damaged the aircraft; 0 none
  // Rendezvous timing of the route: the waypoint time it was worked out for, and the speed
  // that arrives then.
  SLong rendezvoustime = 0;
  SLong rendezvousspeed = 0;
  // The last straggler distance of the aircraft behind its slot, in sqrt(range / 50000) steps.
  SLong stragglerstep = 0;
  SLong crashspeed = 0;
  SLong aistate = 1;  // 11 is tested by IsAIState11
  // The mode byte the waypoint actions give the aircraft (0-3): how its wingmen are handled.
  UByte elementmode = 0;
  UByte flightmode = 0;     // the same for a next flight
  UByte engagestarted = 0;  // set by the first reaction to being shot at
  UByte peeloffdone = 0;    // the decision code has given the aircraft its target
  // Set once the route following has made an engagement with the player, or has started the
  // autopilot hold.
  UByte decisionmade = 0;
  // The training leader's follow score (centiseconds the player kept on its tail).
  SLong followscore = 0;
  // Set once the route following has reported the aircraft flying on without a waypoint, so
  // that the warning is not repeated every step.
  UByte noroutereported = 0;
  // Set once a landing outcome has reported a touch that needs no outcome, so that the report
  // is not repeated every step.
  UByte landingerrorreported = 0;
  // Damage-behaviour flags, cleared together at construction.
  UByte islimpinghome = 0;
  UByte isindeeptrouble = 0;
  UByte gunnerisdead = 0;
  UByte enginefailing = 0;
  UByte enginefailuredone = 0;
  UByte enginefire = 0;         // the engine damage has reached the fire level
  UByte enginefirehandled = 0;  // the crash or bail-out for that fire has started
  UByte bombingdone = 0;
  UByte spiralchosen = 0;
  UByte formationnear = 0;  // near its formation slot; cleared when the slot is far
  // The Bf 110 circle of the manoeuvre choice: the group was sent into a Lufbery circle, and
  // that rule has ended.
  UByte bf110grouprule = 0;
  UByte bf110groupdone = 0;
  SLong lastmanoeuvre = 0;  // the manoeuvre most recently started, but for MANOEUVRE_TRANSITION
};

struct AirStrucStore {
  std::array<UByte, 8> state{};
  SLong weight = 0;
  SLong drag = 0;
};

// The load of the stores on one side of an aircraft, as the launcher walk adds it up and firing
// and releases take it off: initial and current values of the two per-unit loads (A and B).
struct StoresAccumulator {
  SLong initialA = 0;
  SLong initialB = 0;
  SLong currentA = 0;
  SLong currentB = 0;
};

struct AirStrucStores {
  // The accumulators by side: x above 40 (right wing), centre, x below -40 (left wing).
  static constexpr int RIGHT = 0;
  static constexpr int CENTRE = 1;
  static constexpr int LEFT = 2;
  std::array<StoresAccumulator, 3> load{};
  // What the stores of a side weigh in the type's weight unit (10 g; the loads count 0.1 g), and
  // their drag area (cm², as the loads count it).
  double Weight(int side) const { return load[static_cast<size_t>(side)].currentA * 0.01; }
  double Drag(int side) const { return load[static_cast<size_t>(side)].currentB; }
  std::array<UByte, 4> state1{};
  std::array<AirStrucStore, 3> store{};
  UWord countdown = 0;  // of the stores and gunners, centiseconds; every move takes a step
};

struct AirStrucWeap {
  static constexpr UByte kEjectedBit = 0x08;

  bool Ejected() const { return (flags & kEjectedBit) != 0; }
  void SetEjected(bool on) {
    flags = static_cast<UByte>(on ? (flags | kEjectedBit) : (flags & ~kEjectedBit));
  }

  // The flag word is flags (low byte) and state1: bits 0-2 the firing flags (machine guns,
  // cannon, stores released), bit 3 Ejected, bits 11-15 the weapon load.
  UByte flags = 0;
  UByte state1 = 0;
  UByte attackweapon = 0;  // 0x20 bombs, 0x30 rockets, 0 guns
  UByte state2 = 0;
  SWord scaledrate = 0;
  // The selected weapon: a launcher type below 32, 224 guns and cannon together (225 while
  // cannon rounds are fewer than the total), 255 none.
  UByte selected = 255;
  // The last round fired from each of the five launcher records (the salvo link's head);
  // cleared when that round dies. The block's records keep their byte layout beside it.
  item* lastround[5] = {};
  // The smallest gun type (below 32) the launcher walk armed the aircraft with; 255 none.
  UByte lowestgun = 255;
  // The player's weapon state: the refire countdown (centiseconds), the shown rounds of the
  // selected class (as counted and as last shown), the cannon rounds, each record's rounds as
  // last shown, the cannon rounds of the last shot and whether a burst is running.
  SWord refire = 0;
  SWord ammototal = 0;
  SWord ammoshown = 0;
  SWord cannontotal = 0;
  SWord shownrounds[5] = {};
  SWord cannonshots = 0;
  bool bursting = false;

  // The firing flags of the flag word.
  static constexpr UByte kGunsFiring = 0x01;
  static constexpr UByte kCannonFiring = 0x02;
  static constexpr UByte kStoresReleased = 0x04;
};

class AirStruc;

struct AirStrucFly {
  AirStruc* nextflight = nullptr;
  AirStruc* leadflight = nullptr;
  AirStruc* expandedsag = nullptr;
  SWord numinsag = 0;
  SWord enginespeed = 0;
  SWord thrustpercent = 0;
  UWord propsetting = 0;
  UWord cpitch = 0;  // above 0x8000: not set
  item* route = nullptr;
  UByte manoeuvrecontrol = 0;  // control flags the manoeuvre in progress holds; 0 none
  std::array<UByte, 13> controlstate1{};
  SWord aileron = 0;
  SWord elevator = 0;
  SWord rudder = 0;
  std::array<UByte, 2> controlstate2{};
  Model* pModel = nullptr;
  ACMRecord* pControlLaws = nullptr;
  ModelInstruments* pInst = nullptr;
  double turnstep = 0;                  // the heading change of the last move, as a signed angle
  std::array<SLong, 4> fuel_content{};  // thousandths of the class type's weight unit
  std::array<UByte, 4> use_this_tank{};
  SWord enginespeed2 = 0;  // second engine speed word
  std::array<UByte, 4> state1{};
  float lastheight = 0.0f;  // -100000.0 until first set
};

class AirStruc : public AirItemBase {
 public:
  static constexpr float kUnsetHeight = -100000.0f;

  AirStruc();
  ~AirStruc();
  // Shallow, like item: the copy shares the flight model.
  AirStruc(const AirStruc&) = default;
  AirStruc& operator=(const AirStruc&) = default;

  bool IsAIState11() const { return ai.aistate == 11; }
  // The home airfield, or null when the aircraft has none or the battlefield's reference to it
  // still waits for the airfield to be loaded.
  item* HomeBase() const {
    return reinterpret_cast<intptr_t>(ai.homebase) == -1 ? nullptr : ai.homebase;
  }

  // Shared helpers of the movement code, the AI and the flight model (aircraft_helpers.cpp;
  // include aircraft_helpers.h for the result types and the shared cells they use).

  // Whether Intercept().range is inside the destination cell's arrival radius (a zero radius
  // means the distance the aircraft covers in 3.3 ticks, and nothing beyond 50000).
  bool IsWithinArrivalRange() const;
  // Velocity components from hdg, pitch and vel_.
  void CalcVelXYZ();
  void CalcVelXYZ2() { CalcVelXYZ(); }
  // vel_ += a * frame time / 10; returns the increment.
  SLong Accelerate(SLong a);
  // The type's best climbing speed at the aircraft's height, less 2%.
  SLong BestClimbSpeed() const;
  // The type's dive and level speed limits at the aircraft's height.
  SLong MaxDiveVel() const;
  double MaxVelAtHeight() const;
  // Acceleration along the flight path towards target speed, from weight, height and speed;
  // 0 when it would not drive vel_ towards the target, or the target is negative.
  SLong CalcClimbRate(SLong target) const;
  // Turn rate from the bank angle, limited by the type's pitch rate; vel_ 0 becomes 1. The
  // model's turn-rate cell takes the mean of its old value and this rate.
  SLong CalcRollTurnRate();
  // Turns by a and rolls the wings level at the type's roll rate; true once level.
  bool TurnStep(SLong a);
  // Moves the engine speed one frame time towards what throttle, pitch and speed ask.
  void EngineRpmStep();
  // WindCorrectionFor with the wind at the aircraft's height (GetWindHdgSpeed).
  WindCorrectionResult WindCorrection(SLong speed, Angles heading, Angles pitch) const;
  // Launch velocity of a round from gun point (world position) that meets the aircraft's
  // line of flight at the CONVERGENCE range, plus the aircraft's own velocity.
  void GunConvergenceVelocity(SLong muzzle_speed, SLong gx, SLong gy, SLong gz,
                              Coords3D& velocity) const;
  // The aircraft's place in its formation (into Destination_Cell and returned): the layout by
  // formation and formpos, turned by the reference's heading and added to its position. The
  // reference defaults to the lead flight (or the leader, for a place in a flight).
  const DestinationCell& FormationPos(const AirStruc* reference) const;
  // Takes over the leader's attitude and speeds when within 5 degrees of it in heading and
  // pitch (returning whether the wings are level); otherwise clears the reached bits.
  bool CopyLeaderAttitude(const AirStruc& lead);
  // Aircraft in the squadron: every flight from the group leader along fly.nextflight, each
  // with its follower chain.
  SLong SquadronAircraftCount() const;
  void SetTimer(UWord value) { manoeuvretime = value; }
  // Where the aircraft is heading for (into Destination_Cell and returned): its waypoint's
  // position (offset from the waypoint's target or the route record when it has one) with the
  // waypoint's arrival radius, or without a waypoint 80000 above its home base with radius
  // 160000. A height of 0 or less is taken as that much above the ground.
  const DestinationCell& CurrentDesPos() const;
  // On the ground with a damaged wheel the aircraft drags: vel_ and value lose 2%. Returns
  // value, reduced or not.
  SLong SlowOnGround(SLong value);
  // The World of the item the aircraft attacks; null when none.
  const Coords3D* UnfriendlyWorld() const;
  // The buffet shake: 0 for the ghost aircraft, else the signed high byte of the sine-table
  // entry at phase (model buffet rate x frame time + UID x 64) x 16, kept to 16 bits;
  // BuffetNoiseWord gives that entry halved. An aircraft without a model has rate 0.
  SByte BuffetNoise() const;
  SWord BuffetNoiseWord() const;
  // Weapons and stores (the launcher records of the animation block; a group record standing
  // for several aircraft counts as armed). A launcher of kind's family has rounds.
  bool HasLoadedLauncher(SLong kind) const;
  // Guns, bombs or rockets left.
  bool HasBombLoad() const;
  // Selects the first of bombs, rockets and guns that has rounds; false when none.
  bool SelectBombKind();
  // Napalm (launcher type 0x24) left in one of the first five records.
  bool HasLauncherKind24() const;
  // Always 0 (the ground movers' vertical speed).
  static SLong ReturnZero(const VehicleInit* /*classtype*/) { return 0; }

  AirStrucAi ai;
  AirStrucStores stores;
  AirStrucWeap weap;
  AirStrucFly fly;
  // A grouped-aircraft record's marking code (its squadron's code base and its place), which
  // the aircraft it stands for take when they are made; single aircraft carry theirs as code
  // letters in their animation block instead.
  ULong marking = 0;
  // Reporting flags: bit 5 the loss has been reported (the radio calls it once).
  ULong reportflags = 0;
  // Centiseconds since the bombs were last given back in a multiplayer battle.
  double rearmtimer = 0;
};
