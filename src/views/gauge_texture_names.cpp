/*
 * Keeps one program-wide list of names behind static calls: Register finds a name or appends it,
 * Name reads it back by index, and Clear empties the list so numbering starts at 0 again.
 */
#include "views/gauge_texture_names.h"

#include <vector>

namespace {
// Reserved to its full size so that names handed out stay where they are.
std::vector<std::string>& Names() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> v;
    v.reserve(kMaxGaugeTextures);
    return v;
  }();
  return names;
}
}  // namespace

int GaugeTextureNames::Register(const std::string& name) {
  auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  // Refusing the 257th name also keeps push_back within the reserved capacity, so no string moves
  // while names are added.
  if (names.size() >= kMaxGaugeTextures) return -1;
  names.push_back(name);
  return static_cast<int>(names.size()) - 1;
}

int GaugeTextureNames::Count() {
  return static_cast<int>(Names().size());
}

const char* GaugeTextureNames::Name(int index) {
  auto& names = Names();
  if (index < 0 || index >= static_cast<int>(names.size())) return nullptr;
  return names[static_cast<size_t>(index)].c_str();
}

void GaugeTextureNames::Clear() {
  Names().clear();
}

void GaugeTextureNames::ResetForTests() {
  Clear();
}
