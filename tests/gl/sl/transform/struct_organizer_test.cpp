/*
 * Compiles one source in SPIR-V mode and in program mode and compares the layout qualifiers on
 * struct and block members. SPIR-V mode must give each member an offset, while program mode must
 * keep the written ones.
 */
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

/** The member declarations of the vertex stage's GLSL, directives left out. */
std::vector<std::string> member_lines(const std::string& glsl)
{
	std::vector<std::string> lines;
	std::string::size_type start = 0;
	while(start<glsl.size())
	{
		std::string::size_type end = glsl.find('\n', start);
		// The last line may lack a newline; start then becomes size+1 and the loop ends.
		if(end==std::string::npos)
			end = glsl.size();
		std::string line = glsl.substr(start, end-start);
		// Members are told apart by their two-space indent, which is cut off before comparing.
		if(!line.compare(0, 2, "  ") && line.find("layout(")!=std::string::npos)
			lines.push_back(line.substr(2));
		start = end+1;
	}
	return lines;
}

const char source[] =
	"struct S { float a; vec3 b; float c; mat4 m; };\n"
	"layout(std140) uniform B { S s; layout(offset=256) vec2 v; layout(offset=4) float e; layout(row_major) mat3 r; };\n"
	"#pragma QOR stage(vertex)\n"
	"float f;\n"
	"void main() { f = 1.0; gl_Position = vec4(s.a+v.x+r[0][0]+f); }\n";

} // namespace

TEST(StructOrganizerTest, MembersGetOffsetsAndMatrixLayouts)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(source, "<string>");
	compiler.compile(Compiler::SPIRV);
	// In S, b aligns to 16 and ends at 28, where c fits; m starts at 32 and ends at 96. In B, v
	// ends at 256+8=264, so e's own 4 is too low and becomes 264. It ends at 268, and r aligns up
	// to 272.
	EXPECT_EQ((std::vector<std::string>{
		"layout(offset=0) float a;",
		"layout(offset=16) vec3 b;",
		"layout(offset=28) float c;",
		"layout(offset=32, column_major) mat4 m;",
		"layout(offset=0) S s;",
		// An explicit offset moves the running one; one below it is replaced.
		"layout(offset=256) vec2 v;",
		"layout(offset=264) float e;",
		"layout(row_major, offset=272) mat3 r;" }), member_lines(compiler.get_stage_glsl(Stage::VERTEX)));

	// Declarations outside structs, and every program's GLSL, stay as written.
	EXPECT_EQ(std::string::npos, compiler.get_stage_glsl(Stage::VERTEX).find("offset=0) float f"));
	Compiler program(Features::latest(OPENGL));
	program.set_source(source, "<string>");
	program.compile(Compiler::PROGRAM);
	EXPECT_EQ((std::vector<std::string>{ "layout(offset=256) vec2 v;", "layout(offset=4) float e;", "layout(row_major) mat3 r;" }),
		member_lines(program.get_stage_glsl(Stage::VERTEX)));
}
