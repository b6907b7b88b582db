/*
 * Checks that shader functions with image2D parameters work on the image they are called with, by
 * copying known texels in a compute shader and comparing the copies exactly. For each target the
 * test sets the driver's environment variables, opens a context, compiles the modules with and
 * without the optimizer, runs them and compares two destination images with two sources row by
 * row. The variables have to be set before the context is made, because the driver reads them from
 * the environment.
 */
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "core/format.h"
#include "gl/sl/compiler.h"
#include "tests/gl/own_process.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/program_context.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace QorTest {
namespace {

struct ImageTarget
{
	const char* name;
	GraphicsApi api;
	Version version;
	ProgramContext::Profile profile;
	/** The driver's overrides; null where it offers the version itself. */
	const char* gl_override;
	const char* glsl_override;
	// The compiler's own SPIR-V is run, built with the latest OpenGL features. The version above
	// is then not used: the context asks for 4.5.
	bool spirv;
	/** Our GLSL goes to the driver as glslang's SPIR-V of it. */
	bool glslang = false;
};

const ImageTarget image_targets[] =
{
	{ "gl43", OPENGL, Version(4, 3), ProgramContext::CORE, "4.3", "430", false },
	{ "gl45", OPENGL, Version(4, 5), ProgramContext::CORE, nullptr, nullptr, false },
	{ "es31", OPENGL_ES, Version(3, 1), ProgramContext::ES, "3.1", nullptr, false },
	{ "es32", OPENGL_ES, Version(3, 2), ProgramContext::ES, nullptr, nullptr, false },
	{ "spirv", OPENGL, Version(4, 6), ProgramContext::CORE, nullptr, nullptr, true },
	{ "glslang", OPENGL, Version(4, 5), ProgramContext::CORE, nullptr, nullptr, false, true }
};

// A null value removes the variable, so that one inherited from the caller's environment or set
// for an earlier target does not stay in force.
void set_override(const char* name, const char* value)
{
	if(value)
		setenv(name, value, 1);
	else
		unsetenv(name);
}

// Takes a module down the target's road: plain GLSL, the compiler's SPIR-V, or GLSL that glslang
// turns into SPIR-V. On the last one the GLSL stays in the stage for failure messages, and a
// refusal leaves the SPIR-V empty, which the caller checks before running.
ProgramSource compile_images(const ImageTarget& target, const std::string& module, bool optimize)
{
	Compiler compiler(target.spirv ? Features::latest(OPENGL) : Features::from_api_version(target.api, target.version));
	CompilerTestPeer::set_run_optimizer(compiler, optimize);
	compiler.set_source(module, "images.glsl");
	compiler.compile(target.spirv ? Compiler::SPIRV : Compiler::PROGRAM);
	ProgramSource program;
	program.stages.push_back({ GL_COMPUTE_SHADER, (target.spirv ? std::string() : compiler.get_stage_glsl(Stage::COMPUTE)) });
	if(target.spirv)
		program.spirv = compiler.get_combined_spirv();
	else if(target.glslang)
	{
		// The driver takes text that glslang refuses.
		GlslangResult result = compile_glslang_spirv({ ".comp", program.stages.front().glsl }, program.spirv);
		EXPECT_EQ(0, result.status) << result.log << program.stages.front().glsl;
	}
	return program;
}

// GoogleTest finds this by argument lookup and prints the target's name in place of the struct's
// bytes.
void PrintTo(const ImageTarget& t, std::ostream* out)
{
	*out << t.name;
}

class ImageHelperTest: public testing::TestWithParam<ImageTarget>
{ };

/* A helper called with images of a format, and with elements of an image
array, reads and writes through each the image passed: the texels come back
exact, on every road, optimised and not. */
TEST_P(ImageHelperTest, HelpersReadAndWriteTheImagesPassed)
{
	// The overrides below change the environment of the whole process, which other tests running
	// in it would share.
	QOR_SKIP_UNLESS_OWN_PROCESS();
	const ImageTarget& target = GetParam();
	bool es = (target.api==OPENGL_ES);
	set_override("MESA_GL_VERSION_OVERRIDE", (es ? nullptr : target.gl_override));
	set_override("MESA_GLSL_VERSION_OVERRIDE", target.glsl_override);
	set_override("MESA_GLES_VERSION_OVERRIDE", (es ? target.gl_override : nullptr));
	ProgramContext context(target.profile, (target.spirv ? 4 : target.version.major), (target.spirv ? 5 : target.version.minor));
	ASSERT_EQ("", context.get_error());

	// GLSL ES loads and stores no rgba32f image both, nor indexes an image array but with a constant.
	const char head[] = "layout(rgba32f, binding=0) uniform image2D src[2];\nlayout(rgba32f, binding=2) uniform image2D dst;\n"
		"layout(rgba32f, binding=3) uniform image2D out2;\n"
		"vec4 get(image2D i, ivec2 p) { return imageLoad(i, p); }\nvoid put(image2D i, ivec2 p, vec4 v) { imageStore(i, p, v); }\n"
		"#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\n";
	struct Case
	{
		std::string module;
		bool desktop_only;
		/** Which source each row of dst takes; out2 takes the other. */
		unsigned dst_rows[2];
	};
	// The first module uses constant indices, so dst takes src[0] in both rows and out2 takes
	// src[1]. The second picks k from the row: in row 1, k is 1, so dst takes src[1] and out2
	// src[0]. With a local size of 1 the work group's y is also the texel's y. Two entries in
	// dst_rows mean that the images may have at most two rows.
	const Case cases[] =
	{
		{ std::string(head)+"const int last = 1;\nvoid main()\n{\n\tivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
			"\tput(dst, p, get(src[0], p));\n\tput(out2, p, get(src[last], p));\n}\n", false, { 0, 0 } },
		{ std::string(head)+"void main()\n{\n\tivec2 p = ivec2(gl_GlobalInvocationID.xy);\n\tint k = int(gl_WorkGroupID.y)&1;\n"
			"\tput(dst, p, get(src[k], p));\n\tput(out2, p, get(src[1-k], p));\n}\n", true, { 0, 1 } }
	};

	const unsigned n_texels = ProgramContext::width*ProgramContext::height;
	std::vector<float> sources[2];
	for(unsigned i=0; i<n_texels; ++i)
	{
		// Values that a narrower format or a clamp would change: 16777215 is 2^24-1 and needs all
		// 24 bits of a float's precision, 1+1/8388608 is the next float after 1, and the others
		// are tiny or negative. The second source is the first times -0.75, so the two differ in
		// every component.
		const float texel[4] = { 16777215.0f-float(i), 1.0f+float(i+1)/8388608.0f, 1.0e-30f*float(i+1), -(float(i)+0.3f) };
		sources[0].insert(sources[0].end(), texel, texel+4);
		for(float t: texel)
			sources[1].push_back(-t*0.75f);
	}
	for(const Case& c: cases)
	{
		if(c.desktop_only && es)
			continue;
		for(bool optimize: { true, false })
		{
			SCOPED_TRACE(format("%s\n%s", (optimize ? "optimised" : "unoptimised"), c.module));
			ProgramSource program = compile_images(target, c.module, optimize);
			// The refusal has already been recorded as a failure, and there is nothing to run.
			if(target.glslang && program.spirv.empty())
				continue;
			// The order is that of the bindings in the module: src[0], src[1], dst, out2. The
			// destinations start at zero, which no source component is, so a texel left unwritten
			// shows.
			std::vector<std::vector<float>> images = { sources[0], sources[1],
				std::vector<float>(n_texels*4, 0.0f), std::vector<float>(n_texels*4, 0.0f) };
			std::string failure = context.run_images(program, std::vector<float>(), images);
			ASSERT_EQ("", failure) << program.stages.front().glsl;
			const unsigned row = ProgramContext::width*4;
			for(unsigned y=0; y<ProgramContext::height; ++y)
			{
				unsigned from = c.dst_rows[y];
				// Cuts row y out of an image, as the floats from y*row up to (y+1)*row.
				auto begin = [&](const std::vector<float>& v){ return std::vector<float>(v.begin()+y*row, v.begin()+(y+1)*row); };
				EXPECT_EQ(begin(sources[from]), begin(images[2])) << "dst row " << y << '\n' << program.stages.front().glsl;
				EXPECT_EQ(begin(sources[1-from]), begin(images[3])) << "out2 row " << y << '\n' << program.stages.front().glsl;
			}
		}
	}
}

// The target's name becomes part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, ImageHelperTest, testing::ValuesIn(image_targets),
	[](const testing::TestParamInfo<ImageTarget>& info){ return std::string(info.param.name); });

} // namespace
} // namespace QorTest
