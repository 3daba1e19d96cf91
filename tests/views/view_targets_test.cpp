// The view target handlers: nearest, next and previous aircraft with wrapping, the choice of
// only what is in front of the eye, the reset when nothing is found, lost targets and the
// handlers of the radio message's subject, the AI's enemy and the escortee.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/mobile_lists.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/waypoint.h"

namespace {

constexpr SLong kTargetsGround = 3000;
// The player and the test aircraft share this height, so the distance between them depends only on
// the east and north offsets given to each aircraft.
constexpr SLong kHeight = 100000;
constexpr SLong kCentre = 0x2000000;
constexpr UByte kPlayerSide = 1;
constexpr UByte kEnemySide = 2;

// Stands outside the fixture because the campaign hook's lambda captures nothing. The hook reads
// it on each call, so a test can switch an option halfway through.
ULong g_options = 0;
item* g_messageSubject = nullptr;

// Shared setting for the target tests: the player's aircraft on the mobile lists, a view point
// looking from it, and hooks whose answers the tests control through the two globals above.
// Handlers find candidates through the lists, so a test only has to add aircraft, call a handler
// and read the view point's public state.
class ViewTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _Error.ResetForTests();
    savedSettings_ = TLX_Values;
    // Unlike the landscape hook, these two sets are saved as a whole and restored in TearDown,
    // because their replacements read globals that belong to these tests.
    savedCampaign_ = GetCampaignHooks();
    savedSound_ = GetSoundHooks();
    // Whatever an earlier test left on the lists would otherwise be offered as a target here.
    mobile_lists::ResetForTests();
    LandscapeHooks landscape = GetLandscapeHooks();
    landscape.groundLevelAt = [](const Coords3D&) { return kTargetsGround; };
    SetLandscapeHooks(landscape);
    g_options = 0;
    CampaignHooks campaign = savedCampaign_;
    campaign.gameSettings = [] {
      GameSettingsWords words;
      words.options = g_options;
      return words;
    };
    SetCampaignHooks(campaign);
    g_messageSubject = nullptr;
    SoundHooks sound = savedSound_;
    sound.currentMessageSubject = [] { return g_messageSubject; };
    SetSoundHooks(sound);

    player_.uniqueID.count = AirPlaneBAND;
    player_.World = {kCentre, kHeight, kCentre};
    player_.SetNationality(kPlayerSide);
    player_.SetMoveCode(1);  // flown by the player
    AddToMobileLists(player_);
    Persons2::PlayerSeenAC = &player_;
    // Created after the hooks and the player are in place, then given the player as its viewed
    // item, since the enemy and friendly sides are taken from that item.
    view_ = std::make_unique<ViewPoint>(nullptr, nullptr);
    view_->SetViewedItem(&player_, false);
    // The eye at the pilot, looking north (the cockpit camera puts it there).
    view_->viewer.World = player_.World;
    view_->viewer.hdg = ANGLES_0Deg;
    view_->viewer.pitch = ANGLES_0Deg;
  }
  void TearDown() override {
    // The view point goes first, while the aircraft its slots may point to still exist. The lists
    // are then emptied before the fixture destroys those aircraft.
    view_.reset();
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
    mobile_lists::ResetForTests();
    SetCampaignHooks(savedCampaign_);
    SetSoundHooks(savedSound_);
    TLX_Values = savedSettings_;
    _Error.ResetForTests();
  }

  // An aircraft of a side, dx east and dz north of the player, on the aircraft list.
  AirStruc& Aircraft(UByte side, SLong dx, SLong dz) {
    auto a = std::make_unique<AirStruc>();
    // The player has AirPlaneBAND itself, so the first aircraft gets the number after it and each
    // further one the next.
    a->uniqueID.count = static_cast<UWord>(AirPlaneBAND + 1 + aircraft_.size());
    a->World = {kCentre + dx, kHeight, kCentre + dz};
    a->SetNationality(side);
    a->SetMoveCode(0);
    AddToMobileLists(*a);
    aircraft_.push_back(std::move(a));
    return *aircraft_.back();
  }

  // Presses a target key for enemies: direction 0 chooses the nearest, 1 the next farther one and
  // -1 the next nearer one. The slot lastEnemy is both where the search starts and where the
  // choice is stored, so repeated calls step along.
  bool Next(SLong direction) {
    view_->targetKeyPressed = true;
    return view_->SelectAircraftTarget(view_->EnemySide(), direction, view_->lastEnemy);
  }

  AirStruc player_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  std::unique_ptr<ViewPoint> view_;
  TLXValues savedSettings_;
  CampaignHooks savedCampaign_;
  SoundHooks savedSound_;
};

TEST_F(ViewTargetsTest, SidesFollowTheViewedItem) {
  EXPECT_EQ(view_->EnemySide(), 2);
  EXPECT_EQ(view_->FriendlySide(), 1);
  // The sides are worked out at each call from the viewed item's nationality, so changing it swaps
  // both answers without setting the viewed item again.
  player_.SetNationality(2);
  EXPECT_EQ(view_->EnemySide(), 1);
  EXPECT_EQ(view_->FriendlySide(), 2);
}

TEST_F(ViewTargetsTest, NearestNextAndPreviousStepThroughTheEnemiesByDistanceAndWrap) {
  AirStruc& near = Aircraft(kEnemySide, 0, 1000);
  AirStruc& middle = Aircraft(kEnemySide, -3000, 0);
  AirStruc& far = Aircraft(kEnemySide, 0, -5000);
  // None of these is ever chosen: a friend nearer than all, a dead enemy, one out of range, one
  // leaving the sky, and the group record of an expanded group.
  Aircraft(kPlayerSide, 0, 500);
  // The dead, leaving, friendly and group candidates are all closer than the nearest valid enemy
  // at 1000, so a missing filter would change the nearest choice. The one at 2600000 would show
  // instead when stepping on from the farthest enemy.
  Aircraft(kEnemySide, 200, 0).Status.deaded = 1;
  Aircraft(kEnemySide, 0, 2600000);
  Aircraft(kEnemySide, 300, 0).SetMoveCode(0x27);
  AirStruc group;
  group.uniqueID.count = AirPlaneBAND - 1;
  group.World = {kCentre + 100, kHeight, kCentre};
  group.SetNationality(kEnemySide);
  // The pointer to an expanded member marks this record as a group whose aircraft are listed on
  // their own. At distance 100 it would win every nearest choice if it were not skipped.
  group.fly.expandedsag = &near;
  AddToMobileLists(group);

  const struct {
    const char* name;
    item* from;
    SLong direction;
    item* expected;
    SLong range;
  } cases[] = {
      {"nearest", nullptr, 0, &near, 1000},
      {"nearest from another", &far, 0, &near, 1000},
      {"next", &near, 1, &middle, 3000},
      {"next again", &middle, 1, &far, 5000},
      {"next wraps to nearest", &far, 1, &near, 1000},
      {"next without one starts at the nearest", nullptr, 1, &near, 1000},
      {"previous", &far, -1, &middle, 3000},
      {"previous wraps to nearest", &near, -1, &near, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view_->lastEnemy = c.from;
    // Set again for each row, because the choice before has already turned the cockpit into the
    // padlock.
    view_->state.mode = VIEWMODE_COCKPIT;
    EXPECT_TRUE(Next(c.direction));
    EXPECT_EQ(view_->target, c.expected);
    EXPECT_EQ(view_->lastEnemy, c.expected);
    EXPECT_EQ(view_->targetRange, c.range);
    EXPECT_EQ(view_->state.target, VIEWTARG_ENEMY);
    // The cockpit becomes the padlock once a target is chosen.
    EXPECT_EQ(view_->state.mode, VIEWMODE_PADLOCK);
    EXPECT_FALSE(view_->targetKeyPressed);
    EXPECT_FALSE(view_->viewNotAvailable);
  }
  // Friends are chosen the same way from their own slot.
  view_->targetKeyPressed = true;
  view_->state.mode = VIEWMODE_TRACK;
  EXPECT_TRUE(view_->SelectAircraftTarget(view_->FriendlySide(), 0, view_->lastFriend));
  // The friend at distance 500 was the fourth aircraft created, hence index 3. Starting from the
  // track view, a choice leads to the outside target view and not to the padlock.
  EXPECT_EQ(view_->target, aircraft_[3].get());
  EXPECT_EQ(view_->state.target, VIEWTARG_FRIEND);
  EXPECT_EQ(view_->state.mode, VIEWMODE_OUTSIDE_TARGET);
}

TEST_F(ViewTargetsTest, TheOnlyEnemyInRangeIsChosenAgainByTheNextKey) {
  AirStruc& only = Aircraft(kEnemySide, 0, 4000);
  view_->lastEnemy = &only;
  // Nothing lies farther than 4000, so the search wraps to the nearest, which is the same
  // aircraft. That counts as success and must not reset the target.
  EXPECT_TRUE(Next(1));
  EXPECT_EQ(view_->target, &only);
}

TEST_F(ViewTargetsTest, PadlockWhenVisibleSkipsWhatIsBehindForTheNearestChoiceOnly) {
  AirStruc& behindNear = Aircraft(kEnemySide, 0, -500);
  AirStruc& front = Aircraft(kEnemySide, 0, 1000);
  AirStruc& behindFar = Aircraft(kEnemySide, 0, -2000);

  EXPECT_TRUE(Next(0));
  EXPECT_EQ(view_->target, &behindNear) << "without the option the closest is taken";

  // The campaign hook returns this option from the next call on. The remembered enemy is cleared
  // as well, so the search starts afresh.
  g_options = 1u << 1;
  view_->lastEnemy = nullptr;
  EXPECT_TRUE(Next(0));
  EXPECT_EQ(view_->target, &front);
  // Distances are 500 behind, 1000 in front and 2000 behind. Next goes from 1000 to 2000
  // regardless of direction, the wrap passes over 500 and returns to 1000, and previous then does
  // reach 500.
  EXPECT_TRUE(Next(1));
  EXPECT_EQ(view_->target, &behindFar) << "next steps to one behind";
  EXPECT_TRUE(Next(1));
  EXPECT_EQ(view_->target, &front) << "the wrap to the nearest skips the one behind";
  EXPECT_TRUE(Next(-1));
  EXPECT_EQ(view_->target, &behindNear) << "previous steps to one behind";

  // Looking south, the ones behind are in front.
  view_->viewer.hdg = ANGLES_180Deg;
  view_->lastEnemy = nullptr;
  EXPECT_TRUE(Next(0));
  EXPECT_EQ(view_->target, &behindNear);
}

TEST_F(ViewTargetsTest, NoEnemyResetsTheTargetAndRequestsViewNotAvailable) {
  Aircraft(kPlayerSide, 0, 1000);
  Aircraft(kEnemySide, 0, 3000000);
  // Dead but within range, while the other enemy is alive but too far and the near aircraft is a
  // friend. Each fails for a different reason, so no candidate is left.
  AirStruc& gone = Aircraft(kEnemySide, 0, 2000);
  view_->lastEnemy = &gone;
  view_->target = &gone;
  view_->state.target = VIEWTARG_ENEMY;
  view_->state.mode = VIEWMODE_PADLOCK;
  // Marked dead only after it has become the target, as when a padlocked enemy is destroyed. The
  // remembered enemy must be dropped too, not just the target.
  gone.Status.deaded = 1;
  EXPECT_FALSE(Next(1));
  EXPECT_EQ(view_->target, nullptr);
  EXPECT_EQ(view_->lastEnemy, nullptr);
  EXPECT_EQ(view_->state.target, VIEWTARG_NONE);
  EXPECT_EQ(view_->state.mode, VIEWMODE_COCKPIT);
  EXPECT_TRUE(view_->viewNotAvailable);
}

TEST_F(ViewTargetsTest, ChosenAgainWithoutAKeyTheLivingTargetStays) {
  Aircraft(kEnemySide, 0, 1000);
  AirStruc& far = Aircraft(kEnemySide, 0, 5000);
  view_->lastEnemy = &far;
  // No key has been pressed, so the handler keeps the remembered enemy at 5000 although another is
  // at 1000. Only when the remembered one is dead does it choose the nearest.
  view_->RunTargetHandler(VIEWTARG_ENEMY);
  EXPECT_EQ(view_->target, &far);
  far.Status.deaded = 1;
  view_->RunTargetHandler(VIEWTARG_ENEMY);
  EXPECT_EQ(view_->target, aircraft_[0].get());
}

TEST_F(ViewTargetsTest, ResetTargetTurnsTheModeAndAsksForTheQuitLine) {
  // Modes that need a target turn into one that does not, and the status is left alone. The map
  // keeps both its mode and the status. Modes that already work without a target stay and get
  // status 17.
  const struct {
    SLong mode;
    SLong expected;
    SLong status;
  } cases[] = {
      {VIEWMODE_PADLOCK, VIEWMODE_COCKPIT, -1},       {VIEWMODE_OUTSIDE_TARGET, VIEWMODE_TRACK, -1},
      {VIEWMODE_REVERSE_PADLOCK, VIEWMODE_TRACK, -1}, {VIEWMODE_MAP, VIEWMODE_MAP, -1},
      {VIEWMODE_COCKPIT, VIEWMODE_COCKPIT, 17},       {VIEWMODE_TRACK, VIEWMODE_TRACK, 17},
      {VIEWMODE_CHASE, VIEWMODE_CHASE, 17},
  };
  AirStruc& enemy = Aircraft(kEnemySide, 0, 1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // A marker value put in by the test: finding -1 afterwards means the reset did not write a
    // status.
    view_->readouts.statusKind = -1;
    view_->state.mode = c.mode;
    view_->state.target = VIEWTARG_ENEMY;
    view_->target = &enemy;
    // Both low bits are set, so the check can tell them apart: the reset clears the 1 bit and
    // leaves the 2 bit. Only the map row ends at 3.
    view_->mapFlags = 3;
    view_->mapShown = 1;
    view_->ResetTarget();
    EXPECT_EQ(view_->state.mode, c.expected);
    EXPECT_EQ(view_->state.target, VIEWTARG_NONE);
    EXPECT_EQ(view_->target, nullptr);
    EXPECT_EQ(view_->readouts.statusKind, c.status);
    // The map's set-up marks the map mode again.
    EXPECT_EQ(view_->mapFlags, c.expected == VIEWMODE_MAP ? 3 : 2);
    EXPECT_EQ(view_->mapShown, 0);
  }
}

TEST_F(ViewTargetsTest, DeathBreaksThePadlockOnlyPastTheDeathClock) {
  AirStruc& enemy = Aircraft(kEnemySide, 0, 1000);
  Model model;
  // The model is local to this test while the aircraft lives until the fixture goes, so the
  // pointer is cleared again at the end.
  enemy.fly.pModel = &model;
  const struct {
    bool breaks;
    bool dead;
    UWord clock;
    bool lost;
  } cases[] = {
      {true, true, 999, false},   {true, true, 1000, true},   {false, true, 5000, false},
      {true, false, 5000, false}, {true, true, 0x8000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.breaks << " " << c.dead << " " << c.clock);
    TLX_Values.DEATH_BREAKS_PADLOCK = c.breaks;
    enemy.Status.deaded = c.dead ? 1 : 0;
    model.deathtimer = c.clock;
    // Target, slot and state are set again for each row, because a lost target empties them.
    view_->target = &enemy;
    view_->lastEnemy = &enemy;
    view_->state.target = VIEWTARG_ENEMY;
    EXPECT_EQ(view_->TargetLost(), c.lost);
    EXPECT_EQ(view_->target, c.lost ? nullptr : &enemy);
    EXPECT_EQ(view_->lastEnemy, c.lost ? nullptr : &enemy);
  }
  enemy.fly.pModel = nullptr;
}

TEST_F(ViewTargetsTest, LostTargets) {
  AirStruc& leaving = Aircraft(kEnemySide, 0, 1000);
  leaving.SetMoveCode(0x27);
  view_->target = &leaving;
  // A target that is leaving counts as lost while still alive and without a death clock. The call
  // also clears the target, which the second call then meets as null.
  EXPECT_TRUE(view_->TargetLost());
  EXPECT_EQ(view_->target, nullptr);
  EXPECT_TRUE(view_->TargetLost()) << "no target counts as lost";
  // Never lost: the player's aircraft, the view point's own item, a waypoint.
  player_.Status.deaded = 1;
  TLX_Values.DEATH_BREAKS_PADLOCK = true;
  view_->target = &player_;
  EXPECT_FALSE(view_->TargetLost());
  view_->target = &view_->viewer;
  EXPECT_FALSE(view_->TargetLost());
}

TEST_F(ViewTargetsTest, MessageSubjectAiEnemyAndEscortee) {
  AirStruc& enemy = Aircraft(kEnemySide, 0, 1000);
  AirStruc& leader = Aircraft(kPlayerSide, 0, 2000);

  // The message subject, but never the player's own aircraft.
  g_messageSubject = &enemy;
  EXPECT_TRUE(view_->SelectMessageSubject());
  EXPECT_EQ(view_->target, &enemy);
  EXPECT_EQ(view_->lastMessageSubject, &enemy);
  EXPECT_EQ(view_->state.target, VIEWTARG_MESSAGE);
  // The player's own aircraft as the subject is treated like no subject at all: the earlier target
  // is dropped and the view is reported as not available.
  g_messageSubject = &player_;
  view_->viewNotAvailable = false;
  EXPECT_FALSE(view_->SelectMessageSubject());
  EXPECT_EQ(view_->target, nullptr);
  EXPECT_TRUE(view_->viewNotAvailable);

  // The AI's enemy while it lives.
  player_.ai.unfriendly = &enemy;
  EXPECT_TRUE(view_->SelectAiEnemy());
  EXPECT_EQ(view_->target, &enemy);
  EXPECT_EQ(view_->lastEnemy, &enemy);
  EXPECT_EQ(view_->state.target, VIEWTARG_AI_ENEMY);
  enemy.Status.deaded = 1;
  view_->viewNotAvailable = false;
  EXPECT_FALSE(view_->SelectAiEnemy());
  EXPECT_TRUE(view_->viewNotAvailable);
  enemy.Status.deaded = 0;

  // With Padlock_Enemy_AI_Targeting_Player: the first enemy in combat with the player.
  AirStruc ghost;
  Persons2::PlayerGhostAC = &ghost;
  TLX_Values.Padlock_Enemy_AI_Targeting_Player = true;
  // At 8000 it is farther away than the living enemy at 1000, so choosing it shows that the search
  // goes by whom an aircraft is fighting and not by distance.
  AirStruc& attacker = Aircraft(kEnemySide, 0, 8000);
  attacker.ai.unfriendly = &ghost;
  attacker.SetMoveCode(63);
  EXPECT_TRUE(view_->SelectAiEnemy());
  EXPECT_EQ(view_->target, &attacker);
  attacker.SetMoveCode(0);
  // The attacker still names the player's ghost as its enemy, but its move code is no longer a
  // combat one. The player's own AI enemy is alive at this point and is still not used, because
  // the setting replaces that choice.
  EXPECT_FALSE(view_->SelectAiEnemy());

  // The escortee (the leader).
  player_.leader = &leader;
  EXPECT_TRUE(view_->SelectEscortee());
  EXPECT_EQ(view_->target, &leader);
  EXPECT_EQ(view_->lastFriend, &leader);
  EXPECT_EQ(view_->state.target, VIEWTARG_ESCORTEE);
  player_.leader = nullptr;
  EXPECT_FALSE(view_->SelectEscortee());
}

TEST_F(ViewTargetsTest, CentrePadlockTakesTheEnemyInTheWindow) {
  AirStruc& side = Aircraft(kEnemySide, 1000, 0);     // due east: outside the window
  AirStruc& ahead = Aircraft(kEnemySide, 0, 5000);    // dead ahead
  AirStruc& behind = Aircraft(kEnemySide, 0, -3000);  // behind
  // The search starts from an enemy outside the window, so it has to move on through the list to
  // the one ahead. A change of target also asks for the camera to snap on the next frame.
  view_->lastEnemy = &side;
  view_->CentrePadlock();
  EXPECT_EQ(view_->target, &ahead);
  EXPECT_EQ(view_->lastEnemy, &ahead);
  EXPECT_TRUE(view_->snapNextFrame);
  // Kept while it stays in the window.
  view_->snapNextFrame = false;
  view_->CentrePadlock();
  EXPECT_EQ(view_->target, &ahead);
  EXPECT_FALSE(view_->snapNextFrame);
  // None in the window: round the list once, then the cockpit.
  view_->viewer.hdg = ANGLES_90Deg;
  view_->viewer.pitch = ANGLES_45Deg;
  (void)behind;
  view_->CentrePadlock();
  EXPECT_EQ(view_->target, nullptr);
  EXPECT_EQ(view_->state.mode, VIEWMODE_COCKPIT);
}

TEST_F(ViewTargetsTest, WaypointsFollowTheRouteOfTheViewedItem) {
  WayPoint first;
  WayPoint others;  // for other aircraft only
  WayPoint last;
  // A chain linked in both directions, in which the middle waypoint is limited to a band of
  // aircraft numbers that leaves the player out. Stepping has to pass over it either way.
  first.nextwp = &others;
  others.prevwp = &first;
  others.nextwp = &last;
  last.prevwp = &others;
  others.wpbandfirst = 0x2000;
  others.wpbandlast = 0x2100;
  player_.waypoint = &last;

  // Direction 0 makes the view point's own item the target, standing in for the current waypoint.
  // No waypoint is remembered, so the steps that follow have no starting place.
  EXPECT_TRUE(view_->SelectWaypoint(0));
  EXPECT_EQ(view_->target, &view_->viewer) << "the ghost's current waypoint";
  EXPECT_EQ(view_->lastWaypoint, nullptr);
  EXPECT_EQ(view_->state.target, VIEWTARG_WAYPOINT);
  const struct {
    SLong direction;
    item* expected;
  } steps[] = {{1, &first}, {1, &last}, {1, &first}, {-1, &last}, {-1, &first}};
  for (const auto& step : steps) {
    EXPECT_TRUE(view_->SelectWaypoint(step.direction));
    EXPECT_EQ(view_->target, step.expected);
    EXPECT_EQ(view_->lastWaypoint, step.expected);
  }
  // A waypoint is never lost.
  EXPECT_FALSE(view_->TargetLost());

  player_.waypoint = nullptr;
  EXPECT_FALSE(view_->SelectWaypoint(1));
  EXPECT_TRUE(view_->viewNotAvailable);
}

TEST_F(ViewTargetsTest, GroundTargetsStepThroughTheTargetsGroupByDistance) {
  // Must come before the items are entered, since the handler finds the members of a group by
  // number through this table.
  ActivateUIDTable();
  constexpr UWord kHead = 0x2a00;
  item head, near, far, marker, dead, stranger;
  // Members carry the head's number as their group, while the head itself has 0. By distance the
  // valid ones are 1000, 3000 and 5000. The other three lie at 1500, 2000 and 2500, so taking any
  // of them would spoil the first step from 1000.
  const struct {
    item* it;
    UWord uid;
    UWord group;
    SLong dz;
  } items[] = {{&head, kHead, 0, 5000},         {&near, kHead + 1, kHead, 1000},
               {&far, kHead + 2, kHead, 3000},  {&marker, kHead + 3, kHead, 2000},
               {&dead, kHead + 4, kHead, 2500}, {&stranger, kHead + 0x100, 0, 1500}};
  for (const auto& i : items) {
    i.it->uniqueID.count = i.uid;
    i.it->SGT = i.group;
    i.it->World = {kCentre, kTargetsGround, kCentre + i.dz};
    ASSERT_TRUE(SetUIDEntry(i.it));
  }
  marker.shape = 513;
  dead.Status.deaded = 1;

  EXPECT_FALSE(view_->SelectGroundTarget(0)) << "no mission target";
  EXPECT_TRUE(view_->viewNotAvailable);
  // The player's AI enemy serves as the mission target and names the group to step through.
  // Without it there is nothing to choose, as the call before shows.
  player_.ai.unfriendly = &near;
  EXPECT_TRUE(view_->SelectGroundTarget(0));
  EXPECT_EQ(view_->target, &near);
  EXPECT_EQ(view_->state.target, VIEWTARG_GROUND);
  const struct {
    SLong direction;
    item* expected;
  } steps[] = {{1, &far}, {1, &head}, {1, &near}, {-1, &head}, {-1, &far}};
  // Stepping wraps at both ends: next from 5000 returns to 1000, and previous from 1000 goes to
  // 5000. This differs from the aircraft handler, where previous from the nearest stays at the
  // nearest.
  for (const auto& step : steps) {
    EXPECT_TRUE(view_->SelectGroundTarget(step.direction));
    EXPECT_EQ(view_->target, step.expected);
    EXPECT_EQ(view_->lastGroundTarget, step.expected);
  }
  player_.ai.unfriendly = nullptr;
  // The items are locals of this test, so their entries are removed before the table would be left
  // pointing at them.
  for (const auto& i : items) ClearUIDEntry(i.uid);
}

TEST_F(ViewTargetsTest, OtherAircraftViewStepsThroughTheAircraftNearThePlayer) {
  AirStruc& near = Aircraft(kPlayerSide, 0, 5000);
  Aircraft(kEnemySide, 0, 2000000);                 // too far
  Aircraft(kEnemySide, 0, 3000).Status.deaded = 1;  // dead
  // The handler looks at which camera record is current to choose its behaviour, so the record is
  // set directly, and set again before the second call.
  view_->current = &ViewPoint::Records().track;
  view_->OtherAircraftView();
  EXPECT_EQ(view_->trackedItem, &near);
  EXPECT_EQ(view_->state.mode, VIEWMODE_TRACK);
  view_->current = &ViewPoint::Records().track;
  view_->OtherAircraftView();
  // After the one suitable aircraft the stepping comes round to the player's own, which is part of
  // the cycle here, unlike in target selection.
  EXPECT_EQ(view_->trackedItem, &player_);

  // Outside the track view: the target, when it is an aircraft.
  view_->current = &ViewPoint::Records().cockpit;
  view_->target = &near;
  view_->OtherAircraftView();
  EXPECT_EQ(view_->trackedItem, &near);
}

}  // namespace
