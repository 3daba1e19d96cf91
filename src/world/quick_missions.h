#pragma once
// The quick-mission file "quick.dat" (file 0x8A01): the ready-made missions that the front end
// offers, as fixed records of 1134 bytes, and in version 2 a table of texts that the records
// and battlefields refer to by number.
//
//   version 0: no header, 34 records from offset 0
//   version 1: "QUIC", version (u16) = 1, record count n (u16), n records
//   version 2: as version 1 with version = 2, then a text count t (u16) and t texts, each
//              ended by a zero byte
//
// The file is outside input. Its interpretation (QuickMissionConverter, the post-load step of
// its file block) checks it whole: a record count the file does not hold, a header cut short or
// an unsupported version leaves no records (never the count of an earlier file), a text table
// that runs past the end leaves no texts.
//
//   if (LoadQuickMissions()) {
//     QuickMissionRecord r;
//     ReadQuickMission(r, 0);
//   }
//
// Lock order: the file lock (core/file_lock.h) before the quick-mission state lock, which the
// interpretation takes while the file manager holds the file lock.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"

constexpr FileNum FIL_QUICK_MISSIONS = 0x8A01;
// The battlefield every mission loads first.
constexpr FileNum FIL_COMMON_BATTLEFIELD = 0x8A05;
// The start-setup battlefields: 0x8A3A + choice for the first set, 0x8A42 + choice for the
// second.
constexpr FileNum FIL_SETUP_BATTLEFIELD1 = 0x8A3A;
constexpr FileNum FIL_SETUP_BATTLEFIELD2 = 0x8A42;
constexpr int QUICK_SETUP_CHOICES = 8;

constexpr size_t QUICK_RECORD_SIZE = 1134;
constexpr int QUICK_V0_RECORDS = 34;
constexpr UWord QUICK_NEWEST_VERSION = 2;
constexpr size_t QUICK_HEADER_SIZE = 8;
constexpr int QUICK_SIDES = 2;
constexpr int QUICK_GROUPS = 8;
constexpr int QUICK_FLIGHTS = 4;
constexpr int QUICK_TARGET_AREAS = 4;
constexpr int QUICK_TARGETS = 16;

// What the version message says (shown once per interpretation of a file of a later version).
inline constexpr char kQuickVersionText[] =
    "The quick.dat file has a version this editor does not support. Probably you have an old "
    "version of the editor.";
inline constexpr char kQuickVersionTitle[] = "Error, closing down";

// One flight entry of a record's flight table (16 bytes; entry = side x 32 + group x 4 +
// flight). Bytes 12 to 15 hold a run-time pointer of the front end and are written as 0.
struct QuickFlightEntry {
  UByte type = 0;      // aircraft type (below 64) or squadron number (64 and above)
  UByte count = 0;     // number of flights (each the flight size of the entry's type)
  UByte skill = 0;     // skill x 45
  SLong altitude = 0;  // bytes 3 to 6
  SLong caption = 0;   // bytes 7 to 10: string id of the flight's caption
  UByte flags = 0;     // low nibble the flight kind; bit 5 fixed, bit 6 squadrons, bit 7 flyable
};

// A quick-mission record: the 1134 bytes as the file holds them, with the fields the program
// reads by their offsets. The meaning of most bytes is the front end's.
class QuickMissionRecord {
 public:
  static constexpr size_t kCategory = 0;     // 32-bit text index
  static constexpr size_t kName = 4;         // 32-bit text index
  static constexpr size_t kDescription = 8;  // 32-bit text index
  static constexpr size_t kFlights = 12;     // 2 x 8 x 4 entries of 16 bytes
  static constexpr size_t kFlightEntrySize = 16;
  static constexpr size_t kPlayerSide = 1036;
  static constexpr size_t kPlayerGroup = 1037;
  static constexpr size_t kPlayerFlight = 1038;
  static constexpr size_t kBattlefields = 1040;  // two 16-bit file numbers, side 0 and side 1
  static constexpr size_t kWeather = 1044;
  static constexpr size_t kTimeOfDay = 1045;
  static constexpr size_t kTargetAreas = 1046;  // 4 x 32-bit text indexes, 0 unused
  static constexpr size_t kTargets = 1062;      // 16 x 32-bit UIDs
  static constexpr size_t kTarget = 1126;       // 32-bit UID
  static constexpr size_t kPanel = 1130;        // run-time word of the front end

  std::array<UByte, QUICK_RECORD_SIZE> bytes{};

  UByte Byte(size_t at) const { return at < bytes.size() ? bytes[at] : 0; }
  void SetByte(size_t at, UByte v) {
    if (at < bytes.size()) bytes[at] = v;
  }
  // Little-endian fields; an offset whose field does not fit the record reads 0 and is not
  // written.
  UWord Word(size_t at) const;
  void SetWord(size_t at, UWord v);
  ULong Long(size_t at) const;
  void SetLong(size_t at, ULong v);

  // Entries outside 2 x 8 x 4 read as empty and are not written.
  QuickFlightEntry Flight(int side, int group, int flight) const;
  void SetFlight(int side, int group, int flight, const QuickFlightEntry& e);
  // The battlefield of a side (0 or 1); 0 for any other side.
  FileNum Battlefield(int side) const;
  void SetBattlefield(int side, FileNum file);
  // Target slot 0..15; 0 outside.
  ULong TargetSlot(int slot) const;
  void SetTargetSlot(int slot, ULong uid);
  ULong TargetArea(int area) const;
  void SetTargetArea(int area, ULong textIndex);
};

// How a file's bytes are laid out, as the interpretation found them.
struct QuickFileLayout {
  UWord version = 0;
  UWord count = 0;         // records the file holds (0 when refused)
  size_t recordStart = 0;  // offset of record 0
  std::vector<std::string> texts;
  bool unsupportedVersion = false;  // a version above 2: the message is due
  std::string problem;              // why records or texts were refused; empty when whole
};

// Interprets a file image. Never reads past data.
QuickFileLayout InterpretQuickFile(std::span<const UByte> data);

// The file image of records (and, for version 2, texts). False (out emptied) when the file
// cannot hold them: a version above 2, a version 0 file of other than 34 records or whose first
// record begins "QUIC" (it would read as headed), texts in a version below 2, more than 65535
// records or texts, or a text holding a zero byte.
bool WriteQuickFile(UWord version, std::span<const QuickMissionRecord> records,
                    const std::vector<std::string>& texts, std::vector<UByte>& out);

// The post-load step of the file's block: interprets the bytes and keeps the result as the
// program's quick-mission state. The bytes are left as they are.
void QuickMissionConverter(std::vector<UByte>& data);

// Loads the file (the interpretation runs when its bytes are loaded anew) and shows the version
// message when the interpretation asked for it. True when the file holds records.
bool LoadQuickMissions();
// Copies record index (from 0) into out. False (out cleared) when the file is missing or the
// index is not below the record count.
bool ReadQuickMission(QuickMissionRecord& out, int index);

// The state of the last interpretation.
int QuickMissionCount();
UWord QuickMissionVersion();
int QuickTextCount();
// Why the last load holds no records or texts: "quick.dat: " and the reason ("cut short at byte
// N: ...", "bad version N ...", "missing or unreadable"); empty when the file was whole.
std::string QuickMissionProblem();
// Text index of the table; empty outside it.
std::string QuickText(int index);

// The mission being set up (the front end fills it from a record; the battlefield sequence
// reads it).
extern QuickMissionRecord CurrentQuickMission;
// Store 0x8A3A + choice or 0x8A42 + choice in the current record's battlefield field (byte
// 1040); a choice outside 0..7 changes nothing.
void SetSetupBattlefield1(int choice);
void SetSetupBattlefield2(int choice);

namespace quick_missions {
// No file interpreted, no message due, the current record cleared.
void ResetForTests();
}  // namespace quick_missions
