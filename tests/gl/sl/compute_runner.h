#ifndef QOR_TESTS_GL_SL_COMPUTE_RUNNER_H
#define QOR_TESTS_GL_SL_COMPUTE_RUNNER_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "gl/backends/opengl/gl_api.h"

namespace QorTest {

/** What a program without a compute stage draws: count vertices as the
primitive, without vertex inputs, into a framebuffer of its own, width
pixels wide and one high.  A point at x=(2*i+1)/width-1 covers pixel i
alone.  No depth test, no scissor.  Patches take patch_vertices each. */
struct Draw
{
	GLenum primitive = GL_POINTS;
	unsigned count = 1;
	unsigned width = 1;
	unsigned patch_vertices = 3;
	/** When not 0, the buffer from this word on is storage buffer 1 too
	(for compute shaders as well). */
	unsigned tail_word = 0;
};

/**
Runs shaders on the test's GL device, with the entry points of the engine's
extension units.  The device sits on a small shown window of the test's X
server, made on first use and kept to the end of the process.  A shader is
GLSL text or SPIR-V words; SPIR-V is specialised at "main" with the values
the shader lists, by constant id.  Stages of one SPIR-V module may each be
given the whole module: the stage picks its entry point.
*/
class ComputeRunner
{
public:
	struct Shader
	{
		GLenum type;
		std::string glsl;
		std::vector<std::uint32_t> spirv;
		std::vector<std::pair<GLuint, GLuint>> specialisation = { };
	};

	/// True when the device is up and has compute, storage buffers and SPIR-V; otherwise get_error says why.
	static bool available();
	static const std::string& get_error();

	/** Compiles and links the shaders into a program; returns empty or the
	driver's log, prefixed by the step that failed. */
	static std::string link(const std::vector<Shader>&);

	/** What a run sets in the program once it is current: empty, or why it
	could not. */
	using Setup = std::function<std::string(GLuint program)>;

	/** Runs a compute shader once, or the other stages for the draw (by
	default one point on one pixel), with the buffer bound as storage buffer
	0, and returns its contents afterwards.  On failure, error receives the
	driver's log and the buffer comes back unchanged. */
	static std::vector<std::uint32_t> run(const std::vector<Shader>&, std::vector<std::uint32_t> buffer,
		std::string& error, const Draw& = Draw(), const Setup& = Setup());
	/** The same with a program that use makes current and sets up, as the
	engine does; use returns empty or why it could not. */
	static std::vector<std::uint32_t> run_program(const std::function<std::string()>& use, bool compute,
		std::vector<std::uint32_t> buffer, std::string& error, const Draw& = Draw());
};

} // namespace QorTest

#endif
