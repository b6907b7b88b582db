// (a) One vec4 change of a store of three named blocks, its apply and a one-triangle draw into a 1x1
// target, against the hand-written upload, three range bindings and draw; needs an X display with GLX
// (run it under tests/run-with-xvfb), llvmpipe's threads are pinned.  (b) Bounding spheres from
// 100,000 points against a plain loop computing their bounding box.  Both ratios are printed.
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include "bench/ratio_reporter.h"
#include "bench/triangle_geometry.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/backends/opengl/opengl_commands.h"
#include "gl/device.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/geometry/bounding_sphere.h"
#include "gl/material/program_data.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/pipeline/program.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor::GL;

namespace {

constexpr unsigned N_DRAWS = 10000;

// Three blocks that the fragment shader reads; Light is the one that changes.
class BlockProgram: public Program
{
public:
	// The binding numbers are fixed in the GLSL, and hand_written depends on them: its range b
	// goes to binding b, in the order Camera, Surface, Light.
	BlockProgram()
	{
		GlslStages stages;
		stages.stages.emplace_back(SL::Stage::VERTEX, "#version 450 core\nlayout(location=0) in vec3 vertex;\n"
			"void main() { gl_Position = vec4(vertex, 1.0); }\n");
		stages.stages.emplace_back(SL::Stage::FRAGMENT, "#version 450 core\n"
			"layout(std140, binding=0) uniform Camera { mat4 eye_matrix; vec4 eye_position; };\n"
			"layout(std140, binding=1) uniform Surface { vec4 base_color; float roughness; };\n"
			"layout(std140, binding=2) uniform Light { vec4 light_color; vec4 light_direction; };\n"
			"out vec4 color;\n"
			"void main() { color = base_color*light_color*roughness+eye_matrix*eye_position+light_direction; }\n");
		add_stages(stages, SL::SourceMap());
	}
};

// Everything both sides draw with, made once.
struct Scene
{
	// The order of these members matters: the window needs the display, the device needs the
	// window, and the GL objects need the device. Destruction runs the other way.
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Device device{window};
	Texture2D color;
	Framebuffer target{COLOR_ATTACHMENT};
	BlockProgram program;
	// One oversized triangle, with corners (-1,-1), (3,-1) and (-1,3), covers the whole clip
	// square.
	QorBench::TriangleGeometry triangle{ { -1, -1, 0, 3, -1, 0, -1, 3, 0 }, { 0, 1, 2 } };

	Scene()
	{
		color.storage(RGBA8, 1, 1, 1);
		target.attach(COLOR_ATTACHMENT, color);
		target.refresh();
	}
};

Scene& scene()
{
	// Built at the first call, which comes from a running benchmark and so after main has set
	// LP_NUM_THREADS.
	static Scene s;
	return s;
}

// Sets every member of the three blocks once, so that light_color is the only value the timed loop
// changes. The identity matrix reads the same by rows or by columns.
void fill(ProgramData& data)
{
	const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	data.uniform_matrix4(Tag("eye_matrix"), identity);
	data.uniform(Tag("eye_position"), 0.0f, 0.0f, 0.0f, 1.0f);
	data.uniform(Tag("base_color"), 0.5f, 0.5f, 0.5f, 1.0f);
	data.uniform(Tag("roughness"), 0.5f);
	data.uniform(Tag("light_color"), 1.0f, 1.0f, 1.0f, 1.0f);
	data.uniform(Tag("light_direction"), 0.0f, 0.0f, 1.0f, 0.0f);
}

void program_data_apply(benchmark::State& bstate)
{
	Scene& s = scene();
	ProgramData data;
	fill(data);
	PipelineState state;
	OpenGLCommands cmds;
	state.set_framebuffer(&s.target);
	state.set_vertex_setup(&s.triangle.setup);
	state.set_shader_program(&s.program);
	// The pipeline is put in use once, before timing; the loop then pays for the change, its apply
	// and the draw.
	cmds.use_pipeline(&state);
	unsigned frame = 0;
	for(auto _: bstate)
	{
		for(unsigned i=0; i<N_DRAWS; ++i)
		{
			// Green runs from 0 to 1 in 256 steps and starts again at i=256, so consecutive draws
			// differ and each apply has a real change to carry.
			data.uniform(Tag("light_color"), 1.0f, (i&255)/255.0f, 1.0f, 1.0f);
			data.apply(s.program, state, ++frame);
			cmds.draw(s.triangle.batch);
		}
		glFinish();
	}
	// The commands object was given a pointer to state, so it lets go of it before state is reset.
	cmds.use_pipeline(nullptr);
	state.reset();
}

// The same blocks in one buffer at offsets aligned for the device, the changed one rewritten in place.
void hand_written(benchmark::State& bstate)
{
	Scene& s = scene();
	GLint alignment = 1;
	glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
	// Rounds up to a multiple of the alignment: with 256, 80 becomes 256 and 256 stays 256.
	auto aligned = [alignment](GLintptr n){ return (n+alignment-1)/alignment*alignment; };
	// Each range covers its std140 block.
	const GLintptr sizes[3] = { 80, 32, 32 };
	// Camera takes 64+16 = 80 bytes, Surface 16+4 rounded up to 32, Light 32. With an alignment of
	// 256 the offsets become 0, 256 and aligned(288) = 512, and the buffer is aligned(544) = 768
	// bytes. The third offset is filled in afterwards because it depends on the second.
	GLintptr offsets[3] = { 0, aligned(sizes[0]), 0 };
	offsets[2] = aligned(offsets[1]+sizes[1]);
	// Camera and Surface keep these zeros, so the pixel differs from the other benchmark's; only
	// the times are compared.
	std::vector<float> initial(aligned(offsets[2]+sizes[2])/4, 0.0f);
	GLuint ubo = 0;
	glGenBuffers(1, &ubo);
	glBindBuffer(GL_UNIFORM_BUFFER, ubo);
	glBufferData(GL_UNIFORM_BUFFER, initial.size()*4, initial.data(), GL_STREAM_DRAW);

	glBindFramebuffer(GL_FRAMEBUFFER, s.target.get_id());
	glDisable(GL_SCISSOR_TEST);
	glViewport(0, 0, 1, 1);
	glBindVertexArray(s.triangle.setup.get_id());
	glUseProgram(s.program.get_id());
	for(auto _: bstate)
	{
		for(unsigned i=0; i<N_DRAWS; ++i)
		{
			const float light[8] = { 1.0f, (i&255)/255.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f };
			// Writes all 32 bytes of Light through the GL_UNIFORM_BUFFER target. glBindBufferRange
			// below also sets that general binding, to the same buffer, so the next round still
			// writes to the right one.
			glBufferSubData(GL_UNIFORM_BUFFER, offsets[2], sizeof(light), light);
			for(unsigned b=0; b<3; ++b)
				glBindBufferRange(GL_UNIFORM_BUFFER, b, ubo, offsets[b], sizes[b]);
			glDrawArrays(GL_TRIANGLES, 0, 3);
		}
		glFinish();
	}
	glUseProgram(0);
	glBindVertexArray(0);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
	glDeleteBuffers(1, &ubo);
}

using Vec = Qor::LinAl::Vector<float, 3>;

const std::vector<Vec>& cloud()
{
	// Made once, and both benchmarks fetch it before their loops, so the generation isn't timed.
	// The fixed seed repeats the same points in each run, spread by 10, 5 and 20 along x, y and z.
	static std::vector<Vec> points = []{
		std::mt19937 rng(28);
		std::normal_distribution<float> dist(0.0f, 10.0f);
		std::vector<Vec> p;
		p.reserve(100000);
		for(unsigned i=0; i<100000; ++i)
			p.emplace_back(dist(rng)+5.0f, dist(rng)*0.5f, dist(rng)*2.0f-3.0f);
		return p;
	}();
	return points;
}

void from_points(benchmark::State& state)
{
	const std::vector<Vec>& points = cloud();
	for(auto _: state)
	{
		auto sphere = Qor::Geometry::BoundingSphere<float, 3>::from_points(points.begin(), points.end());
		benchmark::DoNotOptimize(sphere);
	}
}

// One pass of per-axis minimum and maximum over plain floats.
void bounding_box_loop(benchmark::State& state)
{
	const std::vector<Vec>& points = cloud();
	for(auto _: state)
	{
		// Starting from the first point avoids sentinel values but needs a cloud that isn't empty.
		float lo[3] = { points[0].x, points[0].y, points[0].z };
		float hi[3] = { lo[0], lo[1], lo[2] };
		for(const Vec& p: points)
		{
			const float c[3] = { p.x, p.y, p.z };
			for(unsigned k=0; k<3; ++k)
			{
				lo[k] = (c[k]<lo[k] ? c[k] : lo[k]);
				hi[k] = (c[k]>hi[k] ? c[k] : hi[k]);
			}
		}
		// Without a use of both arrays the compiler could drop the loop.
		benchmark::DoNotOptimize(lo);
		benchmark::DoNotOptimize(hi);
	}
}

BENCHMARK(program_data_apply)->Unit(benchmark::kMillisecond);
BENCHMARK(hand_written)->Unit(benchmark::kMillisecond);
BENCHMARK(from_points);
BENCHMARK(bounding_box_loop);

} // namespace

int main(int argc, char** argv)
{
	// Must come before the first scene(), because llvmpipe takes its thread count when it starts
	// up; the last argument replaces a value already in the environment.
	setenv("LP_NUM_THREADS", "1", 1);
	// The names must equal the registered function names; a pair with an unknown name prints no
	// ratio.
	return QorBench::run_with_ratios(argc, argv, {
		{ "program data change, apply and draw / hand-written GL (target <= 1.5)", "program_data_apply",
			"hand_written" },
		{ "from_points / bounding box (target <= 4)", "from_points", "bounding_box_loop" } });
}
