/*
 * Compiles GLSL sources to SPIR-V and checks the result with a validator and by matching regular
 * expressions against its disassembly. Tests get their words from generate, or drive a Compiler
 * themselves where the optimiser has to vary or a stored module is wanted. Numeric ids in a
 * disassembly are arbitrary, so a test first captures an id from a line that identifies it, then
 * builds further patterns around that id. The sources and the table of modules are constants, so
 * no state passes from one test to the next.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <gtest/gtest.h>
#include "gl/error.h"
#include "gl/sl/compiler.h"
#include "gl/sl/spirv/spirv_generator.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

using Words = std::vector<std::uint32_t>;

// Returns the words of all the stages in the source as one module, with the optimiser off. Tests
// that need the optimiser on build their own Compiler instead.
Words generate(const std::string& source, GraphicsApi api = OPENGL)
{
	Compiler compiler(Features::latest(api));
	compiler.set_source(source, "test.glsl");
	// The generator as it meets the fixture: the optimiser would inline and
	// drop the very code under test.
	CompilerTestPeer::set_run_optimizer(compiler, false);
	// The compile has to come before the words are fetched: get_combined_spirv throws
	// invalid_operation on a compiler that has only been given a source.
	compiler.compile(Compiler::SPIRV);
	return compiler.get_combined_spirv();
}

// Every shape of value in buffer memory: both block rules, arrays with and
// without extended alignment, a runtime array, matrices and structs.
const char shapes_source[] = R"(#pragma QOR stage(compute)
layout(local_size_x=64) in;
struct Light { vec3 position; float radius; mat3 basis; };
layout(binding=0) buffer Data
{
  int i; uint u; float f;
  ivec2 i2; ivec3 i3; ivec4 i4; uvec2 u2; uvec3 u3; uvec4 u4; vec2 f2; vec3 f3; vec4 f4;
  mat2 m2; mat2x3 m23; mat2x4 m24; mat3x2 m32; mat3 m3; mat3x4 m34; mat4x2 m42; mat4x3 m43; mat4 m4;
  float fa[4]; vec3 va[2]; mat3 ma[2]; Light light; Light lights[2];
  vec4 tail[];
} data;
layout(binding=1) uniform Params { ivec4 ia; mat2 m2; mat3x2 m32; float fa[3]; vec3 va[2]; uvec2 u2; } params;
bool flag;
void main()
{
  data.i = params.ia.x;
  data.i2 = params.ia.zw;
  data.m2 = params.m2;
  data.m32 = params.m32;
  data.fa[1] = params.fa[2];
  data.va[1] = params.va[0];
  data.u2 = params.u2;
  data.lights[1].basis = data.light.basis;
  data.lights[0].basis[2] = data.m3[1];
  data.tail[3] = data.f4;
  data.tail[data.i] = data.f4;
  data.f3.yx = data.f2;
  flag = true;
  data.u = gl_LocalInvocationIndex;
  data.u3 = gl_GlobalInvocationID;
}
)";

// Declarations that two stages share: a uniform block, specialisation
// constants, a push-constant block and an ordinary constant.
const char interfaces_source[] = R"(layout(constant_id=3) const bool use_fog = true;
layout(constant_id=5) const int n_lights = 4;
const float scale = 1.0;
layout(binding=0) uniform Common { mat4 mvp; vec4 tint; int count; } common;
layout(push_constant) uniform Push { vec4 offset; };
layout(binding=1) uniform sampler2D tex;
#pragma QOR stage(vertex)
layout(location=0) in vec4 position;
layout(location=1) in vec2 texcoord;
layout(location=0) out vec2 uv;
layout(location=1) flat out int light_count;
layout(location=2) out float fog;
bool fogged;
void main()
{
  gl_Position = offset;
  gl_PointSize = scale;
  uv = texcoord;
  light_count = n_lights;
  fogged = use_fog;
  fog = common.tint.x;
}
#pragma QOR stage(fragment)
layout(location=0) in vec2 uv;
layout(location=1) flat in int light_count;
layout(location=2) in float fog;
layout(location=0) out vec4 color;
layout(location=1) out int light_count2;
bool fogged;
void main()
{
  vec4 c = common.tint;
  c.w = fog;
  c.xy = uv;
  fogged = use_fog;
  light_count2 = n_lights;
  color = c;
  gl_FragDepth = 1.0;
}
)";

// One stage of every graphics type with their stage-wide layouts.
const char stages_source[] = R"(#pragma QOR stage(vertex)
layout(location=0) in vec4 position;
void main()
{
  gl_Position = position;
}
#pragma QOR stage(tess_control)
layout(vertices=3) out;
void main()
{
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  gl_TessLevelOuter[0] = 2.0;
  gl_TessLevelInner[1] = 3.0;
}
#pragma QOR stage(tess_eval)
layout(triangles, fractional_odd_spacing, cw) in;
void main()
{
  gl_Position = gl_in[1].gl_Position;
  gl_Position.xyz = gl_TessCoord;
}
#pragma QOR stage(geometry)
layout(triangles, invocations=2) in;
layout(triangle_strip, max_vertices=3) out;
void main()
{
  gl_Position = gl_in[2].gl_Position;
  gl_Layer = gl_InvocationID;
  gl_PrimitiveID = gl_PrimitiveIDIn;
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 color;
void main()
{
  color = gl_FragCoord;
  color.x = gl_SamplePosition.y;
  color.y = gl_PointCoord.x;
}
)";

// Storage images of every format, samplers, and the fragment stage's
// built-ins that need capabilities of their own.
const char images_source[] = R"(#pragma QOR stage(fragment)
layout(binding=0, rgba32f) uniform image2D i0;
layout(binding=1, rgba16f) uniform image2D i1;
layout(binding=2, r32f) uniform image2D i2;
layout(binding=3, rgba8) uniform image2D i3;
layout(binding=4, rgba8_snorm) uniform image2D i4;
layout(binding=5, rg32f) uniform image2D i5;
layout(binding=6, rg16f) uniform image2D i6;
layout(binding=7, r16f) uniform image2D i7;
layout(binding=8, rgba16) uniform image3D i8;
layout(binding=9, rg16) uniform image2DArray i9;
layout(binding=10, rg8) uniform imageCube i10;
layout(binding=11, r16) uniform image1D i11;
layout(binding=12, r8) uniform image1DArray i12;
layout(binding=13, rgba16_snorm) uniform imageCubeArray i13;
layout(binding=14, rg16_snorm) uniform image2DMS i14;
layout(binding=15, rg8_snorm) uniform image2DMSArray i15;
layout(binding=16, r16_snorm) uniform image2D i16;
layout(binding=17, r8_snorm) uniform image2D i17;
layout(binding=20) uniform sampler1D s0;
layout(binding=21) uniform sampler2DShadow s1;
layout(binding=22) uniform samplerCubeArrayShadow s2;
layout(binding=23) uniform sampler2DMSArray s3;
layout(binding=24) uniform sampler3D s4;
layout(location=0) out vec4 color;
layout(location=1) out ivec4 ids;
void main()
{
  color = gl_FragCoord;
  ids.x = gl_Layer;
  ids.y = gl_PrimitiveID;
  ids.z = gl_SampleID;
  color.x = gl_ClipDistance[0];
  color.y = gl_SamplePosition.x;
}
)";

// The local size is spread over two layout lines in y, x order and z is left out.
// EntryPointsCarryTheirExecutionModes expects them merged, with 1 for the missing z: LocalSize 8 4
// 1.
const char compute_source[] = R"(#pragma QOR stage(compute)
layout(local_size_y=4) in;
layout(local_size_x=8) in;
layout(binding=0) buffer Out { uvec3 id; };
void main()
{
  id = gl_WorkGroupID;
}
)";

// No invocation count is declared here, and the execution mode test expects the default to be
// written out as Invocations 1.
const char points_source[] = R"(#pragma QOR stage(geometry)
layout(points) in;
layout(points, max_vertices=1) out;
void main()
{
  gl_Position = gl_in[0].gl_Position;
}
)";

// Statements after a terminator, in the block that ends and in the blocks
// around it.
const char after_terminators_source[] = R"(#pragma QOR stage(vertex)
layout(location=0) in int v;
layout(location=0) flat out int x;
void main() { x = v; gl_Position = vec4(0.0); }
#pragma QOR stage(fragment)
layout(location=0) flat in int x;
layout(location=0) out vec4 color;
layout(binding=0) buffer R { int r[8]; };
int twice(int v) { if(v > 0) return v * 2; return -v; r[5] = 1; }
int cut(int v) { r[0] = v; discard; return -1; }
int either(int v) { if(v > 1) return 1; else return 2; r[6] = 1; }
int nested(int v)
{
  if(v > 5) { if(v > 6) { return 3; } else { discard; } r[4] = 2; }
  for(int i = 0; i < v; i++)
  {
    if(i == 2) { break; r[1] = i; }
    continue;
    r[2] = i;
  }
  while(true) { break; r[3] = 1; }
  return v;
  r[7] = 1;
}
void main()
{
  if(x > 7) { discard; color = vec4(1.0); }
  color = vec4(float(twice(x) + either(x) + nested(x)));
  if(x == 3) color.x = float(cut(x));
  return;
  color = vec4(0.0);
}
)";

// Interface blocks and loose variables through every stage that hands them
// on, per-vertex arrays of blocks and a block without an instance name among
// them.
const char interface_blocks_source[] = R"(#pragma QOR stage(vertex)
layout(location=0) in vec4 position;
flat out int tag;
out VS { vec4 c; float k; } vs;
void main() { gl_Position = position; vs.c = position; vs.k = 1.0; tag = int(position.w); }
#pragma QOR stage(tess_control)
layout(vertices=3) out;
in VS { vec4 c; float k; } vs[];
out TC { vec4 c; mat2 m; } tc[];
patch out vec3 centre;
flat out int id[];
void main()
{
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  tc[gl_InvocationID].c = vs[gl_InvocationID].c;
  tc[gl_InvocationID].m = mat2(vs[gl_InvocationID].k);
  id[gl_InvocationID] = tag[gl_InvocationID];
  centre = vec3(1.0);
  gl_TessLevelOuter[0] = 1.0;
}
#pragma QOR stage(tess_eval)
layout(triangles) in;
in TC { vec4 c; mat2 m; } tc[];
patch in vec3 centre;
flat in int id[];
out TE { vec4 colour; };
void main() { gl_Position = gl_in[0].gl_Position; colour = tc[1].c*tc[2].m[1].x+vec4(centre, float(id[0])); }
#pragma QOR stage(fragment)
in TE { vec4 colour; };
layout(location=0) out vec4 color;
void main() { color = colour; }
)";

// Interpolation and sampling qualifiers on block members and on loose
// variables, and an out block of the same members as a uniform block and as
// a struct.
const char interpolation_source[] = R"(layout(binding=0) uniform Tint { vec4 c; float k; } tint;
#pragma QOR stage(vertex)
struct Pair { vec4 c; float k; };
layout(location=0) in vec4 position;
out VS { flat int i; flat float f; noperspective vec2 n; centroid vec4 c; sample float s; mat2 m; } vs;
out Pass { vec4 c; float k; } pass;
noperspective out float l;
sample out float q;
void main()
{
  gl_Position = position;
  vs.i = int(position.w);
  vs.f = position.x;
  vs.n = position.xy;
  vs.c = tint.c;
  vs.s = tint.k;
  vs.m = mat2(position.x);
  Pair p = Pair(tint.c, tint.k);
  pass.c = p.c;
  pass.k = p.k;
  l = position.y;
  q = position.z;
}
#pragma QOR stage(fragment)
in VS { flat int i; flat float f; noperspective vec2 n; centroid vec4 c; sample float s; mat2 m; } vs;
in Pass { vec4 c; float k; } pass;
noperspective in float l;
sample in float q;
layout(location=0) out vec4 color;
void main() { color = vs.c*float(vs.i)+vec4(vs.f, vs.n, vs.s+vs.m[1][1])+pass.c*pass.k+vec4(l, q, 0.0, 0.0); }
)";

// Integers between stages that neither side qualifies, loose, in a struct and
// in a block: a fragment stage's integer inputs must be flat.
const char user_integers_source[] = R"(struct Pair { int k; vec2 v; };
#pragma QOR stage(vertex)
layout(location=0) in vec4 position;
out int n;
out uvec2 u;
out Pair pr;
out VS { int i; uvec2 w; float s; } vs;
void main()
{
  gl_Position = position;
  n = 1;
  u = uvec2(3u);
  pr = Pair(4, position.xy);
  vs.i = 5;
  vs.w = uvec2(6u);
  vs.s = position.z;
}
#pragma QOR stage(fragment)
in int n;
in uvec2 u;
in Pair pr;
in VS { int i; uvec2 w; float s; } vs;
layout(location=0) out vec4 color;
void main() { color = vec4(float(n+pr.k+vs.i), vec2(u+vs.w), vs.s+pr.v.x); }
)";

// One row of the table that the module-wide tests walk through.
struct ModuleCase
{
	// Goes into the test's trace, so that a failure tells which module it came from.
	const char* name;
	const char* source;
};

// A source added here is validated for both OpenGL and Vulkan and checked for repeated
// declarations, so it must compile under both APIs. Sources with narrower expectations are passed
// to generate directly by their own tests.
const ModuleCase modules[] =
{
	{ "shapes", shapes_source },
	{ "interfaces", interfaces_source },
	{ "stages", stages_source },
	{ "images", images_source },
	{ "compute", compute_source },
	{ "points", points_source },
	{ "after terminators", after_terminators_source },
	{ "interface blocks", interface_blocks_source },
	{ "interpolation", interpolation_source },
	{ "user integers", user_integers_source }
};

/** A straight-line body for a vertex stage with a few variables around it. */
std::string vertex_main(const std::string& body)
{
	// The kinds of variable matter to the load and store counts expected by
	// StraightLineCodeLoadsAndStoresOnce: a, w3 and i are inputs, x and y are private globals, and
	// s is buffer memory. The body is pasted in as it stands, so it may declare locals of its own
	// but must not reuse these names.
	return "#pragma QOR stage(vertex)\n"
		"layout(location=0) in vec4 a;\n"
		"layout(location=1) in vec3 w3;\n"
		"layout(location=2) in int i;\n"
		"layout(location=0) out vec4 o;\n"
		"layout(location=1) out vec4 o2;\n"
		"layout(location=2) out float f;\n"
		"layout(binding=0) buffer Data { vec4 m; vec3 v; } s;\n"
		"vec4 x;\n"
		"vec4 y;\n"
		"void main()\n{\n"+body+"\n}\n";
}

// Cuts the disassembly from the start of the line with the first OpFunction to the end of the
// text. This leaves out the declarations before it. It yields just main because the sources built
// by vertex_main define no other function; with helpers in the source, theirs would be included
// too.
std::string main_function(const std::string& disassembly)
{
	// The trailing space keeps the search from stopping at OpFunctionParameter or OpFunctionEnd.
	// The result id stands to the left of the opcode, so the next step goes back to the preceding
	// newline to take in the whole line.
	std::string::size_type start = disassembly.find("OpFunction ");
	return disassembly.substr(disassembly.rfind('\n', start)+1);
}

}

// Compiles each module once per API and has the validator judge it against the matching target.
// The two results also serve to compare how each API places the origin of fragment coordinates.
TEST(SpirVGeneratorTest, ModulesPassTheValidatorForEachTarget)
{
	for(const ModuleCase& m: modules)
	{
		SCOPED_TRACE(m.name);
		Words code = generate(m.source);
		// A SPIR-V header is five words long. The assertion ends the test on anything shorter,
		// before the words below are indexed.
		ASSERT_GE(code.size(), 5U);
		// The header opens with the SPIR-V magic number, then the version with its major number in
		// the third byte and its minor in the second, so 1.5 reads 0x00010500. The third word
		// holds the tool's id in its upper half, and the lower half is expected to be zero.
		EXPECT_EQ(0x07230203U, code[0]);
		EXPECT_EQ(0x00010500U, code[1]);
		EXPECT_EQ(std::uint32_t(SpirVGenerator::TOOL_ID)<<16, code[2]);
		ToolResult val = run_spirv_val(code, "spv1.5");
		EXPECT_EQ(0, val.status) << val.output;
		std::string dis = run_spirv_dis(code);
		// OpenGL counts window coordinates from the lower left and Vulkan from the upper left, so
		// the upper left mode must be absent here and present in the Vulkan module.
		EXPECT_EQ(0U, count_lines(dis, "OpExecutionMode %\\d+ OriginUpperLeft"));

		Words vulkan = generate(m.source, VULKAN);
		val = run_spirv_val(vulkan, "vulkan1.2");
		EXPECT_EQ(0, val.status) << val.output;
		std::string vulkan_dis = run_spirv_dis(vulkan);
		// The expected number is taken from the fragment entry points of the OpenGL module, which
		// has the same stages. A module without a fragment stage expects zero on both sides, so
		// the table needs no flag for it.
		EXPECT_EQ(count_lines(dis, "OpEntryPoint Fragment .*"), count_lines(vulkan_dis, "OpExecutionMode %\\d+ OriginUpperLeft"));
		EXPECT_EQ(count_lines(dis, "OpEntryPoint Fragment .*"), count_lines(dis, "OpExecutionMode %\\d+ OriginLowerLeft"));
	}
}

// SPIR-V forbids two declarations of the same non-aggregate type, and the stages here share one
// module. Each declaration is reduced to a key, and a key that turns up twice is a failure.
TEST(SpirVGeneratorTest, DeclaresTypesConstantsAndCapabilitiesOnce)
{
	// Arrays and structs may repeat: their decorations tell them apart.
	std::regex shared("%\\d+ = (Op(Type(?!Array|RuntimeArray|Struct)\\w*|Constant\\w*) .*)");
	for(const ModuleCase& m: modules)
	{
		SCOPED_TRACE(m.name);
		std::string dis = run_spirv_dis(generate(m.source));
		// Position zero means that the Shader capability is the very first line, not merely that
		// it occurs somewhere.
		ASSERT_EQ(0U, dis.find("OpCapability Shader\n"));
		std::set<std::string> seen;
		std::istringstream in(dis);
		for(std::string line; std::getline(in, line); )
		{
			// For types and constants the key is the text after the equals sign, so the result id
			// plays no part: "%5 = OpTypeFloat 32" and "%9 = OpTypeFloat 32" both give
			// "OpTypeFloat 32" and collide. Capabilities have no result id, and their whole line
			// is the key.
			std::smatch match;
			std::string key;
			if(std::regex_match(line, match, shared))
				key = match[1];
			else if(!line.compare(0, 13, "OpCapability ") || line.find("OpExtInstImport")!=std::string::npos)
				key = line;
			// Lines that fit neither form leave the key empty. Without this check the second such
			// line would be reported as a repeat of the first.
			if(!key.empty())
			{
				// The insertion reports false when the key was already in the set, which makes the
				// set both the record and the test.
				EXPECT_TRUE(seen.insert(key).second) << line;
			}
		}
	}
}

namespace {

/** The first capture of the first line that matches, or an empty text. */
std::string capture(const std::string& dis, const std::string& pattern)
{
	// The pattern has to match the whole line, not a part of it, and must hold at least one group.
	// Callers mostly paste the result into further patterns, where an empty text would match the
	// wrong thing or nothing, so several of them assert that it isn't empty first.
	std::regex re(pattern);
	std::istringstream in(dis);
	std::smatch match;
	for(std::string line; std::getline(in, line); )
		if(std::regex_match(line, match, re))
			return match[1];
	return std::string();
}

}

TEST(SpirVGeneratorTest, StagesShareUniformsAndConstants)
{
	std::string dis = run_spirv_dis(generate(interfaces_source));
	// The pattern ends right after the storage class, so it finds variables of the Uniform class
	// and not those of UniformConstant, which is where the sampler belongs.
	std::string block = capture(dis, "%(\\d+) = OpVariable %\\d+ Uniform");
	ASSERT_FALSE(block.empty());
	EXPECT_EQ(1U, count_lines(dis, "%\\d+ = OpVariable %\\d+ Uniform"));
	EXPECT_EQ(1U, count_lines(dis, "OpName %"+block+" \"common\""));
	EXPECT_EQ(1U, count_lines(dis, "OpDecorate %"+block+" Binding 0"));
	EXPECT_EQ(1U, count_lines(dis, "OpName %\\d+ \"tex\""));
	// Each stage lists the shared block and its own private global.
	std::vector<std::string> entries = find_lines(dis, "OpEntryPoint .*");
	// Each stage declares its own fogged, which gives two private variables. The loop below pairs
	// them with the entry points by position, so it relies on both being listed in the same stage
	// order.
	std::vector<std::string> privates = find_lines(dis, "%\\d+ = OpVariable %\\d+ Private");
	ASSERT_EQ(2U, entries.size());
	ASSERT_EQ(2U, privates.size());
	for(unsigned i=0; i<2; ++i)
	{
		// Spaces are put around the id and after the last operand so that only a whole id matches.
		// Otherwise a search for %5 would also succeed on %57, and an id at the end of the line
		// would be missed.
		EXPECT_NE(std::string::npos, (entries[i]+" ").find(" %"+block+" ")) << entries[i];
		std::string id = privates[i].substr(0, privates[i].find(' '));
		EXPECT_NE(std::string::npos, (entries[i]+" ").find(" "+id+" ")) << entries[i];
	}

	// The defaults identify the two constants: use_fog is true and n_lights is 4. Their SpecId
	// values must then be the constant_id numbers from the source, 3 and 5, and the total of two
	// shows that the second stage added no copies.
	std::string spec_bool = capture(dis, "%(\\d+) = OpSpecConstantTrue %\\d+");
	std::string spec_int = capture(dis, "%(\\d+) = OpSpecConstant %\\d+ 4");
	EXPECT_EQ(2U, count_lines(dis, "%\\d+ = OpSpecConstant.*"));
	EXPECT_EQ(1U, count_lines(dis, "OpDecorate %"+spec_bool+" SpecId 3"));
	EXPECT_EQ(1U, count_lines(dis, "OpDecorate %"+spec_int+" SpecId 5"));
	// The named constant of one stage and the literal of the other are one constant.
	std::string float_type = capture(dis, "%(\\d+) = OpTypeFloat 32");
	// The vertex stage stores scale, declared as 1.0, in gl_PointSize and the fragment stage
	// writes the literal 1.0 to gl_FragDepth. Both have to refer to a single OpConstant.
	EXPECT_EQ(1U, count_lines(dis, "%\\d+ = OpConstant %"+float_type+" 1"));

	// Push constants have a storage class of their own in the Vulkan module. DepthReplacing is
	// needed because the fragment stage writes gl_FragDepth; SPIR-V requires the mode for a shader
	// that does so.
	std::string vulkan = run_spirv_dis(generate(interfaces_source, VULKAN));
	EXPECT_EQ(1U, count_lines(vulkan, "%\\d+ = OpVariable %\\d+ PushConstant"));
	EXPECT_EQ(1U, count_lines(vulkan, "OpExecutionMode %\\d+ DepthReplacing"));
}

namespace {

/** An Input or Output variable of an entry point. */
struct InterfaceVariable
{
	/** Its own name, or a nameless block's block name. */
	std::string name;
	// Also serves as an index, 0 for inputs and 1 for outputs, where the location test keeps the
	// two apart.
	bool output = false;
	// Stays -1 when the variable has no Location decoration, which is normal for built-ins and a
	// failure for anything else.
	int location = -1;
	bool builtin = false;
};

/** The Input and Output variables of each entry point, in the module's order. */
std::vector<std::vector<InterfaceVariable>> get_interfaces(const std::string& dis)
{
	// The maps are keyed by bare id numbers without the percent sign. Together they lead from a
	// variable to its name and block: variable_types gives the pointer type, pointees the type
	// behind it, and elements the element type of an array.
	std::map<std::string, std::string> names, pointees, elements, variable_types, storage;
	std::map<std::string, int> locations;
	std::set<std::string> builtins;
	std::vector<std::vector<std::string>> entries;
	std::regex name_re("OpName %(\\d+) \"(.*)\""), location_re("OpDecorate %(\\d+) Location (\\d+)");
	// The optional Member group comes first, so the id is the second capture in both forms. For a
	// member decoration that id is the struct type and not a variable, which is why built-ins are
	// later looked up under both.
	std::regex builtin_re("Op(Member)?Decorate %(\\d+) .*BuiltIn .*"), pointer_re("%(\\d+) = OpTypePointer (Input|Output) %(\\d+)");
	std::regex array_re("%(\\d+) = OpTypeArray %(\\d+) %\\d+"), variable_re("%(\\d+) = OpVariable %(\\d+) (Input|Output)");
	std::regex id_re("%(\\d+)");
	std::istringstream in(dis);
	for(std::string line; std::getline(in, line); )
	{
		std::smatch m;
		if(std::regex_match(line, m, name_re))
			names[m[1]] = m[2];
		else if(std::regex_match(line, m, location_re))
			locations[m[1]] = std::stoi(m[2]);
		else if(std::regex_match(line, m, builtin_re))
			builtins.insert(m[2]);
		else if(std::regex_match(line, m, pointer_re))
			pointees[m[1]] = m[3];
		else if(std::regex_match(line, m, array_re))
			elements[m[1]] = m[2];
		else if(std::regex_match(line, m, variable_re))
		{
			variable_types[m[1]] = m[2];
			storage[m[1]] = m[3];
		}
		else if(!line.compare(0, 13, "OpEntryPoint "))
		{
			entries.emplace_back();
			// The function's id comes first.
			for(auto i=std::sregex_iterator(line.begin(), line.end(), id_re); i!=std::sregex_iterator(); ++i)
				entries.back().push_back((*i)[1]);
			// What remains are the interface ids. The function's id has to go, since it isn't a
			// variable.
			entries.back().erase(entries.back().begin());
		}
	}

	// Resolving waits until the whole text has been read. In a SPIR-V module entry points, names
	// and decorations come before the types and variables they refer to, so an id can't be
	// followed on the first pass.
	std::vector<std::vector<InterfaceVariable>> interfaces;
	for(const std::vector<std::string>& ids: entries)
	{
		interfaces.emplace_back();
		for(const std::string& id: ids)
		{
			// From SPIR-V 1.4 on an entry point lists the other global variables it uses as well,
			// such as uniforms and private globals. Only Input and Output variables were recorded
			// in storage, so the rest are passed over here.
			if(!storage.count(id))
				continue;
			std::string type = pointees[variable_types[id]];
			// Per-vertex interfaces are arrays of a block. For tc the pointer leads to an array of
			// TC, and stripping the array gives the struct that carries the name and any built-in
			// members.
			while(elements.count(type))
				type = elements[type];
			InterfaceVariable var;
			var.name = (names.count(id) ? names[id] : names[type]);
			var.output = (storage[id]=="Output");
			var.location = (locations.count(id) ? locations[id] : -1);
			// A built-in is marked on the variable itself when it is loose, or on the members of
			// its type when it belongs to a block.
			var.builtin = (builtins.count(id) || builtins.count(type));
			interfaces.back().push_back(var);
		}
	}
	return interfaces;
}

}

// Walks through four stages and checks that locations within a stage don't overlap and that every
// user input has an output of the same name and location in the stage before. The tessellation
// control stage reads tag without declaring it, so the input it has for it doesn't come from a
// declaration in that stage.
TEST(SpirVGeneratorTest, InterfaceBlocksTakeLocationsTheNextStageShares)
{
	// What each declaration takes, for one vertex.
	const std::map<std::string, int> counts = { { "position", 1 }, { "tag", 1 }, { "vs", 2 }, { "tc", 3 },
		{ "centre", 1 }, { "id", 1 }, { "TE", 1 }, { "color", 1 } };
	// The engine compiles the stored module, which must read back.
	Compiler stored(Features::latest(OPENGL));
	stored.set_source(interface_blocks_source, "test.glsl");
	// Compiles the source to the module form and takes the resulting GLSL as a second input, so
	// the same expectations hold for the source and for what is read back from it.
	stored.compile(Compiler::MODULE);
	const std::pair<const char*, std::string> sources[] = { { "module", interface_blocks_source },
		{ "stored module", stored.get_combined_glsl() } };
	for(const auto& source: sources)
	{
		SCOPED_TRACE(source.first);
		Words code = generate(source.second);
		ToolResult val = run_spirv_val(code, "spv1.5");
		EXPECT_EQ(0, val.status) << val.output;
		std::string dis = run_spirv_dis(code);
		std::vector<std::vector<InterfaceVariable>> stages = get_interfaces(dis);
		ASSERT_EQ(4U, stages.size()) << dis;

		for(unsigned i=0; i<stages.size(); ++i)
		{
			SCOPED_TRACE("stage "+std::to_string(i));
			// Inputs and outputs have separate location spaces, so an input and an output of one
			// stage may both sit at location 0. Each has its own set.
			std::set<int> taken[2];
			for(const InterfaceVariable& var: stages[i])
			{
				if(var.builtin)
					continue;
				ASSERT_TRUE(counts.count(var.name)) << var.name;
				ASSERT_LE(0, var.location) << var.name << " has no location";
				// Every location of the range is claimed, not just the first. The block tc holds a
				// vec4 and a mat2, whose two columns take one each, so at location n it fills n to
				// n+2. Per-vertex arrays add nothing to this.
				for(int l=var.location; l<var.location+counts.at(var.name); ++l)
					EXPECT_TRUE(taken[var.output].insert(l).second) << var.name << " overlaps at " << l;
				// The matching looks backwards from inputs, so outputs are done at this point.
				// Inputs of stage 0 are vertex attributes with no stage before them.
				if(var.output || !i)
					continue;
				// The previous stage writes every input here, at the same location.
				auto written = std::find_if(stages[i-1].begin(), stages[i-1].end(),
					[&var](const InterfaceVariable& w){ return w.output && w.name==var.name; });
				ASSERT_NE(stages[i-1].end(), written) << var.name;
				EXPECT_EQ(written->location, var.location) << var.name;
			}
		}
	}
}

// Checks that qualifiers end up as member decorations on interface blocks. Pass, Tint and Pair all
// hold a vec4 and a float, so a generator that told types apart by members alone would mix up
// their decorations.
TEST(SpirVGeneratorTest, InterfaceBlockMembersCarryTheirInterpolation)
{
	std::string dis = run_spirv_dis(generate(interpolation_source));
	// The blocks of both stages are one type.
	EXPECT_EQ(1U, count_lines(dis, "OpName %\\d+ \"VS\""));
	std::string vs = capture(dis, "OpName %(\\d+) \"VS\"");
	std::string pass = capture(dis, "OpName %(\\d+) \"Pass\"");
	std::string tint = capture(dis, "OpName %(\\d+) \"Tint\"");
	// An empty id would turn the patterns below into ones that find no line, and the checks that
	// expect zero lines would pass without testing anything.
	ASSERT_FALSE(vs.empty() || pass.empty() || tint.empty()) << dis;
	// An in or out block is no memory: no offsets, no matrix layout, unlike
	// the uniform block and the struct of its shape.
	EXPECT_EQ((std::vector<std::string>{ "OpMemberDecorate %"+vs+" 0 Flat", "OpMemberDecorate %"+vs+" 1 Flat",
		"OpMemberDecorate %"+vs+" 2 NoPerspective", "OpMemberDecorate %"+vs+" 3 Centroid", "OpMemberDecorate %"+vs+" 4 Sample" }),
		find_lines(dis, "OpMemberDecorate %"+vs+" .*"));
	EXPECT_EQ(0U, count_lines(dis, "OpMemberDecorate %"+pass+" .*"));
	EXPECT_EQ(1U, count_lines(dis, "OpDecorate %"+pass+" Block"));
	EXPECT_EQ(2U, count_lines(dis, "OpMemberDecorate %"+tint+" \\d Offset \\d+"));
	std::string pair = capture(dis, "OpName %(\\d+) \"Pair\"");
	ASSERT_FALSE(pair.empty()) << dis;
	EXPECT_EQ(0U, count_lines(dis, "OpDecorate %"+pair+" Block"));

	// The loose variables of both stages.
	EXPECT_EQ(2U, count_lines(dis, "OpDecorate %\\d+ NoPerspective"));
	EXPECT_EQ(2U, count_lines(dis, "OpDecorate %\\d+ Sample"));
	// The sample qualifier appears in both stages, yet the capability belongs to the module and
	// may be listed only once.
	EXPECT_EQ(1U, count_lines(dis, "OpCapability SampleRateShading"));
}

TEST(SpirVGeneratorTest, StructsOfOneShapeShareATypeOnlyWithTheirDecorations)
{
	// Each stage reads its block as its own members are qualified.
	std::string dis = run_spirv_dis(generate(R"(#pragma QOR stage(vertex)
out VS { flat float f; float g; } vs;
void main() { gl_Position = vec4(0.0); vs.f = 1.0; vs.g = 2.0; }
#pragma QOR stage(fragment)
in VS { float f; flat float g; } vs;
layout(location=0) out vec4 color;
void main() { color = vec4(vs.f, vs.g, 0.0, 1.0); }
)"));
	std::vector<std::string> names = find_lines(dis, "OpName %\\d+ \"VS\"");
	ASSERT_EQ(2U, names.size()) << dis;
	for(const std::string& name: names)
	{
		// The text "OpName %" is eight characters long, so the digits of the id start at index 8
		// and run to the next space. In the line for id 12 that gives a length of 10-8, or 2.
		std::string id = name.substr(8, name.find(' ', 8)-8);
		// The two structs have the same name, so the storage class of the pointer to them decides
		// which stage each belongs to. The fragment stage's input has Flat on member 1, the vertex
		// stage's output on member 0.
		bool input = (count_lines(dis, "%\\d+ = OpTypePointer Input %"+id)==1);
		SCOPED_TRACE(input ? "in" : "out");
		EXPECT_EQ(std::vector<std::string>{ "OpMemberDecorate %"+id+(input ? " 1 Flat" : " 0 Flat") },
			find_lines(dis, "OpMemberDecorate %"+id+" .*"));
	}

	// A std430 buffer of a std140 block's members is laid out by its own
	// rule, and a matrix by its own qualifier.
	dis = run_spirv_dis(generate(R"(layout(std140, binding=1) uniform U { float a[2]; vec3 v; float k; } u;
layout(std430, binding=2) buffer B { float a[2]; vec3 v; float k; } b;
layout(binding=3) uniform R { layout(row_major) mat2 m; } r;
layout(binding=4) uniform C { mat2 m; } c;
#pragma QOR stage(compute)
layout(local_size_x=1) in;
void main() { b.k = u.a[1]+u.k+r.m[0][1]+c.m[0][1]; b.a[0] = u.v.x; }
)"));
	std::string uniform = capture(dis, "OpName %(\\d+) \"U\"");
	std::string buffer = capture(dis, "OpName %(\\d+) \"B\"");
	ASSERT_FALSE(uniform.empty() || buffer.empty()) << dis;
	// Under std140 each float of the array takes 16 bytes, so a[2] ends at 32 and v starts there.
	// Under std430 the stride is 4 and the array ends at 8, from where v moves up to its alignment
	// of 16.
	EXPECT_EQ(1U, count_lines(dis, "OpMemberDecorate %"+uniform+" 1 Offset 32"));
	EXPECT_EQ(1U, count_lines(dis, "OpMemberDecorate %"+buffer+" 1 Offset 16"));
	// The stride is a decoration of the array type. The first operand of the buffer's struct is
	// the type of a, which must be distinct from the one in the uniform block even though both are
	// two floats.
	std::string array = capture(dis, "%"+buffer+" = OpTypeStruct %(\\d+) .*");
	EXPECT_EQ(1U, count_lines(dis, "OpDecorate %"+array+" ArrayStride 4"));
	std::string row = capture(dis, "OpName %(\\d+) \"R\"");
	std::string column = capture(dis, "OpName %(\\d+) \"C\"");
	ASSERT_FALSE(row.empty() || column.empty()) << dis;
	EXPECT_EQ(1U, count_lines(dis, "OpMemberDecorate %"+row+" 0 RowMajor"));
	EXPECT_EQ(1U, count_lines(dis, "OpMemberDecorate %"+column+" 0 ColMajor"));
}

TEST(SpirVGeneratorTest, EntryPointsCarryTheirExecutionModes)
{
	struct Case
	{
		const char* source;
		// Regular expressions for lines that must occur in this order. Other lines may come
		// between them.
		std::vector<const char*> lines;
	};
	const Case cases[] =
	{
		{ stages_source, {
			"OpCapability Tessellation", "OpCapability Geometry", "OpCapability SampleRateShading",
			"OpEntryPoint Vertex %\\d+ \"main\" .*", "OpEntryPoint TessellationControl %\\d+ \"main\" .*",
			"OpEntryPoint TessellationEvaluation %\\d+ \"main\" .*", "OpEntryPoint Geometry %\\d+ \"main\" .*",
			"OpEntryPoint Fragment %\\d+ \"main\" .*",
			"OpExecutionMode %\\d+ OutputVertices 3",
			"OpExecutionMode %\\d+ Triangles", "OpExecutionMode %\\d+ SpacingFractionalOdd", "OpExecutionMode %\\d+ VertexOrderCw",
			"OpExecutionMode %\\d+ Invocations 2", "OpExecutionMode %\\d+ Triangles", "OpExecutionMode %\\d+ OutputTriangleStrip",
			"OpExecutionMode %\\d+ OutputVertices 3",
			"OpExecutionMode %\\d+ OriginLowerLeft" } },
		{ points_source, { "OpExecutionMode %\\d+ Invocations 1", "OpExecutionMode %\\d+ InputPoints",
			"OpExecutionMode %\\d+ OutputPoints", "OpExecutionMode %\\d+ OutputVertices 1" } },
		{ compute_source, { "OpEntryPoint GLCompute %\\d+ \"main\" %\\d+ %\\d+", "OpExecutionMode %\\d+ LocalSize 8 4 1" } },
		{ images_source, { "OpCapability ClipDistance", "OpCapability Geometry", "OpCapability SampleRateShading",
			"OpCapability StorageImageExtendedFormats" } }
	};
	std::regex wanted("Op(Capability|EntryPoint|ExecutionMode) .*");
	for(const Case& c: cases)
	{
		std::string dis = run_spirv_dis(generate(c.source));
		std::vector<std::string> lines = find_lines(dis, "Op(EntryPoint|ExecutionMode) .*");
		std::vector<std::string> capabilities = find_lines(dis, "OpCapability .*");
		// Puts the capabilities ahead of the entry points and modes, so a case can list its
		// expectations for both in one sequence.
		lines.insert(lines.begin(), capabilities.begin(), capabilities.end());
		// The expected lines appear in this order, with others in between.
		auto i = lines.begin();
		for(const char* pattern: c.lines)
		{
			std::regex re(pattern);
			while(i!=lines.end() && !std::regex_match(*i, re))
				++i;
			EXPECT_NE(lines.end(), i) << pattern << " in\n" << dis.substr(0, dis.find("OpName"));
			// Once the end is reached the remaining patterns can't match either. Leaving the loop
			// keeps it to one failure per case.
			if(i==lines.end())
				break;
			// Steps past the line just matched, so that a pattern given twice needs two lines. The
			// stages case relies on this for Triangles, wanted once for tessellation evaluation
			// and once for geometry.
			++i;
		}
	}
}

// In OpTypeImage the numbers after the dimension are depth, arrayed, multisampled and sampled,
// followed by the format. A 2 for sampled marks a storage image, which keeps the samplers out of
// the loop's counts.
TEST(SpirVGeneratorTest, EveryImageFormatReachesItsImageType)
{
	std::string dis = run_spirv_dis(generate(images_source));
	for(const char* format: { "Rgba32f", "Rgba16f", "R32f", "Rgba8", "Rgba8Snorm", "Rg32f", "Rg16f", "R16f", "Rgba16",
			"Rg16", "Rg8", "R16", "R8", "Rgba16Snorm", "Rg16Snorm", "Rg8Snorm", "R16Snorm", "R8Snorm" })
		EXPECT_EQ(1U, count_lines(dis, std::string("%\\d+ = OpTypeImage %\\d+ \\w+ 0 [01] [01] 2 ")+format)) << format;
	// This is i15, arrayed and multisampled. The next line is s2, a cube array with depth
	// comparison that is used with a sampler and so has no format.
	EXPECT_EQ(1U, count_lines(dis, "%\\d+ = OpTypeImage %\\d+ 2D 0 1 1 2 Rg8Snorm"));
	EXPECT_EQ(1U, count_lines(dis, "%\\d+ = OpTypeImage %\\d+ Cube 1 1 0 1 Unknown"));
}

// Pins down the instructions that small bodies produce. A value already loaded from or stored to
// an ordinary variable is reused: "x = a; y = x; o = y;" loads only a. Buffer memory is read
// again, so "s.m = a; o = s.m;" takes two loads and two access chains.
TEST(SpirVGeneratorTest, StraightLineCodeLoadsAndStoresOnce)
{
	struct Case
	{
		const char* body;
		unsigned loads;
		unsigned stores;
		unsigned chains;
		/** A line that the function must hold, or null. */
		const char* line;
	};
	// A partial write becomes a shuffle of the old vector and the new value, numbered in one
	// sequence. For "v.yx = a.xy" on a vec3 the old components are 0 to 2 and the new ones 3 and
	// 4: x takes 4, y takes 3 and z keeps 2, hence "4 3 2". A dynamic index goes through a chain
	// when the vector is a variable, as in v[i], but needs OpVectorExtractDynamic when it is a
	// computed value such as a.zyx.
	const Case cases[] =
	{
		{ "o = a; o2 = a;", 1, 2, 0, nullptr },
		{ "x = a; y = x; o = y;", 1, 3, 0, nullptr },
		{ "vec4 t; t = a; o = t;", 1, 2, 0, nullptr },
		{ "s.m = a;", 1, 1, 1, nullptr },
		{ "s.m = a; o = s.m;", 2, 2, 2, nullptr },
		{ "f = s.m.y;", 1, 1, 1, "%\\d+ = OpAccessChain %\\d+ %\\d+ %\\d+ %\\d+" },
		{ "vec4 v = a; f = v.z;", 1, 2, 0, "%\\d+ = OpCompositeExtract %\\d+ %\\d+ 2" },
		{ "vec4 v = a; f = v[2];", 1, 2, 0, "%\\d+ = OpCompositeExtract %\\d+ %\\d+ 2" },
		{ "vec4 v = a; f = v[i];", 3, 2, 1, "%\\d+ = OpAccessChain %\\d+ %\\d+ %\\d+" },
		{ "f = a.zyx[i];", 2, 1, 0, "%\\d+ = OpVectorExtractDynamic %\\d+ %\\d+ %\\d+" },
		{ "vec3 v = w3; v.yx = a.xy; o.xyz = v;", 3, 3, 0, "%\\d+ = OpVectorShuffle %\\d+ %\\d+ %\\d+ 4 3 2" },
		{ "vec3 v = w3; v.xy = a.xy; o.xyz = v;", 3, 3, 0, "%\\d+ = OpVectorShuffle %\\d+ %\\d+ %\\d+ 3 4 2" },
		{ "s.v.zx = a.xy;", 2, 1, 1, "%\\d+ = OpVectorShuffle %\\d+ %\\d+ %\\d+ 4 1 3" },
		{ "o = a; o.y = f;", 2, 2, 1, nullptr },
		// A target is reached by one chain, loaded and stored through.
		{ "s.m += a;", 2, 1, 1, nullptr },
		{ "s.m.y++;", 1, 1, 1, nullptr },
		{ "s.v.zx += a.xy;", 3, 1, 1, nullptr }
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.body);
		Words code = generate(vertex_main(c.body));
		ToolResult val = run_spirv_val(code, "spv1.5");
		EXPECT_EQ(0, val.status) << val.output;
		// The counts cover the function body only, so the line patterns can't be satisfied by
		// anything among the declarations.
		std::string body = main_function(run_spirv_dis(code));
		EXPECT_EQ(c.loads, count_lines(body, "%\\d+ = OpLoad .*")) << body;
		EXPECT_EQ(c.stores, count_lines(body, "OpStore .*")) << body;
		EXPECT_EQ(c.chains, count_lines(body, "%\\d+ = OpAccessChain .*")) << body;
		if(c.line)
		{
			EXPECT_EQ(1U, count_lines(body, c.line)) << body;
		}
	}
}

TEST(SpirVGeneratorTest, NeedsACompile)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(vertex_main("o = a;"), "test.glsl");
	try
	{
		// The call is expected to throw, so the line after it runs only if nothing was thrown and
		// reports that as the failure.
		compiler.get_combined_spirv();
		ADD_FAILURE() << "no exception";
	}
	catch(const invalid_operation& e)
	{
		EXPECT_STREQ("Compiler::get_combined_spirv", e.what());
	}
}

// An array of samplers has no memory layout; Mesa crashes on a stride given to one.
// A storage block's last member declared without a size is a runtime array
// however constants index it, of ints or of structs, optimised or not.
TEST(SpirVGeneratorTest, RuntimeSizedMembersStayRuntimeArrays)
{
	// The member t is indexed both by a loop that runs up to 11 and by the constant 1. Neither may
	// be used to give the array a size.
	const char source[] = "#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nstruct S { int a; int b; };\n"
		"layout(std430, binding=0) buffer SB { int n; int t[]; };\n"
		"layout(std430, binding=1) buffer SC { int m; S tail[]; } sc;\n"
		"void main()\n{\n\tint s = 0;\n\tfor(int i=0; i<12; ++i)\n\t\ts += t[i]+sc.tail[i].b;\n"
		"\tn = s+t[1]+sc.tail[1].a;\n}\n";
	// Both settings are needed because the optimiser may rewrite the loop and its indices, and the
	// member types have to come out the same.
	for(bool optimise: { false, true })
	{
		SCOPED_TRACE(optimise ? "optimised" : "not optimised");
		Compiler compiler(Features::latest(OPENGL));
		compiler.set_source(source, "test.glsl");
		CompilerTestPeer::set_run_optimizer(compiler, optimise);
		compiler.compile(Compiler::SPIRV);
		const Words code = compiler.get_combined_spirv();
		ToolResult val = run_spirv_val(code, "spv1.5");
		EXPECT_EQ(0, val.status) << val.output;
		const std::string dis = run_spirv_dis(code);
		EXPECT_LE(2U, count_lines(dis, "%\\w+ = OpTypeRuntimeArray %\\w+")) << dis;
		// The source declares no array with a size, so any OpTypeArray would mean that one of the
		// open-ended members had been given a fixed length.
		EXPECT_EQ(0U, count_lines(dis, "%\\w+ = OpTypeArray .*")) << dis;
	}
}

TEST(SpirVGeneratorTest, ArraysOfSamplersHaveNoStride)
{
	// The layer's coordinates are built in main from a constant vector.
	const char source[] = "uniform sampler2D tex[2];\nuniform sampler2DArray layers[3];\nuniform P { vec4 v; } p[2];\n"
		"const vec2 centre = vec2(0.5);\n"
		"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 color;\n"
		"void main() { color = texelFetch(tex[1], ivec2(1, 2), 0)+texture(layers[2], vec3(centre, 1.0))+p[1].v; }\n";
	for(bool optimise: { false, true })
	{
		SCOPED_TRACE(optimise ? "optimised" : "not optimised");
		Compiler compiler(Features::latest(OPENGL));
		compiler.set_source(source, "test.glsl");
		CompilerTestPeer::set_run_optimizer(compiler, optimise);
		compiler.compile(Compiler::SPIRV);
		const Words code = compiler.get_combined_spirv();
		ToolResult val = run_spirv_val(code, "spv1.5");
		EXPECT_EQ(0, val.status) << val.output;

		const std::string dis = run_spirv_dis(code);
		// Collects the ids of image types first and then the arrays whose element is one of them.
		// One pass is enough because SPIR-V declares a type before others use it.
		std::set<std::string> images;
		std::set<std::string> image_arrays;
		std::regex image("(%\\w+) = OpType(Image|SampledImage) .*");
		std::regex array("(%\\w+) = OpTypeArray (%\\w+) .*");
		std::istringstream in(dis);
		for(std::string line; std::getline(in, line); )
		{
			std::smatch match;
			if(std::regex_match(line, match, image))
				images.insert(match[1]);
			else if(std::regex_match(line, match, array) && images.count(match[2]))
				image_arrays.insert(match[1]);
		}
		// The two arrays are those of tex and layers, which differ in both element type and
		// length. The block array p has a struct as its element and isn't counted.
		EXPECT_EQ(2U, image_arrays.size()) << dis;
		for(const std::string& a: image_arrays)
			EXPECT_EQ(0U, count_lines(dis, "OpDecorate "+a+" ArrayStride \\d+")) << dis;
	}
}

// Blocks of the same members have types of their own, each named and
// decorated as its block, in every storage class and with or without the
// optimiser; reflection tells blocks apart by those names.
TEST(SpirVGeneratorTest, BlocksOfTheSameMembersKeepTheirTypes)
{
	// Each block holds a single ivec4 at offset 0, where std140 and std430 agree. Only the names
	// tell the structs apart, so sharing types by content would merge them.
	const std::string blocks = "#pragma QOR stage(compute)\n"
		"layout(local_size_x=1) in;\n"
		"layout(std140) uniform UB3 { ivec4 m0; } ub4;\n"
		"layout(std140) uniform UB5 { ivec4 m0; } ub6;\n"
		"layout(std430) buffer SB7 { ivec4 m0; } sb8;\n"
		"layout(std430) buffer SB9 { ivec4 m0; } sb10;\n";
	// Kept apart because it is added for the Vulkan row only, together with the term in main that
	// reads it.
	const std::string push = "layout(push_constant) uniform PC11 { ivec4 m0; } pc12;\n";
	const struct
	{
		GraphicsApi api;
		// The target environment that the validator checks against, which has to suit the API of
		// the same row.
		const char* env;
		// Every block whose type must be found in the module under its own name.
		std::vector<std::string> names;
	} rows[] =
	{
		{ OPENGL, "spv1.5", { "UB3", "UB5", "SB7", "SB9" } },
		{ VULKAN, "vulkan1.2", { "UB3", "UB5", "SB7", "SB9", "PC11" } },
	};
	for(const auto& row: rows)
		for(bool optimise: { false, true })
		{
			SCOPED_TRACE(std::string(row.env)+(optimise ? " optimised" : ""));
			bool vulkan = (row.api==VULKAN);
			std::string source = blocks+(vulkan ? push : std::string())+
				"void main() { sb8.m0 = ub4.m0 + ub6.m0"+(vulkan ? " + pc12.m0" : "")+"; sb10.m0 = sb8.m0 * 2; }\n";
			Compiler compiler(Features::latest(row.api));
			compiler.set_source(source, "test.glsl");
			CompilerTestPeer::set_run_optimizer(compiler, optimise);
			compiler.compile(Compiler::SPIRV);
			const Words& code = compiler.get_combined_spirv();
			ToolResult val = run_spirv_val(code, row.env);
			EXPECT_EQ(0, val.status) << val.output;

			std::string dis = run_spirv_dis(code);
			// Holds the type ids seen so far in this module. If two block names led to the same
			// struct, the second insertion would fail.
			std::set<std::string> types;
			for(const std::string& name: row.names)
			{
				SCOPED_TRACE(name);
				EXPECT_EQ(1U, count_lines(dis, "OpName %\\d+ \""+name+"\""));
				std::string id = capture(dis, "OpName %(\\d+) \""+name+"\"");
				EXPECT_TRUE(types.insert(id).second) << dis;
				// These checks make sure that the id found by name is a complete block type: one
				// member, its name kept, and the Block and Offset decorations present once each.
				EXPECT_EQ(1U, count_lines(dis, "%"+id+" = OpTypeStruct %\\d+"));
				EXPECT_EQ(1U, count_lines(dis, "OpMemberName %"+id+" 0 \"m0\""));
				EXPECT_EQ(1U, count_lines(dis, "OpDecorate %"+id+" Block"));
				EXPECT_EQ(1U, count_lines(dis, "OpMemberDecorate %"+id+" 0 Offset 0"));
			}
		}
}
