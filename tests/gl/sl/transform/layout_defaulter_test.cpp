/*
 * Checks what is filled in where a shader leaves layout qualifiers or array sizes out. A table of
 * sources is compiled through CompiledModule and the printed text compared, covering block memory
 * layouts, tessellation winding and spacing, and sizes taken from constant indices, the input
 * primitive or the patch. Qualifiers that were written must come through unchanged, and arrays
 * with nothing to size them must stay unsized. A last test inspects the size given to a built-in
 * array directly in the compiled stage.
 */
#include <gtest/gtest.h>
#include "gl/sl/stage.h"
#include "tests/gl/sl/transform/compiled_module.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

// Pairs a source with its full expected text, so an entry also proves that nothing else was
// altered, such as the out block O, which gets no memory layout.
struct DefaultCase
{
	const char* what;
	// Stages needn't form a complete pipeline; several entries hold a single stage, some without a
	// main.
	const char* source;
	// Sizes can be traced from the indices. With K = 4, c[K+1] reads index 5 and gives c[6];
	// init[7] gives init[8], and the later init[2] doesn't lower it. The stage can outweigh the
	// index: p[1] under triangles_adjacency still gives p[6]. A patch output isn't per vertex, so
	// r[1] gives r[2] while q takes the 4 vertices of the patch.
	const char* expected;
};

// Layout defaults and array sizes, both filled in before validation.
const DefaultCase default_cases[] =
{
	{ "memory layouts of blocks",
		"#pragma QOR stage(vertex)\nuniform U { vec4 u; };\nbuffer B { vec4 b; };\nlayout(packed) uniform P { vec4 p; };\n"
		"layout(shared) uniform S { vec4 s; };\nlayout(std430) buffer C { vec4 c; };\nout O { vec4 o; };\n",
		"[vertex]\nstruct _uniform_U(U) {vec4 u;};\nlayout(std140) uniform _uniform_U uniform U;\nstruct _buffer_B(B) {vec4 b;};\nlayout(std430) buffer _buffer_B buffer B;\n"
		"struct _uniform_P(P) {vec4 p;};\nlayout(packed) uniform _uniform_P uniform P;\nstruct _uniform_S(S) {vec4 s;};\nlayout(shared) uniform _uniform_S uniform S;\n"
		"struct _buffer_C(C) {vec4 c;};\nlayout(std430) buffer _buffer_C buffer C;\nstruct _out_O(O) {vec4 o;};\nout _out_O out O;\n" },
	{ "tessellation evaluation winding and spacing",
		"#pragma QOR stage(tess_eval)\nlayout(triangles) in;\n#pragma QOR stage(geometry)\nlayout(triangles) in;\n",
		"[tess_eval]\nlayout(triangles,ccw,equal_spacing) in;\n[geometry]\nlayout(triangles) in;\n" },
	{ "a chosen winding and spacing stay",
		"#pragma QOR stage(tess_eval)\nlayout(triangles, cw, fractional_odd_spacing) in;\n",
		"[tess_eval]\nlayout(triangles,cw,fractional_odd_spacing) in;\n" },
	{ "no input layout, no defaults",
		"#pragma QOR stage(tess_eval)\nlayout(vertices=3) out;\n",
		"[tess_eval]\nlayout(vertices=3) out;\n" },
	{ "largest constant index plus one, an initialiser's and a named constant's too; variables don't count",
		"#pragma QOR stage(vertex)\nconst int K = 4;\nuniform float a[];\nuniform float v[];\nuniform float init[];\nuniform float c[];\n"
		"uniform int i;\nvoid main() { float x = init[7]; x = a[3]; x = a[1]; x = v[i]; x = init[2]; x = c[K+1]; }\n",
		"[vertex]\nconst int K = 4;\nuniform float a[4];\nuniform float v[];\nuniform float init[8];\nuniform float c[6];\nuniform int i;\n"
		"void main() {float x = (init[7]); (x = (a[3])); (x = (a[1])); (x = (v[i])); (x = (init[2])); (x = (c[(K + 1)]));}\n" },
	{ "members sized through the instance, but for a storage block's last, which the buffer sizes",
		"#pragma QOR stage(vertex)\nuniform U { float arr[]; } u;\nbuffer B { float arr[]; } block;\nvoid main() { block.arr[2] = u.arr[1]; }\n",
		"[vertex]\nstruct _uniform_U(U) {float arr[2];};\nlayout(std140) uniform _uniform_U u;\n"
		"struct _buffer_B(B) {float arr[];};\nlayout(std430) buffer _buffer_B block;\nvoid main() {(((block.arr)[2]) = ((u.arr)[1]));}\n" },
	{ "geometry inputs take the primitive's vertex count",
		"#pragma QOR stage(geometry)\nlayout(triangles_adjacency) in;\nin vec4 p[];\nvoid main() { vec4 x = p[1]; }\n",
		"[geometry]\nlayout(triangles_adjacency) in;\nin vec4 p[6];\nvoid main() {vec4 x = (p[1]);}\n" },
	{ "tessellation inputs take the most patch vertices, control outputs the patch's vertices",
		"#pragma QOR stage(tess_control)\nlayout(vertices=4) out;\nin vec4 p[];\nout vec4 q[];\npatch out vec4 r[];\n"
		"void main() { q[gl_InvocationID] = p[gl_InvocationID]; r[1] = p[0]; }\n"
		"#pragma QOR stage(tess_eval)\nlayout(quads) in;\nin vec4 q[];\nvoid main() { vec4 x = q[gl_PrimitiveID]; }\n",
		"[tess_control]\nlayout(vertices=4) out;\nin vec4 p[32];\nout vec4 q[4];\nout patch vec4 r[2];\n"
		"void main() {((q[gl_InvocationID]) = (p[gl_InvocationID])); ((r[1]) = (p[0]));}\n"
		"[tess_eval]\nlayout(quads,ccw,equal_spacing) in;\nin vec4 q[32];\nvoid main() {vec4 x = (q[gl_PrimitiveID]);}\n" },
	{ "geometry inputs without a primitive stay unsized",
		"#pragma QOR stage(geometry)\nin vec4 p[];\nvoid main() { vec4 x = p[1]; }\n",
		"[geometry]\nin vec4 p[];\nvoid main() {vec4 x = (p[1]);}\n" },
};

}

// Compares every entry as a whole, so a default that appears where none belongs fails just like a
// missing one.
TEST(LayoutDefaulter, FillsDefaultsAndSizes)
{
	for(const DefaultCase& c: default_cases)
	{
		// Names the entry in a failure message, as the check below is shared by all of them.
		SCOPED_TRACE(c.what);
		CompiledModule m(c.source);
		EXPECT_EQ(c.expected, m.get_text());
	}
}

// Here main is empty and no input primitive is given, so neither an index nor a layout can supply
// a size for gl_in.
TEST(ArraySizer, UnindexedBuiltinArraysGetOne)
{
	CompiledModule m("#pragma QOR stage(geometry)\nvoid main() { }\n");
	Stage& geometry = m.get_stage(Stage::GEOMETRY);
	VariableDeclaration* gl_in = geometry.content.variables.at("gl_in");
	// ASSERT stops the test at a missing size, because the lines below dereference it.
	ASSERT_TRUE(gl_in->array_size);
	// The cast is unchecked and relies on the size being a Literal. Its token is text, so it's
	// compared with a string and not a number.
	EXPECT_EQ("1", static_cast<Literal&>(*gl_in->array_size).token);
	// The size was made by the compiler and has no place in the source, which source 0 stands for.
	EXPECT_EQ(0, gl_in->array_size->source);
	// A generated literal needs its type set as well, like an expression that was parsed.
	EXPECT_TRUE(gl_in->array_size->type);
}
