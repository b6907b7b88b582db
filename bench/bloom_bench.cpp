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
#include "bench/gl_bench.h"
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

// Vertex numbers 0 to 3 give the corners (-1,-1), (1,-1), (-1,1) and (1,1), so a four-vertex strip
// covers the target without any vertex buffer.
const char vertex_source[] =
	"#version 450\n"
	"out vec2 texcoord;\n"
	"void main() { vec2 p = vec2(gl_VertexID&1, gl_VertexID>>1)*2.0-1.0; gl_Position = vec4(p, 0.0, 1.0); texcoord = p*0.5+0.5; }\n";

// The loop takes 2*size+1 samples with the centre at i==size, so 19 factors allow a size of up to
// 9. delta is the step of one texel along the blur's direction.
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
	// Program 0 blurs and program 1 combines.
	GLuint programs[2] = { };
	// Texture 0 holds the horizontal blur, 1 the finished blur and 2 the combined picture; the
	// framebuffer of the same index draws into each.
	GLuint textures[3] = { };
	GLuint framebuffers[3] = { };
	GLuint samplers[2] = { };
	GLuint vao = 0;
	GLint delta_location = -1;

public:
	// Needs a current GL context. All that stays the same from frame to frame is set here, which
	// leaves render with only the binds, the blur direction and the draws.
	HandBloom()
	{
		const QorBench::Calls& gl = QorBench::once<QorBench::Calls>();
		auto use = proc<PFNGLUSEPROGRAMPROC>("glUseProgram");
		auto uniform1fv = proc<PFNGLUNIFORM1FVPROC>("glUniform1fv");
		auto uniform1i = proc<PFNGLUNIFORM1IPROC>("glUniform1i");
		auto uniform1f = proc<PFNGLUNIFORM1FPROC>("glUniform1f");

		programs[0] = QorBench::link_program(vertex_source, blur_source);
		programs[1] = QorBench::link_program(vertex_source, combine_source);
		gl.create_textures(GL_TEXTURE_2D, 3, textures);
		gl.create_fbos(3, framebuffers);
		for(unsigned i=0; i<3; ++i)
		{
			// The same half-float format as the renderer's targets, so both sides write equally
			// large pixels and values above 1 survive.
			gl.texture_storage(textures[i], 1, GL_RGBA16F, WIDTH, HEIGHT);
			gl.fbo_texture(framebuffers[i], GL_COLOR_ATTACHMENT0, textures[i], 0);
		}
		gl.create_samplers(2, samplers);
		for(unsigned i=0; i<2; ++i)
		{
			// Sampler 0 reads exact texels for the blur and the source, while sampler 1 filters
			// the blurred texture linearly. Clamping makes samples beyond the border repeat the
			// edge texel.
			GLint filter = (i ? GL_LINEAR : GL_NEAREST);
			gl.sampler_param(samplers[i], GL_TEXTURE_MIN_FILTER, filter);
			gl.sampler_param(samplers[i], GL_TEXTURE_MAG_FILTER, filter);
			gl.sampler_param(samplers[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			gl.sampler_param(samplers[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		}
		// The array stays empty, but a core profile refuses to draw without one bound.
		gl.create_vao(1, &vao);

		float factors[19];
		// n is the number of samples on each side of the centre, hence the 2*n+1 factors uploaded
		// below.
		unsigned n = Internal::compute_bloom_kernel(2.0f, factors);
		// glUniform calls act on the program in use, so each program is selected before its values
		// are set.
		use(programs[0]);
		uniform1fv(gl.location(programs[0], "factors"), 2*n+1, factors);
		uniform1i(gl.location(programs[0], "size"), n);
		delta_location = gl.location(programs[0], "delta");
		use(programs[1]);
		// The combine takes 80% of the source and 20% of the blur.
		uniform1f(gl.location(programs[1], "strength"), 0.2f);
	}

	void render(GLuint source)
	{
		const QorBench::Calls& gl = QorBench::once<QorBench::Calls>();
		// Static, so that the function is looked up on the first frame only.
		static auto uniform2f = proc<PFNGLUNIFORM2FPROC>("glUniform2f");

		glViewport(0, 0, WIDTH, HEIGHT);
		gl.bind_vao(vao);
		gl.use(programs[0]);
		gl.bind_sampler(0, samplers[0]);
		// The first pass reads the source and steps 1/1280 across; the second reads texture 0 and
		// steps 1/720 up. No pass reads the texture it draws into.
		for(unsigned i=0; i<2; ++i)
		{
			gl.bind_fbo(GL_FRAMEBUFFER, framebuffers[i]);
			gl.bind_unit(0, i ? textures[0] : source);
			uniform2f(delta_location, i ? 0.0f : 1.0f/WIDTH, i ? 1.0f/HEIGHT : 0.0f);
			glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		}
		gl.bind_fbo(GL_FRAMEBUFFER, framebuffers[2]);
		gl.use(programs[1]);
		// The second blur left texture 0 on this unit, so the source has to be bound again.
		// Sampler 0 is still in place.
		gl.bind_unit(0, source);
		gl.bind_unit(1, textures[1]);
		gl.bind_sampler(1, samplers[1]);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	}
};

} // namespace

int main()
{
	// Declared first so that the GL context exists before the objects below and outlives them.
	QorBench::WindowDevice context;
	Resources resources(true);
	Renderer renderer;

	FrameFormat format = make_typed_attachment(COLOR_ATTACHMENT, RGBA16F);
	RenderTarget source(WIDTH, HEIGHT, format);
	RenderTarget output(WIDTH, HEIGHT, format);
	// Blue is 2.0, which a format limited to 0..1 would cut off.
	const Texture2D& source_texture = QorBench::cleared_source(renderer, source, Color(0.5f, 0.25f, 2.0f, 1.0f));

	Bloom bloom(WIDTH, HEIGHT);
	auto ours = [&]{
		renderer.begin();
		renderer.set_framebuffer(&output.get_framebuffer());
		bloom.render(renderer, source_texture, source_texture);
		renderer.end();
	};
	HandBloom hand;
	// The raw texture id lets the hand-written passes sample the very texture the renderer uses.
	auto theirs = [&]{ hand.render(source_texture.get_id()); };

	// The results come in the order of the functions passed, a for ours and b for theirs, in
	// seconds.
	const auto [a, b] = QorBench::time_alternating(QorBench::FRAMES, QorBench::REPEATS, ours, theirs);
	std::printf("bloom through the renderer   %8.3f ms\n", a*1e3);
	std::printf("hand-written GL 4.5          %8.3f ms\n", b*1e3);
	// A ratio above 1 means the renderer takes longer than the plain calls.
	std::printf("%-40s %.2f\n", "bloom 1280x720 radius 2", a/b);
	return 0;
}
