#pragma once
// "ExternalView.cfg": the text file that tunes the fly-by and the external camera. One setting a
// line, "Name = value"; a line that begins with "//" is a comment and unknown lines are ignored.
// The file is outside input: lines are read up to kMaxLineLength characters (the rest of a longer
// line is dropped), values that are not finite numbers are refused, and values kept as integers
// are brought into their type's range before they are truncated.

#include <string>
#include <string_view>

#include "engine3d/view_point.h"

namespace external_view {

constexpr std::size_t kMaxLineLength = 255;
// The file's name beside the program's data.
inline constexpr const char* kFileName = "ExternalView.cfg";

// Applies one line (without its line end); true when it set a setting.
bool ApplyLine(std::string_view line, ExternalViewSettings& settings);
// Applies every line of a text; the number of settings set.
int ParseText(std::string_view text, ExternalViewSettings& settings);
// Reads a file into the settings; false (settings untouched) when it cannot be opened.
bool ReadFile(const std::string& path, ExternalViewSettings& settings);
// The text of the settings, every key in the table's order, read back by ParseText.
std::string WriteText(const ExternalViewSettings& settings);
bool WriteFile(const std::string& path, const ExternalViewSettings& settings);

}  // namespace external_view
