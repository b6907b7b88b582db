/*
 * Runs small multi-stage shader sources through CompiledModule and checks the stage interfaces
 * that come out. A later stage may read a name that an earlier stage wrote or passed through, and
 * the expected result then gains a matching input there. The first test compares the printed text
 * of each table entry, which covers names, layouts, array sizes and the order of declarations. The
 * second test compiles one of those entries again and looks at what text can't show: the links
 * between declarations, their source positions and the per-stage candidate maps.
 */
#include <gtest/gtest.h>
#include "gl/sl/stage.h"
#include "tests/gl/sl/transform/compiled_module.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

// One source and the exact text it must compile to. The strings are literals, so the table needs
// no set-up and entries can be shared between tests.
struct InterfaceCase
{
	// Shown only when a check fails, through the trace in the loop; it has no effect on the
	// result.
	const char* what;
	const char* source;
	// Each stage starts with its name in brackets. Expressions are printed with full parentheses,
	// and a member of a block without an instance name is printed through the block, as in (out
	// VertexOut.n).
	const char* expected;
};

// Names show the route a value takes. In the geometry case the vertex output n arrives as n[3],
// because triangles have three vertices, is copied to _gs_out_n for each vertex, and the
// fragment's n is rewritten to _gs_out_n. Without passthrough the name stays n on both sides. Only
// what a later stage reads is handed on: in the vertex to fragment case position gets an output of
// its own, while the input called unused gets none.
const InterfaceCase interface_cases[] =
{
	{ "a used output becomes a linked input with its layout; integers leave and arrive flat",
		"#pragma QOR stage(vertex)\nlayout(location=2) out vec3 n;\nout ivec2 k;\nout float unused;\n"
		"void main() { n = vec3(1.0); k = ivec2(1); unused = 0.0; }\n"
		"#pragma QOR stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(n, float(k[0])); }\n",
		"[vertex]\nlayout(location=2) out vec3 n;\nout flat ivec2 k;\nout float unused;\n"
		"void main() {(n = vec3(1.0)); (k = ivec2(1)); (unused = 0.0);}\n"
		"[fragment]\nout vec4 color;\nlayout(location=2) in vec3 n;\nin flat ivec2 k;\n"
		"void main() {(color = vec4(n, float((k[0]))));}\n" },
	{ "passthrough from vertex to fragment",
		"#pragma QOR stage(vertex)\nin vec3 position;\nin vec3 unused;\nvoid main() { gl_Position = vec4(position, 1.0); passthrough; }\n"
		"#pragma QOR stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(position, 1.0); }\n",
		"[vertex]\nin vec3 position;\nin vec3 unused;\nout vec3 _vs_out_position;\n"
		"void main() {((out gl_PerVertex.gl_Position) = vec4(position, 1.0)); (_vs_out_position = position);}\n"
		"[fragment]\nout vec4 color;\nin vec3 _vs_out_position;\nvoid main() {(color = vec4(_vs_out_position, 1.0));}\n" },
	{ "passthrough through a geometry stage",
		"#pragma QOR stage(vertex)\nin vec3 position;\nout vec3 n;\nvoid main() { n = position; gl_Position = vec4(position, 1.0); }\n"
		"#pragma QOR stage(geometry)\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices=3) out;\n"
		"void main() { for(int i=0; i<3; ++i) { passthrough[i]; EmitVertex(); } }\n"
		"#pragma QOR stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(n, 1.0); }\n",
		"[vertex]\nin vec3 position;\nout vec3 n;\nvoid main() {(n = position); ((out gl_PerVertex.gl_Position) = vec4(position, 1.0));}\n"
		"[geometry]\nlayout(triangles) in;\nlayout(triangle_strip,max_vertices=3) out;\nin vec3 n[3];\nout vec3 _gs_out_n;\n"
		"void main() {for(int i = 0; (i < 3); (++i)) {((out gl_PerVertex.gl_Position) = ((gl_in[i]).gl_Position)); (_gs_out_n = (n[i])); EmitVertex();}}\n"
		"[fragment]\nout vec4 color;\nin vec3 _gs_out_n;\nvoid main() {(color = vec4(_gs_out_n, 1.0));}\n" },
	{ "tessellation control inputs are arrays",
		"#pragma QOR stage(vertex)\nout vec3 n;\nvoid main() { n = vec3(1.0); }\n"
		"#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\nout float t[];\nvoid main() { t[gl_InvocationID] = n[gl_InvocationID][0]; }\n",
		"[vertex]\nout vec3 n;\nvoid main() {(n = vec3(1.0));}\n"
		"[tess_control]\nlayout(vertices=3) out;\nout float t[3];\nin vec3 n[32];\nvoid main() {((t[gl_InvocationID]) = ((n[gl_InvocationID])[0]));}\n" },
	{ "an output declared in a function becomes global",
		"#pragma QOR stage(vertex)\nin vec4 position;\nuniform mat4 m;\n"
		"void main() { out vec4 world_vertex = m*position; gl_Position = world_vertex; }\n"
		"#pragma QOR stage(fragment)\nout vec4 color;\nvoid main() { color = world_vertex; }\n",
		"[vertex]\nin vec4 position;\nuniform mat4 m;\nout vec4 world_vertex;\n"
		"void main() {(world_vertex = (m * position)); ((out gl_PerVertex.gl_Position) = world_vertex);}\n"
		"[fragment]\nout vec4 color;\nin vec4 world_vertex;\nvoid main() {(color = world_vertex);}\n" },
	{ "passthrough reads a block without instance name under a name of its own and hands it on without one",
		"#pragma QOR stage(vertex)\nin vec3 position;\nout VertexOut { vec3 n; };\nvoid main() { n = position; gl_Position = vec4(position, 1.0); }\n"
		"#pragma QOR stage(geometry)\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices=3) out;\n"
		"void main() { for(int i=0; i<3; ++i) { passthrough[i]; EmitVertex(); } }\n"
		"#pragma QOR stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(n, 1.0); }\n",
		"[vertex]\nin vec3 position;\nstruct _out_VertexOut(VertexOut) {vec3 n;};\nout _out_VertexOut out VertexOut;\n"
		"void main() {((out VertexOut.n) = position); ((out gl_PerVertex.gl_Position) = vec4(position, 1.0));}\n"
		"[geometry]\nlayout(triangles) in;\nlayout(triangle_strip,max_vertices=3) out;\n"
		"struct _in_VertexOut(VertexOut) {vec3 n;};\nin _in_VertexOut _vs_out_VertexOut[3];\n"
		"struct _out_VertexOut(VertexOut) {vec3 n;};\nout _out_VertexOut out VertexOut;\n"
		"void main() {for(int i = 0; (i < 3); (++i)) {((out gl_PerVertex.gl_Position) = ((gl_in[i]).gl_Position)); "
		"((out VertexOut.n) = ((_vs_out_VertexOut[i]).n)); EmitVertex();}}\n"
		"[fragment]\nout vec4 color;\nstruct _in_VertexOut(VertexOut) {vec3 n;};\nin _in_VertexOut in VertexOut;\n"
		"void main() {(color = vec4((in VertexOut.n), 1.0));}\n" },
	{ "tessellation evaluation inputs take gl_MaxPatchVertices, not the control stage's vertices; patch arrays keep their size",
		"#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\nout float t[];\npatch out float pa[2];\nout B { float x; } b[];\n"
		"void main() { t[gl_InvocationID] = 1.0; pa[0] = 1.0; b[gl_InvocationID].x = 1.0; }\n"
		"#pragma QOR stage(tess_eval)\nlayout(triangles) in;\nout float e;\nvoid main() { e = t[0]+pa[0]+b[2].x; }\n",
		"[tess_control]\nlayout(vertices=3) out;\nout float t[3];\nout patch float pa[2];\nstruct _out_B(B) {float x;};\nout _out_B b[3];\n"
		"void main() {((t[gl_InvocationID]) = 1.0); ((pa[0]) = 1.0); (((b[gl_InvocationID]).x) = 1.0);}\n"
		"[tess_eval]\nlayout(triangles,ccw,equal_spacing) in;\nout float e;\nin float t[32];\nin patch float pa[2];\nstruct _in_B(B) {float x;};\nin _in_B b[32];\n"
		"void main() {(e = (((t[0]) + (pa[0])) + ((b[2]).x)));}\n" },
};

}

// The comparison is on the whole text, so a change in spacing, parentheses or declaration order
// fails here even where the shader would mean the same.
TEST(InterfaceGenerator, GeneratesStageInterfaces)
{
	for(const InterfaceCase& c: interface_cases)
	{
		// All entries fail at the same check below, so the title is what tells them apart.
		SCOPED_TRACE(c.what);
		CompiledModule m(c.source);
		// EXPECT rather than ASSERT lets the loop go on, and one run reports every entry that
		// differs.
		EXPECT_EQ(c.expected, m.get_text());
	}
}

// Checks the declarations behind the printed text, for an output that is declared inside main and
// read by the fragment stage.
TEST(InterfaceGenerator, LinksBothSidesAndKeepsPositions)
{
	// Picks the entry whose output is declared in a function by its position, counted from 0. An
	// entry inserted before it shifts the index, and the names and line numbers below would no
	// longer fit.
	CompiledModule m(interface_cases[4].source);
	VariableDeclaration& out = m.get_variable(Stage::VERTEX, "world_vertex");
	VariableDeclaration& in = m.get_variable(Stage::FRAGMENT, "world_vertex");
	// The link has to hold in both directions and point at the very declarations the stages own by
	// name, so addresses are compared and not contents.
	EXPECT_EQ(&in, out.linked_declaration);
	EXPECT_EQ(&out, in.linked_declaration);
	// The global output keeps the place of the declaration it replaces.
	EXPECT_EQ(1, out.source);
	EXPECT_EQ(4, out.line);
	// The fragment input was generated and has no place in the source text, hence source 0 against
	// the output's 1.
	EXPECT_EQ(0, in.source);
	// No source text declares this input, yet it must carry a resolved type like a written one.
	EXPECT_TRUE(in.type_declaration);

	Stage& vertex = m.get_stage(Stage::VERTEX);
	EXPECT_EQ(&out, vertex.potential_interfaces.at("world_vertex").declaration);
	// Set because the fragment stage reads world_vertex.
	EXPECT_TRUE(vertex.potential_interfaces.at("world_vertex").referenced);
	// A vertex input is a candidate too, under the name its output would get. Nothing reads it
	// later in this entry, so the name is recorded here but the expected text declares no such
	// output.
	EXPECT_EQ("_vs_out_position", vertex.potential_interfaces.at("position").interface_name);
	// Uniforms, built-ins and fragment declarations are never candidates.
	EXPECT_FALSE(vertex.potential_interfaces.count("m"));
	EXPECT_FALSE(vertex.potential_interfaces.count("gl_Position"));
	Stage& fragment = m.get_stage(Stage::FRAGMENT);
	EXPECT_FALSE(fragment.potential_interfaces.count("color"));
	// The fragment's entry points back at the vertex stage's own entry, not at a copy, which is
	// why the addresses must match.
	EXPECT_EQ(&vertex.potential_interfaces.at("position"), fragment.potential_interfaces.at("position").previous);
}

