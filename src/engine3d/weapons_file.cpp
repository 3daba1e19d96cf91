/*
 * Turns the text records of muzzle data into weapon records and turns such records back into text.
 * LoadWeaponsFile opens the data file and hands it to ReadWeapons, which takes one record at a
 * time until a read fails or the array is full, then passes the result to the weapons table. The
 * writing path goes through FormatWeapons, which looks up the same keyword tables by value, so
 * both directions must agree on field order and on the words.
 */
#include "engine3d/weapons_file.h"

#include <strings.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "core/keyword_table.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "world/launcher_types.h"

namespace weapons_file {
namespace {

constexpr int kWordSize = 63;
constexpr ULong kMostShape = 2046;
constexpr char kBadToken[] =
    "While reading from weapons.txt: The string '%s' is not a valid token in that file type.\n";

constexpr KeywordSymbol kTypeWords[] = {
    {"LT_BULLET", LT_BULLET},
    {"LT_BULLET_RAF", LT_BULLET_RAF},
    {"LT_BULLET_LUF", LT_BULLET_LUF},
    {"LT_BULLET_REAR", LT_BULLET_REAR},
    {"LT_BULLET_050_CAL", LT_BULLET_050_CAL},
    {"LT_CANNON", LT_CANNON},
    {"LT_BOMB", LT_BOMB},
    {"LT_BOMB500", LT_BOMB500},
    {"LT_BOMBPAIR500", LT_BOMBPAIR500},
    {"LT_BOMB1000", LT_BOMB1000},
    {"LT_SMALLBOMB", LT_SMALLBOMB},
    {"LT_NAPALM", LT_NAPALM},
    {"LT_BOMBB29", LT_BOMBB29},
    {"LT_BMB1B29", LT_BMB1B29},
    {"LT_ROCKET", LT_ROCKET},
    {"LT_ROCKET4", LT_ROCKET4},
    {"LT_ROCKET6", LT_ROCKET6},
    {"LT_ROCKET8", LT_ROCKET8},
    {"LT_WEAPON", LT_WEAPON},
    {"LT_MOVEGUN", LT_MOVEGUN},
    {"LT_BRIT_CANNON", LT_BRIT_CANNON},
    {"LT_BRIT_BOFORS", LT_BRIT_BOFORS},
    {"LT_BRIT_3IN", LT_BRIT_3IN},
    {"LT_BRIT_3_7IN", LT_BRIT_3_7IN},
    {"LT_BRIT_4_5IN", LT_BRIT_4_5IN},
    {"LT_BRIT_PAC", LT_BRIT_PAC},
    {"LT_LUF_NOSE", LT_LUF_NOSE},
    {"LT_LUF_REARTOP", LT_LUF_REARTOP},
    {"LT_LUF_REARBOT", LT_LUF_REARBOT},
    {"LT_RAF_TURRET", LT_RAF_TURRET},
    {"LT_CONTACT", LT_CONTACT},
};

// A shape with no word here is still usable: the built-in record with shape 383 is written as that
// number and read back as one.
constexpr KeywordSymbol kShapeWords[] = {
    {"BULLET50", 249}, {"BULLET", 257}, {"CANNON", 323}, {"BM1000", 324},
    {"BOMB2", 384},    {"DUMMY", 0},    {"BOMB", 271},
};

// The word's value from the table, else the word as a decimal number; anything else, or a
// value past most, is reported and read as 0.
ULong ReadToken(CommentReader& reader, const KeywordSymbol* words, int count, ULong most,
                bool& ok) {
  char word[kWordSize + 1];
  ok = reader.ReadWord(word, kWordSize);
  if (!ok) return 0;
  const SLong value = LookupSymbol(word, words, count, kBadToken, -1);
  // The sign is tested first, so the cast to unsigned sees no negative value. With a limit of 255,
  // "300" fails here and becomes 0.
  if (value < 0 || static_cast<ULong>(value) > most) {
    // A number out of range is as bad as a word that is none; the lookup reported the latter.
    const bool reported = value == -1 && std::strcmp(word, "-1") != 0;
    // The lookup's fallback is -1 as well, so the comparison with the word tells a typed "-1" from
    // an unknown word, which must not be reported twice.
    if (!reported) {
      char text[kWordSize + sizeof kBadToken];
      std::snprintf(text, sizeof text, kBadToken, word);
      GetKeywordTableHooks().message(text);
    }
    // Here ok stays true: a bad token costs only its own field, and the record and those after it
    // are still read.
    return 0;
  }
  return static_cast<ULong>(value);
}

// The keyword of a value for the writer (the first of its names); null when none.
const char* NameOf(const KeywordSymbol* words, size_t count, ULong value) {
  for (size_t i = 0; i < count; ++i) {
    if (static_cast<ULong>(words[i].value) == value) return words[i].name;
  }
  return nullptr;
}

// Fills out only after the closing brace has been read, so a record cut short leaves it untouched.
// The heading matches in either case; a false return ends the whole read in ReadWeapons.
bool ReadRecord(CommentReader& reader, weapons_table::WeaponRecord& out) {
  char word[kWordSize + 1];
  if (!reader.ReadWord(word, kWordSize) || strcasecmp(word, "Weapon") != 0) return false;
  if (!reader.ExpectChar('{')) return false;
  bool ok = false;
  const ULong type =
      ReadToken(reader, kTypeWords, static_cast<int>(std::size(kTypeWords)), 255, ok);
  if (!ok) return false;
  ULong velocity = 0;
  ULong interval = 0;
  ULong second = 0;
  if (!reader.ReadULong(velocity) || !reader.ReadULong(interval) || !reader.ReadULong(second)) {
    return false;
  }
  const ULong shape =
      ReadToken(reader, kShapeWords, static_cast<int>(std::size(kShapeWords)), kMostShape, ok);
  if (!ok || !reader.ExpectChar('}')) return false;
  out.type = static_cast<UByte>(type);
  // The velocity is a 32-bit field of the record: kept as its bits.
  out.velocity = static_cast<SLong>(velocity);
  // Only the low eight bits are kept, without a message: 300 is stored as 44.
  out.interval = static_cast<UByte>(interval & 0xff);
  out.second = static_cast<UByte>(second & 0xff);
  out.shape = static_cast<ShapeNum>(shape);
  return true;
}

}  // namespace

void ReadWeapons(CommentReader& reader, WeaponsRecords& out) {
  out.count = 0;
  // No record type ends this loop, so records after the LT_CONTACT one are stored too and count
  // toward the limit.
  while (out.count < weapons_table::MAX_WEAPONS) {
    weapons_table::WeaponRecord record;
    if (!ReadRecord(reader, record)) break;
    out.records[out.count++] = record;
  }
}

std::string FormatWeapons(const weapons_table::WeaponRecord* records, int count) {
  std::string text =
      "# Muzzle data by launcher type: type, velocity (0.1 mm/s), interval (cs),\n"
      "# second rate value, projectile shape. The LT_CONTACT record ends them.\n";
  char line[160];
  for (int i = 0; i < count; ++i) {
    const weapons_table::WeaponRecord& r = records[i];
    const char* type = NameOf(kTypeWords, std::size(kTypeWords), r.type);
    const char* shape = NameOf(kShapeWords, std::size(kShapeWords), r.shape);
    // Type and shape each get two %s, one of them always empty: the keyword, or the number when
    // NameOf finds none. The velocity goes out unsigned because ReadRecord reads it unsigned and
    // casts it back.
    std::snprintf(line, sizeof line, "Weapon {\n  %s%s %lu %u %u %s%s\n}\n", type ? type : "",
                  type ? "" : std::to_string(r.type).c_str(),
                  static_cast<unsigned long>(static_cast<ULong>(r.velocity)),
                  static_cast<unsigned>(r.interval), static_cast<unsigned>(r.second),
                  shape ? shape : "", shape ? "" : std::to_string(r.shape).c_str());
    text += line;
  }
  return text;
}

bool WriteWeaponsFile(const std::string& path, const weapons_table::WeaponRecord* records,
                      int count) {
  // Binary mode keeps the line ends as written on every platform.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const std::string text = FormatWeapons(records, count);
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The close comes first so that it runs even after a short write; it also flushes, so it can
  // fail where fwrite succeeded.
  return std::fclose(file) == 0 && ok;
}

std::string DefaultWeaponsText() {
  int count = 0;
  const weapons_table::WeaponRecord* records = weapons_table::BuiltinRecords(count);
  return FormatWeapons(records, count);
}

}  // namespace weapons_file

void LoadWeaponsFile() {
  std::unique_ptr<CommentReaderFile> reader =
      CommentReaderFile::Open(platform::os::ResolveDataPath(weapons_file::PATH));
  if (reader == nullptr) {
    platform::ui::ShowMessageBox("File 'models\\weapons.txt' is missing!", "Error");
    // Passing no records still marks the file as read, so lookups give the defaults and not the
    // built-in table.
    weapons_table::SetFileRecords(nullptr, 0);
    return;
  }
  auto records = std::make_unique<weapons_file::WeaponsRecords>();
  weapons_file::ReadWeapons(*reader, *records);
  // The table copies the records, so the heap block may be freed on return.
  weapons_table::SetFileRecords(records->records, records->count);
}
