/*
 * Sets up, recentres and tears down the landscape of a session, held in the one Land_Scape object.
 * Init settles the texture size and resolution table and makes the buffers and tile manager;
 * NewInitTileManager then builds the grid of cells from them, each with its render texture. When
 * the view has moved far enough, the tile manager and texture grid are rebuilt around it, and
 * dirty marks and textureGridChanged_ leave the composing to later passes. The static functions
 * near the end act on Land_Scape for callers that hold no object.
 */
#include "landscape/landscape.h"

#include <cmath>
#include <cstdio>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/land_texture_grid.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape_frame.h"
#include "platform/os/clock.h"
#include "render/lib3d.h"
#include "sim/host/view_3d.h"

LandScape Land_Scape;

namespace {

constexpr const char* kLandSource = "landscape.cpp";
constexpr SLong kLandFixedHorizon = 2000000;  // before the first session's set-up
constexpr SLong kLandSessionHorizon = 1000000;
constexpr SLong kLandCell = 0x20000;

constexpr std::array<SLong, LandScape::kRings> kLandStandardRez = {
    512, 256, 128, 128, 128, 64, 64, 64, 64, 64, 32, 32, 32, 32, 32};
constexpr std::array<SLong, LandScape::kRings> kLandHighRez = {1024, 512, 256, 128, 128, 64, 64, 64,
                                                               64,   64,  32,  32,  32,  32, 32};

// The working tables: scaled to the texture size once per program run.
std::array<SLong, LandScape::kRings> landStandardRez = kLandStandardRez;
std::array<SLong, LandScape::kRings> landHighRez = kLandHighRez;
bool landScaleOnce = true;

// NewInitTileManager picks the row by autoDetail_. Along a row the values never fall as the ring
// number grows.
constexpr std::array<std::array<UByte, LandScape::kDetailRings>, LandScape::kDetailRows>
    kLandMeshDetail = {{{1, 2, 3, 4, 6, 7, 7, 7, 7},
                        {0, 1, 2, 3, 4, 6, 7, 7, 7},
                        {0, 0, 1, 2, 3, 4, 6, 7, 7},
                        {0, 0, 1, 1, 2, 3, 4, 5, 6},
                        {0, 0, 0, 1, 1, 2, 3, 4, 4}}};

void LandTrace(const char* text, int line) {
  DebugLog::Write(text, kLandSource, line);
}

template <typename... Args>
void LandTracef(int line, const char* format, Args... args) {
  // Longer messages are cut to 159 characters.
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  DebugLog::Write(text, kLandSource, line);
}

}  // namespace

// Gives the unscaled constants, not the working tables that Init multiplies.
const std::array<SLong, LandScape::kRings>& StandardResolutions() {
  return kLandStandardRez;
}
const std::array<SLong, LandScape::kRings>& HighResolutions() {
  return kLandHighRez;
}
const std::array<std::array<UByte, LandScape::kDetailRings>, LandScape::kDetailRows>& MeshDetail() {
  return kLandMeshDetail;
}

// pairs_ is built from surfaces_. Members are initialised in the order the class declares them, so
// surfaces_ must stay declared first.
LandScape::LandScape()
    : surfaces_(landtile::BuiltinSurfaceTypeTable()),
      pairs_(landtile::BuildSurfacePairs(surfaces_)) {
  originMarkers_.fill(-1);
}

LandScape::~LandScape() = default;

void LandScape::Init(CLib3D* lib) {
  LandTrace("Entered LandScape::Init", __LINE__);
  const bool hires = TLX_Values.USE_HIRES_LANDSCAPE_TILES;
  // Points into the working tables, so the scaling below shows through this pointer.
  rezTable_ = hires ? landHighRez.data() : landStandardRez.data();

  SLong size = TLX_Values.LANDSCAPE_TEXTURE_SIZE;
  if (size != 512 && size != 1024 && size != 2048 && size != 4096) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "LANDSCAPE_TEXTURE_SIZE was %ld. LANDSCAPE_TEXTURE_SIZE set to 2048\n",
                  static_cast<long>(size));
    DebugOutputPhrase(175, text);
    size = 2048;
  }
  // The high table is based on 1024, so a size of 512 would make the factor below 0 and wipe out
  // the resolutions.
  if (size == 512 && hires) {
    DebugOutputPhrase(175,
                      "LANDSCAPE_TEXTURE_SIZE was 512. LANDSCAPE_TEXTURE_SIZE set to 1024 since "
                      "HiresLandscapeTiles was on");
    size = 1024;
  }
  textureSize_ = size;
  if (landScaleOnce) {
    // A second session keeps the table as the first one left it.
    landScaleOnce = false;
    // Size 2048 gives factor 4 on the standard table, taking ring 0 from 512 to 2048 and the
    // outermost from 32 to 128. On the high table the factor is 2. Only the table in use is
    // scaled.
    const SLong factor = size / (hires ? 1024 : 512);
    for (int i = 0; i < kRings; ++i) rezTable_[i] *= factor;
  }
  LandTracef(__LINE__, "pLandTexRezTable = %lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(rezTable_)));

  tileGrid_.reset();
  tileBuffer_.reset();
  roundRobin_ = nullptr;
  lastRecentre_[0] = lastRecentre_[1] = kNoRecentre;
  lib_ = lib;
  // The near cells' textures are the renderer's render targets, unless a test set its own.
  if (makeTexture_ == nullptr) {
    SetTextureMaker(&land_textures::MakeRenderTexture, &land_textures::ReleaseRenderTexture);
  }
  LandTextureTable::Instance().SetLib(lib);
  const size_t cells = static_cast<size_t>(gridWidth_ * gridWidth_);
  // The buffers are made once and reused by a later Init; the cache entries are set back to empty
  // either way.
  if (!nearVisible_) nearVisible_ = std::make_unique<UByte[]>(cells);
  if (!ringMap_) ringMap_ = std::make_unique<UByte[]>(kRingMapWidth * kRingMapWidth);
  for (auto& r : results_)
    if (!r) r = std::make_unique<TileResult[]>(cells);
  if (!texCache_) texCache_ = std::make_unique<TexCacheEntry[]>(cells);
  for (size_t i = 0; i < cells; ++i) texCache_[i] = TexCacheEntry{};

  for (int i = 0; i < 3; ++i) {
    tint_[i] = 0;
    tintColour_[i] = 0.0f;
  }
  ApplyHorizonDistance();
  originMarkers_.fill(-1);
  if (!mapImage_) mapImage_ = std::make_unique<UByte[]>(kMapImageSide * kMapImageSide);

  // The ground queries read their cells through the tile manager, with or without a view: a
  // run with no frame (the simulation alone, a replay) feels the ground too. Made afresh, so
  // that it reads the session's tile files; the frame's session start recentres it on the view.
  tileManager_.reset();
  tileManager_ =
      std::make_unique<landtile::TileManager>(sourceFactory_ ? sourceFactory_() : nullptr);
}

// Needs the table and texture maker from Init. Builds the cells, gives each a texture sized by its
// distance from the centre, and strings them together for later updates.
void LandScape::NewInitTileManager() {
  LandTrace("Entered LandScape::NewInitTileManager", __LINE__);
  LandTracef(__LINE__, "TILE_GRID_WIDTH = %ld", static_cast<long>(gridWidth_));
  // An autoDetail_ beyond the table uses its last row.
  detailRow_ = kLandMeshDetail[std::min<UByte>(autoDetail_, kDetailRows - 1)].data();
  const size_t cells = static_cast<size_t>(gridWidth_ * gridWidth_);
  if (!tileGrid_) {
    tileGrid_ = std::make_unique<TileRecord[]>(cells);
  } else {
    // The old textures go first, because the loop below overwrites the records that hold their
    // handles.
    FreeTileGrid();
  }
  if (!tileBuffer_) tileBuffer_ = std::make_unique<TileRecord[]>(static_cast<size_t>(gridWidth_));
  LandTracef(__LINE__, "pTileGrid = %lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(tileGrid_.get())));
  LandTracef(__LINE__, "pTileBuffer = %lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(tileBuffer_.get())));
  roundRobin_ = nullptr;
  // A new grid starts away from any origin: the next pass composes every cell.
  gridOrigin_[0] = gridOrigin_[1] = kNoRecentre;
  rimTreesPlaced_.clear();
  const SLong centre = static_cast<SLong>(gridCentre_);
  for (SLong i = 0; i < gridWidth_; ++i)
    for (SLong j = 0; j < gridWidth_; ++j) {
      TileRecord& t = tileGrid_[static_cast<size_t>(j + i * gridWidth_)];
      t = TileRecord{};
      t.index = j + i * gridWidth_;
      const double d =
          std::sqrt(static_cast<double>((j - centre) * (j - centre) + (i - centre) * (i - centre)));
      // Distance in cells from the centre, rounded to the nearest whole: offsets (1, 1) give 1.41
      // and ring 1, (2, 2) give 2.83 and ring 3.
      t.ringDistance = static_cast<SLong>(std::floor(d + 0.5));
      t.detail = 0;
      // Cells further out than the table reaches use its last entry.
      const SLong ring = std::min<SLong>(t.ringDistance, kRings - 1);
      const SLong rez =
          saveFarTiles_ != 0 ? kSaveFarTilesRez : (rezTable_ ? rezTable_[ring] : kSaveFarTilesRez);
      t.currentRez = t.wantedRez = rez;
      t.texture = makeTexture_ ? makeTexture_(lib_, rez, kArgbFormat) : kNoTexture;
      t.dirty = 1;
      // Each cell goes in at the head, so the list starts with the last cell and ends at cell 0.
      // It points into tileGrid_, so roundRobin_ has to be cleared whenever the grid goes.
      t.next = roundRobin_;
      roundRobin_ = &t;
    }
  NewInitFarTileManager();
}

// Releases the textures but keeps the array. Each handle is then set to kNoTexture, so a second
// call releases nothing twice.
void LandScape::FreeTileGrid() {
  if (!tileGrid_) return;
  for (SLong i = 0; i < gridWidth_ * gridWidth_; ++i) {
    TileRecord& t = tileGrid_[static_cast<size_t>(i)];
    if (t.texture != kNoTexture && releaseTexture_) releaseTexture_(lib_, t.texture);
    t.texture = kNoTexture;
  }
}

landtile::StreamView LandScape::ViewOf(const ViewPoint* view) {
  landtile::StreamView s;
  // Without a view the caller gets a default stream view.
  if (view == nullptr) return s;
  s.x = view->viewer.World.X;
  s.z = view->viewer.World.Z;
  s.heading = static_cast<UWord>(view->viewer.hdg);
  s.accelerated = View3d::IsAccelerated(view->owner);
  s.mapMode = (view->mapFlags & 1) != 0;
  return s;
}

void LandScape::ResetTileManager(ViewPoint* view) {
  // A null view keeps the one set before, which may itself be null.
  if (view != nullptr) view_ = view;
  if (!tileManager_)
    tileManager_ =
        std::make_unique<landtile::TileManager>(sourceFactory_ ? sourceFactory_() : nullptr);
  tileManager_->Reset(ViewOf(view_));
  if (view_ != nullptr) {
    // Notes the cell the tiles are now centred on; a cell is 1 << 17 units wide. RecentreTiles
    // measures the next move from here.
    lastRecentre_[0] = view_->viewer.World.X >> 17;
    lastRecentre_[1] = view_->viewer.World.Z >> 17;
  }
}

void LandScape::MarkAllDirty() {
  if (!tileGrid_) return;
  for (SLong i = 0; i < gridWidth_ * gridWidth_; ++i) tileGrid_[static_cast<size_t>(i)].dirty = 1;
}

void LandScape::RecentreTiles(bool force) {
  if (view_ == nullptr) return;
  const SLong col = view_->viewer.World.X >> 17;
  const SLong row = view_->viewer.World.Z >> 17;
  // A move of one cell on either axis is let pass. From column 10, column 11 does nothing and
  // column 12 recentres, which stops a view on a cell border from rebuilding again and again.
  if (!force && std::abs(col - lastRecentre_[0]) <= 1 && std::abs(row - lastRecentre_[1]) <= 1)
    return;
  ResetTileManager(view_);
  // The texture grid takes the new manager's tiles.
  LandTextureGrid::Rebuild(view_->viewer.World.X, view_->viewer.World.Z,
                           lib_ != nullptr ? lib_ : LandTextureGrid::Lib());
  // The texture grid is recentred by its own pass; every cell's texture is composed again and
  // the far tiles reloaded.
  MarkAllDirty();
  textureGridChanged_ = true;
}

void LandScape::RefreshLandscape() {
  // Everything is built again: a slow frame follows, and the log says why.
  if (TLX_Values.DebugOutput != 0) {
    DebugOutputPhrase(DebugPhrase::kFreeText,
                      "**** LandScape::RefreshLandscape() called! ****\nIf this frame is *REALLY* "
                      "slow, then this is the reason!!!!! \n");
  }
  platform::os::Clock& clock = platform::os::SystemClock();
  const uint32_t start = clock.NowMs();
  // The cached textures are released through the same releaser that matches their maker, and the
  // entries emptied so they are not released twice.
  if (texCache_) {
    for (SLong i = 0; i < gridWidth_ * gridWidth_; ++i) {
      TexCacheEntry& e = texCache_[static_cast<size_t>(i)];
      if (e.texture != kNoTexture && releaseTexture_) releaseTexture_(lib_, e.texture);
      e = TexCacheEntry{};
    }
  }
  const uint32_t released = clock.NowMs();
  ResetTileManager(view_);
  if (view_ != nullptr) {
    LandTextureGrid::Rebuild(view_->viewer.World.X, view_->viewer.World.Z,
                             lib_ != nullptr ? lib_ : LandTextureGrid::Lib());
  }
  const uint32_t reset = clock.NowMs();
  // The texture grid recentres in its own pass, on the raised flag.
  textureGridChanged_ = true;
  const uint32_t end = clock.NowMs();
  if (DebugBitSet(DebugBit::kTimings)) {
    // Reports the whole time, then its parts: releasing the textures, resetting the tiles, and the
    // rest.
    DebugOutputPhrase(83, static_cast<long>(end - start), static_cast<long>(released - start),
                      static_cast<long>(reset - released), static_cast<long>(end - reset), 0L);
  }
}

void LandScape::SetViewer() {
  // Done first because horizon_ is the far plane below, and it has to be up to date even when
  // there is no library or view.
  ApplyHorizonDistance();
  if (lib_ == nullptr || view_ == nullptr) return;
  const UWord fov = view_->current != nullptr ? view_->current->fieldOfView : 0;
  const float nearZ = 10.0f;
  const float farZ = static_cast<float>(horizon_);
  lib_->SetViewer(&fov, &nearZ, &farZ, 0);
}

void LandScape::SetTileSourceFactory(std::unique_ptr<landtile::TileFileSource> (*factory)()) {
  sourceFactory_ = factory;
}

// Set both together, since the releaser is given the handles the maker returned. Init puts in the
// renderer's pair only when no maker is set.
void LandScape::SetTextureMaker(TextureMaker make, TextureReleaser release) {
  makeTexture_ = make;
  releaseTexture_ = release;
}

void LandScape::FreeSession() {
  // Must run before the grid is dropped, because the texture handles are kept in its records. The
  // tile manager is left alone here and goes through DeleteTileManager.
  FreeTileGrid();
  tileGrid_.reset();
  tileBuffer_.reset();
  roundRobin_ = nullptr;
  nearVisible_.reset();
  ringMap_.reset();
  results_[0].reset();
  results_[1].reset();
  texCache_.reset();
  mapImage_.reset();
  ReleaseFarTextures();
  farGrid_.clear();
  farRow_.clear();
  farOrigin_[0] = farOrigin_[1] = kNoRecentre;
}

void LandScape::ResetForTests() {
  tileManager_.reset();
  // Runs while lib_ and releaseTexture_ are still set; cleared earlier, the grid's textures would
  // not be released.
  FreeSession();
  landStandardRez = kLandStandardRez;
  landHighRez = kLandHighRez;
  // Goes with the restored tables above: the next Init scales them once more from their starting
  // values.
  landScaleOnce = true;
  rezTable_ = nullptr;
  detailRow_ = nullptr;
  autoDetail_ = 0;
  textureSize_ = 2048;
  farWidth_ = 17;
  farCentre_ = 8.0f;
  saveFarTiles_ = 0;
  farWidthSet_ = false;
  farExtent_ = 17.0f * 131072.0f;
  farHalfExtent_ = 17.0f * 65536.0f;
  farReload_ = 0;
  farTileFP_.Close();
  farOps_ = RendererFarTileOps();
  worldFarTiles_.clear();
  worldFarTiles_.shrink_to_fit();
  farColour_[0] = farColour_[1] = farColour_[2] = 255;
  lib_ = nullptr;
  view_ = nullptr;
  horizon_ = 0;
  horizonSet_ = false;
  lastRecentre_[0] = lastRecentre_[1] = kNoRecentre;
  textureGridChanged_ = false;
  running3D_ = false;
  originMarkers_.fill(-1);
  sourceFactory_ = nullptr;
  makeTexture_ = nullptr;
  releaseTexture_ = nullptr;
  ResetFrameSteps();
  detail_ = DetailSettings{};
  coarseHeight_ = nullptr;
  gridOrigin_[0] = gridOrigin_[1] = kNoRecentre;
  mapCentre_[0] = mapCentre_[1] = kNoRecentre;
  corners_.clear();
  highCorners_.clear();
  rimTreesPlaced_.clear();
  frameSamples_.fill(0);
  frameSum_ = 0;
  frameSlot_ = 0;
  autoCalls_ = 0;
  samplesSeeded_ = false;
  tintAircraft_ = wounded_ = oil_ = false;
  loadFactor_ = 1.0f;
  oilLevel_ = 0;
}

// ---- The frame drawer's services ----

void LandScape::ApplyHorizonDistance() {
  LandScape& l = Land_Scape;
  // With farCentre_ at 8 the horizon is 8 cells of 131072 units, or 1048576.
  l.horizon_ = static_cast<SLong>(l.farCentre_ * 131072.0f);
  l.horizonSet_ = true;
  if (l.lib_ != nullptr) {
    const float start = WeatherClass::DepthStart();
    const float end = WeatherClass::DepthEnd();
    // The depth scales come from the weather and are passed on only when a library is set.
    l.lib_->SetDepthScales(&start, &end);
  }
}

void LandScape::StartSessionView() {
  LandScape& l = Land_Scape;
  l.horizon_ = kLandSessionHorizon;
  ApplyHorizonDistance();
}

void LandScape::FreeSessionBuffers() {
  Land_Scape.FreeSession();
  // The no-load flag of the ground queries.
  Draw_3d.drawing = false;
}

bool LandScape::RecentrePending() {
  return false;
}

// Forces the recentring, even when the view is still in the same cell.
void LandScape::RecentreTiles() {
  Land_Scape.RecentreTiles(true);
}

// Until ApplyHorizonDistance has run once, the fixed distance is returned and horizon_ is ignored.
SLong LandScape::HorizonDistance() {
  return Land_Scape.horizonSet_ ? Land_Scape.horizon_ : kLandFixedHorizon;
}

bool LandScape::HasTileManager() {
  return Land_Scape.tileManager_ != nullptr;
}

void LandScape::ReleaseLandTextures() {
  // Only the textures go here; the grid's records stay until FreeSession.
  Land_Scape.FreeTileGrid();
  CloseFarTiles();
}

void LandScape::DeleteTileManager() {
  // ResetTileManager makes a new manager if it is called after this.
  Land_Scape.tileManager_.reset();
}
