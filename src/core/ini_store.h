#pragma once
// A small store for files of [sections] and key=value lines, read whole and queried by
// section and key. Lines beginning with ';' are comments, as is the rest of a value after
// ';'. Section names and keys are compared exactly (case included).
//
//   IniFile ini("landscape.ini");
//   ini.Load("");
//   double w = atof(ini.Section("SeaBeachStrip").Value("WidthScale").c_str());  // "" -> 0

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"

class IniSection {
 public:
  explicit IniSection(std::string name = "") : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  // The value of the first pair with key; a missing key is appended with an empty value,
  // so the result can always be read or assigned.
  std::string& Value(const std::string& key);
  // The value, or null when the key is missing; adds nothing.
  const std::string* Find(const std::string& key) const;
  // The pairs in the order their keys first appeared.
  const std::vector<std::pair<std::string, std::string>>& Values() const { return values_; }

 private:
  std::string name_;
  std::vector<std::pair<std::string, std::string>> values_;
};

class IniFile {
 public:
  // Lines longer than this many characters are read in pieces, each counted as a line.
  static constexpr int kLineMax = 511;

  explicit IniFile(std::string path = "") : path_(std::move(path)) {}

  // Reads the file (path, or the stored path when path is empty; a given path replaces the
  // stored one). 0 on success; -1 with no path at all; -2 when the file cannot be opened;
  // else the number (from 1) of the first line that breaks the syntax, with what was read
  // before it kept.
  SLong Load(const std::string& path);
  // The section, created empty when missing.
  IniSection& Section(const std::string& name);
  // The section, or null when missing; adds nothing.
  const IniSection* FindSection(const std::string& name) const;

  const std::string& Path() const { return path_; }
  SLong LineCount() const { return line_count_; }
  const std::map<std::string, IniSection>& Sections() const { return sections_; }

 private:
  std::string path_;
  SLong line_count_ = 0;
  std::map<std::string, IniSection> sections_;
};
