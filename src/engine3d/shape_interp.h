#pragma once
// The shape interpreter: runs the byte-coded instruction streams of loaded (fixed-up) shapes.
// For every drawable object of a frame the frame drawer prepares a register set and calls
// DrawShape, whose streams compute vertices into the vertex array, read and write the item's
// animation data and issue polygons, lines, points and sprites to the 3D library. The damage,
// collision and hot-spot walks drive the same handler table with their own loops.
//
// Registers: one set per thread that walks shapes (the draw thread, the move tick), so a walk
// never disturbs a frame being drawn. A handler receives the register set and the stream cursor
// (on its first operand byte) and leaves the cursor on the next instruction or where it
// branches. Every read through an operand is bounded: vertex indices within the vertex array,
// animation offsets within the item's block (reads give 0, writes are dropped), branch targets
// within the shape's byte code, sub-stream nesting capped.

#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "engine3d/draw_list.h"
#include "engine3d/shape_table.h"
#include "render/lib3d_records.h"

class CLib3D;
class ViewPoint;
class item;

struct ShapeRegisters;
using ShapeHandler = void (*)(ShapeRegisters& r, const UByte*& cursor);

// The interpreter's registers.
struct ShapeRegisters {
  static constexpr int kVertices = 1024;
  static constexpr int kNestedVertices = 128;
  static constexpr int kMaxNesting = 32;  // sub-stream depth
  static constexpr int kAlphaStack = 16;

  // The object and shape being drawn.
  const ThreeDObject* drawable = nullptr;
  const UByte* header = nullptr;  // current shape header
  ShapeData shape;                // its data (bounds of branch targets)
  // Animation data of the drawn item (or member) and its size in bytes.
  UByte* animData = nullptr;
  SLong animSize = 0;
  CLib3D* lib = nullptr;

  // Vertex array (the nested array while docallshapeno draws) and its size.
  ShapeVertex* vertices = nullptr;
  int vertexCount = kVertices;

  // Colour and material.
  SLong colour = 0;
  Material material{};
  SLong materialImage = -1;  // image number of the current material; -1: from a colour
  // The image map table's generation when the current material took its map: a later one
  // means the map may have been freed.
  uint32_t materialGeneration = 0;

  bool lighting = false;
  // The view lights shapes itself (the renderer detail step is above 0); set per object.
  bool viewLighting = false;
  SLong savedAlpha = -1;
  SLong alphaStack[kAlphaStack] = {};
  int alphaDepth = 0;

  // Morph registers (doifcaseno -> dondeltapointsno).
  const UByte* morph = nullptr;
  float blend = 0.0f;
  bool firstEntry = false;

  // Level of detail.
  UByte lodCounter = 0;
  SLong forcedLevel = -1;
  float distanceScale = 1.0f;
  bool nested = false;

  UWord aircraftTimeStep = 0;
  // The roll of the view's camera: sprites turned to face the screen take its negation.
  UWord cameraRoll = 0;
  SLong gunsightSubMesh = -1;
  // Polygon family: the drawn shape's model slot on the renderer side (its static geometry),
  // set by the frame drawer for each object; handed back to the renderer with the sub-mesh
  // draws of the marker triangle.
  void* modelRecord = nullptr;
  const double* instrumentMatrix = nullptr;

  // The view's clock (centiseconds) for time phases and animation values, and the frame's time
  // step in the same units.
  ULong viewClock = 0;
  SLong timeStep = 0;
  // The engine clock (centiseconds since start, advanced by the frame drawer): turning parts.
  ULong engineClock = 0;

  // Vertex family: the hinge registers (dohingepointsno -> dohingenormalsno), Q15 sine and
  // cosine and the Q14 matrix with its translation; the aim matrix (dosetaimmatrixno ->
  // doaimpointsno).
  SLong hingeSin = 0;
  SLong hingeCos = 32767;
  SWord hingeMatrix[9] = {};
  SWord hingeTranslation[3] = {};
  float aimMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  // Lighting and render state: the view's three light colours and sky colour (0xRRGGBB, set by
  // the frame drawer for each object), the saved light colours, the mip-map flag.
  ULong lightColours[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  ULong skyColour = 0;
  ULong savedLight[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  bool mipMap = true;
  // The global timer switch of the running light timers (dolighttimerno): set by the frame
  // drawer; off until then.
  bool timerSwitch = false;

  // Motion registers: the current and previous motion records (within the drawn shape's model
  // part), the frame in 1/128 frame units, the blend fraction (Q14) and the bone transform
  // (dosetboneno -> dobonepointsno).
  const UByte* motion = nullptr;
  const UByte* previousMotion = nullptr;
  SLong motionFrame = 0;
  SLong motionBlend = 0;
  bool boneSet = false;
  double boneMatrix[9] = {};
  double boneNormalMatrix[9] = {};
  double boneTranslation[3] = {};

  // Walk modes of the damage and collision walks.
  bool resultFlag = false;
  bool collectSpheres = false;
  bool branchSignal = false;
  SLong branchCounter = 0;
  SLong sphereCount = 0;
  SLong changedDamageOffset = 0;
  item* damagedItem = nullptr;
  item* hitter = nullptr;

  // Nesting depth of the running stream; a stream stops when an instruction fails.
  int depth = 0;
  bool failed = false;
  // Instructions run since the outermost stream began: a shape file's backward branch must
  // not loop for ever.
  static constexpr SLong kMostSteps = 65536;
  SLong steps = 0;

  // Bounded access to the animation data: reads outside the block give 0, writes are dropped.
  UByte AnimByte(SLong at) const;
  UWord AnimWord(SLong at) const;
  ULong AnimLong(SLong at) const;
  void SetAnimByte(SLong at, UByte v);
  void SetAnimWord(SLong at, UWord v);
  // The vertex of an index, or null outside the array.
  ShapeVertex* Vertex(SLong index);
  // Whether a branch target lies within the current shape's byte code.
  bool InCode(const UByte* p) const;
};

// The engine's service object: the handler table and the draw thread's registers.
class Common3d {
 public:
  Common3d();
  // The per-frame animation of a drawn object (its camera-relative point; null: its position):
  // animate_item.cpp.
  static void AnimateItem(ThreeDObject& object, const float point[3]);
  // The handler of an opcode (null for 74, 128 and outside 0-166).
  static ShapeHandler Handler(int opcode);
  // Puts a handler in an opcode's slot (0-166) and returns the one it held (tests: an
  // instruction that records where a stream went).
  static ShapeHandler ReplaceHandlerForTests(int opcode, ShapeHandler handler);
  // Prepares a register set for a thread: its vertex array initialised (all-ones colours,
  // flags 0, tag -1), everything else cleared.
  static void InitRegisters(ShapeRegisters& r, ShapeVertex* vertices, int count);

  // Runs a stream until its doretno. A failing instruction (an opcode above 166, an error
  // opcode, operands past the byte code, a branch outside it, nesting past the cap) is reported
  // and ends the walk (r.failed).
  static void InterpretShapeCode(ShapeRegisters& r, const UByte* cursor);
  // Draws the drawable's shape with the registers prepared: chooses the stream by the head byte
  // and the kind, then the part shapes (193 drawn as 192), then the gunsight sub-mesh.
  static void DrawShape(ShapeRegisters& r, const ThreeDObject& drawable);

  // The draw thread's registers and vertex array.
  ShapeRegisters& DrawRegisters() { return draw_; }

  // Draws a pooled object's shape with the draw thread's registers: the renderer's skin
  // context, the shape's static model (built once, again when its slot asks for a rebuild),
  // the per-object registers, then DrawShape with the shade mode 5 and the previous mode back.
  // The frame passes no instrument matrix and nested false; the cockpit and sub-shapes pass
  // theirs.
  void DrawObjectShape(CLib3D* lib, ViewPoint* view, const ThreeDObject& object,
                       const double* instrumentMatrix, bool nested);

  // The renderer's model slot of a shape with a model part: 34 bytes, the renderer's record in
  // bytes 0-31, then the rebuild byte (set: build it again at the next draw) and the built byte.
  struct ModelSlot {
    static constexpr int kRebuild = 32;
    static constexpr int kBuilt = 33;
    UByte bytes[34] = {};
  };
  // The slot of a shape number (null outside the shape table's range).
  static ModelSlot* ModelSlotOf(ShapeNum shape);
  // Every slot empty again (the session's end, tests).
  static void ClearModelSlots();
  // The static-object draw entry without an item: the shape's model is read (and, with a
  // device, transferred) through the library when its slot has none or asks for a rebuild.
  // The geometry set-up of a flight view runs it for every deferred shape.
  static void LoadStaticModel(CLib3D* lib, ShapeNum shape);

  // Draws the gunsight sub-mesh that the polygon marker found (r.gunsightSubMesh) again in
  // gunsight mode at the end of DrawShape; set by the polygon instructions, none until then.
  using GunsightHook = void (*)(ShapeRegisters& r);
  static inline GunsightHook gunsightHook = nullptr;

 private:
  ShapeRegisters draw_;
  ShapeVertex vertices_[ShapeRegisters::kVertices];
};

extern Common3d Common_3d;
