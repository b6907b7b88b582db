#ifndef QOR_GL_BACKENDS_OPENGL_GL_API_H
#define QOR_GL_BACKENDS_OPENGL_GL_API_H

/* The OpenGL headers for the backend.  Only the old functions of <GL/gl.h>
are linked; everything else goes through the extension units' slots, so
the prototypes of <GL/glext.h> stay off. */
#undef GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

/* Slot types of entry points that <GL/gl.h> declares without a pointer type
(<GL/glext.h> skips the version blocks that <GL/gl.h> has already begun). */
typedef decltype(&::glClientActiveTexture) PFNGLCLIENTACTIVETEXTUREPROC;
typedef decltype(&::glDrawBuffer) PFNGLDRAWBUFFERPROC;
typedef decltype(&::glReadBuffer) PFNGLREADBUFFERPROC;
typedef decltype(&::glTexImage1D) PFNGLTEXIMAGE1DPROC;
typedef decltype(&::glTexSubImage1D) PFNGLTEXSUBIMAGE1DPROC;

#endif
