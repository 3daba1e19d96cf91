/*
 * Backs Direct3D textures, surfaces and buffers with OpenGL objects, and turns vertex formats into
 * attribute lists. Locks hand out pointers into CPU copies; an unlock that was not read-only sends
 * the data back to GL, decoding compressed blocks on the way. Plain surfaces live in CPU memory
 * alone. Lifetime rests on two counts per resource, one for public references and one for
 * bindings, and a resource goes when both are zero. Level and face surfaces have no count of their
 * own and share their texture's.
 */
#include "platform/gfx/gl_resources.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/gl_dxt.h"
#include "platform/gfx/pixel_copy.h"

namespace gfx::gl {

// --- references ---

DWORD Resource::AddRefPublic() {
  // Only the step from 0 to 1 takes a reference on the device; further public references share it.
  // The step is noted under the lock and acted on after it is released, so the device is not
  // called with the mutex held.
  bool first = false;
  DWORD count = 0;
  {
    std::lock_guard<std::mutex> guard(GlDevice::RefLock());
    count = ++public_;
    first = count == 1;
  }
  if (first) device_->AddRef();
  return count;
}

DWORD Resource::ReleasePublic() {
  // Copied first, because the resource may no longer exist when the device is released below.
  GlDevice* device = device_;
  bool last = false;
  bool destroy = false;
  DWORD count = 0;
  {
    std::lock_guard<std::mutex> guard(GlDevice::RefLock());
    // A surplus release returns 0 and changes nothing, so the unsigned count can't wrap.
    if (public_ == 0) return 0;
    count = --public_;
    last = count == 0;
    // A resource that is still bound outlives its last public reference: with one binding left,
    // the device reference is given back now and DropBind destroys the resource later.
    destroy = last && bind_ == 0;
  }
  // Destruction comes before the device's Release, since that release may be the device's last and
  // the resource needs the device to be destroyed.
  if (destroy) device->DestroyResource(this);
  if (last) device->Release();
  return count;
}

// Bindings take no device reference. Otherwise a device would be kept alive by the resources bound
// to it.
void Resource::AddBind() {
  std::lock_guard<std::mutex> guard(GlDevice::RefLock());
  ++bind_;
}

void Resource::DropBind() {
  bool destroy = false;
  {
    std::lock_guard<std::mutex> guard(GlDevice::RefLock());
    if (bind_ == 0) return;
    --bind_;
    // When a binding was the last thing holding the resource, its device reference was already
    // given back as public_ reached zero, so there is no Release here.
    destroy = bind_ == 0 && public_ == 0;
  }
  if (destroy) device_->DestroyResource(this);
}

// Overwrites both counts and does not adjust them, so it suits only a resource nobody else holds
// yet. A later AddRefPublic then sees the step from 0 to 1 and takes the device reference.
void Resource::StartBoundOnly() {
  std::lock_guard<std::mutex> guard(GlDevice::RefLock());
  public_ = 0;
  bind_ = 1;
}

DWORD Resource::PublicRefs() const {
  std::lock_guard<std::mutex> guard(GlDevice::RefLock());
  return public_;
}

// --- formats ---

namespace {

constexpr GLint kSwizzleRgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
constexpr GLint kSwizzleRgb1[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};

// Each row gives the Direct3D format, bytes per pixel, GL's storage format, the layout and type of
// the locked pixels, and the swizzle. The swizzle supplies channels a format lacks: X formats read
// alpha as one, L8 repeats red in all three colours, and A8 reads black with red as alpha. For the
// DXT rows, 4 is the size of a decoded pixel, so locks take their sizes from the block functions
// instead.
const FormatInfo kTextureFormats[] = {
    {D3DFMT_A8R8G8B8,
     4,
     GL_RGBA8,
     GL_BGRA,
     GL_UNSIGNED_BYTE,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_X8R8G8B8, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_A4R4G4B4,
     2,
     GL_RGBA4,
     GL_BGRA,
     GL_UNSIGNED_SHORT_4_4_4_4_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_R5G6B5,
     2,
     GL_RGB8,
     GL_RGB,
     GL_UNSIGNED_SHORT_5_6_5,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_A1R5G5B5,
     2,
     GL_RGB5_A1,
     GL_BGRA,
     GL_UNSIGNED_SHORT_1_5_5_5_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_X1R5G5B5,
     2,
     GL_RGB5_A1,
     GL_BGRA,
     GL_UNSIGNED_SHORT_1_5_5_5_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {D3DFMT_L8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}},
    {D3DFMT_A8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}},
    // Blocks are decoded to BGRA when uploaded (gl_dxt.h); locks hand out the blocks.
    {D3DFMT_DXT1, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_DXT2, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_DXT3, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_DXT4, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {D3DFMT_DXT5, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
};

// Resources bind their textures on a unit of their own, past the stages' units, so that the
// stages' bindings stay as the device last set them.
void BindForUpload(GLuint texture) {
  // This unit stays the active one afterwards, so code that binds a stage's texture has to select
  // its own unit first.
  glActiveTexture(GL_TEXTURE0 + kTextureStageCount);
  glBindTexture(GL_TEXTURE_2D, texture);
}

// Locks hand out rows of this many bytes; GL reads and writes them packed.
void SetPacking() {
  // GL's default alignment is 4 bytes. A 3-pixel R5G6B5 row is 6 bytes, and GL would step 8 for
  // it, shearing the image and running past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Counts down to 1x1, halving with rounding down and holding the shorter side at 1: 5x3 goes to
// 2x1 and then 1x1, three levels.
UINT MipCount(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

}  // namespace

// Null means the device can't hold the format as a colour texture. The result points into the
// static table, so it stays valid and must not be freed.
const FormatInfo* TextureFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kTextureFormats) {
    if (info.format == format) return &info;
  }
  return nullptr;
}

bool IsRenderTargetFormat(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
         format == D3DFMT_A1R5G5B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

// Returns 0 for a format that is not a depth format, and writes stencil in every case, so the
// pointer must not be null. Formats with fewer stencil bits get GL's 24/8 layout, which has at
// least as many bits as they ask for.
GLenum DepthInternalFormat(D3DFORMAT format, bool* stencil) {
  *stencil = false;
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8:
      return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32:
      return GL_DEPTH_COMPONENT32;
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D15S1:
      *stencil = true;
      return GL_DEPTH24_STENCIL8;
    default:
      return 0;
  }
}

void ReadColourLevel(GLuint texture, UINT level, UINT width, UINT height, const FormatInfo& format,
                     std::vector<uint8_t>& out) {
  // GL converts from its storage to the asked layout while reading, which is how a target stored
  // as 8-bit RGBA comes back as, say, R5G6B5. Width and height must be those of the level itself,
  // because GL writes the whole level into the buffer.
  out.assign(static_cast<size_t>(width) * height * format.bytesPerPixel, 0);
  SetPacking();
  BindForUpload(texture);
  glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format.pixelFormat, format.pixelType,
                out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// --- textures ---

TextureImpl::TextureImpl(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                         const FormatInfo& format, D3DPOOL pool)
    : StageTexture(device, pool), width_(width), height_(height), usage_(usage), format_(format) {
  // Zero levels asks for the full chain, and too many are cut to it: a 64x16 texture has 7, so 0
  // and 10 both give 7 while 3 stays 3.
  const UINT full = MipCount(width, height);
  levels_ = levels == 0 || levels > full ? full : levels;
  if (IsRenderTarget()) {
    // Targets are drawn into as 8-bit RGBA whatever their format; locks convert.
    format_.internalFormat = GL_RGBA8;
  }
  name_ = MakeTexture();
  SetPacking();
  BindForUpload(name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // GL's default maximum level is 1000. A chain that ends early would then count as incomplete and
  // not sample properly, so the limit is set to the last level that exists.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format_.swizzle);
  levelData_.resize(levels_);
  for (UINT level = 0; level < levels_; ++level) {
    // Direct3D's new textures read as zero until written.
    std::vector<uint8_t> zero(
        static_cast<size_t>(LevelWidth(level)) * LevelHeight(level) * format_.bytesPerPixel, 0);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level),
                 static_cast<GLint>(format_.internalFormat),
                 static_cast<GLsizei>(LevelWidth(level)), static_cast<GLsizei>(LevelHeight(level)),
                 0, format_.pixelFormat, format_.pixelType, zero.data());
    // Each level's surface is made once and lives as long as the texture, so repeated
    // GetSurfaceLevel calls return the same pointer.
    surfaces_.push_back(std::make_unique<LevelSurface>(this, level));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  CheckErrors("CreateTexture");
}

TextureImpl::~TextureImpl() {
  DeleteTexture(name_);
}

UINT TextureImpl::LevelWidth(UINT level) const {
  // The shift reaches 0 for the shorter side of a long chain, hence the floor of 1: width 20 gives
  // 2 at level 3 and 1 at level 5.
  return std::max(1u, width_ >> level);
}

UINT TextureImpl::LevelHeight(UINT level) const {
  return std::max(1u, height_ >> level);
}

DWORD TextureImpl::GetLevelCount() {
  if (!Owner()->Enter()) return 0;
  return levels_;
}

HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!Owner()->Enter() || desc == nullptr || level >= levels_) return D3DERR_INVALIDCALL;
  *desc =
      D3DSURFACE_DESC{format_.format,    D3DRTYPE_SURFACE,  usage_, Pool(), D3DMULTISAMPLE_NONE, 0,
                      LevelWidth(level), LevelHeight(level)};
  return D3D_OK;
}

HRESULT TextureImpl::GetSurfaceLevel(UINT level, Surface** surface) {
  if (surface != nullptr) *surface = nullptr;
  if (!Owner()->Enter() || surface == nullptr || level >= levels_) return D3DERR_INVALIDCALL;
  // The reference goes on the texture, because the surface's own Release is passed on to it. The
  // two calls have to stay in balance.
  AddRefPublic();
  *surface = surfaces_[level].get();
  return D3D_OK;
}

HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!Owner()->Enter() || locked == nullptr || level >= levels_) return D3DERR_INVALIDCALL;
  Level& data = levelData_[level];
  RECT area{};
  // A level holds one lock at a time, and a refused lock leaves the state of the level unchanged.
  // The rest of the method works from area, not from the caller's rect.
  if (data.locked || !RectInside(rect, LevelWidth(level), LevelHeight(level), &area)) {
    return D3DERR_INVALIDCALL;
  }
  const UINT width = LevelWidth(level);
  const UINT blockBytes = DxtBlockBytes(format_.format);
  if (blockBytes != 0) {
    // Blocks: the rectangle starts on a block and ends on one or at the level's edge.
    const UINT height = LevelHeight(level);
    // On a 10-wide level, left 4 to right 10 is accepted because 10 is the edge. Right 6 is
    // refused, as is left 2, since a block can't be handed out in part.
    if (area.left % 4 != 0 || area.top % 4 != 0 ||
        (area.right % 4 != 0 && static_cast<UINT>(area.right) != width) ||
        (area.bottom % 4 != 0 && static_cast<UINT>(area.bottom) != height)) {
      return D3DERR_INVALIDCALL;
    }
    // GL keeps only decoded pixels, so this copy is the one place the blocks exist. It is made on
    // the first lock and kept from then on.
    if (data.pixels.empty()) data.pixels.assign(DxtLevelBytes(format_.format, width, height), 0);
    data.locked = true;
    data.readOnly = (flags & D3DLOCK_READONLY) != 0;
    // The pitch spans a row of blocks, not of pixels. A 10-wide DXT1 level has 3 blocks of 8
    // bytes, 24 in all, so top 4 and left 8 point at 24 + 16 = 40.
    const UINT pitch = std::max(1u, (width + 3) / 4) * blockBytes;
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = data.pixels.data() + static_cast<size_t>(area.top / 4) * pitch +
                    static_cast<size_t>(area.left / 4) * blockBytes;
    return D3D_OK;
  }
  if (IsRenderTarget() || data.pixels.empty()) {
    // A target holds what was drawn; other textures keep the copy made by their first lock.
    ReadColourLevel(name_, level, width, LevelHeight(level), format_, data.pixels);
  }
  data.locked = true;
  data.readOnly = (flags & D3DLOCK_READONLY) != 0;
  // Even for a partial lock the pitch is that of the full level: in an 8-wide R5G6B5 level it is
  // 16, and top 2, left 3 points at 32 + 6 = 38.
  const UINT pitch = width * format_.bytesPerPixel;
  locked->Pitch = static_cast<int32_t>(pitch);
  locked->pBits = data.pixels.data() + static_cast<size_t>(area.top) * pitch +
                  static_cast<size_t>(area.left) * format_.bytesPerPixel;
  return D3D_OK;
}

HRESULT TextureImpl::UnlockRect(UINT level) {
  if (!Owner()->Enter() || level >= levels_ || !levelData_[level].locked) {
    return D3DERR_INVALIDCALL;
  }
  Level& data = levelData_[level];
  data.locked = false;
  // The whole level is sent, whatever part was locked. That is correct because the copy holds the
  // complete level.
  if (!data.readOnly) Upload(level);
  return D3D_OK;
}

void TextureImpl::Upload(UINT level) {
  SetPacking();
  BindForUpload(name_);
  const UINT width = LevelWidth(level);
  const UINT height = LevelHeight(level);
  const uint8_t* pixels = levelData_[level].pixels.data();
  // Declared outside the branch because pixels may point into it until the upload call has read
  // it.
  std::vector<uint8_t> decoded;
  if (DxtBlockBytes(format_.format) != 0) {
    decoded.resize(static_cast<size_t>(width) * height * 4);
    DecodeDxt(format_.format, pixels, width, height, decoded.data());
    pixels = decoded.data();
  }
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(width),
                  static_cast<GLsizei>(height), format_.pixelFormat, format_.pixelType, pixels);
  // Only a write to the top level rebuilds the chain, which replaces whatever was in the lower
  // levels. The texture must still be bound here, so the unbind comes after.
  if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP) != 0 && levels_ > 1) {
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  CheckErrors("Texture::UnlockRect");
}

// --- level surfaces ---

DWORD LevelSurface::AddRef() {
  // A surface has no count of its own: holding one keeps the whole texture alive, and the returned
  // number is the texture's.
  return texture_->AddRefPublic();
}

DWORD LevelSurface::Release() {
  return texture_->ReleasePublic();
}

HRESULT LevelSurface::GetDesc(D3DSURFACE_DESC* desc) {
  return texture_->GetLevelDesc(level_, desc);
}

HRESULT LevelSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return texture_->LockRect(level_, locked, rect, flags);
}

HRESULT LevelSurface::UnlockRect() {
  return texture_->UnlockRect(level_);
}

UINT LevelSurface::Width() const {
  return texture_->LevelWidth(level_);
}

UINT LevelSurface::Height() const {
  return texture_->LevelHeight(level_);
}

void LevelSurface::Attach(GLenum target) {
  // Acts on the framebuffer currently bound to target, so the caller binds that first.
  glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->Name(),
                         static_cast<GLint>(level_));
}

Resource* LevelSurface::Holder() {
  // Bindings are counted on the texture, since that is the object whose destruction would take the
  // surface away.
  return texture_;
}

// --- cube textures ---

CubeTextureImpl::CubeTextureImpl(GlDevice* device, UINT edge, UINT levels, DWORD usage,
                                 const FormatInfo& format, D3DPOOL pool)
    : StageTexture(device, pool), edge_(edge), usage_(usage), format_(format) {
  const UINT full = MipCount(edge, edge);
  levels_ = levels == 0 || levels > full ? full : levels;
  // As with flat textures, targets are stored as 8-bit RGBA, and the lock and upload calls convert
  // to the declared format.
  if (IsRenderTarget()) format_.internalFormat = GL_RGBA8;
  name_ = MakeTexture();
  SetPacking();
  glActiveTexture(GL_TEXTURE0 + kTextureStageCount);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
  glTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_RGBA, format_.swizzle);
  // One flat array holds a face's levels together, then the next face's: with 4 levels, face 2
  // level 1 is entry 2*4 + 1 = 9. The loops below fill surfaces_ in this same order, so one index
  // serves both arrays.
  levelData_.resize(static_cast<size_t>(6) * levels_);
  for (UINT face = 0; face < 6; ++face) {
    for (UINT level = 0; level < levels_; ++level) {
      const UINT e = LevelEdge(level);
      std::vector<uint8_t> zero(static_cast<size_t>(e) * e * format_.bytesPerPixel, 0);
      // GL numbers the six face targets in sequence in Direct3D's order, +X, -X, +Y, -Y, +Z, -Z,
      // so adding the face number is enough.
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level),
                   static_cast<GLint>(format_.internalFormat), static_cast<GLsizei>(e),
                   static_cast<GLsizei>(e), 0, format_.pixelFormat, format_.pixelType, zero.data());
      surfaces_.push_back(
          std::make_unique<CubeFaceSurface>(this, static_cast<D3DCUBEMAP_FACES>(face), level));
    }
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  CheckErrors("CreateCubeTexture");
}

CubeTextureImpl::~CubeTextureImpl() {
  DeleteTexture(name_);
}

DWORD CubeTextureImpl::GetLevelCount() {
  if (!Owner()->Enter()) return 0;
  return levels_;
}

HRESULT CubeTextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!Owner()->Enter() || desc == nullptr || level >= levels_) return D3DERR_INVALIDCALL;
  *desc =
      D3DSURFACE_DESC{format_.format,   D3DRTYPE_SURFACE, usage_, Pool(), D3DMULTISAMPLE_NONE, 0,
                      LevelEdge(level), LevelEdge(level)};
  return D3D_OK;
}

CubeTextureImpl::Level* CubeTextureImpl::Find(D3DCUBEMAP_FACES face, UINT level) {
  // The unsigned cast also rejects negative face values. Null tells the callers that the face or
  // level does not exist.
  if (static_cast<DWORD>(face) >= 6 || level >= levels_) return nullptr;
  return &levelData_[static_cast<size_t>(face) * levels_ + level];
}

HRESULT CubeTextureImpl::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** surface) {
  if (surface != nullptr) *surface = nullptr;
  if (!Owner()->Enter() || surface == nullptr || Find(face, level) == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  // As for flat textures, the reference taken here is the one the surface's Release gives back.
  AddRefPublic();
  *surface = surfaces_[static_cast<size_t>(face) * levels_ + level].get();
  return D3D_OK;
}

HRESULT CubeTextureImpl::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                                  const RECT* rect, DWORD flags) {
  Level* data = Find(face, level);
  RECT area{};
  // The order of the tests matters: data is checked for null before its locked flag is read.
  if (!Owner()->Enter() || locked == nullptr || data == nullptr || data->locked ||
      !RectInside(rect, LevelEdge(level), LevelEdge(level), &area)) {
    return D3DERR_INVALIDCALL;
  }
  const UINT edge = LevelEdge(level);
  const UINT blockBytes = DxtBlockBytes(format_.format);
  if (blockBytes != 0) {
    // The same block rule as for flat textures, with the one edge length serving both directions.
    if (area.left % 4 != 0 || area.top % 4 != 0 ||
        (area.right % 4 != 0 && static_cast<UINT>(area.right) != edge) ||
        (area.bottom % 4 != 0 && static_cast<UINT>(area.bottom) != edge)) {
      return D3DERR_INVALIDCALL;
    }
    if (data->pixels.empty()) data->pixels.assign(DxtLevelBytes(format_.format, edge, edge), 0);
    const UINT pitch = std::max(1u, (edge + 3) / 4) * blockBytes;
    data->locked = true;
    data->readOnly = (flags & D3DLOCK_READONLY) != 0;
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = data->pixels.data() + static_cast<size_t>(area.top / 4) * pitch +
                    static_cast<size_t>(area.left / 4) * blockBytes;
    return D3D_OK;
  }
  // ReadColourLevel binds a flat texture, so the face is read here directly through its own
  // target. A render target is read on every lock, because drawing changes it behind the copy;
  // other cubes are read once.
  if (IsRenderTarget() || data->pixels.empty()) {
    data->pixels.assign(static_cast<size_t>(edge) * edge * format_.bytesPerPixel, 0);
    SetPacking();
    glActiveTexture(GL_TEXTURE0 + kTextureStageCount);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level),
                  format_.pixelFormat, format_.pixelType, data->pixels.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
  data->locked = true;
  data->readOnly = (flags & D3DLOCK_READONLY) != 0;
  const UINT pitch = edge * format_.bytesPerPixel;
  locked->Pitch = static_cast<int32_t>(pitch);
  locked->pBits = data->pixels.data() + static_cast<size_t>(area.top) * pitch +
                  static_cast<size_t>(area.left) * format_.bytesPerPixel;
  return D3D_OK;
}

HRESULT CubeTextureImpl::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  Level* data = Find(face, level);
  if (!Owner()->Enter() || data == nullptr || !data->locked) return D3DERR_INVALIDCALL;
  data->locked = false;
  // Only the locked face and level go back to GL. The remaining faces are untouched.
  if (!data->readOnly) Upload(face, level);
  return D3D_OK;
}

void CubeTextureImpl::Upload(UINT face, UINT level) {
  SetPacking();
  glActiveTexture(GL_TEXTURE0 + kTextureStageCount);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
  const UINT edge = LevelEdge(level);
  const uint8_t* pixels = levelData_[static_cast<size_t>(face) * levels_ + level].pixels.data();
  std::vector<uint8_t> decoded;
  if (DxtBlockBytes(format_.format) != 0) {
    decoded.resize(static_cast<size_t>(edge) * edge * 4);
    DecodeDxt(format_.format, pixels, edge, edge, decoded.data());
    pixels = decoded.data();
  }
  glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level), 0, 0,
                  static_cast<GLsizei>(edge), static_cast<GLsizei>(edge), format_.pixelFormat,
                  format_.pixelType, pixels);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  CheckErrors("CubeTexture::UnlockRect");
}

DWORD CubeFaceSurface::AddRef() {
  return texture_->AddRefPublic();
}

DWORD CubeFaceSurface::Release() {
  return texture_->ReleasePublic();
}

HRESULT CubeFaceSurface::GetDesc(D3DSURFACE_DESC* desc) {
  // All faces share one size and format, so the level alone settles the description.
  return texture_->GetLevelDesc(level_, desc);
}

HRESULT CubeFaceSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return texture_->LockRect(face_, level_, locked, rect, flags);
}

HRESULT CubeFaceSurface::UnlockRect() {
  return texture_->UnlockRect(face_, level_);
}

UINT CubeFaceSurface::Width() const {
  return texture_->LevelEdge(level_);
}

UINT CubeFaceSurface::Height() const {
  return texture_->LevelEdge(level_);
}

void CubeFaceSurface::Attach(GLenum target) {
  // The face picks the GL image target, so each face of a cube can be drawn into separately.
  glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face_,
                         texture_->Name(), static_cast<GLint>(level_));
}

Resource* CubeFaceSurface::Holder() {
  return texture_;
}

// --- volume textures ---

VolumeTextureImpl::VolumeTextureImpl(GlDevice* device, UINT width, UINT height, UINT depth,
                                     UINT levels, DWORD usage, const FormatInfo& format,
                                     D3DPOOL pool)
    : StageTexture(device, pool),
      width_(width),
      height_(height),
      depth_(depth),
      usage_(usage),
      format_(format) {
  UINT full = 1;
  // The chain runs until all three sides are 1, so the longest side sets its length: 8x4x16 has 5
  // levels.
  for (UINT w = width, h = height, d = depth; w > 1 || h > 1 || d > 1; ++full) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    d = std::max(1u, d / 2);
  }
  levels_ = levels == 0 || levels > full ? full : levels;
  name_ = MakeTexture();
  SetPacking();
  glActiveTexture(GL_TEXTURE0 + kTextureStageCount);
  glBindTexture(GL_TEXTURE_3D, name_);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
  glTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_RGBA, format_.swizzle);
  levelData_.resize(levels_);
  for (UINT level = 0; level < levels_; ++level) {
    const UINT w = Size(width_, level), h = Size(height_, level), d = Size(depth_, level);
    std::vector<uint8_t> zero(static_cast<size_t>(w) * h * d * format_.bytesPerPixel, 0);
    glTexImage3D(GL_TEXTURE_3D, static_cast<GLint>(level),
                 static_cast<GLint>(format_.internalFormat), static_cast<GLsizei>(w),
                 static_cast<GLsizei>(h), static_cast<GLsizei>(d), 0, format_.pixelFormat,
                 format_.pixelType, zero.data());
  }
  glBindTexture(GL_TEXTURE_3D, 0);
  CheckErrors("CreateVolumeTexture");
}

VolumeTextureImpl::~VolumeTextureImpl() {
  DeleteTexture(name_);
}

DWORD VolumeTextureImpl::GetLevelCount() {
  if (!Owner()->Enter()) return 0;
  return levels_;
}

HRESULT VolumeTextureImpl::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
  if (!Owner()->Enter() || desc == nullptr || level >= levels_) return D3DERR_INVALIDCALL;
  *desc =
      D3DVOLUME_DESC{format_.format,       D3DRTYPE_VOLUME,    usage_, Pool(), Size(width_, level),
                     Size(height_, level), Size(depth_, level)};
  return D3D_OK;
}

HRESULT VolumeTextureImpl::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                   DWORD flags) {
  if (!Owner()->Enter() || locked == nullptr || level >= levels_ || levelData_[level].locked) {
    return D3DERR_INVALIDCALL;
  }
  const UINT w = Size(width_, level), h = Size(height_, level), d = Size(depth_, level);
  const D3DBOX whole{0, 0, w, h, 0, d};
  const D3DBOX area = box != nullptr ? *box : whole;
  // Empty and inverted boxes are refused. Given that, checking the far sides against the level is
  // enough to keep the near sides inside too.
  if (area.Right <= area.Left || area.Bottom <= area.Top || area.Back <= area.Front ||
      area.Right > w || area.Bottom > h || area.Back > d) {
    return D3DERR_INVALIDCALL;
  }
  Level& data = levelData_[level];
  // GL is read only on the first lock; later locks reuse the copy, which then holds every change
  // made through locks.
  if (data.pixels.empty()) {
    data.pixels.assign(static_cast<size_t>(w) * h * d * format_.bytesPerPixel, 0);
    SetPacking();
    glActiveTexture(GL_TEXTURE0 + kTextureStageCount);
    glBindTexture(GL_TEXTURE_3D, name_);
    glGetTexImage(GL_TEXTURE_3D, static_cast<GLint>(level), format_.pixelFormat, format_.pixelType,
                  data.pixels.data());
    glBindTexture(GL_TEXTURE_3D, 0);
  }
  data.locked = true;
  data.readOnly = (flags & D3DLOCK_READONLY) != 0;
  const UINT rowPitch = w * format_.bytesPerPixel;
  // Slices follow each other without gaps. A 16x8 slice of 4-byte pixels has a row pitch of 64 and
  // a slice pitch of 512, so front 1, top 2, left 3 points at 512 + 128 + 12 = 652.
  const UINT slicePitch = rowPitch * h;
  locked->RowPitch = static_cast<int32_t>(rowPitch);
  locked->SlicePitch = static_cast<int32_t>(slicePitch);
  locked->pBits = data.pixels.data() + static_cast<size_t>(area.Front) * slicePitch +
                  static_cast<size_t>(area.Top) * rowPitch +
                  static_cast<size_t>(area.Left) * format_.bytesPerPixel;
  return D3D_OK;
}

HRESULT VolumeTextureImpl::UnlockBox(UINT level) {
  if (!Owner()->Enter() || level >= levels_ || !levelData_[level].locked) {
    return D3DERR_INVALIDCALL;
  }
  Level& data = levelData_[level];
  data.locked = false;
  // The full level goes up, all slices included, whatever box was locked.
  if (!data.readOnly) Upload(level);
  return D3D_OK;
}

void VolumeTextureImpl::Upload(UINT level) {
  SetPacking();
  glActiveTexture(GL_TEXTURE0 + kTextureStageCount);
  glBindTexture(GL_TEXTURE_3D, name_);
  glTexSubImage3D(
      GL_TEXTURE_3D, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(Size(width_, level)),
      static_cast<GLsizei>(Size(height_, level)), static_cast<GLsizei>(Size(depth_, level)),
      format_.pixelFormat, format_.pixelType, levelData_[level].pixels.data());
  glBindTexture(GL_TEXTURE_3D, 0);
  CheckErrors("VolumeTexture::UnlockBox");
}

// --- the device's surfaces ---

DeviceSurface::DeviceSurface(GlDevice* device, UINT width, UINT height, D3DFORMAT format,
                             bool depth)
    : Resource(device, D3DPOOL_DEFAULT),
      width_(width),
      height_(height),
      format_(format),
      depth_(depth) {
  if (depth) {
    GLenum internal = DepthInternalFormat(format, &stencil_);
    // An unsupported format leaves the surface without a GL object and without an error of its
    // own, so formats need checking before this point.
    if (internal == 0) return;
    name_ = MakeRenderbuffer();
    // Depth is kept in a renderbuffer, which can be attached for drawing but not sampled. This
    // fits with depth surfaces refusing locks.
    glBindRenderbuffer(GL_RENDERBUFFER, name_);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  } else {
    const FormatInfo* info = TextureFormat(format);
    if (info == nullptr) return;
    name_ = MakeTexture();
    BindForUpload(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Colour is stored as 8-bit RGBA whatever the declared format, which matters only when a lock
    // converts. No data is passed, so the content is undefined until something is cleared, drawn
    // or written.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  CheckErrors("DeviceSurface");
}

DeviceSurface::~DeviceSurface() {
  // The name alone does not tell which kind of object it is, so depth_ must keep the value it had
  // at construction.
  if (depth_) {
    DeleteRenderbuffer(name_);
  } else {
    DeleteTexture(name_);
  }
}

HRESULT DeviceSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!Owner()->Enter() || desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{format_,
                          D3DRTYPE_SURFACE,
                          depth_ ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET,
                          D3DPOOL_DEFAULT,
                          D3DMULTISAMPLE_NONE,
                          0,
                          width_,
                          height_};
  return D3D_OK;
}

HRESULT DeviceSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // The lockable flag binds only this public path. LockForCopy skips it, so a copy can read a
  // surface that was not made lockable, under the same remaining checks.
  if (!lockable_) return D3DERR_INVALIDCALL;
  return LockForCopy(locked, rect, flags);
}

HRESULT DeviceSurface::LockForCopy(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!Owner()->Enter() || locked == nullptr || depth_ || locked_) return D3DERR_INVALIDCALL;
  const FormatInfo* info = TextureFormat(format_);
  RECT area{};
  if (info == nullptr || !RectInside(rect, width_, height_, &area)) return D3DERR_INVALIDCALL;
  // Every lock reads the surface afresh, since drawing may have changed it since the last one.
  ReadColourLevel(name_, 0, width_, height_, *info, lockCopy_);
  locked_ = true;
  lockReadOnly_ = (flags & D3DLOCK_READONLY) != 0;
  const UINT pitch = width_ * info->bytesPerPixel;
  locked->Pitch = static_cast<int32_t>(pitch);
  locked->pBits = lockCopy_.data() + static_cast<size_t>(area.top) * pitch +
                  static_cast<size_t>(area.left) * info->bytesPerPixel;
  return D3D_OK;
}

HRESULT DeviceSurface::UnlockRect() {
  if (!Owner()->Enter() || !locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // The complete surface is written back, including pixels outside the locked rectangle. Anything
  // drawn into it between lock and unlock is therefore overwritten by the older copy.
  if (!lockReadOnly_) {
    // Can't be null here: LockForCopy refuses a format without a table entry, and the surface is
    // locked.
    const FormatInfo* info = TextureFormat(format_);
    SetPacking();
    BindForUpload(name_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_),
                    static_cast<GLsizei>(height_), info->pixelFormat, info->pixelType,
                    lockCopy_.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    CheckErrors("Surface::UnlockRect");
  }
  // clear alone would keep the memory. A full-size copy is not worth holding, because the next
  // lock reads again anyway.
  lockCopy_.clear();
  lockCopy_.shrink_to_fit();
  return D3D_OK;
}

void DeviceSurface::Attach(GLenum target) {
  if (depth_) {
    // Formats with stencil attach to both points at once, and the others to depth alone.
    glFramebufferRenderbuffer(target, stencil_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, name_);
  } else {
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
  }
}

// --- plain surfaces ---

PlainSurface::PlainSurface(GlDevice* device, UINT width, UINT height, const FormatInfo& format,
                           D3DPOOL pool)
    : Resource(device, pool),
      width_(width),
      height_(height),
      format_(format),
      pixels_(static_cast<size_t>(width) * height * format.bytesPerPixel, 0) {}

HRESULT PlainSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!Owner()->Enter() || desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{format_.format, D3DRTYPE_SURFACE, 0, Pool(), D3DMULTISAMPLE_NONE, 0,
                          width_,         height_};
  return D3D_OK;
}

// The flags are ignored because there is nothing to upload: the caller writes straight into the
// surface's only storage. The locked flag still refuses a second lock until UnlockRect.
HRESULT PlainSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  RECT area{};
  if (!Owner()->Enter() || locked == nullptr || locked_ ||
      !RectInside(rect, width_, height_, &area)) {
    return D3DERR_INVALIDCALL;
  }
  locked_ = true;
  const UINT pitch = width_ * format_.bytesPerPixel;
  locked->Pitch = static_cast<int32_t>(pitch);
  locked->pBits = pixels_.data() + static_cast<size_t>(area.top) * pitch +
                  static_cast<size_t>(area.left) * format_.bytesPerPixel;
  return D3D_OK;
}

HRESULT PlainSurface::UnlockRect() {
  if (!Owner()->Enter() || !locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

// --- buffers ---

namespace {

// The part of a buffer a lock covers: size 0 locks from the offset to the end.
bool LockRange(UINT length, UINT offset, UINT size, UINT* outSize) {
  // Checked first so that length - offset can't wrap below zero. In a 100-byte buffer, offset 40
  // with size 0 covers 60 bytes and offset 40 with size 70 is refused. Offset 100 with size 0
  // gives an empty range, which still counts as a lock.
  if (offset > length) return false;
  if (size == 0) size = length - offset;
  if (size > length - offset) return false;
  *outSize = size;
  return true;
}

}  // namespace

// The CPU copy lasts as long as the buffer and starts as zeros, which are uploaded at once. Locks
// point into this copy, so they never wait for GL or read from it.
BufferStore::BufferStore(UINT length, const char* what) : data_(length, 0), what_(what) {
  name_ = MakeBuffer();
  // Element buffers are bound through the device's vertex array at draw time; an array buffer
  // binding uploads both kinds.
  glBindBuffer(GL_ARRAY_BUFFER, name_);
  glBufferData(GL_ARRAY_BUFFER, length, data_.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  CheckErrors(what_);
}

BufferStore::~BufferStore() {
  DeleteBuffer(name_);
}

HRESULT BufferStore::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  UINT range = 0;
  // One lock at a time; a refused one changes neither the stored range nor the caller's pointer.
  // The vertex and index buffer wrappers clear that pointer beforehand.
  if (data == nullptr || locked_ || !LockRange(Length(), offset, size, &range)) {
    return D3DERR_INVALIDCALL;
  }
  locked_ = true;
  lockOffset_ = offset;
  lockSize_ = range;
  lockReadOnly_ = (flags & D3DLOCK_READONLY) != 0;
  *data = data_.data() + offset;
  return D3D_OK;
}

HRESULT BufferStore::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // Only the locked range is sent. Bytes written outside it would stay in the CPU copy and not
  // reach GL until a later lock covers them. An empty range skips the call.
  if (!lockReadOnly_ && lockSize_ > 0) {
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    glBufferSubData(GL_ARRAY_BUFFER, lockOffset_, lockSize_, data_.data() + lockOffset_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    CheckErrors(what_);
  }
  return D3D_OK;
}

VertexBufferImpl::VertexBufferImpl(GlDevice* device, UINT length, DWORD, D3DPOOL pool)
    : Resource(device, pool), store_(length, "VertexBuffer") {}

HRESULT VertexBufferImpl::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  // Cleared before the checks, so a failed lock leaves null behind.
  if (data != nullptr) *data = nullptr;
  if (!Owner()->Enter()) return D3DERR_INVALIDCALL;
  return store_.Lock(offset, size, data, flags);
}

HRESULT VertexBufferImpl::Unlock() {
  if (!Owner()->Enter()) return D3DERR_INVALIDCALL;
  return store_.Unlock();
}

IndexBufferImpl::IndexBufferImpl(GlDevice* device, UINT length, DWORD, D3DFORMAT format,
                                 D3DPOOL pool)
    : Resource(device, pool), store_(length, "IndexBuffer"), format_(format) {}

HRESULT IndexBufferImpl::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (data != nullptr) *data = nullptr;
  if (!Owner()->Enter()) return D3DERR_INVALIDCALL;
  return store_.Lock(offset, size, data, flags);
}

HRESULT IndexBufferImpl::Unlock() {
  if (!Owner()->Enter()) return D3DERR_INVALIDCALL;
  return store_.Unlock();
}

// --- vertex layouts ---

VertexLayout LayoutForFvf(DWORD fvf) {
  // Walks the components in the fixed order a vertex format stores them, adding up the offset.
  // XYZRHW with a diffuse colour and one two-float texture set puts them at 0, 16 and 20, for a
  // stride of 28. The early returns leave valid unset, and callers must check it before using the
  // layout.
  VertexLayout layout;
  UINT offset = 0;
  auto add = [&](int slot, GLint size, GLenum type, GLboolean normalized, UINT bytes) {
    layout.attributes.push_back({slot, size, type, normalized, offset, 0});
    layout.slots |= 1u << slot;
    offset += bytes;
  };
  // The position bits are compared as one field. Testing single bits would mistake a format with
  // blend weights for a plain position.
  const DWORD position = fvf & 0x400E;
  if (position == D3DFVF_XYZ) {
    add(kSlotPosition, 3, GL_FLOAT, GL_FALSE, 12);
  } else if (position == D3DFVF_XYZRHW) {
    add(kSlotPosition, 4, GL_FLOAT, GL_FALSE, 16);
    layout.pretransformed = true;
  } else {
    // Blend weights and XYZW come with vertex blending; a format without a position draws
    // nothing.
    return layout;
  }
  if ((fvf & D3DFVF_NORMAL) != 0) add(kSlotNormal, 3, GL_FLOAT, GL_FALSE, 12);
  // Point size is stepped over, not fed to the shader. Without the 4 bytes, every later component
  // would be read from the wrong place.
  if ((fvf & D3DFVF_PSIZE) != 0) offset += 4;
  // A colour lies in memory as B, G, R, A bytes. Passing GL_BGRA as the size makes GL swap them to
  // RGBA, which it permits only for normalized attributes of this kind.
  if ((fvf & D3DFVF_DIFFUSE) != 0) add(kSlotDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  if ((fvf & D3DFVF_SPECULAR) != 0) add(kSlotSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (texCount > 8) return layout;
  for (DWORD set = 0; set < texCount; ++set) {
    // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static constexpr GLint kSizes[4] = {2, 3, 4, 1};
    const GLint size = kSizes[(fvf >> (16 + set * 2)) & 3];
    // The size is in floats, so the bytes are four times that: a set with code 1 is three floats
    // and moves the offset by 12.
    add(kSlotTexCoord0 + static_cast<int>(set), size, GL_FLOAT, GL_FALSE,
        static_cast<UINT>(size) * 4);
  }
  layout.fvfStride = offset;
  layout.valid = true;
  return layout;
}

// Offsets and streams come from the elements themselves, so their order is free and no stride is
// worked out. The count must leave out the end marker, whose stream number would fail the stream
// check and make the whole layout invalid.
VertexLayout LayoutForDeclaration(const D3DVERTEXELEMENT9* elements, UINT count) {
  VertexLayout layout;
  bool hasPosition = false;
  for (UINT i = 0; i < count; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    int slot = -1;
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION:
      case D3DDECLUSAGE_POSITIONT:
        if (e.UsageIndex == 0) {
          slot = kSlotPosition;
          // POSITIONT marks vertices already in screen space, as XYZRHW does in a vertex format.
          layout.pretransformed = e.Usage == D3DDECLUSAGE_POSITIONT;
          hasPosition = true;
        }
        break;
      case D3DDECLUSAGE_NORMAL:
        if (e.UsageIndex == 0) slot = kSlotNormal;
        break;
      case D3DDECLUSAGE_COLOR:
        if (e.UsageIndex < 2) slot = e.UsageIndex == 0 ? kSlotDiffuse : kSlotSpecular;
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (e.UsageIndex < 8) slot = kSlotTexCoord0 + e.UsageIndex;
        break;
      default:
        break;  // blending, tangents and the rest are read by no stage of this device
    }
    // Streams 0 to 3 are accepted. A fresh layout is returned, so nothing gathered so far leaks
    // out with the refusal.
    if (e.Stream >= 4) return VertexLayout{};
    GLint size = 0;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
    switch (e.Type) {
      case D3DDECLTYPE_FLOAT1:
      case D3DDECLTYPE_FLOAT2:
      case D3DDECLTYPE_FLOAT3:
      case D3DDECLTYPE_FLOAT4:
        // The four float types have consecutive values, so the distance from FLOAT1 gives the
        // count: FLOAT3 is 2 + 1 = 3.
        size = e.Type - D3DDECLTYPE_FLOAT1 + 1;
        break;
      case D3DDECLTYPE_D3DCOLOR:
        size = GL_BGRA;
        type = GL_UNSIGNED_BYTE;
        normalized = GL_TRUE;
        break;
      case D3DDECLTYPE_UBYTE4:
        size = 4;
        // Not normalized, so a byte of 255 reaches the shader as 255.0; UBYTE4N below turns the
        // same byte into 1.0.
        type = GL_UNSIGNED_BYTE;
        break;
      case D3DDECLTYPE_UBYTE4N:
        size = 4;
        type = GL_UNSIGNED_BYTE;
        normalized = GL_TRUE;
        break;
      case D3DDECLTYPE_SHORT2:
      case D3DDECLTYPE_SHORT4:
        size = e.Type == D3DDECLTYPE_SHORT2 ? 2 : 4;
        type = GL_SHORT;
        break;
      default:
        return VertexLayout{};
    }
    // An element with an unread usage is skipped only here, after the stream and type checks, so
    // an unknown type in it still rejects the declaration.
    if (slot < 0) continue;
    if ((layout.slots >> slot) & 1) return VertexLayout{};  // one element per input
    layout.attributes.push_back({slot, size, type, normalized, e.Offset, e.Stream});
    layout.slots |= 1u << slot;
  }
  // Without a position of usage index 0 the layout stays invalid, even when its other elements
  // were accepted.
  layout.valid = hasPosition;
  return layout;
}

HRESULT DeclarationImpl::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  if (!Owner()->Enter() || count == nullptr) return D3DERR_INVALIDCALL;
  // A null array asks for the count alone. Otherwise the array must have room for every element,
  // because the incoming count is not consulted, so callers ask for the count first.
  if (elements != nullptr) {
    std::copy(elements_.begin(), elements_.end(), elements);
  }
  *count = static_cast<UINT>(elements_.size());
  return D3D_OK;
}

}  // namespace gfx::gl
