#pragma once
// The landscape's own textures, numbers 38400 to 38654: the data files of the same file numbers
// (folder 0x96), loaded into image maps on first use and released with the tile manager.
//
//   LandTextureNum ground(38455);
//   const ImageMap& map = ground.ImageMap();    // loads the file the first time

#include <array>
#include <mutex>

#include "core/types.h"
#include "render/lib3d_records.h"

class CLib3D;

class LandTextureTable {
 public:
  static constexpr SLong kBase = 38400;
  static constexpr int kSlots = 255;
  // The loaded state in the image map's kind bits.
  static constexpr UByte kLoadedState = 0x40;

  static LandTextureTable& Instance();

  // The slot's image map, loading it on first use; slots out of range give an empty map.
  ImageMap& Get(int slot);
  // Releases every loaded slot's texture (through the 3D library, when one is set) and data,
  // then sets the base.
  void ReleaseAll(SLong base);
  void SetBase(SLong base) { base_ = base; }
  SLong Base() const { return base_; }
  bool Loaded(int slot) const;
  // The 3D library whose texture manager holds the landscape textures.
  void SetLib(CLib3D* lib) { lib_ = lib; }

  void ResetForTests();

 private:
  std::array<ImageMap, kSlots> maps_{};
  SLong base_ = kBase;
  CLib3D* lib_ = nullptr;
  ImageMap empty_{};
  std::mutex lock_;
};

// A landscape texture reference: the texture number less the base.
class LandTextureNum {
 public:
  LandTextureNum() = default;
  explicit LandTextureNum(SLong number) { Set(number); }
  // Sets the reference; also moves the table's base when it differs.
  void Set(SLong number);
  ::ImageMap& ImageMap() const;
  UWord Index() const { return index_; }

 private:
  UWord index_ = 0;
};
