#ifndef QOR_TESTS_GL_SL_PROGRAM_CONTEXT_H
#define QOR_TESTS_GL_SL_PROGRAM_CONTEXT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QorTest {

/** What a program is built from: GLSL per stage, or one SPIR-V module
whose entry points the stages share, with what the program code applies
through the API where the text could not say it. */
struct ProgramSource
{
	struct Stage
	{
		/** GL_VERTEX_SHADER and the like. */
		unsigned type;
		std::string glsl;
	};

	std::vector<Stage> stages;
	std::vector<std::uint32_t> spirv;
	std::map<std::string, std::int32_t> vertex_attributes;
	std::map<std::string, std::int32_t> fragment_outputs;
	std::map<std::string, std::int32_t> texture_bindings;
	std::map<std::string, std::int32_t> uniform_block_bindings;
};

/** Triangles of two attributes, a vec2 position at location 0 and a vec4
colour at location 1, drawn with one float uniform, one 1x1 texture and
one uniform block of a vec4, a float and a matrix. */
struct ProgramDraw
{
	std::vector<float> positions;
	std::vector<float> colours;
	/** Set by name for GLSL, at this location for SPIR-V. */
	std::string uniform_name;
	int uniform_location = 0;
	float uniform_value = 0.0f;
	unsigned texture_unit = 0;
	unsigned char texel[4] = { };
	/** A target without uniform blocks has the members as plain uniforms,
	set by name. */
	std::string block_name;
	unsigned block_binding = 0;
	std::string vec4_member;
	std::string float_member;
	float block_vec4[4] = { };
	float block_float = 0.0f;
	/** A row-major mat2x3 after the float, its values column after column. */
	std::string matrix_member;
	float block_matrix[6] = { };
};

/**
A GLX context of one API, version and profile on a small pbuffer of the
test's X server, drawing into a framebuffer object, with the entry points a program needs, taken through
glXGetProcAddress so that an OpenGL ES context is served alike.  Versions
below what the driver offers come from its environment overrides, which it
reads once per process: one context per process.
*/
class ProgramContext
{
public:
	static const unsigned width = 8;
	static const unsigned height = 2;

	enum Profile { LEGACY, CORE, ES };

private:
	struct Private;
	Private* priv;

public:
	ProgramContext(Profile, unsigned major, unsigned minor);
	~ProgramContext();
	ProgramContext(const ProgramContext&) = delete;
	ProgramContext& operator=(const ProgramContext&) = delete;

	/** Empty when the context is current; else why it is not. */
	const std::string& get_error() const;
	/** GL_VERSION and GL_SHADING_LANGUAGE_VERSION. */
	std::string get_version_text() const;

	/** Builds the program, draws into a cleared framebuffer and reads the pixels
	back, RGBA rows from the bottom.  Returns empty, or the step that failed
	with the driver's log. */
	std::string draw(const ProgramSource&, const ProgramDraw&, std::vector<unsigned char>& pixels);
	/** Builds the program and binds an rgba32f image of width by height
	texels at each unit, the unit's element of images, RGBA rows from the
	bottom; runs a compute stage once per texel, or else draws the triangles
	of positions (attribute 0), and reads every image back into images.
	Returns empty, or the step that failed with the driver's log. */
	std::string run_images(const ProgramSource&, const std::vector<float>& positions, std::vector<std::vector<float>>& images);
};

} // namespace QorTest

#endif
