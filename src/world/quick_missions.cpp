/*
 * Interprets, reads and writes the quick-mission file. Each load passes the file's bytes through
 * QuickMissionConverter, which stores their layout in one shared state; record reads and text
 * queries then rely on that layout. A mutex guards this state, and messages are only marked as due
 * while the file is held, then shown by ReportDue after its release. A load must come before the
 * count, version and text queries mean anything. CurrentQuickMission is separate and not covered
 * by the mutex.
 */
#include "world/quick_missions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "core/error_reporter.h"
#include "core/file_block.h"
#include "core/file_man.h"
#include "platform/ui/message_box.h"

QuickMissionRecord CurrentQuickMission;

namespace {

constexpr char kQuickMissionsSource[] = "BFIELDS\\QuickMissions";
// Four characters without a terminating zero, so sizeof gives exactly the number of bytes to
// compare and write.
constexpr char kMagic[4] = {'Q', 'U', 'I', 'C'};

// Assembling the value byte by byte works at odd addresses and on hosts of either byte order: the
// bytes 34 12 (hex) give 0x1234.
UWord Le16(const UByte* p) {
  return static_cast<UWord>(p[0] | (p[1] << 8));
}
ULong Le32(const UByte* p) {
  return static_cast<ULong>(p[0]) | (static_cast<ULong>(p[1]) << 8) |
         (static_cast<ULong>(p[2]) << 16) | (static_cast<ULong>(p[3]) << 24);
}
void Put16(UByte* p, UWord v) {
  p[0] = static_cast<UByte>(v);
  p[1] = static_cast<UByte>(v >> 8);
}
void Put32(UByte* p, ULong v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UByte>(v >> (8 * i));
}
void Append16(std::vector<UByte>& out, UWord v) {
  out.push_back(static_cast<UByte>(v));
  out.push_back(static_cast<UByte>(v >> 8));
}

// Flights vary fastest, then groups, then sides. Side 1, group 0, flight 0 is therefore entry
// QUICK_GROUPS * QUICK_FLIGHTS. The indices must have passed FlightInRange, as nothing is checked
// here.
size_t FlightOffset(int side, int group, int flight) {
  return QuickMissionRecord::kFlights +
         QuickMissionRecord::kFlightEntrySize *
             static_cast<size_t>((side * QUICK_GROUPS + group) * QUICK_FLIGHTS + flight);
}
bool FlightInRange(int side, int group, int flight) {
  return side >= 0 && side < QUICK_SIDES && group >= 0 && group < QUICK_GROUPS && flight >= 0 &&
         flight < QUICK_FLIGHTS;
}

// The program's quick-mission state: the layout of the file's last interpretation, and what
// that interpretation still has to report once the file lock is free.
struct QuickState {
  // Guards all the other members. It is not recursive, so a function holding it must not call
  // another that takes it, such as ForgetFile or QuickMissionCount.
  std::mutex lock;
  QuickFileLayout layout;
  bool versionMessageDue = false;
  bool problemDue = false;
  // The last load found no file to interpret.
  bool fileMissing = false;
  // The path the file manager last opened when the file was interpreted: a damaged directory
  // table may have given the number another file.
  std::string path;
};

// "quick.dat", and the path read when it is another file's.
std::string FileLabel(const std::string& path) {
  // Only the last path component is compared, in lower case: "DATA\QUICK.DAT" gives plain
  // "quick.dat", while "DATA\OTHER.DAT" is named in full. With no separator the whole path is the
  // name.
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (path.empty() || name == "quick.dat") return "quick.dat";
  return "quick.dat (read from " + path + ")";
}

QuickState& State() {
  // Constructed on first use, which C++ makes safe between threads, so it does not depend on the
  // start-up order of other globals.
  static QuickState state;
  return state;
}

// Shows the version message and reports a refusal that the last interpretation left; outside
// the file lock, as a message box may run a modal loop.
void ReportDue() {
  // The flags are copied and cleared under the state lock, so each interpretation is reported
  // once, and the lock is free before anything is shown.
  bool message = false;
  bool problem = false;
  std::string why;
  {
    QuickState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    message = s.versionMessageDue;
    problem = s.problemDue;
    why = FileLabel(s.path) + ": " + s.layout.problem;
    s.versionMessageDue = false;
    s.problemDue = false;
  }
  // An unsupported version sets both flags, since it also fills the problem text; the message box
  // then takes the place of the error entry.
  if (message) {
    platform::ui::ShowMessageBox(kQuickVersionText, kQuickVersionTitle);
  } else if (problem) {
    _Error.SetErrorLocation(kQuickMissionsSource, __LINE__).AppendErrorText("%s\n", why.c_str());
  }
}

// No file: no records and no texts.
void ForgetFile() {
  // The path is left as it was; fileMissing makes QuickMissionProblem answer before it looks at
  // the path.
  QuickState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.layout = QuickFileLayout();
  s.versionMessageDue = false;
  s.problemDue = false;
  s.fileMissing = true;
}

}  // namespace

UWord QuickMissionRecord::Word(size_t at) const {
  // The whole field must lie within the record, otherwise the result is 0. SetWord, Long and
  // SetLong keep the same rule, with writes that do not fit being ignored.
  return at + 2 <= bytes.size() ? Le16(&bytes[at]) : 0;
}
void QuickMissionRecord::SetWord(size_t at, UWord v) {
  if (at + 2 <= bytes.size()) Put16(&bytes[at], v);
}
ULong QuickMissionRecord::Long(size_t at) const {
  return at + 4 <= bytes.size() ? Le32(&bytes[at]) : 0;
}
void QuickMissionRecord::SetLong(size_t at, ULong v) {
  if (at + 4 <= bytes.size()) Put32(&bytes[at], v);
}

// Indices out of range give a default entry. The fields are packed without padding: altitude
// starts at byte 3 and caption at byte 7, so they must be read bytewise and not through a struct.
QuickFlightEntry QuickMissionRecord::Flight(int side, int group, int flight) const {
  QuickFlightEntry e;
  if (!FlightInRange(side, group, flight)) return e;
  const size_t at = FlightOffset(side, group, flight);
  e.type = bytes[at];
  e.count = bytes[at + 1];
  e.skill = bytes[at + 2];
  e.altitude = static_cast<SLong>(Le32(&bytes[at + 3]));
  e.caption = static_cast<SLong>(Le32(&bytes[at + 7]));
  e.flags = bytes[at + 11];
  return e;
}

void QuickMissionRecord::SetFlight(int side, int group, int flight, const QuickFlightEntry& e) {
  if (!FlightInRange(side, group, flight)) return;
  const size_t at = FlightOffset(side, group, flight);
  bytes[at] = e.type;
  bytes[at + 1] = e.count;
  bytes[at + 2] = e.skill;
  Put32(&bytes[at + 3], static_cast<ULong>(e.altitude));
  Put32(&bytes[at + 7], static_cast<ULong>(e.caption));
  bytes[at + 11] = e.flags;
  // Flight does not read these four bytes, so rewriting an entry replaces whatever they held with
  // zero.
  Put32(&bytes[at + 12], 0);
}

// The two file numbers are adjacent words, side 0 first. Any other side reads as 0 and is ignored
// by the setter.
FileNum QuickMissionRecord::Battlefield(int side) const {
  return side == 0 || side == 1 ? Word(kBattlefields + 2 * static_cast<size_t>(side)) : 0;
}
void QuickMissionRecord::SetBattlefield(int side, FileNum file) {
  if (side == 0 || side == 1) SetWord(kBattlefields + 2 * static_cast<size_t>(side), file);
}
// A result of 0 can mean a stored zero or a slot out of range, so callers that care must check the
// slot themselves.
ULong QuickMissionRecord::TargetSlot(int slot) const {
  return slot >= 0 && slot < QUICK_TARGETS ? Long(kTargets + 4 * static_cast<size_t>(slot)) : 0;
}
void QuickMissionRecord::SetTargetSlot(int slot, ULong uid) {
  if (slot >= 0 && slot < QUICK_TARGETS) SetLong(kTargets + 4 * static_cast<size_t>(slot), uid);
}
ULong QuickMissionRecord::TargetArea(int area) const {
  return area >= 0 && area < QUICK_TARGET_AREAS ? Long(kTargetAreas + 4 * static_cast<size_t>(area))
                                                : 0;
}
void QuickMissionRecord::SetTargetArea(int area, ULong textIndex) {
  if (area >= 0 && area < QUICK_TARGET_AREAS) {
    SetLong(kTargetAreas + 4 * static_cast<size_t>(area), textIndex);
  }
}

// Fills the layout step by step and stops at the first fault, so count stays at its default until
// the records are known to fit. An empty problem means that the file was read completely.
QuickFileLayout InterpretQuickFile(std::span<const UByte> data) {
  QuickFileLayout l;
  const size_t size = data.size();
  if (size < sizeof(kMagic) || std::memcmp(data.data(), kMagic, sizeof(kMagic)) != 0) {
    // No header: the old fixed file of 34 records.
    if (size < QUICK_RECORD_SIZE * QUICK_V0_RECORDS) {
      l.problem = "cut short at byte " + std::to_string(size) +
                  ": a file without header holds 34 records of " +
                  std::to_string(QUICK_RECORD_SIZE) + " bytes";
      return l;
    }
    // Only a minimum size is required, so extra bytes after the last record are accepted. The
    // record start keeps its default, as there is no header to step over.
    l.count = QUICK_V0_RECORDS;
    return l;
  }
  if (size < QUICK_HEADER_SIZE) {
    l.problem = "cut short at byte " + std::to_string(size) + ": the header needs " +
                std::to_string(QUICK_HEADER_SIZE) + " bytes";
    return l;
  }
  const UWord version = Le16(&data[4]);
  // This is tested before the version is stored, so a refused file leaves the layout's version at
  // its default.
  if (version > QUICK_NEWEST_VERSION) {
    // Read as a file without records: its records are not where this program looks.
    l.unsupportedVersion = true;
    l.problem = "bad version " + std::to_string(version) + " (versions up to " +
                std::to_string(QUICK_NEWEST_VERSION) + " are read)";
    return l;
  }
  l.version = version;
  const UWord count = Le16(&data[6]);
  const size_t end = QUICK_HEADER_SIZE + QUICK_RECORD_SIZE * count;
  if (end > size) {
    l.problem = "cut short at byte " + std::to_string(size) + ": the header counts " +
                std::to_string(count) + " records, the file holds " +
                std::to_string((size - QUICK_HEADER_SIZE) / QUICK_RECORD_SIZE);
    return l;
  }
  // The count is set before the texts are examined: damage in the text part leaves the records
  // usable and only the texts empty.
  l.count = count;
  // Records follow the header whatever version it names, 0 included: a headed file never has
  // its header read as part of record 0.
  l.recordStart = QUICK_HEADER_SIZE;
  if (version < 2) return l;

  if (end + 2 > size) {
    l.problem = "cut short at byte " + std::to_string(size) + ": the text count is missing";
    return l;
  }
  const UWord texts = Le16(&data[end]);
  size_t at = end + 2;
  std::vector<std::string> table;
  // Each text takes at least its zero byte, so the remaining size bounds the number possible. This
  // keeps a damaged count from reserving far more than the file could hold.
  table.reserve(std::min<size_t>(texts, size - at));
  for (UWord i = 0; i < texts; ++i) {
    const UByte* start = data.data() + at;
    const void* zero = std::memchr(start, 0, size - at);
    // The search stops at the end of the data. With no bytes left it finds nothing, and the text
    // is reported as having no end.
    if (zero == nullptr) {
      l.problem = "cut short at byte " + std::to_string(size) + ": text " + std::to_string(i) +
                  " of " + std::to_string(texts) + " has no end";
      return l;
    }
    const size_t length = static_cast<const UByte*>(zero) - start;
    table.emplace_back(reinterpret_cast<const char*>(start), length);
    // Steps over the terminating zero as well. With a count of 2, the bytes 'A', 0, 0 give "A" and
    // an empty text.
    at += length + 1;
  }
  // The table is handed over only when all texts were read, so a partial table is never seen.
  l.texts = std::move(table);
  return l;
}

// All checks come before the first byte is written, so false leaves out empty. Both counts are
// limited to 0xFFFF because the file stores them as 16-bit words.
bool WriteQuickFile(UWord version, std::span<const QuickMissionRecord> records,
                    const std::vector<std::string>& texts, std::vector<UByte>& out) {
  out.clear();
  if (version > QUICK_NEWEST_VERSION || records.size() > 0xFFFF || texts.size() > 0xFFFF) {
    return false;
  }
  if (version == 0) {
    // Without a header the file is read as headed when its first record begins "QUIC".
    if (records.size() != static_cast<size_t>(QUICK_V0_RECORDS)) return false;
    if (std::memcmp(records[0].bytes.data(), kMagic, sizeof(kMagic)) == 0) return false;
  }
  if (version < 2 && !texts.empty()) return false;
  for (const std::string& t : texts) {
    // A zero inside a text would end it early on reading and shift all the texts after it.
    if (t.find('\0') != std::string::npos) return false;
  }
  if (version > 0) {
    out.insert(out.end(), kMagic, kMagic + sizeof(kMagic));
    Append16(out, version);
    Append16(out, static_cast<UWord>(records.size()));
  }
  for (const QuickMissionRecord& r : records) {
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  }
  // The count is written even when there are no texts, because InterpretQuickFile reports a
  // version 2 file without it as cut short.
  if (version == 2) {
    Append16(out, static_cast<UWord>(texts.size()));
    for (const std::string& t : texts) {
      out.insert(out.end(), t.begin(), t.end());
      out.push_back(0);
    }
  }
  return true;
}

// Called through fileblock with the file's bytes, which it only examines and leaves unchanged.
// Interpreting comes before locking, so the state is held just for the exchange, and all its
// fields change together.
void QuickMissionConverter(std::vector<UByte>& data) {
  QuickFileLayout layout = InterpretQuickFile(data);
  std::string path = File_Man.LastOpenedName();
  QuickState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.versionMessageDue = layout.unsupportedVersion;
  s.problemDue = !layout.problem.empty();
  s.fileMissing = false;
  s.path = std::move(path);
  s.layout = std::move(layout);
}

// The inner scope releases the block before ReportDue may open a message box. True means that
// records are available, even if the texts were damaged.
bool LoadQuickMissions() {
  {
    fileblock block(FIL_QUICK_MISSIONS, QuickMissionConverter);
    if (!block.loaded()) ForgetFile();
  }
  ReportDue();
  return QuickMissionCount() > 0;
}

bool ReadQuickMission(QuickMissionRecord& out, int index) {
  // Clearing first means that a failed read leaves a record of zeros and not the caller's earlier
  // contents.
  out.bytes.fill(0);
  bool ok = false;
  {
    fileblock block(FIL_QUICK_MISSIONS, QuickMissionConverter);
    if (block.loaded()) {
      QuickState& s = State();
      std::lock_guard<std::mutex> guard(s.lock);
      // A negative index wraps to a huge offset here, which is harmless because the test below
      // checks the sign before the offset is used.
      const size_t at = s.layout.recordStart + QUICK_RECORD_SIZE * static_cast<size_t>(index);
      // The count was checked against the bytes interpreted; the block in hand is checked too.
      if (index >= 0 && index < s.layout.count && at + QUICK_RECORD_SIZE <= block.getsize()) {
        const UByte* data = static_cast<const UByte*>(block.getdata());
        std::copy(data + at, data + at + QUICK_RECORD_SIZE, out.bytes.begin());
        ok = true;
      }
    } else {
      // The guard above exists only in the other branch, so ForgetFile can take the lock here
      // without blocking itself.
      ForgetFile();
    }
  }
  ReportDue();
  return ok;
}

int QuickMissionCount() {
  QuickState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.layout.count;
}

UWord QuickMissionVersion() {
  QuickState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.layout.version;
}

int QuickTextCount() {
  QuickState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int>(s.layout.texts.size());
}

// A missing file takes precedence over any problem text, and an empty result means that neither
// applies. Asking does not clear the reports still due.
std::string QuickMissionProblem() {
  QuickState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.fileMissing) return "quick.dat: missing or unreadable";
  if (s.layout.problem.empty()) return std::string();
  return FileLabel(s.path) + ": " + s.layout.problem;
}

// Returns a copy made under the lock, so it stays valid when a later load replaces the table.
std::string QuickText(int index) {
  QuickState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (index < 0 || static_cast<size_t>(index) >= s.layout.texts.size()) return std::string();
  return s.layout.texts[static_cast<size_t>(index)];
}

// The choice is added to the first file number, so those files must be numbered consecutively.
// Choice 2 stores FIL_SETUP_BATTLEFIELD1 + 2, which Battlefield(0) then returns; a choice out of
// range changes nothing.
void SetSetupBattlefield1(int choice) {
  if (choice >= 0 && choice < QUICK_SETUP_CHOICES) {
    CurrentQuickMission.SetWord(QuickMissionRecord::kBattlefields,
                                static_cast<UWord>(FIL_SETUP_BATTLEFIELD1 + choice));
  }
}

void SetSetupBattlefield2(int choice) {
  if (choice >= 0 && choice < QUICK_SETUP_CHOICES) {
    CurrentQuickMission.SetWord(QuickMissionRecord::kBattlefields,
                                static_cast<UWord>(FIL_SETUP_BATTLEFIELD2 + choice));
  }
}

namespace quick_missions {

void ResetForTests() {
  // ForgetFile takes and releases the lock itself, so it has to run before the guard below. It
  // also marks the file as missing, which is undone here to return to the starting state.
  ForgetFile();
  QuickState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.fileMissing = false;
  s.path.clear();
  CurrentQuickMission = QuickMissionRecord();
}

}  // namespace quick_missions
