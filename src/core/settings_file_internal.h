#pragma once
// Shared by the three parts of the settings file code: the reader (settings_file.cpp), the
// keys it handles itself (settings_special_keys.cpp) and the writer (settings_writer.cpp).
// Nothing outside these files includes it.

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings_file.h"

namespace settings_internal {

// The longest line the reader takes; the rest of a longer line is dropped.
constexpr size_t kLineMax = 1023;

struct ReaderState {
  std::string folder;
  bool loaded = false;
  std::string failed_path;
  // Object adds of the main file, written back with it.
  std::vector<ObjectAddLine> object_adds;
  std::vector<CharAnimAddLine> char_anim_adds;
  SettingsFileHooks hooks;
};
extern ReaderState g_state;

// One line's parts after trimming and cutting off the comment.
struct Line {
  std::string key;
  std::string value;
  std::string comment;
  bool has_comment = false;
  bool has_equals = false;  // the line held an equals sign, even with nothing after it
};

// The keys read before the registered settings. True when the key was one of them (handled or
// rejected); sets stop when the rest of the file must be ignored.
bool ReadEarlyKey(const Line& line, bool additional, bool& stop);
// The keys read after the registered settings and the retired names.
bool ReadLateKey(const Line& line);

// The whole settings file.
void WriteBody(std::FILE* f);
// The summary appended to "tlx_out.txt" after a reading when DEBUG_STUTTER is set.
void WriteSummary(int binsBefore, int x8sBefore);

}  // namespace settings_internal
