// The bloom's three passes at 1280x720 with radius 2 through the renderer, against a hand-written
// GL 4.5 program pair doing the same two blurs and the combine on the same source texture.  Wall
// time around glFinish; run it under tests/run-with-xvfb with LP_NUM_THREADS=2.  Prints the medians
// and ours divided by theirs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
#include "bench/gl_timing.h"
#include "gl/backends/opengl/extension.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/sequence/bloom.h"
#include "gl/sequence/detail/post_tables.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor::GL;

namespace {

using QorBench::proc;

constexpr unsigned WIDTH = 1280;
constexpr unsigned HEIGHT = 720;
constexpr unsigned FRAMES = 10;
constexpr unsigned REPEATS = 7;

const char vertex_source[] =
	"#version 450\n"
	"out vec2 texcoord;\n"
	"void main() { vec2 p = vec2(gl_VertexID&1, gl_VertexID>>1)*2.0-1.0; gl_Position = vec4(p, 0.0, 1.0); texcoord = p*0.5+0.5; }\n";

const char blur_source[] =
	"#version 450\n"
	"in vec2 texcoord; layout(location=0) out vec4 frag_color;\n"
	"layout(binding=0) uniform sampler2D source;\n"
	"uniform float factors[19]; uniform int size; uniform vec2 delta;\n"
	"void main() { frag_color = vec4(0.0); for(int i=0; i<=size*2; ++i) frag_color += texture(source, texcoord+delta*float(i-size))*factors[i]; }\n";

const char combine_source[] =
	"#version 450\n"
	"in vec2 texcoord; layout(location=0) out vec4 frag_color;\n"
	"layout(binding=0) uniform sampler2D source; layout(binding=1) uniform sampler2D blurred;\n"
	"uniform float strength;\n"
	"void main() { frag_color = mix(texture(source, texcoord), texture(blurred, texcoord), strength); }\n";

/// The same passes with the fewest plain GL calls.
class HandBloom
{
private:
	GLuint programs[2] = { };
	GLuint textures[3] = { };
	GLuint framebuffers[3] = { };
	GLuint samplers[2] = { };
	GLuint vao = 0;
	GLint delta_location = -1;

	static GLuint link(const char* fragment)
	{
		static auto create = proc<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
		static auto attach = proc<PFNGLATTACHSHADERPROC>("glAttachShader");
		static auto lnk = proc<PFNGLLINKPROGRAMPROC>("glLinkProgram");
		static auto get = proc<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
		GLuint p = create();
		attach(p, QorBench::compile_shader(GL_VERTEX_SHADER, vertex_source));
		attach(p, QorBench::compile_shader(GL_FRAGMENT_SHADER, fragment));
		lnk(p);
		GLint ok = 0;
		get(p, GL_LINK_STATUS, &ok);
		if(!ok)
			throw std::runtime_error("link failed");
		return p;
	}

public:
	HandBloom()
	{
		auto create_textures = proc<PFNGLCREATETEXTURESPROC>("glCreateTextures");
		auto storage = proc<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D");
		auto create_fbos = proc<PFNGLCREATEFRAMEBUFFERSPROC>("glCreateFramebuffers");
		auto attach = proc<PFNGLNAMEDFRAMEBUFFERTEXTUREPROC>("glNamedFramebufferTexture");
		auto create_samplers = proc<PFNGLCREATESAMPLERSPROC>("glCreateSamplers");
		auto samp_param = proc<PFNGLSAMPLERPARAMETERIPROC>("glSamplerParameteri");
		auto create_vao = proc<PFNGLCREATEVERTEXARRAYSPROC>("glCreateVertexArrays");
		auto use = proc<PFNGLUSEPROGRAMPROC>("glUseProgram");
		auto location = proc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
		auto uniform1fv = proc<PFNGLUNIFORM1FVPROC>("glUniform1fv");
		auto uniform1i = proc<PFNGLUNIFORM1IPROC>("glUniform1i");
		auto uniform1f = proc<PFNGLUNIFORM1FPROC>("glUniform1f");

		programs[0] = link(blur_source);
		programs[1] = link(combine_source);
		create_textures(GL_TEXTURE_2D, 3, textures);
		create_fbos(3, framebuffers);
		for(unsigned i=0; i<3; ++i)
		{
			storage(textures[i], 1, GL_RGBA16F, WIDTH, HEIGHT);
			attach(framebuffers[i], GL_COLOR_ATTACHMENT0, textures[i], 0);
		}
		create_samplers(2, samplers);
		for(unsigned i=0; i<2; ++i)
		{
			GLint filter = (i ? GL_LINEAR : GL_NEAREST);
			samp_param(samplers[i], GL_TEXTURE_MIN_FILTER, filter);
			samp_param(samplers[i], GL_TEXTURE_MAG_FILTER, filter);
			samp_param(samplers[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			samp_param(samplers[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		}
		create_vao(1, &vao);

		float factors[19];
		unsigned n = Internal::compute_bloom_kernel(2.0f, factors);
		use(programs[0]);
		uniform1fv(location(programs[0], "factors"), 2*n+1, factors);
		uniform1i(location(programs[0], "size"), n);
		delta_location = location(programs[0], "delta");
		use(programs[1]);
		uniform1f(location(programs[1], "strength"), 0.2f);
	}

	void render(GLuint source)
	{
		static auto bind_fbo = proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
		static auto use = proc<PFNGLUSEPROGRAMPROC>("glUseProgram");
		static auto bind_unit = proc<PFNGLBINDTEXTUREUNITPROC>("glBindTextureUnit");
		static auto bind_sampler = proc<PFNGLBINDSAMPLERPROC>("glBindSampler");
		static auto bind_vao = proc<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
		static auto uniform2f = proc<PFNGLUNIFORM2FPROC>("glUniform2f");

		glViewport(0, 0, WIDTH, HEIGHT);
		bind_vao(vao);
		use(programs[0]);
		bind_sampler(0, samplers[0]);
		for(unsigned i=0; i<2; ++i)
		{
			bind_fbo(GL_FRAMEBUFFER, framebuffers[i]);
			bind_unit(0, i ? textures[0] : source);
			uniform2f(delta_location, i ? 0.0f : 1.0f/WIDTH, i ? 1.0f/HEIGHT : 0.0f);
			glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		}
		bind_fbo(GL_FRAMEBUFFER, framebuffers[2]);
		use(programs[1]);
		bind_unit(0, source);
		bind_unit(1, textures[1]);
		bind_sampler(1, samplers[1]);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	}
};

} // namespace

int main()
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window(display, 64, 64);
	Device device(window);
	Resources resources(true);
	Renderer renderer;

	FrameFormat format = make_typed_attachment(COLOR_ATTACHMENT, RGBA16F);
	RenderTarget source(WIDTH, HEIGHT, format);
	RenderTarget output(WIDTH, HEIGHT, format);
	renderer.begin();
	renderer.set_framebuffer(&source.get_framebuffer());
	ClearValue grey(Color(0.5f, 0.25f, 2.0f, 1.0f));
	renderer.clear(&grey);
	renderer.end();
	const Texture2D& source_texture = source.get_target_texture(COLOR_ATTACHMENT);

	Bloom bloom(WIDTH, HEIGHT);
	auto ours = [&]{
		renderer.begin();
		renderer.set_framebuffer(&output.get_framebuffer());
		bloom.render(renderer, source_texture, source_texture);
		renderer.end();
	};
	HandBloom hand;
	auto theirs = [&]{ hand.render(source_texture.get_id()); };

	const auto [a, b] = QorBench::time_alternating(FRAMES, REPEATS, ours, theirs);
	std::printf("bloom through the renderer   %8.3f ms\n", a*1e3);
	std::printf("hand-written GL 4.5          %8.3f ms\n", b*1e3);
	std::printf("%-40s %.2f\n", "bloom 1280x720 radius 2", a/b);
	return 0;
}
