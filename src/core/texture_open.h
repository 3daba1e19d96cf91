#pragma once
// Helpers of texture and image file opening (the opening itself is FileMan's).

#include <string>

// True when the name is at least 4 characters long and its last extension is ".dds", ".bmp",
// ".pcx" or ".x8", in any case.
bool IsImageName(const std::string& name);

// The data root (installation root) as the game prefixes it to the dummy and blank textures and
// the image folders; it ends in a separator.
std::string ThePathToKav();

// Texts of the missing-file question (the program's string table, entries 1530 and 1531).
extern const char kMissingFileText[];
extern const char kMissingFileFatal[];
