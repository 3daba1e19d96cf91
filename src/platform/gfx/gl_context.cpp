/*
 * Makes OpenGL 3.3 core contexts in two ways, through EGL without a surface or through SDL for a
 * window, and probes once what the machine's OpenGL offers. The base class keeps a per-thread
 * record of which context is current, and the two subclasses supply the system calls that bind and
 * unbind. Both factories return a context already current on the calling thread. The probe builds
 * a throwaway headless context on its own thread and keeps the answers for the life of the
 * process.
 */
#include "platform/gfx/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/gfx/gl_api.h"
#include "platform/gfx/gl_display.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace gfx::gl {

// The id of the context current on this thread, 0 for none. It follows only the binds made through
// this class, so a direct eglMakeCurrent or SDL_GL_MakeCurrent elsewhere would make EnsureCurrent
// skip a bind that is needed.
thread_local uint64_t Context::current_ = 0;

Context::Context() {
  // Ids start at 1 because 0 in current_ means no context.
  static std::atomic<uint64_t> next{1};
  id_ = next.fetch_add(1);
}

bool Context::MakeCurrent() {
  // The record changes only after the system agreed. After a refusal it still names the context
  // that was current before.
  if (!BindOnThisThread()) return false;
  current_ = id_;
  return true;
}

void Context::ReleaseCurrent() {
  // Does nothing when another context is current here, so destroying one device's context leaves
  // another device's binding alone.
  if (current_ != id_) return;
  UnbindFromThisThread();
  current_ = 0;
}

namespace {

// The process's one EGL display. It is initialised once and never terminated: Mesa's driver is
// then unloaded, and devices made later would need it again.
EGLDisplay ProcessEglDisplay() {
  // A function-local static, so two threads that arrive together still initialise the display
  // once. A failure is kept too: later calls get EGL_NO_DISPLAY without a new attempt.
  static EGLDisplay display = [] {
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                         reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
    // When the surfaceless platform is absent or will not initialise, the default display is tried
    // before giving up.
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
      d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) return EGL_NO_DISPLAY;
    }
    return d;
  }();
  return display;
}

class EglContext final : public Context {
 public:
  EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  ~EglContext() override {
    // Must be called here and not in the base destructor, because UnbindFromThisThread is virtual
    // and this override is gone by the time the base is destroyed.
    ReleaseCurrent();
    eglDestroyContext(display_, context_);
  }
  bool Headless() const override { return true; }

 protected:
  bool BindOnThisThread() override {
    // EGL keeps the bound API per thread and starts with OpenGL ES, so a thread that takes over
    // the context has to choose desktop OpenGL first.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }
  void UnbindFromThisThread() override {
    // Releasing with EGL_NO_CONTEXT acts on the currently bound API, so the same API has to be
    // bound as when the context was made current.
    eglBindAPI(EGL_OPENGL_API);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

class SdlContext final : public Context {
 public:
  SdlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~SdlContext() override {
    // Unbinds while window_ and the override still exist, as in EglContext. The window is not
    // owned and has to outlive the context.
    ReleaseCurrent();
    SDL_GL_DeleteContext(context_);
  }
  bool Headless() const override { return false; }
  void Swap() override { SDL_GL_SwapWindow(window_); }

 protected:
  bool BindOnThisThread() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
  void UnbindFromThisThread() override { SDL_GL_MakeCurrent(window_, nullptr); }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

}  // namespace

std::unique_ptr<Context> CreateHeadlessContext() {
  EGLDisplay display = ProcessEglDisplay();
  if (display == EGL_NO_DISPLAY) return nullptr;
  // A surfaceless display has no window configs: ask for none.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with no match, so the count is tested as well as the result.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) return nullptr;
  if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) return nullptr;
  auto result = std::make_unique<EglContext>(display, context);
  // The context already belongs to result, so a failed bind destroys it on return.
  if (!result->MakeCurrent()) return nullptr;
  return result;
}

std::unique_ptr<Context> CreateSdlContext(Window& window) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (sdl == nullptr) return nullptr;
  // SDL reads these attributes when it creates a context, so they have to be set before
  // SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext context = SDL_GL_CreateContext(sdl);
  if (context == nullptr) return nullptr;
  auto result = std::make_unique<SdlContext>(sdl, context);
  if (!result->MakeCurrent()) return nullptr;
  return result;
}

namespace {

// Returns the defaults, with ok false, when no headless context can be made. The context is
// destroyed on return, so everything is copied out before then.
GlFacts ProbeOnThisThread() {
  GlFacts facts;
  std::unique_ptr<Context> context = CreateHeadlessContext();
  if (!context) return facts;
  facts.ok = true;
  const GLubyte* renderer = glGetString(GL_RENDERER);
  facts.renderer = renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "OpenGL";
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &facts.textureUnits);
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Anisotropic filtering is core from 4.6, so a driver reporting 4.6 skips the scan below, while
  // one reporting 4.5 or 3.3 must list one of the two extensions.
  bool anisotropic = major > 4 || (major == 4 && minor >= 6);
  GLint extensions = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  for (GLint i = 0; i < extensions && !anisotropic; ++i) {
    const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name != nullptr && (std::strcmp(reinterpret_cast<const char*>(name),
                                        "GL_EXT_texture_filter_anisotropic") == 0 ||
                            std::strcmp(reinterpret_cast<const char*>(name),
                                        "GL_ARB_texture_filter_anisotropic") == 0)) {
      anisotropic = true;
    }
  }
  // Asked only when supported; otherwise the query would raise a GL error and maxAnisotropy stays
  // 0.
  if (anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &facts.maxAnisotropy);
  GLfloat pointRange[2] = {1, 1};
  glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
  facts.maxPointSize = pointRange[1];
  // The depth formats whose renderbuffers GL makes.
  const struct {
    D3DFORMAT format;
    GLenum internal;
  } depths[] = {{D3DFMT_D32, GL_DEPTH_COMPONENT32},
                {D3DFMT_D24S8, GL_DEPTH24_STENCIL8},
                {D3DFMT_D24X8, GL_DEPTH_COMPONENT24},
                {D3DFMT_D16, GL_DEPTH_COMPONENT16}};
  // Empties the error flags left by the queries above, so that an old error is not blamed on the
  // first depth format.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Tries each format with a 16 by 16 renderbuffer and keeps those that raise no error. The
  // table's order becomes the order of depthFormats. The names are made with plain GL calls and so
  // do not touch the live object count.
  for (const auto& depth : depths) {
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, depth.internal, 16, 16);
    if (glGetError() == GL_NO_ERROR) facts.depthFormats.push_back(depth.format);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &renderbuffer);
  }
  context->ReleaseCurrent();
  return facts;
}

}  // namespace

const GlFacts& ProbeGl() {
  // The static is filled once, and a failed probe is kept as well. The join makes sure the result
  // is complete before it is copied.
  static const GlFacts facts = [] {
    // On a thread of its own, so that no caller's current context is disturbed.
    GlFacts result;
    std::thread probe([&result] { result = ProbeOnThisThread(); });
    probe.join();
    return result;
  }();
  return facts;
}

}  // namespace gfx::gl
