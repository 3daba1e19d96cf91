#pragma once
// Items' animation data by the shapes' animation types: the size of a shape's block (a group
// shape's is its members' records with one byte each, cached in its header), a new block for an
// item with the fixed fields of its type and its launcher records, the re-initialisation when an
// item changes to a shape of the same size, the animation deltas one machine sends another, and
// the setters of named parts (undercarriage, two-state part, the cockpit's longer block).

#include <vector>

#include "core/types.h"
#include "world/item.h"
#include "world/unique_id.h"

class AirStruc;

namespace animation_data {

// The head byte (byte 0 of every record): bits 0-2 launcher records, 4-5 itemstate, 6 invisible.
constexpr UByte HEAD_RECORDS = 0x07;
constexpr UByte HEAD_STATE = 0x30;
constexpr UByte HEAD_INVISIBLE = 0x40;
// A group block's byte after each member's record before the member is measured.
constexpr UByte UNMEASURED = 128;
// The cockpit block.
constexpr SLong COCKPIT_ANIM_SIZE = 317;
constexpr size_t COCKPIT_MARKER = 252;
constexpr size_t COCKPIT_COUNTS = 256;

// Bytes of the block of an animation type (a negative type -n: n bytes).
SLong AnimTypeSize(SWord animType);
// Bytes of the block of a single shape's animation type; matches tells whether the type is the
// wanted one.
SLong AnimTypeSize(ShapeNum shape, SWord wanted, bool& matches);
// Bytes of the block of a shape. A group's is the sum of its members' plus one each (2 without
// members), kept in its header's AnimType field once counted; when a member has launchers the
// group's launcher-list field gets the end of its member list as a marker.
SLong ShapeAnimSize(ShapeNum shape);

// The item's block replaced by a new zeroed one of its shape's size and initialised (first
// initialisation) with the weapon-load variant; returns its size. An aircraft record gets the
// aircraft block whatever its shape. The one-argument form takes the variant from
// the aircraft's weapon flags word (0 for other items).
SLong AllocAnimData(item* it);
SLong AllocAnimData(item* it, int variant);
// A group item's block (variant 0) with members made absent at random: member i is absent
// (head OR 0x70) when bit i of the 32-bit random number is 0. The form without a number draws
// two 16-bit random numbers, the first the high half.
void AllocGroupAnimRandom(item* it);
void AllocGroupAnimRandom(item* it, ULong random);
// Initialises the block at the cursor (size bytes) for the item's shape; reinit is false for a
// first initialisation, which resets an aircraft record's weapon summary. Returns the aircraft
// record it set up, if any.
AirStruc* InitAnimData(item* it, UByte* block, size_t size, bool reinit, int variant = 0);
void InitItemAnim(item* it);

// A new block of the shape's size holding the first bytes of the source (at most sourceSize;
// the rest zero).
AnimDataPtr CopyAnimData(const UByte* source, SLong sourceSize, ShapeNum shape);

// The item takes the shape when the two shapes' blocks have one size: the block is cleared and
// initialised again; false (nothing changed) otherwise. For the aircraft the player sees, with
// send, a multiplayer game or a recording only sends the change (true) and playback does
// nothing (true). The two-argument form: the item's own variant, no send.
bool ChangeItemShape(item* it, ShapeNum shape, int variant, bool send);
bool ChangeItemShape(item* it, ShapeNum shape);
// A shape change from a packet: the item of the UID gets the shape and a block of its size,
// initialised with variant 0 (a block of another size is replaced). False for a UID naming no
// item or a shape outside 1-2046.
// Both keep the cockpit block of the aircraft flown from the cockpit: its aircraft bytes are
// cleared and initialised, the bytes past them stay.
bool ChangeShapeByUID(UniqueID uid, ShapeNum shape);

// The animation deltas: triples of a little-endian 16-bit offset step and the new byte value.
constexpr size_t DELTA_BYTES = 3;
// The block the item's shape starts with (InitAnimData's re-initialisation with its weapon-load
// variant), the item's own block and the random stream left as they were; empty without a
// block.
void FreshAnimBlock(item* it, std::vector<UByte>& fresh);
// Writes into buffer (resized to fit the item's block) a triple for each byte of the item's
// block that differs from a freshly re-initialised block of its shape; the number of triples.
// An item without a block writes none.
SLong EncodeAnimChanges(item* it, std::vector<UByte>& buffer);
// Writes count triples of the buffer (bufferBytes long) into the item's block; the count is cut
// to the triples the buffer holds, and the walk stops at the first offset outside the block.
// The number of triples written.
SLong ApplyAnimChanges(item* it, const UByte* buffer, size_t bufferBytes, SLong count);
// The item's block put back to its shape's fresh block (FreshAnimBlock), the random stream left
// as it was; nothing without a block.
void ResetAnimBlock(item* it);
// Another machine's changes of the item (EncodeAnimChanges there): the item first takes the
// sender's shape (a shape in 1-2046 whose block is the size of its own shape's), then its
// shape's fresh block, then the triples, so that it ends as the sender's; bytes changed here
// alone do not outlive it. The number of triples written.
SLong ApplyAnimChangesFresh(item* it, ShapeNum shape, const UByte* buffer, size_t bufferBytes,
                            SLong count);

// The undercarriage of an aircraft of animation type 1 (the player's ghost stands for the
// aircraft the player sees): lowering sets bit 0 of byte 141 and bytes 139-140 to the tick's
// length, raising clears them.
void SetGearDown(AirStruc* aircraft, bool down);
// The undercarriage of every airborne aircraft (speed 447040 or more, neither taking off nor
// landing: movecodes 4 and 33) raised: the gear-down bit cleared and, for animation type 1, the
// legs up (bytes 115-118 = 255) and the two-state part moving (byte 135 = 1), except on the
// aircraft the player sees; then the flight model's devices reset, the player's keeping its legs.
void RaiseGearOfFlyingAircraft();
// The aircraft's flight model brings its attitude matrix and position up to date before the
// movement code moves the aircraft: from the model's own state while the model flies it (the
// player's or the control laws'), else from the item's angles and position. The gunner flag
// (lowest-gun byte 16 or more) is passed on. False without a model.
bool SyncModelAttitude(AirStruc* aircraft);
// The two-state part of shapes 19 and 20 (nothing for other shapes).
void SetPartState(item* it, UByte value, bool set);
// The aircraft's block replaced by the cockpit block: bytes 0-158 kept, the word at 252 = -1 and
// each launcher record's remaining count at 256 + 2i; the gun class in use is then chosen again.
// A later shape change re-initialises bytes 0-158 and keeps the cockpit block.
void ExtendToCockpitAnim(AirStruc* aircraft);

}  // namespace animation_data
