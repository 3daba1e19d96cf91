/*
 * Turns recorded flight data into the bytes of a replay file and back, little-endian whatever the
 * machine. A file holds a session header closed by its trailer, then blocks, each ending in frame
 * counts and a length with the frames after it. The writers append to a growing buffer; the
 * readers check each count against the bytes left before they allocate and put the cursor back
 * when they fail, though the output may then be half filled. Writer and reader must agree field by
 * field, as most fields carry no tag. Further helpers derive player classes and damage steps,
 * replace files whole and copy a cut out of a recording.
 */
#include "net/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace replay {

// ---- bytes ------------------------------------------------------------------------------------

void ByteOut::U16(UWord v) {
  bytes.push_back(static_cast<UByte>(v & 0xff));
  bytes.push_back(static_cast<UByte>(v >> 8));
}

void ByteOut::U32(ULong v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<UByte>((v >> (8 * i)) & 0xff));
}

// The array has five chars because of the literal's closing zero; only the four letters go into
// the file.
void ByteOut::Tag(const char (&tag)[5]) {
  Bytes(reinterpret_cast<const UByte*>(tag), 4);
}

// The position counts from the start of the buffer, not of a block. A patch that would reach past
// the end is dropped without a sign to the caller.
void ByteOut::PatchU16(size_t at, UWord v) {
  if (at + 2 > bytes.size()) return;
  bytes[at] = static_cast<UByte>(v & 0xff);
  bytes[at + 1] = static_cast<UByte>(v >> 8);
}

void ByteOut::PatchU32(size_t at, ULong v) {
  if (at + 4 > bytes.size()) return;
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<UByte>((v >> (8 * i)) & 0xff);
}

// All or nothing: a read longer than the rest fails before the cursor moves, which is what lets
// the fixed-size reads built on it fail without a guard.
bool ByteIn::Read(UByte* out, size_t n) {
  if (n > Left()) return false;
  // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
  if (n > 0) std::memcpy(out, data_ + at_, n);
  at_ += n;
  return true;
}

bool ByteIn::U8(UByte& v) {
  return Read(&v, 1);
}

bool ByteIn::U16(UWord& v) {
  UByte b[2];
  if (!Read(b, 2)) return false;
  v = static_cast<UWord>(b[0] | (b[1] << 8));
  return true;
}

bool ByteIn::U32(ULong& v) {
  UByte b[4];
  if (!Read(b, 4)) return false;
  // Each byte is widened before its shift; a top byte of 0x80 or more shifted by 24 would not fit
  // a signed int.
  v = static_cast<ULong>(b[0]) | (static_cast<ULong>(b[1]) << 8) |
      (static_cast<ULong>(b[2]) << 16) | (static_cast<ULong>(b[3]) << 24);
  return true;
}

bool ByteIn::S32(SLong& v) {
  ULong u = 0;
  if (!U32(u)) return false;
  v = static_cast<SLong>(u);
  return true;
}

bool ByteIn::S16(SWord& v) {
  UWord u = 0;
  if (!U16(u)) return false;
  v = static_cast<SWord>(u);
  return true;
}

// A mismatch steps back over the four bytes, so the caller may try to read something else at the
// same place.
bool ByteIn::Tag(const char (&tag)[5]) {
  UByte b[4];
  if (!Read(b, 4)) return false;
  if (std::memcmp(b, tag, 4) == 0) return true;
  at_ -= 4;
  return false;
}

bool ByteIn::Skip(size_t n) {
  if (n > Left()) return false;
  at_ += n;
  return true;
}

namespace {

// Restores the cursor unless the read through it succeeded.
class CursorGuard {
 public:
  explicit CursorGuard(ByteIn& in) : in_(in), at_(in.Position()) {}
  ~CursorGuard() {
    if (!kept_) in_.Seek(at_);
  }
  // Returns true so that a reader can end with "return guard.Keep()". Every other way out leaves
  // the flag unset, and the destructor then seeks back to where the reader began, also after
  // nested readers have moved the cursor.
  bool Keep() {
    kept_ = true;
    return true;
  }

 private:
  ByteIn& in_;
  size_t at_;
  bool kept_ = false;
};

}  // namespace

// ---- session header ---------------------------------------------------------------------------

void WriteVariableList(const std::vector<SLong>& values, ByteOut& out) {
  // Each group of eight slots is a mask byte followed by the non-zero values alone. With slot 0 at
  // 5 and slot 3 at -1, group 0 has mask 0x09 and takes 1 + 2 * 4 = 9 bytes. Slots past the end of
  // a short list count as zero, so an empty list is written as zero masks.
  for (SLong g = 0; g < VARIABLE_GROUPS; ++g) {
    UByte mask = 0;
    for (SLong i = 0; i < 8; ++i) {
      const size_t n = static_cast<size_t>(8 * g + i);
      if (n < values.size() && values[n] != 0) mask = static_cast<UByte>(mask | (1u << i));
    }
    out.U8(mask);
    for (SLong i = 0; i < 8; ++i) {
      if ((mask & (1u << i)) != 0) out.S32(values[static_cast<size_t>(8 * g + i)]);
    }
  }
}

bool ReadVariableList(ByteIn& in, std::vector<SLong>& values) {
  CursorGuard guard(in);
  // Zero values are not in the file, so every slot must be cleared before the masks fill in the
  // others.
  values.assign(static_cast<size_t>(VARIABLE_SLOTS), 0);
  for (SLong g = 0; g < VARIABLE_GROUPS; ++g) {
    UByte mask = 0;
    if (!in.U8(mask)) return false;
    for (SLong i = 0; i < 8; ++i) {
      if ((mask & (1u << i)) == 0) continue;
      SLong v = 0;
      if (!in.S32(v)) return false;
      const SLong n = 8 * g + i;
      // Bits past the table's last slot carry values that belong nowhere.
      if (n >= VARIABLE_SLOTS) return false;
      values[static_cast<size_t>(n)] = v;
    }
  }
  return guard.Keep();
}

bool WriteSessionHeader(const SessionHeader& header, ByteOut& out) {
  // Modes 4 and 5 carry a campaign state of varying size with its length in front. The other modes
  // have a fixed-size record and no length, so its size must match exactly or the reader would
  // take the following fields from the wrong place.
  const bool campaign = header.gameMode == 4 || header.gameMode == 5;
  if (campaign &&
      (header.campaignState.empty() || header.campaignState.size() > MAX_CAMPAIGN_STATE))
    return false;
  // Both size checks come before the first byte is written, so a refused header leaves the buffer
  // as it was.
  if (!campaign && header.campaignState.size() != CAMPAIGN_RECORD_BYTES) return false;
  out.Tag("SBEG");
  out.S32(header.gameMode);
  if (campaign) out.S32(static_cast<SLong>(header.campaignState.size()));
  out.Bytes(header.campaignState.data(), header.campaignState.size());
  out.Bytes(header.random.data(), header.random.size());
  out.S32(header.squadron);
  out.S32(header.position);
  WriteVariableList(header.globals, out);
  return true;
}

// Completes what WriteSessionHeader began; ReadSessionHeader takes both as one piece. Only the
// final entry may have the last band, because the reader stops at the first one it meets and then
// expects "SEND".
void WriteSessionTrailer(const SessionHeader& header, ByteOut& out) {
  for (const BattlefieldBlock& b : header.battlefields) {
    out.S32(b.id);
    out.S32(b.band);
    WriteVariableList(b.variables, out);
  }
  // A header always ends with the last band, so that a reader knows where the list stops.
  if (header.battlefields.empty() || header.battlefields.back().band != LAST_BATTLEFIELD_BAND) {
    out.S32(0);
    out.S32(LAST_BATTLEFIELD_BAND);
    WriteVariableList({}, out);
  }
  out.Tag("SEND");
}

bool ReadSessionHeader(ByteIn& in, SessionHeader& header) {
  CursorGuard guard(in);
  header = SessionHeader{};
  if (!in.Tag("SBEG") || !in.S32(header.gameMode)) return false;
  size_t stateBytes = CAMPAIGN_RECORD_BYTES;
  if (header.gameMode == 4 || header.gameMode == 5) {
    SLong n = 0;
    if (!in.S32(n) || n <= 0 || static_cast<size_t>(n) > MAX_CAMPAIGN_STATE) return false;
    stateBytes = static_cast<size_t>(n);
  }
  // Checked before the resize, so that a damaged length cannot cause a large allocation for bytes
  // that are not there.
  if (stateBytes > in.Left()) return false;
  header.campaignState.resize(stateBytes);
  if (!in.Read(header.campaignState.data(), stateBytes)) return false;
  if (!in.Read(header.random.data(), header.random.size())) return false;
  if (!in.S32(header.squadron) || !in.S32(header.position)) return false;
  if (!ReadVariableList(in, header.globals)) return false;
  // The list has no count: it runs until the last band has been read. A file without that band
  // ends the loop through a failed read.
  for (;;) {
    BattlefieldBlock b;
    if (!in.S32(b.id) || !in.S32(b.band) || !ReadVariableList(in, b.variables)) return false;
    const bool last = b.band == LAST_BATTLEFIELD_BAND;
    header.battlefields.push_back(std::move(b));
    if (last) break;
  }
  if (!in.Tag("SEND")) return false;
  return guard.Keep();
}

// Looks at the first four bytes only, so true does not mean that the header or the blocks will
// load. A file that is missing or shorter than four bytes gives false.
bool IsReplayFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char magic[4] = {};
  const size_t n = std::fread(magic, 1, 4, f);
  std::fclose(f);
  return n == 4 && std::memcmp(magic, "SBEG", 4) == 0;
}

// ---- transients -------------------------------------------------------------------------------

void WriteTransient(const TransientRecord& t, ByteOut& out) {
  out.S32(t.x);
  out.S32(t.y);
  out.S32(t.z);
  out.U16(t.shape);
  out.S32(t.vx);
  out.S32(t.vy);
  out.S32(t.vz);
  out.U8(t.movecode);
  out.U8(t.kind);
  out.U16(t.owner);
  out.U16(t.value);
  out.U16(t.heading);
  out.U16(t.pitch);
  out.U16(t.flags);
  out.U8(0);
  // A record with shape 0 ends the list of transients and has no trail part, not even a point
  // count. ReadTransient stops at the same place.
  if (t.shape == 0) return;
  // The point count is one byte, so points after the 255th are left out; the division also drops
  // an incomplete point at the end.
  const size_t points = std::min<size_t>(t.trail.size() / TRANSIENT_TRAIL_POINT_BYTES, 255);
  out.U8(static_cast<UByte>(points));
  out.Bytes(t.trail.data(), points * TRANSIENT_TRAIL_POINT_BYTES);
}

bool ReadTransient(ByteIn& in, TransientRecord& t) {
  CursorGuard guard(in);
  t = TransientRecord{};
  UByte reserved = 0;
  if (!in.S32(t.x) || !in.S32(t.y) || !in.S32(t.z) || !in.U16(t.shape) || !in.S32(t.vx) ||
      !in.S32(t.vy) || !in.S32(t.vz) || !in.U8(t.movecode) || !in.U8(t.kind) || !in.U16(t.owner) ||
      !in.U16(t.value) || !in.U16(t.heading) || !in.U16(t.pitch) || !in.U16(t.flags) ||
      !in.U8(reserved))
    return false;
  if (t.shape == 0) return guard.Keep();
  UByte points = 0;
  if (!in.U8(points)) return false;
  const size_t n = static_cast<size_t>(points) * TRANSIENT_TRAIL_POINT_BYTES;
  if (n > in.Left()) return false;
  t.trail.resize(n);
  if (!in.Read(t.trail.data(), n)) return false;
  return guard.Keep();
}

// ---- block ------------------------------------------------------------------------------------

namespace {

void WriteAnimList(const std::vector<AnimEntry>& list, ByteOut& out) {
  for (const AnimEntry& e : list) {
    if (e.uid == 0) continue;  // 0 ends the list
    out.U16(e.uid);
    out.S32(static_cast<SLong>(e.changes.size()));
    for (const AnimChange& c : e.changes) {
      out.U16(c.offsetStep);
      out.U8(c.value);
    }
  }
  out.U16(0);
}

bool ReadAnimList(ByteIn& in, std::vector<AnimEntry>& list) {
  list.clear();
  for (;;) {
    AnimEntry e;
    if (!in.U16(e.uid)) return false;
    if (e.uid == 0) return true;
    SLong n = 0;
    // A change takes three bytes in the file, two for the step and one for the value, so with 30
    // bytes left a count above 10 is refused before anything is allocated.
    if (!in.S32(n) || n < 0 || static_cast<size_t>(n) > in.Left() / 3) return false;
    e.changes.resize(static_cast<size_t>(n));
    for (AnimChange& c : e.changes) {
      if (!in.U16(c.offsetStep) || !in.U8(c.value)) return false;
    }
    list.push_back(std::move(e));
  }
}

// A length-prefixed section: int32 n and n bytes.
bool ReadSection(ByteIn& in, std::vector<UByte>& bytes) {
  SLong n = 0;
  if (!in.S32(n) || n < 0 || static_cast<size_t>(n) > in.Left()) return false;
  bytes.resize(static_cast<size_t>(n));
  return in.Read(bytes.data(), bytes.size());
}

}  // namespace

void WriteBlock(BlockData& block, ItemSections& items, ByteOut& out) {
  // The offsets stored in the block while writing count from its "HBEG", so they hold wherever the
  // block lies in the buffer or the file.
  const size_t start = out.Size();
  out.Tag("HBEG");
  for (const KnownAircraft& k : block.knownAircraft) {
    // ReadBlock refuses a whole block over one index out of range, so such entries are left out
    // here. The -1 after the loop ends the list.
    if (k.index < 0 || k.index >= KNOWN_AIRCRAFT) continue;
    out.S32(k.index);
    out.U16(k.uid);
  }
  out.S32(-1);
  out.S32(block.clock);
  if (block.hasWeather) {
    out.S32(WEATHER_TAG);
    out.S32(block.weather);
  }
  out.Bytes(block.random.data(), block.random.size());
  out.U16(block.prefs.a);
  out.U32(block.prefs.b);
  out.U16(block.prefs.c);
  out.U16(block.prefs.d);
  out.U32(block.prefs.e);
  out.S32(block.damageHeader);
  for (const DamageEntry& d : block.damage) {
    // An entry with the end key would close the list early and its bytes would be read as the next
    // part.
    if (d.key == DAMAGE_LIST_END) continue;
    const size_t n = std::min<size_t>(d.bytes.size(), 0xFFFF);
    out.U16(d.key);
    out.U16(static_cast<UWord>(n));
    out.Bytes(d.bytes.data(), n);
  }
  out.U16(DAMAGE_LIST_END);
  // No row count is written. The reader gets the number of rows from its caller, which must pass
  // the same number as was written here.
  for (const auto& row : block.typeCounters) {
    for (SLong v : row) out.S32(v);
  }
  out.S32(block.totalExpanded);
  out.S32(block.extraCounter);
  block.itemsStart = out.Size() - start;
  items.Write(out);
  block.itemsEnd = out.Size() - start;
  for (const auto& list : block.animation) WriteAnimList(list, out);
  const size_t live = std::min<size_t>(block.liveList.size(), 0xFFFF);
  out.U16(static_cast<UWord>(live));
  for (size_t i = 0; i < live; ++i) out.U16(block.liveList[i]);
  // Shape 0 is the end mark, so records with it are skipped here and one empty record is written
  // after the loop.
  for (const TransientRecord& t : block.transients) {
    if (t.shape != 0) WriteTransient(t, out);
  }
  WriteTransient(TransientRecord{}, out);
  out.U8(block.playerClass);
  out.S32(static_cast<SLong>(block.section3d.size()));
  out.Bytes(block.section3d.data(), block.section3d.size());
  out.S32(static_cast<SLong>(block.sectionLand.size()));
  out.Bytes(block.sectionLand.data(), block.sectionLand.size());
  for (const TrailPoint& p : block.trailHistory) {
    out.S32(p.x);
    out.S32(p.y);
    out.S32(p.z);
  }
  out.Tag("HEND");
  block.countsOffset = out.Size() - start;
  out.U16(block.counts.count);
  out.U16(block.counts.first);
  out.U16(block.counts.last);
  // The 4 is the size of the length field itself, so the length reaches from "HBEG" to the first
  // frame. With the counts at offset 500, the length sits at 506 and the frames begin at 510.
  block.framesOffset = out.Size() - start + 4;
  out.S32(static_cast<SLong>(block.framesOffset));
}

bool ReadBlock(ByteIn& in, BlockData& block, ItemSections& items, SLong typeCount, bool scanning) {
  CursorGuard guard(in);
  const size_t start = in.Position();
  block = BlockData{};
  if (!in.Tag("HBEG")) return false;
  for (;;) {
    SLong index = 0;
    if (!in.S32(index)) return false;
    if (index == -1) break;
    if (index < 0 || index >= KNOWN_AIRCRAFT) return false;
    if (static_cast<SLong>(block.knownAircraft.size()) >= KNOWN_AIRCRAFT) return false;
    KnownAircraft k{index, 0};
    if (!in.U16(k.uid)) return false;
    block.knownAircraft.push_back(k);
  }
  if (!in.S32(block.clock)) return false;
  // Older files have no weather part: step back over what is already the random state.
  SLong tag = 0;
  if (!in.S32(tag)) return false;
  if (tag == WEATHER_TAG) {
    if (!in.S32(block.weather)) return false;
  } else {
    // What was read as a tag is the start of the random state, so the cursor goes back four bytes
    // to read it again as such.
    in.Seek(in.Position() - 4);
    block.hasWeather = false;
  }
  if (!in.Read(block.random.data(), block.random.size())) return false;
  if (!in.U16(block.prefs.a) || !in.U32(block.prefs.b) || !in.U16(block.prefs.c) ||
      !in.U16(block.prefs.d) || !in.U32(block.prefs.e))
    return false;
  if (!in.S32(block.damageHeader)) return false;
  for (;;) {
    DamageEntry d;
    if (!in.U16(d.key)) return false;
    if (d.key == DAMAGE_LIST_END) break;
    UWord n = 0;
    if (!in.U16(n) || n > in.Left()) return false;
    d.bytes.resize(n);
    if (!in.Read(d.bytes.data(), n)) return false;
    block.damage.push_back(std::move(d));
  }
  // The 8 covers the two counters that follow the rows.
  if (typeCount < 0 || static_cast<size_t>(typeCount) * TYPE_COUNTER_WORDS * 4 + 8 > in.Left())
    return false;
  block.typeCounters.resize(static_cast<size_t>(typeCount));
  for (auto& row : block.typeCounters) {
    for (SLong& v : row) {
      if (!in.S32(v)) return false;
    }
  }
  if (!in.S32(block.totalExpanded) || !in.S32(block.extraCounter)) return false;
  block.itemsStart = in.Position() - start;
  // The item sections are read before the rest of the block is checked, so a block refused further
  // down has already passed through them.
  if (!items.Read(in, scanning)) return false;
  block.itemsEnd = in.Position() - start;
  for (auto& list : block.animation) {
    if (!ReadAnimList(in, list)) return false;
  }
  UWord live = 0;
  if (!in.U16(live) || static_cast<size_t>(live) * 2 > in.Left()) return false;
  block.liveList.resize(live);
  for (UWord& uid : block.liveList) {
    if (!in.U16(uid)) return false;
  }
  for (;;) {
    TransientRecord t;
    if (!ReadTransient(in, t)) return false;
    if (t.shape == 0) break;
    block.transients.push_back(std::move(t));
  }
  if (!in.U8(block.playerClass) || block.playerClass > 3) return false;
  if (!ReadSection(in, block.section3d) || !ReadSection(in, block.sectionLand)) return false;
  for (TrailPoint& p : block.trailHistory) {
    if (!in.S32(p.x) || !in.S32(p.y) || !in.S32(p.z)) return false;
  }
  if (!in.Tag("HEND")) return false;
  block.countsOffset = in.Position() - start;
  FrameCounts& c = block.counts;
  if (!in.U16(c.count) || !in.U16(c.first) || !in.U16(c.last)) return false;
  if (c.count > MAX_BLOCK_FRAMES) return false;
  SLong length = 0;
  if (!in.S32(length)) return false;
  block.framesOffset = in.Position() - start;
  // Checks the whole parse: if any part took more or fewer bytes than the writer put, for instance
  // through a wrong type count, the offset reached differs from the stored length and the block is
  // refused.
  if (length < 0 || static_cast<size_t>(length) != block.framesOffset) return false;
  if (c.count > 0) {
    // A cut's last block ends after its last frame; every frame up to it must be there.
    if (c.first > c.last || c.last >= c.count) return false;
    if ((static_cast<size_t>(c.last) + 1) * FRAME_BYTES > in.Left()) return false;
  }
  // On success the cursor stands on the block's first frame; the frames themselves are not read
  // here.
  return guard.Keep();
}

FrameCounts FinishedCounts(UWord count) {
  // Frames count from 0, so 300 frames give first 0 and last 299. An empty block needs its own
  // case, since 0 - 1 would wrap to 65535 in the unsigned field.
  if (count == 0) return FrameCounts{};
  return FrameCounts{count, 0, static_cast<UWord>(count - 1)};
}

// ---- player classes ---------------------------------------------------------------------------

UByte SinkDamageStep(SLong timerCs) {
  // Scales 0 to 400 hundredths of a second to 0 to 255, then rounds down to one of four steps. The
  // steps change at 134 (134 * 255 / 400 = 85), 267 (170) and 400 (255); 133 still gives 0. Times
  // outside the range are clamped first.
  const SLong scaled = std::clamp<SLong>(timerCs, 0, 400) * 255 / 400;
  if (scaled >= 255) return 255;
  if (scaled >= 170) return 170;
  if (scaled >= 85) return 85;
  return 0;
}

bool RollSettled(SWord pitch, SWord roll, UByte byte145, UByte byte147) {
  if (pitch <= 30947) return false;
  // With byte147 at 255 this line decides every roll below 8192, so byte145 matters there only
  // from 8192 up. For example, roll 100 gives false here, while roll 9000 goes on to the tests
  // below.
  if (byte147 == 255 && roll < 8192) return roll <= 0;
  if (roll <= -30948) return true;
  return byte145 == 255 && roll >= -8191 && roll >= 0;
}

void RollBreakWings(SWord roll, UByte byte145, UByte byte147, UByte& byte144, UByte& byte146) {
  // The limits are symmetric: the first rolls that count are -16385 and 16385. The output bytes
  // are only ever set to 255, so a call that meets neither condition leaves them as they were.
  if (byte147 == 255 && roll < -0x4000) byte144 = 255;
  if (byte145 == 255 && roll >= 16385) byte146 = 255;
}

UByte PlayerClassOf(SLong movecode) {
  // The result stays within 0 to 3, the range ReadBlock accepts for a block's player class.
  switch (movecode) {
    case 8:   // AUTO_SPIRAL2GROUND
    case 10:  // AUTO_DEATHSEQUENCE
      return 3;
    case 17:  // AUTO_CRASHSKID
    case 29:  // AUTO_HITWATER
      return 1;
    case 18:  // AUTO_CRASHROLL
      return 2;
    default:
      return 0;
  }
}

// ---- files ------------------------------------------------------------------------------------

bool WriteFileReplacing(const std::string& path, const UByte* data, size_t size) {
  // The data goes to a neighbouring temporary file first and takes the real name only when
  // complete, so a failed write leaves an existing file at the path untouched.
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  // Buffered bytes may reach the disk only on closing, so a full disk can show up here after
  // fwrite has succeeded.
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<UByte>& out, size_t limit) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  // The limit is applied before the buffer grows. If the file then yields fewer bytes than its
  // size promised, the result is false although the buffer has already been resized.
  if (ec || size > limit) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out.resize(static_cast<size_t>(size));
  const bool ok = size == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

bool WriteCutFile(const std::string& path, const UByte* file, size_t fileSize, size_t headerEnd,
                  const Mark& first, size_t firstBlockStart, size_t firstCountsOffset,
                  const Mark& second, size_t secondBlockStart, size_t secondCountsOffset) {
  // The first frame field is 2 bytes after the counts, the last frame field 4.
  const size_t firstField = firstBlockStart + firstCountsOffset + 2;
  const size_t lastField = secondBlockStart + secondCountsOffset + 4;
  // Both patched fields must lie inside the copied range, or the patches below would write outside
  // the buffer. Both marks may lie in the same block. The second position must come after its
  // frame, as ReadBlock wants every frame up to the last one present.
  if (headerEnd > fileSize || firstBlockStart < headerEnd || second.position > fileSize ||
      firstField + 2 > second.position || lastField + 2 > second.position ||
      secondBlockStart < firstBlockStart || first.frame < 0 || second.frame < 0 ||
      first.frame >= MAX_BLOCK_FRAMES || second.frame >= MAX_BLOCK_FRAMES)
    return false;
  std::vector<UByte> cut(file, file + headerEnd);
  // Keeps the header and drops the blocks between it and the first mark's block, as well as
  // everything after the second position. The blocks are copied whole from "HBEG", because
  // playback needs the world state ahead of the frames.
  cut.insert(cut.end(), file + firstBlockStart, file + second.position);
  const auto patch = [&](size_t fileOffset, SLong value) {
    // Moves a file offset to its place in the cut. With the header ending at 1000 and the first
    // block at 5000, a field at 5202 lands at 1202.
    const size_t at = headerEnd + (fileOffset - firstBlockStart);
    cut[at] = static_cast<UByte>(value & 0xff);
    cut[at + 1] = static_cast<UByte>((value >> 8) & 0xff);
  };
  patch(firstField, first.frame);
  patch(lastField, second.frame);
  const size_t expected = headerEnd + (second.position - firstBlockStart);
  if (!WriteFileReplacing(path, cut.data(), cut.size())) return false;
  std::error_code ec;
  const auto written = std::filesystem::file_size(path, ec);
  if (ec || written != expected) {
    // By now the rename has replaced any earlier cut, so a file of the wrong size is removed
    // rather than left to be played.
    std::filesystem::remove(path, ec);
    return false;
  }
  return true;
}

}  // namespace replay
