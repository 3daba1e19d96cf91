#pragma once
// OpenGL contexts of the graphics layer: one per device, on an EGL surfaceless display (headless
// windows) or made by SDL2 for an SDL window; and what this machine's OpenGL offers, probed once.
// Internal to the layer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/d3d9_types.h"

struct SDL_Window;

namespace gfx {
class Window;
}

namespace gfx::gl {

class Context {
 public:
  Context();
  virtual ~Context() = default;
  // Makes the context current on the calling thread; false when the system refused (another
  // thread has it).
  bool MakeCurrent();
  // Makes no context current on the calling thread (when this one is).
  void ReleaseCurrent();
  // Makes the context current unless it already is on this thread.
  bool EnsureCurrent() { return current_ == id_ || MakeCurrent(); }
  bool IsCurrent() const { return current_ == id_; }
  // Shows the window's back buffer (SDL windows); headless contexts have nothing to show.
  virtual void Swap() {}
  virtual bool Headless() const = 0;

 protected:
  virtual bool BindOnThisThread() = 0;
  virtual void UnbindFromThisThread() = 0;

 private:
  // Contexts are told apart by a number never reused: a context destroyed while current on
  // another thread leaves that thread's record naming no live context.
  uint64_t id_;
  static thread_local uint64_t current_;
};

// A 3.3 core context on the EGL surfaceless display, current on the calling thread; null when
// none can be made.
std::unique_ptr<Context> CreateHeadlessContext();
// A 3.3 core context for an SDL window, current on the calling thread; null when the window is
// not an SDL window of this layer or SDL makes no context.
std::unique_ptr<Context> CreateSdlContext(Window& window);

// The SDL window behind a window of this layer, or null (headless or foreign windows).
SDL_Window* SdlWindowOf(Window& window);

// This machine's OpenGL as a headless context reports it, probed once per process.
struct GlFacts {
  bool ok = false;
  std::string renderer;
  int maxTextureSize = 0;
  int textureUnits = 0;
  float maxAnisotropy = 0;  // 0: no anisotropic filtering
  float maxPointSize = 1;
  // Depth formats whose renderbuffers GL makes, best first.
  std::vector<D3DFORMAT> depthFormats;
};
const GlFacts& ProbeGl();

}  // namespace gfx::gl
