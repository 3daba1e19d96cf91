#pragma once
// The OpenGL entry points of the graphics layer (core 3.3 through GLVND's libOpenGL), the count
// of live GL objects, and the debug check of the GL error flag. Internal to the layer.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstddef>

#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif

namespace gfx::gl {

// Every GL name the layer makes is counted here when made and when deleted, so that tests can
// see that releasing a device and its resources deletes what they made.
void CountMade(size_t n);
void CountDeleted(size_t n);
size_t LiveObjects();

GLuint MakeTexture();
GLuint MakeBuffer();
GLuint MakeFramebuffer();
GLuint MakeRenderbuffer();
GLuint MakeVertexArray();
GLuint MakeSampler();
GLuint MakeProgram();
GLuint MakeShader(GLenum type);
void DeleteTexture(GLuint name);
void DeleteBuffer(GLuint name);
void DeleteFramebuffer(GLuint name);
void DeleteRenderbuffer(GLuint name);
void DeleteVertexArray(GLuint name);
void DeleteSampler(GLuint name);
void DeleteProgram(GLuint name);
void DeleteShader(GLuint name);

// In builds with assertions (the test build), a raised GL error flag is a fault of the layer:
// it is printed with the place that found it and the process stops. Release builds do not read
// the flag (reading it waits for the driver).
#ifndef NDEBUG
void CheckErrors(const char* where);
#else
inline void CheckErrors(const char*) {}
#endif

}  // namespace gfx::gl
