// The level readers of the battlefield reader: blocks, items, ground groups, air groups, routes
// and waypoints. Each collects the values of its construct into an info record and hands the
// record to the loader's make step.

#include <climits>

#include "world/bf_codes.h"
#include "world/info_records.h"
#include "world/persons2.h"
#include "world/persons2_internal.h"

namespace {
const char kTopLevel[] = "Type of symbol not valid in BattleField top level";
// Items, ground groups, routes and waypoints share this text, so the line number handed to Report
// is what tells their reports apart.
const char kMidLevel[] = "Type of symbol not valid in BattleField mid level";
const char kGroundData[] = "Type of symbol not valid in BattleField groundformdata";
const char kAirData[] = "Type of symbol not valid in BattleField Airformdata";
const char kAirGroup[] = "Type of symbol not valid in BattleField Airformgroup";
}  // namespace

// Reads a count and then that many coded elements, each handed to the reader of its kind. The
// records those readers build take ownerUID as it stands at that moment, so the order of elements
// matters: an owner given in the block applies to what comes after it, nested blocks included, and
// what came before keeps the enclosing owner.
void Persons2::ReadBlock(BfCursor& c) {
  const SLong savedOwner = ownerUID;
  // Elements past the limit are read; items among them are not made.
  SLong limit = 0x7FFF;
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    // Counts down before the code is read, so elements of every kind use up the limit, not just
    // items. With a limit of 2, the next two elements see 1 and 0 and an item there gets load flag
    // 1; the third sees -1 and gets 0. The floor at INT_MIN keeps a very long block from
    // overflowing the subtraction.
    if (limit > INT_MIN) --limit;
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_BLOCK: {
        // Nesting depth comes from the data, so each recursive call has to be counted or a long
        // chain of blocks could exhaust the stack. The guard lives until the end of this case,
        // which covers the nested ReadBlock.
        ReadDepth depth(*this);
        if (!depth) {
          Report(__LINE__, persons2_messages::kTooDeep);
          SkipValue(c);
          break;
        }
        ReadBlock(c);
        break;
      }
      case BF_GRNDGRP:
        ReadGrndGrp(c);
        break;
      case BF_AIRGRP:
        ReadAirGrp(c);
        break;
      case BF_ITEM:
        ReadItem(c, limit >= 0 ? 1 : 0);
        break;
      case BF_UID: {
        const ExprHolder owner = Evaluate(c, true);
        ownerUID = owner.Value();
        NoteKey(ownerUID, mode != 0);
        break;
      }
      // The new limit starts with the element after this one, since this element's own decrement
      // has already happened. It replaces whatever was left of the earlier limit.
      case BF_COUNT: {
        ExprHolder holder = Evaluate(c, false);
        limit = LimitCount(holder);
        break;
      }
      default:
        Report(__LINE__, kTopLevel);
        break;
    }
  }
  // The loop is left by break and not by return, so this also runs after a failed read and the
  // enclosing block gets its own owner back.
  ownerUID = savedOwner;
}

// The item is read in the same way whatever loadFlag says; the flag is merely passed on to
// make_item, so the cursor ends up past the item in both cases.
void Persons2::ReadItem(BfCursor& c, int loadFlag) {
  InfoItem info(ownerUID);
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_UID:
        // An owner given inside an item is not taken; its value is passed over.
        Report(__LINE__, "Not supported...");
        SkipValue(c);
        break;
      case BF_POSITION:
        info.position = getposition(c);
        break;
      case BF_BAND:
        info.band = Evaluate(c, false);
        break;
      case BF_SHAPE:
        info.shape = Evaluate(c, true);
        break;
      case BF_BEARING:
      case BF_HEADING:
        info.heading = Evaluate(c, false);
        break;
      case BF_OWNUID:
        info.uid = Evaluate(c, false);
        break;
      case BF_EVENTS:
        ReadEvent(c, info.events);
        break;
      default:
        Report(__LINE__, kMidLevel);
        break;
    }
  }
  // A record cut short by a failed read is dropped here instead of being made from half its
  // values.
  if (!c.Failed()) make_item(info, loadFlag);
}

// The route's waypoints are made while they are being read, before the group itself, so the record
// carries just the UID of the first one. The other values wait in the record until the whole
// construct has been read.
void Persons2::ReadGrndGrp(BfCursor& c) {
  InfoGrndGrp info(ownerUID);
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_ROUTE:
        info.route = ReadRoute(c);
        break;
      case BF_GRNDDATA:
        ReadGrndGrpData(c, info);
        break;
      case BF_POSITION:
        info.position = getposition(c);
        break;
      case BF_COUNT:
        info.count = Evaluate(c, false);
        break;
      case BF_FORMATION:
        info.formation = Evaluate(c, false);
        break;
      default:
        Report(__LINE__, kMidLevel);
        break;
    }
  }
  if (!c.Failed()) make_grndgrp(info);
}

// Fills the caller's record and makes nothing itself. A failure needs no return value: the cursor
// is shared, so the caller's loop stops on it too and the group is not made.
void Persons2::ReadGrndGrpData(BfCursor& c, InfoGrndGrp& info) {
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_ANGLES:
        info.heading = getangle(c);
        break;
      case BF_LEADER:
        info.leader = Evaluate(c, true);
        break;
      case BF_SETTINGS:
        info.settings = Evaluate(c, true);
        break;
      case BF_BAND:
        info.band = Evaluate(c, true);
        break;
      case BF_NATIONALITY:
        info.nationality = Evaluate(c, true);
        break;
      case BF_SHAPE:
        info.shape = Evaluate(c, true);
        break;
      case BF_TYPE:
        info.type = Evaluate(c, true);
        break;
      case BF_MOVECODE:
        info.movecode = Evaluate(c, true);
        break;
      case BF_OWNUID:
        info.uid = Evaluate(c, true);
        break;
      case BF_EVENTS:
        ReadEvent(c, info.events);
        break;
      case BF_SPEED:
        info.speed = Evaluate(c, true);
        break;
      default:
        Report(__LINE__, kGroundData);
        break;
    }
  }
}

void Persons2::ReadAirGrp(BfCursor& c) {
  InfoAirGrp info(ownerUID);
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_ROUTE:
        info.route = ReadRoute(c);
        break;
      // Here the code is followed by a value naming the start waypoint; inside a route the same
      // code opens a waypoint body.
      case BF_WAYPOINT:
        info.startwaypoint = Evaluate(c, true);
        break;
      case BF_POSITION:
        info.position = getposition(c);
        break;
      // ReadAirGrpData writes the same field, so when both levels give a leader, the one read
      // later stays.
      case BF_LEADER:
        info.leader = Evaluate(c, true);
        break;
      case BF_ELEMENTSIZE:
        info.elementsize = Evaluate(c, false);
        break;
      case BF_COUNT:
        info.count = Evaluate(c, false);
        break;
      case BF_SKILLWORD:
        info.skillword = Evaluate(c, false);
        break;
      case BF_FORMATION:
        info.formation = Evaluate(c, true);
        break;
      case BF_AIRDATA:
        ReadAirGrpData(c, info);
        break;
      default:
        Report(__LINE__, kAirGroup);
        break;
    }
  }
  if (!c.Failed()) make_airgrp(info);
}

// Both ReadAirGrpData and ReadAirGrpGroup append through here, so the slots fill in order of
// arrival across the two levels. The value is evaluated before the room is checked, which moves
// the cursor past it even when it is dropped.
void Persons2::ReadSlotValue(BfCursor& c, InfoAirGrp& info) {
  ExprHolder value = Evaluate(c, true);
  if (info.slotcount >= INFO_SLOT_VALUES) {
    // The record holds five; further ones are read and dropped.
    Report(__LINE__, persons2_messages::kTooMany);
    return;
  }
  // slotcount is both the number of filled slots and the next free index: with 2 filled, the value
  // goes to slots[2] and the count becomes 3.
  info.slots[static_cast<size_t>(info.slotcount++)] = std::move(value);
}

void Persons2::ReadAirGrpData(BfCursor& c, InfoAirGrp& info) {
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      // Inside air group data this code names the target; in a block it changes the owner.
      case BF_UID:
        info.target = Evaluate(c, true);
        break;
      case BF_ANGLES:
        info.heading = getangle(c);
        break;
      case BF_LEADER:
        info.leader = Evaluate(c, true);
        break;
      case BF_SETTINGS:
        info.settings = Evaluate(c, true);
        break;
      case BF_SKILL:
        info.skill = Evaluate(c, true);
        break;
      case BF_AIVALUE:
        info.aivalue = Evaluate(c, true);
        break;
      case BF_VALUE41:
        info.value41 = Evaluate(c, true);
        break;
      case BF_BAND:
        info.band = Evaluate(c, true);
        break;
      case BF_NATIONALITY:
        info.nationality = Evaluate(c, true);
        break;
      case BF_SHAPE:
        info.shape = Evaluate(c, true);
        break;
      case BF_TYPE:
        info.type = Evaluate(c, true);
        break;
      case BF_MOVECODE:
        info.movecode = Evaluate(c, true);
        break;
      case BF_OWNUID:
        info.uid = Evaluate(c, true);
        break;
      case BF_EVENTS:
        ReadEvent(c, info.events);
        break;
      case BF_SPEED:
        info.speed = Evaluate(c, true);
        break;
      case BF_SLOT:
        ReadSlotValue(c, info);
        break;
      case BF_VALUE76:
        info.value76 = Evaluate(c, true);
        break;
      case BF_VALUE77:
        info.value77 = Evaluate(c, true);
        break;
      case BF_AIFLAG:
        info.aiflag = Evaluate(c, true);
        break;
      case BF_AIRGRPGROUP:
        ReadAirGrpGroup(c, info);
        break;
      case BF_HOMEBASE:
        info.homebase = Evaluate(c, true);
        break;
      case BF_FOLLOWER:
        info.follower = Evaluate(c, true);
        break;
      case BF_ATTACKER:
        info.attacker = Evaluate(c, true);
        break;
      case BF_WEAPONS:
        info.weapons = Evaluate(c, true);
        break;
      case BF_TEXT_B: {
        const char* text;
        int length;
        // text and length have no value until ReadText succeeds, so they may be used only behind
        // this test.
        if (ReadText(c, text, length)) AirGrpString(text, length, info);
        break;
      }
      case BF_ROLE:
        info.role = Evaluate(c, true);
        break;
      default:
        Report(__LINE__, kAirData);
        break;
    }
  }
}

// Takes two forms: a lone value, kept as the diary key, or a list of settings. Nested lists write
// into the same record, so an inner value replaces one of the same kind read earlier.
void Persons2::ReadAirGrpGroup(BfCursor& c, InfoAirGrp& info) {
  // Peek leaves the byte in place, because ReadCount or Evaluate has to start from it.
  if (c.Peek() != BF_LIST_PREFIX) {
    info.diarykey = Evaluate(c, false);
    return;
  }
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_SKILL:
        info.skill = Evaluate(c, true);
        break;
      case BF_VALUE41:
        info.value41 = Evaluate(c, true);
        break;
      case BF_TYPE:
        info.type = Evaluate(c, true);
        break;
      case BF_SLOT:
        ReadSlotValue(c, info);
        break;
      case BF_AIRGRPGROUP: {
        ReadDepth depth(*this);
        if (!depth) {
          Report(__LINE__, persons2_messages::kTooDeep);
          SkipValue(c);
          break;
        }
        ReadAirGrpGroup(c, info);
        break;
      }
      case BF_HOMEBASE:
        info.homebase = Evaluate(c, true);
        break;
      default:
        Report(__LINE__, kAirData);
        break;
    }
  }
}

// Makes the waypoints in reading order and returns the UID of the first, or UID_NULL for an empty
// list. The reference form returns early, before the route would be noted here.
UniqueID Persons2::ReadRoute(BfCursor& c) {
  // A route that names one existing waypoint: its code is taken by Evaluate as a prefix.
  if (c.Peek() == BF_OWNUID || c.Peek() == BF_UID) {
    InfoWaypoint info(ownerUID);
    info.previous = UID_NULL;
    info.reference = Evaluate(c, false);
    if (c.Failed()) return UID_NULL;
    return make_waypoint(info);
  }
  UniqueID first = UID_NULL;
  // The end of the chain so far; ReadWaypoint gets it as the previous waypoint to link behind.
  UniqueID last = UID_NULL;
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_WAYPOINT: {
        const UniqueID made = ReadWaypoint(c, last);
        if (first == UID_NULL) first = made;
        last = made;
        break;
      }
      case BF_ROUTE: {
        UniqueID nested;
        {
          // The guard's scope closes before the following waypoint is read, so that waypoint
          // counts at this route's own depth.
          ReadDepth depth(*this);
          if (!depth) {
            Report(__LINE__, persons2_messages::kTooDeep);
            // The nested route, then the waypoint body that always follows it.
            SkipValue(c);
            SkipValue(c);
            break;
          }
          nested = ReadRoute(c);
        }
        if (first == UID_NULL) {
          // The nested route's first waypoint stands for the whole of it.
          first = nested;
          last = nested;
        } else if (nested != UID_NULL) {
          // LinkRoutes returns the far end of the nested chain. For a route A, [B, C], D it joins
          // A to B and returns C, so D is then linked behind C and the chain runs A, B, C, D.
          last = LinkRoutes(last, nested);
        }
        // A nested route is always followed by one more waypoint.
        const UniqueID made = ReadWaypoint(c, last);
        if (first == UID_NULL) first = made;
        last = made;
        break;
      }
      default:
        Report(__LINE__, kMidLevel);
        break;
    }
  }
  // Also reached after a failed read, so waypoints already made are still noted. A nested route
  // has been noted by its own call, so one waypoint can be reachable from two noted routes;
  // FreeRoutes allows for that by collecting each waypoint once.
  if (first != UID_NULL) NoteRoute(first);
  return first;
}

// Returns the UID from make_waypoint, or previous when the read fails, so the caller's end of
// chain stays where it was.
UniqueID Persons2::ReadWaypoint(BfCursor& c, UniqueID previous) {
  InfoWaypoint info(ownerUID);
  info.previous = previous;
  if (c.Peek() == BF_OWNUID) {
    // The reference form: an existing waypoint is linked in.
    info.reference = Evaluate(c, false);
    if (c.Failed()) return previous;
    return make_waypoint(info);
  }
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_UID:
        info.target = Evaluate(c, false);
        break;
      case BF_POSITION:
        info.position = getposition(c);
        break;
      case BF_ACTION:
        info.action = Evaluate(c, false);
        break;
      // Marks the range as a percentage and then shares the read below. MakeRouteWaypoint applies
      // it to the distance from the previous waypoint: 50 with a distance of 2000 gives 2000 * 50
      // / 100 = 1000.
      case BF_PROPORTION:
        info.rangekind = 1;
        [[fallthrough]];
      case BF_RANGE:
        info.range = Evaluate(c, false);
        break;
      case BF_OWNUID:
        info.uid = Evaluate(c, false);
        break;
      case BF_EVENTS:
        ReadEvent(c, info.events);
        break;
      // The parts stay separate here; MakeRouteWaypoint sums those that are set in hundredths of a
      // second. 1 hour, 2 minutes and 3 seconds give 360000 + 12000 + 300 = 372300.
      case BF_START_TIME:
        ReadTime(c, info.hours, info.mins, info.secs);
        break;
      case BF_SPEED:
        info.value74 = Evaluate(c, false);
        break;
      // Element, squad and group may come in any order, since MakeRouteWaypoint combines them
      // after the whole body is read. Group 1, squad 2, element 1 start at 0x4000 + 64 + 8 + 2 =
      // 0x404A and end at 0x404B.
      case BF_WPELEMENT:
        info.element = Evaluate(c, false);
        break;
      case BF_WPSQUAD:
        info.squad = Evaluate(c, false);
        break;
      case BF_WPGROUP:
        info.group = Evaluate(c, false);
        break;
      // A role replaces any range built from group, squad and element. Role 2 is stored as the
      // marker pair 0x8002, 0x8001, which ResolveRoleRanges later swaps for the aircraft that took
      // the role.
      case BF_ROLE:
        info.role = Evaluate(c, false);
        break;
      default:
        Report(__LINE__, kMidLevel);
        break;
    }
  }
  if (c.Failed()) return previous;
  return make_waypoint(info);
}
