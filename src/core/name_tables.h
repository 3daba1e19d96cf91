#pragma once
// Base names of shape files and textures turned into shape numbers and image numbers, for the
// preload lists. Comparisons are exact (case-sensitive).

struct NameNumber {
  const char* name;
  int number;
};

constexpr int kShapeNameCount = 710;
constexpr int kImageNameCount = 563;
extern const NameNumber ShapeNameTable[kShapeNameCount];
extern const NameNumber ImageNameTable[kImageNameCount];

// The shape number of a base name, -1 when the table does not hold it.
int ShapeNumberFromName(const char* name);
// The image number of a base name, -1 when the table does not hold it.
int ImageNumberFromName(const char* name);
