/*
 * Makes and deletes GL names for the layer and keeps one process-wide count of those alive. A
 * maker counts a name when GL returned a nonzero one, and a deleter returns early on zero, so the
 * result of a failed creation can be passed to its deleter without upsetting the count. The
 * wrappers act on the context current on the calling thread, so one has to be current before they
 * are used.
 */
#include "platform/gfx/gl_api.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace gfx::gl {

namespace {
// Atomic because devices on different threads share this one count.
std::atomic<size_t> g_liveGlObjects{0};
}  // namespace

void CountMade(size_t n) {
  g_liveGlObjects.fetch_add(n);
}

// The device's destructor also calls this directly when a context dies with its names still in it.
// The count is unsigned, so taking off more than was added would wrap it to a huge number.
void CountDeleted(size_t n) {
  g_liveGlObjects.fetch_sub(n);
}

size_t LiveObjects() {
  return g_liveGlObjects.load();
}

GLuint MakeTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name != 0) CountMade(1);
  return name;
}

GLuint MakeBuffer() {
  GLuint name = 0;
  glGenBuffers(1, &name);
  if (name != 0) CountMade(1);
  return name;
}

GLuint MakeFramebuffer() {
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  if (name != 0) CountMade(1);
  return name;
}

GLuint MakeRenderbuffer() {
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  if (name != 0) CountMade(1);
  return name;
}

GLuint MakeVertexArray() {
  GLuint name = 0;
  glGenVertexArrays(1, &name);
  if (name != 0) CountMade(1);
  return name;
}

GLuint MakeSampler() {
  GLuint name = 0;
  glGenSamplers(1, &name);
  if (name != 0) CountMade(1);
  return name;
}

GLuint MakeProgram() {
  GLuint name = glCreateProgram();
  if (name != 0) CountMade(1);
  return name;
}

GLuint MakeShader(GLenum type) {
  GLuint name = glCreateShader(type);
  if (name != 0) CountMade(1);
  return name;
}

void DeleteTexture(GLuint name) {
  if (name == 0) return;
  glDeleteTextures(1, &name);
  CountDeleted(1);
}

void DeleteBuffer(GLuint name) {
  if (name == 0) return;
  glDeleteBuffers(1, &name);
  CountDeleted(1);
}

void DeleteFramebuffer(GLuint name) {
  if (name == 0) return;
  glDeleteFramebuffers(1, &name);
  CountDeleted(1);
}

void DeleteRenderbuffer(GLuint name) {
  if (name == 0) return;
  glDeleteRenderbuffers(1, &name);
  CountDeleted(1);
}

void DeleteVertexArray(GLuint name) {
  if (name == 0) return;
  glDeleteVertexArrays(1, &name);
  CountDeleted(1);
}

void DeleteSampler(GLuint name) {
  if (name == 0) return;
  glDeleteSamplers(1, &name);
  CountDeleted(1);
}

void DeleteProgram(GLuint name) {
  if (name == 0) return;
  glDeleteProgram(name);
  CountDeleted(1);
}

void DeleteShader(GLuint name) {
  if (name == 0) return;
  glDeleteShader(name);
  CountDeleted(1);
}

#ifndef NDEBUG
// glGetError hands back a recorded error and clears it, so the faulty call may be any since the
// last check, not just the one before this.
void CheckErrors(const char* where) {
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  std::fprintf(stderr, "gfx: OpenGL error 0x%04X in %s\n", static_cast<unsigned>(error), where);
  std::abort();
}
#endif

}  // namespace gfx::gl
