#pragma once
// The squadron diary: every raid flown in the campaign, the units that flew and met it, what
// each launched, lost, brought back damaged and shot down, and the player's own diary lines.
//
// The records live in six growing arrays and a text area of 512-byte blocks. Everything that
// names a record holds its index (or a 32-bit squad reference, bit 30 the Luftwaffe), never its
// address: an array that grows moves its records. Aircraft in 3D hold a SquadDiaryEntry, a
// handle that keeps the reference and never moves.
//
// No lock: the diary is written on the UI thread, and during a 3D mission under the instance
// lock; the two never run together.

#include <array>
#include <string>
#include <vector>

#include "core/types.h"

class PackageList;
struct Package;
struct Squadron;

inline constexpr UWord DIARY_NONE = 0xFFFF;
// Bit 30 of a squad reference: a Luftwaffe entry.
inline constexpr SLong DIARY_LW_REF = 0x40000000;
inline constexpr SLong DIARY_REF_MASK = 0x3FFFFFFF;
inline constexpr SLong DIARY_TEXT_BLOCK = 512;
// Past this the text area starts again at its first block.
inline constexpr SLong DIARY_TEXT_WRAP = 65535;
inline constexpr std::size_t DIARY_DATA_BYTES = 89;
// Units above this number are Gruppen.
inline constexpr int DIARY_LAST_RAF_UNIT = 158;

struct DiaryDay {
  UWord dayNumber = 0;
  SLong time = 0;
  SLong dispersal = 0;
  UWord pointUID = 0;
  UWord firstRaidGroup = DIARY_NONE;
  UWord firstIntercept = DIARY_NONE;
  static constexpr std::size_t BYTES = 16;
};

struct RaidGroup {
  UWord day = DIARY_NONE;
  SLong time = 0;
  SLong uid = 0;
  UWord height = 0;
  SLong kind = 0;
  // 9 target hit, 10 or 11 destroyed, 6 or 7 wiped out.
  SLong result = 0;
  UWord firstSquad = DIARY_NONE;
  static constexpr std::size_t BYTES = 22;
};

struct DiaryIntercept {
  UWord raidGroup = DIARY_NONE;
  UByte open = 0;
  UByte maskBit = 0;
  SLong time = 0;
  SLong contactTime = 0;
  SLong contactPlace = 0;
  SLong contactHeight = 0;
  UWord firstSquad = DIARY_NONE;
  static constexpr std::size_t BYTES = 22;
};

// The head both kinds of squad entry share.
struct SquadronBase {
  UByte SquadNum = 0;
  UByte numlosses = 0;
  UByte numacdamaged = 0;
  UByte numpilotslost = 0;
  // 0 no loss; 1 the leader lost; 3 losses without the leader.
  SLong leaderLost = 0;
  UByte noaclaunched = 0;
};

struct RAFSquadEntry : SquadronBase {
  UWord intercept = DIARY_NONE;
  SLong landingTime = 0;
  // Bits 0-13 the home airfield, bit 14 a squadron on the move.
  UWord placeWord = 0;
  std::array<UByte, 7> kills{};
  static constexpr std::size_t BYTES = 24;
};

struct LWSquadEntry : SquadronBase {
  UWord raidGroup = DIARY_NONE;
  std::array<UByte, 6> kills{};
  static constexpr std::size_t BYTES = 17;
};

struct DiaryText {
  UWord squadEntry = DIARY_NONE;
  SLong outcome = 0;
  std::array<UByte, 6> damage{};
  UWord text = DIARY_NONE;
  SLong spare = 0;
  std::array<UByte, 7> kills{};
  static constexpr std::size_t BYTES = 25;
};

// An array of the diary: capacity records allocated, last the index of the last used (-1 none).
template <class T>
struct DiaryArray {
  std::vector<T> records;
  SLong last = -1;
  SLong Cap() const { return static_cast<SLong>(records.size()); }
  T* At(SLong n) {
    return n >= 0 && n <= last && n < Cap() ? &records[static_cast<std::size_t>(n)] : nullptr;
  }
  T* AtIndex(UWord n) { return n == DIARY_NONE ? nullptr : At(n); }
  const T* At(SLong n) const { return const_cast<DiaryArray*>(this)->At(n); }
  const T* AtIndex(UWord n) const { return n == DIARY_NONE ? nullptr : At(n); }
};

struct DiaryData {
  DiaryArray<DiaryText> texts;
  DiaryArray<RAFSquadEntry> rafSquads;
  DiaryArray<DiaryIntercept> intercepts;
  DiaryArray<LWSquadEntry> lwSquads;
  DiaryArray<DiaryDay> days;
  DiaryArray<RaidGroup> raidGroups;
  std::vector<char> textArea;
  SLong prevBlock = -DIARY_TEXT_BLOCK;
  SLong textPos = -DIARY_TEXT_BLOCK;
  UByte textsAreLW = 0;
  SLong TextAreaSize() const { return static_cast<SLong>(textArea.size()); }
};

// What an aircraft in 3D holds of its unit's diary entry: the entry's 32-bit reference. One
// handle per reference, kept until the diary is destroyed, so it never dangles when the arrays
// grow.
class SquadDiaryEntry {
 public:
  explicit SquadDiaryEntry(SLong r) : ref(r) {}
  const SLong ref;
};

class SquadDiary {
 public:
  // ---- The object ----
  static UByte battleOnly;
  static SLong playerOutcome;
  static DiaryData data;
  static void* trackedAC;
  static SLong trackedState;
  static SLong hitCount;
  static void* view;
  static SLong nesting;
  static SLong crewCount;
  static SLong modelValue;
  static UByte* damageByte;

  // ---- Making and removing ----
  static void Create();
  static void Destroy();
  static void Reset();

  // ---- Entry makers (nothing during replay playback) ----
  static int AddDay();
  static int AddRaidGroup(int day);
  static int AddIntercept(int raidGroup, SLong time);
  static int AddInterceptToGroupDay(const RaidGroup* group, SLong time);
  static int AddRAFSquad(int intercept, int squadNum);
  static bool FindOrAddLWSquad(int squadNum, int raidGroup, int& index);
  static int AddTextEntry(int squadIndex, bool isLW);
  static DiaryText* AddPlayerEntry(SLong ref);
  static void AddPackage(PackageList& list, int package);
  static void AddRAFPackage(PackageList& list, Package& package);
  static void AddLWPackage(PackageList& list, Package& package);
  static void AddEmptyRaid(ULong date);
  static void AddBattleUnits(UWord pointUID, const std::vector<int>& units);
  static void AddMovedSquadron(const Squadron& squadron, UByte countA, UByte countB, UByte countC);
  // The reference of the new entry.
  static SLong AddBattlefieldUnit(int squadNum);

  // ---- Walkers and lookups ----
  static DiaryText* FirstEntry();
  static DiaryText* NextEntry(const DiaryText* text);
  static SquadronBase* SquadOfEntry(const DiaryText* text);
  static SLong RefOfEntry(const DiaryText* text);
  static char* EntryText(const DiaryText* text);
  static SLong EntryTextRoom(const DiaryText* text);
  static void SetEntryText(DiaryText* text, const std::string& s);
  static DiaryText* FindTextOfSquad(SLong ref);
  static DiaryText* FindTextOfSquadAndGroup(SLong ref, int raidGroup);
  static DiaryText* FindTextOfDay(int dayNumber);
  static DiaryText* NextTextOfSquad(const DiaryText* text);
  static DiaryText* NextTextOfDay(const DiaryText* text, int dayNumber);
  static SLong LatestEntryOfSquad(int squadNum);
  static SLong PrevEntryOfSquad(SLong ref);
  static SLong FirstEntryOfSquad(int squadNum);
  static SLong NextEntryOfSquad(SLong ref);
  static int RaidGroupOf(SLong ref);
  static int DayOfRaidGroup(int raidGroup);
  static int FirstRaidGroupOfDay(int day);
  static int NextRaidGroupSameDay(int raidGroup);
  static int FirstInterceptOfDay(int raidGroup);
  static int InterceptOfSquad(SLong ref);
  static int NextInterceptSameRaid(int intercept);
  static int FirstLWSquadOfRaidGroup(int raidGroup);
  static int FirstRAFSquadOfIntercept(int intercept);
  static int NextLWSquadSameGroup(int entry);
  static int NextRAFSquadSameIntercept(int entry);
  static int RaidGroupOfIntercept(int intercept);
  static int FindDay(ULong seconds);
  static SquadronBase* SquadOfRef(SLong ref);
  static RAFSquadEntry* RAFOfRef(SLong ref);
  static LWSquadEntry* LWOfRef(SLong ref);
  // The stable handle of a reference; null for none.
  static SquadDiaryEntry* Handle(SLong ref);

  // ---- Stored form ----
  // Grows the arrays and the text area as the save does, then writes them.
  static std::vector<UByte> Write();
  // Replaces the diary with the stored one; false (the diary left as it was) for a damaged one.
  // With used, the diary may be followed by other bytes and used takes its length; without,
  // the bytes must be the diary alone.
  static bool Read(const UByte* bytes, std::size_t size, std::string* error = nullptr,
                   std::size_t* used = nullptr);
  // Read in two halves, for a campaign save that checks every part before it takes any: the
  // stored diary into out (nothing else changed), then the parsed diary taken as the diary.
  static bool Parse(const UByte* bytes, std::size_t size, DiaryData& out,
                    std::string* error = nullptr, std::size_t* used = nullptr);
  static void Adopt(DiaryData&& parsed);

  static bool Playback();
};

namespace squad_diary {
void ResetForTests();
}  // namespace squad_diary
