/*
 * Gives fixed answers in place of a real 3D library, so code that calls CLib3D can run without a
 * device. Most operations are inline and return 0, false or null without looking at their
 * arguments; the rest, defined out of line, keep the reference count, describe the single driver
 * and mode, and count swaps. The state added here is two atomic counters, so no value given to a
 * setter is kept for a later getter. Most output parameters stay as they were, so a caller must
 * give them a value beforehand.
 */
#pragma once
// The null 3D library: every set-up succeeds, one window-sized mode is listed and nothing is
// drawn (no polygon is opened, no texture made). It counts its presents so that a headless
// session can be watched. Tests derive from it to record the operations they care about.
//
// A NullLib3D starts with one reference (the creator's); its last Release deletes it.

#include <atomic>

#include "render/lib3d.h"

class NullLib3D : public CLib3D {
 public:
  // GetModeList and GetScreenSize both report the width and height from here, so a change keeps
  // the listed mode and the screen size in step.
  static constexpr SLong kModeWidth = 1024;
  static constexpr SLong kModeHeight = 768;
  static constexpr SLong kModeDepth = 32;
  static constexpr SLong kModeRefresh = 60;

  NullLib3D() = default;
  // The last Release runs delete on this, so an instance handed out by reference count must come
  // from new. The destructor is virtual, so members of a derived class are destroyed as well.
  ~NullLib3D() override = default;

  // A match hands out this same object with one more reference, which the caller must give back
  // through Release; another id, or a null one, gives a null pointer and kNoInterface.
  SLong QueryInterface(const Lib3DInterfaceId* id, void** out) override;
  ULong AddRef() override;
  ULong Release() override;
  // Neither argument is looked at, so both may be null and the call may be repeated.
  SLong Initialise(void*, const ULong*) override { return 0; }
  SLong GetDriverList(DriverList* list) override;
  SLong GetModeList(const SLong* driver, ModeList* list) override;
  SLong GetDefaultDriverAndMode(SLong* driver, SLong* mode) override;
  // Selecting stores nothing: the pair is checked, and the window and the windowed flag are
  // ignored.
  SLong SetDriverAndMode(const SLong* driver, const SLong* mode, void* const* window,
                         SLong windowed) override;
  SLong RestoreDisplayMode() override { return 0; }
  // The requested size is not kept; GetScreenSize goes on reporting 1024 by 768.
  SLong SetDisplayMode(SLong, SLong, SLong, SLong) override { return 0; }
  SLong ScreenSwap() override;
  SLong SetPalettes(const UByte*) override { return 0; }
  // Null whatever was given to SetPalettes, since no palette is kept.
  const UByte* GetPalettes() override { return nullptr; }
  SLong GetScreenSize(ScreenSize* size) override;
  UByte DrawStaticShape(SLong, SLong, SLong, void*, SLong) override { return 0; }
  SLong StaticTest(SLong) override { return 0; }
  // Scene calls need no pairing or order here, because no open scene is remembered.
  SLong BeginScene(RenderTarget) override { return 0; }
  SLong Reserved1() override { return 0; }
  SLong EndScene() override { return 0; }
  SLong ClearScreen() override { return 0; }
  void ResetTargetHandle() override {}
  SLong ResetRenderer() override { return 0; }
  SLong PushMatrix(const SLong*) override { return 0; }
  SLong PopMatrix(const SLong*) override { return 0; }
  SLong LoadMatrix(const SLong*, const float*) override { return 0; }
  // No matrix stack is stored, so pushes and pops need not balance, and this leaves the float
  // buffer unwritten instead of filling in an identity.
  SLong GetMatrix(const SLong*, float*) override { return 0; }
  SLong LoadIdentity(const SLong*) override { return 0; }
  SLong Rotate(const SLong*, const SLong*, const UWord*) override { return 0; }
  SLong Scale(const SLong*, const float*) override { return 0; }
  SLong ScaleUniform(const SLong*, const float*) override { return 0; }
  SLong Translate(const SLong*, const float*) override { return 0; }
  SLong TranslatePost(const SLong*, const float*) override { return 0; }
  // Returns 0 without writing the four outputs, so a caller that reads them afterwards sees its
  // own earlier values.
  SLong ProjectPoint(const float*, float*, float*, float*, float*) override { return 0; }
  SLong TransformPoint(const SLong*, float*) override { return 0; }
  SLong ComputeObjectToView(SLong*) override { return 0; }
  // The result goes unwritten, here and in SpheresVisible and the two clip-code calls, so what a
  // caller concludes depends on what it stored there beforehand.
  SLong SphereVisible(const float*, float, SLong*) override { return 0; }
  SLong ClipCodes(const ShapeVertex*, SLong, SLong*) override { return 0; }
  SLong SpheresVisible(const float*, const float*, SLong, SLong*) override { return 0; }
  SLong ClipCodesVec(const float*, SLong, SLong*) override { return 0; }
  SLong SetViewer(const UWord*, const float*, const float*, SLong) override { return 0; }
  SLong SetViewerTarget(const UWord*, const float*, const float*, const float*, SLong) override {
    return 0;
  }
  SLong SetFogColour(const ULong*) override { return 0; }
  SLong SetColour(const ULong*) override { return 0; }
  void SetFlag(SLong) override {}
  SLong ApplyFogRange() override { return 0; }
  SLong SetLighting(ULong, ULong, ULong, ULong, float, float) override { return 0; }
  SLong SetShadeMode(SLong*) override { return 0; }
  SLong Invalidate(SLong, SLong, SLong) override { return 0; }
  SLong GetLightHeight(float*) override { return 0; }
  void DrawStaticObject(const void*, void*, SLong) override {}
  void EndStaticObject(SLong, SLong) override {}
  void SetStaticCullClockwise(SLong) override {}
  void EnableModelEffects(SLong) override {}
  void SetClockAnimation(SLong) override {}
  void SetMultiSkinContext(const void*, SLong, SLong) override {}
  // No table of globals stands behind these four calls, so setting, raising or lowering one has no
  // effect.
  SLong SetGlobal(const SLong*, SLong*) override { return 0; }
  SLong SetGlobalValue(SLong, SLong) override { return 0; }
  SLong IncGlobal(const SLong*) override { return 0; }
  SLong DecGlobal(const SLong*) override { return 0; }
  SLong Reserved2(SLong, SLong) override { return 0; }
  // Gives 0 even after SetDriverAndMode has returned kFail, since no failure is recorded.
  SLong GetLastError() override { return 0; }
  SLong GetLastErrorCode(SLong, SLong) override { return 0; }
  SLong CreateRenderTexture() override { return 0; }
  SLong Reserved3() override { return 0; }
  SLong GetStats(SLong*) override { return 0; }
  SLong GetStatsExtra(SLong*) override { return 0; }
  SLong Reserved4(SLong) override { return 0; }
  SLong Reserved5(SLong, SLong) override { return 0; }
  SLong SetMaterial(const Material*, SLong) override { return 0; }
  SLong SetImageMaterial(UWord, ImageMap*) override { return 0; }
  // Null means there are no vertices to fill, so a caller must test the result before writing
  // through it. The three other begin calls answer alike, and EndPoly and EndPoly2 return 0
  // although nothing was opened.
  PolyVertex* BeginPoly(const Material*, const SLong*) override { return nullptr; }
  PolyVertex* BeginPolyNoMat(const SLong*) override { return nullptr; }
  SLong EndPoly() override { return 0; }
  PolyVertex* BeginPoly2(const Material*, const SLong*) override { return nullptr; }
  PolyVertex* BeginPoly2NoMat(const SLong*) override { return nullptr; }
  SLong EndPoly2() override { return 0; }
  SLong DrawSprite(const Material*, const ShapeVertex*, const float*, SLong, SLong, SLong, SLong,
                   SLong) override {
    return 0;
  }
  SLong DrawSprite2D(const Material*, const ShapeVertex*, const float*, SLong, SLong, SLong, SLong,
                     SLong) override {
    return 0;
  }
  SLong DrawLine(const Material*, const ShapeVertex*, const ShapeVertex*) override { return 0; }
  SLong DrawLine2D(const Material*, const ShapeVertex*, const ShapeVertex*) override { return 0; }
  SLong SetRenderMode(const SLong*) override { return 0; }
  SLong SetAnisotropy(const SLong*) override { return 0; }
  SLong DrawTrail(const Material*, const float*, const float*, const float*, SLong, SLong, SLong,
                  SLong) override {
    return 0;
  }
  SLong ScreenDirection(const float*, const float*, const float*, float*, float*, float*) override {
    return 0;
  }
  SLong DrawQuad(const Material*, const ShapeVertex*, const ShapeVertex*, const float*,
                 const float*, const float*, const float*, SLong, SLong, SLong, SLong) override {
    return 0;
  }
  void StaticKey(SLong) override {}
  SLong Reserved6(SLong) override { return 0; }
  SLong ReleaseTexture(ImageMap*) override { return 0; }
  SLong ShowLoadingScreen(SLong) override { return 0; }
  SLong SaveScreen() override { return 0; }
  SLong RestoreScreen(const ScreenRect*) override { return 0; }
  SLong FreeSavedScreen() override { return 0; }
  void SetDepthScales(const float*, const float*) override {}
  // Unlike the other inline stubs, this one writes its output: a non-null out receives 0.
  SLong Reserved7(SLong* out) override {
    if (out != nullptr) *out = 0;
    return 0;
  }
  // A caller that budgets its textures by this figure finds no room.
  ULong GetAvailableTextureMem() override { return 0; }
  SLong DrawTriangleTable(ULong, SLong) override { return 0; }
  SLong Reserved8(SLong, SLong, SLong, SLong, SLong) override { return 0; }
  SLong EndAndBeginScene() override { return 0; }
  // The output goes unwritten, unlike that of GetRenderMode below, which stores 1 when its pointer
  // is not null.
  SLong GetDepthBits(SLong*) override { return 0; }
  SLong GetRenderMode(SLong* mode) override;
  // No pixels are copied; the caller's buffer keeps its contents.
  SLong GrabScreen(GrabBitmapInfo*, void*) override { return 0; }
  SLong DrawBillboard(const Material*, SLong, const float*, SLong, SLong, SLong, SLong,
                      SLong) override {
    return 0;
  }
  SLong DrawBillboard2(const Material*, const ShapeVertex*, const float*, SLong, SLong, SLong,
                       SLong, SLong) override {
    return 0;
  }
  SLong SetRenderTextureDesc(const Material*) override { return 0; }
  SLong ClearTarget(ULong) override { return 0; }
  SLong SetGamma(double) override { return 0; }
  SLong SetGammaPreset(SLong) override { return 0; }
  SLong LoadObjectTexture(ImageMap*) override { return 0; }
  SLong UploadTexture(ImageMap*, const ImageMap*, SLong) override { return 0; }
  // The caller's pointer is not set, so it needs a value of its own before it is read.
  void GetTextureFormats(const void**) override {}
  SLong SetNearZ(float) override { return 0; }
  SLong SetFarZ(float) override { return 0; }
  void SwapMaxShade(SLong*) override {}
  SLong DrawPoint(const Material*, const PolyVertex*, SLong) override { return 0; }
  SLong DrawPoint2D(const Material*, const PolyVertex*, SLong) override { return 0; }
  SLong GetViewportAlias(float*, float*, float*, float*) override { return 0; }
  SLong GetViewport(float*, float*, float*, float*) override { return 0; }
  void ResetDepthRange() override {}
  void SubmitVertex(SubmitPoint*, SLong) override {}
  void SetDebugParams(const Lib3DDebugParams&) override {}
  void SetShortEntry(UWord, SLong) override {}
  UWord GetShortEntry(SLong) override { return 0; }
  void PrintCounter() override {}
  void SetGlobalInt(SLong) override {}
  SLong SubMeshCount(SLong, const void*) override { return 0; }
  // A loop that runs while this is true ends at its first test, which agrees with the 0 from
  // SubMeshCount.
  bool SubMeshGoOn(SLong, SLong, const void*) override { return false; }

  // An atomic read, so one thread may watch the count while another swaps. It starts at 0 and no
  // method here resets it.
  unsigned long Presents() const { return presents_.load(); }

 private:
  // The initial 1 belongs to the creator: new followed by one Release destroys the object, and
  // each AddRef calls for one Release more.
  std::atomic<ULong> refs_{1};
  // Unsigned, so the count wraps to 0 after its largest value.
  std::atomic<unsigned long> presents_{0};
};
