#pragma once
// Draw3d, the one frame drawer: the state of the 3D frame (camera, timing, the pool of drawable
// objects and the draw list, the mirror request, the session tables) and its operations. The
// object-level operations (the pool adders, the in-front test, drawing one object) live in the
// 3D engine (draw_objects.cpp); the passes of a frame in their fixed order (the frame variants,
// the item passes, drawing the list, mirror, cockpit, the environment cube, session start and
// end, timing) live in src/frame, above the landscape and the views whose per-frame work they
// call.
//
// Threads: everything runs on the draw thread. The frame takes the instance lock around the steps
// that read or change simulation state; the pooled objects hold copies, so the list is drawn
// without it. The timing values (NoTickThisFrame, TimeSinceTick, InterpolationFactor) are read by
// draw-thread code of the other folders.

#include <array>
#include <cstdint>
#include <memory>

#include "core/types.h"
#include "engine3d/draw_list.h"
#include "render/render_camera.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

class CLib3D;
class ViewPoint;
class World;
class AirStruc;

// What the shape code's mirror instruction asks for this frame.
struct MirrorRequest {
  bool flag = false;
  UWord zoom = 0;
  SLong position[3] = {};
  UWord heading = 0, pitch = 0, roll = 0;
  SLong value = 0;
};

// A record drawn attached to a parent item (the aircraft shadows): its shape, world position and
// angles.
struct AttachedRecord {
  ShapeNum shape = 0;
  Coords3D position{};
  UWord heading = 0, pitch = 0, roll = 0;
};

// The shape-number ranges of the four shape-file folders (0, 0 for an empty one).
struct ShapeRange {
  SLong low = 0;
  SLong high = 0;
};

class Draw3d {
 public:
  static constexpr int POOL_SIZE = 32768;
  static constexpr int NORMALS = 256;
  static constexpr int COLOUR_RAMP_BYTES = 6144;
  // The frame's dummy item (the session marker) has this shape.
  static constexpr ShapeNum SESSION_MARKER_SHAPE = 268;
  // The wreck shape whose half extents scale a destroyed object.
  static constexpr ShapeNum WRECK_SHAPE = 71;

  // --- construction (start-up) and the tests' reset ---------------------------------------
  // The pool, the point table, the session buffers and the dummy item: made once; the camera
  // zeroed, no view and no renderer.
  void ConstructDraw3d();
  // Everything back to the constructed state (tests): the pool kept, emptied.
  void ResetForTests();

  // --- the pool and the list (3D engine) --------------------------------------------------
  // The next free pool object, cleared, or null when the pool is used up.
  ThreeDObject* NextObject();
  // Pushes a filled pool object while the list holds at most 32766; beyond, it is dropped and
  // counted. True when pushed.
  bool PushObject(ThreeDObject* object);
  // Empties the list and the pool.
  void ClearPool();
  // The next pool object placed at a camera-relative point with its key and distance and its
  // radius; null (the drop counted) when the pool is used up.
  ThreeDObject* TakeObject(const float at[3], SLong distance, float radius);
  // The in-front test of a centre (camera-relative) at a distance with a radius.
  bool InFront(const float centre[3], float distance, float radius) const;
  // The object's angles from its item, by its level.
  static void CopyItemAttitude(ThreeDObject& object);

  // The pool adders. Each takes the next pool object, fills it and pushes it when the count
  // allows; the pooled object, or null when none was pooled.
  ThreeDObject* AddShapeObject(item* it, SLong radius, SLong distance);
  ThreeDObject* AddAttachedObject(const AttachedRecord& record, item* parent);
  ThreeDObject* AddObjectAt(item* it, SLong distance, const Coords3D& position, SLong kind);
  ThreeDObject* ReAddObject(item* it, const ThreeDObject& object);
  ThreeDObject* AddLocalShape(ShapeNum shape, const Coords3D& position, UWord heading, UWord pitch,
                              UWord roll);
  ThreeDObject* AddTransientObject(item* it, ULong flags);
  ThreeDObject* AddMapMark(item* it, ShapeNum shape, SLong kind);
  // An item record at its own position (also a temporary record with a parent to report).
  ThreeDObject* AttachItemDrawData(item* record, SLong kind, item* parent);

  // Draws one object: placement by kind on matrix stack 2, then the shape.
  void DrawObject(ThreeDObject& object, float scale);
  // The frame camera moved to the origin (built again when the camera changed).
  RenderCamera& ObjectCamera();

  // The simulation's draw queue hands its nodes here (installed as Engine3dHooks::pushDrawNode):
  // each becomes a pooled object through AddObjectAt with the node's shape and block.
  static void PushDrawNode(const DrawNode& node);
  // How far a shape is drawn (world units), from its bounding radius.
  static SLong ShapeDrawRange(ShapeNum shape);
  // The item's particle trails advanced for a frame in which it is not drawn
  // (smoke_trails::UpdateItemEffectTrails).
  static void AdvanceItemTrails(item* it);

  // --- the frame (src/frame) --------------------------------------------------------------
  void StartSession(CLib3D* lib, ViewPoint* view);
  void DrawFrame(CLib3D* lib, ViewPoint* view, World* world);
  void DrawNormalView();
  void DrawReplayView();
  void DrawMapView();
  void DrawMap3DView();
  void EndFrameTiming();
  bool NoTickThisFrame() const;
  void RequestMirror(UWord zoom, const SLong position[3], UWord heading, UWord pitch, UWord roll,
                     SLong value);
  void DrawMirror();
  void DrawCockpit(ViewPoint* view, UWord heading, UWord pitch, UWord roll);
  void RenderEnvironmentCube(ViewPoint* view, World* world);
  void ReleaseLandTextures();
  void SetView(ViewPoint* v) { view = v; }
  void SetViewContext(World* world, ViewPoint* view);
  void BuildNormalTable();
  void UpdateTimeOfDay(SLong instanceClock);
  // The loader screen's call: the colour ramp loaded and handed over when this session has none
  // yet (the landscape's lighting, landscape_lighting.cpp).
  void LoadColourRamp(CLib3D* lib);
  static bool ColourRampLoaded();
  // Field of view and frame keys (the frame keys' own module).
  void UpdateFieldOfView();
  void DeveloperKeys();
  void MusicPlayerKeys();
  void FindMusicPlayer();
  void SaveFarTiles();

  // The item passes and the list (src/frame).
  void DrawItems(World* world);
  void DrawObjectList();
  void DrawDrawList(bool cockpit);
  ThreeDObject* AddGroupShape(item* it, SLong distance);
  void AddListGroupShape(item* it, SLong distance);
  void AddAircraftShadow(AirStruc* aircraft);
  void FlyBySound(AirStruc* aircraft, SLong distance);
  void AmbientSound(item* it, SLong distance);
  void AddAircraftLabel(item* aircraft, const float centre[3]);
  void DrawSessionMarker();
  void CollectMapMarks(bool flag);
  void DrawRouteMarks();
  void PrepareMirrorObjects();

  // --- the frame's state --------------------------------------------------------------------
  float fieldOfView = 0.0f;  // radians
  float aspect = 1.3333334f;
  RenderCamera camera;
  ViewPoint* view = nullptr;
  CLib3D* renderer = nullptr;
  SLong objectCount = 0;
  std::unique_ptr<ThreeDObject[]> pool;
  // One point per pool slot, for kind-5 objects.
  std::unique_ptr<std::array<SLong, 3>[]> pointTable;
  DrawList drawList;
  // Objects dropped because the list was full (the landscape's debug line shows it).
  SLong droppedObjects = 0;
  // Set when an item pass pooled a visible object; the list draws nothing while clear.
  bool objectsVisible = false;
  ULong cameraPosition[3] = {};
  World* world = nullptr;
  SLong TimeSinceTick = 0;
  SLong frameTime = 0;
  ULong frameStart = 0;
  SLong MinuteOfDay = -1;
  bool inFrontBypass = false;
  float interpolationOffset[3] = {};
  float cameraForward[3] = {0.0f, 0.0f, 1.0f};
  SLong bufferDepth = 24;
  SLong renderMode = 0;
  double InterpolationFactor = 0.0;
  SLong wind[3] = {};
  ULong clearColour = 0xFF000000u;
  // Set while a frame or a scene render draws: ground queries never read landscape files then.
  bool drawing = false;
  MirrorRequest mirrorRequest;
  bool mirrorActive = false;
  // Hand aircraft (first) or all items (second) to the nearest-in-view note.
  bool reportAircraft = false;
  bool reportAll = false;
  // Whether the player's own aircraft is drawn (not in the cockpit).
  bool showOwnAircraft = true;
  // The shape code's tick-frame flag: set by drawing the list when the instance ticked.
  bool tickFrame = false;
  // The session's object list, drawn when there is no player aircraft (its owner sets it).
  item* const* objectList = nullptr;
  SLong objectListCount = 0;
  // The ambient-sound step of every item AddShapeObject reaches; installed by the frame library
  // whose item pass owns the sounds (null: none).
  void (*ambientSoundStep)(item* it, SLong distance) = nullptr;
  // The renderer detail step of the 3D detail ladder: above 0 the shapes light per view.
  SLong renderDetailStep = 1;
  // The shapes' light colours (sun, ambient, shade) and sky colour, 0xRRGGBB: daylight until the
  // time-of-day lighting writes them.
  ULong lightColours[3] = {0xFFFFFF, 0xB4B4B4, 0x606060};
  ULong skyColour = 0x87A9D6;
  // A group shape reached ThreeDObject::Draw: reported once per run.
  bool groupShapeReported = false;
  // The frame camera moved to the origin, for drawing objects, and the key it was built from.
  RenderCamera objectCamera;
  RenderCamera objectCameraKey;
  bool objectCameraBuilt = false;
  // The in-front cone's cosine, cached for the field of view and aspect it was taken from.
  mutable float inFrontFov = -1.0f, inFrontAspect = -1.0f, inFrontCos = 0.5f;

  // Session block.
  std::unique_ptr<std::array<float, 3>[]> normals;  // NORMALS unit vectors, or null
  SLong normalCount = 0;
  SLong darkness = 0;
  std::unique_ptr<UByte[]> colourRamp;  // COLOUR_RAMP_BYTES
  SLong landLight[3] = {};
  bool fieldOfViewFixed = false;
  ShapeRange shapeRanges[4];

  // The frame's dummy item: the session marker.
  MovingItem dummy;
  // The zeroed animation data of local shapes.
  UByte zeroBlock[64] = {};
  // The remembered player object of this frame (the sub-views draw it).
  ThreeDObject* playerObject = nullptr;
};

extern Draw3d Draw_3d;

// Frames drawn since program start.
extern ULong FrameCounter;
// The input-enable mark of DelayFrameTiming; 0 for none.
extern ULong InputEnableMark;
// The last frame time in milliseconds.
extern SLong LastFrameTime;
// The screen for the shape code: width, height, their halves and a scale of 1.
struct FrameScreen {
  SLong width = 640, height = 480;
  float halfWidth = 320.0f, halfHeight = 240.0f;
  float scale = 1.0f;
};
extern FrameScreen Frame_Screen;
// The three animation clocks of the shape code: the running centisecond total of the view's
// frame times, and it / 10 and / 100.
extern ULong AnimClock, AnimClock10, AnimClock100;
// The near plane and its adjustment step.
extern float NearPlane;
extern float NearPlaneStep;
// What a view draws (all bits but while a sub-view is drawn).
extern UByte ShowMask;

// Called by the view and instance destructors: keys act again ten frames on.
void DelayFrameTiming();
// The end of a session.
void Done3D();
