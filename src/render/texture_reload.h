#pragma once
// Reloading the textures and effect files that changed on disk while the program runs (with
// SKINNERS_MODE or AUTO_TEXTURE_CHANGE set). The UI thread (on a change of the main window's
// activation) and the move cycle (on PAUSEKEY while paused) only request a reload; the draw
// thread runs it between frames, where it may release and make device textures.
//
// The texture-busy word guards the device textures that the reload replaces against the
// renderer's own texture work: whoever works on them takes the word (an atomic exchange), waiting
// in 100 ms sleeps while another holds it, and clears it after.

#include <atomic>
#include <string>

#include "core/types.h"

// Asks the draw thread for a reload (when SKINNERS_MODE or AUTO_TEXTURE_CHANGE is set); the
// LandscapeHooks' reloadChangedTextures.
void RequestTextureReload();
// Whether a reload waits for the draw thread.
bool TextureReloadPending();
// On the draw thread, between frames: runs ReloadChangedTextures when one was requested.
void RunPendingTextureReload();
// The reload itself (draw thread): checks the files, drops the file manager's cached blocks and
// reloads each queued texture or effect, then empties the queue.
void ReloadChangedTextures();

// The texture-busy word.
extern std::atomic<int> TextureBusy;
// Waits (100 ms sleeps on the master clock) until the word is free and takes it.
void AcquireTextureBusy();
void ReleaseTextureBusy();

// The texture file name, with extension, of a texture number: the file manager's name of its
// file with the extension replaced by the first candidate that exists (".fx" first with
// MULTI_SKIN_MODE ENABLE or FX_FILES_ONLY, last otherwise); the last candidate when none
// exists; a name without '.' unchanged.
std::string ResolveTextureFileName(int textureNumber);

// The effects code's reload of one effect file for a texture number (its LoadEffect on the
// renderer's device into the texture-info entry). Until the effects code installs it, a reload
// of an effect file is reported to the debug output and the old effect kept. True when loaded.
using EffectReloader = bool (*)(int textureNumber, const std::string& path);
void SetEffectReloader(EffectReloader reloader);

// No request, the busy word free, the default effect reloader (tests).
void ResetTextureReloadForTests();
