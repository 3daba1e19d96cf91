#pragma once
// The landscape's tile textures: the 32 surface textures the composition draws the ground
// polygons with, the two strip settings of "landscap\landscape.ini", and the 17 x 17 window of
// tile-texture cells around the viewer through which the texture pass reaches the cells.
// The composition itself is LandScape::RenderToSurface (land_textures.cpp).
//
//   InitLandscapeTextures(x, z, lib, &OverLay::LoaderScreen);   // session start
//   LandTextureGrid::Recentre(x, z);                            // the tile manager, per pass
//   LandTextureCell c = LandTextureGrid::GetCell(x, z);
//   LandScape::RenderToSurface(2, texture, detail, cellNumber);
//   FreeSurfaceTextures();                                      // session end
//
// Threads: everything runs on the draw thread of the 3D view; no locks of its own (the tile
// manager's lock is taken where its caches are read).

#include "core/file_num.h"
#include "core/types.h"
#include "landscape/tile_manager.h"

class CLib3D;
class World;
struct ImageMap;

// How the sea strips along beaches and coasts are drawn.
struct StripParams {
  float ExtendLength = 0.0f;  // strip length relative to its edge (1 = the edge's length)
  SLong WidthScale = 0;       // half-width factor (x 4 target units)
  SLong Alpha = 255;          // global alpha while the strip is drawn
};

// The strips of beach edges (sea against surface type 28) and of other coast edges.
StripParams& SeaBeachStrip();
StripParams& SeaLandStrip();
// Reads "landscap\landscape.ini" into both; a missing file, section or key gives 0.
void ReadLandscapeIni();

// The water detail of the weather settings (0 plain, 1-2 the water pass); 0 until they set it.
SLong& LandTextureWaterDetail();

// One cell of the grid: the cell's decoded tile as the tile manager holds it (its header carries
// the altitude range and the key of its contents) and the cell's world x and z (cell bases).
struct LandTextureCell {
  landtile::TileData tile;
  SLong x = 0;
  SLong z = 0;
  // The header's altitude range, kept with the record so that a reused tile cannot change it.
  SLong low = 0;
  SLong high = 64250;
};

class LandTextureGrid {
 public:
  static constexpr SLong kWidth = 17;
  static constexpr SLong kHalf = 8;
  static constexpr SLong kCell = 0x20000;
  static constexpr SLong kOutsideLow = 0;
  static constexpr SLong kOutsideHigh = 64250;

  static void Create();
  static void Release();
  static void Rebuild(SLong x, SLong z, CLib3D* lib);
  // The 3D library the composition draws with (also kept by Rebuild).
  static void SetLib(CLib3D* lib);
  static void Fill(SLong x, SLong z);
  // Refills only when the viewer's cell changed.
  static void Recentre(SLong x, SLong z);
  // The record of the cell containing (x, z); outside the grid an empty record (no tile) of that
  // cell, whose altitude range is the outside one.
  static LandTextureCell GetCell(SLong x, SLong z);
  // The record of grid cell number `cell` (row x 17 + column); null outside.
  static const LandTextureCell* CellAt(SLong cell);
  static void AltitudeRange(SLong x, SLong z, SLong& low, SLong& high);
  // The cell's range widened by its neighbour's (0: z + 1, 1: x + 1, 2: z - 1, 3: x - 1); the
  // outside range when either cell lies outside the grid.
  static void EdgeAltitudeRange(SLong x, SLong z, SLong direction, SLong& low, SLong& high);
  // True while every cell's tile still carries the key of its contents.
  static bool AllTexturesCurrent();
  // The world and the landscape light direction of the frame (kept for the ground imprints).
  static void SetView(World* world, const SLong direction[3]);
  static void ReleaseCache();

  static SLong X0();
  static SLong Z0();
  static bool Created();
  static CLib3D* Lib();
  static World* ViewWorld();
  static const SLong* LightDirection();
};

// Session start: the surface textures, the grid around (x, z) and the strip settings, with the
// loader screen's steps 326, 341 and 356 through `loaderStep` (may be null).
void InitLandscapeTextures(SLong x, SLong z, CLib3D* lib, void (*loaderStep)(SLong) = nullptr);
void LoadSurfaceTextures();
void ReloadSurfaceTextures();
void FreeSurfaceTextures();
// The texture of surface type (type AND 31); null while the table is not loaded.
ImageMap* SurfaceTexture(SLong type);
// Its renderer handle; 0 when none.
SLong SurfaceTextureHandle(SLong type);
bool SurfaceTexturesLoaded();

namespace land_textures {

// The file number of surface type t's texture.
constexpr FileNum SurfaceTextureFile(int t) {
  return static_cast<FileNum>(0xA006 + t);
}
// The strip texture's image number.
constexpr UWord kStripImage = 0x8095;

// trunc(sqrt(dx^2 + dy^2)) from the hypotenuse tables (|dx|, |dy| up to 256).
SLong SegmentLength(SLong dx, SLong dy);

// The render textures of the near cells: a square render target of the size and device format
// in the renderer, and its release.
UWord MakeRenderTexture(CLib3D* lib, SLong size, int format);
void ReleaseRenderTexture(CLib3D* lib, UWord texture);

// Back to the start: no table, no grid, default strips (tests); the grid's part alone.
void ResetForTests();
void ResetGridForTests();

}  // namespace land_textures
