/*
 * Sets up render targets, meshes and a pipeline state for tests that draw and then read pixels
 * back. make_target builds a framebuffer with a texture per attachment and puts it into the shared
 * state; draw uploads a mesh, adds its vertex setup to that state and issues the call through
 * cmds. The read functions use the framebuffer the state holds at that moment, so make_target or
 * set_framebuffer has to come first.
 */
#include "tests/gl/pipeline/pipeline_fixture.h"
#include <sstream>
#include <stdexcept>
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/batch.h"
#include "gl/vertex_array.h"
#include "gl/vertex_setup.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;

namespace QorTest {

void load_quad(Mesh& mesh, float x0, float y0, float x1, float y1, float z, bool clockwise)
{
	// Vertices 0 and 1 are the y0 edge, 2 and 3 the y1 edge. With x0<x1 and y0<y1 the triangles 0
	// 1 2 and 2 1 3 run counter-clockwise; the other index list reverses both.
	std::ostringstream text;
	text << "vertices VERTEX3 {\n"
		<< " vertex " << x0 << ' ' << y0 << ' ' << z << "; vertex " << x1 << ' ' << y0 << ' ' << z << ";\n"
		<< " vertex " << x0 << ' ' << y1 << ' ' << z << "; vertex " << x1 << ' ' << y1 << ' ' << z << ";\n"
		<< "};\n"
		<< (clockwise ? "batch TRIANGLES { indices 0 2 1 2 3 1; };\n" : "batch TRIANGLES { indices 0 1 2 2 1 3; };\n");
	Mesh::Loader loader(mesh);
	load_text(loader, text.str());
}

std::unique_ptr<Mesh> make_quad(float x0, float y0, float x1, float y1, float z, bool clockwise)
{
	auto mesh = std::make_unique<Mesh>();
	load_quad(*mesh, x0, y0, x1, y1, z, clockwise);
	return mesh;
}

const char color_module[] =
	"uniform vec4 color;\n"
	"#pragma QOR stage(vertex)\n"
	"layout(location=0) in vec3 vertex;\n"
	"void main() { gl_Position = vec4(vertex, 1.0); }\n"
	"#pragma QOR stage(fragment)\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main() { frag_color = color; }\n";

PipelineTest::PipelineTest():
	color_program(color_module)
{ }

PipelineTest::~PipelineTest()
{
	// Runs before the members are destroyed, so the state is detached while it and its target
	// still exist.
	cmds.use_pipeline(nullptr);
}

Framebuffer& PipelineTest::make_target(const FrameFormat& format, unsigned width, unsigned height)
{
	target = std::make_unique<Framebuffer>(format);
	for(FrameAttachment a: format)
	{
		// The fixture owns the textures and keeps those of earlier targets until it is destroyed
		// itself.
		textures.push_back(std::make_unique<Texture2D>());
		bool stencil = (get_attachment_kind(a)==STENCIL_KIND);
		textures.back()->storage(stencil ? STENCIL_INDEX8 : get_attachment_pixelformat(a), width, height, 1);
		target->attach(a, *textures.back());
	}
	target->refresh();
	state.set_framebuffer(target.get());
	return *target;
}

void upload(Mesh& mesh)
{
	// The buffers must exist before the vertex setup and the batches are refreshed against them.
	mesh.allocate_buffers();
	const VertexSetup& setup = mesh.get_vertex_setup();
	if(setup.get_dirty())
		setup.refresh();
	mesh.get_vertices().refresh(0);
	for(const Batch& b: mesh.get_batches())
		const_cast<Batch&>(b).refresh(0);
}

void PipelineTest::draw(const Mesh& mesh)
{
	upload(const_cast<Mesh&>(mesh));
	state.set_vertex_setup(&mesh.get_vertex_setup());
	cmds.use_pipeline(&state);
	// Only the first batch is drawn, so the mesh must have at least one.
	cmds.draw(mesh.get_batches().front());
}

void PipelineTest::draw(const Mesh& mesh, const CompiledProgram& program)
{
	state.set_shader_program(program.program.get());
	// For a program without a default block this passes null, which empties the entry left by an
	// earlier program.
	state.set_uniform_block(-1, program.block.get());
	draw(mesh);
}

Pixel PipelineTest::read_pixel(int x, int y, unsigned attachment)
{
	unsigned char p[4] = { };
	// Framebuffer id 0 is the window's own, which has GL_BACK in place of colour attachments. The
	// read buffer returns to attachment 0 after the read, so a later call does not inherit the
	// choice.
	glBindFramebuffer(GL_READ_FRAMEBUFFER, state.get_framebuffer()->get_id());
	// The driver's own entry point: Qor::GL has a slot of that name, loaded only with its extension.
	::glReadBuffer(state.get_framebuffer()->get_id() ? GL_COLOR_ATTACHMENT0+attachment : GL_BACK);
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	::glReadBuffer(state.get_framebuffer()->get_id() ? GL_COLOR_ATTACHMENT0 : GL_BACK);
	return { p[0], p[1], p[2], p[3] };
}

float PipelineTest::read_depth(int x, int y)
{
	// A stored depth lies within 0 to 1, so -1 coming back means that nothing was read.
	float d = -1.0f;
	glBindFramebuffer(GL_READ_FRAMEBUFFER, state.get_framebuffer()->get_id());
	glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
	return d;
}

int PipelineTest::read_stencil(int x, int y)
{
	unsigned char s = 0;
	glBindFramebuffer(GL_READ_FRAMEBUFFER, state.get_framebuffer()->get_id());
	glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
	return s;
}

} // namespace QorTest
