#include "campaign/package_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/battlefield_writer.h"
#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/package_refs.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/snapshot.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "world/bf_codes.h"
#include "world/bf_cursor.h"
#include "world/bf_stream.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/item.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace {

constexpr char kSource[] = "BFIELDS\\Package";

// Battlefield globals that carry a tracked convoy into its load: its UID (0 for a convoy that
// starts today), the waypoints it has passed and where it stands.
constexpr ULong kGlobalConvoy = 199;
constexpr ULong kGlobalConvoyPassed = 200;
constexpr ULong kGlobalConvoyX = 201;
constexpr ULong kGlobalConvoyZ = 202;

void Warn(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Warn(int line, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  _Error.SetErrorLocation(kSource, line).AppendErrorText("%s\n", text);
}

void PutByte(std::vector<UByte>& out, UByte b) {
  out.push_back(b);
}

void PutLong(std::vector<UByte>& out, ULong v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<UByte>(v >> (8 * k)));
}

ULong GetLong(const UByte* at) {
  return static_cast<ULong>(at[0]) | static_cast<ULong>(at[1]) << 8 |
         static_cast<ULong>(at[2]) << 16 | static_cast<ULong>(at[3]) << 24;
}

// The stored selection is a signed byte: packages past 127 go as -1 (none).
UByte StoredPackageByte(SWord n) {
  return static_cast<UByte>(n > 127 || n < -128 ? -1 : n);
}

// The state block in the stored order (not the order in memory).
std::vector<UByte> StoredState(const PackageStateBlock& s) {
  std::vector<UByte> out;
  PutByte(out, s.RAFCommanded);
  PutByte(out, s.LWCommanded);
  PutLong(out, static_cast<ULong>(s.PlayerSide));
  PutLong(out, static_cast<ULong>(s.LWRaidCounter));
  PutLong(out, static_cast<ULong>(s.RAFRaidCounter));
  PutByte(out, StoredPackageByte(s.PrevPackage));
  PutByte(out, StoredPackageByte(s.CurrPackage));
  PutByte(out, s.PrevRaid);
  PutByte(out, s.CurrRaid);
  PutLong(out, static_cast<ULong>(s.PackageSelected));
  return out;
}

void LoadState(PackageStateBlock& s, const UByte (&in)[PACKAGE_STATE_BYTES]) {
  s.RAFCommanded = in[0];
  s.LWCommanded = in[1];
  s.PlayerSide = static_cast<SLong>(GetLong(in + 2));
  s.LWRaidCounter = static_cast<SLong>(GetLong(in + 6));
  s.RAFRaidCounter = static_cast<SLong>(GetLong(in + 10));
  s.PrevPackage = static_cast<SByte>(in[14]);
  s.CurrPackage = static_cast<SByte>(in[15]);
  s.PrevRaid = in[16];
  s.CurrRaid = in[17];
  s.PackageSelected = static_cast<SLong>(GetLong(in + 18));
}

// The stream seen through a window: refilled from the middle, so that the stream is never held
// whole; grown only while one entry does not fit.
class StreamWindow {
 public:
  explicit StreamWindow(BIStream& in) : in_(in), bytes_(PACKAGE_WINDOW_BYTES) { Fill(); }

  const UByte* Cursor() const { return bytes_.data() + pos_; }
  const UByte* End() const { return bytes_.data() + filled_; }
  bool Empty() const { return pos_ >= filled_; }
  void MoveTo(const UByte* at) { pos_ = static_cast<size_t>(at - bytes_.data()); }

  // Once the cursor has passed the middle, the unread rest goes to the start and the window is
  // filled up from the stream (a grown window shrinks back when the rest allows).
  void Refill() {
    if (pos_ <= PACKAGE_WINDOW_BYTES / 2 || atEnd_) return;
    Compact();
    if (bytes_.size() > PACKAGE_WINDOW_BYTES && filled_ <= PACKAGE_WINDOW_BYTES) {
      bytes_.resize(PACKAGE_WINDOW_BYTES);
      bytes_.shrink_to_fit();
    }
    Fill();
  }

  // More of the stream after the cursor, for an entry that does not fit: false when the stream
  // has ended or the window is at its largest.
  bool Grow() {
    if (atEnd_) return false;
    Compact();
    if (filled_ == bytes_.size()) {
      if (bytes_.size() >= PACKAGE_WINDOW_MAX) return false;
      bytes_.resize(std::min(bytes_.size() * 2, PACKAGE_WINDOW_MAX));
    }
    const size_t before = filled_;
    Fill();
    return filled_ > before;
  }

  size_t Size() const { return bytes_.size(); }

 private:
  void Compact() {
    std::memmove(bytes_.data(), bytes_.data() + pos_, filled_ - pos_);
    filled_ -= pos_;
    pos_ = 0;
  }

  void Fill() {
    const size_t want = bytes_.size() - filled_;
    if (want == 0) return;
    const size_t got = in_.ReadBytes(bytes_.data() + filled_, want);
    filled_ += got;
    if (got < want) atEnd_ = true;
  }

  BIStream& in_;
  std::vector<UByte> bytes_;
  size_t pos_ = 0;
  size_t filled_ = 0;
  bool atEnd_ = false;
};

// Walks a battlefield without making anything, to find where it ends.
class BattlefieldWalker final : public Persons2 {
 public:
  // A mode other than loading: keys met are not noted.
  static constexpr SLong WALK_MODE = 2;
  BattlefieldWalker() : Persons2(nullptr, 0) { mode = WALK_MODE; }
  SLong LimitCount(ExprHolder&) override { return 0x7FFF; }
  void SetGlobal(const SetValEntry&) override {}
};

// The zero byte that closes the text at the cursor, the window grown until it holds it; null
// when the stream ends first.
const UByte* FindTextEnd(StreamWindow& window) {
  while (true) {
    const void* zero =
        std::memchr(window.Cursor(), 0, static_cast<size_t>(window.End() - window.Cursor()));
    if (zero != nullptr) return static_cast<const UByte*>(zero);
    if (!window.Grow()) return nullptr;
  }
}

// The end of the battlefield at the cursor, the window grown until it holds it whole; null when
// the stream ends inside it or it would outgrow the largest window.
const UByte* FindBattlefieldEnd(StreamWindow& window) {
  while (true) {
    BfCursor c(window.Cursor(), window.End());
    if (c.Byte() == BFSAVE) {
      BattlefieldWalker walker;
      walker.ReadTopLevel(c);
    }
    if (!c.Failed()) return c.Position();
    if (!window.Grow()) return nullptr;
  }
}

enum class EntryResult { kRead, kStop };

// Package p's entry at the window's cursor; kStop (reported) when reading cannot go on.
EntryResult ReadEntry(PackageList& list, int p, StreamWindow& window, Persons4& loader) {
  const UByte* textEnd = FindTextEnd(window);
  if (textEnd == nullptr) {
    Warn(__LINE__, "Package file: package %d left empty: its text has no end", p);
    return EntryResult::kStop;
  }
  Package& package = list.pack[static_cast<size_t>(p)];
  const char* text = reinterpret_cast<const char*>(window.Cursor());
  std::string why;
  const bool good =
      ParsePackageText(package, text, reinterpret_cast<const char*>(textEnd), true, why) >= 0;
  if (!good) Warn(__LINE__, "Package file: package %d left empty: %s", p, why.c_str());
  window.MoveTo(textEnd + 1);
  window.Refill();
  if (good) ResolvePackageTargets(package);

  // A damaged text, or one that says its package is not in use, may still be followed by a
  // battlefield (no text starts with its first byte): that is passed over.
  const bool startsBattlefield = !window.Empty() && *window.Cursor() == BFSAVE;
  const bool load = good && package.numWaypoints != 0;
  if (load && !startsBattlefield) {
    // What follows is the next entry: it is read as such.
    list.ClearPackage(p);
    Warn(__LINE__, "Package file: package %d left empty: its battlefield is missing", p);
    return EntryResult::kRead;
  }
  if (good && !load && startsBattlefield) {
    Warn(__LINE__,
         "Package file: package %d is not in use: the battlefield after it is passed over", p);
  }
  if (load || startsBattlefield) {
    const UByte* end = FindBattlefieldEnd(window);
    if (end == nullptr) {
      if (load) list.ClearPackage(p);
      Warn(__LINE__, "Package file: package %d%s: its battlefield is cut short or too large", p,
           load ? " left empty" : "");
      return EntryResult::kStop;
    }
    if (load) {
      // The route is the first waypoint the package's battlefield makes; none when it makes
      // none (not the route of the package before).
      SetGlobalVar(GLOBAL_ROUTE_START, 0);
      BfCursor c(window.Cursor(), end);
      loader.LoadBattlefieldFromMemory(nullptr, c, PACKAGE_BATTLEFIELD_BASE + p, 0);
      package.route = static_cast<ULong>(GlobalVarValue(GLOBAL_ROUTE_START));
    }
    window.MoveTo(end);
  }
  window.Refill();
  return EntryResult::kRead;
}

// The convoy sails on day d: the first day byte may be 0 (day 0); the list ends at the next
// zero byte after it.
bool SailsOn(const ConvoyRecord& convoy, SLong day) {
  if (convoy.days[0] == day) return true;
  for (size_t i = 1; i < convoy.days.size() && convoy.days[i] != 0; ++i) {
    if (convoy.days[i] == day) return true;
  }
  return false;
}

// The campaign record the loader made for a UID, or null when the entry holds none.
InfoBase* RecordOfUID(ULong uid) {
  if (uid == 0 || uid >= UID_NULL) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr) return nullptr;
  switch (it->Status.size) {
    case WAYPOINTSIZE:
      return static_cast<InfoWaypoint*>(it);
    case ITEMSIZE:
      return static_cast<InfoItem*>(it);
    case MOBILESIZE:
      return static_cast<InfoGrndGrp*>(it);
    case AIRSTRUCSIZE:
      return static_cast<InfoAirGrp*>(it);
    default:
      return nullptr;
  }
}

// A name the campaign gives for the package file names a file of the package file's folder:
// not empty, no folder separators, not "." or "..", and short enough to be kept whole.
bool IsPlainFileName(const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > static_cast<size_t>(FileMan::kFakeNameMax)) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\") == nullptr;
}

}  // namespace

bool WritePackages(PackageList& list, BOStream& out) {
  if (!out.IsOpen()) {
    Warn(__LINE__, "Package file could not be opened for writing: no packages written");
    return false;
  }
  if (!RenumberGroupUIDs(list, true)) return false;
  // A package without a route has no battlefield to write.
  for (Package& package : list.pack) {
    if (package.route == 0) package.numWaypoints = 0;
  }
  const std::vector<UByte> state = StoredState(list.state);
  out.WriteBytes(state.data(), state.size());
  // A package whose battlefield is refused is written with an empty one: the stream stays
  // readable for the others.
  bool whole = true;
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    if (!WritePackage(list.pack[static_cast<size_t>(p)], out) && out.Good()) {
      Warn(__LINE__, "Package file: package %d could not be written whole", p);
      whole = false;
    }
  }
  if (!out.Good()) {
    Warn(__LINE__, "Package file could not be written");
    return false;
  }
  return whole;
}

void ReadPackages(PackageList& list, BIStream& in) {
  UByte state[PACKAGE_STATE_BYTES];
  const size_t got = in.ReadBytes(state, sizeof state);
  for (int p = 0; p < PACKAGE_COUNT; ++p) list.ClearPackage(p);
  if (got < sizeof state) {
    Warn(__LINE__, "Package file ends inside its header: no packages read");
    return;
  }
  LoadState(list.state, state);

  StreamWindow window(in);
  Persons4 loader;
  int read = 0;
  bool stopped = false;
  while (read < PACKAGE_COUNT && !window.Empty()) {
    if (ReadEntry(list, read, window, loader) == EntryResult::kStop) {
      stopped = true;
      break;
    }
    ++read;
  }
  if (!stopped && read < PACKAGE_COUNT) {
    Warn(__LINE__, "Package file ends after %d of %d packages", read, PACKAGE_COUNT);
  }

  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    Package& package = list.pack[static_cast<size_t>(p)];
    if (package.numWaypoints != 0) LinkPackage(package, p);
  }
  campaign_calls::Record(CampaignCall::RESET_DISPLAY_FLAGS);
}

bool CheckPackageStream(const UByte* bytes, size_t size, std::string& why) {
  if (size < PACKAGE_STATE_BYTES) {
    why = "the package list ends inside its header";
    return false;
  }
  BIStream in(std::vector<UByte>(bytes + PACKAGE_STATE_BYTES, bytes + size));
  StreamWindow window(in);
  for (int p = 0; p < PACKAGE_COUNT; ++p) {
    char where[64];
    std::snprintf(where, sizeof where, "package %d: ", p);
    if (window.Empty()) {
      why = std::string(where) + "the package list ends before it";
      return false;
    }
    const UByte* textEnd = FindTextEnd(window);
    if (textEnd == nullptr) {
      why = std::string(where) + "its text has no end";
      return false;
    }
    Package scratch;
    const char* text = reinterpret_cast<const char*>(window.Cursor());
    std::string textWhy;
    if (ParsePackageText(scratch, text, reinterpret_cast<const char*>(textEnd), false, textWhy) <
        0) {
      why = std::string(where) + textWhy;
      return false;
    }
    window.MoveTo(textEnd + 1);
    window.Refill();
    const bool startsBattlefield = !window.Empty() && *window.Cursor() == BFSAVE;
    if ((scratch.numWaypoints != 0) != startsBattlefield) {
      why = std::string(where) +
            (startsBattlefield ? "a battlefield after a package not in use" : "no battlefield");
      return false;
    }
    if (startsBattlefield) {
      const UByte* end = FindBattlefieldEnd(window);
      if (end == nullptr) {
        why = std::string(where) + "its battlefield is cut short or too large";
        return false;
      }
      window.MoveTo(end);
      window.Refill();
    }
  }
  if (!window.Empty()) {
    why = "bytes after the last package";
    return false;
  }
  return true;
}

void LoadPackages(bool read, const char* name) {
  ActivateUIDTable();
  // Records on the nearby list are linked through their sector link, which no longer marks them
  // as records: the list is released before the table frees every record.
  ReleaseNearbyItems();
  ClearUIDTable();
  {
    Persons4 loader;
    ResetUIDBands();
    loader.LoadBattlefieldFile(nullptr, COMMON_BATTLEFIELD, 0, 0);
  }
  PlaceNodesFromWorld();
  LoadTrackedConvoys();
  if (!read) return;

  const char* fileName = name != nullptr && Campaign::UsePackageDat == 0 ? name : PACKAGE_FILE_NAME;
  // A name that would lead out of the folder (or be cut short) opens nothing.
  const bool plain = IsPlainFileName(fileName);
  bool opened = false;
  if (plain) {
    std::string path;
    File_Man.namenumberedfile(File_Man.fakefile(PACKAGE_FILE_DIR, fileName), path);
    BIStream in(path);
    opened = in.IsOpen();
    if (opened) ReadPackages(Campaign_Packages, in);
  }
  if (!opened) {
    // The records the packages pointed to are gone: the packages go with them.
    for (int p = 0; p < PACKAGE_COUNT; ++p) Campaign_Packages.ClearPackage(p);
    Warn(__LINE__, "Package file \"%.100s\" %s: every package is empty", fileName,
         plain ? "cannot be opened" : "refused, it is not a file of its folder");
  }
  if (CurrentSnapshot() != nullptr) ApplySnapshot(Campaign_Packages);
}

void PlaceNodesFromWorld() {
  for (ItemInfoRecord& r : Node_Data.items) {
    if (r.uid == 0 || r.uid >= UID_NULL) continue;
    const item* it = ItemFromUID(static_cast<UniqueID>(r.uid));
    if (it == nullptr) continue;
    r.x = it->World.X;
    r.z = it->World.Z;
  }
}

void LoadTrackedConvoys() {
  const SLong day = Campaign::Day();
  SLong loaded = 0;
  for (ConvoyRecord& convoy : Node_Data.convoys) {
    if (convoy.uid == 0) break;
    if (!SailsOn(convoy, day)) {
      convoy.passed = -1;
      continue;
    }
    const bool underWay = convoy.passed != -1;
    {
      Persons4 loader;
      if (underWay) {
        SetGlobalVar(kGlobalConvoy, static_cast<SLong>(convoy.uid));
        SetGlobalVar(kGlobalConvoyPassed, convoy.passed);
        SetGlobalVar(kGlobalConvoyX, convoy.x);
        SetGlobalVar(kGlobalConvoyZ, convoy.z);
      } else {
        SetGlobalVar(kGlobalConvoy, 0);
      }
      loader.LoadBattlefieldFile(nullptr, static_cast<FileNum>(convoy.file), loaded, 0);
    }
    ++loaded;
    InfoBase* record = RecordOfUID(convoy.uid);
    if (record == nullptr) continue;
    if (!underWay) {
      // The convoy starts today, where its battlefield puts it.
      EvalPointExpr(record->position, record->World);
      convoy.passed = 0;
    } else {
      record->World.X = convoy.x;
      record->World.Y = 0;
      record->World.Z = convoy.z;
    }
  }
}
