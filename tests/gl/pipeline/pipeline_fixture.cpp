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

namespace {

template<typename F>
F proc(const char* name) { return gl_proc<F>(name); }

unsigned compile(GLenum type, const std::string& text)
{
	static auto create = proc<PFNGLCREATESHADERPROC>("glCreateShader");
	static auto source = proc<PFNGLSHADERSOURCEPROC>("glShaderSource");
	static auto comp = proc<PFNGLCOMPILESHADERPROC>("glCompileShader");
	static auto get = proc<PFNGLGETSHADERIVPROC>("glGetShaderiv");
	static auto log = proc<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog");
	unsigned shader = create(type);
	const char* src = text.c_str();
	source(shader, 1, &src, nullptr);
	comp(shader);
	int ok = 0;
	get(shader, GL_COMPILE_STATUS, &ok);
	if(!ok)
	{
		char buf[2048] = { };
		log(shader, sizeof(buf), nullptr, buf);
		throw std::runtime_error(buf);
	}
	return shader;
}

} // namespace

RawProgram::RawProgram(const std::string& vertex, const std::string& fragment)
{
	static auto create = proc<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
	static auto attach = proc<PFNGLATTACHSHADERPROC>("glAttachShader");
	static auto link = proc<PFNGLLINKPROGRAMPROC>("glLinkProgram");
	static auto get = proc<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
	static auto del = proc<PFNGLDELETESHADERPROC>("glDeleteShader");
	id = create();
	std::vector<unsigned> shaders;
	if(fragment.empty())
		shaders.push_back(compile(GL_COMPUTE_SHADER, vertex));
	else
	{
		shaders.push_back(compile(GL_VERTEX_SHADER, vertex));
		shaders.push_back(compile(GL_FRAGMENT_SHADER, fragment));
	}
	for(unsigned s: shaders)
		attach(id, s);
	link(id);
	for(unsigned s: shaders)
		del(s);
	int ok = 0;
	get(id, GL_LINK_STATUS, &ok);
	if(!ok)
		throw std::runtime_error("link failed");
}

RawProgram::~RawProgram()
{
	static auto del = proc<PFNGLDELETEPROGRAMPROC>("glDeleteProgram");
	del(id);
}

void RawProgram::use() const
{
	static auto use_program = proc<PFNGLUSEPROGRAMPROC>("glUseProgram");
	use_program(id);
}

void RawProgram::set_uniform(const char* name, float x, float y, float z, float w) const
{
	static auto set = proc<PFNGLPROGRAMUNIFORM4FPROC>("glProgramUniform4f");
	static auto loc = proc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
	set(id, loc(id, name), x, y, z, w);
}

void RawProgram::set_uniform(const char* name, int i) const
{
	static auto set = proc<PFNGLPROGRAMUNIFORM1IPROC>("glProgramUniform1i");
	static auto loc = proc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
	set(id, loc(id, name), i);
}

std::unique_ptr<Mesh> make_quad(float x0, float y0, float x1, float y1, float z, bool clockwise)
{
	std::ostringstream text;
	text << "vertices VERTEX3 {\n"
		<< " vertex " << x0 << ' ' << y0 << ' ' << z << "; vertex " << x1 << ' ' << y0 << ' ' << z << ";\n"
		<< " vertex " << x0 << ' ' << y1 << ' ' << z << "; vertex " << x1 << ' ' << y1 << ' ' << z << ";\n"
		<< "};\n"
		<< (clockwise ? "batch TRIANGLES { indices 0 2 1 2 3 1; };\n" : "batch TRIANGLES { indices 0 1 2 2 1 3; };\n");
	auto mesh = std::make_unique<Mesh>();
	Mesh::Loader loader(*mesh);
	load_text(loader, text.str());
	return mesh;
}

const RawProgram& color_program()
{
	static RawProgram program(
		"#version 450\n"
		"layout(location=0) in vec3 vertex;\n"
		"void main() { gl_Position = vec4(vertex, 1.0); }\n",
		"#version 450\n"
		"uniform vec4 color;\n"
		"layout(location=0) out vec4 frag_color;\n"
		"void main() { frag_color = color; }\n");
	return program;
}

PipelineTest::~PipelineTest()
{
	cmds.use_pipeline(nullptr);
}

Framebuffer& PipelineTest::make_target(const FrameFormat& format, unsigned width, unsigned height)
{
	target = std::make_unique<Framebuffer>(format);
	for(FrameAttachment a: format)
	{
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
	cmds.draw(mesh.get_batches().front());
}

void PipelineTest::draw(const Mesh& mesh, const RawProgram& program)
{
	upload(const_cast<Mesh&>(mesh));
	const VertexSetup& setup = mesh.get_vertex_setup();
	const Batch& batch = mesh.get_batches().front();
	state.set_vertex_setup(&setup);
	cmds.use_pipeline(&state);
	state.apply();
	program.use();
	cmds.draw(batch);
}

Pixel PipelineTest::read_pixel(int x, int y, unsigned attachment)
{
	unsigned char p[4] = { };
	glBindFramebuffer(GL_READ_FRAMEBUFFER, state.get_framebuffer()->get_id());
	glReadBuffer(state.get_framebuffer()->get_id() ? GL_COLOR_ATTACHMENT0+attachment : GL_BACK);
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	glReadBuffer(state.get_framebuffer()->get_id() ? GL_COLOR_ATTACHMENT0 : GL_BACK);
	return { p[0], p[1], p[2], p[3] };
}

float PipelineTest::read_depth(int x, int y)
{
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
