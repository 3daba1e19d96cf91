/*
 * Reads sectioned key=value text into a map of sections, each an ordered list of text pairs. Load
 * trims each line, remembers the section last opened and stores through IniSection::Value, so a
 * repeated section continues the earlier one and a repeated key overwrites its value in place.
 */
#include "core/ini_store.h"

#include <cstdio>

#include "core/helpers.h"

std::string& IniSection::Value(const std::string& key) {
  for (auto& pair : values_) {
    if (pair.first == key) return pair.second;
  }
  // Appending may move the pairs, so a reference returned earlier must not be used after a new key
  // is added.
  values_.emplace_back(key, std::string());
  return values_.back().second;
}

const std::string* IniSection::Find(const std::string& key) const {
  for (const auto& pair : values_) {
    if (pair.first == key) return &pair.second;
  }
  return nullptr;
}

IniSection& IniFile::Section(const std::string& name) {
  auto it = sections_.find(name);
  if (it == sections_.end()) it = sections_.emplace(name, IniSection(name)).first;
  return it->second;
}

const IniSection* IniFile::FindSection(const std::string& name) const {
  auto it = sections_.find(name);
  return it == sections_.end() ? nullptr : &it->second;
}

SLong IniFile::Load(const std::string& path) {
  if (!path.empty()) path_ = path;
  if (path_.empty()) return -1;
  std::FILE* f = std::fopen(path_.c_str(), "r");
  if (f == nullptr) return -2;
  // Cleared only once the file is open, so a failed open keeps the old contents.
  sections_.clear();
  line_count_ = 0;

  SLong result = 0;
  // Stays valid while sections are added, because std::map does not move its elements.
  IniSection* current = nullptr;
  char buffer[kLineMax + 1];
  while (std::fgets(buffer, sizeof(buffer), f) != nullptr) {
    ++line_count_;
    std::string line = core::Trim(buffer);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']', 1);
      std::string name =
          core::Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (name.find('[') != std::string::npos) {
        result = line_count_;
        break;
      }
      current = &Section(name);
      continue;
    }
    size_t equals = line.find('=');
    if (current == nullptr || equals == std::string::npos) {
      result = line_count_;
      break;
    }
    std::string key = core::Trim(line.substr(0, equals));
    std::string value = core::Trim(line.substr(equals + 1));
    // The comment is cut before the test for a second '=', so "a = 1 ; b=2" stores "1".
    size_t comment = value.find(';');
    if (comment != std::string::npos) value = core::Trim(value.substr(0, comment));
    if (value.find('=') != std::string::npos) {
      result = line_count_;
      break;
    }
    current->Value(key) = value;
  }
  std::fclose(f);
  return result;
}
