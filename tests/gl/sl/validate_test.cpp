/*
 * Compiles small shader texts and compares the errors with the expected ones, so that a change of
 * wording, order or source position shows up. Tables of rows go through helpers that turn the
 * compiler's exception into a string, with an empty string for a text that compiles. Trees that a
 * source text cannot produce are built by hand instead; a single validator is applied to the stage
 * and its diagnostics are read from there. A last kind of table gives the same text to
 * glslangValidator as well and asks that both compilers accept it or both refuse it.
 */
#include <future>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/sl/compiler.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/errors.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/tree_builder.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

/** The report of compiling a module named "main.glsl", empty when it
compiles; the collection, when given, holds the modules it imports. */
std::string compile_report(const std::string& text, GraphicsApi api = OPENGL, Compiler::Mode mode = Compiler::MODULE,
	DataFile::Collection* collection = nullptr)
{
	// Each call makes a new compiler, so nothing one row leaves behind reaches the next.
	// Features::latest picks the newest target of the API, which the version rows show as GLSL 460
	// for OPENGL and 320 es for OPENGL_ES. A test for an older device builds its own Features.
	Compiler compiler(Features::latest(api));
	// Loading and compiling both stand inside the try, so a source error thrown by either comes
	// back as report text. Any exception other than invalid_shader_source leaves the function and
	// fails the calling test instead of passing for a report.
	try
	{
		if(collection)
		{
			// load_source takes a stream and the collection, so the text is wrapped in a memory
			// stream of its exact size. Both branches give the name "main.glsl", which is why the
			// expected messages begin with it.
			IO::Memory io(text.data(), text.size());
			compiler.load_source(io, collection, "main.glsl");
		}
		else
			compiler.set_source(text, "main.glsl");
		compiler.compile(mode);
		// Reached when compile() threw nothing. A warning alone does not throw: the flow control
		// table has statements after a return and still expects an empty report.
		return std::string();
	}
	catch(const invalid_shader_source& e)
	{
		// The return type is std::string, so the text is copied before the exception object that
		// owns it is destroyed.
		return e.what();
	}
}

// One table entry. An entry may stop after the report because api has a default; a row for Vulkan
// or OpenGL ES names its target as the third value.
struct Row
{
	const char* source;
	// Empty for a source that must compile. Otherwise it holds every message, separated by
	// newlines with none after the last, because whole strings are compared and an extra or
	// missing note fails the row.
	const char* report;
	GraphicsApi api = OPENGL;
};

void check_rows(const std::vector<Row>& rows)
{
	// EXPECT lets the remaining rows run after a mismatch, and the streamed source tells which row
	// it was. compile_report returns a std::string, so the char pointer is compared by content and
	// not by address.
	for(const Row& row: rows)
		EXPECT_EQ(row.report, compile_report(row.source, row.api)) << row.source;
}

#define VS "#pragma QOR stage(vertex)\n"
#define FS "#pragma QOR stage(fragment)\n"
// Serves rows whose subject is a declaration. An input that is declared but not read draws no
// unlinked message, so an empty main leaves the report to the declaration; rows about uses write
// their own main.
#define MAIN "void main() { }\n"

}

// Pairs qualifiers with declarations that take them and others that do not. A binding passes on a
// sampler2D and on a uniform block, and is refused on a float uniform, an input and an output
// block, each with its own wording. The target counts too: set=0 passes for Vulkan and is refused
// for OpenGL.
TEST(DeclarationValidator, LayoutQualifiers)
{
	check_rows({
		{ VS "layout(location=0) uniform vec4 c;\n" MAIN, "" },
		{ VS "layout(location) in vec4 p;\n" MAIN,
			"main.glsl:2: Layout qualifier 'location' requires a value" },
		{ VS "layout(binding=1) uniform float f;\n" MAIN,
			"main.glsl:2: Layout qualifier 'binding' not allowed on variable of non-opaque type" },
		{ VS "layout(binding=1) uniform sampler2D s;\nlayout(binding=2) uniform B { vec4 v; } b;\n" MAIN, "" },
		{ VS "layout(binding=1) in vec4 p;\n" MAIN,
			"main.glsl:2: Layout qualifier 'binding' not allowed on non-uniform variable" },
		{ VS "layout(binding=1) out B { vec4 v; } b;\n" MAIN,
			"main.glsl:2: Layout qualifier 'binding' not allowed on non-uniform interface block" },
		{ VS "layout(set=0, binding=1) uniform sampler2D s;\n" MAIN,
			"main.glsl:2: Layout qualifier 'set' not allowed when targeting OpenGL" },
		{ VS "layout(set=0, binding=1) uniform sampler2D s;\n" MAIN, "", VULKAN },
		{ VS "layout(push_constant, binding=0) uniform B { vec4 v; } b;\n" MAIN,
			"main.glsl:2: Layout qualifier 'push_constant' not allowed together with 'binding' or 'set'", VULKAN },
		{ VS "layout(push_constant) buffer B { vec4 v; } b;\n" MAIN,
			"main.glsl:2: Layout qualifier 'push_constant' not allowed on interface block" },
		{ VS "layout(constant_id=1) const float f = 1.0;\n" MAIN,
			"main.glsl:2: Layout qualifier 'constant_id' not allowed on variable of type 'float'" },
		{ VS "layout(constant_id=1) const int i = 1;\nlayout(constant_id=2) const bool b = true;\n" MAIN, "" },
		{ VS "layout(constant_id=1) uniform int i;\n" MAIN,
			"main.glsl:2: Layout qualifier 'constant_id' not allowed on non-constant variable" },
		{ VS "layout(std430) uniform B { vec4 v; } b;\n" MAIN,
			"main.glsl:2: Layout qualifier 'std430' not allowed on non-buffer interface block" },
		{ VS "layout(std140) out B { vec4 v; } b;\n" MAIN,
			"main.glsl:2: Layout qualifier 'std140' not allowed on non-uniform interface block" },
		{ VS "uniform B { layout(row_major) mat4 m; layout(offset=64) vec4 v; } b;\n" MAIN, "" },
		{ VS "uniform B { layout(row_major) vec4 v; } b;\n" MAIN,
			"main.glsl:2: Layout qualifier 'row_major' not allowed on non-matrix variable" },
		{ VS "buffer S { layout(row_major) mat4 m; } s;\n" MAIN, "" },
		// Values between stages have no memory layout.
		{ VS "out B { layout(row_major) mat4 m; } b;\n" MAIN,
			"main.glsl:2: Layout qualifier 'row_major' not allowed on interface block member" },
		{ FS "in B {\n\tlayout(column_major) mat2 m;\n\tlayout(offset=16) vec4 v;\n} b;\n" MAIN,
			"main.glsl:3: Layout qualifier 'column_major' not allowed on interface block member\n"
			"main.glsl:4: Layout qualifier 'offset' not allowed on interface block member" },
		{ VS "layout(rgba8) uniform image2D i;\n" MAIN, "" },
		{ VS "layout(rgba8) uniform sampler2D s;\n" MAIN,
			"main.glsl:2: Layout qualifier 'rgba8' not allowed on sampled image" },
		{ VS "layout(rgba8) uniform float f;\n" MAIN,
			"main.glsl:2: Layout qualifier 'rgba8' not allowed on non-image variable" },
		{ VS "layout(foo) in;\n" MAIN,
			"main.glsl:2: Layout qualifier 'foo' not allowed on interface 'in'" },
		{ "#pragma QOR stage(geometry)\nlayout(triangles=3) in;\nlayout(triangle_strip, max_vertices=3) out;\n" MAIN,
			"main.glsl:2: Layout qualifier 'triangles' does not allow a value" },
		{ "#pragma QOR stage(geometry)\n" MAIN,
			"main.glsl:2: No primitive type qualifier found on input\n"
			"main.glsl:2: No primitive type qualifier found on output\n"
			"main.glsl:2: No vertex count qualifier found on output" },
		{ "#pragma QOR stage(tess_control)\n" MAIN,
			"main.glsl:2: No vertex count qualifier found on output" },
		{ "#pragma QOR stage(tess_eval)\n" MAIN,
			"main.glsl:2: No primitive type qualifier found on input" },
		{ "#pragma QOR stage(compute)\n" MAIN,
			"main.glsl:2: No workgroup size qualifier found" },
		{ "#pragma QOR stage(compute)\nlayout(local_size_x=8) in;\n" MAIN, "" },
		// Nothing of its own to point at.
		{ "#pragma QOR stage(compute)\n", "<generated>:1: No workgroup size qualifier found" },
	});
}

// The same type is tried in places that refuse it and places that take it. A sampler2D is refused
// as an output and as a struct member but taken as a function parameter, and a bool is refused as
// an output but taken as an in parameter. A global uniform float is refused for Vulkan and
// accepted for OpenGL.
TEST(DeclarationValidator, QualifiersTypesAndInitializers)
{
	check_rows({
		{ VS "flat in vec4 p;\n" MAIN,
			"main.glsl:2: Interpolation qualifier not allowed on vertex input" },
		{ FS "flat out vec4 c;\n" MAIN,
			"main.glsl:2: Interpolation qualifier not allowed on fragment output" },
		{ VS "flat uniform vec4 c;\n" MAIN,
			"main.glsl:2: Interpolation qualifier not allowed on non-interpolated variable" },
		{ VS "out B { flat int i; centroid vec4 v; } b;\n" MAIN, "" },
		// Only a fragment stage's integer inputs must be flat.
		{ VS "smooth out int k;\nnoperspective out ivec2 q;\n" MAIN, "" },
		{ FS "smooth in int k;\nflat in ivec2 q;\ncentroid in uint u;\n" MAIN,
			"main.glsl:2: Interpolation qualifier 'smooth' not allowed on fragment input holding an integer" },
		{ FS "struct P { vec2 v; uint u; };\nnoperspective in P p;\nin B {\n\tsmooth ivec2 q;\n\tsmooth vec2 f;\n} b;\n" MAIN,
			"main.glsl:3: Interpolation qualifier 'noperspective' not allowed on fragment input holding an integer\n"
			"main.glsl:5: Interpolation qualifier 'smooth' not allowed on fragment input holding an integer" },
		{ VS "patch out vec4 p;\n" MAIN,
			"main.glsl:2: Per-patch variables only allowed on tessellation control output or tessellation evaluation input" },
		{ "#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\npatch flat out vec4 p;\n" MAIN,
			"main.glsl:3: Interpolation qualifier not allowed on per-patch variable" },
		{ VS "uniform B { in vec4 v; } b;\n" MAIN,
			"main.glsl:2: Mismatched interface qualifier 'in' inside 'uniform' block" },
		{ VS "struct S { out float f; };\n" MAIN,
			"main.glsl:2: Interface qualifier not allowed on struct member" },
		{ VS "uniform float f;\n" MAIN,
			"main.glsl:2: Interface qualifier 'uniform' not allowed on non-opaque variable in global scope", VULKAN },
		{ VS "uniform float f;\n" MAIN, "" },
		{ VS "out sampler2D s;\n" MAIN,
			"main.glsl:2: Type 'sampler2D' only allowed with uniform interface" },
		{ VS "struct S { sampler2D s; };\n" MAIN,
			"main.glsl:2: Type 'sampler2D' not allowed on struct member" },
		{ VS "float f(sampler2D s) { return 1.0; }\n" MAIN, "" },
		{ VS "in B { vec4 v; } b;\n" MAIN,
			"main.glsl:2: Interface block not allowed on vertex shader input" },
		{ FS "out B { vec4 v; } b;\n" MAIN,
			"main.glsl:2: Interface block not allowed on fragment shader output" },
		{ VS "void main()\n{\n\tvoid v;\n}\n",
			"main.glsl:4: Type 'void' not allowed on variable" },
		{ VS "uniform B { bool b; } u;\n" MAIN,
			"main.glsl:2: Type 'bool' not allowed in an interface block" },
		{ VS "out bool b;\n" MAIN,
			"main.glsl:2: Type 'bool' not allowed on interface variable" },
		{ VS "bool f(in bool b) { return b; }\n" MAIN, "" },
		// A struct holding a bool at any depth is refused as a bool is; a block member of one too.
		{ "struct S { bool b; float f; };\n" VS "out S s;\n" MAIN FS "in S s;\n" MAIN,
			"main.glsl:3: Type 'bool' not allowed on interface variable\n"
			"main.glsl:6: Type 'bool' not allowed on interface variable" },
		{ "struct T { bvec2 b; };\nstruct S { float f; T t; };\n" VS "out S s[2];\n" MAIN,
			"main.glsl:4: Type 'bool' not allowed on interface variable" },
		{ "struct T { bool b; };\nuniform T u;\n" VS MAIN,
			"main.glsl:2: Type 'bool' not allowed on interface variable" },
		{ "struct T { bool b; };\nstruct S { T t[2]; };\n" VS "out B { vec4 v; S s; } b;\n" MAIN,
			"main.glsl:4: Type 'bool' not allowed in an interface block" },
		{ "struct T { bool b; };\n" VS "void main() { T t = T(true); }\n", "" },
		// The input made for an output the next stage reads undeclared is not refused again.
		{ VS "void main()\n{\n\tout bool b = true;\n}\n" FS "out vec4 c;\nvoid main() { c = vec4(b ? 1.0 : 0.0); }\n",
			"main.glsl:4: Type 'bool' not allowed on interface variable" },
		{ "struct T { bool b; };\n" VS "out T t;\nvoid main() { t = T(true); }\n" FS "out vec4 c;\nvoid main() { c = vec4(t.b ? 1.0 : 0.0); }\n",
			"main.glsl:3: Type 'bool' not allowed on interface variable" },
		{ VS "buffer B { float a[]; } b;\nbuffer C { float a[]; float x; } c;\nbuffer D { float a[2]; float x; } d;\n" MAIN,
			"main.glsl:3: Unsized array is only allowed at the end of a storage block" },
		{ VS "struct S { float a[]; };\n" MAIN,
			"main.glsl:2: Array must have a size" },
		{ VS "float g = 1.0;\n" MAIN,
			"main.glsl:2: Initializer not allowed on non-constant global variable" },
		{ VS "struct S { float f = 1.0; };\n" MAIN,
			"main.glsl:2: Initializer not allowed on struct member" },
		{ VS "struct S { const float f = 1.0; };\n" MAIN,
			"main.glsl:2: Constant qualifier not allowed on struct member\n"
			"main.glsl:2: Initializer not allowed on struct member" },
		{ VS "void main()\n{\n\tconst float f;\n}\n",
			"main.glsl:4: Constant variable must have an initializer" },
		{ VS "typedef vector(2) mat2 bad;\n" MAIN,
			"main.glsl:2: Invalid base type 'mat2' for vector type 'bad'" },
		{ VS "typedef image(dimensions=2) bool bad;\n" MAIN,
			"main.glsl:2: Invalid base type 'bool' for image type 'bad'" },
	});
}

// The sizes are so large that a location count kept in 32 bits would wrap round and could look
// small. A mat4 takes four locations, so 2147483647 of them need 8589934588, and the last row
// starts them at location 2147483647 on top of that.
TEST(DeclarationValidator, HugeLocationRanges)
{
	// Location 65535 is the last one accepted: a vec4 there passes, and an array of two starting
	// there fails because its second element would need 65536. Arrays without a location qualifier
	// meet a limit too, as the second row shows for an output and a uniform.
	check_rows({
		{ VS "layout(location=0) out vec4 a[100000000];\n" MAIN,
			"main.glsl:2: Too many locations for 'a'" },
		{ VS "out vec4 a[100000000];\nuniform float u[2147483647];\n" MAIN,
			"main.glsl:2: Too many locations for 'a'\nmain.glsl:3: Too many locations for 'u'" },
		{ VS "layout(location=65535) out vec4 a;\n" MAIN, "" },
		{ VS "layout(location=65535) out vec4 a[2];\n" MAIN,
			"main.glsl:2: Too many locations for 'a'" },
		{ VS "layout(location=2147483647) out mat4 a[2147483647];\n" MAIN,
			"main.glsl:2: Too many locations for 'a'" },
	});
}

// A repeated name yields a pair of messages, the new definition first and the earlier one after
// it. An inner block may reuse a name, so the x inside the if passes. A function's parameters
// share a scope with the outermost statements of its body, so a local a in f(float a) is refused.
TEST(IdentifierValidator, MultipleDefinitions)
{
	// Block names are kept apart by interface, so a geometry stage may have both in B and out B.
	// Members of a block without an instance name act as globals and clash with a uniform v;
	// behind an instance b they do not. Two uniform blocks named B with different members draw
	// four messages, because their structures are compared as well as their names.
	check_rows({
		{ VS "void main()\n{\n\tfloat x;\n\tfloat x;\n\tif(true) { float x; }\n}\n",
			"main.glsl:5: Multiple definition of 'x'\nmain.glsl:4: Previous definition is here" },
		{ VS "float f(float a)\n{\n\tfloat a = 1.0;\n\treturn a;\n}\n" MAIN,
			"main.glsl:4: Multiple definition of 'a'\nmain.glsl:2: Previous definition is here" },
		{ VS "struct S { float f; };\nuniform vec4 S;\n" MAIN,
			"main.glsl:3: Multiple definition of 'S'\nmain.glsl:2: Previous definition is here" },
		{ VS "float f(float a) { return a; }\nfloat f(int a) { return 1.0; }\nuniform float f;\n" MAIN,
			"main.glsl:4: Multiple definition of 'f'\nmain.glsl:2: Previous definition is here" },
		{ VS "uniform B { vec4 v; } b;\nuniform B { vec4 w; } c;\n" MAIN,
			"main.glsl:3: Multiple definition of interface block 'uniform B'\nmain.glsl:2: Previous definition is here\n"
			"main.glsl:3: Mismatched structure for uniform 'B'\nmain.glsl:2: Previously declared here" },
		{ "#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
			"in B { vec4 v; } b[];\nout B { vec4 v; } c;\n" MAIN, "" },
		{ VS "uniform B { vec4 v; } b;\nuniform vec4 B;\n" MAIN,
			"main.glsl:3: Multiple definition of 'B'\nmain.glsl:2: Previous definition is here\n"
			"main.glsl:3: Mismatched type 'vec4' for uniform 'B'\nmain.glsl:2: Previously declared here" },
		{ VS "uniform B { vec4 v; };\nuniform vec4 v;\n" MAIN,
			"main.glsl:3: Multiple definition of 'v'\nmain.glsl:2: Previous definition is here" },
		{ VS "uniform B { vec4 v; } b;\nuniform vec4 v;\n" MAIN, "" },
		{ VS "float f(float a);\nint f(float a);\n" MAIN,
			"main.glsl:3: Conflicting return type 'int' for function 'f'\nmain.glsl:2: Previously declared as returning 'float'" },
	});
}

// A name of the source that a built-in declaration holds, for each kind of
// built-in declaration and each table the validator keeps, and a block's
// instance; the note points into the built-in text, whose lines are not
// pinned here.
TEST(IdentifierValidator, DefinitionsMeetBuiltIns)
{
	// Holds the error with its position but the note without one, so that a change to the built-in
	// text that merely moves its lines does not upset the cases.
	struct Case { const char* source; const char* error; const char* note; };
	// max is tried as a uniform, as a function with another return type and as the instance name
	// of a block. The function has the parameters of an existing overload, so it counts as
	// declaring that one again and gets the note about the return type instead of the one about a
	// previous definition.
	const Case cases[] =
	{
		{ VS "uniform float max;\n" MAIN, "main.glsl:2: Multiple definition of 'max'", "Previous definition is here" },
		{ VS "int max(float a, float b);\n" MAIN, "main.glsl:2: Conflicting return type 'int' for function 'max'",
			"Previously declared as returning 'float'" },
		{ VS "uniform float PI;\n" MAIN, "main.glsl:2: Multiple definition of 'PI'", "Previous definition is here" },
		{ VS "float gl_Position;\n" MAIN, "main.glsl:2: Multiple definition of 'gl_Position'", "Previous definition is here" },
		{ VS "uniform float sampler2D;\n" MAIN, "main.glsl:2: Multiple definition of 'sampler2D'", "Previous definition is here" },
		{ VS "struct ivec2 { float x; };\n" MAIN, "main.glsl:2: Multiple definition of 'ivec2'", "Previous definition is here" },
		{ FS "uniform float dFdx;\n" MAIN, "main.glsl:2: Multiple definition of 'dFdx'", "Previous definition is here" },
		{ VS "out VS { vec4 c; } max;\nvoid main() { max.c = vec4(1.0); }\n", "main.glsl:2: Multiple definition of 'max'",
			"Previous definition is here" },
		{ VS "uniform B { vec4 v; } clamp;\nvoid main() { gl_Position = clamp.v; }\n", "main.glsl:2: Multiple definition of 'clamp'",
			"Previous definition is here" }
	};
	for(const Case& c: cases)
	{
		std::string report = compile_report(c.source);
		// For a report of one line or none, find gives npos and substr(0, npos) is the whole
		// report. The note then stays empty, so both checks on it fail and nothing is read past
		// the end.
		std::size_t end = report.find('\n');
		EXPECT_EQ(c.error, report.substr(0, end));
		// "<builtin>:LINE: NOTE"
		std::string note = (end!=std::string::npos ? report.substr(end+1) : std::string());
		std::size_t colon = note.find(": ");
		// Comparing with 0 demands that the note begins with the prefix; a missing prefix gives
		// npos, and one further on gives a larger index.
		EXPECT_EQ(0U, note.find("<builtin>:")) << report;
		EXPECT_EQ(c.note, (colon!=std::string::npos ? note.substr(colon+2) : std::string())) << report;
	}
}

// The messages tell a wrong name from wrong arguments. A call foo() with no foo anywhere is an
// undeclared function, while f(1.0) beside f(int) is a missing overload and is quoted with its
// argument types, and vec2(mat4) likewise as a constructor.
TEST(ReferenceValidator, UnlinkedNames)
{
	// A missing body matters where a call can run: f(int) is refused when main reaches it through
	// g(), and f() passes when nothing but unused() calls it. The overload is chosen first, so
	// f(1.0) picks f(float) and the bodiless f(int) beside it does no harm. An unlinked input is
	// reported at its use, an unlinked block at its declaration.
	check_rows({
		{ VS "void main()\n{\n\tx = 1.0;\n}\n",
			"main.glsl:4: Use of undeclared variable 'x'" },
		{ VS "void main()\n{\n\tfoo();\n}\n",
			"main.glsl:4: Call to undeclared function 'foo'" },
		{ VS "void f(int i) { }\nvoid main()\n{\n\tf(1.0);\n}\n",
			"main.glsl:5: No matching overload found for 'f(float)'" },
		{ VS "void main()\n{\n\tvec2 v = vec2(mat4(1.0));\n}\n",
			"main.glsl:4: No matching constructor found for 'vec2(mat4)'" },
		{ VS "struct S { float f; };\nvoid main()\n{\n\tS s;\n\ts.g = 1.0;\n}\n",
			"main.glsl:6: Use of undeclared member 'g'" },
		{ FS "in vec4 color;\nout vec4 frag;\nvoid main()\n{\n\tfrag = color;\n}\n",
			"main.glsl:6: Use of unlinked input variable 'color'" },
		// What passthrough hands on of an input nothing writes is reported at the passthrough.
		{ VS "void main() { gl_Position = vec4(1.0); }\n#pragma QOR stage(geometry)\nlayout(points) in;\n"
			"layout(points, max_vertices=1) out;\nin VS { vec4 c; } vs[];\nin float t[];\nvoid main()\n{\n\tpassthrough[0];\n\tEmitVertex();\n}\n"
			FS "in VS { vec4 c; } vs;\nout vec4 frag;\nvoid main() { frag = vs.c+vec4(t); }\n",
			"main.glsl:6: Input block 'VS' is not written by the vertex stage, which writes no block\n"
			"main.glsl:10: Use of unlinked input variable 't'" },
		{ VS "void main() { gl_Position = vec4(1.0); }\n#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\n"
			"in VS { vec4 c; } vs[];\nvoid main()\n{\n\tpassthrough;\n}\n"
			"#pragma QOR stage(tess_eval)\nlayout(triangles) in;\nvoid main() { gl_Position = vs[0].c; }\n",
			"main.glsl:5: Input block 'VS' is not written by the vertex stage, which writes no block" },
		// Blocks link by their names: one message at the declaration, whatever its uses.
		{ VS "out VS { vec4 c; } vs;\nout WS { vec4 w; };\nvoid main() { gl_Position = vec4(1.0); vs.c = vec4(2.0); w = vs.c; }\n"
			FS "in VT { vec4 c; } vt;\nout vec4 frag;\nvoid main()\n{\n\tfrag = vt.c;\n\tfrag += vt.c;\n\tfrag *= vt.c;\n}\n",
			"main.glsl:6: Input block 'VT' is not written by the vertex stage, which writes 'VS' and 'WS'" },
		{ FS "in VT { vec4 c; };\nout vec4 frag;\nvoid main() { frag = c; }\n",
			"main.glsl:2: Input block 'VT' is not written by a previous stage" },
		// A stage that reads a block under an instance name of its own hands on that name alone.
		{ VS "out VS { vec4 c; } vs;\nvoid main() { gl_Position = vec4(1.0); vs.c = vec4(2.0); }\n#pragma QOR stage(geometry)\n"
			"layout(points) in;\nlayout(points, max_vertices=1) out;\nin VS { vec4 c; } g[];\nvoid main()\n{\n\tpassthrough[0];\n\tEmitVertex();\n}\n"
			FS "out vec4 frag;\nvoid main() { frag = vs.c; }\n",
			"main.glsl:15: Use of undeclared variable 'vs'" },
		{ FS "out vec4 frag;\nvoid main()\n{\n\tfrag = gl_FragCoord;\n}\n", "" },
		{ VS "in vec4 pos;\nvoid main()\n{\n\tgl_Position = pos;\n}\n", "" },
		// A parameter's direction is no stage interface, in any stage.
		{ FS "out vec4 frag;\nfloat plus_one(in float v) { return v+1.0; }\nvoid main()\n{\n\tfrag = vec4(plus_one(1.0));\n}\n", "" },
		{ "#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nint plus_one(in int v) { return v+1; }\n"
			"void main()\n{\n\tint k = plus_one(2);\n}\n", "" },
		// Nor does a later stage reach one as a previous stage's variable.
		{ VS "void get(out float q) { q = 1.0; }\nfloat twice(in float t) { return t*2.0; }\n"
			"void main()\n{\n\tfloat a;\n\tget(a);\n\tgl_Position = vec4(twice(a));\n}\n"
			FS "out vec4 frag;\nvoid main()\n{\n\tfrag = vec4(q, t, 0.0, 1.0);\n}\n",
			"main.glsl:14: Use of undeclared variable 'q'\nmain.glsl:14: Use of undeclared variable 't'" },
		// Nor is it an interpolant.
		{ VS "out vec4 c;\nvoid main() { c = vec4(1.0); gl_Position = c; }\n" FS "out vec4 frag;\n"
			"vec4 f(in vec4 q) { return interpolateAtCentroid(q); }\nvoid main()\n{\n\tfrag = f(c)+interpolateAtCentroid(c);\n}\n",
			"main.glsl:6: Argument 1 of 'interpolateAtCentroid' is not a stage input" },
		// A stage is linked alone: a function that can run needs its body.
		{ VS "vec2 flip();\nvec2 flig() { return vec2(1.0); }\nvoid main()\n{\n\tgl_Position = vec4(flip(), 0.0, 1.0);\n}\n",
			"main.glsl:6: Call to function 'flip()' which has no definition\nmain.glsl:2: Declared here" },
		{ VS "float f(int i);\nfloat g() { return f(1); }\nvoid main() { gl_Position = vec4(g()); }\n",
			"main.glsl:3: Call to function 'f(int)' which has no definition\nmain.glsl:2: Declared here" },
		{ VS "float f(int i);\nfloat f(float x) { return x; }\nvoid main() { gl_Position = vec4(f(1.0)); }\n", "" },
		{ VS "float f();\nfloat unused() { return f(); }\nvoid main() { gl_Position = vec4(1.0); }\n", "" },
	});
}

// A parameter or local hides every function of its name from where it is declared.
TEST(ReferenceValidator, CallsOfHiddenFunctions)
{
#define X "int x(int a) { return a+1; }\n"
	// Hiding begins after the declaration, so int x = x(b) still calls the function. It ends with
	// the block: x(b) after the if passes, and so does b = x(b) in a for header whose body
	// declares x, because the header lies outside that body. A variable declared in the for header
	// does hide the function inside the loop body.
	check_rows({
		{ VS X "int f(int x)\n{\n\treturn x(x)*2;\n}\n" MAIN,
			"main.glsl:5: Call to function 'x' which a variable hides\nmain.glsl:3: Variable declared here" },
		{ VS X "int f(int b)\n{\n\tint x = b;\n\tif(b>0)\n\t\treturn x(b);\n\treturn x;\n}\n" MAIN,
			"main.glsl:7: Call to function 'x' which a variable hides\nmain.glsl:5: Variable declared here" },
		{ VS X "int f(int b)\n{\n\tfor(int x = 0; x<2; ++x)\n\t\tb += x(b);\n\treturn b;\n}\n" MAIN,
			"main.glsl:6: Call to function 'x' which a variable hides\nmain.glsl:5: Variable declared here" },
		{ VS "struct P { int a; };\n" X "int f(P x)\n{\n\treturn x(x.a);\n}\n" MAIN,
			"main.glsl:6: Call to function 'x' which a variable hides\nmain.glsl:4: Variable declared here" },
		// Also with arguments that match no overload, and a built-in function.
		{ VS X "int f(vec2 x)\n{\n\treturn x(x);\n}\n" MAIN,
			"main.glsl:5: Call to function 'x' which a variable hides\nmain.glsl:3: Variable declared here" },
		{ VS "float f(vec3 min)\n{\n\treturn min(min, 1.0).x;\n}\n" MAIN,
			"main.glsl:4: Call to function 'min' which a variable hides\nmain.glsl:2: Variable declared here" },
		// A variable hides a struct's constructor too.
		{ VS "struct P { int a; };\nint f(int P)\n{\n\treturn P(P).a;\n}\n" MAIN,
			"main.glsl:5: Call to constructor 'P' which a variable hides\nmain.glsl:3: Variable declared here" },
		{ VS "struct P { int a; };\nint f(int b)\n{\n\tfloat P = 1.0;\n\treturn P(b).a+int(P);\n}\n" MAIN,
			"main.glsl:6: Call to constructor 'P' which a variable hides\nmain.glsl:5: Variable declared here" },
		// A basic type's constructor is no function; a local hides nothing before its own scope.
		{ VS X "int f(int x)\n{\n\treturn int(x)+x;\n}\n" MAIN, "" },
		{ VS "struct P { int a; };\nint f(int b)\n{\n\tP q = P(b);\n\tint P = q.a;\n\treturn P;\n}\n" MAIN, "" },
		{ VS X "int f(int b)\n{\n\tint r = x(b);\n\tint x = r;\n\treturn x*2;\n}\n" MAIN, "" },
		{ VS X "int f(int b)\n{\n\tint x = x(b);\n\treturn x;\n}\n" MAIN, "" },
		{ VS X "int f(int b)\n{\n\tif(b>0)\n\t{\n\t\tint x = 1;\n\t\tb += x;\n\t}\n\treturn x(b);\n}\n" MAIN, "" },
		{ VS X "int f(int b)\n{\n\tfor(int i = 0; i<2; b = x(b))\n\t{\n\t\tint x = i;\n\t\tb += x;\n\t\ti++;\n\t}\n\treturn b;\n}\n" MAIN, "" },
		// Every stage sees the shared section; its fault is reported once.
		{ X "int f(int x)\n{\n\treturn x(x)*2;\n}\n" VS "void main() { gl_Position = vec4(float(f(1))); }\n"
			FS "out vec4 c;\nvoid main() { c = vec4(float(f(2))); }\n",
			"main.glsl:4: Call to function 'x' which a variable hides\nmain.glsl:2: Variable declared here" },
	});
#undef X
}

// Only a fragment has anything to discard; a helper is refused in each stage that can run it.
TEST(ReferenceValidator, DiscardOutsideAFragmentStage)
{
#define H "uniform float u;\nvoid h()\n{\n\tif(u>0.5)\n\t\tdiscard;\n}\n"
// Brings both layout lines, since a geometry stage without them would draw the missing qualifier
// messages and the report would no longer be about discard alone.
#define GS "#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
	// The stages that reach the discard decide the report. Called from the vertex and fragment
	// stages, h() is reported for the vertex stage; called from vertex and geometry, the same line
	// is reported twice with different stage names; called from the fragment stage alone, it
	// passes although the vertex stage sees the function too.
	check_rows({
		{ VS "uniform float u;\nvoid main()\n{\n\tif(u>0.5)\n\t\tdiscard;\n\tgl_Position = vec4(u);\n}\n",
			"main.glsl:6: Discard not allowed in the vertex stage" },
		{ "#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nbuffer B { int n; };\nvoid main()\n{\n\tif(n>1)\n\t\tdiscard;\n\tn = 2;\n}\n",
			"main.glsl:7: Discard not allowed in the compute stage" },
		{ H VS "void main()\n{\n\th();\n\tgl_Position = vec4(u);\n}\n" FS "out vec4 c;\nvoid main()\n{\n\th();\n\tc = vec4(u);\n}\n",
			"main.glsl:5: Discard not allowed in the vertex stage" },
		{ H VS "void main()\n{\n\th();\n}\n" GS "void main()\n{\n\th();\n\tEmitVertex();\n}\n",
			"main.glsl:5: Discard not allowed in the vertex stage\nmain.glsl:5: Discard not allowed in the geometry stage" },
		// A function that never runs discards nothing.
		{ H VS MAIN FS "out vec4 c;\nvoid main()\n{\n\th();\n\tc = vec4(u);\n}\n", "" },
	});
#undef GS
#undef H
}

// The program would bind these by names that belong to the built-ins.
TEST(DeclarationValidator, BoundNamesWithTheBuiltinPrefix)
{
	static const Row rows[] =
	{
		{ VS "uniform float gl_scale;\nvoid main() { gl_Position = vec4(gl_scale); }\n",
			"main.glsl:2: Identifier 'gl_scale' is reserved" },
		{ VS "uniform gl_Params\n{\n\tfloat gl_gain;\n\tfloat bias;\n};\nvoid main() { gl_Position = vec4(gl_gain+bias); }\n",
			"main.glsl:2: Identifier 'gl_Params' is reserved\nmain.glsl:4: Identifier 'gl_gain' is reserved" },
		{ VS "layout(std430) buffer Data { float v; } gl_data;\nout vec4 gl_color;\n"
			"void main() { gl_color = vec4(gl_data.v); gl_Position = gl_color; }\n",
			"main.glsl:2: Identifier 'gl_data' is reserved\nmain.glsl:3: Identifier 'gl_color' is reserved" },
		{ FS "in vec4 gl_tint;\nout vec4 frag;\nvoid main() { frag = gl_tint; }\n",
			"main.glsl:2: Identifier 'gl_tint' is reserved" },
		// Members of a struct in an interface, at any depth, each reported once.
		{ VS "struct Light\n{\n\tvec4 gl_color;\n\tfloat gain;\n};\nuniform Light key;\nuniform Light fill[2];\n"
			"void main() { gl_Position = key.gl_color+fill[1].gl_color; }\n",
			"main.glsl:4: Identifier 'gl_color' is reserved" },
		{ VS "struct Inner { float gl_w; };\nstruct Outer { Inner parts[2]; };\n"
			"layout(std140) uniform Params { Outer o; };\nvoid main() { gl_Position = vec4(o.parts[0].gl_w); }\n",
			"main.glsl:2: Identifier 'gl_w' is reserved" },
		// Redeclared built-ins, and names the program never sees, are no bound names.
		{ VS "out gl_PerVertex { vec4 gl_Position; };\nout float gl_ClipDistance[2];\n"
			"struct S { int gl_m; };\nint gl_count;\nint gl_f(int gl_p) { int gl_q = gl_p; return gl_q; }\n"
			"void main() { S s; s.gl_m = gl_f(1); gl_count = s.gl_m; gl_Position = vec4(float(gl_count)); }\n", "" },
	};
	// Every row must give the same report in all three modes, so a check that is skipped for one
	// kind of output fails here. The mode is streamed in front of the source because the source
	// alone would not tell which run failed.
	for(const Row& row: rows)
		for(Compiler::Mode mode: { Compiler::MODULE, Compiler::PROGRAM, Compiler::SPIRV })
			EXPECT_EQ(row.report, compile_report(row.source, OPENGL, mode)) << "mode " << mode << "\n" << row.source;
}

// Array sizes with a fixed value are compared by that value. K(4) makes KS.p 4, which differs from
// 3, while 6/2 and max(2, 3) both equal 3. The messages still print the size as an expression, so
// int[8/2] appears and not int[4].
TEST(ExpressionValidator, TypesLvaluesAndConstants)
{
	// A size that depends on a specialization constant is compared by its expression. With n
	// defaulting to 3, int[n] matches neither int[3], nor int[k] whose k is also 3, nor int[n+0],
	// but it matches another int[n]. One expression may draw two messages: a[i++] is refused for
	// the ++ and again for reading i.
	check_rows({
		{ VS "uniform float u;\nconst float c = u;\n" MAIN,
			"main.glsl:3: Reference to non-constant variable 'u' in a constant expression" },
		// A matrix read from a larger one goes through a temporary, which no message names.
		{ VS "uniform mat3 u;\nconst mat2 c = mat2(u);\nmat2 g = mat2(mat3(1.0));\n" MAIN,
			"main.glsl:3: Reference to non-constant variable 'u' in a constant expression\n"
			"main.glsl:4: Initializer not allowed on non-constant global variable" },
		{ VS "layout(constant_id=1) const int a = 1;\nlayout(constant_id=2) const int b = a;\nconst int c = a;\n" MAIN,
			"main.glsl:3: Reference to specialization constant 'a' in a fixed constant expression" },
		{ VS "layout(constant_id=1) const int n = 2;\nstruct S { float f[n]; };\nout float o[n];\n"
			"void main()\n{\n\tfloat l[n];\n}\n",
			"main.glsl:3: Reference to specialization constant 'n' in a fixed constant expression\n"
			"main.glsl:4: Reference to specialization constant 'n' in a fixed constant expression" },
		{ VS "void main()\n{\n\tvec2 v;\n\tfloat f = v.xz.x;\n}\n",
			"main.glsl:5: Access to component 'z' which is not present in 'vec2'" },
		{ VS "void main()\n{\n\tvec4 v;\n\tvec2 w = v.xg;\n}\n",
			"main.glsl:5: Flavour of swizzle component 'g' is inconsistent with 'x'" },
		{ VS "void main()\n{\n\tfloat f;\n\tfloat g = f.x;\n}\n", "" },
		{ VS "void main()\n{\n\t3++;\n}\n",
			"main.glsl:4: Operand of '++' is not an lvalue" },
		// The result of an operator or an assignment is a value, not the operand's storage.
		{ VS "void main()\n{\n\tint i;\n\t++(++i);\n\t(i += 1)--;\n\t-i = 1;\n\t(i = 2) = 3;\n}\n",
			"main.glsl:5: Operand of '++' is not an lvalue\n"
			"main.glsl:6: Operand of '--' is not an lvalue\n"
			"main.glsl:7: Target of assignment is not an lvalue\n"
			"main.glsl:8: Target of assignment is not an lvalue" },
		{ VS "void main()\n{\n\tint i;\n\tfloat a[i++];\n}\n",
			"main.glsl:5: Use of '++' in a constant expression\n"
			"main.glsl:5: Reference to non-constant variable 'i' in a constant expression" },
		{ VS "void main()\n{\n\tvec4 v;\n\tbool b = !v;\n}\n",
			"main.glsl:5: No matching operator '!' found for 'vec4'" },
		{ VS "void main()\n{\n\tvec4 v;\n\tmat3 m;\n\tvec4 w = v*m;\n}\n",
			"main.glsl:6: No matching operator '*' found for 'vec4' and 'mat3'" },
		{ VS "void main()\n{\n\tvec4 v;\n\tfloat f = v[1.5];\n}\n",
			"main.glsl:5: Can't index element of 'vec4' with 'float'" },
		{ VS "void main()\n{\n\tvec4 v;\n\tv = 1.0;\n}\n",
			"main.glsl:5: Assignment to variable of type 'vec4' from expression of incompatible type 'float'" },
		{ VS "void main()\n{\n\tvec4 v;\n\tmat3 m;\n\tv *= m;\n}\n",
			"main.glsl:6: No matching operator '*' found for 'vec4' and 'mat3'" },
		{ VS "void main()\n{\n\tfloat u;\n\t(u+1.0) = 1.0;\n}\n",
			"main.glsl:5: Target of assignment is not an lvalue" },
		{ VS "void main()\n{\n\tint i;\n\tfloat a[i = 2];\n}\n",
			"main.glsl:5: Assignment in constant expression\n"
			"main.glsl:5: Reference to non-constant variable 'i' in a constant expression" },
		// A size is written as a literal unless specialisation decides it.
		{ VS "const mat2 S = mat2(0.0);\nvoid main()\n{\n\tfloat a[1/0];\n\tfloat b[int(inverse(S)[0][0])];\n"
			"\tfloat c[0];\n\tfloat d[2-3];\n}\n",
			"main.glsl:5: Array size of 'a' has no value that can be computed\n"
			"main.glsl:6: Array size of 'b' has no value that can be computed\n"
			"main.glsl:7: Array size of 'c' is not positive\n"
			"main.glsl:8: Array size of 'd' is not positive" },
		{ VS "layout(constant_id=1) const int n = 2;\nconst int m = n*2;\nvoid main()\n{\n\tfloat l[m];\n}\n", "" },
		// Specialisation may size an array otherwise than a fixed one, or one of another constant.
		{ VS "layout(constant_id=1) const int n = 3;\nlayout(constant_id=2) const int k = 3;\nint g[n];\nstruct S { int a[3]; };\n"
			"void main()\n{\n\tint l[3];\n\tl = g;\n\tint m[3] = g;\n\tS s = S(g);\n\tint t[k];\n\tt = g;\n"
			"\tint u = (true ? g : l)[0];\n\tint v[n+0];\n\tv = g;\n}\n",
			"main.glsl:9: Assignment to variable of type 'int[3]' from expression of incompatible type 'int[n]'\n"
			"main.glsl:10: Initializing a variable of type 'int[3]' with an expression of incompatible type 'int[n]'\n"
			"main.glsl:11: No matching constructor found for 'S(int[n])'\n"
			"main.glsl:13: Assignment to variable of type 'int[k]' from expression of incompatible type 'int[n]'\n"
			"main.glsl:14: Ternary operator has incompatible types 'int[n]' and 'int[3]'\n"
			"main.glsl:16: Assignment to variable of type 'int[n+0]' from expression of incompatible type 'int[n]'" },
		// The same constant gives one size, and fixed sizes are taken as before.
		{ VS "layout(constant_id=1) const int n = 3;\nconst int three = 3;\nint g[n];\nstruct S { int a[3]; };\n"
			"void main()\n{\n\tint a[n];\n\ta = g;\n\tint b[n] = true ? g : a;\n\tint c[three];\n\tint d[2+1] = c;\n"
			"\tc = d;\n\tS s = S(d);\n}\n", "" },
		// Fixed sizes that differ.
		{ VS "const int two = 2;\nstruct S { int a[3]; };\nvoid main()\n{\n\tint d[two];\n\tint e[3];\n\td = e;\n"
			"\tint f[2*2] = e;\n\tS s = S(d);\n}\n",
			"main.glsl:8: Assignment to variable of type 'int[two]' from expression of incompatible type 'int[3]'\n"
			"main.glsl:9: Initializing a variable of type 'int[2*2]' with an expression of incompatible type 'int[3]'\n"
			"main.glsl:10: No matching constructor found for 'S(int[two])'" },
		// Sizes of any constant expression are compared by their values.
		{ VS "struct K { int p; };\nconst K KS = K(4);\nconst ivec2 KV = ivec2(4, 1);\nstruct S { int m[3]; };\n"
			"void main()\n{\n\tint b[3];\n\tint a[KS.p];\n\ta = b;\n\tint c[KV.x] = b;\n\tint d[8/2] = b;\n"
			"\tint e[max(3, 4)] = b;\n\tint f[int(4u)] = b;\n\tint g[1<<2] = b;\n\tint h[3>2 ? 4 : 5] = b;\n"
			"\tint u = (true ? a : b)[0];\n\tS s = S(c);\n}\n",
			"main.glsl:10: Assignment to variable of type 'int[KS.p]' from expression of incompatible type 'int[3]'\n"
			"main.glsl:11: Initializing a variable of type 'int[KV.x]' with an expression of incompatible type 'int[3]'\n"
			"main.glsl:12: Initializing a variable of type 'int[8/2]' with an expression of incompatible type 'int[3]'\n"
			"main.glsl:13: Initializing a variable of type 'int[max(3, 4)]' with an expression of incompatible type 'int[3]'\n"
			"main.glsl:14: Initializing a variable of type 'int[int(4u)]' with an expression of incompatible type 'int[3]'\n"
			"main.glsl:15: Initializing a variable of type 'int[1<<2]' with an expression of incompatible type 'int[3]'\n"
			"main.glsl:16: Initializing a variable of type 'int[3>2?4:5]' with an expression of incompatible type 'int[3]'\n"
			"main.glsl:17: Ternary operator has incompatible types 'int[KS.p]' and 'int[3]'\n"
			"main.glsl:18: No matching constructor found for 'S(int[KV.x])'" },
		// And equal values are one size, however they are written.
		{ VS "struct K { int p; };\nconst K KS = K(3);\nconst ivec2 KV = ivec2(3, 1);\nstruct S { int m[3]; };\n"
			"void main()\n{\n\tint b[3];\n\tint a[KS.p];\n\ta = b;\n\tint c[KV.x] = b;\n\tint d[6/2] = a;\n"
			"\tint e[max(2, 3)] = c;\n\tint f[int(3u)] = d;\n\tint g[3>2 ? 3 : 5] = e;\n"
			"\tint u = (true ? a : b)[0];\n\tS s = S(f);\n}\n", "" },
		{ VS "void main()\n{\n\tfloat f = 1 ? 1.0 : 2.0;\n}\n",
			"main.glsl:4: Ternary operator condition is not a boolean" },
		{ VS "void main()\n{\n\tvec4 v = true ? vec4(1.0) : vec3(1.0);\n}\n",
			"main.glsl:4: Ternary operator has incompatible types 'vec4' and 'vec3'" },
		{ VS "void main()\n{\n\tif(1) { }\n}\n",
			"main.glsl:4: Condition is not a boolean" },
		{ VS "void main()\n{\n\tfor(int i=0; i; ++i) { }\n\tfor(;;) { break; }\n}\n",
			"main.glsl:4: Loop condition is not a boolean" },
		{ VS "float f()\n{\n\treturn;\n}\n" MAIN,
			"main.glsl:4: Return statement without an expression in a function not returning 'void'" },
		{ VS "float f()\n{\n\treturn vec2(1.0);\n}\n" MAIN,
			"main.glsl:4: Return expression type 'vec2' is incompatible with declared return type 'float'" },
		{ VS "void main()\n{\n\tvec4 v = vec3(1.0);\n}\n",
			"main.glsl:4: Initializing a variable of type 'vec4' with an expression of incompatible type 'vec3'" },
	});
}

// An output declared with its value is a global and an assignment the compiler writes: both are the user's line.
TEST(ExpressionValidator, OutputsDeclaredWithTheirValue)
{
	// files is declared before the collection it is added to and so is destroyed after it. The
	// rows import the objects by their names without the ending.
	DataFile::BuiltinSource files;
	files.add_object("shared.glsl", VS "in vec4 vertex;\nvoid main()\n{\n\tgl_Position = vertex;\n\tout vec2 pos = vertex.xyz;\n}\n");
	// Takes two components, which fit, so the row importing this module can place its mismatch in
	// its own fragment stage.
	files.add_object("vertex.glsl", VS "in vec4 vertex;\nvoid main()\n{\n\tgl_Position = vertex;\n\tout vec2 pos = vertex.xy;\n}\n");
	DataFile::Collection collection;
	collection.add_source(files);

	static const Row rows[] =
	{
		{ "import shared;\n" FS "out vec4 c;\nvoid main() { c = vec4(pos, 0.0, 1.0); }\n",
			"shared.glsl:6: Assignment to variable of type 'vec2' from expression of incompatible type 'vec3'" },
		{ "import vertex;\n" FS "out vec4 c;\nvoid main()\n{\n\tc = vec4(pos, 0.0, 1.0);\n\tout vec3 extra = vec4(1.0);\n}\n",
			"main.glsl:7: Assignment to variable of type 'vec3' from expression of incompatible type 'vec4'" },
	};
	// Passing the collection sends compile_report through load_source, which the imports depend
	// on. The compiler is new for each run while the collection is shared by all of them.
	for(const Row& row: rows)
		for(Compiler::Mode mode: { Compiler::MODULE, Compiler::PROGRAM, Compiler::SPIRV })
			EXPECT_EQ(row.report, compile_report(row.source, OPENGL, mode, &collection)) << "mode " << mode << "\n" << row.source;
}

// Read-only storage is refused at the source, so neither output gets to write it.
TEST(ExpressionValidator, WritesToReadOnlyStorage)
{
	// A target is followed back to the variable at its root, and the message names that variable:
	// t.v.x is refused as uniform 't', w[1].zw as uniform 'w' and ++c.x as constant 'c'. Passing
	// an argument to an out or inout parameter counts as a write, so set(u) is refused. An
	// argument with no storage, such as a+1.0, gets the lvalue message.
	static const Row rows[] =
	{
		{ VS "void main()\n{\n\tconst int i = 5;\n\ti = 7;\n}\n",
			"main.glsl:5: Assignment to constant 'i'" },
		{ VS "const vec2 c = vec2(1.0, 2.0);\nvoid main()\n{\n\tc[1] += 2.0;\n\t++c.x;\n}\n",
			"main.glsl:5: Assignment to constant 'c'\n"
			"main.glsl:6: Use of '++' on constant 'c'" },
		{ VS "layout(constant_id=1) const int n = 2;\nvoid main()\n{\n\tn--;\n}\n",
			"main.glsl:5: Use of '--' on specialization constant 'n'" },
		{ VS "uniform vec4 u;\nvoid main()\n{\n\tu = vec4(1.0);\n\tu.y = 2.0;\n}\n",
			"main.glsl:5: Assignment to uniform 'u'\n"
			"main.glsl:6: Assignment to uniform 'u'" },
		{ VS "uniform T { vec4 v; } t;\nuniform A { vec4 w[2]; };\nvoid main()\n{\n\tt.v.x = 1.0;\n\tw[1].zw = vec2(0.0);\n}\n",
			"main.glsl:6: Assignment to uniform 't'\n"
			"main.glsl:7: Assignment to uniform 'w'" },
		{ VS "in vec4 pos;\nvoid main()\n{\n\tpos.x++;\n\tgl_Position = pos;\n}\n",
			"main.glsl:5: Use of '++' on input 'pos'" },
		{ FS "out vec4 frag;\nvoid main()\n{\n\tgl_FragCoord.x = 1.0;\n\tfrag = gl_FragCoord;\n}\n",
			"main.glsl:5: Assignment to input 'gl_FragCoord'" },
		{ VS "uniform float u;\nconst vec2 k = vec2(1.0, 2.0);\n"
			"void set(out float x) { x = 3.0; }\nvoid add(inout float x) { x += 1.0; }\n"
			"void main()\n{\n\tset(u);\n\tadd(k.y);\n}\n",
			"main.glsl:8: Passing uniform 'u' to out parameter of 'set'\n"
			"main.glsl:9: Passing constant 'k' to inout parameter of 'add'" },
		{ VS "void set(out float x) { x = 3.0; }\nvoid main()\n{\n\tfloat a;\n\tset(a+1.0);\n}\n",
			"main.glsl:6: Argument 1 of 'set' for an out parameter is not an lvalue" },
		// What may be written: a copy of a uniform, an in parameter, an output, a buffer member.
		{ VS "uniform vec4 u;\nlayout(std430) buffer B { float b[4]; };\nout vec4 o;\n"
			"void set(out float x) { x = 3.0; }\nfloat twice(float x) { x *= 2.0; return x; }\n"
			"void main()\n{\n\tvec4 c = u;\n\tc.x = twice(c.y);\n\tset(b[1]);\n\to = c;\n\tset(o.z);\n\tb[0]++;\n}\n",
			"" },
	};
	// The accepted row runs in all modes as well, so a mode that refused a permitted write would
	// show up just like one that let a forbidden write through.
	for(const Row& row: rows)
		for(Compiler::Mode mode: { Compiler::MODULE, Compiler::PROGRAM, Compiler::SPIRV })
			EXPECT_EQ(row.report, compile_report(row.source, OPENGL, mode)) << "mode " << mode << "\n" << row.source;
}

// A version line asks the target for that version: one it lacks is refused where the line is.
TEST(Compiler, VersionsTheTargetHas)
{
	// The number is judged against the target, so 310 passes for OPENGL_ES and is refused for
	// OPENGL. The word es is accepted after 300 but is a parse error after 330. Versions below 130
	// are refused together with the import of qor_interface: 120 passes without the import, and
	// 130 passes with it.
	check_rows({
		{ "#version 330\n" VS MAIN, "" },
		{ "#version 310\n" VS MAIN, "", OPENGL_ES },
		{ "#version 310\n" VS MAIN, "main.glsl:1: Unsupported GLSL version 310 for a target of GLSL 460" },
		{ "#version 300 es\n" VS MAIN, "", OPENGL_ES },
		{ "#version 330 es\n" VS MAIN, "main.glsl:1: Parse error at 'es': expected end of line" },
		// The engine reads the module's text back, and the built-in modules' inputs need in and out.
		{ "#version 110\nimport qor_interface;\n" VS "void main() { gl_Position = vertex; }\n" FS
			"out vec4 c;\nvoid main() { c = vec4(1.0); }\n",
			"main.glsl:1: GLSL version 110 is too old for the built-in modules, which need GLSL 130" },
		{ "#version 120\n" VS "in vec4 v;\nvoid main() { gl_Position = v; }\n", "" },
		{ "#version 130\nimport qor_interface;\n" VS "void main() { gl_Position = vertex; }\n", "" },
		{ VS "\n#version 150\n" MAIN, "main.glsl:3: Unsupported GLSL version 150 for a target of GLSL 320 es", OPENGL_ES },
		{ "#version 6553930\n" VS MAIN, "main.glsl:1: Unknown GLSL version 6553930" },
		{ VS "#version 99999\n" MAIN, "main.glsl:2: Unknown GLSL version 99999" },
	});

	Compiler compiler(Features::from_api_version(OPENGL, Version(3, 3)));
	compiler.set_source("#version 150\n" VS "#version 450\n" MAIN, "main.glsl");
	try
	{
		compiler.compile(Compiler::PROGRAM);
		// Without this the test would pass silently if the version were accepted, because the only
		// other check stands in the catch block.
		ADD_FAILURE() << "compiled";
	}
	catch(const invalid_shader_source& e)
	{
		// Both sides are char pointers. EXPECT_STREQ compares the characters, where EXPECT_EQ
		// would compare the addresses.
		EXPECT_STREQ("main.glsl:3: Unsupported GLSL version 450 for a target of GLSL 330", e.what());
	}
}

/** The report of a PROGRAM compile for a target, and the vertex stage's GLSL when it compiles. */
std::string compile_for(const Features& features, const std::string& text, std::string* glsl = nullptr)
{
	// The caller chooses the Features, which compile_report does not allow, so this helper can
	// stand for an older device or for one with an extension taken away.
	Compiler compiler(features);
	try
	{
		compiler.set_source(text, "main.glsl");
		compiler.compile(Compiler::PROGRAM);
		// Runs after a compile that threw nothing, so on a refusal the caller's string keeps what
		// it held before. A null pointer means that the caller wants the report alone. A caller
		// that passes a string needs a vertex stage in its text.
		if(glsl)
			*glsl = compiler.get_stage_glsl(Stage::VERTEX);
		return std::string();
	}
	catch(const invalid_shader_source& e)
	{
		return e.what();
	}
}

// A desktop driver with ES compatibility takes ES sources; the output is desktop GLSL.
TEST(Compiler, EsVersionsOnADesktopTarget)
{
	// The API version decides which ES versions are taken: 4.5 accepts 100 and 300 but refuses
	// 310, 4.1 accepts 100 but refuses 300, and 3.3 refuses 100. A refusal names the desktop GLSL
	// of the target, such as 410 for 4.1. The row with 300 and no es is accepted on 4.3 all the
	// same.
	const struct
	{
		const char* version;
		Version api;
		const char* report;
	} rows[] =
	{
		{ "#version 100\n", Version(4, 5), "" },
		{ "#version 300 es\n", Version(4, 5), "" },
		{ "#version 300\n", Version(4, 3), "" },
		{ "#version 100\n", Version(4, 1), "" },
		{ "#version 300 es\n", Version(4, 1), "main.glsl:1: Unsupported GLSL version 300 for a target of GLSL 410" },
		{ "#version 100\n", Version(3, 3), "main.glsl:1: Unsupported GLSL version 100 for a target of GLSL 330" },
		{ "#version 310 es\n", Version(4, 5), "main.glsl:1: Unsupported GLSL version 310 for a target of GLSL 450" },
	};
	const std::string body = VS "in vec4 pos;\nout vec4 color;\nvoid main()\n{\n\tcolor = pos;\n\tgl_Position = pos;\n}\n"
		FS "in vec4 color;\nout vec4 frag;\nvoid main()\n{\n\tfrag = color;\n}\n";
	for(const auto& row: rows)
	{
		// Made anew for each row, so GLSL from an earlier row cannot be taken for the output of
		// this one.
		std::string glsl;
		Features features = Features::from_api_version(OPENGL, row.api);
		EXPECT_EQ(row.report, compile_for(features, row.version+body, &glsl)) << row.version << row.api.major << row.api.minor;
		// A refused row leaves glsl empty, so the checks below would have nothing to read.
		if(*row.report)
			continue;
		// ASSERT stops the test here because the number is read at index 9, the length of this
		// prefix with its blank. Without the prefix std::stoi could throw or pick up some other
		// number.
		ASSERT_EQ(0U, glsl.find("#version ")) << glsl;
		// std::stoi stops at the first character that is no digit, so whatever follows the number
		// on the line is ignored. A 450 is then split by 100 into Version(4, 50).
		int number = std::stoi(glsl.substr(9));
		EXPECT_FALSE(Features::is_es_version(Version(number/100, number%100))) << glsl;
		// A desktop version number is not enough: the emitted vertex shader must also compile as
		// written, which a status of 0 shows.
		EXPECT_EQ(0, run_glslang({ { ".vert", glsl } }).status) << glsl;
	}

	// Without the extension an older device refuses them.
	Features plain = Features::from_api_version(OPENGL, Version(4, 5));
	// Only the flag changes, so the message still names GLSL 450. The first row above accepts the
	// same text on the same API version with the flag left as from_api_version gives it.
	plain.arb_es2_compatibility = false;
	EXPECT_EQ("main.glsl:1: Unsupported GLSL version 100 for a target of GLSL 450", compile_for(plain, "#version 100\n"+body));
}

// The version line is reported where it stands, once for all the stages it covers.
TEST(Compiler, VersionReportedOnceAtItsLine)
{
	// Both stages stand under the one version line. A report made for each stage would hold the
	// message twice and fail the exact comparison.
	const std::string text = "#version 460\n// two stages\n" VS "out vec2 pos;\nvoid main()\n{\n\tpos = vec2(1.0);\n"
		"\tgl_Position = vec4(1.0);\n}\n" FS "out vec4 frag;\nvoid main()\n{\n\tfrag = vec4(pos, 0.0, 1.0);\n}\n";
	const char* expected = "main.glsl:1: Unsupported GLSL version 460 for a target of GLSL 450";
	// A 4.5 device ends at GLSL 450, so it refuses the 460 that the newest target accepts; the
	// module step below depends on that difference.
	Features gl45 = Features::from_api_version(OPENGL, Version(4, 5));
	EXPECT_EQ(expected, compile_for(gl45, text));

	// The engine compiles the module for the newest target, then the combined text for the device.
	Compiler module(Features::latest(OPENGL));
	// No try surrounds this step. If the newest target refused the text, the exception would end
	// the test, so the combined text below always comes from a successful compile.
	module.set_source(text, "main.glsl");
	module.compile(Compiler::MODULE);
	// The combined text is compiled again for the older device, under the name main.glsl once
	// more, and must draw the very message the source drew: the same position, and once for both
	// stages.
	EXPECT_EQ(expected, compile_for(gl45, module.get_combined_glsl()));
}

// Unreachable code is a warning. In the first row it stands alone and the report is empty; in the
// second an undeclared variable fails the compile, and the warning then appears in the report
// ahead of the error.
TEST(FlowControlValidator, ReachabilityAndReturns)
{
	check_rows({
		// A warning alone does not fail.
		{ VS "float f()\n{\n\treturn 1.0;\n\tfloat x;\n\tfloat y;\n}\n" MAIN, "" },
		{ VS "float f()\n{\n\treturn 1.0;\n\tfloat x;\n}\nvoid main()\n{\n\tx = 1.0;\n}\n",
			"main.glsl:5: Unreachable code detected\nmain.glsl:9: Use of undeclared variable 'x'" },
		{ VS "float f(bool b)\n{\n\tif(b)\n\t\treturn 1.0;\n\telse\n\t\treturn 2.0;\n}\n" MAIN, "" },
		{ VS "float f(bool b)\n{\n\tif(b)\n\t\treturn 1.0;\n}\n" MAIN,
			"main.glsl:2: Missing return statement at the end of a function not returning 'void'" },
		{ VS "float f(bool b)\n{\n\twhile(b)\n\t\treturn 1.0;\n}\n" MAIN,
			"main.glsl:2: Missing return statement at the end of a function not returning 'void'" },
		{ VS "float f();\n" MAIN, "" },
	});
}

// Inputs and outputs are counted apart. The mat4 at location 0 takes 0 to 3, so the output at 2
// overlaps it, while the input at 2 in the same stage draws no message.
TEST(StageInterfaceValidator, LinksAndOverlaps)
{
	check_rows({
		{ VS "layout(location=0) out mat4 m;\nlayout(location=2) out vec4 v;\nlayout(location=2) in vec4 p;\n" MAIN,
			"main.glsl:3: Overlapping location 2 for 'out v'\nmain.glsl:2: Previously used here for 'out m'" },
		{ VS "layout(location=1) out vec4 a;\n" MAIN FS "layout(location=2) in vec4 a;\nout vec4 c;\n"
			"void main()\n{\n\tc = a;\n}\n",
			"main.glsl:5: Mismatched location 2 for 'in a'\nmain.glsl:2: Linked to 'out a' with location 1" },
		{ VS "out vec4 a;\n" MAIN FS "in vec3 a;\nout vec4 c;\nvoid main()\n{\n\tc = vec4(a, 1.0);\n}\n",
			"main.glsl:5: Mismatched type 'vec3' for 'in a'\nmain.glsl:2: Linked to 'out a' with type 'vec4'" },
		{ VS "out vec4 a;\n" MAIN FS "flat in vec4 a;\nout vec4 c;\nvoid main()\n{\n\tc = a;\n}\n",
			"main.glsl:5: Mismatched interpolation qualifier 'flat' for 'in a'\nmain.glsl:2: Linked to 'out a' qualified as ''" },
		// Integers are flat whether one side says so, both or neither, and in a block.
		{ VS "out int k;\nflat out ivec2 q;\nout uvec2 u;\nout VB { int i; uvec2 w; } vb;\n" MAIN
			FS "in int k;\nin ivec2 q;\nflat in uvec2 u;\nin VB { flat int i; uvec2 w; } vb;\nout vec4 c;\n"
			"void main()\n{\n\tc = vec4(float(k+q.x+vb.i), vec2(u+vb.w), 1.0);\n}\n", "" },
		// An integer fragment input that is not flat is refused once, at its line.
		{ VS "smooth out int k;\n" MAIN FS "smooth in int k;\nout vec4 c;\nvoid main()\n{\n\tc = vec4(float(k));\n}\n",
			"main.glsl:5: Interpolation qualifier 'smooth' not allowed on fragment input holding an integer" },
		{ VS "out int k;\n" MAIN FS "noperspective in int k;\nout vec4 c;\nvoid main()\n{\n\tc = vec4(float(k));\n}\n",
			"main.glsl:5: Interpolation qualifier 'noperspective' not allowed on fragment input holding an integer" },
		// The messages name what the user wrote, not the flat an integer takes.
		{ VS "noperspective out int k;\n" MAIN FS "in int k;\nout vec4 c;\nvoid main()\n{\n\tc = vec4(float(k));\n}\n",
			"main.glsl:5: Mismatched interpolation qualifier '' for 'in k'\nmain.glsl:2: Linked to 'out k' qualified as 'noperspective'" },
		{ VS "out int k;\n" MAIN "#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
			"smooth in int k[];\n" MAIN,
			"main.glsl:7: Mismatched interpolation qualifier 'smooth' for 'in k'\nmain.glsl:2: Linked to 'out k' qualified as ''" },
		{ VS "flat out int k;\n" MAIN "#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
			"smooth in int k[];\n" MAIN,
			"main.glsl:7: Mismatched interpolation qualifier 'smooth' for 'in k'\nmain.glsl:2: Linked to 'out k' qualified as 'flat'" },
		// Generated integer inputs are flat whatever the output says.
		{ VS "out ivec2 k;\nvoid main()\n{\n\tk = ivec2(1);\n}\n" FS "out vec4 c;\nvoid main()\n{\n\tc = vec4(float(k[0]));\n}\n", "" },
		{ VS "out vec4 a;\n" MAIN FS "centroid in vec4 a;\nout vec4 c;\nvoid main()\n{\n\tc = a;\n}\n",
			"main.glsl:5: Mismatched sampling qualifier 'centroid' for 'in a'\nmain.glsl:2: Linked to 'out a' qualified as ''" },
		{ VS "out vec4 a;\n" MAIN "#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
			"in vec4 a[];\n" MAIN, "" },
		{ VS "out vec4 a;\n" MAIN "#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\n"
			"in float a[];\n" MAIN,
			"main.glsl:7: Mismatched type 'float' for 'in a'\nmain.glsl:2: Linked to 'out a' with type 'vec4'" },
		// Behind a passthrough, at the output it copies, under the user's names.
		{ VS "out vec4 a;\nout VS { vec4 b; } vs;\n" MAIN "#pragma QOR stage(geometry)\nlayout(points) in;\n"
			"layout(points, max_vertices=1) out;\nin vec4 a[];\nvoid main() { passthrough[0]; EmitVertex(); }\n"
			FS "flat in vec4 a;\nin VS { vec3 b; } vs;\nout vec4 c;\nvoid main()\n{\n\tc = a+vec4(vs.b, 1.0);\n}\n",
			"main.glsl:11: Mismatched interpolation qualifier 'flat' for 'in a'\nmain.glsl:2: Linked to 'out a' qualified as ''\n"
			"main.glsl:12: Mismatched type '_in_VS' for 'in vs'\nmain.glsl:3: Linked to 'out vs' with type '_out_VS'" },
	});
}

// Per-vertex inputs and outputs count the locations of one vertex.
TEST(StageInterfaceValidator, PerVertexArraysAtNeighbouringLocations)
{
// One int at location 0 and one at location 1. If the vertices were counted as well, a triangle's
// a would take 0 to 2 and run into c at 1.
#define PAIR_OUT "layout(location=0) flat out int a;\nlayout(location=1) flat out int c;\nvoid main() { a = 1; c = 2; }\n"
// Written without sizes, so the same text serves points, lines and triangles, which have one, two
// and three vertices. The adjacency row writes its size of 6 itself.
#define PAIR_IN "layout(location=0) flat in int a[];\nlayout(location=1) flat in int c[];\n"
#define GS "#pragma QOR stage(geometry)\n"
#define GS_OUT "layout(points, max_vertices=1) out;\n"
#define TCS "#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\n"
#define TES "#pragma QOR stage(tess_eval)\nlayout(triangles) in;\n"
	check_rows({
		{ VS PAIR_OUT GS "layout(points) in;\n" GS_OUT PAIR_IN MAIN, "" },
		{ VS PAIR_OUT GS "layout(lines) in;\n" GS_OUT PAIR_IN MAIN, "" },
		{ VS PAIR_OUT GS "layout(triangles) in;\n" GS_OUT PAIR_IN MAIN, "" },
		{ VS PAIR_OUT GS "layout(triangles_adjacency) in;\n" GS_OUT
			"layout(location=0) flat in int a[6];\nlayout(location=1) flat in int c[6];\n" MAIN, "" },
		// What one vertex takes still counts.
		{ VS "layout(location=0) out mat2 m;\nlayout(location=1) out vec2 v;\nvoid main() { m = mat2(1.0); v = vec2(1.0); }\n"
			GS "layout(lines) in;\n" GS_OUT "layout(location=0) in mat2 m[];\nlayout(location=1) in vec2 v[];\n" MAIN,
			"main.glsl:3: Overlapping location 1 for 'out v'\nmain.glsl:2: Previously used here for 'out m'\n"
			"main.glsl:9: Overlapping location 1 for 'in v'\nmain.glsl:8: Previously used here for 'in m'" },
		// Tessellation arrays are written with their sizes, gl_MaxPatchVertices for inputs.
		{ VS PAIR_OUT TCS "layout(location=0) flat in int a[32];\nlayout(location=1) flat in int c[32];\n"
			"layout(location=0) flat out int d[3];\nlayout(location=1) flat out int e[3];\n"
			"void main()\n{\n\td[gl_InvocationID] = a[gl_InvocationID];\n\te[gl_InvocationID] = c[gl_InvocationID];\n}\n"
			TES "layout(location=0) flat in int d[32];\nlayout(location=1) flat in int e[32];\n"
			"void main()\n{\n\tgl_Position = vec4(float(d[0]+e[1]));\n}\n", "" },
	});
#undef PAIR_OUT
#undef PAIR_IN
#undef GS
#undef GS_OUT
#undef TCS
#undef TES
}

// A uniform name stands for one object across the stages, so type, location, binding and
// descriptor set must agree wherever it is declared. Structs are compared by their members: S with
// a float and S with an int differ although both are called S.
TEST(GlobalInterfaceValidator, UniformsAcrossStages)
{
	// Two uniforms at one location in one stage draw two pairs of messages, one calling the
	// newcomer 'uniform b' and one calling it 'b', while two inputs draw a single pair. Bindings
	// are counted within a descriptor set, so binding 0 of set 0 and binding 0 of set 1 do not
	// overlap.
	check_rows({
		{ VS "layout(location=0) uniform vec4 u;\n" MAIN FS "layout(location=0) uniform vec4 u;\n" MAIN, "" },
		{ VS "layout(location=0) uniform vec4 u;\n" MAIN FS "layout(location=1) uniform vec4 u;\n" MAIN,
			"main.glsl:5: Mismatched location 1 for uniform 'u'\nmain.glsl:2: Previously declared here with location 0" },
		{ VS "uniform vec4 u;\n" MAIN FS "uniform vec3 u;\n" MAIN,
			"main.glsl:5: Mismatched type 'vec3' for uniform 'u'\nmain.glsl:2: Previously declared here with type 'vec4'" },
		{ VS "struct S { float f; };\nuniform S u;\n" MAIN FS "struct S { int i; };\nuniform S u;\n" MAIN,
			"main.glsl:7: Mismatched structure for uniform 'u'\nmain.glsl:3: Previously declared here" },
		{ VS "layout(binding=0) uniform sampler2D a;\nlayout(binding=0) uniform sampler2D b;\n" MAIN,
			"main.glsl:3: Overlapping binding 0 for 'b'\nmain.glsl:2: Previously used here for 'a'" },
		{ VS "layout(set=0, binding=0) uniform sampler2D a;\nlayout(set=1, binding=0) uniform sampler2D b;\n" MAIN, "", VULKAN },
		{ VS "layout(set=0, binding=0) uniform sampler2D a;\n" MAIN FS "layout(set=1, binding=0) uniform sampler2D a;\n" MAIN,
			"main.glsl:5: Mismatched descriptor set 1 for uniform 'a'\nmain.glsl:2: Previously declared here with descriptor set 0", VULKAN },
		{ VS "layout(binding=0) uniform sampler2D a;\n" MAIN FS "layout(binding=1) uniform sampler2D a;\n" MAIN,
			"main.glsl:5: Mismatched binding 1 for uniform 'a'\nmain.glsl:2: Previously declared here with binding 0" },
		{ VS "layout(binding=0) uniform B { vec4 v; } b;\n" MAIN FS "layout(binding=0) uniform B { vec4 v; } b;\n" MAIN, "" },
		{ VS "layout(location=0) uniform vec4 a;\nlayout(location=0) uniform vec4 b;\n" MAIN,
			"main.glsl:3: Overlapping location 0 for 'uniform b'\nmain.glsl:2: Previously used here for 'uniform a'\n"
			"main.glsl:3: Overlapping location 0 for 'b'\nmain.glsl:2: Previously used here for 'a'" },
		{ VS "layout(location=0) in vec4 a;\nlayout(location=0) in vec4 b;\n" MAIN,
			"main.glsl:3: Overlapping location 0 for 'in b'\nmain.glsl:2: Previously used here for 'in a'" },
	});
}

// What the parser and the resolvers never leave in a tree, built by hand.
TEST(DeclarationValidator, TreesTheParserCannotWrite)
{
	// Declared before the stage and so destroyed after it, because the nodes of the tree point at
	// these type declarations.
	Tree::Types types;
	Stage stage(Stage::VERTEX);
	FunctionDeclaration* main = Tree::append(stage.content, Tree::function(types.void_type, "main", true, 1, 2));
	// The tree and the function table are filled separately here. The key is the name with its
	// parameter list, which is empty for main.
	stage.functions["main()"] = main;
	VariableDeclaration* local = Tree::append(main->body, Tree::variable(types.vec4, "c", std::string(), 1, 3));
	local->layout = Tree::layout("location", 0);

	BasicTypeDeclaration bad_matrix;
	bad_matrix.name = "badmat";
	bad_matrix.base = "float";
	bad_matrix.kind = BasicTypeDeclaration::MATRIX;
	bad_matrix.source = 1;
	bad_matrix.line = 4;
	BasicTypeDeclaration void_array = bad_matrix;
	void_array.name = "void[]";
	void_array.base = "void";
	void_array.kind = BasicTypeDeclaration::ARRAY;
	// Copies drop their type links.
	Tree::append(stage.content, NodePtr<BasicTypeDeclaration>(bad_matrix.clone()))->base_type = &types.float_type;
	// The link is set on the node already in the tree; set on the local object, it would be lost
	// in clone().
	Tree::append(stage.content, NodePtr<BasicTypeDeclaration>(void_array.clone()))->base_type = &types.void_type;

	// Applied directly, the validator leaves its findings in the stage and nothing has to be
	// caught, unlike a run through compile().
	DeclarationValidator().apply(stage, Features::latest(OPENGL));
	// Joining position and text into strings lets one comparison check the number, order, place
	// and wording of the diagnostics.
	std::vector<std::string> messages;
	for(const Diagnostic& d: stage.diagnostics)
		messages.push_back(std::to_string(d.line)+": "+d.message);
	EXPECT_EQ((std::vector<std::string>{
		"3: Layout qualifier not allowed on local variable",
		"4: Invalid base type 'float' for matrix type 'badmat'",
		"4: Invalid base type 'void' for array type 'void[]'" }), messages);
}

TEST(ReferenceValidator, TypesLeftUnresolved)
{
	Tree::Types types;
	Stage stage(Stage::VERTEX);
	FunctionDeclaration* func = Tree::append(stage.content, Tree::function(types.float_type, "f", true, 1, 2));
	// An unresolved type is a name with a null declaration beside it. Both fields are changed,
	// since the function was built with float, and the message must quote the new name.
	func->return_type = "foo";
	func->return_type_declaration = nullptr;
	VariableDeclaration* var = Tree::append(func->body, Tree::variable(types.float_type, "x", std::string(), 1, 3));
	var->type = "bar";
	var->type_declaration = nullptr;
	BasicTypeDeclaration vector;
	vector.name = "bazvec";
	vector.base = "baz";
	vector.kind = BasicTypeDeclaration::VECTOR;
	vector.source = 1;
	vector.line = 4;
	stage.content.body.emplace_back(vector.clone());

	ReferenceValidator().apply(stage);
	std::vector<std::string> messages;
	for(const Diagnostic& d: stage.diagnostics)
		messages.push_back(std::to_string(d.line)+": "+d.message);
	EXPECT_EQ((std::vector<std::string>{
		"2: Use of undeclared type 'foo'",
		"3: Use of undeclared type 'bar'",
		"4: Use of undeclared type 'baz'" }), messages);
}

/* Inputs that interface generation made have no line of their own: a type
they lack is reported at the output they copy, else where the user reads them. */
TEST(ReferenceValidator, GeneratedInputsOfUndeclaredTypes)
{
	check_rows({
		{ VS "struct S { ivec2 a; };\nvoid main()\n{\n\tgl_Position = vec4(1.0);\n\tflat out S s = S(ivec2(1));\n}\n"
			FS "out vec4 c;\nvoid main()\n{\n\tc = vec4(float(s.a.x));\n}\n",
			"main.glsl:6: Type 'S' is not declared in the fragment stage, which takes this variable from the vertex stage" },
		{ VS "struct S { ivec2 a; };\nvoid main()\n{\n\tgl_Position = vec4(1.0);\n\tflat out S s = S(ivec2(1));\n}\n"
			"#pragma QOR stage(geometry)\nlayout(points) in;\nlayout(points, max_vertices=1) out;\nstruct S { ivec2 a; };\n"
			"void main() { passthrough[0]; EmitVertex(); }\n"
			FS "out vec4 c;\nvoid main()\n{\n\tc = vec4(float(s.a.x));\n}\n",
			"main.glsl:17: Type 'S' is not declared in the fragment stage, which takes this variable from the geometry stage" },
	});

	/* A built-in type is the compiler's to bring; an input read nowhere stays
	where it is; an output passed on copies an input reported, and stands
	alone only where nothing else is. */
	Tree::Types types;
	Stage vertex(Stage::VERTEX);
	VariableDeclaration* out = Tree::append(vertex.content, Tree::variable(types.vec2, "i1", "out", 1, 5));
	// Takes the node by value and returns it, so ownership passes through and on into
	// Tree::append. The type keeps a name but loses its declaration, which is the state being
	// tested.
	auto untyped = [](NodePtr<VariableDeclaration> var, const char* type)
	{
		var->type = type;
		var->type_declaration = nullptr;
		return var;
	};
	// Puts the source index in front of the line, because the position 1:5 of a linked output has
	// to be told from the 0:1 of nodes built without a position.
	auto report = [](Stage& stage)
	{
		ReferenceValidator().apply(stage);
		std::vector<std::string> messages;
		for(const Diagnostic& d: stage.diagnostics)
			messages.push_back(std::to_string(d.source)+":"+std::to_string(d.line)+": "+d.message);
		return messages;
	};
	Stage geometry(Stage::GEOMETRY);
	// The expected text names the vertex stage as the one the variable comes from, so the stages
	// are chained before the validator runs.
	geometry.previous = &vertex;
	// Linked to the output, so the missing type is reported at 1:5, and as an internal error
	// because ivec2 is a built-in type.
	Tree::append(geometry.content, untyped(Tree::variable(types.vec2, "i1", "in"), "ivec2"))->linked_declaration = out;
	// Has no link, and T is no built-in type, so the plain undeclared message is expected at the
	// node's own position.
	Tree::append(geometry.content, untyped(Tree::variable(types.vec2, "t", "in"), "T"));
	// Lacks the same type as i1, yet two messages are expected and not three: the one for the
	// input stands for this output too.
	Tree::append(geometry.content, untyped(Tree::variable(types.vec2, "_gs_out_i1", "out"), "ivec2"));
	EXPECT_EQ((std::vector<std::string>{
		"1:5: Internal error: the geometry stage lacks the built-in type 'ivec2' of this variable from the vertex stage",
		"0:1: Use of undeclared type 'T'" }), report(geometry));

	// The same output without the input beside it. Here no other message covers it, so it must be
	// reported itself or the missing type would go unmentioned.
	Stage lone(Stage::GEOMETRY);
	lone.previous = &vertex;
	Tree::append(lone.content, untyped(Tree::variable(types.vec2, "_gs_out_i1", "out"), "ivec2"));
	EXPECT_EQ((std::vector<std::string>{ "0:1: Use of undeclared type 'ivec2'" }), report(lone));
}

/* A stage that reads its inputs per vertex reads the outer level of each as
the vertices, so an array output of the stage before would need an array of
arrays, and so would a control stage's output declared as an array in a
function, which is the invocation's vertex of a per-vertex output.  Each is
reported once, at the first read or where the user declared it. */
TEST(InterfaceGenerator, ArraysThatWouldBePerVertexArrays)
{
#define GS "#pragma QOR stage(geometry)\n"
#define TCS "#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\n"
#define TES "#pragma QOR stage(tess_eval)\nlayout(triangles) in;\n"
#define VA "out float va[2];\nvoid main() { va[0] = 1.0; va[1] = 2.0; gl_Position = vec4(1.0); }\n"
	check_rows({
		{ VS "void main()\n{\n\tgl_Position = vec4(1.0);\n\tout float va[2];\n\tva[0] = 1.0;\n\tva[1] = 2.0;\n}\n"
			GS "layout(points) in;\nlayout(points, max_vertices=1) out;\n"
			"void main()\n{\n\tgl_Position = gl_in[0].gl_Position;\n\tout float g = va[0][1];\n\tg += va[0][0];\n\tEmitVertex();\n}\n",
			"main.glsl:15: Array output 'va' cannot be read per vertex by the geometry stage" },
		{ VS VA TCS "void main()\n{\n\tpatch out float q = va[gl_InvocationID][1];\n}\n",
			"main.glsl:8: Array output 'va' cannot be read per vertex by the tess_control stage" },
		{ TES "out float e[2];\nvoid main() { e[0] = 1.0; e[1] = 2.0; gl_Position = vec4(1.0); }\n"
			GS "layout(triangles) in;\nlayout(points, max_vertices=1) out;\nvoid main()\n{\n\tout float g = e[2][1];\n\tEmitVertex();\n}\n",
			"main.glsl:10: Array output 'e' cannot be read per vertex by the geometry stage" },
		// Handed on, it is reported at the output.
		{ VS VA GS "layout(points) in;\nlayout(points, max_vertices=1) out;\nvoid main() { passthrough[0]; EmitVertex(); }\n"
			FS "out vec4 c;\nvoid main() { c = vec4(va[1]); }\n",
			"main.glsl:2: Array output 'va' cannot be read per vertex by the geometry stage" },
		{ VS VA TCS "void main() { passthrough; }\n" TES "void main() { gl_Position = vec4(va[0][1]); }\n",
			"main.glsl:2: Array output 'va' cannot be read per vertex by the tess_control stage" },
		{ TCS "void main()\n{\n\tout float w[2];\n\tw[0] = 1.0;\n}\n",
			"main.glsl:5: Array output 'w' cannot be written per vertex by the tess_control stage" },
		// A patch output is one for the patch, and the fragment stage reads no vertices.
		{ TCS "void main()\n{\n\tpatch out float pa[2];\n\tpa[0] = 1.0;\n\tpa[1] = 2.0;\n\tpatch out float q = 3.0;\n}\n"
			TES "void main() { gl_Position = vec4(pa[1]+q); }\n", "" },
		{ VS VA FS "out vec4 c;\nvoid main() { c = vec4(va[1]); }\n", "" },
	});
#undef GS
#undef TCS
#undef TES
#undef VA
}

/* passthrough hands a stage's inputs on to the next stage as the vertex it
writes; an evaluation stage makes its one vertex from a whole patch, and a
fragment or compute stage has no next stage. */
TEST(InterfaceGenerator, PassthroughWithNoVertexToHandOn)
{
// Declares t inside a main of one line, so that there is an output to hand on and a value for the
// fragment stage to read.
#define VT "void main() { gl_Position = vec4(1.0); out float t = 2.0; }\n"
	check_rows({
		{ VS VT "#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\nvoid main() { passthrough; }\n"
			"#pragma QOR stage(tess_eval)\nlayout(triangles) in;\nvoid main()\n{\n\tgl_Position = gl_in[0].gl_Position;\n\tpassthrough;\n}\n"
			FS "out vec4 c;\nvoid main() { c = vec4(t); }\n",
			"main.glsl:11: Passthrough not allowed in the tess_eval stage" },
		{ VS VT FS "out vec4 c;\nvoid main()\n{\n\tc = vec4(t);\n\tpassthrough;\n}\n",
			"main.glsl:8: Passthrough not allowed in the fragment stage" },
		{ "#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nvoid main() { passthrough; }\n",
			"main.glsl:3: Passthrough not allowed in the compute stage" },
	});
#undef VT
}

namespace {

/** One module of a vertex and an optional fragment section, written so that
the same text is also plain GLSL. */
struct Twin
{
	const char* vertex;
	// Null for a twin that has no fragment stage.
	const char* fragment;
	// True when both compilers must refuse the text, false when both must accept it. A twin on
	// which they differ fails either way.
	bool bad;
};

// Works in two passes: the first builds the texts and starts the glslangValidator runs, the second
// compiles each module here and collects the matching run. Results are matched by index, so
// sources and glslang_runs must each gain exactly one entry for every twin.
void check_twins(const std::vector<Twin>& twins)
{
	// glslangValidator is slow to start: run every twin's at once.
	std::vector<std::future<GlslangResult>> glslang_runs;
	std::vector<std::string> sources;
	for(const Twin& t: twins)
	{
		std::string source = std::string(VS)+t.vertex;
		std::vector<ShaderFile> files = { { ".vert", std::string("#version 450\n")+t.vertex } };
		// Building a std::string from a null pointer is undefined, so a missing stage is skipped
		// and no file is added for it.
		if(t.fragment)
		{
			source += std::string(FS)+t.fragment;
			files.push_back({ ".frag", std::string("#version 450\n")+t.fragment });
		}
		sources.push_back(source);
		// The launch policy makes each run start at once on its own thread; the default policy
		// could put a run off until get() and leave them to follow one another. files is captured
		// by value because the vector ends with this iteration while the thread still needs it.
		glslang_runs.push_back(std::async(std::launch::async, [files]{ return run_glslang(files); }));
	}

	for(std::size_t i=0; i<twins.size(); ++i)
	{
		const std::string& source = sources[i];
		std::string report = compile_report(source);
		// Waits for the run if it is not over and passes on an exception it threw. A future gives
		// its result once, and each index is visited once.
		GlslangResult glslang = glslang_runs[i].get();
		if(twins[i].bad)
		{
			// The wording is left open here, so a bad twin passes with any report and any status
			// but 0. A row should therefore hold a single fault: a second one could hide that the
			// compilers disagree about the first.
			EXPECT_NE("", report) << source;
			EXPECT_NE(0, glslang.status) << source << glslang.log;
		}
		else
		{
			EXPECT_EQ("", report) << source;
			EXPECT_EQ(0, glslang.status) << source << glslang.log;
		}
	}
}

}

// Rules of the language that GLSL shares: glslangValidator rejects the same text.
TEST(Validators, AgreeWithGlslangOnNamesAndTypes)
{
#define HIDES "int x(int a) { return a+1; }\n"
// Opens main and leaves it open, so a row using it must supply the closing brace. b has three
// elements, KS.p and KV.x are 4, and KV.y is 1.
#define SIZES "struct K { int p; };\nconst K KS = K(4);\nconst ivec2 KV = ivec2(4, 1);\nstruct S { int m[3]; };\n" \
	"void main()\n{\n\tint b[3];\n"
	// The sizes in the bad rows work out to 4, as in 8/2, max(3, 4), 1<<2 and 3>2 ? 4 : 5, against
	// the three elements of b or of the member m. The good row uses KV.y+2 and max(2, 3), which
	// are both 3. A global x declared after its function is refused as well.
	check_twins({
		{ "void main()\n{\n\tx = 1.0;\n}\n", nullptr, true },
		{ "void main()\n{\n\tfoo();\n}\n", nullptr, true },
		{ "void f(int i) { }\nvoid main()\n{\n\tf(1.5);\n}\n", nullptr, true },
		{ "void main()\n{\n\tvec4 v;\n\tv = 1.0;\n}\n", nullptr, true },
		{ "void main()\n{\n\tvec4 v = vec3(1.0);\n}\n", nullptr, true },
		{ "void main()\n{\n\tvec4 v = true ? vec4(1.0) : vec3(1.0);\n}\n", nullptr, true },
		{ "void main()\n{\n\tvec4 v;\n\tmat3 m;\n\tvec4 w = v*m;\n}\n", nullptr, true },
		{ "void main()\n{\n\tvec4 v;\n\tfloat f = v[1.5];\n}\n", nullptr, true },
		{ "void main()\n{\n\tfloat a[2-3];\n}\n", nullptr, true },
		// Arrays whose constant sizes differ, however the sizes are written.
		{ SIZES "\tint a[KS.p];\n\ta = b;\n}\n", nullptr, true },
		{ SIZES "\tint c[KV.x] = b;\n}\n", nullptr, true },
		{ SIZES "\tint d[8/2] = b;\n}\n", nullptr, true },
		{ SIZES "\tint e[max(3, 4)] = b;\n}\n", nullptr, true },
		{ SIZES "\tint f[int(4u)] = b;\n}\n", nullptr, true },
		{ SIZES "\tint g[1<<2] = b;\n}\n", nullptr, true },
		{ SIZES "\tint h[3>2 ? 4 : 5] = b;\n}\n", nullptr, true },
		{ SIZES "\tint a[KS.p];\n\tint u = (true ? a : b)[0];\n}\n", nullptr, true },
		{ SIZES "\tint c[KV.x];\n\tS s = S(c);\n}\n", nullptr, true },
		{ SIZES "\tint a[KV.y+2];\n\ta = b;\n\tint c[max(2, 3)] = a;\n\tS s = S(c);\n}\n", nullptr, false },
		// A variable in scope hides every function of its name.
		{ HIDES "int f(int x)\n{\n\treturn x(x)*2;\n}\n" MAIN, nullptr, true },
		{ HIDES "int f(int b)\n{\n\tint x = b;\n\treturn x(x);\n}\n" MAIN, nullptr, true },
		{ HIDES "struct P { int a; };\nint f(P x)\n{\n\treturn x(x.a);\n}\n" MAIN, nullptr, true },
		{ "float f(vec3 min)\n{\n\treturn min(min, 1.0).x;\n}\n" MAIN, nullptr, true },
		{ "struct P { int a; };\nint f(int P)\n{\n\treturn P(P).a;\n}\n" MAIN, nullptr, true },
		{ "struct P { int a; };\nint f(int b)\n{\n\tP q = P(b);\n\tint P = q.a;\n\treturn P;\n}\n" MAIN, nullptr, false },
		{ HIDES "int f(int b)\n{\n\treturn x(b);\n}\nuniform int x;\n" MAIN, nullptr, true },
		{ HIDES "int f(int x)\n{\n\treturn int(x)+x;\n}\n"
			"int g(int b)\n{\n\tint r = x(b);\n\tfor(int i = 0; i<2; r = x(r)) { int x = i; r += x; i++; }\n\tint x = r+x(b);\n\treturn x*r;\n}\n"
			MAIN, nullptr, false },
	});
#undef SIZES
#undef HIDES
}

// Some faults lie between two stages: a vec4 output read as a vec3 input is correct in either text
// taken alone, so both compilers have to look at the stages together to refuse it. The uniform u
// with two types is of the same kind.
TEST(Validators, AgreeWithGlslangOnStatementsAndInterfaces)
{
	// flip() has no body in two rows. The one where main calls it is bad, and the one where
	// nothing but unused() calls it is good, so both compilers must judge a missing body by
	// whether the call can run. The same holds for discard, which h() may use when the fragment
	// stage calls it.
	check_twins({
		{ "void main()\n{\n\tif(1) { }\n}\n", nullptr, true },
		{ "void main()\n{\n\tfor(int i=0; i; ++i) { }\n}\n", nullptr, true },
		{ "void main()\n{\n\tfloat f = 1 ? 1.0 : 2.0;\n}\n", nullptr, true },
		{ "void main()\n{\n\tvec2 v;\n\tfloat f = v.xz.x;\n}\n", nullptr, true },
		{ "void main()\n{\n\tvec4 v;\n\tvec2 w = v.xg;\n}\n", nullptr, true },
		{ "float f()\n{\n\treturn vec2(1.0);\n}\nvoid main() { }\n", nullptr, true },
		{ "float f()\n{\n\treturn;\n}\nvoid main() { }\n", nullptr, true },
		{ "void main()\n{\n\tfloat x;\n\tfloat x;\n}\n", nullptr, true },
		{ "float f(float a);\nint f(float a);\nvoid main() { }\n", nullptr, true },
		{ "void main()\n{\n\tfloat u;\n\t(u+1.0) = 1.0;\n}\n", nullptr, true },
		{ "uniform float u;\nconst float c = u;\nvoid main() { }\n", nullptr, true },
		{ "flat in vec4 p;\nvoid main() { }\n", nullptr, true },
		{ "out VB { layout(row_major) mat4 m; } vb;\nvoid main()\n{\n\tvb.m = mat4(1.0);\n}\n", nullptr, true },
		{ "smooth out int k;\nvoid main()\n{\n\tk = 1;\n}\n",
			"smooth in int k;\nlayout(location=0) out vec4 c;\nvoid main()\n{\n\tc = vec4(float(k));\n}\n", true },
		{ "out bool b;\nvoid main() { }\n", nullptr, true },
		{ "uniform float u;\nvoid main()\n{\n\tif(u>0.5)\n\t\tdiscard;\n\tgl_Position = vec4(u);\n}\n", nullptr, true },
		{ "uniform float u;\nvoid h()\n{\n\tif(u>0.5)\n\t\tdiscard;\n}\nvoid main()\n{\n\th();\n\tgl_Position = vec4(u);\n}\n", nullptr, true },
		{ "layout(location=0) out vec4 a;\nlayout(location=0) out vec4 b;\nvoid main() { }\n", nullptr, true },
		{ "out vec4 a;\nvoid main()\n{\n\ta = vec4(1.0);\n}\n",
			"in vec3 a;\nlayout(location=0) out vec4 c;\nvoid main()\n{\n\tc = vec4(a, 1.0);\n}\n", true },
		{ "uniform vec4 u;\nvoid main()\n{\n\tgl_Position = u;\n}\n",
			"uniform vec3 u;\nlayout(location=0) out vec4 c;\nvoid main()\n{\n\tc = vec4(u, 1.0);\n}\n", true },
		{ "vec2 flip();\nvoid main()\n{\n\tgl_Position = vec4(flip(), 0.0, 1.0);\n}\n",
			"layout(location=0) out vec4 c;\nvoid main()\n{\n\tc = vec4(1.0);\n}\n", true },
		// And the good twins pass both.
		{ "layout(location=0) in vec4 pos;\nout vec4 color;\nuniform Transform { mat4 m; } t;\n"
			"void main()\n{\n\tcolor = pos;\n\tgl_Position = t.m*pos;\n}\n",
			"in vec4 color;\nlayout(location=0) out vec4 frag;\nuniform sampler2D tex;\n"
			"void main()\n{\n\tfrag = color*texture(tex, color.xy);\n}\n", false },
		{ "float f(bool b)\n{\n\tif(b)\n\t\treturn 1.0;\n\telse\n\t\treturn 2.0;\n}\n"
			"void main()\n{\n\tfor(int i=0; i<4; ++i)\n\t\tgl_Position += vec4(f(i>1));\n}\n", nullptr, false },
		{ "void main()\n{\n\tgl_Position = vec4(1.0);\n}\n", "uniform float u;\nlayout(location=0) out vec4 c;\n"
			"void h()\n{\n\tif(u>0.5)\n\t\tdiscard;\n}\nvoid main()\n{\n\th();\n\tc = vec4(u);\n}\n", false },
		// A function that never runs may call one without a body.
		{ "vec2 flip();\nvec2 unused() { return flip(); }\nvoid main()\n{\n\tgl_Position = vec4(1.0);\n}\n",
			"layout(location=0) out vec4 c;\nvoid main()\n{\n\tc = vec4(1.0);\n}\n", false },
	});
}

TEST(Validators, AgreeWithGlslangOnWrites)
{
	// The good twin writes to copies: c is a local filled from the uniform, and twice() changes
	// its own parameter, which for an in parameter is a copy of the argument. The bad ones reach a
	// constant, a uniform and an input directly, or a uniform through an out parameter.
	check_twins({
		{ "void main()\n{\n\tconst int i = 5;\n\ti = 7;\n}\n", nullptr, true },
		{ "uniform vec4 u;\nvoid main()\n{\n\tu.y = 2.0;\n}\n", nullptr, true },
		{ "in vec4 pos;\nvoid main()\n{\n\tpos.x++;\n}\n", nullptr, true },
		{ "uniform float u;\nvoid set(out float x) { x = 3.0; }\nvoid main()\n{\n\tset(u);\n}\n", nullptr, true },
		{ "uniform vec4 u;\nfloat twice(float x) { x *= 2.0; return x; }\n"
			"void main()\n{\n\tvec4 c = u;\n\tc.x = twice(c.y);\n\tgl_Position = c;\n}\n", nullptr, false },
	});
}

TEST(ExpressionValidator, SwizzleOfAMatrix)
{
	// The tree is built by hand so that the swizzle node surely sits on a mat4 reference, whatever
	// a parser or resolver would make of the text m.xz.
	Tree::Types types;
	Stage stage(Stage::VERTEX);
	FunctionDeclaration* main = Tree::append(stage.content, Tree::function(types.void_type, "main", true, 1, 2));
	VariableDeclaration* m = Tree::append(main->body, Tree::variable(types.mat4, "m", std::string(), 1, 3));
	Tree::append(main->body, Tree::statement(Tree::swizzle(Tree::ref("m", m), "xz"), 1, 4));

	ExpressionValidator().apply(stage);
	// ASSERT ends the test on any other count, because reading the first element of an empty
	// vector would be undefined.
	ASSERT_EQ(1U, stage.diagnostics.size());
	EXPECT_EQ("Swizzle applied to 'mat4' which is neither a scalar nor a vector", stage.diagnostics[0].message);
}

// A constant index past the end of what it indexes, or below 0, is refused at
// the user's line, written as a literal, a named constant or an expression of
// constants, or made constant by the optimiser out of an argument.
TEST(ExpressionValidator, ConstantIndicesOutOfRange)
{
	// Indices are worked out before they are judged: with k as 1 and N as 3, a[k+N] is a[4] and
	// refused, while a[N-1] is a[2] and passes. Through a call, 15 & 11 is 11 and 4-5 is -1, both
	// outside int[8]. For a matrix the first index picks one of the columns and the second a
	// component, so m[3] is reported for mat3 and m[1][3] for vec3.
	const std::vector<Row> rows = {
		{ FS "uniform sampler2D extra[2];\nout vec4 c;\nvoid main()\n{\n\tc = texture(extra[1], vec2(0.5))+texture(extra[2], vec2(0.5));\n}\n",
			"main.glsl:6: Constant index 2 is out of range for 'sampler2D[2]'" },
		{ VS "const int N = 3;\nint a[N];\nvoid main()\n{\n\tconst int k = 1;\n\ta[k+N] = 1;\n\ta[-1] = 2;\n\ta[N-1] = 3;\n}\n",
			"main.glsl:7: Constant index 4 is out of range for 'int[N]'\n"
			"main.glsl:8: Constant index -1 is out of range for 'int[N]'" },
		{ VS "void main()\n{\n\tvec4 v = vec4(1.0);\n\tfloat f = v[3]+v[4];\n}\n",
			"main.glsl:5: Constant index 4 is out of range for 'vec4'" },
		{ VS "void main()\n{\n\tmat3 m = mat3(1.0);\n\tvec3 c = m[3];\n\tfloat e = m[1][3];\n\tfloat d = m[2][2];\n}\n",
			"main.glsl:5: Constant index 3 is out of range for 'mat3'\n"
			"main.glsl:6: Constant index 3 is out of range for 'vec3'" },
		{ VS "uniform U { float w[4]; } u;\nvoid main()\n{\n\tgl_Position = vec4(u.w[4]);\n}\n",
			"main.glsl:5: Constant index 4 is out of range for 'float[4]'" },
		{ FS "uniform P { vec4 v; } p[2];\nout vec4 c;\nvoid main()\n{\n\tc = p[2].v;\n}\n",
			"main.glsl:6: Constant index 2 is out of range for 'P[2]'" },
		// The index a call's argument makes constant: the driver would meet a[11].
		{ VS "uniform U { int a[8]; };\nint f(int k)\n{\n\treturn a[k & 11];\n}\nvoid main()\n{\n\tgl_Position = vec4(float(f(15)));\n}\n",
			"main.glsl:5: Constant index 11 is out of range for 'int[8]'" },
		{ VS "uniform vec4 w;\nfloat g(int k)\n{\n\treturn w[k];\n}\nvoid main()\n{\n\tgl_Position = vec4(g(4));\n}\n",
			"main.glsl:5: Constant index 4 is out of range for 'vec4'" },
		{ VS "uniform U { int a[8]; };\nint f(int k)\n{\n\treturn a[k-5];\n}\nvoid main()\n{\n\tgl_Position = vec4(float(f(4)));\n}\n",
			"main.glsl:5: Constant index -1 is out of range for 'int[8]'" },
		// A storage block's last member is as long as its buffer; one sized by its indices takes them all.
		{ VS "buffer B { int n; int t[]; };\nint g[];\nvoid main()\n{\n\tn = t[20]+g[1];\n\tint x = g[5];\n\tg[27 & 11] = x;\n}\n", "" },
	};
	// The module's text, a program's and SPIR-V are refused alike.
	for(Compiler::Mode mode: { Compiler::MODULE, Compiler::PROGRAM, Compiler::SPIRV })
		for(const Row& row: rows)
			EXPECT_EQ(row.report, compile_report(row.source, OPENGL, mode)) << mode << "\n" << row.source;

	// A specialisation constant decides the index where it has a value: in GLSL for OpenGL, its initialiser's.
	const char spec_index[] = VS "layout(constant_id=1) const int N = 5;\nuniform U { float a[3]; };\n"
		"void main()\n{\n\tgl_Position = vec4(a[N]);\n}\n";
	// N is 5 and the array has three elements, yet this mode and SPIR-V accept the text: the 5 is
	// a default that specialization may replace, so the index is not settled yet.
	EXPECT_EQ("", compile_report(spec_index, OPENGL, Compiler::MODULE));
	EXPECT_EQ("", compile_report(spec_index, OPENGL, Compiler::SPIRV));
	EXPECT_EQ("main.glsl:6: Constant index 5 is out of range for 'float[3]'", compile_report(spec_index, OPENGL, Compiler::PROGRAM));
}

TEST(Validators, AgreeWithGlslangOnConstantIndices)
{
	// The good row shows both kinds of array without a written size. t ends a storage block, and g
	// takes its length from its constant indices, the largest being 27 & 11, which is 11. The bad
	// rows go one or more past the end of a sampler array, an int array, a vector and a matrix, or
	// below 0.
	check_twins({
		{ "uniform sampler2D extra[2];\nvoid main()\n{\n\tgl_Position = texture(extra[2], vec2(0.5));\n}\n", nullptr, true },
		{ "const int N = 3;\nint a[N];\nvoid main()\n{\n\ta[N+1] = 1;\n}\n", nullptr, true },
		{ "int a[3];\nvoid main()\n{\n\ta[-1] = 1;\n}\n", nullptr, true },
		{ "void main()\n{\n\tvec4 v = vec4(1.0);\n\tgl_Position = vec4(v[4]);\n}\n", nullptr, true },
		{ "void main()\n{\n\tmat3 m = mat3(1.0);\n\tgl_Position = vec4(m[3], 1.0);\n}\n", nullptr, true },
		{ "layout(std430, binding=0) buffer B { int n; int t[]; };\nint g[];\n"
			"void main()\n{\n\tn = t[20]+g[1];\n\tint x = g[5];\n\tg[27 & 11] = x;\n}\n", nullptr, false },
	});
}
