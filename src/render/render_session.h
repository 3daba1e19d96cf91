#pragma once
// Steps of the rendering library around a 3D session: the geometry caches when a view becomes
// interactive, and the texture bookkeeping dropped when a lost device is reset (the formula
// skins' parsers go with FreeMultiSkins, render/multi_skin.h).

class CLib3D;

// The static geometry for a flight view: the library's static hooks installed, every model
// forgotten and the 3D engine's deferred shapes loaded.
void WKInitGeometry(CLib3D* lib);
// The extra geometry set-up that cards with set-up word 1 or 3 need: the chain buffers when
// the device has none.
void InitExtraGeometry(CLib3D* lib);
// Forgets every texture's device information (the texture-info table's entries; those with a
// formula skin are kept, their textures forgotten).
void ResetTextureInfoTable();
