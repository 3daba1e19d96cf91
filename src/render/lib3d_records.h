#pragma once
// The records the 3D library draws from: the shape interpreter's vertex (ShapeVertex), the
// polygon vertex that callers fill after BeginPoly (PolyVertex), the material (Material) with
// its image maps (ImageMap), and the frame-arena records of the polygon pipeline.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/types.h"

// An image map as the 3D library reads it: an 8-bit paletted image (palette indices, with an
// optional 8-bit alpha map and an optional palette of its own), or a DDS file's level-0 data.
// The texture files code owns and fills these records.
struct ImageMap {
  // The flags byte: palette number in the low four bits, one-bit alpha, texture kind on top.
  static constexpr UByte kPaletteMask = 0x0F;
  static constexpr UByte kOneBitAlpha = 0x10;
  static constexpr int kKindShift = 5;
  // The marker of an image that holds a DDS file.
  static constexpr char kDdsMarker[4] = {'D', 'D', 'S', ' '};

  UWord width = 0;
  UWord height = 0;
  const UByte* pixels = nullptr;    // palette indices, or the DDS file's level-0 data
  const UByte* alphaMap = nullptr;  // 8-bit alphas, or null
  const UByte* palette = nullptr;   // 256 RGB triples of its own, or null
  SLong textureHandle = 0;          // the Renderer texture handle, 0 none
  char ddsMarker[4] = {};           // "DDS " for a DDS image
  SLong ddsFormat = 0;              // that file's device format
  ULong identity = 0;               // low 16 bits: the image's file number
  // The number the image is asked for by (directory << 8 | index, bit 15 for the 16-bit
  // folder): the texture-info table's key, under which formula skins register. 0xFFFF for an
  // image the table did not load.
  UWord imageNumber = 0xFFFF;
  UByte flags = 0;
  // The texture files code's part. The size code: the declared size of the texture, its bit 9
  // saying that the texture has transparency.
  static constexpr UWord kSizeCodeTransparent = 0x200;
  UWord sizeCode = 0;
  SLong dataSize = 0;      // bytes of a DDS image's level-0 data
  SLong rendererWord = 0;  // the renderer's second per-texture word (textureHandle the first)
  // The memory pixels, alphaMap and palette point into (null when they are null).
  std::unique_ptr<UByte[]> pixelStore;
  std::unique_ptr<UByte[]> alphaStore;
  std::unique_ptr<UByte[]> paletteStore;
};

// A vertex of the shape interpreter, 46 bytes: position, a fourth float, two colours, two pairs
// of texel coordinates (16-bit values in the low halves), flags and a tag. Records lie 46 bytes
// apart in the shape interpreter's arrays.
#pragma pack(push, 2)
struct ShapeVertex {
  float x, y, z;
  float w;
  ULong diffuse;
  ULong specular;
  SLong u, v;
  SLong u2, v2;
  ULong flags;
  SWord tag;
};
#pragma pack(pop)
static_assert(sizeof(ShapeVertex) == 46);

// A vertex of a polygon being drawn. Its first 46 bytes are a ShapeVertex; BeginPoly callers
// copy shape vertices in and set the texel fields. On input nx, diffuse and specular carry the
// normal for the lighting modes; after processing x, y, z, w are clip space, diffuse and
// specular the shaded colours (the specular's top byte the fog factor) and u, v, u2, v2
// normalised floats.
struct PolyVertex {
  float x, y, z;
  float nx;
  union {
    ULong diffuse;
    float ny;
  };
  union {
    ULong specular;
    float nz;
  };
  union {
    SLong u;
    float fu;
  };
  union {
    SLong v;
    float fv;
  };
  union {
    SLong u2;
    float fu2;
  };
  union {
    SLong v2;
    float fv2;
  };
  SLong vflags;
  SWord tag;
  PolyVertex* next;  // the next vertex of the polygon's ring
  float w;           // view depth after processing
  SLong code;        // clip code
  SWord spare;
};
static_assert(offsetof(PolyVertex, tag) == 44);

// Copies a shape vertex into a polygon vertex: all 46 bytes, or the first 40 (position, colours
// and texels).
void CopyShapeVertex(const ShapeVertex& from, PolyVertex& to);
void CopyShapeVertexCore(const ShapeVertex& from, PolyVertex& to);

// What a polygon is drawn with. The 3D engine's material helpers build these from up to three
// image maps or from a palette colour; SetMaterial makes one current.
struct Material {
  // flags byte
  static constexpr UByte kUntextured = 4;
  static constexpr UByte kTwoMaps = 2;
  static constexpr UByte kSpecialKind = 16;
  static constexpr UByte kSpecularShade = 0x20;
  // textureKind
  static constexpr UByte kPlain = 0;
  static constexpr UByte kOneBitAlpha = 1;
  static constexpr UByte kAlpha = 2;
  // colourWord of an untextured material: the colour index OR this.
  static constexpr UWord kPaletteColour = 0xC000;

  ImageMap* maps[3] = {};
  float invWidth[3] = {};
  float invHeight[3] = {};
  // The second texture source of the two-map path (its texture handle is read).
  const void* extra = nullptr;
  // Textured: the first map's Renderer texture handle; untextured: colourIndex | 0xC000.
  UWord colourWord = 0xFFFF;
  UByte flags = 0;
  UByte colourIndex = 0;
  UByte mapCount = 0;
  UByte textureKind = kPlain;

  // A plain material of a palette colour: no maps, kind plain, colourWord 0xC000 | (index &
  // 0xFF), colourIndex the index.
  void SetColour(SLong index);
  // A textured material of up to three maps (null entries skipped): kind from the first map,
  // inverse sizes of each map (the texture-info table's real size for a map that asks for it),
  // colourWord the first map's texture handle.
  void SetImageMaps(ImageMap* map0, ImageMap* map1, ImageMap* map2);
};

// Which vertex emitter writes a polygon's screen vertices (see RunEmitter).
using EmitterType = UByte;

// A polygon being built, in the frame arena, followed by its vertices.
struct PolyRecord {
  PolyRecord* link;
  PolyVertex* first;
  Material material;
  UWord count;
  UWord codeOr;   // starts 0
  SWord codeAnd;  // starts -1
  ULong sortKey;
  EmitterType emitter;
  float screenDepth;

  PolyVertex* Vertices() { return reinterpret_cast<PolyVertex*>(this + 1); }
};

// The bytes a polygon record of n vertices takes.
constexpr size_t PolyRecordBytes(size_t n) {
  return sizeof(PolyRecord) + n * sizeof(PolyVertex);
}

// A line: its two vertices and the material it was drawn with.
struct LineRecord {
  LineRecord* link;
  PolyVertex ends[2];
  SLong spare;
  Material material;
};

struct PointRecord {
  PointRecord* link;
  PolyVertex vertex;
};

// The per-frame memory of the polygon pipeline: 64 KB blocks taken in turn and kept for later
// frames; Reset (at every BeginScene) makes all of it free again.
class FrameArena {
 public:
  static constexpr size_t kBlockBytes = 65536;

  FrameArena();
  ~FrameArena();
  FrameArena(const FrameArena&) = delete;
  FrameArena& operator=(const FrameArena&) = delete;

  // size rounded up to 8; never null for size <= kBlockBytes.
  void* Alloc(size_t size);
  // Where the next allocation starts, to return to with ReleaseTo.
  void* Mark() const;
  // Moves the current block's fill point back to mark (a mark taken in the current block).
  void ReleaseTo(void* mark);
  void Reset();
  size_t BlockCount() const;

 private:
  struct Block;
  Block* first_ = nullptr;
  Block* current_ = nullptr;
};
