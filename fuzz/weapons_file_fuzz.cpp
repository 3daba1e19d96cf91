// "models\weapons.txt" as found in the data tree: at most 50 records, every shape within
// 0-2046; the records written back read back to the same records.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/comment_reader.h"
#include "core/keyword_table.h"
#include "engine3d/weapons_file.h"
#include "engine3d/weapons_table.h"
#include "fuzz_support.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"

namespace {

void Discard(const char*) {}

bool Same(const weapons_table::WeaponRecord& a, const weapons_table::WeaponRecord& b) {
  return a.type == b.type && a.velocity == b.velocity && a.interval == b.interval &&
         a.second == b.second && a.shape == b.shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The keyword table's messages go to a function that drops them, so malformed input doesn't
  // flood the fuzzer's output.
  KeywordTableHooks quiet;
  quiet.message = &Discard;
  SetKeywordTableHooks(quiet);
  platform::ui::Headless().SetEcho(false);
  // The input has to be on disk and the data root set before the load, which takes no path or
  // bytes of its own.
  fuzz::WriteTemp("models/weapons.txt", data, size);
  platform::os::SetDataRoot(fuzz::TempDir());
  LoadWeaponsFile();
  int count = 0;
  const weapons_table::WeaponRecord* records = weapons_table::Records(count);
  if (count < 0 || count > weapons_table::MAX_WEAPONS) __builtin_trap();
  for (int i = 0; i < count; ++i) {
    if (records[i].shape > 2046) __builtin_trap();
  }
  // Every lookup stays within the table.
  for (int type = 0; type < 256; type += 7) {
    // Steps of 7 from 0 to 252 try 37 type values, whether or not a record has that type.
    const int index = weapons_table::IndexOf(static_cast<UByte>(type));
    // With no records, index >= count would hold even for 0, so an empty table only has to give a
    // non-negative index.
    if (index < 0 || (count > 0 && index >= count)) __builtin_trap();
    weapons_table::Record(index, true);
  }

  const std::string text = weapons_file::FormatWeapons(records, count);
  CommentReaderMem reader(text.c_str());
  weapons_file::WeaponsRecords again;
  weapons_file::ReadWeapons(reader, again);
  // Equal counts come first, so the loop below compares only records that the second read filled.
  if (again.count != count) __builtin_trap();
  for (int i = 0; i < count; ++i) {
    if (!Same(again.records[i], records[i])) __builtin_trap();
  }
  // The fuzzer runs many inputs in one process, so the table is reset once records is no longer
  // needed.
  weapons_table::ResetForTests();
  keyword_table::ResetForTests();
  return 0;
}
