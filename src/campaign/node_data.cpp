/*
 * Finds units and node records in the campaign tables and turns reported damage into stored
 * levels, aircraft losses, production output and intelligence messages. ApplyDamage hands a level
 * to World_Damage first, then goes through SetDamage or, for airfields, DamageAirfield; both end
 * in UpdateDamage, which sets the true and the seen level and may post a message. Records reach
 * squadrons, other records and the message list through the global Node_Data. Lookups scan vectors
 * and return pointers into them, which hold only until the vector is resized or replaced. A
 * separate part appends labelled state to the sync dump through one shared file handle.
 */
#include "campaign/node_data.h"

#include <algorithm>

#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/damage_repair.h"
#include "campaign/persons4.h"
#include "campaign/unit_strength.h"
#include "campaign/war_stats.h"
#include "core/math_lib.h"
#include "world/unique_id.h"

NodeData Node_Data;

namespace {
std::string error_log_path = "test21.txt";

// Indexed by NodeTable, so the rows must keep the enum's order. The kind bits are sums of the
// NODE_ constants: 0x3300 is registered, common, airfield and satellite. ReadTables takes the last
// number as the most records it accepts, so with 0 it accepts only the closing zero record.
constexpr std::array<NodeTableShape, NT_COUNT> kShapes = {{
    {26, 0x100, 0},
    {78, 0x300, 189},
    {107, 0x3300, 15},
    {121, 0x5300, 15},
    {80, 0x700, 26},
    {78, 0x300, 30},
    {82, 0x10300, 7},
    {94, 0x30300, 16},
    {94, 0xB00, 32},
}};

// The first unit of aircraft types 0..12.
constexpr std::array<UByte, 13> kFirstUnitOfType = {74,  75,  66,  68,  118, 119, 160,
                                                    175, 208, 184, 223, 190, 229};

void LogOutOfRange(SLong sq) {
  std::FILE* f = std::fopen(error_log_path.c_str(), "a");
  if (f == nullptr) return;
  std::fprintf(f,
               "Squadron&\tNodeData::operator [](SquadNum sq) this is an error as the squad (RAF "
               "or LUF) is out of range post for Tessak sq= %i\n",
               static_cast<int>(sq));
  std::fclose(f);
}

constexpr int kCommonSize = 78;
}  // namespace

const NodeTableShape& NodeTableShapeOf(NodeTable table) {
  return kShapes[static_cast<std::size_t>(table < NT_COUNT ? table : NT_TARGETS)];
}

int SquadNumSide(SLong n) {
  // The numbers 120 to 159 lie between the two ranges and belong to neither side.
  if (n >= 64 && n <= 119) return 1;
  if (n >= 160 && n <= 231) return 2;
  return 255;
}

bool SquadHasFlag(const Squadron* squadron, ULong mask) {
  return squadron != nullptr && (squadron->flags & mask) != 0;
}

Squadron* NodeData::operator[](SLong squadNum) {
  if (squadNum >= 0 && squadNum <= 62) {
    if (squadNum < static_cast<SLong>(kFirstUnitOfType.size())) {
      const UByte first = kFirstUnitOfType[static_cast<std::size_t>(squadNum)];
      for (Squadron& s : squadrons) {
        // The type must match as well as the number, because the listed unit may fly another type
        // by now; the scan below then takes the first unit in table order that flies it. For type
        // 0 unit 74 is tried first.
        if (s.number == first && s.aircraftType == squadNum) return &s;
      }
    }
    for (Squadron& s : squadrons) {
      if (s.number != 0 && s.aircraftType == squadNum) return &s;
    }
    return nullptr;
  }
  if (SquadNumSide(squadNum) == 255) LogOutOfRange(squadNum);
  if (SquadNumSide(squadNum) != 255) {
    for (Squadron& s : squadrons) {
      if (s.number == squadNum) return &s;
    }
  }
  // A caller that writes to it changes nothing that counts.
  spare_ = Squadron{};
  // Misses share this one member, so a pointer kept from an earlier miss is blanked by the next
  // one.
  return &spare_;
}

ItemInfoRecord* NodeData::ItemInfo(UWord uid) {
  if (uid == 0 || uid > 0x3FFF) return nullptr;
  for (ItemInfoRecord& r : items) {
    if (r.uid == uid) return &r;
  }
  return nullptr;
}

FileNum NodeData::BattlefieldOf(UWord uid, SLong attack) {
  if (uid >= 0x4000) return 0;
  const ItemInfoRecord* r = ItemInfo(uid);
  if (r == nullptr) return 0;
  FileNum f = r->file;
  if (attack != 0) {
    if ((r->flags & NODE_AIRFIELD) != 0) {
      f = r->alternatives[static_cast<std::size_t>(Math_Lib.rnd(3))];
      // An airfield may have fewer than three attack battlefields; an empty slot falls back on the
      // first, which may itself be 0.
      if (f == 0) f = r->alternatives[0];
    } else {
      f = r->alternatives[0];
    }
    if (IsBattlefieldLoaded(f)) return 0;
  }
  return f;
}

FileNum NodeData::LoadItemBattlefield(UWord uid, SLong variant) {
  const FileNum f = BattlefieldOf(uid, variant);
  if (f != 0) LoadBattlefieldIntoRecords(f);
  return f;
}

void NodeData::RegisterTables() {
  // ORing keeps the data bits already in the flags, so a second registration changes no node
  // flags.
  for (ItemInfoRecord& r : items)
    r.flags |= NodeTableShapeOf(static_cast<NodeTable>(r.table)).kindBits;
  for (ConvoyRecord& c : convoys) {
    c.flags |= kShapes[NT_CONVOYS].kindBits;
    c.passed = -1;
  }
}

// ---- node records ----

UByte ItemInfoRecord::ByteAt(int offset) const {
  // Offsets count from the start of the table record, but extra holds only what follows the 78
  // common bytes. Offset 99 of a sector station is therefore extra[21], while a small record is
  // held whole and needs no shift.
  const int base = table == NT_SMALL ? 0 : kCommonSize;
  const int i = offset - base;
  if (i < 0 || i >= static_cast<int>(extra.size())) return 0;
  return extra[static_cast<std::size_t>(i)];
}

void ItemInfoRecord::SetByteAt(int offset, UByte value) {
  const int base = table == NT_SMALL ? 0 : kCommonSize;
  const int i = offset - base;
  if (i < 0 || i >= static_cast<int>(extra.size())) return;
  extra[static_cast<std::size_t>(i)] = value;
}

SLong ItemInfoRecord::IntAt(int offset) const {
  ULong v = 0;
  // Runs from the highest byte down because the value is stored low byte first: bytes 2C 01 00 00
  // give 300. Bytes past the record's end count as 0.
  for (int b = 3; b >= 0; --b) v = v << 8 | ByteAt(offset + b);
  return static_cast<SLong>(v);
}

void ItemInfoRecord::SetIntAt(int offset, SLong value) {
  const ULong v = static_cast<ULong>(value);
  for (int b = 0; b < 4; ++b) SetByteAt(offset + b, static_cast<UByte>(v >> (8 * b)));
}

ItemInfoRecord* ItemInfoRecord::Master() {
  if ((flags & NODE_SATELLITE) == 0) return this;
  // The last four bytes of a 107-byte satellite record, from 103 on, hold its master's UID. If no
  // record has that UID the satellite stands as its own master, so the result is never null;
  // MasterUID returns the stored number without that check.
  ItemInfoRecord* m = Node_Data.ItemInfo(static_cast<UWord>(IntAt(103) & 0xFFFF));
  return m != nullptr ? m : this;
}

ULong ItemInfoRecord::MasterUID() const {
  return (flags & NODE_SATELLITE) != 0 ? static_cast<ULong>(IntAt(103)) : uid;
}

ItemInfoRecord* ItemInfoRecord::Linked() {
  // Records that end before byte 91 read as 0 here and so have no link.
  const SLong next = IntAt(91);
  if (next <= 0 || next > 0x3FFF) return nullptr;
  return Node_Data.ItemInfo(static_cast<UWord>(next));
}

void ItemInfoRecord::InitSeen() {
  if (seenKind == 0) {
    seenKind = kind;
  } else {
    // An estimate that was already set makes the seen damage unknown. Run this once per record: a
    // second run finds a nonzero kind filled in and discards the seen level.
    damage2 = 255;
  }
  if (seenType == 1) {
    seenType = type;
  } else {
    damage2 = 255;
  }
}

namespace {
constexpr UWord kSilentReporter = 0x3FFF;

void PostIntel(SLong script, ULong node, SLong arg) {
  campaign_calls::Record(CampaignCall::INTEL_MESSAGE, script, static_cast<SLong>(node), arg);
  // A damage report: the RAF player's (b = 2) or the Luftwaffe player's (b = 4); the reporter
  // is the second UID.
  const bool raf = GetCampaignUiHooks().playerSide() != 2;
  Node_Data.intelMessages.Post(4, raf ? 2 : 4, 3, 1, 0, static_cast<ULong>(script),
                               static_cast<UWord>(node), static_cast<UWord>(arg));
}

// The damage message of a node, by the player's side.
void DamageMessage(const ItemInfoRecord& r, UWord reporter) {
  if (reporter == kSilentReporter) return;
  const bool raf = GetCampaignUiHooks().playerSide() != 2;
  const int d = r.damage;
  SLong script = 0;
  if (raf) {
    // The order of the tests decides: a detection site at 20 or less falls through to the general
    // bands. The level arrives with bit 0 set by UpdateDamage, so a reported 90 is 91 here and
    // passes the airfield test.
    if ((r.flags & NODE_DETECTION) != 0 && d > 20) {
      script = d < 90 ? 0x20089 : 0x40094;
    } else if ((r.flags & NODE_AIRFIELD) != 0 && d > 90) {
      script = (r.flags & NODE_SECTOR) != 0 ? 0x60077 : 0x6007E;
    } else if (d < 20) {
      script = 0x300A3;
    } else if (d < 60) {
      script = 0x300A7;
    } else if (d < 90) {
      script = 0x300AB;
    } else {
      script = 0x3008C;
    }
  } else {
    // The Luftwaffe player is told the estimate, not the true level.
    const int seen = r.damage2;
    script = seen >= 90 ? 0x30090 : seen > 20 ? 0x300F9 : 0x30101;
  }
  PostIntel(script, r.uid, reporter);
}

int ShownDamage(const ItemInfoRecord& r) {
  return Node_Data.showTrue ? r.damage : r.damage2;
}

// The general damage update of SetDamage, after the level is capped.
void UpdateDamage(ItemInfoRecord& r, SLong level, UWord reporter) {
  // Must be read before either level changes, since the test for a message compares the shown
  // level with this one.
  const int before = ShownDamage(r);
  // The estimate moves by how surprising the report is. A reported convoy is seen exactly. An
  // unknown node at level 80 becomes (80 + 50) / 2 = 65; a seen 40 hit with 80 jumps to (80 + 100)
  // / 2 = 90; a seen 40 with 50 drifts to (50 + 80) / 3 = 43. With levels capped at 120 the result
  // never reaches 255, the mark for unknown.
  if (reporter != 0 && (r.flags & NODE_CONVOY) != 0) {
    r.damage2 = static_cast<UByte>(level);
  } else if (r.damage2 == 255) {
    r.damage2 = static_cast<UByte>((level + 50) / 2);
  } else if (level > r.damage2 + 20) {
    r.damage2 = static_cast<UByte>((level + 100) / 2);
  } else {
    r.damage2 = static_cast<UByte>((level + 2 * r.damage2) / 3);
  }
  // Bit 0 marks fresh damage, so level 0 is stored as 1 and 120 as 121.
  r.damage = static_cast<UByte>(level | 1);
  if (reporter == 0) return;
  // Everything below, production output included, runs only if the shown level rose or was
  // unknown.
  if (before != 255 && ShownDamage(r) <= before) return;
  if ((r.flags & NODE_PRODUCTION) != 0) {
    const SLong capacity = r.IntAt(82);
    SLong output = level < 100 ? (100 - level) * capacity / 100 : 0;
    const SLong limit = r.IntAt(90);
    // A negative limit adds the amount at 86 and caps the sum at the limit's size and at the
    // capacity. With capacity 200, level 30, 40 at 86 and limit -150, the output is 140 + 40 =
    // 180, cut to 150.
    if (limit < 0) {
      output += r.IntAt(86);
      output = std::min({output, -limit, capacity});
    }
    r.SetIntAt(78, output);
  }
  DamageMessage(r, reporter);
}
}  // namespace

void ItemInfoRecord::SetDamage(SLong level, UWord reporter) {
  UpdateDamage(*this, std::clamp<SLong>(level, 0, 120), reporter);
}

void ItemInfoRecord::ApplyDamage(SLong level, bool exact, UWord reporter) {
  // The store takes the damage first; an airfield's parts are then measured from it. A target
  // the campaign has not loaded cannot be planned in the store: its level stands for all parts.
  const bool planned =
      uid <= 0x3FFF && World_Damage.SetTargetDamage(static_cast<UWord>(uid), level, exact);
  if ((flags & NODE_AIRFIELD) != 0) {
    if (!planned) {
      DamageAirfield(level, level, level, level, level, reporter);
      return;
    }
    SLong total = 0, part0 = 0, part1 = 0, total2 = 0;
    AirfieldDamage(World_Damage, static_cast<UWord>(uid), total, part0, part1, total2);
    DamageAirfield(level, total, part0, part1, total2, reporter);
  } else {
    SetDamage(level, reporter);
  }
}

void ItemInfoRecord::DamageAirfield(SLong level, SLong total, SLong part0, SLong part1,
                                    SLong total2, UWord reporter) {
  // The old values are read before the bytes are overwritten at the end; the losses depend on the
  // rise since the last report, and a rise of 5 or less costs nothing.
  const SLong oldTotal = ByteAt(99);
  const SLong oldSecond = ByteAt(101);
  if (total > oldTotal + 5) {
    const SLong rise = total - oldTotal;
    for (Squadron& s : Node_Data.squadrons) {
      if (!s.IsRAF() || s.number == 0 || s.airfield != uid) continue;
      if (s.repairShort + s.repairLong == 0) continue;
      const SLong r = Math_Lib.rnd(s.repairShort + s.repairLong + rise + 1);
      // An odd draw moves an aircraft from short to long repair; an even one or zero destroys one
      // in long repair and records it as owed. With none in long repair the first branch is taken
      // whatever the draw, so that count cannot wrap below zero.
      if ((r != 0 && (r & 1) != 0) || s.repairLong == 0) {
        if (s.repairShort > 0) {
          --s.repairShort;
          if (s.repairLong < 255) ++s.repairLong;
        }
      } else {
        --s.repairLong;
        campaign_calls::Record(CampaignCall::OWE_AIRCRAFT, s.aircraftType);
        production::OweAircraft(s.aircraftType);
      }
    }
  }
  if (part1 > oldSecond + 5) {
    const SLong rise = part1 - oldSecond;
    for (Squadron& s : Node_Data.squadrons) {
      if (!s.IsRAF() || s.number == 0 || s.airfield != uid) continue;
      // The airfield test is not repeated after this call, so a unit that is moved away is still
      // considered for the losses below.
      if (level > 60 && part1 > 80) GetCampaignUiHooks().relocateSquadron(s.number);
      if (s.activity >= 6) {
        SLong n = Math_Lib.rnd(s.serviceable + rise + 1) / 2;
        n = std::min<SLong>(n, s.serviceable);
        s.serviceable = static_cast<UByte>(s.serviceable - n);
        // One third goes to long repair and the rest to short. The statistics split the same n
        // differently: for 7, two go to long and five to short repair, while 14 / 3 = 4 count as
        // damaged and 3 as lost.
        const SLong longPart = n / 3;
        s.repairLong = static_cast<UByte>(std::min<SLong>(255, s.repairLong + longPart));
        s.repairShort = static_cast<UByte>(std::min<SLong>(255, s.repairShort + n - longPart));
        WarStats::Add(s.aircraftType, war_stats::LOST, n - 2 * n / 3);
        WarStats::Add(s.aircraftType, war_stats::DAMAGED, 2 * n / 3);
        if (reporter != 0) {
          campaign_calls::Record(CampaignCall::INTEL_MESSAGE, 0x200A0, static_cast<SLong>(uid),
                                 s.number, n);
          const RadioExtra args = intel_messages::UnitArguments(s.number, n);
          Node_Data.intelMessages.Post(3, 1, 4, 3, 0, 0x200A0, static_cast<UWord>(uid), 0, &args);
        }
      }
    }
  }
  auto byteOf = [](SLong v) { return static_cast<UByte>(std::clamp<SLong>(v, 0, 255)); };
  SetByteAt(99, byteOf(total));
  SetByteAt(100, byteOf(part0));
  SetByteAt(101, byteOf(part1));
  SetByteAt(102, byteOf(total2));
  UpdateDamage(*this, std::clamp<SLong>(level, 0, 120), reporter);
}

void NodeData::ApplyHistoricDamage(SLong seconds) {
  const SLong b = std::max<SLong>(0, seconds / 86400 - 4);
  for (ItemInfoRecord& r : items) {
    if (r.uid >= 0x3FFF || (r.flags & NODE_CONVOY) != 0) continue;
    int level = -1;
    for (std::size_t i = 0; i < r.history.size() && r.history[i] != 0; ++i) {
      // Entries must be in day order, since the last one before day b wins. Ten days in, b is 6:
      // entries 66 (day 2, level 1) and 197 (day 5, level 3) give 3, applied as 105. Through the
      // fourth day b is 0 and nothing applies.
      if ((r.history[i] & 0x3F) >= b) break;
      level = r.history[i] >> 6;
    }
    if (level < 0) continue;
    r.ApplyDamage(level * 35, true, 0);
    // Reporter 0 keeps the update silent; the blended estimate is then replaced, so historic
    // damage starts out fully known to both sides.
    r.damage2 = r.damage;
    r.seenType = r.type;
  }
}

bool NodeData::NodeDamageReport() {
  SLong n = 0;
  for (ItemInfoRecord& r : items) {
    if (r.table != NT_DETECTION) continue;
    // Clears the marks of the previous report before new ones are drawn.
    r.SetByteAt(78, 0);
    r.SetByteAt(79, 0);
    if (r.damage > 70) ++n;
  }
  SLong a = n;
  SLong j = 6;
  for (ItemInfoRecord& r : items) {
    if (r.table != NT_DETECTION || r.damage <= 60) continue;
    // Multiplied in 64 bits so that the product cannot overflow before the shift divides it by
    // 65536.
    const int64_t product = static_cast<int64_t>(Math_Lib.Rnd()) * a;
    const SLong draw = static_cast<SLong>(product >> 16);
    if (draw < j) {
      r.SetByteAt(78, 1);
      PostIntel(0x20099, r.uid, static_cast<SLong>(r.uid));
      --j;
    }
    --a;
  }
  return n <= 6;
}

SLong NodeData::PercentDestroyed(UWord from, UWord to, SLong low, SLong high) {
  SLong counted = 0, destroyed = 0;
  for (const ItemInfoRecord& r : items) {
    if (r.uid < from || r.uid >= to || r.type < low || r.type > high) continue;
    ++counted;
    if (r.damage >= 100) ++destroyed;
  }
  // Integer division rounds down: 2 of 3 gives 66.
  return counted == 0 ? 0 : 100 * destroyed / counted;
}

SLong NodeData::PercentSeenDamaged(UWord from, UWord to, SLong low, SLong high) {
  SLong counted = 0, damaged = 0;
  for (const ItemInfoRecord& r : items) {
    if (r.uid < from || r.uid >= to || r.seenType < low || r.seenType > high) continue;
    ++counted;
    // The upper bound keeps 255, unknown, from counting as damaged.
    if (r.damage2 >= 60 && r.damage2 <= 249) ++damaged;
  }
  return counted == 0 ? 0 : 100 * damaged / counted;
}

std::size_t NodeData::CollectLinks(std::vector<UWord>& list, std::size_t limit, std::size_t start) {
  // The list grows while it is walked, so links of newly added nodes are followed too, breadth
  // first. Indexing is needed because push_back may move the elements. Entries before start are
  // not expanded but still block repeats.
  for (std::size_t i = start; i < list.size() && list.size() < limit; ++i) {
    const ItemInfoRecord* r = ItemInfo(list[i]);
    if (r == nullptr) continue;
    for (UWord link : r->secondaries) {
      if (link == 0 || list.size() >= limit) continue;
      if (std::find(list.begin(), list.end(), link) == list.end()) list.push_back(link);
    }
  }
  return list.size();
}

namespace {
std::string sync_dump_path = "ovmarto.txt";
std::FILE* sync_dump_file = nullptr;

// The dump stays open between calls until the sync mark closes it.
std::FILE* SyncDumpFile() {
  if (sync_dump_file == nullptr) sync_dump_file = std::fopen(sync_dump_path.c_str(), "a");
  return sync_dump_file;
}

void CloseSyncDump() {
  // Opens the file if no dump came before, so the mark is written even then.
  std::FILE* f = SyncDumpFile();
  if (f == nullptr) return;
  std::fputs("\n#SYNC###################################################\n\n", f);
  std::fclose(f);
  sync_dump_file = nullptr;
}
}  // namespace

void SyncDump(const char* label, const void* data, std::size_t length) {
  if (label == nullptr && data == nullptr) {
    CloseSyncDump();
    return;
  }
  std::FILE* f = SyncDumpFile();
  if (f == nullptr) return;
  std::fprintf(f, "%8s: ", label != nullptr ? label : "");
  if (data == nullptr) {
    std::fputs("<NULL>", f);
  } else {
    const UByte* bytes = static_cast<const UByte*>(data);
    for (std::size_t i = 0; i < length; ++i) {
      if (i != 0 && i % 16 == 0) std::fputs("\n\t", f);
      std::fprintf(f, "%02x ", bytes[i]);
    }
  }
  std::fputs("\n", f);
}

void SyncDump(const char* label, const char* text) {
  if (label == nullptr && text == nullptr) {
    CloseSyncDump();
    return;
  }
  std::FILE* f = SyncDumpFile();
  if (f == nullptr) return;
  std::fprintf(f, "%8s: %s\n", label != nullptr ? label : "", text != nullptr ? text : "");
}

namespace node_data {
void SetErrorLogPath(const std::string& path) {
  error_log_path = path;
}

void SetSyncDumpPath(const std::string& path) {
  // An open handle still points to the old file; closing it makes the next dump open the new path.
  if (sync_dump_file != nullptr) {
    std::fclose(sync_dump_file);
    sync_dump_file = nullptr;
  }
  sync_dump_path = path;
}

void ResetForTests() {
  // Replaces all the tables, so record pointers taken earlier are no longer valid.
  Node_Data = NodeData{};
  error_log_path = "test21.txt";
  SetSyncDumpPath("ovmarto.txt");
}
}  // namespace node_data
