#pragma once
// The landscape's start-up entries of the world's LandscapeHooks: Init, the 3D-running flag,
// NewInitTileManager, RefreshLandscape and RecentreTiles, all on Land_Scape, the tile objects'
// ground shapes and models, and the weather's device objects, sun and line of sight. The ground
// queries fill their own entries (ground_query.h).

struct LandscapeHooks;

namespace landscape_startup {

void Install(LandscapeHooks& hooks);

}  // namespace landscape_startup
