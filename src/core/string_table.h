#pragma once
// The program's string table: texts by number. It holds the texts the 3D view's overlay names
// (HUD labels, status messages, loader-screen texts, aircraft short names); the screens add theirs.

#include <string>

#include "core/types.h"

namespace string_table {

// The text of a number; null when the table has none.
const char* Text(SLong number);
// As Text, into out; false (out untouched) when the table has none.
bool Lookup(SLong number, std::string& out);
// The text, or "" when the table has none.
const char* TextOrEmpty(SLong number);

}  // namespace string_table
