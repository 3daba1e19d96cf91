#pragma once
// The settings file "tlx.txt": lines of KEY = value with comments after a hash sign. It is read
// once at start-up and written back at once, keeping four rotating backups "tlx.bu0" to
// "tlx.bu3"; the per-mission preload list is read through the same reader as an additional
// file that only adds to the values already read.

#include <string>
#include <vector>

#include "core/types.h"

// The folder of "tlx.txt", its backups and "tlx_out.txt" (empty: the working folder).
void SetSettingsFolder(const std::string& folder);
std::string SettingsFolder();
// A file name inside the settings folder.
std::string SettingsPath(const char* name);
// Appends text to "tlx_out.txt" in the settings folder; nothing when it cannot be opened.
void AppendToTlxOut(const std::string& text);

// Reads the settings file (null path: "tlx.txt" in the settings folder). The main file is
// read once per run: later calls that are not additional return at once.
void LoadTLXValues(const char* path = nullptr, bool additional = false);
// Writes "tlx.txt" and shifts the backups by one. The new file is written under a temporary
// name first, so a failed write leaves the previous "tlx.txt" and backups as they were.
bool SaveTLXValues();
// Writes every setting to the path; false (after a warning) when it could not be written.
bool WriteTLXValues(const char* path);
// Every default, as before the main file is read.
void ResetTLXValues();
// The four label-fade coefficients from the three label settings.
void UpdateLabelAlphas();

// Start-up notices about performance-affecting settings (message boxes).
void ShowSettingsStartupNotices();
// At exit: names a settings file that could not be opened in "tlx_out.txt".
void ReportSettingsOpenFailure();
// The path of the settings file that failed to open, empty when none did.
std::string FailedSettingsPath();

// Object adds of the main file, kept so that they are written back.
struct ObjectAddLine {
  ULong x = 0;
  ULong z = 0;
  float heading = 0.0f;
  ULong shape = 0;
  std::string comment;
};
struct CharAnimAddLine {
  ULong x = 0;
  ULong z = 0;
  ULong height = 0;
  float heading = 0.0f;
  std::string model;
  std::string comment;
};
const std::vector<ObjectAddLine>& KeptObjectAdds();
const std::vector<CharAnimAddLine>& KeptCharAnimAdds();

// The receivers of what the reader hands to other subsystems; each takes nothing until its
// owner installs it.
struct SettingsFileHooks {
  // Every object add read; the two trailing values are always -2 and 0.
  void (*objectAdd)(const ObjectAddLine& add, SLong kind, SLong flags) = [](const ObjectAddLine&,
                                                                            SLong, SLong) {};
  void (*charAnimAdd)(const CharAnimAddLine& add, SLong kind,
                      SLong flags) = [](const CharAnimAddLine&, SLong, SLong) {};
  // The water colours (dark R, G, B, then light R, G, B) after every reading.
  void (*waterColour)(const SLong colours[6]) = [](const SLong*) {};
};
void SetSettingsFileHooks(const SettingsFileHooks& hooks);
const SettingsFileHooks& GetSettingsFileHooks();

namespace settings_file {
// Forgets what was read (the main file counts as unread again, the adds kept with it go, the
// working folder is forgotten); the hooks stay.
void ForgetReading();
// The reader back to the state at program start: nothing read, no adds kept, the default
// hooks, the working folder (tests). The values read are tlx_values' and tlx_var's.
void ResetForTests();
}  // namespace settings_file
