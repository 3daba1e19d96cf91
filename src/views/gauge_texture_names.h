#pragma once
// The 2D gauge textures registered by the overlay: file number 0xE000 + i names entry i; an
// index at or past the count names the default gauge texture.

#include <string>

constexpr int kMaxGaugeTextures = 256;

class GaugeTextureNames {
 public:
  // The index of the name, registering it when new; -1 when the table is full.
  static int Register(const std::string& name);
  static int Count();
  // The name of entry i, or null.
  static const char* Name(int index);
  static void Clear();
  // No name registered (tests).
  static void ResetForTests();
};
