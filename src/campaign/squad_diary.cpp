/*
 * Keeps the squadron diary of the campaign: days, raid groups, intercepts, squad entries of both
 * sides and the texts written for them. Records sit in growing arrays and name each other by
 * 16-bit index, so a squad leads to its raid group (a RAF squad through its intercept) and from
 * there to its day. Makers append at the end, and the walkers rely on records of one parent lying
 * side by side. Outside code holds a squad as a reference: an index, with DIARY_LW_REF set for the
 * LW array. Write and Parse turn the whole diary into bytes and back.
 */
#include "campaign/squad_diary.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "world/net_hooks.h"
#include "world/unique_id.h"

// Set to 1 by AddBattleUnits and back to 0 by the next AddPackage or Create.
UByte SquadDiary::battleOnly = 0;
// Create leaves this alone; AddPlayerEntry clears it for each new player entry.
SLong SquadDiary::playerOutcome = 0;
// The whole diary. Create, Destroy and Adopt replace it at one stroke, which voids pointers to
// records or text taken before.
DiaryData SquadDiary::data;
void* SquadDiary::trackedAC = nullptr;
SLong SquadDiary::trackedState = 0;
SLong SquadDiary::hitCount = 0;
void* SquadDiary::view = nullptr;
SLong SquadDiary::nesting = 0;
SLong SquadDiary::crewCount = 1;
SLong SquadDiary::modelValue = 0;
UByte* SquadDiary::damageByte = nullptr;

namespace {

// Indexes are 16-bit with 0xFFFF for none: no array holds more records.
constexpr SLong kDiaryMaxCap = 65535;
// The largest area a diary can have: a full wrap plus the block the save adds.
constexpr SLong kDiaryMaxArea = DIARY_TEXT_WRAP + 1 + DIARY_TEXT_BLOCK;
// Both words open the stored form, and Parse refuses a diary unless the two match.
constexpr UWord kDiaryVersionA = 6;
constexpr UWord kDiaryVersionB = 7;
// Bit 14 of a RAF entry's placeWord; the airfield takes bits 0 to 13, so the two never overlap.
constexpr UWord kDiaryMovedBit = 0x4000;
constexpr UWord kDiaryAirfieldMask = 0x3FFF;

// Handle objects by squad reference, made on demand by Handle. The references are plain indexes,
// so the map must be emptied when the diary is replaced, or old handles would name other records.
std::map<SLong, std::unique_ptr<SquadDiaryEntry>>& DiaryHandles() {
  static std::map<SLong, std::unique_ptr<SquadDiaryEntry>> handles;
  return handles;
}

// One grow step: only while the spare records are no more than the threshold. Never past the
// largest capacity an index can name.
template <class T>
void DiaryGrow(DiaryArray<T>& a, SLong threshold, SLong step) {
  // Days use threshold 14 and step 15: with capacity 15 and last index 1 the spare is 14, so the
  // array grows to 30; with last index 0 it is 15 and nothing happens.
  if (a.Cap() - a.last > threshold) return;
  const SLong cap = std::min(a.Cap() + step, kDiaryMaxCap);
  // Resizing can move the records, so a pointer into this array must not be kept across a call
  // that may add to it.
  a.records.resize(static_cast<std::size_t>(cap), T{});
}

void DiaryGrowDays() {
  DiaryGrow(SquadDiary::data.days, 14, 15);
}
void DiaryGrowRaidGroups() {
  DiaryGrow(SquadDiary::data.raidGroups, 29, 30);
}
void DiaryGrowLW() {
  DiaryGrow(SquadDiary::data.lwSquads, 59, 60);
}
void DiaryGrowIntercepts() {
  DiaryGrow(SquadDiary::data.intercepts, 29, 30);
}
void DiaryGrowRAF() {
  DiaryGrow(SquadDiary::data.rafSquads, 34, 35);
}
void DiaryGrowTexts() {
  DiaryGrow(SquadDiary::data.texts, 4, 5);
}

// The next index of an array (grown when it reaches the capacity), its record emptied; -1 when
// the array cannot hold another.
template <class T>
SLong DiaryNewIndex(DiaryArray<T>& a, void (*grow)()) {
  const SLong n = a.last + 1;
  // Here n equals the capacity, so the spare is 1, under the threshold of each grow function, and
  // the step is taken unless the array is already at its largest.
  if (n >= a.Cap()) grow();
  if (n >= a.Cap() || n >= kDiaryMaxCap) return -1;
  a.last = n;
  // The slot may hold old contents, for instance from a loaded diary, so it is emptied before use.
  a.records[static_cast<std::size_t>(n)] = T{};
  return n;
}

// Turns an int index into its stored word. A negative index, the makers' sign of failure, becomes
// DIARY_NONE, so a failed parent is stored as no parent.
UWord DiaryIndex(SLong n) {
  return n < 0 || n >= DIARY_NONE ? DIARY_NONE : static_cast<UWord>(n);
}

// Whole days in a count of seconds: 90000 gives day 1. Two times on the same date therefore
// compare equal.
UWord DiaryDayNumber(ULong seconds) {
  return static_cast<UWord>(seconds / 86400u);
}

// The area enlarged (zero-filled) to hold size bytes.
void DiaryAreaAtLeast(SLong size) {
  if (SquadDiary::data.TextAreaSize() < size)
    SquadDiary::data.textArea.resize(static_cast<std::size_t>(size), '\0');
}

// A fresh block for a new text entry: after the last one, or, once the area has passed its
// wrap point, the first again. Entries whose block is reused lose their text: it is no longer
// theirs.
SLong DiaryNewBlock(SLong owner) {
  // The caller must store the returned offset in the owner's record; the owner is left out of the
  // loop below because its text is only set afterwards.
  DiaryData& d = SquadDiary::data;
  SLong pos = d.textPos + DIARY_TEXT_BLOCK;
  // The block must fit whole before the wrap point; otherwise writing starts again at offset 0
  // over the oldest texts.
  if (pos + DIARY_TEXT_BLOCK > DIARY_TEXT_WRAP + 1) pos = 0;
  d.prevBlock = d.textPos;
  d.textPos = pos;
  // The area may move when it grows, so pointers from EntryText do not outlast a new entry.
  DiaryAreaAtLeast(pos + DIARY_TEXT_BLOCK);
  for (SLong n = 0; n <= d.texts.last && n < d.texts.Cap(); ++n) {
    DiaryText& t = d.texts.records[static_cast<std::size_t>(n)];
    if (n == owner || t.text == DIARY_NONE) continue;
    if (t.text >= pos && t.text < pos + DIARY_TEXT_BLOCK) t.text = DIARY_NONE;
  }
  d.textArea[static_cast<std::size_t>(pos)] = '\0';
  return pos;
}

// Index of an entry from its address, or -1 when the pointer is null, lies outside the array or
// names a spare record past the last one in use.
SLong DiaryTextIndex(const DiaryText* text) {
  const auto& r = SquadDiary::data.texts.records;
  if (text == nullptr || r.empty() || text < r.data() || text >= r.data() + r.size()) return -1;
  const SLong n = text - r.data();
  return n <= SquadDiary::data.texts.last ? n : -1;
}

// The unit number alone tells the side: numbers up to DIARY_LAST_RAF_UNIT are RAF, those above are
// LW.
bool DiaryIsLWUnit(int squadNum) {
  return squadNum > DIARY_LAST_RAF_UNIT;
}

// Adds to a byte count and stops at its limits instead of wrapping: 250 and 12 give 255, and a sum
// below zero gives 0.
UByte DiaryAddCount(UByte a, SLong b) {
  return static_cast<UByte>(std::clamp<SLong>(a + b, 0, 255));
}

// ---- Stored form helpers ----
class DiaryOut {
 public:
  std::vector<UByte> bytes;
  void U8(UByte v) { bytes.push_back(v); }
  // Low byte first, whatever the machine: 0x1234 is written as 34 12.
  void U16(UWord v) {
    U8(static_cast<UByte>(v));
    U8(static_cast<UByte>(v >> 8));
  }
  void S32(SLong v) {
    // The shifts work on the unsigned value, so negative numbers such as the -1 of an empty array
    // keep their bit pattern.
    const auto u = static_cast<ULong>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<UByte>(u >> (8 * i)));
  }
  template <std::size_t N>
  void Bytes(const std::array<UByte, N>& a) {
    bytes.insert(bytes.end(), a.begin(), a.end());
  }
};

// Reads what DiaryOut writes. Past the end it yields zeros rather than failing, so a short input
// has to be caught beforehand by Has, as Parse does. The position never exceeds the size, which
// keeps the subtraction in Has from wrapping.
class DiaryIn {
 public:
  DiaryIn(const UByte* p, std::size_t n) : p_(p), n_(n) {}
  bool Has(std::size_t k) const { return n_ - pos_ >= k; }
  std::size_t Left() const { return n_ - pos_; }
  std::size_t Pos() const { return pos_; }
  UByte U8() { return pos_ < n_ ? p_[pos_++] : UByte{0}; }
  UWord U16() {
    // The low byte is read in its own statement: inside one expression the order of the two reads
    // would not be fixed.
    const UWord lo = U8();
    return static_cast<UWord>(lo | U8() << 8);
  }
  SLong S32() {
    ULong u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<ULong>(U8()) << (8 * i);
    return static_cast<SLong>(u);
  }
  template <std::size_t N>
  void Bytes(std::array<UByte, N>& a) {
    for (UByte& b : a) b = U8();
  }

 private:
  const UByte* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

// The 9 bytes both kinds of squad entry start with. Each put function and its get function must
// name the same fields in the same order and width, because nothing in the bytes marks where a
// field begins.
void DiaryPutBase(DiaryOut& o, const SquadronBase& b) {
  o.U8(b.SquadNum);
  o.U8(b.numlosses);
  o.U8(b.numacdamaged);
  o.U8(b.numpilotslost);
  o.S32(b.leaderLost);
  o.U8(b.noaclaunched);
}

void DiaryGetBase(DiaryIn& in, SquadronBase& b) {
  b.SquadNum = in.U8();
  b.numlosses = in.U8();
  b.numacdamaged = in.U8();
  b.numpilotslost = in.U8();
  b.leaderLost = in.S32();
  b.noaclaunched = in.U8();
}

// 9 bytes of base and 2 of raid group, then the kills. Parse reckons with LWSquadEntry::BYTES, so
// a field added here has to be counted there too.
void DiaryPut(DiaryOut& o, const LWSquadEntry& e) {
  DiaryPutBase(o, e);
  o.U16(e.raidGroup);
  o.Bytes(e.kills);
}
void DiaryGet(DiaryIn& in, LWSquadEntry& e) {
  DiaryGetBase(in, e);
  e.raidGroup = in.U16();
  in.Bytes(e.kills);
}
void DiaryPut(DiaryOut& o, const RAFSquadEntry& e) {
  DiaryPutBase(o, e);
  o.U16(e.intercept);
  o.S32(e.landingTime);
  o.U16(e.placeWord);
  o.Bytes(e.kills);
}
void DiaryGet(DiaryIn& in, RAFSquadEntry& e) {
  DiaryGetBase(in, e);
  e.intercept = in.U16();
  e.landingTime = in.S32();
  e.placeWord = in.U16();
  in.Bytes(e.kills);
}
// The fields add up to 22 bytes: 2 + 1 + 1, four times 4, and 2.
void DiaryPut(DiaryOut& o, const DiaryIntercept& e) {
  o.U16(e.raidGroup);
  o.U8(e.open);
  o.U8(e.maskBit);
  o.S32(e.time);
  o.S32(e.contactTime);
  o.S32(e.contactPlace);
  o.S32(e.contactHeight);
  o.U16(e.firstSquad);
}
void DiaryGet(DiaryIn& in, DiaryIntercept& e) {
  e.raidGroup = in.U16();
  e.open = in.U8();
  e.maskBit = in.U8();
  e.time = in.S32();
  e.contactTime = in.S32();
  e.contactPlace = in.S32();
  e.contactHeight = in.S32();
  e.firstSquad = in.U16();
}
void DiaryPut(DiaryOut& o, const RaidGroup& e) {
  o.U16(e.day);
  o.S32(e.time);
  o.S32(e.uid);
  o.U16(e.height);
  o.S32(e.kind);
  o.S32(e.result);
  o.U16(e.firstSquad);
}
void DiaryGet(DiaryIn& in, RaidGroup& e) {
  e.day = in.U16();
  e.time = in.S32();
  e.uid = in.S32();
  e.height = in.U16();
  e.kind = in.S32();
  e.result = in.S32();
  e.firstSquad = in.U16();
}
// The fields add up to 16 bytes: 2 + 4 + 4 and three words.
void DiaryPut(DiaryOut& o, const DiaryDay& e) {
  o.U16(e.dayNumber);
  o.S32(e.time);
  o.S32(e.dispersal);
  o.U16(e.pointUID);
  o.U16(e.firstRaidGroup);
  o.U16(e.firstIntercept);
}
void DiaryGet(DiaryIn& in, DiaryDay& e) {
  e.dayNumber = in.U16();
  e.time = in.S32();
  e.dispersal = in.S32();
  e.pointUID = in.U16();
  e.firstRaidGroup = in.U16();
  e.firstIntercept = in.U16();
}
void DiaryPut(DiaryOut& o, const DiaryText& e) {
  o.U16(e.squadEntry);
  o.S32(e.outcome);
  o.Bytes(e.damage);
  o.U16(e.text);
  o.S32(e.spare);
  o.Bytes(e.kills);
}
void DiaryGet(DiaryIn& in, DiaryText& e) {
  e.squadEntry = in.U16();
  e.outcome = in.S32();
  in.Bytes(e.damage);
  e.text = in.U16();
  e.spare = in.S32();
  in.Bytes(e.kills);
}

// 12 bytes per array. The capacity is stored beside the last index because the spare records are
// written as well.
template <class T>
void DiaryPutHead(DiaryOut& o, const DiaryArray<T>& a) {
  o.S32(0);  // the array's address: meaningless in the file
  o.S32(a.last);
  o.S32(a.Cap());
}

// Writes up to the capacity, not just to the last record in use; DiaryTake reads the same number
// back.
template <class T>
void DiaryPutAll(DiaryOut& o, const DiaryArray<T>& a) {
  for (const T& r : a.records) DiaryPut(o, r);
}

struct DiaryHead {
  SLong last = -1;
  SLong cap = 0;
};

// Sets the message if the caller wants one and returns false, so that a check can fail in one
// statement.
bool DiaryFail(std::string* error, const char* what) {
  if (error != nullptr) *error = what;
  return false;
}

// Fills an array from the input. The head must already have passed Parse's limits, since its
// capacity is used directly as the size to allocate.
template <class T>
void DiaryTake(DiaryIn& in, DiaryArray<T>& a, const DiaryHead& h) {
  a.records.assign(static_cast<std::size_t>(h.cap), T{});
  a.last = h.last;
  for (T& r : a.records) DiaryGet(in, r);
}

}  // namespace

// ---- Making and removing ----

void SquadDiary::Create() {
  // Starts from an empty diary and gives five arrays their first records. The text array gets its
  // first ones when an entry is added or the diary is written.
  data = DiaryData{};
  DiaryGrowDays();
  DiaryGrowRaidGroups();
  DiaryGrowLW();
  DiaryGrowIntercepts();
  DiaryGrowRAF();
  trackedAC = nullptr;
  trackedState = 0;
  hitCount = 0;
  view = nullptr;
  nesting = 0;
  crewCount = 1;
  damageByte = nullptr;
  battleOnly = 0;
}

void SquadDiary::Destroy() {
  data = DiaryData{};
  // Handles go together with the records they refer to; pointers that Handle returned are dead
  // from here on.
  DiaryHandles().clear();
}

void SquadDiary::Reset() {
  Destroy();
  Create();
}

// While a recording is played back the entry makers add nothing and report failure, so the diary
// keeps what it holds.
bool SquadDiary::Playback() {
  return GetNetHooks().isPlayback();
}

// ---- Entry makers ----

int SquadDiary::AddDay() {
  if (Playback()) return -1;
  const SLong n = DiaryNewIndex(data.days, &DiaryGrowDays);
  if (n < 0) return -1;
  DiaryDay& d = data.days.records[static_cast<std::size_t>(n)];
  d.dayNumber = DiaryDayNumber(Campaign::Date);
  d.time = Campaign::CurrentTime;
  // The index the next raid group will get, as none exists yet for this day. The day's groups have
  // to be added before another day is begun; the same goes for the first intercept.
  d.firstRaidGroup = DiaryIndex(data.raidGroups.last + 1);
  d.firstIntercept = DiaryIndex(data.intercepts.last + 1);
  return static_cast<int>(n);
}

int SquadDiary::AddRaidGroup(int day) {
  if (Playback()) return -1;
  const SLong n = DiaryNewIndex(data.raidGroups, &DiaryGrowRaidGroups);
  if (n < 0) return -1;
  data.raidGroups.records[static_cast<std::size_t>(n)].day = DiaryIndex(day);
  return static_cast<int>(n);
}

int SquadDiary::AddIntercept(int raidGroup, SLong time) {
  if (Playback()) return -1;
  const SLong n = DiaryNewIndex(data.intercepts, &DiaryGrowIntercepts);
  if (n < 0) return -1;
  DiaryIntercept& i = data.intercepts.records[static_cast<std::size_t>(n)];
  i.raidGroup = DiaryIndex(raidGroup);
  // Names the RAF entry to be added next, so an intercept's squads must follow it directly, before
  // another intercept is made.
  i.firstSquad = DiaryIndex(data.rafSquads.last + 1);
  i.time = time;
  return static_cast<int>(n);
}

// The intercept is put under the first raid group of the group's day, not under the group itself.
int SquadDiary::AddInterceptToGroupDay(const RaidGroup* group, SLong time) {
  if (group == nullptr) return -1;
  const DiaryDay* d = data.days.AtIndex(group->day);
  return AddIntercept(
      d == nullptr ? -1 : (d->firstRaidGroup == DIARY_NONE ? -1 : d->firstRaidGroup), time);
}

int SquadDiary::AddRAFSquad(int intercept, int squadNum) {
  if (Playback()) return -1;
  const SLong n = DiaryNewIndex(data.rafSquads, &DiaryGrowRAF);
  if (n < 0) return -1;
  RAFSquadEntry& e = data.rafSquads.records[static_cast<std::size_t>(n)];
  e.SquadNum = static_cast<UByte>(squadNum);
  e.intercept = DiaryIndex(intercept);
  return static_cast<int>(n);
}

// Returns true only when a new entry was made. An entry found returns false with its index set;
// playback or a full array returns false with index -1.
bool SquadDiary::FindOrAddLWSquad(int squadNum, int raidGroup, int& index) {
  index = -1;
  if (Playback()) return false;
  RaidGroup* g = data.raidGroups.At(raidGroup);
  if (g != nullptr && g->firstSquad != DIARY_NONE) {
    // The search can start at the group's first squad, since entries are only appended and none of
    // the group's lies before it.
    for (SLong n = g->firstSquad; n <= data.lwSquads.last; ++n) {
      const LWSquadEntry& e = data.lwSquads.records[static_cast<std::size_t>(n)];
      if (e.SquadNum == squadNum && e.raidGroup == raidGroup) {
        index = static_cast<int>(n);
        return false;
      }
    }
  }
  const SLong n = DiaryNewIndex(data.lwSquads, &DiaryGrowLW);
  if (n < 0) return false;
  LWSquadEntry& e = data.lwSquads.records[static_cast<std::size_t>(n)];
  e.SquadNum = static_cast<UByte>(squadNum);
  e.raidGroup = DiaryIndex(raidGroup);
  // g is still valid here: adding a squad can move the LW array but not the raid groups.
  if (g != nullptr && g->firstSquad == DIARY_NONE) g->firstSquad = DiaryIndex(n);
  index = static_cast<int>(n);
  return true;
}

int SquadDiary::AddTextEntry(int squadIndex, bool isLW) {
  if (Playback()) return -1;
  const SLong n = DiaryNewIndex(data.texts, &DiaryGrowTexts);
  if (n < 0) return -1;
  DiaryText& t = data.texts.records[static_cast<std::size_t>(n)];
  t.squadEntry = DiaryIndex(squadIndex);
  t.text = DiaryIndex(DiaryNewBlock(n));
  // One flag serves the whole text array: RefOfEntry reads each text as belonging to the side
  // given last.
  data.textsAreLW = isLW ? 1 : 0;
  return static_cast<int>(n);
}

// Opens a text entry for the player's squad and clears the outcome and nesting kept for the one
// before. Null in playback or when the reference names no squad. The pointer holds only until the
// text array next grows.
DiaryText* SquadDiary::AddPlayerEntry(SLong ref) {
  if (Playback() || SquadOfRef(ref) == nullptr) return nullptr;
  const int n = AddTextEntry(static_cast<int>(ref & DIARY_REF_MASK), (ref & DIARY_LW_REF) != 0);
  playerOutcome = 0;
  nesting = 0;
  return data.texts.At(n);
}

void SquadDiary::AddPackage(PackageList& list, int package) {
  Package* p = list.At(package);
  if (p == nullptr || Playback()) return;
  if (p->duty < LW_DUTY_FIRST)
    AddRAFPackage(list, *p);
  else
    AddLWPackage(list, *p);
  battleOnly = 0;
}

// Ties a RAF package to the raid it meets. The raid is found through the diary link that
// AddLWPackage left on its squad, so the raid has to be entered first for the two to be joined.
void SquadDiary::AddRAFPackage(PackageList& list, Package& package) {
  if (package.squads.Empty()) return;
  // The range is tested first, so only a nonzero uid of at most 0x3FFF reaches the band lookup.
  const auto inBand = [](UWord uid) {
    return uid != 0 && uid <= 0x3FFF &&
           GetBandFromUID(static_cast<UniqueID>(uid)) == PACKAGE_UID_BAND;
  };
  UWord raidUID = 0;
  // The second target is preferred; the first counts only when the second is not a package.
  if (inBand(package.targets[1].uid))
    raidUID = package.targets[1].uid;
  else if (inBand(package.targets[0].uid))
    raidUID = package.targets[0].uid;
  int intercept = -1;
  int rp = 0;
  int rs = 0;
  if (raidUID != 0 && list.FindUID(raidUID, rp, &rs)) {
    Package& raid = list.pack[static_cast<std::size_t>(rp)];
    if (!raid.squads.Empty()) {
      const SLong link = raid.squads.Entry(rs).diaryLink;
      // Only a link with the LW bit leads to a raid group; -1 has that bit set too and must be
      // ruled out separately.
      if (link != -1 && (link & DIARY_LW_REF) != 0) {
        const int group = RaidGroupOf(link);
        intercept = AddIntercept(group, package.squads.Entry(0).takeOffTime);
        if (DiaryIntercept* i = data.intercepts.At(intercept))
          i->maskBit = static_cast<UByte>(raid.squads.AircraftMask() & 1);
      }
    }
  }
  // No raid was found, or its intercept could not be made: the intercept goes under the first raid
  // group of today's first day record, is marked open and takes the current time.
  if (intercept < 0) {
    const int day = FindDay(Campaign::Date);
    intercept = AddIntercept(FirstRaidGroupOfDay(day), Campaign::CurrentTime);
    if (DiaryIntercept* i = data.intercepts.At(intercept)) i->open = 1;
  }
  for (PackageSquad& s : package.squads.Entries()) {
    const int n = AddRAFSquad(intercept, s.squadNum);
    RAFSquadEntry* e = data.rafSquads.At(n);
    if (e == nullptr) continue;
    // A bare index without the LW bit, which is what a reference to a RAF entry is.
    s.diaryLink = n;
    const Squadron* unit = Node_Data[s.squadNum];
    if (unit != nullptr)
      e->placeWord = static_cast<UWord>((e->placeWord & ~kDiaryAirfieldMask) |
                                        (unit->airfield & kDiaryAirfieldMask));
    e->noaclaunched = DiaryAddCount(e->noaclaunched, s.AircraftCount());
  }
}

// Gives the package a day record of its own and sorts its squads into raid groups, one for each
// key that occurs.
void SquadDiary::AddLWPackage(PackageList& list, Package& package) {
  (void)list;
  const int day = AddDay();
  if (DiaryDay* d = data.days.At(day)) d->pointUID = static_cast<UWord>(package.dogleg);
  constexpr int kKeys = 13;
  std::array<int, kKeys> groupOfKey{};
  groupOfKey.fill(-1);
  bool first = true;
  for (PackageSquad& s : package.squads.Entries()) {
    // Roles 16 to 23 share key 1; other squads go by target, so target 0 has key 3 and target 2
    // key 5. Keys outside 0 to 12 are drawn to the nearer end.
    int key = (s.role & 0xF8) == 16 ? 1 : s.target + 3;
    key = std::clamp(key, 0, kKeys - 1);
    int& g = groupOfKey[static_cast<std::size_t>(key)];
    // The first squad with a key makes the group, and its role and target settle the group's kind
    // and uid; later squads only join.
    if (g < 0) {
      g = AddRaidGroup(day);
      RaidGroup* r = data.raidGroups.At(g);
      if (r != nullptr) {
        // Escort groups (keys 0 to 2) start on the package's first targets until a contact
        // names their enemy.
        const int slot = s.target >= 0 && s.target < PACKAGE_TARGETS ? s.target : key;
        r->uid = package.targets[static_cast<std::size_t>(std::min(slot, PACKAGE_TARGETS - 1))].uid;
        r->time = package.targetTime + package.timeOffset;
        if (s.role == 11 || s.role == 12)
          r->kind = 0;
        else if (s.role >= 16 && s.role <= 23)
          r->kind = 3;
        else if (s.role >= 24)
          r->kind = 4;
        else
          r->kind = 1;
      }
    }
    int index = -1;
    FindOrAddLWSquad(s.squadNum, g, index);
    LWSquadEntry* e = data.lwSquads.At(index);
    if (e == nullptr) continue;
    e->noaclaunched = DiaryAddCount(e->noaclaunched, s.AircraftCount());
    // AddRAFPackage reads this link to find the raid group. The package itself keeps the link of
    // its first recorded squad.
    s.diaryLink = index | DIARY_LW_REF;
    if (first) package.diaryLink = s.diaryLink;
    first = false;
  }
}

// Enters a day with one raid group of kind 2 and no squads. AddDay stamps the current date, so the
// date given is written over it afterwards.
void SquadDiary::AddEmptyRaid(ULong date) {
  const int day = AddDay();
  DiaryDay* d = data.days.At(day);
  if (d == nullptr) return;
  d->dayNumber = DiaryDayNumber(date);
  d->time = 0;
  d->pointUID = 0;
  const int g = AddRaidGroup(day);
  if (RaidGroup* r = data.raidGroups.At(g)) r->kind = 2;
}

// Sets up a single battle: one day, one raid group and one intercept under it, with each unit
// placed by the side its number shows. Units of 0 or less are skipped.
void SquadDiary::AddBattleUnits(UWord pointUID, const std::vector<int>& units) {
  const int day = AddDay();
  if (DiaryDay* d = data.days.At(day)) d->pointUID = pointUID;
  const int g = AddRaidGroup(day);
  RaidGroup* r = data.raidGroups.At(g);
  if (r != nullptr) {
    r->kind = 3;
    r->uid = pointUID;
    // Set before any squad exists, so it names the LW entry to be added next; FindOrAddLWSquad
    // then looks for repeats from there.
    r->firstSquad = DiaryIndex(data.lwSquads.last + 1);
  }
  const int intercept = AddIntercept(g, Campaign::CurrentTime);
  for (int unit : units) {
    if (unit <= 0) continue;
    if (DiaryIsLWUnit(unit)) {
      int index = -1;
      FindOrAddLWSquad(unit, g, index);
    } else {
      AddRAFSquad(intercept, unit);
    }
  }
  battleOnly = 1;
}

void SquadDiary::AddMovedSquadron(const Squadron& squadron, UByte countA, UByte countB,
                                  UByte countC) {
  const int day = FindDay(Campaign::Date);
  const int intercept = AddIntercept(FirstRaidGroupOfDay(day), Campaign::CurrentTime);
  RAFSquadEntry* e = data.rafSquads.At(AddRAFSquad(intercept, squadron.number));
  if (e == nullptr) return;
  // The three counts are added as wide numbers and then limited: 100, 100 and 100 are stored as
  // 255.
  e->noaclaunched = DiaryAddCount(0, SLong{countA} + countB + countC);
  e->placeWord = static_cast<UWord>((squadron.airfield & kDiaryAirfieldMask) | kDiaryMovedBit);
}

// Adds a unit to raid group 0 or intercept 0, the first ones of the diary, and returns its
// reference or -1.
SLong SquadDiary::AddBattlefieldUnit(int squadNum) {
  if (DiaryIsLWUnit(squadNum)) {
    int index = -1;
    FindOrAddLWSquad(squadNum, 0, index);
    return index < 0 ? -1 : (index | DIARY_LW_REF);
  }
  return AddRAFSquad(0, squadNum);
}

// ---- Walkers and lookups ----

DiaryText* SquadDiary::FirstEntry() {
  DiaryText* t = data.texts.At(0);
  return t == nullptr || t->squadEntry == DIARY_NONE ? nullptr : t;
}

// The walk ends at the last entry in use or at the first one without a squad.
DiaryText* SquadDiary::NextEntry(const DiaryText* text) {
  const SLong n = DiaryTextIndex(text);
  if (n < 0) return nullptr;
  DiaryText* t = data.texts.At(n + 1);
  return t == nullptr || t->squadEntry == DIARY_NONE ? nullptr : t;
}

// Rebuilds the reference from the stored index, adding the LW bit when the diary's texts belong to
// that side.
SLong SquadDiary::RefOfEntry(const DiaryText* text) {
  if (text == nullptr || text->squadEntry == DIARY_NONE) return -1;
  return data.textsAreLW != 0 ? (text->squadEntry | DIARY_LW_REF) : text->squadEntry;
}

SquadronBase* SquadDiary::SquadOfEntry(const DiaryText* text) {
  return SquadOfRef(RefOfEntry(text));
}

// A pointer straight into the text area, good only until the area grows or the diary is replaced.
// Null when the entry has no text or has lost its block to a later one.
char* SquadDiary::EntryText(const DiaryText* text) {
  if (text == nullptr || text->text == DIARY_NONE || text->text >= data.TextAreaSize())
    return nullptr;
  return data.textArea.data() + text->text;
}

namespace {
// How far an entry's text may reach from its block's start, and whether it may grow (the last
// two cases).
SLong DiaryRoom(const DiaryText* text, bool& mayGrow) {
  mayGrow = true;
  // The entry must have a text: callers test EntryText first, since DIARY_NONE would be taken for
  // an offset here.
  const SLong off = text->text;
  const SLong n = DiaryTextIndex(text);
  const DiaryText* next = SquadDiary::data.texts.At(n + 1);
  // A following entry higher up in the area fixes the limit. If it starts one block on, the room
  // is exactly one block, terminator included.
  if (next != nullptr && next->text != DIARY_NONE && next->text > off) {
    mayGrow = false;
    return next->text - off;
  }
  // With no such neighbour, because this is the last entry or the next has wrapped or lost its
  // text, the text may run on to the wrap point.
  return DIARY_TEXT_WRAP - off;
}
}  // namespace

SLong SquadDiary::EntryTextRoom(const DiaryText* text) {
  const char* s = EntryText(text);
  if (s == nullptr) return 0;
  bool mayGrow = false;
  const SLong room = DiaryRoom(text, mayGrow);
  // A text hemmed in by the next entry reports no room, even if its own block is not full.
  if (!mayGrow) return 0;
  // The search for the terminator is bounded by the end of the area.
  const SLong len =
      static_cast<SLong>(strnlen(s, static_cast<std::size_t>(data.TextAreaSize() - text->text)));
  return std::max<SLong>(0, room - len);
}

// Replaces an entry's text and cuts what does not fit. A long text may run over several blocks, so
// the position of the newest block has to move along with it.
void SquadDiary::SetEntryText(DiaryText* text, const std::string& s) {
  if (EntryText(text) == nullptr || DiaryTextIndex(text) < 0) return;
  bool mayGrow = false;
  const SLong off = text->text;
  const SLong room = DiaryRoom(text, mayGrow);
  // One byte of the room is kept for the terminator.
  SLong n = std::min<SLong>(static_cast<SLong>(s.size()), std::max<SLong>(room - 1, 0));
  // Only the text in the newest block may enlarge the area, which grows in whole blocks.
  if (off == data.textPos && off + n + 1 > data.TextAreaSize()) {
    const SLong need = off + n + 1;
    DiaryAreaAtLeast((need + DIARY_TEXT_BLOCK - 1) / DIARY_TEXT_BLOCK * DIARY_TEXT_BLOCK);
    // The block in which the text ends becomes the newest. A text of two blocks and 5 characters
    // moves the position two blocks on, so DiaryNewBlock starts the next entry at the third.
    data.textPos = off + n / DIARY_TEXT_BLOCK * DIARY_TEXT_BLOCK;
  }
  // Never past the area, whatever the room says.
  n = std::min(n, data.TextAreaSize() - off - 1);
  if (n < 0) return;
  const SLong self = DiaryTextIndex(text);
  if (self == data.texts.last) {
    // After a wrap the area already holds the blocks a long text runs into: they belong to
    // older entries, which lose their text rather than show this one's; the next block
    // follows this text.
    for (SLong k = 0; k <= data.texts.last && k < data.texts.Cap(); ++k) {
      DiaryText& t = data.texts.records[static_cast<std::size_t>(k)];
      if (k != self && t.text != DIARY_NONE && t.text > off && t.text <= off + n)
        t.text = DIARY_NONE;
    }
    // Taking the larger value means a shorter text written later does not move the position back.
    data.textPos = std::max(data.textPos, off + n / DIARY_TEXT_BLOCK * DIARY_TEXT_BLOCK);
  }
  std::memcpy(data.textArea.data() + off, s.data(), static_cast<std::size_t>(n));
  data.textArea[static_cast<std::size_t>(off + n)] = '\0';
}

DiaryText* SquadDiary::FindTextOfSquad(SLong ref) {
  // Searches from the newest entry back, so the latest text of the squad wins. The test of ref
  // keeps -1 from matching entries that have no squad.
  for (SLong n = data.texts.last; n >= 0; --n) {
    DiaryText* t = data.texts.At(n);
    if (t != nullptr && RefOfEntry(t) == ref && ref >= 0) return t;
  }
  return nullptr;
}

DiaryText* SquadDiary::FindTextOfSquadAndGroup(SLong ref, int raidGroup) {
  for (SLong n = 0; n <= data.texts.last; ++n) {
    DiaryText* t = data.texts.At(n);
    if (t != nullptr && ref >= 0 && RefOfEntry(t) == ref && RaidGroupOf(ref) == raidGroup) return t;
  }
  return nullptr;
}

namespace {
// Follows the entry to its squad, raid group and day record; -1 when a link is missing.
int DiaryDayNumberOfText(const DiaryText* t) {
  const int g = SquadDiary::RaidGroupOf(SquadDiary::RefOfEntry(t));
  const int d = SquadDiary::DayOfRaidGroup(g);
  const DiaryDay* day = SquadDiary::data.days.At(d);
  return day == nullptr ? -1 : day->dayNumber;
}
}  // namespace

DiaryText* SquadDiary::FindTextOfDay(int dayNumber) {
  for (SLong n = 0; n <= data.texts.last; ++n) {
    DiaryText* t = data.texts.At(n);
    if (t != nullptr && DiaryDayNumberOfText(t) == dayNumber) return t;
  }
  return nullptr;
}

DiaryText* SquadDiary::NextTextOfSquad(const DiaryText* text) {
  const SLong from = DiaryTextIndex(text);
  if (from < 0) return nullptr;
  const SquadronBase* own = SquadOfEntry(text);
  if (own == nullptr) return nullptr;
  for (SLong n = from + 1; n <= data.texts.last; ++n) {
    DiaryText* t = data.texts.At(n);
    const SquadronBase* b = SquadOfEntry(t);
    // Compares unit numbers, not references, so it finds the unit's texts from other raids as
    // well.
    if (b != nullptr && b->SquadNum == own->SquadNum) return t;
  }
  return nullptr;
}

DiaryText* SquadDiary::NextTextOfDay(const DiaryText* text, int dayNumber) {
  const SLong from = DiaryTextIndex(text);
  if (from < 0) return nullptr;
  for (SLong n = from + 1; n <= data.texts.last; ++n) {
    DiaryText* t = data.texts.At(n);
    if (t != nullptr && DiaryDayNumberOfText(t) == dayNumber) return t;
  }
  return nullptr;
}

namespace {
// Entries of the unit from an index in a direction; the reference or -1.
SLong DiarySearchUnit(int squadNum, SLong from, int step) {
  if (DiaryIsLWUnit(squadNum)) {
    auto& a = SquadDiary::data.lwSquads;
    // Serves both directions: the loop stops once the index leaves the records in use, so an empty
    // array or a start at -1 finds nothing.
    for (SLong n = from; n >= 0 && n <= a.last; n += step) {
      if (a.records[static_cast<std::size_t>(n)].SquadNum == squadNum) return n | DIARY_LW_REF;
    }
  } else {
    auto& a = SquadDiary::data.rafSquads;
    for (SLong n = from; n >= 0 && n <= a.last; n += step) {
      if (a.records[static_cast<std::size_t>(n)].SquadNum == squadNum) return n;
    }
  }
  return -1;
}
}  // namespace

SLong SquadDiary::LatestEntryOfSquad(int squadNum) {
  const SLong last = DiaryIsLWUnit(squadNum) ? data.lwSquads.last : data.rafSquads.last;
  return DiarySearchUnit(squadNum, last, -1);
}

SLong SquadDiary::PrevEntryOfSquad(SLong ref) {
  const SquadronBase* b = SquadOfRef(ref);
  if (b == nullptr) return -1;
  // The side bit is taken off before stepping, and DiarySearchUnit puts it back on what it finds.
  return DiarySearchUnit(b->SquadNum, (ref & DIARY_REF_MASK) - 1, -1);
}

SLong SquadDiary::FirstEntryOfSquad(int squadNum) {
  return DiarySearchUnit(squadNum, 0, 1);
}

SLong SquadDiary::NextEntryOfSquad(SLong ref) {
  const SquadronBase* b = SquadOfRef(ref);
  if (b == nullptr) return -1;
  return DiarySearchUnit(b->SquadNum, (ref & DIARY_REF_MASK) + 1, 1);
}

// An LW entry names its raid group itself; a RAF entry gets there through its intercept.
int SquadDiary::RaidGroupOf(SLong ref) {
  if (const LWSquadEntry* lw = LWOfRef(ref))
    return lw->raidGroup == DIARY_NONE ? -1 : lw->raidGroup;
  if (const RAFSquadEntry* raf = RAFOfRef(ref)) return RaidGroupOfIntercept(raf->intercept);
  return -1;
}

int SquadDiary::DayOfRaidGroup(int raidGroup) {
  const RaidGroup* g = data.raidGroups.At(raidGroup);
  return g == nullptr || g->day == DIARY_NONE ? -1 : g->day;
}

int SquadDiary::FirstRaidGroupOfDay(int day) {
  const DiaryDay* d = data.days.At(day);
  return d == nullptr || d->firstRaidGroup == DIARY_NONE ? -1 : d->firstRaidGroup;
}

// Looks only at the next record, so a day's groups count as ended at the first one of another day.
// The other walkers of this kind work the same way.
int SquadDiary::NextRaidGroupSameDay(int raidGroup) {
  const RaidGroup* g = data.raidGroups.At(raidGroup);
  const RaidGroup* next = data.raidGroups.At(raidGroup + 1);
  return g == nullptr || next == nullptr || next->day != g->day ? -1 : raidGroup + 1;
}

// Takes a raid group, not a day: it goes up to the group's day and returns the first intercept
// noted there.
int SquadDiary::FirstInterceptOfDay(int raidGroup) {
  const DiaryDay* d = data.days.At(DayOfRaidGroup(raidGroup));
  return d == nullptr || d->firstIntercept == DIARY_NONE ? -1 : d->firstIntercept;
}

int SquadDiary::InterceptOfSquad(SLong ref) {
  const RAFSquadEntry* e = RAFOfRef(ref);
  return e == nullptr || e->intercept == DIARY_NONE ? -1 : e->intercept;
}

int SquadDiary::NextInterceptSameRaid(int intercept) {
  const DiaryIntercept* i = data.intercepts.At(intercept);
  const DiaryIntercept* next = data.intercepts.At(intercept + 1);
  return i == nullptr || next == nullptr || next->raidGroup != i->raidGroup ? -1 : intercept + 1;
}

int SquadDiary::FirstLWSquadOfRaidGroup(int raidGroup) {
  const RaidGroup* g = data.raidGroups.At(raidGroup);
  return g == nullptr || g->firstSquad == DIARY_NONE ? -1 : g->firstSquad;
}

int SquadDiary::FirstRAFSquadOfIntercept(int intercept) {
  const DiaryIntercept* i = data.intercepts.At(intercept);
  if (i == nullptr || i->firstSquad == DIARY_NONE) return -1;
  // AddIntercept notes this index before the squad exists, so an intercept that got no squads is
  // caught here.
  return data.rafSquads.At(i->firstSquad) == nullptr ? -1 : i->firstSquad;
}

int SquadDiary::NextLWSquadSameGroup(int entry) {
  const LWSquadEntry* e = data.lwSquads.At(entry);
  const LWSquadEntry* next = data.lwSquads.At(entry + 1);
  return e == nullptr || next == nullptr || next->raidGroup != e->raidGroup ? -1 : entry + 1;
}

int SquadDiary::NextRAFSquadSameIntercept(int entry) {
  const RAFSquadEntry* e = data.rafSquads.At(entry);
  const RAFSquadEntry* next = data.rafSquads.At(entry + 1);
  return e == nullptr || next == nullptr || next->intercept != e->intercept ? -1 : entry + 1;
}

int SquadDiary::RaidGroupOfIntercept(int intercept) {
  const DiaryIntercept* i = data.intercepts.At(intercept);
  return i == nullptr || i->raidGroup == DIARY_NONE ? -1 : i->raidGroup;
}

// Several day records can share a date, as each LW package adds one; the earliest is returned.
int SquadDiary::FindDay(ULong seconds) {
  const UWord want = DiaryDayNumber(seconds);
  for (SLong n = 0; n <= data.days.last; ++n) {
    if (data.days.records[static_cast<std::size_t>(n)].dayNumber == want)
      return static_cast<int>(n);
  }
  return -1;
}

RAFSquadEntry* SquadDiary::RAFOfRef(SLong ref) {
  // The sign is tested as well as the bit, because -1 means no entry yet has all its bits set.
  if (ref < 0 || (ref & DIARY_LW_REF) != 0) return nullptr;
  return data.rafSquads.At(ref);
}

LWSquadEntry* SquadDiary::LWOfRef(SLong ref) {
  if (ref < 0 || (ref & DIARY_LW_REF) == 0) return nullptr;
  return data.lwSquads.At(ref & DIARY_REF_MASK);
}

SquadronBase* SquadDiary::SquadOfRef(SLong ref) {
  if (LWSquadEntry* lw = LWOfRef(ref)) return lw;
  return RAFOfRef(ref);
}

// Returns the same object for a reference until the diary is destroyed or replaced. The map owns
// it, so callers must not delete it; a bad reference gives null and leaves no empty slot behind.
SquadDiaryEntry* SquadDiary::Handle(SLong ref) {
  if (SquadOfRef(ref) == nullptr) return nullptr;
  auto& h = DiaryHandles()[ref];
  if (!h) h = std::make_unique<SquadDiaryEntry>(ref);
  return h.get();
}

// ---- Stored form ----

std::vector<UByte> SquadDiary::Write() {
  DiaryGrowLW();
  DiaryGrowRAF();
  DiaryGrowIntercepts();
  DiaryGrowRaidGroups();
  DiaryGrowDays();
  DiaryGrowTexts();
  // At least one whole block from the newest position onward is kept in the stored area.
  if (data.TextAreaSize() - data.textPos < DIARY_TEXT_BLOCK)
    DiaryAreaAtLeast(data.TextAreaSize() + DIARY_TEXT_BLOCK);
  DiaryOut o;
  o.U16(kDiaryVersionA);
  o.U16(kDiaryVersionB);
  DiaryPutHead(o, data.texts);
  DiaryPutHead(o, data.rafSquads);
  DiaryPutHead(o, data.intercepts);
  DiaryPutHead(o, data.lwSquads);
  DiaryPutHead(o, data.days);
  DiaryPutHead(o, data.raidGroups);
  o.S32(0);
  o.S32(data.prevBlock);
  o.S32(data.textPos);
  o.S32(data.TextAreaSize());
  o.U8(data.textsAreLW);
  DiaryPutAll(o, data.lwSquads);
  DiaryPutAll(o, data.rafSquads);
  DiaryPutAll(o, data.intercepts);
  DiaryPutAll(o, data.raidGroups);
  DiaryPutAll(o, data.days);
  DiaryPutAll(o, data.texts);
  o.bytes.insert(o.bytes.end(), data.textArea.begin(), data.textArea.end());
  return o.bytes;
}

bool SquadDiary::Read(const UByte* bytes, std::size_t size, std::string* error, std::size_t* used) {
  DiaryData d;
  // Parsing fills a separate diary, so a refused input leaves the current one as it was.
  if (!Parse(bytes, size, d, error, used)) return false;
  Adopt(std::move(d));
  return true;
}

void SquadDiary::Adopt(DiaryData&& parsed) {
  data = std::move(parsed);
  // Old handles would otherwise name records of the new diary by the same index.
  DiaryHandles().clear();
}

// Checks sizes and offsets before anything reaches the caller: out is written only on success.
// With used given, bytes may follow the diary and their start is reported; without it the input
// must end exactly with the diary.
bool SquadDiary::Parse(const UByte* bytes, std::size_t size, DiaryData& out, std::string* error,
                       std::size_t* used) {
  if (bytes == nullptr && size != 0) return DiaryFail(error, "no diary");
  DiaryIn in(bytes, size);
  if (!in.Has(4 + DIARY_DATA_BYTES)) return DiaryFail(error, "diary too short");
  const UWord a = in.U16();
  const UWord b = in.U16();
  if (a != kDiaryVersionA || b != kDiaryVersionB) return DiaryFail(error, "unknown diary version");
  // texts, RAF, intercepts, LW, days, raid groups in the block's order.
  std::array<DiaryHead, 6> heads{};
  for (DiaryHead& h : heads) {
    (void)in.S32();
    h.last = in.S32();
    h.cap = in.S32();
    if (h.cap < 0 || h.cap > kDiaryMaxCap) return DiaryFail(error, "diary array too large");
    // An empty array has last index -1; otherwise the index must lie below the capacity, as later
    // loops use it unchecked.
    if (h.last < -1 || h.last >= h.cap) return DiaryFail(error, "diary index past its array");
  }
  (void)in.S32();
  const SLong prevBlock = in.S32();
  const SLong textPos = in.S32();
  const SLong areaSize = in.S32();
  const UByte textsAreLW = in.U8();
  if (areaSize < 0 || areaSize > kDiaryMaxArea) return DiaryFail(error, "diary text too large");
  const auto blockOk = [areaSize](SLong pos) {
    // Minus one block is the position before the first text: DiaryNewBlock adds a block to it and
    // arrives at 0.
    return pos == -DIARY_TEXT_BLOCK || (pos >= 0 && pos < areaSize);
  };
  if (!blockOk(prevBlock) || !blockOk(textPos)) return DiaryFail(error, "diary text block outside");
  const std::array<std::size_t, 6> recordBytes = {DiaryText::BYTES,      RAFSquadEntry::BYTES,
                                                  DiaryIntercept::BYTES, LWSquadEntry::BYTES,
                                                  DiaryDay::BYTES,       RaidGroup::BYTES};
  // The full length is worked out before any record is allocated, because DiaryIn would fill a
  // short input with zeros unnoticed.
  std::size_t need = static_cast<std::size_t>(areaSize);
  for (std::size_t k = 0; k < heads.size(); ++k)
    need += recordBytes[k] * static_cast<std::size_t>(heads[k].cap);
  if (!in.Has(need)) return DiaryFail(error, "diary shorter than its counts");
  if (used == nullptr && in.Left() != need) return DiaryFail(error, "bytes after the diary");
  DiaryData d;
  d.prevBlock = prevBlock;
  d.textPos = textPos;
  d.textsAreLW = textsAreLW;
  // Records come in another order than their heads, so the head numbers jump: LW is head 3, RAF 1,
  // texts 0.
  DiaryTake(in, d.lwSquads, heads[3]);
  DiaryTake(in, d.rafSquads, heads[1]);
  DiaryTake(in, d.intercepts, heads[2]);
  DiaryTake(in, d.raidGroups, heads[5]);
  DiaryTake(in, d.days, heads[4]);
  DiaryTake(in, d.texts, heads[0]);
  d.textArea.resize(static_cast<std::size_t>(areaSize));
  for (char& c : d.textArea) c = static_cast<char>(in.U8());
  // Every text must end inside the area.
  if (areaSize > 0 && d.textArea.back() != '\0') return DiaryFail(error, "diary text not ended");
  // Spare records past the last index are checked too, so the whole array must be in order.
  for (const DiaryText& t : d.texts.records) {
    if (t.text != DIARY_NONE && t.text >= areaSize)
      return DiaryFail(error, "diary text offset outside the area");
  }
  if (used != nullptr) *used = in.Pos();
  out = std::move(d);
  return true;
}

namespace squad_diary {
// Also clears the two values that Create leaves untouched, so that one test does not affect the
// next.
void ResetForTests() {
  SquadDiary::Destroy();
  SquadDiary::Create();
  SquadDiary::playerOutcome = 0;
  SquadDiary::modelValue = 0;
}
}  // namespace squad_diary
