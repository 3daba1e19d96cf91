#pragma once
// The replay file's records: the session header and trailer, the block, the frame record and the
// cut file. A file is a session header ("SBEG" ... "SEND") followed by blocks, each a snapshot of
// the world ("HBEG" ... "HEND"), its three frame counts, its length and up to 512 frame records.
// All numbers little-endian, records byte-packed.
//
// A replay file is outside input: every count and length below is bounded by what is left of the
// file and by the table it indexes, and a reader that finds anything out of bounds fails without
// reading past the end.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"
#include "sim/transients/trail_state.h"

namespace replay {

constexpr size_t FRAME_BYTES = 14;
// Bit 7 of a frame's first byte (above the shift and the repeated-fire bit): the program, not
// the player, flew the player's aircraft in the frame's tick. A playback then lets its movecode
// fly it again, since what the program decided comes out the same from the same world; a frame
// flown by hand is followed through the ghost.
constexpr UByte FRAME_FLOWN_BY_PROGRAM = 0x80;
constexpr UWord MAX_BLOCK_FRAMES = 512;
constexpr size_t RANDOM_BYTES = 114;
constexpr size_t CAMPAIGN_RECORD_BYTES = 11590;
// A campaign save embedded in a header is refused past this size.
constexpr size_t MAX_CAMPAIGN_STATE = 16u * 1024u * 1024u;
constexpr SLong KNOWN_AIRCRAFT = 128;
constexpr SLong LAST_BATTLEFIELD_BAND = 0xFF00;
// A variable list runs up to the group holding the table's end slot (206): 26 groups.
constexpr SLong VARIABLE_SLOTS = 207;
constexpr SLong VARIABLE_GROUPS = (VARIABLE_SLOTS + 7) / 8;
constexpr SLong WEATHER_TAG = 97;
constexpr UWord DAMAGE_LIST_END = 0x3FFF;
constexpr size_t TRANSIENT_BYTES = 39;
constexpr size_t TRANSIENT_TRAIL_POINT_BYTES = 12;
constexpr SLong TYPE_COUNTER_WORDS = 9;
constexpr SLong TRAIL_HISTORY_POINTS = 5;
// Counts, first and last frame (3 x uint16) and the block length (int32) after "HEND".
constexpr size_t BLOCK_TAIL_BYTES = 10;

// Little-endian output.
class ByteOut {
 public:
  void U8(UByte v) { bytes.push_back(v); }
  void U16(UWord v);
  void U32(ULong v);
  void S32(SLong v) { U32(static_cast<ULong>(v)); }
  void Tag(const char (&tag)[5]);
  void Bytes(const UByte* data, size_t n) { bytes.insert(bytes.end(), data, data + n); }
  void PatchU16(size_t at, UWord v);
  void PatchU32(size_t at, ULong v);
  size_t Size() const { return bytes.size(); }

  std::vector<UByte> bytes;
};

// A bounded read cursor over bytes (the mapped playback file or memory). Reads never pass the
// end; a failed read leaves the cursor where it was.
class ByteIn : public ReplayByteSource {
 public:
  ByteIn() = default;
  ByteIn(const UByte* data, size_t size, size_t at = 0) : data_(data), size_(size), at_(at) {}
  bool Read(UByte* out, size_t n) override;
  bool U8(UByte& v);
  bool U16(UWord& v);
  bool U32(ULong& v);
  bool S32(SLong& v);
  bool S16(SWord& v);
  bool Tag(const char (&tag)[5]);
  bool Skip(size_t n);
  size_t Left() const { return size_ - at_; }
  size_t Position() const { return at_; }
  void Seek(size_t at) { at_ = at <= size_ ? at : size_; }
  const UByte* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const UByte* data_ = nullptr;
  size_t size_ = 0;
  size_t at_ = 0;
};

// ---- session header ---------------------------------------------------------------------------

struct BattlefieldBlock {
  SLong id = 0;
  SLong band = 0;
  std::vector<SLong> variables;  // VARIABLE_SLOTS values
};

struct SessionHeader {
  SLong gameMode = 0;
  // Campaign modes: the campaign save ("dreplay.dat"); other modes: the campaign record.
  std::vector<UByte> campaignState;
  std::array<UByte, RANDOM_BYTES> random{};
  SLong squadron = 0;
  SLong position = 0;
  std::vector<SLong> globals;  // VARIABLE_SLOTS values
  // The battlefield load's item creations; the last has band LAST_BATTLEFIELD_BAND.
  std::vector<BattlefieldBlock> battlefields;
};

// The variable list: one mask byte per group of 8 and an int32 for each set bit (0 left out).
void WriteVariableList(const std::vector<SLong>& values, ByteOut& out);
bool ReadVariableList(ByteIn& in, std::vector<SLong>& values);

// "SBEG" up to the global variables; false when a campaign-mode header has no campaign state or
// the record of another mode is not CAMPAIGN_RECORD_BYTES long.
bool WriteSessionHeader(const SessionHeader& header, ByteOut& out);
// The battlefield blocks and "SEND".
void WriteSessionTrailer(const SessionHeader& header, ByteOut& out);
// The whole header through "SEND".
bool ReadSessionHeader(ByteIn& in, SessionHeader& header);

// True when the file opens and starts with "SBEG".
bool IsReplayFile(const std::string& path);

// ---- block ------------------------------------------------------------------------------------

struct GamePrefs {
  UWord a = 0;
  ULong b = 0;
  UWord c = 0;
  UWord d = 0;
  ULong e = 0;
  bool operator==(const GamePrefs&) const = default;
};

struct KnownAircraft {
  SLong index = 0;
  UWord uid = 0;
  bool operator==(const KnownAircraft&) const = default;
};

struct DamageEntry {
  UWord key = 0;
  std::vector<UByte> bytes;
  bool operator==(const DamageEntry&) const = default;
};

struct AnimChange {
  UWord offsetStep = 0;
  UByte value = 0;
  bool operator==(const AnimChange&) const = default;
};

struct AnimEntry {
  UWord uid = 0;
  std::vector<AnimChange> changes;
  bool operator==(const AnimEntry&) const = default;
};

// The transient record (39 bytes) and its trail (n 12-byte points).
struct TransientRecord {
  SLong x = 0, y = 0, z = 0;
  UWord shape = 0;
  SLong vx = 0, vy = 0, vz = 0;
  UByte movecode = 0;
  UByte kind = 0;
  UWord owner = 0;
  UWord value = 0;
  UWord heading = 0;
  UWord pitch = 0;
  UWord flags = 0;
  std::vector<UByte> trail;  // n x 12 bytes, n <= 255
  bool operator==(const TransientRecord&) const = default;
};
void WriteTransient(const TransientRecord& t, ByteOut& out);
// False on a short read or a trail past the end; shape 0 reads as the list's end (no trail).
bool ReadTransient(ByteIn& in, TransientRecord& t);

struct TrailPoint {
  SLong x = 0, y = 0, z = 0;
  bool operator==(const TrailPoint&) const = default;
};

struct FrameCounts {
  UWord count = 0;
  UWord first = 0;
  UWord last = 0;
  bool operator==(const FrameCounts&) const = default;
};

// Everything a block holds but the item sections (aircraft, mobiles, group items), which only the
// world can size; they are written and read in place by ItemSections.
struct BlockData {
  std::vector<KnownAircraft> knownAircraft;
  SLong clock = 0;
  bool hasWeather = true;
  SLong weather = 0;
  std::array<UByte, RANDOM_BYTES> random{};
  GamePrefs prefs;
  SLong damageHeader = 0;
  std::vector<DamageEntry> damage;
  std::vector<std::array<SLong, TYPE_COUNTER_WORDS>> typeCounters;
  SLong totalExpanded = 0;
  SLong extraCounter = 0;
  std::array<std::vector<AnimEntry>, 3> animation;
  std::vector<UWord> liveList;
  std::vector<TransientRecord> transients;
  UByte playerClass = 0;
  std::vector<UByte> section3d;
  std::vector<UByte> sectionLand;
  std::array<TrailPoint, TRAIL_HISTORY_POINTS> trailHistory{};
  FrameCounts counts;
  // The item sections' bytes as they stood in the block (set by the reader).
  size_t itemsStart = 0;
  size_t itemsEnd = 0;
  // Where the frame counts and the first frame lie, from the block's start (set by both).
  size_t countsOffset = 0;
  size_t framesOffset = 0;
};

// The world's item sections: the aircraft states, mobile positions and group items, in the
// world's order. Reading with scanning set walks them without applying what a scan leaves alone.
class ItemSections {
 public:
  virtual ~ItemSections() = default;
  virtual void Write(ByteOut& out) = 0;
  virtual bool Read(ByteIn& in, bool scanning) = 0;
};

// An empty world's sections (no aircraft, mobiles or group items).
class NoItemSections : public ItemSections {
 public:
  void Write(ByteOut&) override {}
  bool Read(ByteIn&, bool) override { return true; }
};

// The block through its length field (no frames); counts are written as given (0, 0, 0 while
// the block is being recorded).
void WriteBlock(BlockData& block, ItemSections& items, ByteOut& out);
// The block from "HBEG" through its length; the cursor then stands on the first frame. typeCount
// is the local vehicle type count the type counters must match. False on any short read, bad tag
// or out-of-bounds count; then the cursor is back where it started.
bool ReadBlock(ByteIn& in, BlockData& block, ItemSections& items, SLong typeCount, bool scanning);

// The frame counts of a stopped block: (count, 0, count - 1), (0, 0, 0) when empty.
FrameCounts FinishedCounts(UWord count);

// ---- player-class steps -----------------------------------------------------------------------

// Class 1 (crashed on water): the damage value the timer has stepped to: 0, 85, 170 or 255 as
// timer x 255 / 400 passes each.
UByte SinkDamageStep(SLong timerCs);
// Class 2 (crash roll), once stopped: whether the aircraft lies settled for its pitch, roll and
// the two wing damage bytes (145 and 147 of its animation).
bool RollSettled(SWord pitch, SWord roll, UByte byte145, UByte byte147);
// Class 2, while it moves: the wing bytes 144 and 146 break off (become 255) by roll.
void RollBreakWings(SWord roll, UByte byte145, UByte byte147, UByte& byte144, UByte& byte146);
// The class of the player's movecode: 3, 1, 2 or 0.
UByte PlayerClassOf(SLong movecode);

// ---- files ------------------------------------------------------------------------------------

// Writes a whole file through a temporary beside it and a rename, so that a failed write never
// leaves half a file under the name. False (the temporary removed) on any failure.
bool WriteFileReplacing(const std::string& path, const UByte* data, size_t size);
bool ReadWholeFile(const std::string& path, std::vector<UByte>& out, size_t limit);

// A position in the playback: block, frame within it, read offset in the file.
struct Mark {
  SLong block = 0;
  SLong frame = 0;
  size_t position = 0;
  bool operator==(const Mark&) const = default;
};

// The cut between two marks: the file up to the end of the session header, then the bytes from
// the first mark's block start up to the second mark's position, with the first mark's frame as
// its block's first frame and the second mark's frame as its block's last frame. markStart and
// markEnd give the block starts of the marks' blocks. The written size is checked; a mismatch
// removes the file. False on any failure.
bool WriteCutFile(const std::string& path, const UByte* file, size_t fileSize, size_t headerEnd,
                  const Mark& first, size_t firstBlockStart, size_t firstCountsOffset,
                  const Mark& second, size_t secondBlockStart, size_t secondCountsOffset);

}  // namespace replay
