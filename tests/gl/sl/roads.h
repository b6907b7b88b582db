#ifndef QOR_TESTS_GL_SL_ROADS_H
#define QOR_TESTS_GL_SL_ROADS_H

#include <cstdint>
#include <string>
#include <vector>

namespace QorTest {

/** The ways a compute module of our language reaches the driver.  The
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
	/** What the driver was given: GLSL text or SPIR-V words. */
	std::string glsl;
	std::vector<std::uint32_t> spirv;

	/** The text to show when the road fails (SPIR-V disassembled). */
	std::string get_listing() const;
};

/** The module's text as GLSL of its own: "#version 450" in place of the
stage pragma. */
std::string get_source_glsl(const std::string& module);

/** Compiles the module for each road of the list and runs it once on a
copy of the buffer.  Our SPIR-V must also pass spirv-val. */
void run_roads(const std::string& module, const std::vector<std::uint32_t>& buffer,
	const std::vector<Road>& roads, RoadRun (&runs)[N_ROADS]);

} // namespace QorTest

#endif
