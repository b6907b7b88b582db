/*
 * Runs small shader programs on one process-wide GL device and hands back what they leave in a
 * storage buffer. A run builds a program from GLSL or SPIR-V stages, makes it current, uploads the
 * words, dispatches or draws, then maps the buffer and copies the words out. Only available and
 * get_error create the device; link, run and run_program issue GL calls directly, so one of those
 * two has to be called first. Errors travel as strings, with empty meaning success.
 */
#include "tests/gl/sl/compute_runner.h"
#include <cstdlib>
#include <cstring>
#include <memory>
#include "gl/device.h"
#include "gl/extensions/arb_compute_shader.h"
#include "gl/extensions/arb_es2_compatibility.h"
#include "gl/extensions/arb_gl_spirv.h"
#include "gl/extensions/arb_map_buffer_range.h"
#include "gl/extensions/arb_shader_image_load_store.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_shader_storage_buffer_object.h"
#include "gl/extensions/arb_tessellation_shader.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/oes_mapbuffer.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor;
using namespace Qor::GL;

namespace QorTest {

namespace {

struct Context
{
	// Members are destroyed in reverse order, so the device goes before its window and the window
	// before its display.
	std::unique_ptr<Graphics::Display> display;
	std::unique_ptr<Graphics::Window> window;
	std::unique_ptr<Device> device;
	std::string error;

	Context()
	{
		/* Nearly all the time of these tests goes into llvmpipe compiling small
		shaders that run once: without LLVM's optimisation passes and at the
		narrower vector width it compiles them in half the time.  Neither
		changes what the code computes.  Set either to have it otherwise. */
		setenv("GALLIVM_PERF", "nopt", 0);
		setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
		try
		{
			display = std::make_unique<Graphics::Display>();
			window = std::make_unique<Graphics::Window>(*display, 16, 16);
			window->show();
			device = std::make_unique<Device>(*window);
		}
		catch(const std::exception& e)
		{
			// The extension checks below need a device, so a failed start ends here with the
			// exception's text.
			error = e.what();
			return;
		}
		const Extension* needed[] = { &GL_ARB_shader_objects, &GL_ARB_gl_spirv, &GL_ARB_ES2_compatibility,
			&GL_ARB_compute_shader, &GL_ARB_shader_storage_buffer_object, &GL_ARB_uniform_buffer_object,
			&GL_ARB_shader_image_load_store, &GL_ARB_vertex_buffer_object, &GL_ARB_map_buffer_range,
			&GL_OES_mapbuffer, &GL_ARB_vertex_array_object, &GL_ARB_tessellation_shader };
		// The prefix goes in only while error is empty, so missing A and B give "missing A, B".
		for(const Extension* e: needed)
			if(!*e)
				error += std::string(error.empty() ? "missing " : ", ")+e->get_name();
	}
};

Context& context()
{
	// The constructor catches standard exceptions, so a start that failed with one still counts as
	// initialised and is not tried again on later calls.
	static Context c;
	return c;
}

// Appends to error, so the logs of several failing stages add up, and returns the name even on
// failure so that build can delete it.
GLuint make_shader(const ComputeRunner::Shader& s, std::string& error)
{
	GLuint shader = glCreateShader(s.type);
	// SPIR-V takes precedence: the GLSL text is used only when there are no words.
	if(s.spirv.empty())
	{
		const char* source = s.glsl.c_str();
		glShaderSource(shader, 1, &source, nullptr);
		glCompileShader(shader);
	}
	else
	{
		// The length is in bytes while the vector holds 32-bit words: 5 words give 20.
		glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V, s.spirv.data(), s.spirv.size()*4);
		// GL takes ids and values as parallel arrays, so the pairs (3, 7) and (5, 1) become {3, 5}
		// and {7, 1}.
		std::vector<GLuint> ids, values;
		for(const auto& v: s.specialisation)
		{
			ids.push_back(v.first);
			values.push_back(v.second);
		}
		// Specialising is what sets a SPIR-V shader's compile status, so the check below serves
		// both paths.
		glSpecializeShader(shader, "main", ids.size(), ids.data(), values.data());
	}
	GLint ok = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if(!ok)
	{
		char log[4096] = { };
		glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
		error += "compile of stage "+std::to_string(s.type)+": "+log;
	}
	return shader;
}

/** Builds the program into the name given; the shaders are released again. */
std::string build(const std::vector<ComputeRunner::Shader>& shaders, GLuint program)
{
	std::string error;
	std::vector<GLuint> names;
	for(const ComputeRunner::Shader& s: shaders)
	{
		names.push_back(make_shader(s, error));
		glAttachShader(program, names.back());
	}
	// Linking assigns error, so it is skipped after a failed stage to keep the compile logs.
	if(error.empty())
	{
		glLinkProgram(program);
		GLint ok = 0;
		glGetProgramiv(program, GL_LINK_STATUS, &ok);
		if(!ok)
		{
			char log[4096] = { };
			glGetProgramInfoLog(program, sizeof(log), nullptr, log);
			error = std::string("link: ")+log;
		}
	}
	// An attached shader is only marked here; GL frees it once the program is deleted.
	for(GLuint s: names)
		glDeleteShader(s);
	return error;
}

/** Draws into a framebuffer of the draw's own size, so that neither the
window's size nor which of its pixels are shown decides what runs. */
std::string draw(const Draw& d)
{
	if(!GL_EXT_framebuffer_object)
		return "missing GL_EXT_framebuffer_object";
	GLuint colour = 0;
	glGenRenderbuffers(1, &colour);
	glBindRenderbuffer(GL_RENDERBUFFER, colour);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, d.width, 1);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	GLuint framebuffer = 0;
	glGenFramebuffers(1, &framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
	std::string error;
	// An incomplete framebuffer skips the draw but still reaches the deletes at the end.
	if(glCheckFramebufferStatus(GL_FRAMEBUFFER)!=GL_FRAMEBUFFER_COMPLETE)
		error = "the framebuffer is incomplete";
	else
	{
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_SCISSOR_TEST);
		// With width 4, points at x = -0.75, -0.25, 0.25 and 0.75 land on the centres of pixels 0
		// to 3.
		glViewport(0, 0, d.width, 1);
		// A core profile refuses to draw without a bound vertex array, even when no attributes are
		// read.
		GLuint vertex_array = 0;
		glGenVertexArrays(1, &vertex_array);
		glBindVertexArray(vertex_array);
		if(d.primitive==GL_PATCHES)
			glPatchParameteri(GL_PATCH_VERTICES, d.patch_vertices);
		glDrawArrays(d.primitive, 0, d.count);
		glBindVertexArray(0);
		glDeleteVertexArrays(1, &vertex_array);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &framebuffer);
	glDeleteRenderbuffers(1, &colour);
	return error;
}

} // namespace

bool ComputeRunner::available()
{
	return context().error.empty();
}

const std::string& ComputeRunner::get_error()
{
	return context().error;
}

std::string ComputeRunner::link(const std::vector<Shader>& shaders)
{
	GLuint program = glCreateProgram();
	std::string error = build(shaders, program);
	glDeleteProgram(program);
	return error;
}

std::vector<std::uint32_t> ComputeRunner::run(const std::vector<Shader>& shaders, std::vector<std::uint32_t> buffer,
	std::string& error, const Draw& d, const Setup& setup)
{
	GLuint program = glCreateProgram();
	error = build(shaders, program);
	// Runs only after a successful build. The program is made current before setup, as glUniform
	// calls need, and an empty setup is skipped because calling it would throw. The first shader's
	// type alone chooses between dispatch and draw, so the list must not be empty.
	if(error.empty())
		buffer = run_program([&](){
			glUseProgram(program);
			return setup ? setup(program) : std::string();
		}, shaders.front().type==GL_COMPUTE_SHADER, buffer, error, d);
	glDeleteProgram(program);
	return buffer;
}

std::vector<std::uint32_t> ComputeRunner::run_program(const std::function<std::string()>& use, bool compute,
	std::vector<std::uint32_t> buffer, std::string& error, const Draw& d)
{
	error = use();
	if(!error.empty())
		return buffer;
	std::size_t size = buffer.size()*4;
	GLuint id = 0;
	glGenBuffers(1, &id);
	glBindBuffer(GL_SHADER_STORAGE_BUFFER, id);
	glBufferData(GL_SHADER_STORAGE_BUFFER, size, buffer.data(), GL_DYNAMIC_READ);
	glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, id);
	// For 96 words and tail_word 64, binding 1 starts at byte 256 and spans 128 bytes. The offset
	// must be a multiple of the driver's storage buffer offset alignment, or GL rejects the
	// binding. A tail at or past the end is left unbound.
	if(d.tail_word && d.tail_word<buffer.size())
		glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, id, d.tail_word*4, size-d.tail_word*4);
	if(compute)
		glDispatchCompute(1, 1, 1);
	else
		error = draw(d);
	// Makes the shaders' writes visible to the mapping below.
	glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
	glBindBuffer(GL_SHADER_STORAGE_BUFFER, id);
	// Also reached after a failed draw, whose error is then kept. An empty buffer ends in the
	// mapping error, as GL refuses to map a zero length.
	if(const void* mapped = glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, size, GL_MAP_READ_BIT))
	{
		std::memcpy(buffer.data(), mapped, size);
		glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
	}
	else if(error.empty())
		error = "cannot map the storage buffer";
	// With the program no longer current, run's glDeleteProgram can free it at once.
	glUseProgram(0);
	glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
	glDeleteBuffers(1, &id);
	return buffer;
}

} // namespace QorTest
