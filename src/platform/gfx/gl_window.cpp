// The windows a device draws in: headless (a size) or SDL2 with an OpenGL surface.

#include <SDL.h>

#include "platform/gfx/gl_context.h"
#include "platform/gfx/gl_display.h"

namespace gfx {

namespace {

// Stands in for a real window with nothing but a stored size, which ClientRect reports as a
// rectangle at the origin.
class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(UINT width, UINT height) : width_(width), height_(height) {}
  RECT ClientRect() const override {
    return RECT{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
  }
  bool Headless() const override { return true; }
  void Resize(UINT width, UINT height) {
    width_ = width;
    height_ = height;
  }

 private:
  UINT width_;
  UINT height_;
};

// Owns the SDL window and one count on SDL's video subsystem, which CreateSdlWindow has already
// taken.
class SdlWindow final : public Window {
 public:
  explicit SdlWindow(SDL_Window* window) : window_(window) {}
  ~SdlWindow() override {
    // The window must go before the video subsystem that it lives in.
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  RECT ClientRect() const override {
    int width = 0;
    int height = 0;
    // Asked on each call, in pixels rather than window units, so the result follows a resize.
    SDL_GL_GetDrawableSize(window_, &width, &height);
    return RECT{0, 0, width, height};
  }
  bool Headless() const override { return false; }
  SDL_Window* Sdl() const { return window_; }

 private:
  SDL_Window* window_;
};

}  // namespace

std::unique_ptr<Window> CreateHeadlessWindow(UINT width, UINT height) {
  return std::make_unique<HeadlessWindow>(width, height);
}

void ResizeHeadlessWindow(Window& window, UINT width, UINT height) {
  // Any other kind of window fails the cast and is left as it is.
  if (auto* headless = dynamic_cast<HeadlessWindow*>(&window)) headless->Resize(width, height);
}

std::unique_ptr<Window> CreateSdlWindow(const char* title, UINT width, UINT height,
                                        bool fullScreen) {
  // SDL counts these calls, so each success needs one matching quit, made either on failure below
  // or in the destructor.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // SDL reads these attributes when it creates the window and its context, so they must be set
  // beforehand.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The device draws into its own framebuffer; the window's needs no depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | (fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
  SDL_Window* window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                                        static_cast<int>(height), flags);
  // No SdlWindow exists yet to release the subsystem, so it is done here.
  if (window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<SdlWindow>(window);
}

namespace gl {

// The pointer is borrowed and lives only as long as the window object; a headless window gives
// null.
SDL_Window* SdlWindowOf(Window& window) {
  auto* sdl = dynamic_cast<SdlWindow*>(&window);
  return sdl != nullptr ? sdl->Sdl() : nullptr;
}

}  // namespace gl

}  // namespace gfx
