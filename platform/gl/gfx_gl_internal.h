// Pieces of the OpenGL backend that the plain OpenGL loops of the benchmarks
// share with the device, so both sides do the same work. Internal to the
// backend: not part of the platform's contract headers.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace plat::gfx::detail {

// A framebuffer with an RGBA colour and a 24-bit depth renderbuffer, left
// bound; true when it is complete.
bool CreateColourDepthFramebuffer(int width, int height, GLuint* fbo, GLuint* colour, GLuint* depth);

// Keeps the GL driver's libraries loaded for the life of the process. Drivers
// unloaded at context teardown leave their allocations unreachable, which the
// leak checker of the test builds reports as leaks of unknown modules.
void PinDriverLibraries();

}  // namespace plat::gfx::detail
