/*
 * Keeps the player's settings as one flat byte record, read and written by offset, and moves that
 * record to and from "settings.cfg". LoadSettings sets aside a few running values, fills the
 * shared Game_Settings with defaults, lays the file over them if it reads whole, then corrects
 * single fields and hands the results to the sound code and the campaign. Separately,
 * LoadNodeTableCache fills Node_Data from "blank_nt.dat" or from the built-in tables. Those tables
 * must be handed over before it runs, and the settings loaded, because it looks at an option bit.
 */
#include "campaign/game_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/node_data.h"
#include "core/file_man.h"
#include "platform/os/paths.h"
#include "sound/music.h"
#include "sound/sound_engine.h"

GameSettings Game_Settings;

namespace {
std::string settings_folder;
std::vector<UByte> built_in_tables;
std::string stamp_override;
game_settings::CacheResult last_cache = game_settings::CacheResult::NO_TABLES;

constexpr UByte kSaveDirNumber = 0x34;
constexpr std::size_t kMaxName = 255;
constexpr char kCacheMagic[4] = {0x0A, 0x1A, 0x00, 0x00};

// Bits count from the lowest bit of the first byte upwards: bit 10 is byte 1, mask 4.
void SetBit(UByte* base, int bit, bool on) {
  const UByte mask = static_cast<UByte>(1u << (bit & 7));
  UByte& b = base[bit >> 3];
  b = static_cast<UByte>(on ? b | mask : b & ~mask);
}
bool GetBit(const UByte* base, int bit) {
  return (base[bit >> 3] >> (bit & 7) & 1) != 0;
}

bool ReadWholeFile(const std::string& path, std::vector<UByte>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Written beside the target and renamed over it, so that a failed write keeps the old file.
bool WriteFileSafely(const std::string& path, const std::vector<UByte>& bytes) {
  const std::string temp = path + ".tmp";
  {
    // The inner block closes the stream before the rename, which Windows may refuse while the file
    // is open.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushed here so that an error still held back by buffering shows in the stream state tested
    // next.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

void SettingsMessage(const char* text, const char* caption) {
  GetCampaignUiHooks().messageBox(text, caption);
}
}  // namespace

// The prefix is 21 characters, so 'V' is looked for at byte 21 and the digits at 23 to 25: "V 002
// " gives 2. The caller must supply the full header, as no length is checked here. Digits stop at
// the first other character, so "V " with none after it also gives 0.
int ParseSaveHeader(const UByte* header, bool& corrupt) {
  static constexpr char prefix[] = "Zarvenhold Savegame: ";
  constexpr std::size_t n = sizeof prefix - 1;
  corrupt = std::memcmp(header, prefix, n) != 0;
  if (corrupt) return 1;
  if (header[n] != 'V' || header[n + 1] != ' ') return 0;
  int version = 0;
  for (std::size_t i = n + 2; i < n + 5 && header[i] >= '0' && header[i] <= '9'; ++i) {
    version = version * 10 + (header[i] - '0');
  }
  return version;
}

void GameSettings::Defaults() {
  // The display width the program last ran with decides two of the display defaults.
  const SWord lastWidth = Int16(1391);
  // The width had to be read before this line, which clears the whole record. The read flag goes
  // to 0 as well, so WasRead is false until a file has been taken.
  bytes.fill(0);
  UByte* b = bytes.data();
  // These are flight option bits in byte 0, making it 0xA2.
  for (int bit : {1, 5, 7}) SetBit(b, bit, true);
  for (int bit : {4, 5, 8, 14, 19, 20, 22}) SetOptionBit(bit, true);
  SetOptionBit(21, false);
  b[15] = b[16] = static_cast<UByte>(255 & ~0x70);
  for (int bit : {1, 2, 3, 5, 6, 7, 8, 11, 12, 15, 16, 17, 18, 27, 33, 34}) {
    SetMapFilter(bit, true);
  }
  SetInt32(11, 0);
  SetInt32(17, 0);
  SetInt32(193, 3);
  const float two = 2.0f, ten = 10.0f;
  // Copied bytewise because offsets 199 and 203 are not aligned for a float. Unlike the integer
  // setters, this stores the machine's own byte order.
  std::memcpy(&b[199], &two, 4);
  std::memcpy(&b[203], &ten, 4);
  SetInt16(28, 2);
  SetInt16(30, 2);
  // The unit blocks stay in their metric form until the display units are chosen.
  SetOptionBit(16, true);
  SetInt16(197, 1);
  SetInt16(1659, 125);
  SetInt16(1661, 100);
  SetInt16(1665, 64);
  SetInt16(1667, 90);
  SetInt16(1669, 125);
  SetInt16(1671, 64);
  SetInt16(1381, 640);
  SetInt16(1383, 1024);
  // A last width of 1280 gives 0 in both fields, one of 800 gives 1024.
  const SWord wide = lastWidth > 1023 ? 0 : 1024;
  SetInt16(1385, wide);
  SetInt16(1387, wide);
  SetInt16(1637, 0);
  SetInt16(1639, 0);
  SetInt16(1641, -1);
  SetInt16(1643, -1);
  SetInt16(1368, 0);
  lastCampaign.clear();
  campaignList = "Kav.cam";
  profile = "Kav.prf";
  for (int bit : {6, 11, 13}) SetOptionBit(bit, true);
}

// The result points to one buffer per thread, so the next call on that thread overwrites it, even
// for another GameSettings. Copy it to keep it.
const char* GameSettings::PlayerName() const {
  // The name field always ends inside its 21 bytes.
  static thread_local char name[GAME_SETTINGS_PLAYER_NAME_SIZE];
  std::memcpy(name, &bytes[GAME_SETTINGS_PLAYER_NAME], GAME_SETTINGS_PLAYER_NAME_SIZE - 1);
  name[GAME_SETTINGS_PLAYER_NAME_SIZE - 1] = 0;
  return name;
}

void GameSettings::SetPlayerName(const std::string& name) {
  UByte* p = &bytes[GAME_SETTINGS_PLAYER_NAME];
  // Cleared first so that a shorter name leaves no tail of the longer one before it. At most 20
  // characters are kept, which leaves the field's last byte 0.
  std::memset(p, 0, GAME_SETTINGS_PLAYER_NAME_SIZE);
  std::memcpy(p, name.data(),
              std::min<std::size_t>(name.size(), GAME_SETTINGS_PLAYER_NAME_SIZE - 1));
}

// The 32 option bits fill bytes 2 to 5. A bit outside the range reads as false and is ignored when
// set, so it cannot spill into the map filters at byte 6.
bool GameSettings::OptionBit(int bit) const {
  return bit >= 0 && bit < 32 && GetBit(&bytes[2], bit);
}
void GameSettings::SetOptionBit(int bit, bool on) {
  if (bit >= 0 && bit < 32) SetBit(&bytes[2], bit, on);
}
bool GameSettings::MapFilter(int bit) const {
  return bit >= 0 && bit < 40 && GetBit(&bytes[6], bit);
}
// Forty bits fill bytes 6 to 10; the bound protects the 32-bit value that starts at offset 11.
void GameSettings::SetMapFilter(int bit, bool on) {
  if (bit >= 0 && bit < 40) SetBit(&bytes[6], bit, on);
}
// Bit 0 is refused along with those above 9, matching the 0x3FE mask with which LoadSettings
// passes these options on. Setting one later changes only the record, not Campaign::FlightOptions.
bool GameSettings::FlightOption(int bit) const {
  return bit >= 1 && bit <= 9 && GetBit(&bytes[0], bit);
}
void GameSettings::SetFlightOption(int bit, bool on) {
  if (bit >= 1 && bit <= 9) SetBit(&bytes[0], bit, on);
}
// Put together byte by byte, lowest first, so that odd offsets such as 11 work and the file reads
// the same on any machine. The last offset accepted is 1731; beyond it the result is 0.
SLong GameSettings::Int32(int offset) const {
  if (offset < 0 || offset + 4 > GAME_SETTINGS_SIZE) return 0;
  ULong v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | bytes[static_cast<std::size_t>(offset + i)];
  return static_cast<SLong>(v);
}
void GameSettings::SetInt32(int offset, SLong value) {
  if (offset < 0 || offset + 4 > GAME_SETTINGS_SIZE) return;
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<std::size_t>(offset + i)] =
        static_cast<UByte>(static_cast<ULong>(value) >> (8 * i));
  }
}
SWord GameSettings::Int16(int offset) const {
  if (offset < 0 || offset + 2 > GAME_SETTINGS_SIZE) return 0;
  const std::size_t o = static_cast<std::size_t>(offset);
  // The cast back to a signed word matters: bytes FF FF read as -1, a value that Defaults stores.
  return static_cast<SWord>(bytes[o] | bytes[o + 1] << 8);
}
void GameSettings::SetInt16(int offset, SWord value) {
  if (offset < 0 || offset + 2 > GAME_SETTINGS_SIZE) return;
  const std::size_t o = static_cast<std::size_t>(offset);
  bytes[o] = static_cast<UByte>(value);
  bytes[o + 1] = static_cast<UByte>(static_cast<UWord>(value) >> 8);
}

namespace game_settings {

// Appends to out without clearing it. With the default names and no last campaign the file is 27 +
// 4 + 1735 + 1 + 8 + 8 = 1783 bytes.
void WriteSettingsFile(const GameSettings& settings, std::vector<UByte>& out) {
  out.insert(out.end(), SAVE_HEADER_TEXT, SAVE_HEADER_TEXT + SAVE_HEADER_SIZE);
  out.insert(out.end(), SAVE_HEADER_BYTES.begin(), SAVE_HEADER_BYTES.end());
  // Kept as an index, since out may already hold data and the later inserts may move its storage.
  const std::size_t record = out.size();
  out.insert(out.end(), settings.bytes.begin(), settings.bytes.end());
  // The file is one that will be read: its flag byte says so, whatever memory held.
  out[record + GAME_SETTINGS_READ_FLAG] = 1;
  for (const std::string* name :
       {&settings.lastCampaign, &settings.campaignList, &settings.profile}) {
    // The reader looks for the closing zero within 256 bytes, so a name longer than 255 would get
    // the whole file refused.
    const std::size_t len = std::min(name->size(), kMaxName);
    out.insert(out.end(), name->begin(), name->begin() + static_cast<std::ptrdiff_t>(len));
    out.push_back(0);
  }
}

bool ReadSettingsFile(const std::vector<UByte>& data, GameSettings& settings) {
  // Starting from the present settings matters for the old layout, which fills only parts of the
  // record; the rest keeps the values it had.
  GameSettings next = settings;
  auto outOfDate = [&] {
    settings.bytes[GAME_SETTINGS_READ_FLAG] = 0;
    SettingsMessage(OUT_OF_DATE_TEXT, OUT_OF_DATE_CAPTION);
    return false;
  };
  std::size_t pos = 0;
  // This check also keeps the later size subtractions from wrapping below zero.
  if (data.size() < SAVE_HEADER_SIZE + 4) return outOfDate();
  bool corrupt = false;
  const int version = ParseSaveHeader(data.data(), corrupt);
  // Reading goes on after the message, because ParseSaveHeader gives such a header version 1.
  if (corrupt) SettingsMessage("Corrupt SaveGame!!", "");
  pos = SAVE_HEADER_SIZE + 4;
  bool imported = false;
  if (version == 1 || version == 2) {
    if (data.size() - pos < GAME_SETTINGS_SIZE) return outOfDate();
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(pos),
              data.begin() + static_cast<std::ptrdiff_t>(pos + GAME_SETTINGS_SIZE),
              next.bytes.begin());
    pos += GAME_SETTINGS_SIZE;
  } else if (version == 0) {
    if (data.size() - pos < GAME_SETTINGS_OLD_SIZE) return outOfDate();
    const UByte* old = data.data() + pos;
    // Both ends of the range are included, hence the + 1: take(0, 24, 0) copies 25 bytes.
    auto take = [&](int from, int to, int at) {
      std::copy(old + from, old + to + 1, next.bytes.begin() + at);
    };
    take(0, 24, 0);
    take(26, 226, 26);
    // Only the low three bits of byte 25 come from the old file. With 0x10 here and 0x0D there the
    // result is 0x15.
    next.bytes[25] = static_cast<UByte>((next.bytes[25] & ~7) | (old[25] & 7));
    take(1368, 1380, 1368);
    // These 97 bytes move up to 1637 to 1733, ending just before the read flag. Bytes 227 to 1367,
    // the player's name among them, are not imported.
    take(1405, 1501, 1637);
    pos += GAME_SETTINGS_OLD_SIZE;
    imported = true;
  } else {
    return outOfDate();
  }
  std::array<std::string*, 3> names = {&next.lastCampaign, &next.campaignList, &next.profile};
  for (std::string* name : names) {
    const auto start = data.begin() + static_cast<std::ptrdiff_t>(pos);
    // Room for 255 characters and the zero, or less near the end of the data. With nothing left
    // the search finds no zero and the file is refused.
    const std::size_t room = std::min(data.size() - pos, kMaxName + 1);
    const auto end = std::find(start, start + static_cast<std::ptrdiff_t>(room), UByte{0});
    if (end == start + static_cast<std::ptrdiff_t>(room)) return outOfDate();
    name->assign(start, end);
    pos += name->size() + 1;
  }
  // The player's name ends inside its field.
  next.bytes[GAME_SETTINGS_PLAYER_NAME + GAME_SETTINGS_PLAYER_NAME_SIZE - 1] = 0;
  next.bytes[GAME_SETTINGS_READ_FLAG] = 1;
  // The settings are replaced only here, after the last check that can refuse the file, and the
  // sound levels are applied from the new values.
  settings = next;
  campaign_calls::Record(CampaignCall::APPLY_SOUND_SETTINGS);
  sound::ApplySoundSettings(settings.Int16(SET_EFFECTS), settings.Int16(SET_MUSIC),
                            settings.Int16(SET_ENGINE), settings.Int16(SET_MAP_CUE), true);
  if (imported) SettingsMessage(IMPORTED_TEXT, "");
  return true;
}

void SetSettingsFolder(const std::string& folder) {
  settings_folder = folder;
}

// With no folder set, the name is registered under directory number 0x3400 (0x34 shifted up eight
// bits) and the file manager supplies the path.
std::string SettingsPath(const char* name) {
  if (!settings_folder.empty()) return (std::filesystem::path(settings_folder) / name).string();
  return platform::os::ResolveDataPath(File_Man.namenumberedfile(
      File_Man.fakefile(static_cast<FileNum>(kSaveDirNumber << 8), name)));
}

void LoadSettings(bool border) {
  // Taken out before Defaults wipes the record: the interval, and the seven words at offsets 1389
  // to 1401.
  const SLong interval = Game_Settings.Int32(GAME_SETTINGS_QUICKSAVE_INTERVAL);
  std::array<SWord, 7> kept{};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    kept[i] = Game_Settings.Int16(1389 + 2 * static_cast<int>(i));
  }
  GameSettings& s = Game_Settings;
  s.Defaults();
  std::vector<UByte> data;
  if (ReadWholeFile(SettingsPath("settings.cfg"), data)) {
    // The result can be ignored: a refused file has shown its message and leaves the defaults in
    // place with the read flag 0.
    ReadSettingsFile(data, s);
  } else {
    SettingsMessage(OUT_OF_DATE_TEXT, OUT_OF_DATE_CAPTION);
  }
  // A non-zero interval from before the call wins over the file's; at 0, the file's stays.
  if (interval != 0) s.SetInt32(GAME_SETTINGS_QUICKSAVE_INTERVAL, interval);
  // The interval comes from the file: three times it in 64 bits, the count held to 32.
  const SQuad limit = 3 * SQuad{s.Int32(GAME_SETTINGS_QUICKSAVE_INTERVAL)};
  if (s.Int32(GAME_SETTINGS_QUICKSAVE_COUNT) > limit) {
    // With an interval of 10, a count of 50 drops to 30. The clamp matters for a large negative
    // interval, where three times the value falls below 32 bits.
    s.SetInt32(GAME_SETTINGS_QUICKSAVE_COUNT,
               static_cast<SLong>(std::clamp<SQuad>(limit, INT32_MIN, INT32_MAX)));
  }
  // The sound output kept in the file is used when it is still there and opens; else the default.
  if (!_Sound.UseOutputId(s.bytes.data() + GAME_SETTINGS_SOUND_OUTPUT)) {
    std::fill_n(s.bytes.begin() + GAME_SETTINGS_SOUND_OUTPUT, 16, UByte{0});
  }
  // Likewise the music port, from the music device's list.
  if (!sound::UseMusicPortId(s.bytes.data() + GAME_SETTINGS_MUSIC_PORT)) {
    std::fill_n(s.bytes.begin() + GAME_SETTINGS_MUSIC_PORT, 16, UByte{0});
  }
  // The running values win over both the file and the defaults, including the display width at
  // 1391 that Defaults reads.
  for (std::size_t i = 0; i < kept.size(); ++i) s.SetInt16(1389 + 2 * static_cast<int>(i), kept[i]);
  // Comes after the file is read, so that the switch overrides what was saved.
  if (border) {
    s.SetInt16(1641, -1);
    s.SetInt16(1643, -1);
    for (int at : {1368, 1381, 1383, 1385, 1387, 1637, 1639}) s.SetInt16(at, 0);
  }
  // The flight model reads its options from the campaign's word.
  Campaign::FlightOptions = static_cast<ULong>(s.bytes[0] | s.bytes[1] << 8) & 0x3FEu;
}

// The content is built in memory first, so the disk is touched only once the record is complete.
bool SaveSettingsFile() {
  std::vector<UByte> out;
  WriteSettingsFile(Game_Settings, out);
  return WriteFileSafely(SettingsPath("settings.cfg"), out);
}

void SetBuiltInTables(std::vector<UByte> tables) {
  built_in_tables = std::move(tables);
}

const std::vector<UByte>& BuiltInTables() {
  return built_in_tables;
}

std::string BuildStamp() {
  if (!stamp_override.empty()) return stamp_override;
  // The time this source file was compiled, so rebuilding only other sources leaves existing
  // caches valid.
  return __DATE__ " " __TIME__;
}

void SetBuildStampForTests(const std::string& stamp) {
  stamp_override = stamp;
}

CacheResult LastCacheResult() {
  return last_cache;
}

void ResetForTests() {
  // This gives an all-zero record with the two default file names, not the values of Defaults.
  Game_Settings = GameSettings{};
  settings_folder.clear();
  built_in_tables.clear();
  stamp_override.clear();
  last_cache = CacheResult::NO_TABLES;
}

}  // namespace game_settings

void LoadNodeTableCache() {
  using game_settings::CacheResult;
  Node_Data.showTrue = GetCampaignUiHooks().playerSide() != 2 || Game_Settings.OptionBit(28);
  const std::string stamp = game_settings::BuildStamp();
  const std::string path = game_settings::SettingsPath("blank_nt.dat");
  std::vector<UByte> cache;
  bool read = false;
  // The order of the tests matters: the size check keeps both comparisons inside the data. With a
  // 20-character stamp the tables begin at byte 24.
  if (ReadWholeFile(path, cache) && cache.size() >= stamp.size() + 4 &&
      std::memcmp(cache.data(), stamp.data(), stamp.size()) == 0 &&
      std::memcmp(cache.data() + stamp.size(), kCacheMagic, 4) == 0) {
    std::size_t pos = stamp.size() + 4;
    read = Node_Data.ReadTables(cache, pos);
  }
  if (read) {
    last_cache = CacheResult::READ;
  } else {
    // A missing, stale or damaged cache is made afresh from the built-in tables, never from
    // tables a campaign has changed.
    std::size_t pos = 0;
    if (!Node_Data.ReadTables(game_settings::BuiltInTables(), pos)) {
      // Nothing is written in this case, so no cache is made without tables behind it.
      last_cache = CacheResult::NO_TABLES;
    } else {
      std::vector<UByte> out(stamp.begin(), stamp.end());
      out.insert(out.end(), kCacheMagic, kCacheMagic + 4);
      // Node_Data holds the built-in tables at this point, so they are what goes into the file,
      // after the stamp and the four marker bytes.
      Node_Data.WriteTables(out);
      // A failed write costs only the cache; the tables are already loaded.
      last_cache = WriteFileSafely(path, out) ? CacheResult::WRITTEN : CacheResult::WRITE_FAILED;
    }
  }
  // Runs whichever way the tables came, and also when there were none.
  Node_Data.RegisterTables();
  for (ItemInfoRecord& r : Node_Data.items) {
    // Items with uid 0x3FFF and above are left as they are.
    if (r.uid < 0x3FFF) r.InitSeen();
  }
}
