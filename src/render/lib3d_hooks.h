#pragma once
// What the 3D library hands on to the code that draws static geometry, models and formula
// skins (OneMultiSkin). Those renderers install their operations here; every default does
// nothing, so the library runs alone in tests and before they exist. The state the library
// keeps for them (the static object's shape value and draw count, the cull and model switches,
// the formula skins' context) lives here too, for them to read.
//
// Draw thread only, like the library.

#include "core/types.h"

class Lib3D;
class OneMultiSkin;

struct Lib3DHooks {
  // The model drawer's shape drawer, with the library and the caller's five words.
  UByte (*drawStaticShape)(Lib3D& lib, SLong shape, SLong subMesh, SLong firstIndex,
                           void* modelRecord, SLong gunsightMode) =
      [](Lib3D&, SLong, SLong, SLong, void*, SLong) -> UByte { return 0; };
  // The model drawer's sub-mesh count of a shape and a sub-mesh's GoOn flag.
  SLong (*subMeshCount)(SLong shape, const void* modelRecord) = [](SLong, const void*) -> SLong {
    return 0;
  };
  bool (*subMeshGoOn)(SLong shape, SLong subMesh,
                      const void* modelRecord) = [](SLong, SLong, const void*) { return false; };
  // The static renderer's test view: its free-look viewer matrix for a value.
  SLong (*staticTest)(SLong value) = [](SLong) -> SLong { return 0; };
  // The static renderer's object drawer (after the library set the shape value).
  void (*drawStaticObject)(const void* block, void* record) = [](const void*, void*) {};
  // The static renderer's tuning keys.
  void (*staticKey)(SLong key) = [](SLong) {};
  // A formula skin chooses its sub-skin for this draw and makes it active; the result is the
  // chosen sub-skin's index. (Its texture handle comes from MultiSkinHooks::currentTexture.)
  SLong (*selectSubSkin)(OneMultiSkin* skin) = [](OneMultiSkin*) -> SLong { return 0; };
};

void SetLib3DHooks(const Lib3DHooks& hooks);
const Lib3DHooks& GetLib3DHooks();

namespace lib3d {

// The values the library keeps for the static and model renderers.
struct ForwardState {
  // DrawStaticObject's shape value; -1 once EndStaticObject closed the object.
  float staticShapeValue = -1.0f;
  // Static draws since the last DrawStaticObject.
  SLong staticDrawCount = 0;
  // Set by the static renderer while an object is open; EndStaticObject clears it.
  bool staticObjectOpen = false;
  // After a shape the model renderer culls counter-clockwise while this is set.
  SLong staticCullClockwise = 0;
  // The length of the static-object block the next DrawStaticObject hands on (the caller sets
  // it before each call; the static renderer reads nothing past it and clears it).
  SLong staticBlockSize = 0;
  // The model drawer's effect switch and clock-animation flag.
  SLong modelEffects = 0;
  SLong clockAnimation = 0;
  // The formula skins' context: animation data, its size and the shape.
  const void* skinAnimData = nullptr;
  SLong skinAnimSize = 0;
  SLong skinShape = 0;
};
extern ForwardState g_forward;

// The default hooks and a fresh ForwardState (tests).
void ResetHooksForTests();

}  // namespace lib3d
