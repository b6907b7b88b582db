#ifndef QOR_BENCH_GL_BENCH_H
#define QOR_BENCH_GL_BENCH_H

#include <stdexcept>
#include <string>
#include "bench/gl_timing.h"
#include "gl/device.h"
#include "gl/framebuffer.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"

// What the GL benchmarks share besides their timing.

namespace QorBench {

/// The entry points the hand-written passes make their objects and draw with, looked up once.
struct Calls
{
	PFNGLCREATETEXTURESPROC create_textures = proc<PFNGLCREATETEXTURESPROC>("glCreateTextures");
	PFNGLTEXTURESTORAGE2DPROC texture_storage = proc<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D");
	PFNGLCREATEFRAMEBUFFERSPROC create_fbos = proc<PFNGLCREATEFRAMEBUFFERSPROC>("glCreateFramebuffers");
	PFNGLNAMEDFRAMEBUFFERTEXTUREPROC fbo_texture = proc<PFNGLNAMEDFRAMEBUFFERTEXTUREPROC>("glNamedFramebufferTexture");
	PFNGLCREATESAMPLERSPROC create_samplers = proc<PFNGLCREATESAMPLERSPROC>("glCreateSamplers");
	PFNGLSAMPLERPARAMETERIPROC sampler_param = proc<PFNGLSAMPLERPARAMETERIPROC>("glSamplerParameteri");
	PFNGLCREATEVERTEXARRAYSPROC create_vao = proc<PFNGLCREATEVERTEXARRAYSPROC>("glCreateVertexArrays");
	PFNGLCREATEBUFFERSPROC create_buffers = proc<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
	PFNGLNAMEDBUFFERSTORAGEPROC buffer_storage = proc<PFNGLNAMEDBUFFERSTORAGEPROC>("glNamedBufferStorage");
	PFNGLVERTEXARRAYVERTEXBUFFERPROC vertex_buffer = proc<PFNGLVERTEXARRAYVERTEXBUFFERPROC>("glVertexArrayVertexBuffer");
	PFNGLVERTEXARRAYATTRIBFORMATPROC attrib_format = proc<PFNGLVERTEXARRAYATTRIBFORMATPROC>("glVertexArrayAttribFormat");
	PFNGLVERTEXARRAYATTRIBBINDINGPROC attrib_binding = proc<PFNGLVERTEXARRAYATTRIBBINDINGPROC>("glVertexArrayAttribBinding");
	PFNGLENABLEVERTEXARRAYATTRIBPROC enable_attrib = proc<PFNGLENABLEVERTEXARRAYATTRIBPROC>("glEnableVertexArrayAttrib");
	PFNGLGETUNIFORMLOCATIONPROC location = proc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
	PFNGLBINDFRAMEBUFFERPROC bind_fbo = proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
	PFNGLUSEPROGRAMPROC use = proc<PFNGLUSEPROGRAMPROC>("glUseProgram");
	PFNGLBINDVERTEXARRAYPROC bind_vao = proc<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
	PFNGLBINDTEXTUREUNITPROC bind_unit = proc<PFNGLBINDTEXTUREUNITPROC>("glBindTextureUnit");
	PFNGLBINDSAMPLERPROC bind_sampler = proc<PFNGLBINDSAMPLERPROC>("glBindSampler");
	PFNGLBINDBUFFERBASEPROC bind_base = proc<PFNGLBINDBUFFERBASEPROC>("glBindBufferBase");
};

/** A program linked by hand from a vertex and a fragment source, with the
attribute named, if any, at location 0; std::runtime_error with the message
when the driver refuses it. */
inline GLuint link_program(const char* vertex, const char* fragment, const char* attribute0 = nullptr,
	const std::string& message = "link failed")
{
	static auto create = proc<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
	static auto attach = proc<PFNGLATTACHSHADERPROC>("glAttachShader");
	static auto bind_attrib = proc<PFNGLBINDATTRIBLOCATIONPROC>("glBindAttribLocation");
	static auto link = proc<PFNGLLINKPROGRAMPROC>("glLinkProgram");
	static auto get = proc<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
	GLuint p = create();
	attach(p, compile_shader(GL_VERTEX_SHADER, vertex));
	attach(p, compile_shader(GL_FRAGMENT_SHADER, fragment));
	if(attribute0)
		bind_attrib(p, 0, attribute0);
	link(p);
	GLint ok = 0;
	get(p, GL_LINK_STATUS, &ok);
	if(!ok)
		throw std::runtime_error(message);
	return p;
}

/// A GL device on a small window, for drawing off screen.
struct WindowDevice
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 64, 64};
	Qor::GL::Device device{window};
};

/// A device and a square RGBA8 target of the size to draw into.
struct DrawTarget: WindowDevice
{
	Qor::GL::Texture2D color;
	Qor::GL::Framebuffer target{Qor::GL::COLOR_ATTACHMENT};

	explicit DrawTarget(unsigned size)
	{
		color.storage(Qor::GL::RGBA8, size, size, 1);
		target.attach(Qor::GL::COLOR_ATTACHMENT, color);
		target.refresh();
	}
};

/// The target's colour cleared to the value through the renderer; its colour texture.
inline const Qor::GL::Texture2D& cleared_source(Qor::GL::Renderer& renderer, Qor::GL::RenderTarget& target,
	const Qor::GL::Color& value)
{
	renderer.begin();
	renderer.set_framebuffer(&target.get_framebuffer());
	Qor::GL::ClearValue clear(value);
	renderer.clear(&clear);
	renderer.end();
	return target.get_target_texture(Qor::GL::COLOR_ATTACHMENT);
}

/** The one T of the program, made by the first call: what its benchmarks all
draw with, or the entry points of the current context, which that call needs. */
template<typename T>
T& once()
{
	static T t;
	return t;
}

} // namespace QorBench

#endif
