#pragma once
// The one-byte codes of the battlefield token stream. Every construct starts with a code;
// operands follow without alignment, multi-byte operands little-endian. A list is BF_LIST_PREFIX
// followed by an unsigned 8-bit count and that many elements, or a single element with no prefix.

#include "core/types.h"

enum BfCode : UByte {
  // Constant value forms.
  BF_INT = 8,         // signed 32-bit operand
  BF_UBYTE = 9,       // unsigned 8-bit
  BF_UWORD = 10,      // unsigned 16-bit
  BF_INT_ALT = 11,    // signed 32-bit
  BF_PASS = 12,       // passed over by the value reader
  BF_NEG_INT = 13,    // minus a signed 32-bit operand
  BF_NEG_UBYTE = 14,  // minus an unsigned 8-bit operand
  BF_NEG_SWORD = 15,  // minus a signed 16-bit operand
  BF_NEG_INT_ALT = 16,
  BF_GLOBREF = 19,  // a global-variable index as a constant form
  BFSAVE = 20,      // start of the stream
  BF_BLOCK = 21,
  BF_GRNDGRP = 22,
  BF_AIRGRP = 23,
  BF_ROUTE = 24,
  BF_ITEM = 25,
  BF_GRNDDATA = 26,
  BF_AIRDATA = 27,
  BF_WAYPOINT = 28,
  BF_UID = 29,  // a UID value: owner of a block, location, target
  BF_POSITION = 30,
  BF_POSITION_ALT = 31,
  BF_RELATIVE = 32,  // relative part of a position
  BF_ANGLES = 33,
  BF_LEADER = 34,
  BF_ELEMENTSIZE = 35,
  BF_COUNT = 36,
  BF_SETTINGS = 37,
  BF_SKILL = 39,
  BF_AIVALUE = 40,
  BF_VALUE41 = 41,
  BF_X = 42,
  BF_Y = 43,
  BF_Z = 44,
  BF_BAND = 46,
  BF_NATIONALITY = 48,
  BF_SHAPE = 49,
  BF_TYPE = 50,
  BF_SKILLWORD = 51,
  BF_FORMATION = 52,
  BF_MOVECODE = 53,
  BF_ACTION = 54,
  BF_BEARING = 56,
  BF_PITCH = 57,
  BF_RANGE = 58,  // a distance
  BF_HEADING = 59,
  BF_PITCH_ALT = 60,
  BF_ROLL = 61,
  BF_OWNUID = 63,
  BF_SETVAL = 64,
  BF_RND = 65,
  BF_SELECT = 66,
  BF_LIST = 67,
  BF_EVENTS = 68,
  BF_START_TIME = 69,
  BF_SECOND_TIME = 70,
  BF_HOURS = 71,
  BF_MINS = 72,
  BF_SECS = 73,
  BF_SPEED = 74,
  BF_SLOT = 75,
  BF_VALUE76 = 76,
  BF_VALUE77 = 77,
  BF_AIFLAG = 78,
  BF_LIST_PREFIX = 80,
  BF_INTERCEPT = 90,
  BF_PROPORTION = 91,  // a range as a proportion of the intercept
  BF_AIRGRPGROUP = 92,
  BF_HOMEBASE = 93,
  BF_FOLLOWER = 94,
  BF_ATTACKER = 95,
  BF_WEAPONS = 96,
  BF_TEXT_A = 97,
  BF_TEXT_B = 98,
  BF_TEXT_C = 99,
  BF_WPELEMENT = 101,
  BF_WPSQUAD = 102,
  BF_WPGROUP = 103,
  BF_ROLE = 104,
  BF_UNDEFINED = 255,
};
