#pragma once
// Helpers of texture and image file opening (the opening itself is FileMan's).

#include <cstddef>
#include <string>
#include <vector>

// True when the name is at least 4 characters long and its last extension is ".dds", ".bmp",
// ".pcx" or ".x8", in any case.
bool IsImageName(const std::string& name);

// An image folder's name list ("dir.dir" of IMAGEMAP, cockpits, ...), read up to its first
// kImageListReadMax bytes. Byte 12 not zero (or 12 bytes or fewer): text, one name per line, a
// CR LF or LF CR pair ending one line. Otherwise 16-byte slots, each a name padded with zero
// bytes. False, with names to be ignored, when the slots do not fill the list exactly or the list
// holds more names than the low byte of an image number can index.
constexpr size_t kImageListReadMax = 1 << 20;
constexpr size_t kImageListNamesMax = 256;
bool ParseImageDirList(const char* data, size_t size, std::vector<std::string>& names);

// The data root (installation root) as the game prefixes it to the dummy and blank textures and
// the image folders; it ends in a separator.
std::string ThePathToKav();

// Texts of the missing-file question (the program's string table, entries 1530 and 1531).
extern const char kMissingFileText[];
extern const char kMissingFileFatal[];
