#pragma once
// "models\weapons.txt": the muzzle data of each launcher type. Each record is
//   Weapon { <launcher type> <velocity> <interval> <second value> <projectile shape> }
// with the type a keyword (LT_BULLET ...) or a decimal number and the shape a name (BULLET ...)
// or a decimal number. The file ends its records with one of type LT_CONTACT.

#include <cstdio>
#include <string>

#include "core/comment_reader.h"
#include "engine3d/weapons_table.h"

namespace weapons_file {

// The file's path in the data tree.
inline constexpr char PATH[] = "models\\weapons.txt";

struct WeaponsRecords {
  weapons_table::WeaponRecord records[weapons_table::MAX_WEAPONS];
  int count = 0;
};

// Reads records until the end of the input, the first failed read or MAX_WEAPONS records. A
// word that is no keyword and no number is reported and read as 0; so is a shape number past
// 2046 or a type past 255.
void ReadWeapons(CommentReader& reader, WeaponsRecords& out);
// The text of the records, as the reader reads them back.
std::string FormatWeapons(const weapons_table::WeaponRecord* records, int count);
// Writes the text to a file; false when it cannot be written.
bool WriteWeaponsFile(const std::string& path, const weapons_table::WeaponRecord* records,
                      int count);
// The program's records (the built-in table's), for the sample tree.
std::string DefaultWeaponsText();

}  // namespace weapons_file

// Reads the data tree's weapons file into the weapons table. Without the file a message box
// says so and the table stays empty (every lookup then reads the defaults).
void LoadWeaponsFile();
