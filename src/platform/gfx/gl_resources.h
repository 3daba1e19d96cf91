#pragma once
// The device's resources over OpenGL: textures and their level surfaces, the back buffer and
// depth surfaces, vertex and index buffers, vertex declarations, and the vertex layouts the
// draws read. Internal to the layer.
//
// References: a resource counts the caller's references (AddRef/Release) and, apart, the
// device's bindings (a stage texture, a stream, a render target, a value held by a state
// block). It lives while either count is above zero; while the caller holds it, it also holds
// a reference to its device. Reset looks only at the caller's references: a bound resource
// that the caller released does not stop it (Reset unbinds everything).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/d3d9_device.h"
#include "platform/gfx/gl_api.h"

namespace gfx::gl {

class GlDevice;

class Resource {
 public:
  Resource(GlDevice* device, D3DPOOL pool) : device_(device), pool_(pool) {}
  virtual ~Resource() = default;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  DWORD AddRefPublic();
  DWORD ReleasePublic();
  void AddBind();
  void DropBind();
  DWORD PublicRefs() const;
  // For what the device owns: no caller reference, one binding (the device's own).
  void StartBoundOnly();
  GlDevice* Owner() const { return device_; }
  D3DPOOL Pool() const { return pool_; }
  // Whether a Reset must be refused while the caller holds this resource.
  virtual bool BlocksReset() const { return pool_ == D3DPOOL_DEFAULT; }

 private:
  GlDevice* device_;
  D3DPOOL pool_;
  DWORD public_ = 1;  // the creator's reference
  DWORD bind_ = 0;
};

// A binding held by the device's state record or a state block.
template <class T>
class BindRef {
 public:
  BindRef() = default;
  BindRef(const BindRef& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->AddBind();
  }
  BindRef& operator=(const BindRef& other) {
    Reset(other.ptr_);
    return *this;
  }
  ~BindRef() { Reset(nullptr); }
  void Reset(T* ptr) {
    if (ptr == ptr_) return;
    if (ptr != nullptr) ptr->AddBind();
    T* old = ptr_;
    ptr_ = ptr;
    if (old != nullptr) old->DropBind();
  }
  T* get() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  bool operator==(const BindRef& other) const { return ptr_ == other.ptr_; }

 private:
  T* ptr_ = nullptr;
};

// How a format is kept in GL and laid out in locked memory.
struct FormatInfo {
  D3DFORMAT format;
  UINT bytesPerPixel;
  GLenum internalFormat;
  GLenum pixelFormat;
  GLenum pixelType;
  GLint swizzle[4];
};
// The texture formats the device makes, or null.
const FormatInfo* TextureFormat(D3DFORMAT format);
// The GL renderbuffer format of a depth format (0 when not a depth format the device makes),
// and whether it has stencil.
GLenum DepthInternalFormat(D3DFORMAT format, bool* stencil);
bool IsRenderTargetFormat(D3DFORMAT format);

// A colour or depth surface the device can draw into.
class SurfaceImpl : public Surface {
 public:
  virtual bool IsDepth() const = 0;
  virtual UINT Width() const = 0;
  virtual UINT Height() const = 0;
  // Attaches the surface to the bound draw framebuffer.
  virtual void Attach(GLenum target) = 0;
  // The resource whose bindings keep the surface alive.
  virtual Resource* Holder() = 0;
  void AddBind() { Holder()->AddBind(); }
  void DropBind() { Holder()->DropBind(); }
};

// What a texture stage binds: a texture of any kind.
class StageTexture : public Resource {
 public:
  using Resource::Resource;
  virtual GLuint Name() const = 0;
  // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP or GL_TEXTURE_3D.
  virtual GLenum Target() const = 0;
  // The interface the caller holds.
  virtual BaseTexture* Interface() = 0;
};

class TextureImpl;

// A level of a texture: its references are the texture's.
class LevelSurface final : public SurfaceImpl {
 public:
  LevelSurface(TextureImpl* texture, UINT level) : texture_(texture), level_(level) {}
  DWORD AddRef() override;
  DWORD Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;
  bool IsDepth() const override { return false; }
  UINT Width() const override;
  UINT Height() const override;
  void Attach(GLenum target) override;
  Resource* Holder() override;

 private:
  TextureImpl* texture_;
  UINT level_;
};

class TextureImpl final : public Texture, public StageTexture {
 public:
  TextureImpl(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
              const FormatInfo& format, D3DPOOL pool);
  ~TextureImpl() override;

  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  DWORD GetLevelCount() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, Surface** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  GLuint Name() const override { return name_; }
  GLenum Target() const override { return GL_TEXTURE_2D; }
  BaseTexture* Interface() override { return this; }
  UINT LevelWidth(UINT level) const;
  UINT LevelHeight(UINT level) const;
  UINT Levels() const { return levels_; }
  bool IsRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
  D3DFORMAT Format() const { return format_.format; }

 private:
  struct Level {
    std::vector<uint8_t> pixels;  // the locked copy, in the format's layout, top row first
    bool locked = false;
    bool readOnly = false;
  };
  void Upload(UINT level);

  UINT width_;
  UINT height_;
  UINT levels_;
  DWORD usage_;
  FormatInfo format_;
  GLuint name_ = 0;
  std::vector<Level> levelData_;
  std::vector<std::unique_ptr<LevelSurface>> surfaces_;
};

class CubeTextureImpl;

// A level of one face of a cube texture: its references are the texture's.
class CubeFaceSurface final : public SurfaceImpl {
 public:
  CubeFaceSurface(CubeTextureImpl* texture, D3DCUBEMAP_FACES face, UINT level)
      : texture_(texture), face_(face), level_(level) {}
  DWORD AddRef() override;
  DWORD Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;
  bool IsDepth() const override { return false; }
  UINT Width() const override;
  UINT Height() const override;
  void Attach(GLenum target) override;
  Resource* Holder() override;
  CubeTextureImpl* Cube() const { return texture_; }

 private:
  CubeTextureImpl* texture_;
  D3DCUBEMAP_FACES face_;
  UINT level_;
};

// Six faces of levels, each kept as a texture's level is: a copy in memory for locks.
class CubeTextureImpl final : public CubeTexture, public StageTexture {
 public:
  CubeTextureImpl(GlDevice* device, UINT edge, UINT levels, DWORD usage, const FormatInfo& format,
                  D3DPOOL pool);
  ~CubeTextureImpl() override;

  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  DWORD GetLevelCount() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

  GLuint Name() const override { return name_; }
  GLenum Target() const override { return GL_TEXTURE_CUBE_MAP; }
  BaseTexture* Interface() override { return this; }
  UINT LevelEdge(UINT level) const { return std::max(1u, edge_ >> level); }
  bool IsRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }

 private:
  struct Level {
    std::vector<uint8_t> pixels;
    bool locked = false;
    bool readOnly = false;
  };
  Level* Find(D3DCUBEMAP_FACES face, UINT level);
  void Upload(UINT face, UINT level);

  UINT edge_;
  UINT levels_;
  DWORD usage_;
  FormatInfo format_;
  GLuint name_ = 0;
  std::vector<Level> levelData_;  // face * levels_ + level
  std::vector<std::unique_ptr<CubeFaceSurface>> surfaces_;
};

// Slices of levels, kept in memory for locks.
class VolumeTextureImpl final : public VolumeTexture, public StageTexture {
 public:
  VolumeTextureImpl(GlDevice* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                    const FormatInfo& format, D3DPOOL pool);
  ~VolumeTextureImpl() override;

  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  DWORD GetLevelCount() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
  HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
  HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
  HRESULT UnlockBox(UINT level) override;

  GLuint Name() const override { return name_; }
  GLenum Target() const override { return GL_TEXTURE_3D; }
  BaseTexture* Interface() override { return this; }

 private:
  struct Level {
    std::vector<uint8_t> pixels;
    bool locked = false;
    bool readOnly = false;
  };
  UINT Size(UINT full, UINT level) const { return std::max(1u, full >> level); }
  void Upload(UINT level);

  UINT width_;
  UINT height_;
  UINT depth_;
  UINT levels_;
  DWORD usage_;
  FormatInfo format_;
  GLuint name_ = 0;
  std::vector<Level> levelData_;
};

// The back buffer's colour (a GL texture) or a depth surface (a renderbuffer), owned by the
// device or made by CreateDepthStencilSurface.
class DeviceSurface final : public SurfaceImpl, public Resource {
 public:
  // A colour surface (the back buffer) or a depth surface; blocksReset for all the device's
  // surfaces (a held back buffer or depth surface stops a Reset).
  DeviceSurface(GlDevice* device, UINT width, UINT height, D3DFORMAT format, bool depth);
  ~DeviceSurface() override;

  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;
  bool IsDepth() const override { return depth_; }
  UINT Width() const override { return width_; }
  UINT Height() const override { return height_; }
  void Attach(GLenum target) override;
  Resource* Holder() override { return this; }
  bool BlocksReset() const override { return true; }
  bool Valid() const { return name_ != 0; }
  // The back buffer locks only when the present parameters asked for it.
  void SetLockable(bool lockable) { lockable_ = lockable; }
  GLuint Name() const { return name_; }
  // A lock for the device's own copies: the back buffer locks whatever its parameters say.
  HRESULT LockForCopy(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);

 private:
  UINT width_;
  UINT height_;
  D3DFORMAT format_;
  bool depth_;
  bool stencil_ = false;
  GLuint name_ = 0;
  std::vector<uint8_t> lockCopy_;
  bool locked_ = false;
  bool lockReadOnly_ = false;
  bool lockable_ = true;
};

// An off-screen plain surface: pixels in memory, locked and copied, never drawn into.
class PlainSurface final : public SurfaceImpl, public Resource {
 public:
  PlainSurface(GlDevice* device, UINT width, UINT height, const FormatInfo& format, D3DPOOL pool);
  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;
  bool IsDepth() const override { return false; }
  UINT Width() const override { return width_; }
  UINT Height() const override { return height_; }
  void Attach(GLenum) override {}
  Resource* Holder() override { return this; }

 private:
  UINT width_;
  UINT height_;
  FormatInfo format_;
  std::vector<uint8_t> pixels_;
  bool locked_ = false;
};

// Reads a colour texture level (the whole level) in the given format's layout, top row first.
void ReadColourLevel(GLuint texture, UINT level, UINT width, UINT height, const FormatInfo& format,
                     std::vector<uint8_t>& out);

// The memory copy and the GL buffer behind a vertex or an index buffer, with its lock: a lock
// hands out the copy, the unlock uploads what it covered.
class BufferStore {
 public:
  // what names the buffer kind in GL error checks.
  BufferStore(UINT length, const char* what);
  ~BufferStore();
  BufferStore(const BufferStore&) = delete;
  BufferStore& operator=(const BufferStore&) = delete;

  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT Unlock();
  GLuint Name() const { return name_; }
  UINT Length() const { return static_cast<UINT>(data_.size()); }

 private:
  std::vector<uint8_t> data_;
  GLuint name_ = 0;
  const char* what_;
  bool locked_ = false;
  UINT lockOffset_ = 0;
  UINT lockSize_ = 0;
  bool lockReadOnly_ = false;
};

class VertexBufferImpl final : public VertexBuffer, public Resource {
 public:
  VertexBufferImpl(GlDevice* device, UINT length, DWORD usage, D3DPOOL pool);
  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  UINT Size() override { return store_.Length(); }
  GLuint Name() const { return store_.Name(); }
  UINT Length() const { return store_.Length(); }

 private:
  BufferStore store_;
};

class IndexBufferImpl final : public IndexBuffer, public Resource {
 public:
  IndexBufferImpl(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  UINT Size() override { return store_.Length(); }
  D3DFORMAT Format() override { return format_; }
  GLuint Name() const { return store_.Name(); }
  UINT Length() const { return store_.Length(); }
  UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }

 private:
  BufferStore store_;
  D3DFORMAT format_;
};

// Where the draws find each vertex input.
enum AttributeSlot : int {
  kSlotPosition = 0,
  kSlotNormal = 1,
  kSlotDiffuse = 2,
  kSlotSpecular = 3,
  kSlotTexCoord0 = 4,  // up to kSlotTexCoord0 + 7
  kSlotCount = 12,
};

struct VertexLayout {
  struct Attribute {
    int slot;
    GLint size;  // components, or GL_BGRA for D3DCOLOR
    GLenum type;
    GLboolean normalized;
    UINT offset;
    UINT stream;
  };
  std::vector<Attribute> attributes;
  bool valid = false;
  bool pretransformed = false;
  uint32_t slots = 0;  // bit per slot present
  UINT fvfStride = 0;  // the stride an FVF implies (0 for declarations)
};

// The layout of a flexible vertex format; invalid for formats the device does not draw.
VertexLayout LayoutForFvf(DWORD fvf);

class DeclarationImpl final : public VertexDeclaration, public Resource {
 public:
  DeclarationImpl(GlDevice* device, std::vector<D3DVERTEXELEMENT9> elements, VertexLayout layout)
      : Resource(device, D3DPOOL_MANAGED),
        elements_(std::move(elements)),
        layout_(std::move(layout)) {}
  DWORD AddRef() override { return AddRefPublic(); }
  DWORD Release() override { return ReleasePublic(); }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  const VertexLayout& Layout() const { return layout_; }
  bool BlocksReset() const override { return false; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;  // ends with the end marker
  VertexLayout layout_;
};

// The layout of a declaration (elements up to the end marker, at most kMaxDeclarationElements);
// invalid when an element names a type, stream or usage the device does not read.
inline constexpr UINT kMaxDeclarationElements = 64;
VertexLayout LayoutForDeclaration(const D3DVERTEXELEMENT9* elements, UINT count);

}  // namespace gfx::gl
