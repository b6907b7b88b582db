// One frame of shadows: setup_frame of a shadow map with four 1024 directional lights over a
// 20,000-triangle caster, against hand-written GL depth-only draws of the same triangles with the
// same matrices, viewports and scissors into the same atlas.  Wall time around glFinish; run it
// under tests/run-with-xvfb with LP_NUM_THREADS=2.  Prints the medians and ours divided by theirs.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>
#include "bench/gl_bench.h"
#include "bench/triangle_geometry.h"
#include "gl/device.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/depth_test.h"
#include "gl/pipeline/program.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/sequence/shadow_map.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor::GL;

namespace {

using QorBench::proc;

constexpr unsigned GRID = 100;
constexpr unsigned ATLAS = 2048;
constexpr unsigned LIGHT_SIZE = 1024;

/// A wavy sheet of GRID × GRID quads, two triangles each.
void make_sheet(std::vector<float>& positions, std::vector<unsigned>& indices)
{
	for(unsigned y=0; y<=GRID; ++y)
		for(unsigned x=0; x<=GRID; ++x)
		{
			const float u = x*2.0f/GRID-1;
			const float v = y*2.0f/GRID-1;
			positions.insert(positions.end(), { u*0.8f, v*0.8f, 0.2f*std::sin(u*7)*std::cos(v*5) });
		}
	for(unsigned y=0; y<GRID; ++y)
		for(unsigned x=0; x<GRID; ++x)
		{
			const unsigned i = y*(GRID+1)+x;
			indices.insert(indices.end(), { i, i+1, i+GRID+1, i+GRID+1, i+1, i+GRID+2 });
		}
}

/// Nothing to draw: the shadow map's content.
class Nothing: public Renderable
{
public:
	void render(Renderer&, Tag) override { }
};

/// The sheet, depth only, clearing its square first as a sequence step would.
class SheetCaster: public Renderable
{
private:
	QorBench::TriangleGeometry& sheet;
	const Program& program;
	DepthTest depth{ LESS, true };

public:
	SheetCaster(QorBench::TriangleGeometry& s, const Program& p): sheet(s), program(p) { }

	void render(Renderer& renderer, Tag) override
	{
		const ClearValue value(1.0f);
		renderer.clear(&value);
		renderer.push_state();
		renderer.set_shader_program(&program);
		renderer.set_vertex_setup(&sheet.setup);
		renderer.set_depth_test(&depth);
		renderer.draw(sheet.batch);
		renderer.pop_state();
	}
};

const char vertex_source[] =
	"#version 450\n"
	"layout(location=0) in vec3 vertex;\n"
	"uniform mat4 clip_world;\n"
	"void main() { gl_Position = clip_world*vec4(vertex, 1.0); }\n";

const char fragment_source[] =
	"#version 450\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main() { frag_color = vec4(1.0); }\n";

/// The same draws with the fewest plain GL calls.
class HandShadows
{
private:
	GLuint program = 0;
	GLuint framebuffer = 0;
	GLuint vao = 0;
	GLuint buffers[2] = { };
	GLint matrix_location = -1;
	unsigned n_indices;

public:
	HandShadows(const std::vector<float>& positions, const std::vector<unsigned>& indices, GLuint atlas):
		n_indices(indices.size())
	{
		const QorBench::Calls& gl = QorBench::once<QorBench::Calls>();
		auto draw_buffer = proc<PFNGLNAMEDFRAMEBUFFERDRAWBUFFERPROC>("glNamedFramebufferDrawBuffer");
		auto element_buffer = proc<PFNGLVERTEXARRAYELEMENTBUFFERPROC>("glVertexArrayElementBuffer");

		program = QorBench::link_program(vertex_source, fragment_source);
		matrix_location = gl.location(program, "clip_world");

		gl.create_fbos(1, &framebuffer);
		gl.fbo_texture(framebuffer, GL_DEPTH_ATTACHMENT, atlas, 0);
		draw_buffer(framebuffer, GL_NONE);

		gl.create_buffers(2, buffers);
		gl.buffer_storage(buffers[0], positions.size()*4, positions.data(), 0);
		gl.buffer_storage(buffers[1], indices.size()*4, indices.data(), 0);
		gl.create_vao(1, &vao);
		gl.vertex_buffer(vao, 0, buffers[0], 0, 12);
		element_buffer(vao, buffers[1]);
		gl.enable_attrib(vao, 0);
		gl.attrib_format(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
		gl.attrib_binding(vao, 0, 0);
	}

	/// One draw per view: its square and its projection × world-to-eye matrix.
	void render(const std::vector<Rect>& regions, const std::vector<Matrix>& matrices)
	{
		const QorBench::Calls& gl = QorBench::once<QorBench::Calls>();
		static auto uniform_matrix = proc<PFNGLUNIFORMMATRIX4FVPROC>("glUniformMatrix4fv");

		gl.bind_fbo(GL_FRAMEBUFFER, framebuffer);
		gl.use(program);
		gl.bind_vao(vao);
		glEnable(GL_SCISSOR_TEST);
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_LESS);
		glDepthMask(GL_TRUE);
		glClearDepth(1.0);
		for(unsigned i=0; i<regions.size(); ++i)
		{
			const Rect& r = regions[i];
			glViewport(r.left, r.bottom, r.width, r.height);
			glScissor(r.left, r.bottom, r.width, r.height);
			glClear(GL_DEPTH_BUFFER_BIT);
			uniform_matrix(matrix_location, 1, GL_FALSE, matrices[i].data());
			glDrawElements(GL_TRIANGLES, n_indices, GL_UNSIGNED_INT, nullptr);
		}
		glDisable(GL_SCISSOR_TEST);
		glDisable(GL_DEPTH_TEST);
		gl.bind_fbo(GL_FRAMEBUFFER, 0);
	}
};

} // namespace

int main()
{
	QorBench::WindowDevice context;
	Resources resources(true);
	Renderer renderer;

	std::vector<float> positions;
	std::vector<unsigned> indices;
	make_sheet(positions, indices);
	QorBench::TriangleGeometry sheet(positions, indices);

	Lighting lighting;
	DirectionalLight suns[4];
	const Vector3 directions[4] = { Vector3(0, 0, -1), Vector3(0.5f, 0, -1), Vector3(0, -0.5f, -1), Vector3(-0.4f, 0.3f, -1) };
	for(unsigned i=0; i<4; ++i)
	{
		suns[i].set_direction(normalize(directions[i]));
		lighting.attach(suns[i]);
	}
	Nothing content;
	SheetCaster caster(sheet, resources.get<Program>("occluder.glsl.shader"));
	ShadowMap shadows(ATLAS, ATLAS, content, lighting);
	shadows.set_target(Vector3(0, 0, 0), 1.0f);
	for(DirectionalLight& s: suns)
		shadows.add_light(s, LIGHT_SIZE, caster);

	auto ours = [&]{
		renderer.begin();
		shadows.setup_frame(renderer);
		shadows.finish_frame();
		renderer.end();
	};
	// One frame places the views; the hand-written side draws with the same matrices.
	ours();
	std::vector<Rect> regions;
	std::vector<Matrix> matrices;
	for(const ShadowMap::ShadowView& v: shadows.get_views())
	{
		regions.push_back(shadows.get_lights()[v.light].region);
		matrices.push_back(v.camera.get_projection_matrix()*v.camera.get_view_matrix());
	}
	HandShadows hand(positions, indices, shadows.get_depth_texture().get_id());
	auto theirs = [&]{ hand.render(regions, matrices); };

	const auto [a, b] = QorBench::time_alternating(QorBench::FRAMES, QorBench::REPEATS, ours, theirs);
	std::printf("shadow map setup_frame       %8.3f ms\n", a*1e3);
	std::printf("hand-written GL 4.5          %8.3f ms\n", b*1e3);
	std::printf("%-40s %.2f\n", "shadows 4x1024 over 20k triangles", a/b);
	return 0;
}
