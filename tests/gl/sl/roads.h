#ifndef QOR_TESTS_GL_SL_ROADS_H
#define QOR_TESTS_GL_SL_ROADS_H

#include <cstdint>
#include <string>
#include <vector>
#include "tests/gl/sl/compute_runner.h"

namespace QorTest {

/** The ways a module of our language reaches the driver: a compute stage,
or vertex, maybe geometry, and fragment stages that a draw runs.  The
source road is the module's own text read by glslang, the judge of what
the module says; every other road starts from our compiler. */
enum Road
{
	SOURCE,
	OUR_GLSL,
	OUR_SPIRV,
	GLSLANG_SPIRV,
	UNOPTIMISED_SPIRV,
	N_ROADS
};

extern const char* const road_names[N_ROADS];

/** What a road sets for a module's uniforms, from its lines "// uniform:",
"// block:", "// element:" (of an array of blocks, whose members follow),
"// member:", "// texture:" and "// image:". */
struct UniformSettings
{
	/** A value or an array of them: by its name for the engine, at its
	location on the source road; a block's member at its std140 offset. */
	struct Value
	{
		std::string name;
		std::string type;
		unsigned count = 1;
		unsigned location = 0;
		unsigned stride = 0;
		bool row_major = false;
		/** Of an array of blocks, the element the member is of. */
		unsigned element = 0;
		std::vector<int> values;
	};

	struct Block
	{
		std::string name;
		unsigned count = 1;
		/** Of the first element on the source road. */
		unsigned binding = 0;
		unsigned size = 0;
		std::vector<Value> members;
	};

	struct Texture
	{
		std::string name;
		/** "2d", "2darray", "cube", "3d" (layers its depth) or "2dshadow"
		(a depth texture of the texels' green, compared LEQUAL). */
		std::string kind;
		unsigned count = 1;
		unsigned layers = 1;
		/** Of the first element on the source road. */
		unsigned unit = 0;
		/** Which texels: each texture of a module has its own. */
		unsigned serial = 0;
	};

	/** A 4x4 image at the unit the module's text gives, filled before the
	run; what the run leaves in it follows the buffer's words. */
	struct Image
	{
		std::string name;
		/** "r32f" or "rgba32f". */
		std::string format;
		unsigned unit = 0;
		unsigned serial = 0;
	};

	std::vector<Value> uniforms;
	std::vector<Block> blocks;
	std::vector<Texture> textures;
	std::vector<Image> images;

	bool empty() const { return uniforms.empty() && blocks.empty() && textures.empty() && images.empty(); }
};

UniformSettings get_uniform_settings(const std::string& module);

/** The texels of a settings' texture, 4x4 RGBA8 a layer (a face of a cube),
each distinct. */
std::vector<unsigned char> get_uniform_texels(const UniformSettings::Texture&, unsigned element);

/** The bytes of a block's element in std140 layout. */
std::vector<unsigned char> get_uniform_block_bytes(const UniformSettings::Block&, unsigned element);

/** What one road left in the buffer, or why it could not run. */
struct RoadRun
{
	std::vector<std::uint32_t> buffer;
	std::string error;
	/** What the driver was given, a shader per stage in the order of the
	pipeline: GLSL text or SPIR-V words. */
	std::vector<ComputeRunner::Shader> shaders;

	/** The text to show when the road fails (SPIR-V disassembled), each
	stage under its name. */
	std::string get_listing() const;
};

/** The module's text as GLSL of its own, a shader per stage pragma:
"#version 450", then what comes before the first pragma, then the stage's
own text. */
std::vector<ComputeRunner::Shader> get_source_shaders(const std::string& module);

/** Compiles the module for each road of the list and runs it once on a
copy of the buffer, a compute stage by one dispatch, other stages by the
draw.  Our SPIR-V must also pass spirv-val.  With uniforms to set, our
compiler's programs are built as the engine builds them, from a module,
and get the values through ProgramData and the engine's textures by name;
the source road and glslang's SPIR-V of our GLSL get them by raw GL, the
source at the locations and bindings of glslang's text, the other at those
our GLSL gives. */
void run_roads(const std::string& module, const std::vector<std::uint32_t>& buffer,
	const std::vector<Road>& roads, RoadRun (&runs)[N_ROADS], const Draw& = Draw(),
	const UniformSettings& = UniformSettings());

} // namespace QorTest

#endif
