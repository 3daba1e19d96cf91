// The OpenGL device: creation and destruction, threads, loss and reset, the back buffer and
// targets, resources, the state record's setters and getters, and state blocks. Drawing and
// clearing are in gl_device_draw.cpp.

#include "platform/gfx/gl_device.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/gl_display.h"
#include "platform/gfx/gl_dxt.h"

namespace gfx::gl {

namespace {

bool IsBackBufferFormat(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
         format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// The devices that are alive, so that the test switch can find them.
std::mutex g_devicesLock;
// Plain pointers that hold no reference. The constructor inserts and the destructor erases under
// g_devicesLock, so a device found while the lock is held has not begun to be torn down.
std::set<GlDevice*> g_devices;

}  // namespace

std::mutex& GlDevice::RefLock() {
  static std::mutex lock;
  return lock;
}

// Picks the window, makes a matching context, builds the device on it and then its back buffer.
// The window argument wins over params->hDeviceWindow, and one of them must be given. On success
// params is overwritten with the values really used, and on failure *device stays null.
HRESULT GlDevice::Create(const Adapter& adapter, Window* window, D3DPRESENT_PARAMETERS* params,
                         Device** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (params == nullptr) return D3DERR_INVALIDCALL;
  Window* target = window != nullptr ? window : params->hDeviceWindow;
  if (target == nullptr) return D3DERR_INVALIDCALL;
  std::unique_ptr<Context> context =
      target->Headless() ? CreateHeadlessContext() : CreateSdlContext(*target);
  if (!context) return D3DERR_NOTAVAILABLE;
  auto* made = new GlDevice(adapter, target, std::move(context));
  D3DPRESENT_PARAMETERS wanted = *params;
  if (!made->MakeBackBuffer(wanted)) {
    made->Release();
    return D3DERR_INVALIDCALL;
  }
  // Comes after MakeBackBuffer because it needs the resolved size: a request of 0 by 0 on an 800
  // by 600 client area passes 800 and 600 here.
  SetDefaultStates(made->state_, made->params_.BackBufferWidth, made->params_.BackBufferHeight,
                   made->params_.EnableAutoDepthStencil != 0);
  *params = made->params_;
  *device = made;
  return D3D_OK;
}

// Needs the context current on the calling thread, as both factories leave it, because GL calls
// follow at once. That thread becomes the device's owner.
GlDevice::GlDevice(const Adapter& adapter, Window* window, std::unique_ptr<Context> context)
    : adapter_(adapter), window_(window), context_(std::move(context)) {
  owner_ = std::this_thread::get_id();
  for (int i = 0; i < 256; ++i) {
    // Spreads 0..255 evenly over the 16-bit range: 0 gives 0, 128 gives 32896 and 255 gives 65535.
    // SetGammaRamp tests for the same numbers to recognise an identity ramp.
    const WORD value = static_cast<WORD>(i * 257);
    gamma_.red[i] = value;
    gamma_.green[i] = value;
    gamma_.blue[i] = value;
  }
  framebuffer_ = MakeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  vertexArray_ = MakeVertexArray();
  // A core profile context cannot draw without a vertex array object bound.
  glBindVertexArray(vertexArray_);
  upVertices_ = MakeBuffer();
  upIndices_ = MakeBuffer();
  // Each texture unit gets a sampler object of its own, whose filtering and addressing settings
  // take the place of those stored in the bound texture.
  for (GLuint unit = 0; unit < kTextureStageCount; ++unit) {
    samplers_[unit] = MakeSampler();
    glBindSampler(unit, samplers_[unit]);
  }
  // Clockwise screen triangles face the viewer. The framebuffer keeps the top row first, which
  // mirrors the screen vertically, so GL sees them counter-clockwise.
  glFrontFace(GL_CCW);
  // Flat shading takes the first vertex's colours, as Direct3D does.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  CheckErrors("CreateDevice");
  // The device joins the set at the end of construction, so the test switch finds it only once it
  // is built.
  std::lock_guard<std::mutex> guard(g_devicesLock);
  g_devices.insert(this);
}

// Tears down in a fixed order: out of the device set, claim the context if possible, drop what the
// state and the targets hold, delete queued resources, delete the device's own GL names, and last
// the context. Moving the context earlier would leave the GL deletions without one.
GlDevice::~GlDevice() {
  {
    std::lock_guard<std::mutex> guard(g_devicesLock);
    g_devices.erase(this);
  }
  // Delete on this thread when it owns the context or nobody does; else the context's own
  // destruction takes the names with it.
  const std::thread::id me = std::this_thread::get_id();
  std::thread::id none{};
  bool current = false;
  // Three cases. This thread is the owner; nobody is, and the exchange claims the device; or
  // another thread is, and the exchange fails and leaves current false. A default-constructed
  // thread id stands for no owner.
  if (owner_.load() == me || owner_.compare_exchange_strong(none, me)) {
    current = context_->EnsureCurrent();
  }
  // Without an owner, a DestroyResource call made during the steps below takes its queueing
  // branch, and the queue is emptied further down.
  if (!current) owner_ = std::thread::id{};
  // A block still being recorded was neither tracked nor handed out, so the device is its sole
  // owner and deletes it directly.
  if (recording_ != nullptr) {
    delete recording_;
    recording_ = nullptr;
  }
  SetDefaultStates(state_, 1, 1, false);
  renderTarget_.Reset(nullptr);
  depthSurface_.Reset(nullptr);
  ReleaseBackBuffer();
  // Comes after the resets above, which may have queued more. The list is swapped out under the
  // lock and deleted outside it, because DestroyResource takes the same non-recursive lock and a
  // delete that led back there would deadlock.
  std::vector<Resource*> pending;
  {
    std::lock_guard<std::mutex> guard(resourcesLock_);
    pending.swap(pendingDestroy_);
  }
  for (Resource* resource : pending) delete resource;
  // With the context current the names are deleted one by one, and those not made yet are 0 and
  // skipped. Otherwise only the count is corrected, where the fixed 4 stands for the two buffers,
  // the vertex array and framebuffer_. With 3 programs and none of the three optional names, that
  // takes off 3 + kTextureStageCount + 4. A new GL object owned by the device has to be added to
  // both branches.
  if (current) {
    programs_.Clear();
    for (GLuint& sampler : samplers_) DeleteSampler(sampler);
    DeleteBuffer(upVertices_);
    DeleteBuffer(upIndices_);
    DeleteVertexArray(vertexArray_);
    DeleteFramebuffer(framebuffer_);
    DeleteFramebuffer(presentFramebuffer_);
    DeleteProgram(gammaProgram_);
    DeleteTexture(gammaRamp_);
    CheckErrors("device release");
    context_->ReleaseCurrent();
  } else {
    // Another thread holds the context: its destruction deletes what it made.
    CountDeleted(programs_.Size() + kTextureStageCount + 4 + (presentFramebuffer_ != 0 ? 1 : 0) +
                 (gammaProgram_ != 0 ? 1 : 0) + (gammaRamp_ != 0 ? 1 : 0));
  }
  // Explicit, so that the context goes here and not in the members' reverse order of declaration.
  context_.reset();
}

DWORD GlDevice::AddRef() {
  return ++refs_;
}

DWORD GlDevice::Release() {
  // Kept in a local because no member may be read after delete this.
  const DWORD count = --refs_;
  if (count == 0) delete this;
  return count;
}

// The gate at the start of the device's calls. It fails on a thread that does not own the device,
// makes the context current again if another device's context took its place, and deletes the
// resources other threads have queued. A new method that touches GL or state_ has to pass through
// it first.
bool GlDevice::Enter() {
  if (owner_.load() != std::this_thread::get_id()) return false;
  if (!context_->EnsureCurrent()) return false;
  // Reading the atomic flag spares the common case the lock.
  if (hasPending_.load()) {
    std::vector<Resource*> pending;
    {
      std::lock_guard<std::mutex> guard(resourcesLock_);
      pending.swap(pendingDestroy_);
      // Cleared under the lock that guards the push, so a resource queued just afterwards raises
      // the flag again and is not forgotten.
      hasPending_ = false;
    }
    for (Resource* resource : pending) delete resource;
    // GL unbinds a texture when it is deleted and may give its name to the next one, so a
    // remembered binding could wrongly look up to date.
    ForgetBoundTextures();
  }
  return true;
}

// Registers the resource for Reset, which walks this set to find what would block it.
// DestroyResource takes it out again.
void GlDevice::TrackResource(Resource* resource) {
  std::lock_guard<std::mutex> guard(resourcesLock_);
  resources_.insert(resource);
}

// May be called on any thread. The resource leaves the tracked set at once, but its deletion waits
// for the owner when GL cannot be used here.
void GlDevice::DestroyResource(Resource* resource) {
  {
    std::lock_guard<std::mutex> guard(resourcesLock_);
    resources_.erase(resource);
    // Asks IsCurrent and does not switch contexts: when another device's context is current on
    // this thread, the resource is queued and the next Enter deletes it.
    if (owner_.load() != std::this_thread::get_id() || !context_->IsCurrent()) {
      pendingDestroy_.push_back(resource);
      hasPending_ = true;
      return;
    }
  }
  // Outside the lock, so that a destructor that reaches another DestroyResource does not deadlock.
  delete resource;
  ForgetBoundTextures();
}

// --- threads ---

HRESULT GlDevice::AcquireThread() {
  const std::thread::id me = std::this_thread::get_id();
  // A repeated call by the owner is allowed and simply makes the context current again.
  if (owner_.load() == me) return context_->EnsureCurrent() ? D3D_OK : D3DERR_INVALIDCALL;
  std::thread::id none{};
  // Succeeds only while the device has no owner, so of several threads trying at once one wins and
  // the others fail without waiting. The present owner has to call ReleaseThread first.
  if (!owner_.compare_exchange_strong(none, me)) return D3DERR_INVALIDCALL;
  if (!context_->MakeCurrent()) {
    // Gives the claim back, or no other thread could take the device although this one cannot use
    // it.
    owner_ = std::thread::id{};
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// The order matters. The commands are flushed while the context is still current, then it is
// unbound, and the owner is cleared last. If the owner went first, another thread could win
// AcquireThread and be refused the context because it was still current here.
HRESULT GlDevice::ReleaseThread() {
  if (!Enter()) return D3DERR_INVALIDCALL;
  glFlush();
  context_->ReleaseCurrent();
  owner_ = std::thread::id{};
  return D3D_OK;
}

bool GlDevice::OwnedByThisThread() {
  return owner_.load() == std::this_thread::get_id();
}

// --- loss and reset ---

HRESULT GlDevice::TestCooperativeLevel() {
  if (!Enter()) return D3DERR_INVALIDCALL;
  // A failed Reset sets lost_, and one that succeeds clears it.
  return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// Works in two stages. The checks come first and a refusal there changes nothing. After them the
// states, targets and back buffer are dropped and rebuilt, and a failure in that part leaves the
// device lost and without a back buffer.
HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!Enter() || params == nullptr || recording_ != nullptr) return D3DERR_INVALIDCALL;
  {
    // What the caller still holds of the default pool, its state blocks, or the back buffer
    // and the automatic depth surface stop a reset.
    std::lock_guard<std::mutex> guard(resourcesLock_);
    for (Resource* resource : resources_) {
      // Only the caller's own references count. A resource that is merely bound to the device does
      // not stop the reset, since the bindings are dropped next.
      if (resource->BlocksReset() && resource->PublicRefs() > 0) return D3DERR_INVALIDCALL;
    }
  }
  // These defaults are replaced below once the new size is known, and stay in place if the back
  // buffer cannot be made.
  SetDefaultStates(state_, 1, 1, false);
  renderTarget_.Reset(nullptr);
  depthSurface_.Reset(nullptr);
  ReleaseBackBuffer();
  InvalidateApplied();
  keyValid_ = false;
  D3DPRESENT_PARAMETERS wanted = *params;
  if (!MakeBackBuffer(wanted)) {
    // params is left as the caller passed it. Reset does not test lost_, so it can be called again
    // with other values.
    lost_ = true;
    return D3DERR_INVALIDCALL;
  }
  SetDefaultStates(state_, params_.BackBufferWidth, params_.BackBufferHeight,
                   params_.EnableAutoDepthStencil != 0);
  *params = params_;
  lost_ = false;
  // A present failure armed before the reset does not carry over.
  failNextPresent_ = false;
  CheckErrors("Reset");
  return D3D_OK;
}

// Fills in the fields left at zero, checks the result and makes the surfaces. The previous back
// buffer must already be released, since backBuffer_ is simply overwritten. params_ and the bound
// targets change only on success.
bool GlDevice::MakeBackBuffer(const D3DPRESENT_PARAMETERS& wanted) {
  D3DPRESENT_PARAMETERS p = wanted;
  const RECT client = window_->ClientRect();
  // A size of zero means the window's client size, so 0 by 0 on a 1280 by 720 window gives 1280 by
  // 720. Negative edges are raised to 0 before the cast, which would otherwise turn them into huge
  // unsigned sizes. If the size is still zero, the check below refuses it.
  if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(std::max(0, client.right));
  if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(std::max(0, client.bottom));
  if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  const UINT limit = std::max<UINT>(adapter_.caps.MaxTextureWidth, 1);
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > limit ||
      p.BackBufferHeight > limit || !IsBackBufferFormat(p.BackBufferFormat)) {
    return false;
  }
  bool stencil = false;
  // A result of 0 means the format has no GL counterpart. The format is looked at only when an
  // automatic depth surface is asked for.
  if (p.EnableAutoDepthStencil && DepthInternalFormat(p.AutoDepthStencilFormat, &stencil) == 0) {
    return false;
  }
  // Stored so that Create and Reset report the window really used, even when the caller left the
  // field null.
  p.hDeviceWindow = window_;
  auto* colour =
      new DeviceSurface(this, p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, false);
  // The device keeps its own surfaces by a bind, which ReleaseBackBuffer drops. There is no AddRef
  // on the device here, unlike in the Create methods, because a device holding a reference to
  // itself would not be freed.
  colour->StartBoundOnly();
  colour->SetLockable((p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
  TrackResource(colour);
  // Stored before the validity test, because ReleaseBackBuffer works on the members and must find
  // the surface to drop it.
  backBuffer_ = colour;
  if (!colour->Valid()) {
    ReleaseBackBuffer();
    return false;
  }
  if (p.EnableAutoDepthStencil) {
    auto* depth = new DeviceSurface(this, p.BackBufferWidth, p.BackBufferHeight,
                                    p.AutoDepthStencilFormat, true);
    depth->StartBoundOnly();
    TrackResource(depth);
    autoDepth_ = depth;
    // ReleaseBackBuffer drops the colour surface too, so a failed depth surface does not leave
    // half a back buffer behind.
    if (!depth->Valid()) {
      ReleaseBackBuffer();
      return false;
    }
  }
  // From here nothing can fail, so the new parameters are kept and both surfaces become the
  // current targets.
  params_ = p;
  renderTarget_.Reset(backBuffer_);
  depthSurface_.Reset(autoDepth_);
  attachmentsChanged_ = true;
  return true;
}

// Unbinds the back buffer and the automatic depth surface where they are the current targets, then
// drops the device's hold on them. A target set by the caller stays bound. Calling it with nothing
// made is harmless.
void GlDevice::ReleaseBackBuffer() {
  if (renderTarget_.get() == backBuffer_) renderTarget_.Reset(nullptr);
  if (autoDepth_ != nullptr && depthSurface_.get() == autoDepth_) depthSurface_.Reset(nullptr);
  attachmentsChanged_ = true;
  DeviceSurface* colour = backBuffer_;
  DeviceSurface* depth = autoDepth_;
  // The members are cleared before the binds are dropped, so that code reached from a surface's
  // destruction does not find a pointer to it here.
  backBuffer_ = nullptr;
  autoDepth_ = nullptr;
  if (colour != nullptr) colour->Resource::DropBind();
  if (depth != nullptr) depth->Resource::DropBind();
}

// The answer is a constant 536,870,912 bytes, however much has been created, and 0 on a thread
// that does not own the device.
UINT GlDevice::GetAvailableTextureMem() {
  if (!Enter()) return 0;
  // GL does not tell; the software renderer's textures live in main memory.
  return 512u * 1024u * 1024u;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps) {
  if (!Enter() || caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = adapter_.caps;
  return D3D_OK;
}

HRESULT GlDevice::EvictManagedResources() {
  // Managed resources live in GL's own memory management; nothing to evict.
  return Enter() ? D3D_OK : D3DERR_INVALIDCALL;
}

// --- targets ---

HRESULT GlDevice::GetRenderTarget(DWORD index, Surface** surface) {
  // Cleared before any check, so that the caller finds null after a failure. The Create methods do
  // the same.
  if (surface != nullptr) *surface = nullptr;
  if (!Enter() || surface == nullptr) return D3DERR_INVALIDCALL;
  // There is one target, but indexes 1 to 3 are treated as valid slots that are empty, while 4 and
  // above are errors.
  if (index != 0) return index < 4 ? D3DERR_NOTFOUND : D3DERR_INVALIDCALL;
  SurfaceImpl* target = renderTarget_.get();
  if (target == nullptr) return D3DERR_NOTFOUND;
  // The reference belongs to the caller, who has to release it. Until then a back buffer obtained
  // here makes Reset fail.
  target->AddRef();
  *surface = target;
  return D3D_OK;
}

// Takes only index 0, and the target can be replaced but not removed. A surface has to be a colour
// surface of this device; plain surfaces are refused, and texture levels and cube faces need a
// texture made as a render target.
HRESULT GlDevice::SetRenderTarget(DWORD index, Surface* surface) {
  if (!Enter() || index != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
  auto* target = dynamic_cast<SurfaceImpl*>(surface);
  if (target == nullptr || target->IsDepth() || target->Holder()->Owner() != this ||
      dynamic_cast<PlainSurface*>(target) != nullptr) {
    return D3DERR_INVALIDCALL;
  }
  if (auto* level = dynamic_cast<LevelSurface*>(target)) {
    auto* texture = static_cast<TextureImpl*>(level->Holder());
    if (!texture->IsRenderTarget()) return D3DERR_INVALIDCALL;
  }
  if (auto* face = dynamic_cast<CubeFaceSurface*>(target)) {
    if (!face->Cube()->IsRenderTarget()) return D3DERR_INVALIDCALL;
  }
  // Takes effect at once even while a state block is being recorded, and so does the viewport
  // below. A 256 by 256 target gives a viewport of 0, 0, 256, 256 with depth 0 to 1, so a viewport
  // of the caller's own has to be set after the target.
  renderTarget_.Reset(target);
  attachmentsChanged_ = true;
  // A new target brings a viewport over all of it.
  state_.viewport = D3DVIEWPORT9{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(Surface** surface) {
  if (surface != nullptr) *surface = nullptr;
  if (!Enter() || surface == nullptr) return D3DERR_INVALIDCALL;
  SurfaceImpl* depth = depthSurface_.get();
  if (depth == nullptr) return D3DERR_NOTFOUND;
  depth->AddRef();
  *surface = depth;
  return D3D_OK;
}

// Null is allowed and leaves the device without a depth surface. The size is not compared with the
// render target's. Like the render target, this is not recorded in state blocks.
HRESULT GlDevice::SetDepthStencilSurface(Surface* surface) {
  if (!Enter()) return D3DERR_INVALIDCALL;
  SurfaceImpl* depth = nullptr;
  if (surface != nullptr) {
    depth = dynamic_cast<SurfaceImpl*>(surface);
    if (depth == nullptr || !depth->IsDepth() || depth->Holder()->Owner() != this) {
      return D3DERR_INVALIDCALL;
    }
  }
  depthSurface_.Reset(depth);
  attachmentsChanged_ = true;
  return D3D_OK;
}

// --- resources ---

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, Texture** texture) {
  if (texture != nullptr) *texture = nullptr;
  if (!Enter() || texture == nullptr) return D3DERR_INVALIDCALL;
  // The limit is at least 1 even if the adapter's caps report 0.
  const UINT limit = std::max<UINT>(adapter_.caps.MaxTextureWidth, 1);
  if (width == 0 || height == 0 || width > limit || height > limit) return D3DERR_INVALIDCALL;
  const FormatInfo* info = TextureFormat(format);
  if (info == nullptr) return D3DERR_INVALIDCALL;
  // A render target has to be in the default pool and of a format that can be rendered to. Depth
  // textures are refused outright.
  if ((usage & D3DUSAGE_RENDERTARGET) != 0 &&
      (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format))) {
    return D3DERR_INVALIDCALL;
  }
  if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) return D3DERR_INVALIDCALL;
  auto* made = new TextureImpl(this, width, height, levels, usage, *info, pool);
  // Each resource handed out counts as a holder of the device. Both this and the tracking come
  // after the last check, so the failure paths have nothing to undo.
  AddRef();
  TrackResource(made);
  *texture = made;
  return D3D_OK;
}

HRESULT GlDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, CubeTexture** texture) {
  if (texture != nullptr) *texture = nullptr;
  if (!Enter() || texture == nullptr) return D3DERR_INVALIDCALL;
  const UINT limit = std::max<UINT>(adapter_.caps.MaxTextureWidth, 1);
  const FormatInfo* info = TextureFormat(format);
  // The one edge length serves as width and height of each face, so it is checked once against the
  // texture limit.
  if (edge == 0 || edge > limit || info == nullptr) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) != 0 &&
      (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format))) {
    return D3DERR_INVALIDCALL;
  }
  if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) return D3DERR_INVALIDCALL;
  auto* made = new CubeTextureImpl(this, edge, levels, usage, *info, pool);
  AddRef();
  TrackResource(made);
  *texture = made;
  return D3D_OK;
}

HRESULT GlDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                      D3DFORMAT format, D3DPOOL pool, VolumeTexture** texture) {
  if (texture != nullptr) *texture = nullptr;
  if (!Enter() || texture == nullptr) return D3DERR_INVALIDCALL;
  // Volumes are small by nature: each side within a 3D texture's usual limit.
  constexpr UINT kLimit = 256;
  const FormatInfo* info = TextureFormat(format);
  // The sides are held to the fixed limit and not to the adapter's caps. Block-compressed formats
  // and both kinds of target usage are refused, so unlike the other textures no pool check is
  // needed.
  if (width == 0 || height == 0 || depth == 0 || width > kLimit || height > kLimit ||
      depth > kLimit || info == nullptr || DxtBlockBytes(format) != 0 ||
      (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0) {
    return D3DERR_INVALIDCALL;
  }
  auto* made = new VolumeTextureImpl(this, width, height, depth, levels, usage, *info, pool);
  AddRef();
  TrackResource(made);
  *texture = made;
  return D3D_OK;
}

// The multisample quality and the discard flag are accepted and ignored. Any multisample type
// other than none is refused.
HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multisample, DWORD, BOOL,
                                            Surface** surface) {
  if (surface != nullptr) *surface = nullptr;
  if (!Enter() || surface == nullptr || multisample != D3DMULTISAMPLE_NONE) {
    return D3DERR_INVALIDCALL;
  }
  const UINT limit = std::max<UINT>(adapter_.caps.MaxTextureWidth, 1);
  bool stencil = false;
  if (width == 0 || height == 0 || width > limit || height > limit ||
      DepthInternalFormat(format, &stencil) == 0) {
    return D3DERR_INVALIDCALL;
  }
  // Made without StartBoundOnly, unlike the automatic depth surface, since this one goes to the
  // caller.
  auto* made = new DeviceSurface(this, width, height, format, true);
  AddRef();
  TrackResource(made);
  *surface = made;
  return D3D_OK;
}

// The unnamed parameter is the vertex format, which is not stored: the layout comes from SetFVF or
// SetVertexDeclaration when drawing.
HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool,
                                     VertexBuffer** buffer) {
  if (buffer != nullptr) *buffer = nullptr;
  if (!Enter() || buffer == nullptr || length == 0) return D3DERR_INVALIDCALL;
  auto* made = new VertexBufferImpl(this, length, usage, pool);
  AddRef();
  TrackResource(made);
  *buffer = made;
  return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IndexBuffer** buffer) {
  if (buffer != nullptr) *buffer = nullptr;
  // The index width is fixed by the format given here, 16 or 32 bits, and no other format is
  // accepted.
  if (!Enter() || buffer == nullptr || length == 0 ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  auto* made = new IndexBufferImpl(this, length, usage, format, pool);
  AddRef();
  TrackResource(made);
  *buffer = made;
  return D3D_OK;
}

HRESULT GlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          VertexDeclaration** declaration) {
  if (declaration != nullptr) *declaration = nullptr;
  if (!Enter() || elements == nullptr || declaration == nullptr) return D3DERR_INVALIDCALL;
  // Counts the elements before the end marker, whose stream number is 0xFF. The scan stops at
  // kMaxDeclarationElements, so an array without a marker is refused and not read without end.
  UINT count = 0;
  while (count < kMaxDeclarationElements && elements[count].Stream != 0xFF) ++count;
  if (count == kMaxDeclarationElements) return D3DERR_INVALIDCALL;  // no end marker
  // Worked out once here, so a declaration that cannot be used is refused at creation and not at
  // the first draw.
  VertexLayout layout = LayoutForDeclaration(elements, count);
  if (!layout.valid) return D3DERR_INVALIDCALL;
  // The extra one keeps the end marker: two elements give a count of 2 and a list of 3.
  std::vector<D3DVERTEXELEMENT9> list(elements, elements + count + 1);
  auto* made = new DeclarationImpl(this, std::move(list), std::move(layout));
  AddRef();
  TrackResource(made);
  *declaration = made;
  return D3D_OK;
}

// --- state blocks ---

HRESULT GlDevice::CreateStateBlock(D3DSTATEBLOCKTYPE type, StateBlock** block) {
  if (block != nullptr) *block = nullptr;
  // Refused while recording, as the states in effect and the recorded ones would then be two
  // different sets.
  if (!Enter() || block == nullptr || recording_ != nullptr) return D3DERR_INVALIDCALL;
  if (type != D3DSBT_ALL && type != D3DSBT_PIXELSTATE && type != D3DSBT_VERTEXSTATE) {
    return D3DERR_INVALIDCALL;
  }
  auto* made = new StateBlockImpl(this, MaskForBlockType(type));
  // The block is filled from the current state at once, so Apply without an earlier Capture brings
  // back the states as they were at creation.
  CopyMasked(made->Mask(), state_, made->Values());
  AddRef();
  TrackResource(made);
  *block = made;
  return D3D_OK;
}

HRESULT GlDevice::BeginStateBlock() {
  if (!Enter() || recording_ != nullptr) return D3DERR_INVALIDCALL;
  // Starts with an empty mask, and each setter called from now on adds its state. It is not
  // tracked and takes no device reference until EndStateBlock hands it out.
  recording_ = new StateBlockImpl(this, StateMask{});
  return D3D_OK;
}

HRESULT GlDevice::EndStateBlock(StateBlock** block) {
  if (block != nullptr) *block = nullptr;
  if (!Enter() || block == nullptr || recording_ == nullptr) return D3DERR_INVALIDCALL;
  StateBlockImpl* made = recording_;
  // Cleared so that the setters reach the device state again. The block then gets its device
  // reference and tracking like any other resource.
  recording_ = nullptr;
  AddRef();
  TrackResource(made);
  *block = made;
  return D3D_OK;
}

// Copies the masked values into the device state, or into the block being recorded when there is
// one, in which case the device state stays as it is.
void GlDevice::ApplyBlock(const StateMask& mask, const DeviceState& values) {
  if (recording_ != nullptr) {
    // Applying a block while recording records its states.
    CopyMasked(mask, values, recording_->Values());
    StateMask& recorded = recording_->Mask();
    // The masks are joined, not replaced. If states 7 and 9 were recorded and the applied block
    // holds 7 and 14, the result holds 7, 9 and 14, with the applied block's value for 7. A new
    // field in StateMask needs its own line here, or it is lost when blocks are nested.
    recorded.render |= mask.render;
    for (DWORD s = 0; s < kTextureStageCount; ++s) recorded.stage[s] |= mask.stage[s];
    for (DWORD s = 0; s < kSamplerCount; ++s) recorded.sampler[s] |= mask.sampler[s];
    recorded.transforms |= mask.transforms;
    recorded.lights |= mask.lights;
    recorded.lightEnabled |= mask.lightEnabled;
    recorded.textures |= mask.textures;
    recorded.streams |= mask.streams;
    recorded.material = recorded.material || mask.material;
    recorded.viewport = recorded.viewport || mask.viewport;
    recorded.vertexInput = recorded.vertexInput || mask.vertexInput;
    recorded.indices = recorded.indices || mask.indices;
    return;
  }
  CopyMasked(mask, values, state_);
}

// Refreshes the values of the states the block already covers, and the mask does not change.
// Refused while recording, whereas Apply is allowed then.
HRESULT StateBlockImpl::Capture() {
  GlDevice* device = Owner();
  if (!device->Enter() || device->Recording() != nullptr) return D3DERR_INVALIDCALL;
  CopyMasked(mask_, device->State(), values_);
  return D3D_OK;
}

HRESULT StateBlockImpl::Apply() {
  GlDevice* device = Owner();
  if (!device->Enter()) return D3DERR_INVALIDCALL;
  // Goes through the device and does not write its state directly, so that a recording in progress
  // can take the values instead.
  device->ApplyBlock(mask_, values_);
  return D3D_OK;
}

// --- the frame ---

HRESULT GlDevice::BeginScene() {
  // Scenes do not nest: a second BeginScene without an EndScene fails, and so does an EndScene
  // without a scene.
  if (!Enter() || inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT GlDevice::EndScene() {
  if (!Enter() || !inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  if (!Enter() || viewport == nullptr) return D3DERR_INVALIDCALL;
  SurfaceImpl* target = renderTarget_.get();
  // Added in 64 bits so that the sum cannot wrap. With X = 4294967295 and Width = 2, a 32-bit sum
  // would be 1 and pass the test, while here it is 4294967297 and fails.
  const uint64_t right = static_cast<uint64_t>(viewport->X) + viewport->Width;
  const uint64_t bottom = static_cast<uint64_t>(viewport->Y) + viewport->Height;
  // The viewport may touch the target's edge but not pass it: X = 100 and Width = 540 fit a target
  // 640 wide. Without a target only the zero sizes are refused.
  if (viewport->Width == 0 || viewport->Height == 0 ||
      (target != nullptr && (right > target->Width() || bottom > target->Height()))) {
    return D3DERR_INVALIDCALL;
  }
  // The check above uses the present target in this case too. The value goes to the block alone
  // and the device keeps its viewport.
  if (recording_ != nullptr) {
    recording_->Values().viewport = *viewport;
    recording_->Mask().viewport = true;
    return D3D_OK;
  }
  state_.viewport = *viewport;
  return D3D_OK;
}

// Reads state_, as do the other getters of recordable states, so during a recording the caller
// gets the device's values and not those just recorded.
HRESULT GlDevice::GetViewport(D3DVIEWPORT9* viewport) {
  if (!Enter() || viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

// --- fixed-function states ---

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  // TransformSlot gives a negative number for a type without a slot, which is refused before the
  // array is indexed.
  const int slot = TransformSlot(type);
  if (!Enter() || matrix == nullptr || slot < 0) return D3DERR_INVALIDCALL;
  // The pattern shared by the setters: while recording, the value and its mask bit go to the block
  // and state_ is left alone. Both have to be written, because CopyMasked goes by the mask. No GL
  // call is made in either case.
  if (recording_ != nullptr) {
    recording_->Values().transforms[slot] = *matrix;
    recording_->Mask().transforms.set(static_cast<size_t>(slot));
    return D3D_OK;
  }
  state_.transforms[slot] = *matrix;
  return D3D_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  const int slot = TransformSlot(type);
  if (!Enter() || matrix == nullptr || slot < 0) return D3DERR_INVALIDCALL;
  *matrix = state_.transforms[slot];
  return D3D_OK;
}

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
  // Lights live in a fixed array, so an index from kLightCount up is refused.
  if (!Enter() || light == nullptr || index >= kLightCount) return D3DERR_INVALIDCALL;
  if (recording_ != nullptr) {
    recording_->Values().lights[index] = *light;
    recording_->Mask().lights.set(index);
    return D3D_OK;
  }
  state_.lights[index] = *light;
  return D3D_OK;
}

HRESULT GlDevice::GetLight(DWORD index, D3DLIGHT9* light) {
  if (!Enter() || light == nullptr || index >= kLightCount) return D3DERR_INVALIDCALL;
  *light = state_.lights[index];
  return D3D_OK;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
  if (!Enter() || index >= kLightCount) return D3DERR_INVALIDCALL;
  // Any nonzero value is stored as 1, so enabling with 5 reads back as 1.
  const BOOL value = enable != 0 ? 1 : 0;
  if (recording_ != nullptr) {
    recording_->Values().lightEnabled[index] = value;
    recording_->Mask().lightEnabled.set(index);
    return D3D_OK;
  }
  state_.lightEnabled[index] = value;
  return D3D_OK;
}

HRESULT GlDevice::GetLightEnable(DWORD index, BOOL* enable) {
  if (!Enter() || enable == nullptr || index >= kLightCount) return D3DERR_INVALIDCALL;
  *enable = state_.lightEnabled[index];
  return D3D_OK;
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL9* material) {
  if (!Enter() || material == nullptr) return D3DERR_INVALIDCALL;
  if (recording_ != nullptr) {
    recording_->Values().material = *material;
    recording_->Mask().material = true;
    return D3D_OK;
  }
  state_.material = *material;
  return D3D_OK;
}

HRESULT GlDevice::GetMaterial(D3DMATERIAL9* material) {
  if (!Enter() || material == nullptr) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE type, DWORD value) {
  // Only the state's number is checked, because it indexes the array. The value is stored as
  // given, even if it means nothing for that state.
  if (!Enter() || type >= kRenderStateCount) return D3DERR_INVALIDCALL;
  if (recording_ != nullptr) {
    recording_->Values().render[type] = value;
    recording_->Mask().render.set(type);
    return D3D_OK;
  }
  state_.render[type] = value;
  return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE type, DWORD* value) {
  if (!Enter() || value == nullptr || type >= kRenderStateCount) return D3DERR_INVALIDCALL;
  *value = state_.render[type];
  return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Both numbers index a two-level array, so each has its own bound.
  if (!Enter() || stage >= kTextureStageCount || type >= kTextureStageStateCount) {
    return D3DERR_INVALIDCALL;
  }
  if (recording_ != nullptr) {
    recording_->Values().stage[stage][type] = value;
    recording_->Mask().stage[stage].set(type);
    return D3D_OK;
  }
  state_.stage[stage][type] = value;
  return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!Enter() || value == nullptr || stage >= kTextureStageCount ||
      type >= kTextureStageStateCount) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.stage[stage][type];
  return D3D_OK;
}

HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  // Samplers are bounded by kSamplerCount, a separate limit from the texture stages'.
  if (!Enter() || sampler >= kSamplerCount || type >= kSamplerStateCount) {
    return D3DERR_INVALIDCALL;
  }
  if (recording_ != nullptr) {
    recording_->Values().sampler[sampler][type] = value;
    recording_->Mask().sampler[sampler].set(type);
    return D3D_OK;
  }
  state_.sampler[sampler][type] = value;
  return D3D_OK;
}

HRESULT GlDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (!Enter() || value == nullptr || sampler >= kSamplerCount || type >= kSamplerStateCount) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.sampler[sampler][type];
  return D3D_OK;
}

// Null empties the stage. A texture that is not one of this layer's, or belongs to another device,
// is refused before anything changes.
HRESULT GlDevice::SetTexture(DWORD stage, BaseTexture* texture) {
  if (!Enter() || stage >= kTextureStageCount) return D3DERR_INVALIDCALL;
  StageTexture* impl = nullptr;
  if (texture != nullptr) {
    impl = dynamic_cast<StageTexture*>(texture);
    if (impl == nullptr || impl->Owner() != this) return D3DERR_INVALIDCALL;
  }
  if (recording_ != nullptr) {
    recording_->Values().textures[stage].Reset(impl);
    recording_->Mask().textures.set(stage);
    return D3D_OK;
  }
  state_.textures[stage].Reset(impl);
  return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, BaseTexture** texture) {
  if (texture != nullptr) *texture = nullptr;
  if (!Enter() || texture == nullptr || stage >= kTextureStageCount) return D3DERR_INVALIDCALL;
  StageTexture* impl = state_.textures[stage].get();
  // An empty stage is not an error: the call succeeds and the caller gets null. Otherwise the
  // caller receives a public reference to release.
  if (impl != nullptr) {
    impl->AddRefPublic();
    *texture = impl->Interface();
  }
  return D3D_OK;
}

// Acts at once and is not part of state blocks.
HRESULT GlDevice::SetGammaRamp(const D3DGAMMARAMP* ramp) {
  if (!Enter() || ramp == nullptr) return D3DERR_INVALIDCALL;
  gamma_ = *ramp;
  gammaIdentity_ = true;
  // Stops at the first entry that differs in any channel from i * 257, the ramp the constructor
  // sets up.
  for (int i = 0; i < 256 && gammaIdentity_; ++i) {
    const WORD identity = static_cast<WORD>(i * 257);
    gammaIdentity_ =
        gamma_.red[i] == identity && gamma_.green[i] == identity && gamma_.blue[i] == identity;
  }
  // Raised on each call, even if the new ramp equals the old one.
  gammaChanged_ = true;
  return D3D_OK;
}

HRESULT GlDevice::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (!Enter() || ramp == nullptr) return D3DERR_INVALIDCALL;
  *ramp = gamma_;
  return D3D_OK;
}

// --- vertex input ---

HRESULT GlDevice::SetFVF(DWORD fvf) {
  if (!Enter()) return D3DERR_INVALIDCALL;
  // Here and in the setters below, one reference picks the block or the device state, so the
  // assignments are written once for both cases.
  DeviceState& target = recording_ != nullptr ? recording_->Values() : state_;
  if (recording_ != nullptr) recording_->Mask().vertexInput = true;
  target.fvf = fvf;
  // The vertex format and the declaration exclude each other, so setting one clears the other.
  // They share the vertexInput mask bit, so a block carries both together and cannot restore one
  // beside a leftover of the other.
  target.declaration.Reset(nullptr);
  return D3D_OK;
}

HRESULT GlDevice::SetVertexDeclaration(VertexDeclaration* declaration) {
  if (!Enter()) return D3DERR_INVALIDCALL;
  DeclarationImpl* impl = nullptr;
  if (declaration != nullptr) {
    impl = dynamic_cast<DeclarationImpl*>(declaration);
    if (impl == nullptr || impl->Owner() != this) return D3DERR_INVALIDCALL;
  }
  DeviceState& target = recording_ != nullptr ? recording_->Values() : state_;
  if (recording_ != nullptr) recording_->Mask().vertexInput = true;
  target.declaration.Reset(impl);
  // With a null declaration this leaves neither a declaration nor a vertex format set.
  target.fvf = 0;
  return D3D_OK;
}

// Buffer, offset and stride travel together under one mask bit per stream. Offset and stride are
// stored without being compared with the buffer's length. A null buffer empties the stream.
HRESULT GlDevice::SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offset, UINT stride) {
  if (!Enter() || stream >= kStreamCount) return D3DERR_INVALIDCALL;
  VertexBufferImpl* impl = nullptr;
  if (buffer != nullptr) {
    impl = dynamic_cast<VertexBufferImpl*>(buffer);
    if (impl == nullptr || impl->Owner() != this) return D3DERR_INVALIDCALL;
  }
  DeviceState& target = recording_ != nullptr ? recording_->Values() : state_;
  if (recording_ != nullptr) recording_->Mask().streams.set(stream);
  target.streams[stream].buffer.Reset(impl);
  target.streams[stream].offset = offset;
  target.streams[stream].stride = stride;
  return D3D_OK;
}

HRESULT GlDevice::SetIndices(IndexBuffer* buffer) {
  if (!Enter()) return D3DERR_INVALIDCALL;
  IndexBufferImpl* impl = nullptr;
  // Null unbinds the index buffer. As with the other bindings, an object of another device is
  // refused before the state is touched.
  if (buffer != nullptr) {
    impl = dynamic_cast<IndexBufferImpl*>(buffer);
    if (impl == nullptr || impl->Owner() != this) return D3DERR_INVALIDCALL;
  }
  DeviceState& target = recording_ != nullptr ? recording_->Values() : state_;
  if (recording_ != nullptr) recording_->Mask().indices = true;
  target.indices.Reset(impl);
  return D3D_OK;
}

// --- test switches ---

void FailNextPresentOf(Device* device) {
  std::lock_guard<std::mutex> guard(g_devicesLock);
  auto* gl = static_cast<GlDevice*>(nullptr);
  // The given pointer is only compared, not followed, so a device that is already gone matches
  // nothing and the call has no effect. The lock stays held until the switch is set, which makes a
  // destructor on another thread wait at its first step.
  for (GlDevice* d : g_devices) {
    if (static_cast<Device*>(d) == device) gl = d;
  }
  if (gl != nullptr) gl->FailNextPresent();
}

// Reaches the devices alive at this moment.
void ClearFailNextPresent() {
  std::lock_guard<std::mutex> guard(g_devicesLock);
  for (GlDevice* d : g_devices) d->ClearFailNextPresent();
}

}  // namespace gfx::gl
