// Programs of every target the compiler offers, linked and drawn by the
// driver from the same modules, with the pixels read back.  A stage that
// passes alone may still not link with the others of its program.  Each
// target has a process of its own: the driver reads its version overrides
// once per process.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/own_process.h"
#include "tests/gl/sl/program_context.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace QorTest {
namespace {

struct Target
{
	const char* name;
	GraphicsApi api;
	Version version;
	ProgramContext::Profile profile;
	/** The driver's overrides; null where it offers the version itself. */
	const char* gl_override;
	const char* glsl_override;
	/** What GL_VERSION begins with. */
	const char* version_text;
	bool geometry;
	bool tessellation;
	bool spirv = false;
};

const Target targets[] =
{
	{ "gl21", OPENGL, Version(2, 1), ProgramContext::LEGACY, "2.1", "120", "2.1 ", false, false },
	{ "gl30", OPENGL, Version(3, 0), ProgramContext::LEGACY, "3.0", "130", "3.0 ", false, false },
	{ "gl31", OPENGL, Version(3, 1), ProgramContext::LEGACY, "3.1", "140", "3.1 ", false, false },
	{ "gl32", OPENGL, Version(3, 2), ProgramContext::CORE, "3.2", "150", "3.2 ", true, false },
	{ "gl33", OPENGL, Version(3, 3), ProgramContext::CORE, "3.3", "330", "3.3 ", true, false },
	{ "gl40", OPENGL, Version(4, 0), ProgramContext::CORE, "4.0", "400", "4.0 ", true, true },
	{ "gl41", OPENGL, Version(4, 1), ProgramContext::CORE, "4.1", "410", "4.1 ", true, true },
	{ "gl42", OPENGL, Version(4, 2), ProgramContext::CORE, "4.2", "420", "4.2 ", true, true },
	{ "gl43", OPENGL, Version(4, 3), ProgramContext::CORE, "4.3", "430", "4.3 ", true, true },
	{ "gl44", OPENGL, Version(4, 4), ProgramContext::CORE, "4.4", "440", "4.4 ", true, true },
	{ "gl45", OPENGL, Version(4, 5), ProgramContext::CORE, nullptr, nullptr, "4.5 ", true, true },
	// Mesa's llvmpipe does not offer 4.6 itself; its override gives a context that takes GLSL 4.60.
	{ "gl46", OPENGL, Version(4, 6), ProgramContext::CORE, "4.6", "460", "4.6 ", true, true },
	{ "es20", OPENGL_ES, Version(2, 0), ProgramContext::ES, "2.0", nullptr, "OpenGL ES 2.0 ", false, false },
	{ "es30", OPENGL_ES, Version(3, 0), ProgramContext::ES, "3.0", nullptr, "OpenGL ES 3.0 ", false, false },
	{ "es31", OPENGL_ES, Version(3, 1), ProgramContext::ES, "3.1", nullptr, "OpenGL ES 3.1 ", false, false },
	{ "es32", OPENGL_ES, Version(3, 2), ProgramContext::ES, nullptr, nullptr, "OpenGL ES 3.2 ", true, true },
	// SPIR-V of the latest OpenGL, on the driver's own 4.5 with GL_ARB_gl_spirv.
	{ "spirv", OPENGL, Version(4, 6), ProgramContext::CORE, nullptr, nullptr, "4.5 ", true, true, true }
};

typedef unsigned char Pixel[4];

struct ModuleCase
{
	const char* name;
	const char* source;
	bool geometry;
	bool tessellation;
	/** Triangles of positions and colours, as ProgramDraw takes them. */
	std::vector<float> positions;
	std::vector<float> colours;
	/** The pixels of the left and of the right half, on both rows. */
	Pixel left;
	Pixel right;
};

// Two quads: the left half of the pbuffer, then the right.
const std::vector<float> halves = { -1, -1, 0, -1, 0, 1, -1, -1, 0, 1, -1, 1, 0, -1, 1, -1, 1, 1, 0, -1, 1, 1, 0, 1 };
const std::vector<float> left_half(halves.begin(), halves.begin()+12);

std::vector<float> repeat(const std::vector<float>& colour, unsigned n)
{
	std::vector<float> colours;
	for(unsigned i=0; i<n; ++i)
		colours.insert(colours.end(), colour.begin(), colour.end());
	return colours;
}

std::vector<float> concatenate(std::vector<float> a, const std::vector<float>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

const float gain = 0.8f;
const unsigned texture_unit = 1;

/* The colours and the texel are chosen so that no channel falls near a tie
between two bytes. */
const ModuleCase modules[] =
{
	// Attributes, a uniform both stages read, a bound texture and an output between the stages.
	{ "AttributesUniformAndTexture", R"(
layout(location=0) uniform float gain;
layout(binding=1) uniform sampler2D pattern;
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
void main() { gl_Position = vec4(position, 0.0, 1.0); out vec4 tint = colour*gain; }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main() { frag_color = vec4(tint.rgb*texture(pattern, vec2(0.5)).rgb, gain); }
)", false, false, halves, concatenate(repeat({ 1.0f, 0.5f, 1.0f, 1.0f }, 6), repeat({ 0.25f, 1.0f, 0.75f, 1.0f }, 6)),
		{ 204, 41, 41, 204 }, { 51, 82, 31, 204 } },

	// A uniform block, plain uniforms where the target has no blocks.
	{ "UniformBlock", R"(
layout(binding=2) uniform Params { vec4 tint; float scale; };
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
void main() { gl_Position = vec4(position, 0.0, 1.0); out vec4 shade = colour*scale; }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main() { frag_color = shade*tint; }
)", false, false, halves, concatenate(repeat({ 1.0f, 1.0f, 1.0f, 1.0f }, 6), repeat({ 0.25f, 0.5f, 1.0f, 0.75f }, 6)),
		{ 153, 61, 31, 153 }, { 38, 31, 31, 115 } },

	// The geometry stage draws each triangle again to the right, at a quarter of its colour.
	{ "GeometryCopiesTriangles", R"(
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
out vec4 tint;
void main() { gl_Position = vec4(position, 0.0, 1.0); tint = colour; }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=6) out;
in vec4 tint[];
out vec4 shade;
void main()
{
	for(int copy=0; copy<2; ++copy)
	{
		for(int i=0; i<3; ++i)
		{
			gl_Position = gl_in[i].gl_Position+vec4(float(copy), 0.0, 0.0, 0.0);
			shade = tint[i]*(copy==0 ? 1.0 : 0.25);
			EmitVertex();
		}
		EndPrimitive();
	}
}
#pragma QOR stage(fragment)
in vec4 shade;
layout(location=0) out vec4 frag_color;
void main() { frag_color = shade; }
)", true, false, left_half, repeat({ 1.0f, 0.6f, 0.2f, 1.0f }, 6), { 255, 153, 51, 255 }, { 64, 38, 13, 64 } },

	// A geometry stage that emits nothing draws nothing.
	{ "GeometryEmitsNothing", R"(
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
void main()
{
	const int copies = 0;
	for(int i = 0; i < copies; i++) { gl_Position = gl_in[0].gl_Position; EmitVertex(); }
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main() { frag_color = vec4(0.0, 1.0, 0.0, 1.0); }
)", true, false, halves, repeat({ 1.0f, 1.0f, 1.0f, 1.0f }, 12), { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },

	// Tessellation at level 1 gives back each triangle; the evaluation stage picks a corner's colour.
	{ "TessellationPassesTriangles", R"(
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
out vec4 tint;
void main() { gl_Position = vec4(position, 0.0, 1.0); tint = colour; }
#pragma QOR stage(tess_control)
layout(vertices=3) out;
in vec4 tint[];
out vec4 corner[];
void main()
{
	gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
	corner[gl_InvocationID] = tint[gl_InvocationID];
	gl_TessLevelOuter[0] = 1.0;
	gl_TessLevelOuter[1] = 1.0;
	gl_TessLevelOuter[2] = 1.0;
	gl_TessLevelInner[0] = 1.0;
}
#pragma QOR stage(tess_eval)
layout(triangles) in;
in vec4 corner[];
out vec4 shade;
void main()
{
	gl_Position = gl_TessCoord.x*gl_in[0].gl_Position+gl_TessCoord.y*gl_in[1].gl_Position+gl_TessCoord.z*gl_in[2].gl_Position;
	shade = corner[1];
}
#pragma QOR stage(fragment)
in vec4 shade;
layout(location=0) out vec4 frag_color;
void main() { frag_color = shade; }
)", false, true, halves, concatenate(repeat({ 0.2f, 0.6f, 1.0f, 1.0f }, 6), repeat({ 1.0f, 0.2f, 0.6f, 1.0f }, 6)),
		{ 51, 153, 255, 255 }, { 255, 51, 153, 255 } }
};

GLenum get_shader_type(Stage::Type type)
{
	switch(type)
	{
	case Stage::VERTEX: return GL_VERTEX_SHADER;
	case Stage::TESS_CONTROL: return GL_TESS_CONTROL_SHADER;
	case Stage::TESS_EVAL: return GL_TESS_EVALUATION_SHADER;
	case Stage::GEOMETRY: return GL_GEOMETRY_SHADER;
	case Stage::FRAGMENT: return GL_FRAGMENT_SHADER;
	default: return GL_COMPUTE_SHADER;
	}
}

/** The program as the engine's program code gets it from the compiler. */
ProgramSource compile_program(const Target& target, const char* module)
{
	Compiler compiler(target.spirv ? Features::latest(OPENGL) : Features::from_api_version(target.api, target.version));
	compiler.set_source(module, "program.glsl");
	if(!target.spirv)
		compiler.specialize({});
	compiler.compile(target.spirv ? Compiler::SPIRV : Compiler::PROGRAM);
	ProgramSource program;
	for(Stage::Type type: compiler.get_stages())
	{
		program.stages.push_back({ get_shader_type(type), (target.spirv ? std::string() : compiler.get_stage_glsl(type)) });
		if(type==Stage::VERTEX)
			program.vertex_attributes = compiler.get_vertex_attributes();
		else if(type==Stage::FRAGMENT)
			program.fragment_outputs = compiler.get_fragment_outputs();
	}
	program.texture_bindings = compiler.get_texture_bindings();
	program.uniform_block_bindings = compiler.get_uniform_block_bindings();
	if(target.spirv)
		program.spirv = compiler.get_combined_spirv();
	return program;
}

std::string get_listing(const ProgramSource& program)
{
	std::string listing;
	for(const ProgramSource::Stage& s: program.stages)
		listing += "// shader type "+std::to_string(s.type)+"\n"+s.glsl+"\n";
	return listing;
}

std::string pixel_text(const unsigned char* p)
{
	std::ostringstream text;
	text << '(' << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]) << ')';
	return text.str();
}

void PrintTo(const Target& t, std::ostream* out)
{
	*out << t.name;
}

void set_override(const char* name, const char* value)
{
	if(value)
		setenv(name, value, 1);
	else
		unsetenv(name);
}

class ProgramTargetTest: public testing::TestWithParam<Target>
{ };

TEST_P(ProgramTargetTest, ModulesLinkAndDrawTheirPixels)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	const Target& target = GetParam();
	bool es = (target.api==OPENGL_ES);
	set_override("MESA_GL_VERSION_OVERRIDE", (es ? nullptr : target.gl_override));
	set_override("MESA_GLSL_VERSION_OVERRIDE", target.glsl_override);
	set_override("MESA_GLES_VERSION_OVERRIDE", (es ? target.gl_override : nullptr));
	ProgramContext context(target.profile, (target.spirv ? 4 : target.version.major), (target.spirv ? 5 : target.version.minor));
	ASSERT_EQ("", context.get_error());
	std::string version = context.get_version_text();
	ASSERT_EQ(0U, version.find(target.version_text)) << version;

	for(const ModuleCase& m: modules)
	{
		if((m.geometry && !target.geometry) || (m.tessellation && !target.tessellation))
			continue;
		SCOPED_TRACE(m.name);
		ProgramSource program;
		try
		{
			program = compile_program(target, m.source);
		}
		catch(const std::exception& e)
		{
			ADD_FAILURE() << "our compiler refused it: " << e.what();
			continue;
		}

		ProgramDraw draw;
		draw.positions = m.positions;
		draw.colours = m.colours;
		draw.uniform_name = "gain";
		draw.uniform_location = 0;
		draw.uniform_value = gain;
		draw.texture_unit = texture_unit;
		const unsigned char texel[4] = { 255, 102, 51, 255 };
		std::copy(texel, texel+4, draw.texel);
		draw.block_name = "Params";
		draw.block_binding = 2;
		draw.vec4_member = "tint";
		draw.float_member = "scale";
		const float tint[4] = { 1.0f, 0.4f, 0.2f, 1.0f };
		std::copy(tint, tint+4, draw.block_vec4);
		draw.block_float = 0.6f;

		std::vector<unsigned char> pixels;
		std::string failure = context.draw(program, draw, pixels);
		if(!failure.empty())
		{
			ADD_FAILURE() << failure << "\n" << get_listing(program);
			continue;
		}
		bool wrong = false;
		for(unsigned i=0; (i<ProgramContext::width*ProgramContext::height && !wrong); ++i)
		{
			const unsigned char* expected = (i%ProgramContext::width<ProgramContext::width/2 ? m.left : m.right);
			const unsigned char* actual = &pixels[i*4];
			for(unsigned c=0; c<4; ++c)
				// Medium precision of OpenGL ES may round a step apart.
				if(std::abs(int(actual[c])-int(expected[c]))>2)
					wrong = true;
			if(wrong)
				ADD_FAILURE() << "pixel " << i%ProgramContext::width << ", " << i/ProgramContext::width << " is "
					<< pixel_text(actual) << ", expected " << pixel_text(expected) << "\n" << get_listing(program);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Targets, ProgramTargetTest, testing::ValuesIn(targets),
	[](const testing::TestParamInfo<Target>& info){ return std::string(info.param.name); });

} // namespace
} // namespace QorTest
