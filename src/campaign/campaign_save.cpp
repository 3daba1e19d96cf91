#include "campaign/campaign_save.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <utility>

#include "campaign/campaign_ui_hooks.h"
#include "campaign/damage_repair.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/packages.h"
#include "campaign/unit_strength.h"
#include "world/bf_stream.h"
#include "world/frontend_hooks.h"
#include "world/unique_id.h"

namespace {
namespace cf = campaign_field;
namespace cs = campaign_save;

CampaignSaveHooks save_hooks;
int save_last_version = cs::VERSION;

// Strings of the record and the settings that must end inside their fields.
struct SaveTextField {
  int at;
  int size;
  const char* name;
};
constexpr SaveTextField kSaveRecordTexts[] = {
    {cf::COMMANDER_NAME, 21, "commander's name"},
    {cf::TITLE, 32, "title"},
    {cf::PLAYER_SHORT_NAME, cs::SHORT_NAME_SIZE, "short name"},
};

void SavePut16(std::vector<UByte>& out, UWord v) {
  out.push_back(static_cast<UByte>(v));
  out.push_back(static_cast<UByte>(v >> 8));
}

void SavePut32(std::vector<UByte>& out, ULong v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(v >> (8 * i)));
}

// A cursor over the file that never reads past its end; Take gives null when the bytes are not
// all there.
class SaveIn {
 public:
  SaveIn(const UByte* p, std::size_t n) : p_(p), n_(n) {}
  const UByte* Take(std::size_t k) {
    if (k > n_ - pos_) return nullptr;
    const UByte* at = p_ + pos_;
    pos_ += k;
    return at;
  }
  bool Copy(UByte* out, std::size_t k) {
    const UByte* at = Take(k);
    if (at == nullptr) return false;
    std::memcpy(out, at, k);
    return true;
  }
  bool U16(UWord& v) {
    const UByte* at = Take(2);
    if (at == nullptr) return false;
    v = static_cast<UWord>(at[0] | at[1] << 8);
    return true;
  }
  bool U32(ULong& v) {
    const UByte* at = Take(4);
    if (at == nullptr) return false;
    v = static_cast<ULong>(at[0]) | static_cast<ULong>(at[1]) << 8 |
        static_cast<ULong>(at[2]) << 16 | static_cast<ULong>(at[3]) << 24;
    return true;
  }
  std::size_t Pos() const { return pos_; }
  std::size_t Left() const { return n_ - pos_; }
  const UByte* Here() const { return p_ + pos_; }
  void Skip(std::size_t k) { pos_ += std::min(k, n_ - pos_); }

 private:
  const UByte* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

ULong SaveGet32(const UByte* at) {
  return static_cast<ULong>(at[0]) | static_cast<ULong>(at[1]) << 8 |
         static_cast<ULong>(at[2]) << 16 | static_cast<ULong>(at[3]) << 24;
}

// The clock's fields are seconds of one day, and the date is not before the campaign's first:
// the clock and the day's weather take them as they stand.
bool SaveClockSound(const std::array<UByte, CAMPAIGN_RECORD_SIZE>& r) {
  for (int f : {cf::TIME_OF_DAY, cf::PERIOD_START, cf::SUNRISE, cf::SUNSET}) {
    if (SaveGet32(&r[static_cast<std::size_t>(f)]) >= 86400u) return false;
  }
  return SaveGet32(&r[cf::DATE]) >= Campaign::kFirstDay;
}

bool SaveTextEnded(const UByte* field, int size) {
  return std::memchr(field, 0, static_cast<std::size_t>(size)) != nullptr;
}

// Moves n record bytes from one offset to another and zeroes the source (the older layout kept
// these fields earlier in their blocks).
void SaveMoveAndClear(std::array<UByte, CAMPAIGN_RECORD_SIZE>& r, int from, int to, int n) {
  std::memmove(&r[static_cast<std::size_t>(to)], &r[static_cast<std::size_t>(from)],
               static_cast<std::size_t>(n));
  std::memset(&r[static_cast<std::size_t>(from)], 0, static_cast<std::size_t>(n));
}

// The version-0 record: its blocks read into the places the current record has for them.
bool SaveReadOldRecord(SaveIn& in, std::array<UByte, CAMPAIGN_RECORD_SIZE>& r) {
  auto into = [&](int from, int n) { return in.Copy(&r[static_cast<std::size_t>(from)], n); };
  std::fill(r.begin() + cs::RECORD_STORED_FROM, r.end(), UByte{0});
  if (!into(12, 8498)) return false;
  if (!into(8510, 52)) return false;
  SaveMoveAndClear(r, 8536, 8562, 26);
  if (!into(8666, 156)) return false;
  for (int k = 0; k < 6; ++k) {
    const int p = 8874 + 338 * k;
    if (!into(p - 26, 52)) return false;
    SaveMoveAndClear(r, p, p + 26, 26);
    if (!into(p + 130, 156)) return false;
  }
  if (!into(10876, 52)) return false;
  SaveMoveAndClear(r, 10902, 10928, 26);
  if (!into(11032, 156)) return false;
  if (!into(11214, 40)) return false;
  // The float at 11250 moves to 11254; 0.0 is all zero bytes.
  SaveMoveAndClear(r, 11250, 11254, 4);
  if (!into(11270, 20)) return false;
  return into(11298, 292);
}

// The version-0 diary rewritten in the current layout: the two marks first, the Luftwaffe entries
// widened from 14 to 17 bytes (its three kill counts into kills 0, 2 and 4), the RAF and text
// entries keeping only the fields whose place has not changed (their first 11 and 2 bytes; the
// rest are the empty entry's). consumed: the stored diary's length.
bool SaveConvertOldDiary(const UByte* p, std::size_t n, std::vector<UByte>& out,
                         std::size_t& consumed, std::string& why) {
  if (n < DIARY_DATA_BYTES) {
    why = "the diary is cut short";
    return false;
  }
  // texts, RAF, intercepts, LW, days, raid groups: 12 bytes each, the capacity last.
  std::array<std::size_t, 6> caps{};
  for (std::size_t k = 0; k < caps.size(); ++k) {
    const UByte* c = p + 12 * k + 8;
    const SLong cap =
        static_cast<SLong>(static_cast<ULong>(c[0]) | static_cast<ULong>(c[1]) << 8 |
                           static_cast<ULong>(c[2]) << 16 | static_cast<ULong>(c[3]) << 24);
    if (cap < 0 || cap > 65535) {
      why = "a diary array too large";
      return false;
    }
    caps[k] = static_cast<std::size_t>(cap);
  }
  const UByte* a = p + 72 + 12;
  const SLong area =
      static_cast<SLong>(static_cast<ULong>(a[0]) | static_cast<ULong>(a[1]) << 8 |
                         static_cast<ULong>(a[2]) << 16 | static_cast<ULong>(a[3]) << 24);
  if (area < 0 || area > 0x1000000) {
    why = "the diary's text area too large";
    return false;
  }
  const std::size_t need = DIARY_DATA_BYTES + cs::OLD_LW_ENTRY_BYTES * caps[3] +
                           RAFSquadEntry::BYTES * caps[1] + DiaryIntercept::BYTES * caps[2] +
                           RaidGroup::BYTES * caps[5] + DiaryDay::BYTES * caps[4] +
                           DiaryText::BYTES * caps[0] + static_cast<std::size_t>(area);
  if (n < need) {
    why = "the diary is cut short";
    return false;
  }
  out.clear();
  SavePut16(out, cs::MARK_A);
  SavePut16(out, cs::MARK_B);
  out.insert(out.end(), p, p + DIARY_DATA_BYTES);
  const UByte* at = p + DIARY_DATA_BYTES;
  for (std::size_t i = 0; i < caps[3]; ++i, at += cs::OLD_LW_ENTRY_BYTES) {
    std::array<UByte, LWSquadEntry::BYTES> e{};
    std::copy(at, at + cs::OLD_LW_ENTRY_BYTES, e.begin());
    e[15] = e[13];
    e[13] = e[12];
    e[12] = 0;
    out.insert(out.end(), e.begin(), e.end());
  }
  for (std::size_t i = 0; i < caps[1]; ++i, at += RAFSquadEntry::BYTES) {
    std::array<UByte, RAFSquadEntry::BYTES> e{};
    std::copy(at, at + 11, e.begin());
    out.insert(out.end(), e.begin(), e.end());
  }
  const std::size_t middle =
      DiaryIntercept::BYTES * caps[2] + RaidGroup::BYTES * caps[5] + DiaryDay::BYTES * caps[4];
  out.insert(out.end(), at, at + middle);
  at += middle;
  for (std::size_t i = 0; i < caps[0]; ++i, at += DiaryText::BYTES) {
    // The empty text entry: no text (offset 0xFFFF at byte 12), everything else 0.
    std::array<UByte, DiaryText::BYTES> e{};
    e[0] = at[0];
    e[1] = at[1];
    e[12] = 0xFF;
    e[13] = 0xFF;
    out.insert(out.end(), e.begin(), e.end());
  }
  out.insert(out.end(), at, at + area);
  at += area;
  consumed = static_cast<std::size_t>(at - p);
  return true;
}

SaveVerdict SaveDamaged(std::string& why, const std::string& text) {
  why = text;
  return SaveVerdict::DAMAGED;
}

}  // namespace

void SetCampaignSaveHooks(const CampaignSaveHooks& hooks) {
  save_hooks = hooks;
}

const CampaignSaveHooks& GetCampaignSaveHooks() {
  return save_hooks;
}

namespace campaign_save {

std::vector<UByte> WriteCampaignBytes(bool* packagesWhole) {
  auto& record = Campaign::Record;
  if (const char* name = save_hooks.shortName(); name != nullptr) {
    UByte* field = &record[cf::PLAYER_SHORT_NAME];
    std::memset(field, 0, SHORT_NAME_SIZE);
    std::memcpy(field, name, strnlen(name, SHORT_NAME_SIZE - 1));
  }
  std::vector<UByte> out;
  out.push_back(static_cast<UByte>(GetFrontendHooks().gameMode()));
  out.insert(out.end(), SAVE_HEADER_TEXT, SAVE_HEADER_TEXT + SAVE_HEADER_SIZE);
  out.insert(out.end(), SAVE_HEADER_BYTES.begin(), SAVE_HEADER_BYTES.end());
  SavePut32(out, CAMPAIGN_RECORD_SIZE);
  SavePut16(out, MARK_A);
  SavePut16(out, MARK_B);
  out.insert(out.end(), record.begin() + RECORD_STORED_FROM, record.end());

  SavePut32(out, static_cast<ULong>(World_Damage.repairCount));
  for (const BlockListNode* node = World_Damage.list.head; node != nullptr; node = node->next) {
    SavePut32(out, static_cast<ULong>(node->key) | static_cast<ULong>(node->used) << 16);
    SavePut16(out, node->used);
    out.insert(out.end(), node->data, node->data + node->used);
  }
  SavePut32(out, 0xFFFFFFFFu);

  Node_Data.WriteTables(out);
  out.insert(out.end(), Game_Settings.bytes.begin(),
             Game_Settings.bytes.begin() + GAME_SETTINGS_CAMPAIGN_PART);
  const std::vector<UByte> diary = SquadDiary::Write();
  out.insert(out.end(), diary.begin(), diary.end());

  BOStream packages;
  const bool whole = WritePackages(Campaign_Packages, packages);
  if (packagesWhole != nullptr) *packagesWhole = whole;
  const std::vector<UByte> stream = packages.Bytes();
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

SaveVerdict CheckCampaignBytes(const std::vector<UByte>& bytes, CheckedCampaign& out,
                               std::string& why) {
  SaveIn in(bytes.data(), bytes.size());
  const UByte* mode = in.Take(1);
  const UByte* header = in.Take(SAVE_HEADER_SIZE);
  if (header == nullptr) return SaveDamaged(why, "the file ends inside its header");
  out.gameMode = *mode;
  bool corrupt = false;
  // The version read becomes the campaign's only when the file is taken.
  out.version = ParseSaveHeader(header, corrupt);
  if (corrupt) {
    why = "not a campaign save";
    return SaveVerdict::BAD_HEADER;
  }
  if (out.version > VERSION) {
    why = "a save of a later version";
    return SaveVerdict::BAD_VERSION;
  }
  const bool old = out.version == 0;

  // The record: the size, then (not in the older layout) the two marks and the stored bytes.
  ULong size = 0;
  if (in.Take(SAVE_HEADER_BYTES.size()) == nullptr || !in.U32(size)) {
    return SaveDamaged(why, "the file ends before the record");
  }
  out.record = Campaign::Record;
  if (old) {
    if (!SaveReadOldRecord(in, out.record)) return SaveDamaged(why, "the record is cut short");
  } else {
    UWord a = 0, b = 0;
    if (!in.U16(a) || !in.U16(b) ||
        !in.Copy(&out.record[RECORD_STORED_FROM], RECORD_STORED_BYTES)) {
      return SaveDamaged(why, "the record is cut short");
    }
    if (size != CAMPAIGN_RECORD_SIZE) return SaveDamaged(why, "a record of another size");
  }
  // A converted record has the current record's size.
  for (int i = 0; i < 4; ++i) {
    out.record[static_cast<std::size_t>(i)] =
        static_cast<UByte>(static_cast<ULong>(CAMPAIGN_RECORD_SIZE) >> (8 * i));
  }
  for (const SaveTextField& f : kSaveRecordTexts) {
    if (!SaveTextEnded(&out.record[static_cast<std::size_t>(f.at)], f.size)) {
      return SaveDamaged(why, std::string("the record's ") + f.name + " has no end");
    }
  }
  if (!SaveClockSound(out.record)) return SaveDamaged(why, "the record's date or time unsound");

  // The block list: its word, then nodes until the end mark.
  ULong word = 0;
  if (!in.U32(word)) return SaveDamaged(why, "the block list is cut short");
  out.blockWord = static_cast<SLong>(word);
  out.blockNodes.clear();
  std::bitset<65536> keysSeen;
  SLong lastKey = -1;
  while (true) {
    ULong keyWord = 0;
    if (!in.U32(keyWord)) return SaveDamaged(why, "the block list has no end mark");
    if (keyWord == 0xFFFFFFFFu) break;
    const UWord key = static_cast<UWord>(keyWord);
    const ULong used = keyWord >> 16;
    UWord used16 = 0;
    if (!in.U16(used16)) return SaveDamaged(why, "the block list is cut short");
    if (used > BLOCK_NODE_BYTES || used16 != used) {
      return SaveDamaged(why, "a block list node longer than a node");
    }
    if (out.blockNodes.size() >= static_cast<std::size_t>(BLOCK_NODES_MAX)) {
      return SaveDamaged(why, "too many block list nodes");
    }
    // Key 0 leads when present, and the nodes of a key lie together: the cursors rely on both.
    if (key != lastKey) {
      if (keysSeen[key] || (key == 0 && !out.blockNodes.empty())) {
        return SaveDamaged(why, "the block list's keys out of order");
      }
      keysSeen[key] = true;
      lastKey = key;
    }
    const UByte* data = in.Take(used);
    if (data == nullptr) return SaveDamaged(why, "the block list is cut short");
    out.blockNodes.push_back({key, std::vector<UByte>(data, data + used)});
  }

  // The node tables, read whole into a scratch copy: no longer than the built-in ones.
  {
    std::size_t pos = in.Pos();
    const std::size_t start = pos;
    NodeData scratch;
    if (!scratch.ReadTables(bytes, pos)) return SaveDamaged(why, "the node tables are unsound");
    out.tables.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos));
    in.Skip(pos - start);
  }

  if (!in.Copy(out.settings.data(), out.settings.size())) {
    return SaveDamaged(why, "the settings are cut short");
  }
  if (!SaveTextEnded(&out.settings[GAME_SETTINGS_PLAYER_NAME], GAME_SETTINGS_PLAYER_NAME_SIZE)) {
    return SaveDamaged(why, "the settings' player name has no end");
  }

  // The diary.
  std::string diaryWhy;
  if (old) {
    std::vector<UByte> converted;
    std::size_t consumed = 0;
    if (!SaveConvertOldDiary(in.Here(), in.Left(), converted, consumed, diaryWhy) ||
        !SquadDiary::Parse(converted.data(), converted.size(), out.diary, &diaryWhy)) {
      return SaveDamaged(why, "diary: " + diaryWhy);
    }
    in.Skip(consumed);
  } else {
    std::size_t used = 0;
    if (!SquadDiary::Parse(in.Here(), in.Left(), out.diary, &diaryWhy, &used)) {
      return SaveDamaged(why, "diary: " + diaryWhy);
    }
    in.Skip(used);
  }

  // The package list: the rest of the file.
  std::string packageWhy;
  if (!CheckPackageStream(in.Here(), in.Left(), packageWhy)) {
    return SaveDamaged(why, "packages: " + packageWhy);
  }
  out.packages.assign(in.Here(), in.Here() + in.Left());
  why.clear();
  return SaveVerdict::OK;
}

void ApplyCampaign(CheckedCampaign&& checked) {
  save_last_version = checked.version;
  // A replay keeps its packages until its own load replaces them.
  if (!SquadDiary::Playback() && IsUIDTableActive()) {
    for (int p = 0; p < PACKAGE_COUNT; ++p) Campaign_Packages.ClearPackage(p);
  }
  save_hooks.setGameMode(checked.gameMode);

  auto& record = Campaign::Record;
  std::copy(checked.record.begin(), checked.record.begin() + 4, record.begin());
  std::copy(checked.record.begin() + RECORD_STORED_FROM, checked.record.end(),
            record.begin() + RECORD_STORED_FROM);

  World_Damage.list.Clear();
  World_Damage.repairCount = checked.blockWord;
  for (const CheckedCampaign::BlockNode& node : checked.blockNodes) {
    World_Damage.list.AppendNode(node.key, node.data.data(), node.data.size());
  }

  Game_Settings.SetPlayerName(Campaign::CommanderName());
  save_hooks.setShortName(reinterpret_cast<const char*>(&record[cf::PLAYER_SHORT_NAME]));

  // Checked already: the same bytes read again into the tables, their kind bits set as read
  // (registration would send the convoys under way back to their start).
  std::size_t pos = 0;
  Node_Data.ReadTables(checked.tables, pos);
  production::ClearOnLoad();

  std::copy(checked.settings.begin(), checked.settings.end(), Game_Settings.bytes.begin());
  SquadDiary::Adopt(std::move(checked.diary));

  LoadPackages(false, nullptr);
  BIStream packages(std::move(checked.packages));
  ReadPackages(Campaign_Packages, packages);

  Node_Data.showTrue = GetCampaignUiHooks().playerSide() != 2 || Game_Settings.OptionBit(28);
  Campaign::SyncClock();
}

bool ReadCampaignBytes(const std::vector<UByte>& bytes, std::string* why) {
  CheckedCampaign checked;
  std::string text;
  const SaveVerdict verdict = CheckCampaignBytes(bytes, checked, text);
  if (why != nullptr) *why = text;
  switch (verdict) {
    case SaveVerdict::OK:
      ApplyCampaign(std::move(checked));
      return true;
    case SaveVerdict::BAD_HEADER:
      GetCampaignUiHooks().messageBox(CORRUPT_TEXT, "");
      return false;
    case SaveVerdict::BAD_VERSION:
    case SaveVerdict::DAMAGED:
      break;
  }
  GetCampaignUiHooks().messageBox(ERROR_TEXT, ERROR_CAPTION);
  return false;
}

int LastVersion() {
  return save_last_version;
}

void ResetForTests() {
  save_hooks = CampaignSaveHooks{};
  save_last_version = VERSION;
}

}  // namespace campaign_save

bool WriteCampaignState(BOStream& out) {
  bool whole = true;
  const std::vector<UByte> bytes = campaign_save::WriteCampaignBytes(&whole);
  out.WriteBytes(bytes.data(), bytes.size());
  return out.Good() && whole;
}

bool ReadCampaignState(BIStream& in) {
  std::vector<UByte> bytes;
  constexpr std::size_t chunk = 64 * 1024;
  while (true) {
    const std::size_t had = bytes.size();
    if (had > campaign_save::FILE_MAX) {
      GetCampaignUiHooks().messageBox(campaign_save::ERROR_TEXT, campaign_save::ERROR_CAPTION);
      return false;
    }
    bytes.resize(had + chunk);
    const std::size_t got = in.ReadBytes(bytes.data() + had, chunk);
    bytes.resize(had + got);
    if (got < chunk) break;
  }
  return campaign_save::ReadCampaignBytes(bytes);
}
