// The node tables' byte form, shared by the campaign file, the node-table cache and the tree's
// built-in tables.

#include <cstring>

#include "campaign/node_data.h"

namespace {

constexpr int kCommon = 78;
constexpr int kSquadronSize = 34;
constexpr int kGruppeSize = 23;
constexpr int kGeschwaderSize = 6;
constexpr int kRafCapacity = 55;  // 64..116, then 118 and 119
constexpr int kGruppeCapacity = 72;
constexpr int kGeschwaderCapacity = 24;
// ReadTables takes exactly these many bytes for the two message lists, so what their Write methods
// append must have the same lengths for a saved file to read back.
constexpr std::size_t kIntelSize = 22561;
constexpr std::size_t kDaySize = 22565;
// The order of the tables in the byte form, which differs from the enum's. Writer and reader both
// walk it, so changing it makes existing data unreadable. After a read, the items also lie in this
// order.
constexpr std::array<NodeTable, 9> kFileOrder = {NT_SATELLITES, NT_SECTORS,   NT_SMALL,
                                                 NT_TARGETS,    NT_DETECTION, NT_TARGETS2,
                                                 NT_INDUSTRY,   NT_FACTORIES, NT_CONVOYS};

void Put8(std::vector<UByte>& b, std::size_t at, ULong v) {
  b[at] = static_cast<UByte>(v);
}
// The Put functions store the low byte first and do not grow the vector; the caller must have
// sized it.
void Put16(std::vector<UByte>& b, std::size_t at, ULong v) {
  b[at] = static_cast<UByte>(v);
  b[at + 1] = static_cast<UByte>(v >> 8);
}
void Put32(std::vector<UByte>& b, std::size_t at, ULong v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<UByte>(v >> (8 * i));
}
ULong Get16(const UByte* p) {
  return static_cast<ULong>(p[0] | p[1] << 8);
}
// Each byte is widened before its shift, because a top byte of 128 or more shifted by 24 would
// overflow a signed int.
ULong Get32(const UByte* p) {
  return static_cast<ULong>(p[0]) | static_cast<ULong>(p[1]) << 8 | static_cast<ULong>(p[2]) << 16 |
         static_cast<ULong>(p[3]) << 24;
}

// Builds one record of the table's size from zeroed bytes, the inverse of ParseNode. The in-memory
// fields x, z and passed have no place in it and are not kept.
std::vector<UByte> NodeBytes(const ItemInfoRecord& r, int size) {
  std::vector<UByte> b(static_cast<std::size_t>(size), 0);
  if (r.table == NT_SMALL) {
    for (std::size_t i = 0; i < b.size() && i < r.extra.size(); ++i) b[i] = r.extra[i];
    // Written after the raw bytes, so the uid field wins over the copy in extra.
    Put32(b, 0, r.uid);
    return b;
  }
  Put32(b, 0, r.uid);
  Put32(b, 4, static_cast<ULong>(r.kind));
  Put32(b, 8, static_cast<ULong>(r.type));
  Put8(b, 12, r.damage);
  Put32(b, 13, r.flags);
  Put32(b, 17, static_cast<ULong>(r.seenKind));
  Put32(b, 21, static_cast<ULong>(r.seenType));
  Put8(b, 25, r.damage2);
  for (std::size_t i = 0; i < 3; ++i) Put32(b, 26 + 4 * i, static_cast<ULong>(r.aimPoints[i]));
  // Links have 16 bits in memory but take four bytes each here, filling 38 to 57.
  for (std::size_t i = 0; i < 5; ++i) Put32(b, 38 + 4 * i, r.secondaries[i]);
  Put32(b, 58, r.descriptor);
  for (std::size_t i = 0; i < 8; ++i) b[62 + i] = r.history[i];
  Put32(b, 70, r.file);
  Put32(b, 74, r.alternatives[0]);
  for (std::size_t i = 0; i + kCommon < b.size() && i < r.extra.size(); ++i) {
    b[kCommon + i] = r.extra[i];
  }
  // ParseNode leaves bytes 78 to 85 in extra as well as in the two alternatives. Writing the
  // fields after extra lets a changed alternative replace the old copy.
  if ((r.flags & NODE_AIRFIELD) != 0 && size >= 86) {
    Put32(b, 78, r.alternatives[1]);
    Put32(b, 82, r.alternatives[2]);
  }
  return b;
}

// The caller must supply size readable bytes at p. On false, r may be partly filled and has to be
// dropped.
bool ParseNode(const UByte* p, int size, NodeTable table, ItemInfoRecord& r) {
  r = ItemInfoRecord{};
  r.table = table;
  r.uid = Get32(p);
  if (r.uid > 0x3FFF) return false;
  if (table == NT_SMALL) {
    r.extra.assign(p, p + size);
    r.flags = NodeTableShapeOf(table).kindBits;
    return true;
  }
  r.kind = static_cast<SLong>(Get32(p + 4));
  r.type = static_cast<SLong>(Get32(p + 8));
  r.damage = p[12];
  // The table's kind bits are added whatever was stored, and the airfield test further down relies
  // on them.
  r.flags = Get32(p + 13) | NodeTableShapeOf(table).kindBits;
  r.seenKind = static_cast<SLong>(Get32(p + 17));
  r.seenType = static_cast<SLong>(Get32(p + 21));
  r.damage2 = p[25];
  for (std::size_t i = 0; i < 3; ++i) r.aimPoints[i] = static_cast<SLong>(Get32(p + 26 + 4 * i));
  for (std::size_t i = 0; i < 5; ++i) {
    const ULong link = Get32(p + 38 + 4 * i);
    // A larger value would be cut to 16 bits and point to another node, so the whole record is
    // refused; the battlefield numbers below are held to the same rule.
    if (link > 0xFFFF) return false;
    r.secondaries[i] = static_cast<UWord>(link);
  }
  r.descriptor = Get32(p + 58);
  for (std::size_t i = 0; i < 8; ++i) r.history[i] = p[62 + i];
  const ULong file = Get32(p + 70);
  const ULong attack = Get32(p + 74);
  if (file > 0xFFFF || attack > 0xFFFF) return false;
  r.file = static_cast<FileNum>(file);
  r.alternatives[0] = static_cast<FileNum>(attack);
  r.extra.assign(p + kCommon, p + size);
  // Both alternatives together end at byte 86, so a shorter record cannot hold them.
  if ((r.flags & NODE_AIRFIELD) != 0 && size >= 86) {
    const ULong a1 = Get32(p + 78), a2 = Get32(p + 82);
    if (a1 > 0xFFFF || a2 > 0xFFFF) return false;
    r.alternatives[1] = static_cast<FileNum>(a1);
    r.alternatives[2] = static_cast<FileNum>(a2);
  }
  return true;
}

std::vector<UByte> ConvoyBytes(const ConvoyRecord& c) {
  std::vector<UByte> b(94, 0);
  Put32(b, 0, c.uid);
  Put32(b, 4, static_cast<ULong>(c.kind));
  Put32(b, 8, static_cast<ULong>(c.type));
  Put8(b, 12, c.damage);
  Put32(b, 13, c.flags);
  // Offset 21 is the seen type in the common layout, where 1 means the same as the type.
  // ParseConvoy does not read it back.
  Put32(b, 21, 1);
  Put8(b, 25, c.damage2);
  for (std::size_t i = 0; i < 8; ++i) b[62 + i] = c.days[i];
  Put32(b, 70, c.file);
  Put32(b, 78, static_cast<ULong>(c.x));
  Put32(b, 82, static_cast<ULong>(c.z));
  // A convoy not under way has -1, stored as four FF bytes and turned back into -1 on reading.
  Put32(b, 86, static_cast<ULong>(c.passed));
  return b;
}

bool ParseConvoy(const UByte* p, ConvoyRecord& c) {
  c = ConvoyRecord{};
  c.uid = Get32(p);
  if (c.uid > 0x3FFF) return false;
  c.kind = static_cast<SLong>(Get32(p + 4));
  c.type = static_cast<SLong>(Get32(p + 8));
  c.damage = p[12];
  c.flags = Get32(p + 13) | NodeTableShapeOf(NT_CONVOYS).kindBits;
  c.damage2 = p[25];
  for (std::size_t i = 0; i < 8; ++i) c.days[i] = p[62 + i];
  c.file = Get32(p + 70);
  if (c.file > 0xFFFF) return false;
  c.x = static_cast<SLong>(Get32(p + 78));
  c.z = static_cast<SLong>(Get32(p + 82));
  // A saved convoy under way keeps its place on its route; registration clears it for a new
  // campaign.
  c.passed = static_cast<SLong>(Get32(p + 86));
  // Accepts -1 or a count that fits 16 bits; any other value rejects the record.
  return c.passed >= -1 && c.passed <= 0xFFFF;
}

std::vector<UByte> UnitBytes(const Squadron& s) {
  // The unit's number alone selects the layout, and bytes without a field stay zero. The flags
  // word is not stored.
  std::vector<UByte> b(static_cast<std::size_t>(s.IsRAF() ? kSquadronSize : kGruppeSize), 0);
  Put8(b, 0, s.number);
  Put16(b, 1, s.leaderName);
  Put16(b, 3, s.successorName);
  Put8(b, 5, s.carried5);
  Put8(b, 6, s.leaderSkill);
  Put8(b, 7, s.aivalue);
  Put8(b, 8, s.skill);
  Put16(b, 9, s.airfield);
  Put8(b, 11, s.pilots);
  Put8(b, 12, s.serviceable);
  Put8(b, 13, s.repairShort);
  Put8(b, 14, s.repairLong);
  Put8(b, 15, s.aircrewLost);
  Put8(b, 16, s.status);
  Put8(b, 17, s.activity);
  Put16(b, 18, s.codebase);
  if (s.IsRAF()) {
    Put8(b, 20, s.statusTimer);
    Put8(b, 21, static_cast<ULong>(s.aircraftType));
    Put8(b, 22, s.ordinal);
    Put16(b, 28, s.moveToUID);
    Put16(b, 30, s.groundedMark);
  } else {
    // The aircraft type of a Gruppe is not written, since byte 21 holds its numeral here;
    // ReadTables restores the type through the wader index.
    Put8(b, 20, s.wader);
    Put8(b, 21, s.gruppeNumber);
    Put8(b, 22, s.notArrived);
  }
  return b;
}

// The caller says which layout applies, because the units come in two runs of different record
// size. For a Gruppe the aircraft type stays 0 until ReadTables fills it in.
void ParseUnit(const UByte* p, bool raf, Squadron& s) {
  s = Squadron{};
  s.number = p[0];
  s.leaderName = static_cast<UWord>(Get16(p + 1));
  s.successorName = static_cast<UWord>(Get16(p + 3));
  s.carried5 = p[5];
  s.leaderSkill = p[6];
  s.aivalue = p[7];
  s.skill = p[8];
  s.airfield = static_cast<UWord>(Get16(p + 9));
  s.pilots = p[11];
  s.serviceable = p[12];
  s.repairShort = p[13];
  s.repairLong = p[14];
  s.aircrewLost = p[15];
  s.status = p[16];
  s.activity = p[17];
  s.codebase = static_cast<UWord>(Get16(p + 18));
  if (raf) {
    s.statusTimer = p[20];
    s.aircraftType = p[21];
    s.ordinal = p[22];
    s.moveToUID = static_cast<UWord>(Get16(p + 28));
    s.groundedMark = static_cast<UWord>(Get16(p + 30));
  } else {
    s.wader = p[20];
    s.gruppeNumber = p[21];
    s.notArrived = p[22];
  }
}

void Append(std::vector<UByte>& out, const std::vector<UByte>& b) {
  out.insert(out.end(), b.begin(), b.end());
}

// A cursor over the input that refuses to read past its end.
struct TableCursor {
  const std::vector<UByte>& data;
  std::size_t pos;
  const UByte* Take(std::size_t n) {
    // Compares by subtraction so that pos + n cannot wrap. With 100 bytes, pos 90 and n 34, 90 is
    // above 66 and null comes back; a refused take leaves pos where it was.
    if (n > data.size() || pos > data.size() - n) return nullptr;
    const UByte* p = data.data() + pos;
    pos += n;
    return p;
  }
};

// The RAF numbers by position: 64..116, then the two extra squadrons.
SLong RafNumberAt(int i) {
  // Position 52 is 116, and 53 and 54 are 118 and 119; 117 has no position.
  return i < 53 ? 64 + i : 118 + (i - 53);
}

}  // namespace

void NodeData::WriteTables(std::vector<UByte>& out) const {
  for (NodeTable t : kFileOrder) {
    const int size = NodeTableShapeOf(t).recordSize;
    if (t == NT_CONVOYS) {
      for (const ConvoyRecord& c : convoys) {
        // A record with uid 0 is skipped because the reader would take it for the end of the
        // table.
        if (c.uid != 0) Append(out, ConvoyBytes(c));
      }
    } else {
      for (const ItemInfoRecord& r : items) {
        if (r.table == t && r.uid != 0) Append(out, NodeBytes(r, size));
      }
    }
    // The closing zero record has the table's full size, since the reader takes whole records.
    out.insert(out.end(), static_cast<std::size_t>(size), UByte{0});
  }
  // Units go out in vector order, and ReadTables demands the number that belongs to each position.
  // A gap or a changed order in squadrons would make the written data unreadable.
  for (const Squadron& s : squadrons) {
    if (s.number != 0 && s.IsRAF()) Append(out, UnitBytes(s));
  }
  out.insert(out.end(), kSquadronSize, UByte{0});
  for (const Squadron& s : squadrons) {
    if (s.number != 0 && !s.IsRAF()) Append(out, UnitBytes(s));
  }
  out.insert(out.end(), kGruppeSize, UByte{0});
  for (const Geschwader& g : geschwader) {
    out.insert(out.end(), {g.waderKind, g.waderNumber, g.luftflotte, g.aircraftType, g.arrivalDay,
                           g.slowSupply});
  }
  out.insert(out.end(), kGeschwaderSize, UByte{0});
  intelMessages.Write(out);
  dayMessages.Write(out);
}

bool NodeData::ReadTables(const std::vector<UByte>& data, std::size_t& pos) {
  // The cursor works on a copy of pos, so the caller's position stays put on every failure.
  TableCursor in{data, pos};
  NodeData next;
  next.items.clear();
  for (NodeTable t : kFileOrder) {
    const NodeTableShape& shape = NodeTableShapeOf(t);
    bool ended = false;
    // One pass more than the allowed count leaves room for the closing record: with 15 satellites
    // permitted, the sixteenth record must start with a zero UID or the read fails.
    for (int n = 0; n <= shape.builtInCount; ++n) {
      const UByte* p = in.Take(static_cast<std::size_t>(shape.recordSize));
      if (p == nullptr) return false;
      if (Get32(p) == 0) {
        ended = true;
        break;
      }
      if (n == shape.builtInCount) return false;
      if (t == NT_CONVOYS) {
        ConvoyRecord c;
        if (!ParseConvoy(p, c)) return false;
        next.convoys.push_back(c);
      } else {
        ItemInfoRecord r;
        if (!ParseNode(p, shape.recordSize, t, r)) return false;
        next.items.push_back(std::move(r));
      }
    }
    if (!ended) return false;
  }
  auto readUnits = [&](bool raf, int capacity, int size) {
    for (int n = 0; n <= capacity; ++n) {
      const UByte* p = in.Take(static_cast<std::size_t>(size));
      if (p == nullptr) return false;
      if (p[0] == 0) return true;
      if (n == capacity) return false;
      const SLong expected = raf ? RafNumberAt(n) : 160 + n;
      // Units must follow one another without gaps, RAF from 64 and Gruppen from 160, so the third
      // Gruppe has to be 162.
      if (p[0] != expected) return false;
      // The RAF's aircraft types and the Gruppe numerals index fixed tables and texts.
      if (p[21] > (raf ? 5 : 2)) return false;
      Squadron s;
      ParseUnit(p, raf, s);
      next.squadrons.push_back(s);
    }
    return false;
  };
  if (!readUnits(true, kRafCapacity, kSquadronSize)) return false;
  if (!readUnits(false, kGruppeCapacity, kGruppeSize)) return false;
  bool ended = false;
  for (int n = 0; n <= kGeschwaderCapacity; ++n) {
    const UByte* p = in.Take(kGeschwaderSize);
    if (p == nullptr) return false;
    // The number ends the list, not the kind in byte 0, because kind 0 is a valid J.
    if (p[1] == 0) {
      ended = true;
      break;
    }
    if (n == kGeschwaderCapacity) return false;
    // Kinds J, S, Z, K; the Luftwaffe's aircraft types 6..12.
    if (p[0] > 3 || p[3] < 6 || p[3] > 12) return false;
    next.geschwader.push_back(Geschwader{p[0], p[1], p[2], p[3], p[4], p[5]});
  }
  if (!ended) return false;
  for (Squadron& s : next.squadrons) {
    if (s.IsRAF()) continue;
    // Has to wait until the Geschwader are read, as they follow the units in the data. The index
    // is checked before use, so a Gruppe cannot refer to a missing Geschwader.
    if (s.wader >= next.geschwader.size()) return false;
    s.aircraftType = next.geschwader[s.wader].aircraftType;
  }
  const UByte* intel = in.Take(kIntelSize);
  // Skips the second take when the first failed, so one null test covers both blocks.
  const UByte* day = intel == nullptr ? nullptr : in.Take(kDaySize);
  if (day == nullptr) return false;
  if (!next.intelMessages.Read(intel, kIntelSize) || !next.dayMessages.Read(day, kDaySize)) {
    return false;
  }
  next.showTrue = showTrue;
  // Nothing can be refused from here on, so the live tables change together or not at all.
  // Pointers to the old records are invalid afterwards.
  items = std::move(next.items);
  convoys = std::move(next.convoys);
  squadrons = std::move(next.squadrons);
  geschwader = std::move(next.geschwader);
  intelMessages = std::move(next.intelMessages);
  dayMessages = std::move(next.dayMessages);
  pos = in.pos;
  return true;
}
