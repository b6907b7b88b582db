// Offsets and strides of buffer memory, held against the decorations that
// glslangValidator gives the same shader.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

using Words = std::vector<std::uint32_t>;

const char shader_head[] = "layout(local_size_x=1) in;\n";

// Compiles the body with the compiler under test. The optimizer is switched off before compile(),
// so the words that come back keep the layout as it was generated.
Words generate_body(const std::string& body)
{
	Compiler compiler(Features::latest(VULKAN));
	compiler.set_source(std::string("#pragma QOR stage(compute)\n")+shader_head+body, "test.glsl");
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::SPIRV);
	return compiler.get_combined_spirv();
}

// Compiles the same body with glslangValidator through a scratch directory. An empty result stands
// for every failure, be it the directory, a missing tool or a rejected shader, so the caller must
// check for it before comparing.
Words generate_reference(const std::string& body)
{
	// mkdtemp writes the unique name over the six X characters in place, so this has to be a
	// writable array and not a pointer to a literal.
	char dir[] = "/tmp/qor_layout_XXXXXX";
	if(!mkdtemp(dir))
		return Words();
	// The .comp ending is what tells glslangValidator the shader stage.
	std::string source = std::string(dir)+"/test.comp";
	std::string output = std::string(dir)+"/test.spv";
	// The stream is a temporary, destroyed at the end of this statement. That flushes and closes
	// the file before the command below reads it; a named stream would still be open, perhaps with
	// unwritten text.
	std::ofstream(source) << "#version 450\n" << shader_head << body;
	std::string command = "glslangValidator -V --target-env vulkan1.2 -o "+output+" "+source+" >/dev/null 2>&1";
	Words words;
	if(std::system(command.c_str())==0)
	{
		std::ifstream in(output, std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		// The division drops any trailing bytes short of a word, and the copy below is bounded by
		// the resized vector, so it can't run past the end.
		words.resize(bytes.size()/4);
		bytes.copy(reinterpret_cast<char*>(words.data()), words.size()*4);
	}
	// rmdir only removes an empty directory, so both files go first. After a failed compile the
	// output may not exist, and its remove then merely fails.
	std::remove(source.c_str());
	std::remove(output.c_str());
	rmdir(dir);
	return words;
}

// The layout of every block as lines "path offset N", "path[] stride N",
// independent of ids and of the order of declarations.
class LayoutListing
{
private:
	std::map<unsigned, std::string> names;
	std::map<unsigned, std::map<unsigned, std::string>> member_names;
	// Holds ready-made text such as " Offset 16 MatrixStride 16", appended in the order of the
	// disassembly. Two modules therefore give equal lines only if they emit these two decorations
	// in the same order.
	std::map<unsigned, std::map<unsigned, std::string>> member_layout;
	// Kept apart from the text above so that the flag always ends the line, wherever its
	// decoration stood. ColMajor matches no pattern; a column-major matrix is one without the
	// suffix.
	std::map<unsigned, std::set<unsigned>> row_major;
	std::map<unsigned, unsigned> strides;
	std::map<unsigned, std::vector<unsigned>> struct_members;
	// Array type id to element type id, for sized and runtime arrays alike. The length isn't kept,
	// so it never shows in the listing.
	std::map<unsigned, unsigned> array_elements;
	std::vector<unsigned> blocks;
	std::vector<std::string> lines;

public:
	// Reads the whole disassembly first and walks the blocks afterwards, since SPIR-V puts
	// decorations ahead of the types they apply to. Each pattern must match an entire line with
	// numeric ids; indented lines or friendly names would be skipped silently.
	explicit LayoutListing(const std::string& disassembly)
	{
		std::istringstream in(disassembly);
		std::smatch m;
		for(std::string line; std::getline(in, line); )
		{
			if(std::regex_match(line, m, std::regex("OpName %(\\d+) \"(\\w*)\"")))
				names[std::stoul(m[1])] = m[2];
			else if(std::regex_match(line, m, std::regex("OpMemberName %(\\d+) (\\d+) \"(\\w*)\"")))
				member_names[std::stoul(m[1])][std::stoul(m[2])] = m[3];
			else if(std::regex_match(line, m, std::regex("OpMemberDecorate %(\\d+) (\\d+) (Offset|MatrixStride) (\\d+)")))
				member_layout[std::stoul(m[1])][std::stoul(m[2])] += " "+m[3].str()+" "+m[4].str();
			else if(std::regex_match(line, m, std::regex("OpMemberDecorate %(\\d+) (\\d+) RowMajor")))
				row_major[std::stoul(m[1])].insert(std::stoul(m[2]));
			else if(std::regex_match(line, m, std::regex("OpDecorate %(\\d+) ArrayStride (\\d+)")))
				strides[std::stoul(m[1])] = std::stoul(m[2]);
			else if(std::regex_match(line, m, std::regex("OpDecorate %(\\d+) (Buffer)?Block")))
				blocks.push_back(std::stoul(m[1]));
			else if(std::regex_match(line, m, std::regex("%(\\d+) = OpType(Runtime)?Array %(\\d+).*")))
				array_elements[std::stoul(m[1])] = std::stoul(m[3]);
			else if(std::regex_match(line, m, std::regex("%(\\d+) = OpTypeStruct(.*)")))
			{
				// Creates the entry even for a struct without members, so that list_type still
				// recognises the id as a struct. Repeated ids are kept, which makes the position
				// in the vector the member number.
				std::vector<unsigned>& members = struct_members[std::stoul(m[1])];
				// The iterator below points into this string, so the match needs a named copy that
				// outlives the loop. The regex is a named object for the same reason.
				std::string rest = m[2];
				std::regex id_re("%(\\d+)");
				for(std::sregex_iterator i(rest.begin(), rest.end(), id_re), end; i!=end; ++i)
					members.push_back(std::stoul((*i)[1]));
			}
		}
		for(unsigned b: blocks)
			list_struct(b, names[b]);
		std::sort(lines.begin(), lines.end());
	}

	std::string str() const
	{
		std::string s;
		for(const std::string& l: lines)
			s += l+"\n";
		return s;
	}

private:
	// Paths are built from the block name and member names, never from the names of nested struct
	// types, so separate copies of a struct for each rule don't disturb the comparison. For "whole
	// values", member g of S is listed as "U.s.g Offset 32" under std140 but "R.s.g Offset 8"
	// under std430, as f[2] takes 32 bytes in one and 8 in the other.
	void list_struct(unsigned id, const std::string& path)
	{
		const std::vector<unsigned>& members = struct_members[id];
		for(unsigned i=0; i<members.size(); ++i)
		{
			std::string member_path = path+"."+member_names[id][i];
			lines.push_back(member_path+member_layout[id][i]+(row_major[id].count(i) ? " RowMajor" : ""));
			list_type(members[i], member_path);
		}
	}

	// Adds a line for each array level and recurses into the element; scalars, vectors and
	// matrices end the walk without a line. An array of structs is described once, as "path[]",
	// whatever its length.
	void list_type(unsigned id, const std::string& path)
	{
		auto i = array_elements.find(id);
		if(i!=array_elements.end())
		{
			auto s = strides.find(id);
			// A missing stride is spelled out as "none", so it shows up as a difference in the
			// listings.
			lines.push_back(path+"[] ArrayStride "+(s!=strides.end() ? std::to_string(s->second) : "none"));
			list_type(i->second, path+"[]");
		}
		else if(struct_members.count(id))
			list_struct(id, path);
	}
};

// The name labels failures. The body is given to both compilers unchanged, so it must be valid for
// each and leave out the version and the local size.
struct LayoutCase
{
	const char* name;
	const char* body;
};

// Structs declared outside any block, placed in blocks of either rule.
const LayoutCase layout_cases[] =
{
	{ "scalar and vector arrays under std140", R"(
struct S { float f[4]; int i[3]; vec2 g[2]; vec3 h[2]; float last; };
layout(std140, binding=0) uniform U { S s; float after; } u;
layout(std430, binding=1) buffer R { float r; } res;
void main() { res.r = u.s.f[1]+u.s.g[1].y+float(u.s.i[2])+u.s.h[1].z+u.after; }
)" },
	{ "matrix arrays under std140", R"(
struct M { mat2 a[2]; mat3x2 b[2]; float c; mat4 d; };
layout(std140, binding=0) uniform U { M m; } u;
layout(std430, binding=1) buffer R { float r; } res;
void main() { res.r = u.m.a[1][1].y+u.m.b[0][2].x+u.m.c+u.m.d[3].w; }
)" },
	{ "plain matrices under std140", R"(
struct P { float f; mat2 a; mat3 b; vec2 v; mat4 c; mat2x3 d; };
layout(std140, binding=0) uniform U { P p; } u;
layout(std430, binding=1) buffer R { float r; } res;
void main() { res.r = u.p.f+u.p.a[1].y+u.p.b[2].z+u.p.v.x+u.p.c[3].w+u.p.d[1].z; }
)" },
	{ "nested structs under std140", R"(
struct Inner { float f[2]; vec2 v; };
struct Outer { Inner inner[2]; float tail[2]; Inner single; };
layout(std140, binding=0) uniform U { Outer o; } u;
layout(std430, binding=1) buffer R { float r; } res;
void main() { res.r = u.o.inner[1].f[1]+u.o.tail[1]+u.o.single.v.x; }
)" },
	{ "arrays under std430", R"(
struct S { float f[4]; int i[3]; vec2 g[2]; vec3 h[2]; mat2 m[2]; float last; };
layout(std430, binding=1) buffer R { S s; float r; } res;
void main() { res.r = res.s.f[1]+res.s.g[1].y+res.s.h[1].z+res.s.m[1][0].x+res.s.last; }
)" },
	{ "one struct under both rules", R"(
struct Inner { float f[3]; };
struct S { float f[2]; Inner inner; vec2 g[2]; mat2 m[2]; float last; };
layout(std140, binding=0) uniform U { S s; } u;
layout(std430, binding=1) buffer R { S s; float r; } res;
void main()
{
  res.s.f[1] = u.s.f[0];
  res.s.inner.f[2] = u.s.inner.f[1];
  res.s.g[1] = u.s.g[0];
  res.s.m[1] = u.s.m[0];
  res.r = u.s.last;
}
)" },
	{ "whole values", R"(
struct S { float f[2]; vec2 g[2]; };
layout(std140, binding=0) uniform U { S s; float a[2]; } u;
layout(std430, binding=1) buffer R { S s; float a[2]; float r; } res;
void main()
{
  S local = u.s;
  res.s = u.s;
  local.g[1] = res.s.g[0];
  res.s = local;
  res.r = local.f[0]+u.a[1];
}
)" },
	{ "row-major matrices under both rules", R"(
struct S { mat2x3 m; float f; };
layout(std140, binding=0) uniform U { float a; layout(row_major) mat3x2 r; layout(row_major) mat2x4 q[2]; S s; layout(row_major) mat4x3 t; float after; } u;
layout(std430, binding=1) buffer R { float a; layout(row_major) mat3x2 r; layout(row_major) mat2x3 q[2]; vec2 v; layout(row_major) mat4x2 t; float r0; } res;
void main()
{
  res.r = u.r;
  res.q[1][1] = u.q[0][1].xyz+u.s.m[1];
  res.t[3] = u.t[2].xy;
  res.r0 = u.a+u.after+u.s.f+res.v.y+res.a;
}
)" },
	{ "struct also used as a local", R"(
struct S { float f[2]; vec2 g[2]; };
layout(std140, binding=0) uniform U { S s; } u;
layout(std430, binding=1) buffer R { S s; float r; } res;
void main()
{
  S local;
  local.f[0] = u.s.f[1];
  local.g[1] = res.s.g[0];
  res.r = local.f[0]+local.g[1].x;
}
)" }
};

}

// Compares the sorted listings as text, so a failure shows the differing member by its path. A
// missing reference ends the whole test, while a validation or layout mismatch lets the remaining
// cases run.
TEST(SpirVLayoutTest, StructsTakeTheRuleOfTheirBlock)
{
	for(const LayoutCase& c: layout_cases)
	{
		SCOPED_TRACE(c.name);
		Words reference = generate_reference(c.body);
		ASSERT_FALSE(reference.empty()) << "glslangValidator rejects the shader";
		Words code = generate_body(c.body);

		ToolResult val = run_spirv_val(code, "vulkan1.2");
		EXPECT_EQ(0, val.status) << val.output;
		EXPECT_EQ(LayoutListing(run_spirv_dis(reference)).str(), LayoutListing(run_spirv_dis(code)).str());
	}
}

namespace {

/* Row-major matrices of every shape, alone and in arrays, beside
column-major ones, structs and arrays of structs, with members after each
of them; one block of each rule. */
const char row_major_members[] = R"({
  float a;
  layout(row_major) mat2x3 r23;
  float b;
  layout(row_major) mat3x2 r32;
  vec4 c;
  layout(row_major) mat2x4 r24;
  float d;
  layout(row_major) mat4x2 r42;
  float e;
  layout(row_major) mat3x4 r34;
  layout(row_major) mat4x3 r43;
  vec2 f;
  layout(row_major) mat2 r2;
  layout(row_major) mat3 r3;
  layout(row_major) mat4 r4;
  float g;
  layout(row_major) mat3x2 ra32[2];
  float h;
  layout(row_major) mat2x3 ra23[3];
  layout(column_major) mat2x3 c23;
  S s;
  layout(row_major) mat4x2 ra42[2];
  S ss[2];
  layout(row_major) mat2x4 ra24[2];
  mat3x2 c32[2];
  vec3 last;
})";

// Reads every member of the block at least once. The leading "p." is absent here because the test
// prepends it, so a new term at the front must leave it out too.
const char row_major_uses[] = "r23[1].x+p.r32[2].y+p.c.x+p.r24[1].w+p.d+p.r42[3].y+p.e+p.r34[2].w+p.r43[3].z+p.f.y+"
	"p.r2[1].y+p.r3[2].z+p.r4[3].w+p.g+p.ra32[1][2].y+p.h+p.ra23[2][1].z+p.c23[1].z+p.s.m[1].z+p.ra42[1][3].y+"
	"p.ss[1].v.y+p.ra24[1][1].w+p.c32[1][2].y+p.last.z+p.a+p.b";

}

// Our SPIR-V of a module against glslang's SPIR-V of our GLSL of it.
TEST(SpirVLayoutTest, RowMajorMatricesAgreeWithGlslangOfOurGlsl)
{
	// The rule changes the row-major strides as well. In std140 r23 is three rows of vec2 at
	// stride 16, starting at 16, which puts b at 64; in std430 the stride is 8, r23 starts at 8
	// and b lands at 32.
	const char* const blocks[] = { "layout(std140) uniform", "layout(std430) buffer" };
	for(const char* block: blocks)
	{
		SCOPED_TRACE(block);
		std::string uses = std::string("p.")+row_major_uses;
		std::string module = std::string("struct S { float x; mat2x3 m; vec2 v; };\n")+block+" P "+row_major_members+" p;\n"
			"layout(std430) buffer R { float r; } res;\n"
			"#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nvoid main() { res.r = "+uses+"; }\n";

		// The reference takes two steps: this compiler turns the module into GLSL, then glslang
		// turns that into SPIR-V. A second Compiler below goes from the same module straight to
		// SPIR-V.
		Compiler glsl(Features::latest(OPENGL));
		glsl.set_source(module, "test.glsl");
		glsl.compile(Compiler::PROGRAM);
		std::vector<std::uint32_t> reference;
		GlslangResult result = compile_glslang_spirv({ ".comp", glsl.get_stage_glsl(Stage::COMPUTE) }, reference);
		ASSERT_EQ(0, result.status) << result.log;

		Compiler spirv(Features::latest(OPENGL));
		spirv.set_source(module, "test.glsl");
		spirv.compile(Compiler::SPIRV);
		Words code = spirv.get_combined_spirv();
		ToolResult val = run_spirv_val(code, "spv1.5");
		EXPECT_EQ(0, val.status) << val.output;
		std::string expected = LayoutListing(run_spirv_dis(reference)).str();
		// Guards against a hollow pass, as two listings that both lack row-major members could
		// still be equal. The search relies on the flag being the last thing on its line.
		ASSERT_NE(std::string::npos, expected.find(" RowMajor\n")) << expected;
		EXPECT_EQ(expected, LayoutListing(run_spirv_dis(code)).str());
	}
}
