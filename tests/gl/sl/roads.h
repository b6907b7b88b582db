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
draw.  Our SPIR-V must also pass spirv-val. */
void run_roads(const std::string& module, const std::vector<std::uint32_t>& buffer,
	const std::vector<Road>& roads, RoadRun (&runs)[N_ROADS], const Draw& = Draw());

} // namespace QorTest

#endif
