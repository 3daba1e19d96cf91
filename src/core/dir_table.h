#pragma once
// Writers of the file manager's directory formats, beside their readers in dir_table.cpp: a
// DIR.DIR in its binary form and the lines of ROOTS.DIR. The sample data tree and the tests
// build their trees with them.

#include <string>
#include <vector>

#include "core/types.h"

// 16-byte slots, one per name, each name cut to 12 characters and padded with zero bytes; at
// most 256 names are written.
std::vector<UByte> MakeBinaryDirList(const std::vector<std::string>& names);
// "dir name" for a base directory (parent < 0) or "dir parent name"; a name with white space is
// quoted. Ends with "\r\n".
std::string MakeRootsLine(int dir, int parent, const std::string& name);
