#pragma once
// The landscape object: the near grid of cells around the viewer with their textures, the tile
// manager that holds the cells' data, and the session start-up. One instance, Land_Scape, lives
// for the whole program and is set up again for every 3D session:
//   Land_Scape.Init(lib)               the simulation instance's constructor
//   Land_Scape.NewInitTileManager()    a view becoming interactive, a restored device
//   Land_Scape.ResetTileManager(view)  the frame drawer's session start
//   LandScape::FreeSessionBuffers()    the frame drawer's session end
// The frame drawer's per-frame services are static members acting on Land_Scape.

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "core/types.h"
#include "landscape/tile_data.h"
#include "platform/os/file.h"
#include "landscape/tile_manager.h"
#include "world/item.h"

namespace tile_objects {
struct TilePointList;
}

class CLib3D;
struct ImageMap;
class ViewPoint;
class World;

class LandScape {
 public:
  static constexpr SLong kGridWidth = 17;
  static constexpr int kRings = 15;
  static constexpr int kDetailRows = 5;
  static constexpr int kDetailRings = 9;
  static constexpr SLong kNoRecentre = -10000;
  static constexpr int kRingMapWidth = 31;
  static constexpr int kMapImageSide = 256;
  static constexpr int kArgbFormat = 21;
  static constexpr SLong kSaveFarTilesRez = 32;
  static constexpr UWord kNoTexture = 0xFFFF;

  // One cell of the near grid.
  struct TileRecord {
    TileRecord* next = nullptr;  // texture round-robin list
    SLong index = 0;             // column + row x width
    SLong ringDistance = 0;
    UWord texture = kNoTexture;
    SLong currentRez = 0;
    SLong wantedRez = 0;
    UByte detail = 0;
    SLong cost = 0;
    SLong visible = 0;
    SLong dirty = 0;
  };
  // The texture composition's cache entry of a near cell.
  struct TexCacheEntry {
    UWord texture = kNoTexture;
    UByte a = 255;
    UByte b = 255;
    UWord link = 0xFFFF;
  };
  // A processed tile handed to the frame drawer.
  struct TileResult {
    const UByte* data = nullptr;
    size_t size = 0;
  };

  // Makes a square render texture of a size and format for a near cell; none by default (the
  // texture composition installs the renderer's).
  using TextureMaker = UWord (*)(CLib3D* lib, SLong size, int format);
  using TextureReleaser = void (*)(CLib3D* lib, UWord texture);

  LandScape();
  ~LandScape();
  LandScape(const LandScape&) = delete;
  LandScape& operator=(const LandScape&) = delete;

  // ---- Session start-up ----
  void Init(CLib3D* lib);
  void NewInitTileManager();
  // The far grid (17 cells with no weather configuration).
  void NewInitFarTileManager();
  // Creates or resets the tile manager on the view point (the frame drawer's session start).
  void ResetTileManager(ViewPoint* view);
  void RecentreTiles(bool force);
  void RefreshLandscape();
  void SetViewer();
  void SetRunning3D(bool on) { running3D_ = on; }

  // ---- The frame drawer's services ----
  static void SetUpVisibleCones(CLib3D* lib, ViewPoint* view, const ULong camera[3], UWord heading,
                                bool map);
  static void DrawLandscape();
  static void ApplyHorizonDistance();
  static void StartSessionView();
  static void FreeSessionBuffers();
  static bool RecentrePending();
  static void RecentreTiles();
  static void UpdateMapImage(SLong cellX, SLong cellZ);
  static void DrawMarks();
  static SLong HorizonDistance();
  static bool HasTileManager();
  static void ReleaseLandTextures();
  static void DeleteTileManager();

  // ---- The tile objects (tile_objects.cpp); a tile is named by its corner ----
  // The tile's object adds, or the speed test's step while PERFORMANCE_TEST_MODE is 1.
  static void DrawTileObjectAdds(ULong tileX, ULong tileZ, SLong context);
  static void AddTilePoints(const tile_objects::TilePointList* lists, size_t count);
  // Rim trees along a line, the spacing's remainder carried on to the next line; the tile is
  // handed on to the ground shapes as their flag.
  static void AddRimTrees(SLong x0, SLong z0, SLong x1, SLong z1, SLong tile);
  // A shape on the ground (height 0: the cached ground level) turned by degrees, kind 2; a model
  // at the ground level plus the height, kind 9. Installed as LandscapeHooks entries.
  static void AddGroundShape(ULong x, ULong height, ULong z, float degrees, SLong shape,
                             SLong flag);
  static void AddGroundModel(ULong x, ULong height, ULong z, float degrees, SLong model,
                             SLong flag);
  // With ZEMT_TEST_MODE: the markers of the listed cells that fall on this tile.
  static void DrawTestMarkers(ULong tileX, ULong tileZ);

  // ---- State read by the tile passes and tests ----
  landtile::TileManager* Tiles() { return tileManager_.get(); }
  const SLong* ResolutionTable() const { return rezTable_; }
  const UByte* DetailRow() const { return detailRow_; }
  const TileRecord* TileGrid() const { return tileGrid_.get(); }
  const TileRecord* RoundRobin() const { return roundRobin_; }
  const TexCacheEntry* TextureCache() const { return texCache_.get(); }
  SLong TextureSize() const { return textureSize_; }
  SLong LastRecentreColumn() const { return lastRecentre_[0]; }
  SLong LastRecentreRow() const { return lastRecentre_[1]; }
  SLong FarGridWidth() const { return farWidth_; }
  SLong Horizon() const { return horizon_; }
  bool TextureGridChanged() const { return textureGridChanged_; }
  void ClearTextureGridChanged() { textureGridChanged_ = false; }
  SLong& SaveFarTiles() { return saveFarTiles_; }
  UByte& AutoDetailLevel() { return autoDetail_; }
  const landtile::SurfacePairList& SurfacePairs() const { return pairs_; }
  const landtile::SurfaceTypeTable& Surfaces() const { return surfaces_; }
  bool HasSessionBuffers() const { return nearVisible_ != nullptr; }
  // The file layer the next tile manager uses (tests); null: the file manager's.
  void SetTileSourceFactory(std::unique_ptr<landtile::TileFileSource> (*factory)());
  void SetTextureMaker(TextureMaker make, TextureReleaser release);

  // ---- Far tiles: flat pictured cells from the near grid out to the horizon ----
  static constexpr SLong kFarTileRez = 32;
  static constexpr SLong kFarRecordBytes = 1024;  // one 32 x 32 DXT3 picture
  static constexpr SLong kWorldCells = 512;
  static constexpr SLong kPlaceholderTextures = 128;
  static constexpr const char* kFarTileFile = "Landscap\\FarTiles.bin";
  struct FarTileRecord {
    ULong spare0 = 0;
    SLong texture = 0;  // renderer handle, 0: none
    SLong ringDistance = 0;
    ULong spare1 = 0;
    SLong visible = 0;
    SLong reload = 0;
  };
  // How far-tile textures are made, filled and drawn: the renderer's unless a test installs its
  // own. lock gives the top level's bytes (a DXT3 picture: 1024) or null.
  struct FarTileOps {
    SLong (*make)(SLong size, ULong format) = nullptr;
    void (*release)(SLong texture) = nullptr;
    UByte* (*lock)(SLong texture) = nullptr;
    void (*unlock)(SLong texture) = nullptr;
    void (*drawQuad)(SLong texture, const float corners[4][3], const float uv[4][2],
                     const float colour[3]) = nullptr;
  };
  static FarTileOps RendererFarTileOps();
  void SetFarTileOps(const FarTileOps& ops) { farOps_ = ops; }
  // The weather's detail values the far grid's width comes from.
  static SLong FarGridWidthFor(SLong waterDetail, SLong horizonDistance);
  // Visibility and pictures of the far grid whose south-west cell is (column, row); nothing
  // while far tiles are being generated.
  static void UpdateFarTiles(SLong originColumn, SLong originRow);
  static void UpdateFarTilesAtViewer();
  // The same for a viewer at world x, z.
  static void UpdateFarTilesAt(SLong x, SLong z);
  static void DrawFarTiles(bool all);
  static void DrawFarTilesView();
  static void MarkFarTilesForReload();
  // Moves the far grid by whole cells with the viewer (dx east, dz north).
  static void ScrollFarGrid(SLong dx, SLong dz);
  static void CloseFarTiles();
  // With SaveFarTiles: a cell's 32 x 32 ARGB picture (rows top first) into the world table.
  static void StoreWorldFarTile(SLong column, SLong row, const ULong* argb);
  // Writes the world table as the far-tile file; false when it cannot be created.
  static bool WriteFarTileFile();
  const FarTileRecord* FarGrid() const { return farGrid_.empty() ? nullptr : farGrid_.data(); }
  SLong FarOriginColumn() const { return farOrigin_[0]; }
  SLong FarOriginRow() const { return farOrigin_[1]; }
  bool FarReloadPending() const { return farReload_ != 0; }
  bool FarTileFileOpen() const { return farTileFP_.IsOpen(); }
  const UByte* WorldFarTile(SLong column, SLong row) const;
  void SetFarColour(UByte r, UByte g, UByte b) {
    farColour_[0] = r;
    farColour_[1] = g;
    farColour_[2] = b;
  }

  // ---- Tile textures (land_textures.cpp) ----
  // Composes grid cell `cell` (row x 17 + column of the texture grid) into the render texture
  // `texture` at a detail level (0 finest); `kind` (2 or 3) is the render-target kind.
  void RenderToSurface(int kind, UWord texture, SLong detail, SLong cell);
  // The composite landscape textures of the session start (the loader screen's first stage).
  void InitTextures(CLib3D* lib);
  // ---- The per-frame pass (landscape_pass.cpp, tile_draw.cpp) ----
  // The detail and effect option bits of the game settings record, the automatic detail
  // level's companions and the target frame rate. Seeded from the game settings at the first
  // pass of a session; the automatic detail ladder changes them frame by frame.
  struct DetailSettings {
    ULong bits = 0;     // bit 1 high-detail visibility, bit 3 automatic detail, 5-8 detail steps
    ULong bits2 = 0;    // bit 16 follows the automatic detail level
    ULong effects = 0;  // bits 5, 6, 7: the screen tints
    UWord rendererStep = 1;
    UWord targetFrameRate = 25;
    SWord textureDetail = 0;  // 3 or more: a second texture stage on near tiles
    bool seeded = false;
  };
  // The coarse height (world units / 4) of a half cell of the world's map grid.
  using CoarseHeight = SLong (*)(SLong column, SLong row);
  // The screen tint of a load factor: red and black levels 0-255.
  struct TintLevels {
    SLong red = 0;
    SLong black = 0;
  };
  static constexpr int kCornerSide = 18;
  static constexpr int kHighCornerSide = 32;
  static constexpr float kTextureBudget = 8.0f;

  DetailSettings& Detail() { return detail_; }
  void SetCoarseHeight(CoarseHeight height) { coarseHeight_ = height; }
  // Moves the near grid, its texture cache entries and the far grid by whole cells.
  void ScrollTileGrid(SLong dx, SLong dz);
  // Visibility and ring distance of every near cell, and the textures within the budget; true
  // when no texture is pending.
  bool UpdateTileTextures(SLong x0, SLong z0);
  // One streaming step, the textures and the visible tiles; true when every tile is current.
  bool TileUpdate();
  // The visible cells' processed tiles into the variant's result table; true when all current.
  bool BuildVisibleTiles(SLong x0, SLong z0, int variant);
  void UpdateCornerMesh(SLong column, SLong row);
  // Draws one processed tile of the near cell (column, row) of the grid.
  void DrawTile(const TileResult& tile, SLong column, SLong row, bool raisedApart,
                bool secondStage);
  void DrawWallQuad(const UByte* tile, size_t size, int a, int b);
  // Every visible near cell's processed tile of the last tile update, drawn with DrawTile, and
  // each drawn tile's test markers (the far-tile view draws them after the far tiles).
  static void DrawVisibleTiles();
  // The ground-type image map of a surface byte for the second texture stage.
  static ImageMap* GroundTypeImage(UByte surface);
  static void DrawItemSprite(const SLong position[3], SLong viewerX, SLong viewerY, SLong viewerZ,
                             int variant);
  static TintLevels LoadFactorTint(float loadFactor);
  static void DrawScreenTint();
  static void AutoDetail();
  static void DetailDown();
  static void DetailUp();
  const TileResult* TileResults(int variant) const { return results_[variant & 1].get(); }
  const UByte* NearVisible() const { return nearVisible_.get(); }
  const UByte* RingMap() const { return ringMap_.get(); }
  const UByte* MapImage() const { return mapImage_.get(); }
  SLong GridOriginColumn() const { return gridOrigin_[0]; }
  SLong GridOriginRow() const { return gridOrigin_[1]; }
  // The cells (row x width + column) composed by the last UpdateTileTextures, in order.
  const std::vector<SLong>& ComposedCells() const { return composed_; }
  // The tint inputs the frame hands over: load factor, wound flag, oil indicator.
  void SetTintInputs(bool aircraft, float loadFactor, bool wounded, bool oil);
  const SLong* TintLevelsNow() const { return tint_; }
  // Rim walls and trees seen by the last DrawTile (tests and the debug line).
  SLong RimTreeEdges() const { return rimTreeEdges_; }

  // Recentres the texture grid on the viewer; true when it is ready to compose from.
  bool UpdateTextureGridAtViewer(SLong x, SLong z);
  // ---- end of the per-frame pass ----

  // Back to the state of static start, the once-per-run scaling included (tests).
  void ResetForTests();

  static landtile::StreamView ViewOf(const ViewPoint* view);

  // ---- Time-of-day lighting and the landscape pass's frame steps (landscape_lighting.cpp) ----
  // One lighting colour: three 16-bit components (0-0xFFFF).
  struct LightColour {
    UWord r = 0, g = 0, b = 0;
  };
  static constexpr int kLightColours = 20;
  using LightingSet = std::array<LightColour, kLightColours>;
  enum LightingSetIndex : int { kNightSet = 0, kDawnSet = 1, kDaySet = 2, kDuskSet = 3 };
  // The slots of a lighting set and of the live table.
  enum LightSlot : int {
    kFogNear = 0,
    kFogMiddle = 1,
    kFogFar = 2,
    kFogGround = 3,
    kSunToward = 4,  // the light colours, each a pair: facing the light, facing away
    kSunAway = 5,
    kAmbientToward = 6,
    kAmbientAway = 7,
    kShadeToward = 8,
    kShadeAway = 9,
    kSkyColour = 10,
    kSpecularToward = 11,  // 11-16: the two interleaved runs (toward, away)
    kSpecularAway = 12,
    kWaterToward = 13,
    kWaterAway = 14,
    kCloudToward = 15,
    kCloudAway = 16,
    kHorizonGlow = 17,
    kSunDisc = 18,
    kOverlay = 19
  };
  // Above this camera height the scene is split after the tiles (1000 ft).
  static constexpr SLong kSceneSplitHeight = 30480;
  // Above this camera height the tile objects are switched off (10000 ft).
  static constexpr SLong kTileObjectsHeight = 304800;
  // The ground-object texture frames and the ramp image.
  static constexpr SLong kTreeRingTexture = 38448;
  static constexpr SLong kColourRampTexture = 38438;
  static constexpr int kTileObjectRows = 9;

  // The four built-in sets: night, dawn, day and dusk.
  static const std::array<LightingSet, 4>& LightingSets();
  // Blends the sets for the time of day (seconds); 1 dark, 0 light. View mode 11 changes
  // nothing and answers 0.
  SLong BlendLighting(SLong seconds);
  const LightingSet& LightingTable() const { return lighting_; }
  bool SunUp() const { return sunUp_; }
  bool Bright() const { return bright_; }
  // The live table's colour as 0xRRGGBB.
  ULong LightingRgb(int slot) const;
  // The colour ramp (8 rows of 256 entries of 3 bytes) from the top-left corner of the ramp
  // image; false, the ramp untouched, for an image under 256 x 8 or of a form it cannot read.
  static bool ColourRampFrom(const ImageMap& map, UByte* ramp);
  // The landscape pass of a frame (on the given library, or the frame's).
  static void DrawLandscape(CLib3D* lib);
  static void DetailKeys();
  static void SetViewLight(UWord heading, UWord pitch, SLong flag);
  static void DrawTreeRings();
  // Tile objects off (every row cleared) or the high-detail rows back.
  void SwitchTileObjects(bool on);
  bool TileObjectsOn() const { return tileObjectsOn_; }
  const std::array<UByte, kTileObjectRows>& TileObjectRows() const { return tileObjectRows_; }
  // The ground-object texture number of this frame.
  SLong TreeRingTexture() const { return treeRingTexture_; }
  // The landscape detail flags (bit 4: ground marks drawn).
  ULong& DetailFlags() { return detailFlags_; }
  static constexpr ULong kDefaultDetailFlags = 0x1F6;
  // The frame's counters of the debug line: tiles and generated ground objects.
  SLong& TileCount() { return tileCount_; }
  SLong& AutoGenObjects() { return autoGenCount_; }
  // The sunrise and sunset the blend uses (seconds of the day): the campaign's, or a summer day
  // when it gives none.
  static void SunTimes(SLong& sunrise, SLong& sunset);

  // ---- Ground marks (landscape_marks.cpp) ----
  // The replay file's raw record interface the mark table is written to and read from.
  class MarkStream {
   public:
    virtual ~MarkStream() = default;
    virtual bool Write(const void* data, size_t size) = 0;
    virtual bool Read(void* data, size_t size) = 0;
  };
  // A mark record in memory (tests, the fuzz target, a replay held in memory).
  class MarkBuffer : public MarkStream {
   public:
    bool Write(const void* data, size_t size) override;
    bool Read(void* data, size_t size) override;
    std::vector<UByte> bytes;
    size_t cursor = 0;
  };
  static constexpr int kMarkSlots = 48;
  static constexpr ShapeNum kMarkShape = 181;
  static constexpr ULong kMarksDetailBit = 1u << 4;
  // A mark of an intensity at the point; the intensity becomes the mark's.
  static void AddMarkPoint(const Coords3D& point, SLong& intensity);
  static bool SaveMarks(MarkStream& file);
  // Reads the marks; unless skip, they replace the slots they name. False on a short read, a
  // count above 48 or a slot outside 0-47.
  static bool LoadMarks(MarkStream& file, bool skip);
  static void ClearMarks();

  // ---- Forest rim trees (rim_trees.cpp) ----
  // Trees along one forest-rim edge of direction (dx, dz) from the rim point (x, z); the trees
  // placed.
  SLong PlaceRimTrees(float dx, float dz, float x, float z);
  SLong TreeCounter() const { return treeCounter_; }
  // Where the trees go: object adds, or a test's recorder.
  using TreePlacer = void (*)(ULong x, ULong z, ULong shape, const char* comment);
  void SetTreePlacer(TreePlacer placer) { treePlacer_ = placer; }
  const char* TreeCounterText() const { return treeText_; }

 private:
  void FreeSession();
  void FreeTileGrid();
  void MarkAllDirty();

  SLong gridWidth_ = kGridWidth;
  float gridCentre_ = 8.0f;
  float gridExtent_ = 17.0f * 131072.0f;
  float gridHalfExtent_ = 17.0f * 65536.0f;
  float textureBudget_ = 8.0f;
  std::unique_ptr<TileRecord[]> tileGrid_;
  std::unique_ptr<TileRecord[]> tileBuffer_;
  TileRecord* roundRobin_ = nullptr;
  SLong* rezTable_ = nullptr;
  const UByte* detailRow_ = nullptr;
  UByte autoDetail_ = 0;
  std::unique_ptr<TexCacheEntry[]> texCache_;
  std::unique_ptr<UByte[]> nearVisible_;
  std::unique_ptr<UByte[]> ringMap_;
  std::unique_ptr<TileResult[]> results_[2];
  std::unique_ptr<UByte[]> mapImage_;
  std::array<SLong, 8> originMarkers_{};
  SLong textureSize_ = 2048;

  SLong farWidth_ = 17;
  float farCentre_ = 8.0f;
  SLong saveFarTiles_ = 0;

  // ---- Far tiles ----
  void ReleaseFarTextures();
  void ReadFarTile(FarTileRecord& record, SLong column, SLong row);
  bool farWidthSet_ = false;
  float farExtent_ = 17.0f * 131072.0f;
  float farHalfExtent_ = 17.0f * 65536.0f;
  std::vector<FarTileRecord> farGrid_;
  std::vector<FarTileRecord> farRow_;
  SLong farReload_ = 0;
  SLong farOrigin_[2] = {kNoRecentre, kNoRecentre};
  platform::os::File farTileFP_;
  FarTileOps farOps_ = RendererFarTileOps();
  std::vector<UByte> worldFarTiles_;  // kWorldCells squared pictures while generating
  UByte farColour_[3] = {255, 255, 255};

  CLib3D* lib_ = nullptr;
  ViewPoint* view_ = nullptr;
  SLong viewer_[3] = {};
  SLong horizon_ = 0;
  bool horizonSet_ = false;
  UWord viewHeading_ = 0;
  bool mapFlag_ = false;
  SLong lastRecentre_[2] = {kNoRecentre, kNoRecentre};
  bool textureGridChanged_ = false;
  bool running3D_ = false;
  SLong wallHeight_ = 1500;
  SLong tint_[3] = {};
  float tintColour_[3] = {};

  landtile::SurfaceTypeTable surfaces_;
  landtile::SurfacePairList pairs_;

  std::unique_ptr<landtile::TileManager> tileManager_;
  std::unique_ptr<landtile::TileFileSource> (*sourceFactory_)() = nullptr;
  TextureMaker makeTexture_ = nullptr;
  TextureReleaser releaseTexture_ = nullptr;

  // ---- Time-of-day lighting, tree rings, rim trees ----
  LightingSet lighting_ = LightingSets()[kDaySet];
  bool sunUp_ = true;
  bool bright_ = true;
  bool tileObjectsOn_ = true;
  std::array<UByte, kTileObjectRows> tileObjectRows_{1, 1, 1, 1, 1, 1, 1, 1, 1};
  SLong treeRingClock_ = 0;
  SLong treeRingTexture_ = kTreeRingTexture;
  ULong detailFlags_ = kDefaultDetailFlags;
  SLong tileCount_ = 0;
  SLong autoGenCount_ = 0;
  TreePlacer treePlacer_ = nullptr;
  // Back to the state of static start (ResetForTests).
  void ResetFrameSteps();
  static void ResetMarkRecords();
  float lightDirection_[2] = {0.0f, 1.0f};
  SLong treeCounter_ = 0;
  char treeText_[24] = {};
  // ---- The per-frame pass ----
  void ComposeCell(TileRecord& t, SLong cell, SLong x0, SLong z0, float& sum);
  void CornerClipCodes();
  void StandardVisibility();
  void HighDetailVisibility(SLong column, SLong row);
  void FillHighCorners(SLong column, SLong row);
  DetailSettings detail_;
  CoarseHeight coarseHeight_ = nullptr;
  SLong gridOrigin_[2] = {kNoRecentre, kNoRecentre};
  SLong mapCentre_[2] = {kNoRecentre, kNoRecentre};
  std::vector<float> corners_;      // the standard mesh: 18 x 18 points
  std::vector<float> highCorners_;  // the high-detail mesh: 32 x 32 points
  std::vector<SLong> cornerCodes_;
  std::vector<SLong> composed_;
  SLong lastVisibility_[2] = {kNoRecentre, kNoRecentre};
  SLong rimTreeEdges_ = 0;
  std::set<SLong> rimTreesPlaced_;  // world cells (column + row x 1024) given trees this session
  std::array<SLong, 20> frameSamples_{};
  SLong frameSum_ = 0;
  int frameSlot_ = 0;
  ULong autoCalls_ = 0;
  bool samplesSeeded_ = false;
  bool tintAircraft_ = false;
  float loadFactor_ = 1.0f;
  bool wounded_ = false;
  bool oil_ = false;
  SLong oilLevel_ = 0;
};

extern LandScape Land_Scape;

// The resolution tables by ring distance as the program starts (texels per cell side).
const std::array<SLong, LandScape::kRings>& StandardResolutions();
const std::array<SLong, LandScape::kRings>& HighResolutions();
// The mesh detail by automatic detail level and ring distance.
const std::array<std::array<UByte, LandScape::kDetailRings>, LandScape::kDetailRows>& MeshDetail();
