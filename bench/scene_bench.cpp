// (a) 10,000 instances drawn through an instance array against a hand-written
// glDrawElementsInstanced over the same buffers; (b) one frame of a depth-sorted scene of 10,000
// slightly moving renderables against the same frustum tests and depths followed by
// std::stable_sort.  Needs an X display with GLX (run it under tests/run-with-xvfb); the viewport
// is one pixel, so the CPU side is what is measured.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>
#include <benchmark/benchmark.h>
#include "bench/gl_bench.h"
#include "bench/ratio_reporter.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/device.h"
#include "gl/extensions/arb_draw_instanced.h"
#include "gl/extensions/arb_instanced_arrays.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/geometry/bounding_sphere.h"
#include "gl/material/render_method.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/rect.h"
#include "gl/render/camera.h"
#include "gl/render/instance_array.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"
#include "gl/render/zsorted_scene.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor::GL;

namespace {

// Runs four benchmarks over one shared Setup that holds the meshes, markers, camera and scene. Two
// of them issue the same instanced draw, through an InstanceArray or through a vertex array set up
// by hand, and two visit the same moving markers, through a ZSortedScene or through a sorted
// vector. main calls first_frame before the benchmarks start, because the hand-written draw needs
// the vertex array made there. Marker positions carry over from one benchmark to the next, since
// move changes the shared matrices in place.
constexpr unsigned N_INSTANCES = 10000;
constexpr unsigned N_RENDERABLES = 10000;

class InstancedProgram: public Program
{
public:
	InstancedProgram()
	{
		GlslStages stages;
		// Each instance supplies the first three rows of its matrix. mat4() takes its arguments as
		// columns, so the transpose turns them back into rows, with (0, 0, 0, 1) as the last.
		stages.stages.emplace_back(SL::Stage::VERTEX, "#version 330 core\n"
			"layout(location=0) in vec3 vertex;\nlayout(location=13) in vec4 instance_transform[3];\n"
			"void main() { gl_Position = transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], "
			"vec4(0.0, 0.0, 0.0, 1.0)))*vec4(vertex, 1.0); }\n");
		stages.stages.emplace_back(SL::Stage::FRAGMENT, "#version 330 core\nlayout(location=0) out vec4 c;\n"
			"void main() { c = vec4(1.0); }\n");
		add_stages(stages, SL::SourceMap());
	}
};

/// Counts its draws; placed by a matrix with a unit sphere.
class Marker: public Renderable
{
public:
	Matrix matrix;
	Qor::Geometry::BoundingSphere<float, 3> sphere{ Vector3(0, 0, 0), 0.5f };
	unsigned draws = 0;

	const Matrix* get_matrix() const override { return &matrix; }
	const Qor::Geometry::BoundingSphere<float, 3>* get_bounding_sphere() const override { return &sphere; }
	void render(Renderer&, Tag) override { ++draws; }
};

// Members are destroyed in reverse order, so the array goes before the object, the object before
// the technique and mesh, and the scene before the markers.
struct Setup: QorBench::DrawTarget
{
	Rect viewport{ 0, 0, 1, 1 };
	Mesh quad{VERTEX3};
	InstancedProgram program;
	Technique technique;
	std::unique_ptr<Object> object;
	std::unique_ptr<InstanceArray<ObjectInstance>> array;
	unsigned hand_vao = 0;

	Camera camera;
	// Marker has no constructor from a number, so the braces give a count. Full size from the
	// start means no growth moves the elements passed to scene.add.
	std::vector<Marker> markers{N_RENDERABLES};
	ZSortedScene scene;

	Setup():
		DrawTarget(1)
	{
		{
			MeshBuilder builder(quad);
			builder.begin(TRIANGLE_STRIP);
			builder.vertex(-0.01f, -0.01f);
			builder.vertex(0.01f, -0.01f);
			builder.vertex(-0.01f, 0.01f);
			builder.vertex(0.01f, 0.01f);
			builder.end();
		}
		// Registered under the default tag, the one draw_array passes to render.
		technique.add_method(Tag()).set_shader_program(&program, nullptr);
		object = std::make_unique<Object>(&quad, &technique);
		array = std::make_unique<InstanceArray<ObjectInstance>>(*object);
		// A 100 by 100 grid with a step of 0.02, the width of the quad, so neighbours touch.
		// Instance 250 lands at x = 50*0.02-1 = 0 and y = 2*0.02-1 = -0.96.
		for(unsigned i=0; i<N_INSTANCES; ++i)
			array->append().set_matrix(Matrix::translation(Vector3((i%100)*0.02f-1, (i/100)*0.02f-1, 0)));

		camera.set_field_of_view(1.0f);
		camera.set_depth_clip(0.1f, 1000);
		camera.set_look_direction(Vector3(0, 0, -1));
		// 7919 and 500 share no factor, so any 500 consecutive markers take 500 different depths
		// in scattered order: markers 0, 1 and 2 get z = -1, -420 and -339. Each depth occurs 20
		// times in all.
		for(unsigned i=0; i<N_RENDERABLES; ++i)
		{
			// A field of markers, some of them behind the camera or off to the side.
			markers[i].matrix = Matrix::translation(Vector3((i%100)-50.0f, ((i/100)%10)-5.0f, -1.0f-(i*7919%500)));
			scene.add(markers[i]);
		}
	}

	void first_frame()
	{
		// The instance data gets its buffer at the first draw; the hand-written path reuses it.
		Renderer renderer;
		draw_array(renderer);
		glGenVertexArrays(1, &hand_vao);
		glBindVertexArray(hand_vao);
		// glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the
		// call, so each buffer has to be bound before its attributes are described.
		glBindBuffer(GL_ARRAY_BUFFER, quad.get_vertex_buffer()->get_id());
		glEnableVertexAttribArray(0);
		glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
		glBindBuffer(GL_ARRAY_BUFFER, array->get_instance_data().get_buffer()->get_id());
		// One attribute per matrix row: locations 13 to 15 at offsets 0, 16 and 32 of a 48-byte
		// instance. The divisor of 1 advances them once per instance instead of once per vertex.
		for(unsigned i=0; i<3; ++i)
		{
			glEnableVertexAttribArray(13+i);
			glVertexAttribPointer(13+i, 4, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<void*>(16*i));
			glVertexAttribDivisor(13+i, 1);
		}
		// The index buffer binding belongs to the vertex array, so it must be made while hand_vao
		// is still bound.
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad.get_index_buffer()->get_id());
		glBindVertexArray(0);
	}

	void draw_array(Renderer& renderer)
	{
		renderer.begin();
		renderer.set_framebuffer(&target);
		renderer.set_viewport(&viewport);
		array->render(renderer, Tag());
		renderer.end();
	}

	/// Every marker moves a little in depth each frame.
	void move(unsigned frame)
	{
		// The steps add up, but a run counting from frame 0 strays at most about 0.2 from where it
		// began, as the sine cancels itself out. All markers take the same step, so their relative
		// depths stay the same apart from rounding.
		const float step = 0.01f*std::sin(0.1f*frame);
		for(Marker& m: markers)
			m.matrix(2, 3) += step;
	}
};

void instance_array(benchmark::State& bstate)
{
	Setup& s = QorBench::once<Setup>();
	Renderer renderer;
	for(auto _: bstate)
	{
		s.draw_array(renderer);
		// Waits for the drawing to complete, so each iteration pays for its own frame and no
		// commands queue up.
		glFinish();
	}
}

void hand_written_instanced(benchmark::State& bstate)
{
	Setup& s = QorBench::once<Setup>();
	const unsigned n_indices = s.quad.get_batches().front().size();
	for(auto _: bstate)
	{
		glBindFramebuffer(GL_FRAMEBUFFER, s.target.get_id());
		glViewport(0, 0, 1, 1);
		glUseProgram(s.program.get_id());
		glBindVertexArray(s.hand_vao);
		// The null pointer is offset 0 in the index buffer recorded in hand_vao. Mode and index
		// type are written out here, so they must stay in step with the mesh.
		glDrawElementsInstanced(GL_TRIANGLE_STRIP, n_indices, GL_UNSIGNED_SHORT, nullptr, N_INSTANCES);
		glBindVertexArray(0);
		glUseProgram(0);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glFinish();
	}
}

void zsorted_frame(benchmark::State& bstate)
{
	Setup& s = QorBench::once<Setup>();
	Renderer renderer;
	unsigned frame = 0;
	for(auto _: bstate)
	{
		s.move(frame++);
		renderer.begin();
		renderer.set_camera(s.camera);
		s.scene.render(renderer, Tag());
		renderer.end();
	}
}

void stable_sort_frame(benchmark::State& bstate)
{
	Setup& s = QorBench::once<Setup>();
	Renderer renderer;
	std::vector<std::pair<float, Marker*>> visible;
	visible.reserve(N_RENDERABLES);
	unsigned frame = 0;
	const Vector3& eye = s.camera.get_position();
	const Vector3& look = s.camera.get_look_direction();
	for(auto _: bstate)
	{
		s.move(frame++);
		renderer.begin();
		renderer.set_camera(s.camera);
		// Keeps the capacity reserved above, so filling the vector allocates nothing inside the
		// timed loop.
		visible.clear();
		for(Marker& m: s.markers)
			if(s.camera.is_in_frustum(m))
			{
				const Matrix& mm = m.matrix;
				// The translation alone gives the sphere's centre, because the matrices are pure
				// translations and the sphere is centred on the local origin.
				const Vector3 c(mm(0, 3), mm(1, 3), mm(2, 3));
				// The key is the negated depth of the sphere's far side, so ascending order draws
				// the farthest first: with radius 0.5, depth 20 gives -20.5 and comes before depth
				// 10 with -10.5.
				visible.emplace_back(-(dot(c-eye, look)+m.sphere.get_radius()), &m);
			}
		// Only the key is compared, so markers with equal keys keep their order in the markers
		// vector.
		std::stable_sort(visible.begin(), visible.end(),
			[](const std::pair<float, Marker*>& a, const std::pair<float, Marker*>& b) { return a.first<b.first; });
		for(const auto& v: visible)
			v.second->render(renderer, Tag());
		renderer.end();
	}
}

BENCHMARK(instance_array)->Unit(benchmark::kMicrosecond);
BENCHMARK(hand_written_instanced)->Unit(benchmark::kMicrosecond);
BENCHMARK(zsorted_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(stable_sort_frame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
	// Must come before the first once<Setup>() creates the GL context, since llvmpipe reads its
	// thread count at start-up. The last argument replaces a value already set in the environment.
	setenv("LP_NUM_THREADS", "1", 1);
	QorBench::once<Setup>().first_frame();
	// The second and third strings must match the names BENCHMARK registers, which are the
	// function names; the first of the two is the numerator.
	return QorBench::run_with_ratios(argc, argv, {
		{ "instance array / hand-written instanced draw (target <= 1.2)", "instance_array", "hand_written_instanced" },
		{ "depth-sorted frame / frustum tests and stable_sort (target <= 1)", "zsorted_frame", "stable_sort_frame" } });
}
