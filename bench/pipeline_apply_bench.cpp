// 10,000 draws alternating two materials (program, texture with sampler, blend) through the
// pipeline state and the command layer, against the same draws as the fewest hand-written GL calls.
// Needs an X display with GLX (run it under tests/run-with-xvfb); llvmpipe's threads are pinned.
#include <cstdlib>
#include <memory>
#include <string>
#include <benchmark/benchmark.h>
#include "bench/gl_bench.h"
#include "bench/ratio_reporter.h"
#include "bench/triangle_geometry.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/backends/opengl/opengl_commands.h"
#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/device.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_sampler_objects.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/texture_2d.h"
#include "gl/vertex_array.h"
#include "gl/vertex_format.h"
#include "gl/sl/compiler.h"
#include "gl/vertex_setup.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor::GL;

namespace {

// Both benchmarks draw the same small quad from one shared Scene, switching program, texture,
// sampler and blending at each draw. One sets them on a PipelineState and draws through
// OpenGLCommands, the other calls GL directly with the ids of the same objects. State that stays
// the same is set once before the timing loop, and each pass ends with glFinish so that the
// rendering itself is timed.
constexpr unsigned N_DRAWS = 10000;

// A program from our compiler's per-stage output.
class BenchProgram: public Program
{
public:
	// The argument is a GLSL expression, pasted in as the value of the output colour; it may use
	// the sampler tex.
	explicit BenchProgram(const std::string& fragment_body)
	{
		SL::Compiler compiler(Module::get_compiler_features());
		compiler.set_source("#pragma QOR stage(vertex)\nlayout(location=0) in vec3 vertex;\n"
			"void main() { gl_Position = vec4(vertex, 1.0); }\n"
			"#pragma QOR stage(fragment)\nlayout(binding=0) uniform sampler2D tex;\n"
			"layout(location=0) out vec4 c;\nvoid main() { c = "+fragment_body+"; }\n", "<bench>");
		// Has to precede the queries below, which read the stages, bindings and source map it
		// produces.
		compiler.compile(SL::Compiler::PROGRAM);
		GlslStages stages;
		for(SL::Stage::Type t: compiler.get_stages())
			stages.stages.emplace_back(t, compiler.get_stage_glsl(t));
		stages.texture_bindings = { compiler.get_texture_bindings().begin(), compiler.get_texture_bindings().end() };
		add_stages(stages, compiler.get_source_map());
	}
};

// Everything both sides draw with, made once.
struct Scene: QorBench::DrawTarget
{
	Texture2D tex[2];
	Sampler samp[2];
	std::unique_ptr<BenchProgram> programs[2];
	// The same two modes are spelled out as glBlendFunc calls in hand_written; change them
	// together.
	Blend blends[2] = { Blend(SRC_ALPHA, ONE_MINUS_SRC_ALPHA), Blend(ONE, ONE) };
	// Four corners and two triangles sharing the edge from 1 to 2: six indices, the count
	// hand_written passes to glDrawElements.
	QorBench::TriangleGeometry quad{ { -0.2f, -0.2f, 0, 0.2f, -0.2f, 0, -0.2f, 0.2f, 0, 0.2f, 0.2f, 0 },
		{ 0, 1, 2, 2, 1, 3 } };

	// The base class is built first, so a context exists before the textures, samplers and
	// programs are made.
	Scene():
		DrawTarget(16)
	{
		const unsigned char texel[2][4] = { { 255, 0, 0, 128 }, { 0, 0, 255, 255 } };
		for(unsigned i=0; i<2; ++i)
		{
			tex[i].storage(RGBA8, 1, 1, 1);
			tex[i].image(0, texel[i], 4);
			// The samplers differ in filter and wrap mode, so that switching between them is a
			// real change.
			samp[i].set_filter(i ? NEAREST : LINEAR);
			samp[i].set_wrap(i ? REPEAT : CLAMP_TO_EDGE);
			samp[i].refresh();
		}
		programs[0] = std::make_unique<BenchProgram>("texture(tex, vec2(0.5))");
		programs[1] = std::make_unique<BenchProgram>("texture(tex, vec2(0.5))*0.5");
	}
};

void through_pipeline_state(benchmark::State& bstate)
{
	Scene& s = QorBench::once<Scene>();
	PipelineState state;
	OpenGLCommands cmds;
	state.set_framebuffer(&s.target);
	state.set_vertex_setup(&s.quad.setup);
	cmds.use_pipeline(&state);
	for(auto _: bstate)
	{
		for(unsigned i=0; i<N_DRAWS; ++i)
		{
			// Alternates 0 and 1, so no draw can reuse the materials of the one before. The number
			// of draws is even, so this also holds from one pass to the next.
			unsigned m = i&1;
			state.set_shader_program(s.programs[m].get());
			state.set_texture(0, &s.tex[m], &s.samp[m]);
			state.set_blend(s.blends[m]);
			cmds.draw(s.quad.batch);
		}
		glFinish();
	}
	// The state is a local, so it is detached from the commands before it goes away.
	cmds.use_pipeline(nullptr);
	state.reset();
}

void hand_written(benchmark::State& bstate)
{
	Scene& s = QorBench::once<Scene>();
	glBindFramebuffer(GL_FRAMEBUFFER, s.target.get_id());
	glDisable(GL_SCISSOR_TEST);
	glViewport(0, 0, 16, 16);
	glBindVertexArray(s.quad.setup.get_id());
	glEnable(GL_BLEND);
	for(auto _: bstate)
	{
		for(unsigned i=0; i<N_DRAWS; ++i)
		{
			unsigned m = i&1;
			glUseProgram(s.programs[m]->get_id());
			glBindTextureUnit(0, s.tex[m].get_id());
			glBindSampler(0, s.samp[m].get_id());
			if(m)
				glBlendFunc(GL_ONE, GL_ONE);
			else
				glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			// With a vertex array bound, the null pointer is an offset: indices are read from the
			// start of its element buffer.
			glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
		}
		glFinish();
	}
	// Undoes the direct changes, so that they do not carry over into whatever runs next on this
	// context.
	glDisable(GL_BLEND);
	glBindVertexArray(0);
	glUseProgram(0);
}

BENCHMARK(through_pipeline_state)->Unit(benchmark::kMillisecond);
BENCHMARK(hand_written)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	// Must come before the first benchmark creates the Scene, since llvmpipe reads the variable
	// when the driver starts up.
	setenv("LP_NUM_THREADS", "1", 1);
	return QorBench::run_with_ratios(argc, argv, {
		{ "pipeline state ABAB / hand-written GL (target <= 1.1)", "through_pipeline_state", "hand_written" } });
}
