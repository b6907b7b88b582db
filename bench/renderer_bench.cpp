// One frame of 1,000 submesh draws (10 meshes, 3 programs, 4 textures, a model matrix per draw)
// through the renderer's push/set/draw/pop, against hand-written GL calls drawing the same batches
// with the same state changes.  Needs an X display with GLX (run it under tests/run-with-xvfb);
// llvmpipe's threads are pinned and the viewport is one pixel, so the CPU side is what is measured.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>
#include "bench/gl_bench.h"
#include "bench/ratio_reporter.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/batch.h"
#include "gl/device.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_sampler_objects.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/linal/matrix.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/rect.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor::GL;

namespace {

constexpr unsigned N_DRAWS = 1000;
constexpr unsigned N_MESHES = 10;
constexpr unsigned N_PROGRAMS = 3;
constexpr unsigned N_TEXTURES = 4;

// Driver GLSL with the model matrices in the default block, as program data fills them.
class BenchProgram: public Program
{
public:
	explicit BenchProgram(unsigned variant)
	{
		GlslStages stages;
		stages.stages.emplace_back(SL::Stage::VERTEX, "#version 330 core\n"
			"uniform mat4 world_obj_matrix;\nuniform mat3 world_obj_normal_matrix;\n"
			"layout(location=0) in vec3 vertex;\nout float shade;\n"
			"void main() { shade = (world_obj_normal_matrix*vec3(0.0, 0.0, 1.0)).z; gl_Position = world_obj_matrix*vec4(vertex, 1.0); }\n");
		stages.stages.emplace_back(SL::Stage::FRAGMENT, "#version 330 core\nuniform sampler2D tex;\nin float shade;\n"
			"layout(location=0) out vec4 c;\nvoid main() { c = texture(tex, vec2(0.5))*shade*"+std::to_string(variant+1)+".0; }\n");
		stages.texture_bindings["tex"] = 0;
		add_stages(stages, SL::SourceMap());
	}
};

// One draw of the frame: which mesh, program and texture, and where.
struct Draw
{
	unsigned mesh;
	unsigned program;
	unsigned texture;
	Matrix matrix;
};

struct Scene: QorBench::DrawTarget
{
	Rect viewport{ 0, 0, 1, 1 };
	std::vector<std::unique_ptr<Mesh>> meshes;
	std::vector<std::unique_ptr<BenchProgram>> programs;
	Texture2D textures[N_TEXTURES];
	Sampler sampler;
	std::vector<Draw> draws;
	std::vector<int> matrix_locations;
	std::vector<int> normal_locations;

	Scene():
		DrawTarget(1)
	{
		for(unsigned i=0; i<N_MESHES; ++i)
		{
			meshes.push_back(std::make_unique<Mesh>(VERTEX3));
			MeshBuilder builder(*meshes.back());
			builder.begin(TRIANGLE_STRIP);
			float s = 0.1f+0.05f*i;
			builder.vertex(-s, -s);
			builder.vertex(s, -s);
			builder.vertex(-s, s);
			builder.vertex(s, s);
			builder.end();
		}
		for(unsigned i=0; i<N_PROGRAMS; ++i)
		{
			programs.push_back(std::make_unique<BenchProgram>(i));
			matrix_locations.push_back(glGetUniformLocation(programs.back()->get_id(), "world_obj_matrix"));
			normal_locations.push_back(glGetUniformLocation(programs.back()->get_id(), "world_obj_normal_matrix"));
		}
		for(unsigned i=0; i<N_TEXTURES; ++i)
		{
			const unsigned char texel[4] = { static_cast<unsigned char>(60*i), 128, 255, 255 };
			textures[i].storage(RGBA8, 1, 1, 1);
			textures[i].image(0, texel, 4);
		}
		sampler.refresh();
		// Objects sorted by program, then texture, as a scene would draw them.
		for(unsigned i=0; i<N_DRAWS; ++i)
			draws.push_back(Draw{ i%N_MESHES, i*N_PROGRAMS/N_DRAWS, (i/25)%N_TEXTURES,
				Matrix::translation(Vector3(0.001f*i, 0, 0)) });
	}
};

void through_renderer(benchmark::State& bstate)
{
	Scene& s = QorBench::once<Scene>();
	Renderer renderer;
	const Tag tex("tex");
	for(auto _: bstate)
	{
		renderer.begin();
		renderer.set_framebuffer(&s.target);
		renderer.set_viewport(&s.viewport);
		for(const Draw& d: s.draws)
		{
			renderer.push_state();
			renderer.set_shader_program(s.programs[d.program].get());
			renderer.set_texture(tex, &s.textures[d.texture], &s.sampler);
			renderer.set_matrix(d.matrix);
			s.meshes[d.mesh]->draw(renderer);
			renderer.pop_state();
		}
		renderer.end();
		glFinish();
	}
}

void hand_written(benchmark::State& bstate)
{
	Scene& s = QorBench::once<Scene>();
	for(auto _: bstate)
	{
		glBindFramebuffer(GL_FRAMEBUFFER, s.target.get_id());
		glViewport(0, 0, 1, 1);
		glBindSampler(0, s.sampler.get_id());
		int program = -1;
		int texture = -1;
		int mesh = -1;
		int matrix_loc = -1;
		int normal_loc = -1;
		for(const Draw& d: s.draws)
		{
			if(program!=int(d.program))
			{
				program = d.program;
				glUseProgram(s.programs[program]->get_id());
				matrix_loc = s.matrix_locations[program];
				normal_loc = s.normal_locations[program];
			}
			if(texture!=int(d.texture))
			{
				texture = d.texture;
				glBindTextureUnit(0, s.textures[texture].get_id());
			}
			if(mesh!=int(d.mesh))
			{
				mesh = d.mesh;
				glBindVertexArray(s.meshes[mesh]->get_vertex_setup().get_id());
			}
			Qor::LinAl::Matrix<float, 3, 3> upper;
			for(unsigned r=0; r<3; ++r)
				for(unsigned c=0; c<3; ++c)
					upper(r, c) = d.matrix(r, c);
			Qor::LinAl::Matrix<float, 3, 3> normal = transpose(upper.invert());
			glUniformMatrix4fv(matrix_loc, 1, GL_FALSE, d.matrix.data());
			glUniformMatrix3fv(normal_loc, 1, GL_FALSE, normal.data());
			const Batch& batch = s.meshes[mesh]->get_batches().front();
			glDrawElements(GL_TRIANGLE_STRIP, batch.size(), GL_UNSIGNED_SHORT, nullptr);
		}
		glBindVertexArray(0);
		glUseProgram(0);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glFinish();
	}
}

BENCHMARK(through_renderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(hand_written)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
	setenv("LP_NUM_THREADS", "1", 1);
	// The meshes get their buffers at the first draw; one warm-up frame keeps that out of the timing.
	{
		Scene& s = QorBench::once<Scene>();
		Renderer renderer;
		renderer.begin();
		renderer.set_framebuffer(&s.target);
		renderer.set_shader_program(s.programs[0].get());
		for(auto& m: s.meshes)
			m->draw(renderer);
		renderer.end();
	}
	return QorBench::run_with_ratios(argc, argv, {
		{ "renderer frame / hand-written GL (target <= 1.5)", "through_renderer", "hand_written" } });
}
