// Programs of vertex, geometry and fragment stages drawn on every road: each
// fragment writes the buffer word of its pixel, so what a vertex carried, what
// a geometry stage emitted and what a discarded fragment stored shows up as a
// word.  The words are worked out by hand; where a module is plain GLSL, the
// reference compiler's reading of its own text must give them too.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/roads.h"

namespace QorTest {
namespace StageCases {
namespace {

const unsigned width = 16;
const std::uint32_t X = 0xDEADBEEF;

/** Put before every case: the buffer, and a point's place on the row. */
const char header[] =
	"layout(std430, binding=0) buffer Data { uint results[16]; uint hits; };\n"
	"// The centre of pixel i; a depth inside the range whether or not the stage maps 0..1 to -1..1.\n"
	"vec4 pixel(int i) { return vec4((float(i)+0.5)/8.0-1.0, 0.0, 0.5, 1.0); }\n";

/** The vertex stage of the cases of values of every shape: a triangle
covering the row, and at each vertex an int, an ivec2, a vec3 and a mat2 that
no layout places, with a digit of what they tell for each value. */
#define EVERY_SHAPE_VERTEX \
	"int digits(int k, ivec2 q, vec3 d, mat2 w)\n" \
	"{ return k+10*q.x+100*q.y+1000*int(d.x)+10000*int(d.z)+100000*int(w[0][0])+1000000*int(w[1][1]); }\n" \
	"#pragma QOR stage(vertex)\n" \
	"void main()\n" \
	"{\n" \
	"  int i = gl_VertexID;\n" \
	"  gl_Position = vec4(i==1 ? 3.0 : -1.0, i==2 ? 3.0 : -1.0, 0.5, 1.0);\n" \
	"  out int n = i+1;\n" \
	"  out ivec2 p = ivec2(i+2, 9-i);\n" \
	"  out vec3 c = vec3(float(i+3), 5.0, float(7-i));\n" \
	"  out mat2 m = mat2(float(i+1), 2.0, 3.0, float(4+i));\n" \
	"}\n"

/** The start of the main of a tessellation control stage of those cases:
control point v reads the values of vertex v%3 into k, q, d and w and takes
its place. */
#define EVERY_SHAPE_CONTROL_READS \
	"  int v = gl_InvocationID;\n" \
	"  int from = v%3;\n" \
	"  int k = n[from];\n" \
	"  ivec2 q = p[from];\n" \
	"  vec3 d = c[from];\n" \
	"  mat2 w = m[from];\n" \
	"  gl_out[v].gl_Position = gl_in[from].gl_Position;\n"

/** The end of the main of such a control stage: at level 1 the patch is
the triangle itself. */
#define EVERY_SHAPE_CONTROL_LEVELS \
	"  for(int j=0; j<3; ++j)\n" \
	"    gl_TessLevelOuter[j] = 1.0;\n" \
	"  gl_TessLevelInner[0] = 1.0;\n" \
	"}\n"

/** The start of the main of an evaluation stage that places the triangle. */
#define EVERY_SHAPE_EVALUATION_START \
	"#pragma QOR stage(tess_eval)\n" \
	"layout(triangles, equal_spacing) in;\n" \
	"void main()\n" \
	"{\n" \
	"  gl_Position = gl_TessCoord.x*gl_in[0].gl_Position+gl_TessCoord.y*gl_in[1].gl_Position+gl_TessCoord.z*gl_in[2].gl_Position;\n"

struct StageCase
{
	const char* name;
	const char* source;
	GLenum primitive;
	unsigned count;
	/** The results of the first pixels; X where no fragment wrote, as past the list. */
	std::vector<std::uint32_t> expected;
	/** Plain GLSL, which glslang reads as it stands. */
	bool plain;
	std::uint32_t hits = X;
};

const StageCase cases[] =
{
	{ "VertexOutputsReachTheirPixels", R"(
#pragma QOR stage(vertex)
layout(location=0) flat out uint id;
void main() { gl_Position = pixel(gl_VertexID*3); id = uint(gl_VertexID)*7u+1u; }
#pragma QOR stage(fragment)
layout(location=0) flat in uint id;
void main() { results[int(gl_FragCoord.x)] = id; }
)", GL_POINTS, 5, { 1, X, X, 8, X, X, 15, X, X, 22, X, X, 29 }, true },

	{ "TriangleCoversTheRow", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = vec4(gl_VertexID==1 ? 3.0 : -1.0, gl_VertexID==2 ? 3.0 : -1.0, 0.5, 1.0); }
#pragma QOR stage(fragment)
void main() { int x = int(gl_FragCoord.x); results[x] = uint(x*x); }
)", GL_TRIANGLES, 3, { 0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225 }, true },

	{ "DiscardKeepsEarlierStores", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(gl_VertexID); }
#pragma QOR stage(fragment)
void main()
{
	int x = int(gl_FragCoord.x);
	results[x] = uint(x+1);
	if(x%2==1)
		discard;
	results[x+8] = 100u;
}
)", GL_POINTS, 4, { 1, 2, 3, 4, X, X, X, X, 100, X, 100 }, true },

	{ "GeometryEmitsPoints", R"(
#pragma QOR stage(vertex)
layout(location=0) flat out int id;
void main() { gl_Position = pixel(gl_VertexID*2+1); id = gl_VertexID+1; }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
layout(location=0) flat in int id[];
layout(location=0) flat out int tag;
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		tag = id[i]*10;
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
layout(location=0) flat in int tag;
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_TRIANGLES, 3, { X, 10, X, 20, X, 30 }, true },

	// Each vertex carries what its output held at its own EmitVertex.
	{ "ImplicitOutputBetweenEmitsInHelper", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(gl_VertexID); }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
void emit(int i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }
void main() { out vec4 color = vec4(1.0); emit(0); color = vec4(2.0); emit(1); color = vec4(3.0); emit(2); }
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(color.x); }
)", GL_TRIANGLES, 3, { 1, 2, 3 }, false },

	// The same in plain GLSL, for glslang to confirm the words.
	{ "OutputBetweenEmitsInHelper", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(gl_VertexID); }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
layout(location=0) out vec4 color;
void emit(int i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }
void main() { color = vec4(1.0); emit(0); color = vec4(2.0); emit(1); color = vec4(3.0); emit(2); }
#pragma QOR stage(fragment)
layout(location=0) in vec4 color;
void main() { results[int(gl_FragCoord.x)] = uint(color.x); }
)", GL_TRIANGLES, 3, { 1, 2, 3 }, true },

	{ "OutputInLoopBeforeEmitTwoCallsDeep", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(0); }
#pragma QOR stage(geometry)
layout(points) in;
layout(points, max_vertices=4) out;
layout(location=0) out float shade;
void put(int i) { gl_Position = pixel(i); EmitVertex(); }
void corner(int i) { put(i); }
void main()
{
	for(int i=0; i<3; ++i)
	{
		shade = float(i)*0.5+0.5;
		corner(i);
	}
	shade = 4.0;
	corner(3);
}
#pragma QOR stage(fragment)
layout(location=0) in float shade;
void main() { results[int(gl_FragCoord.x)] = uint(shade*10.0); }
)", GL_POINTS, 1, { 5, 10, 15, 40 }, true },

	// What a round assigns after its EmitVertex is the next round's vertex's.
	{ "OutputAfterEmitInLoop", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(0); }
#pragma QOR stage(geometry)
layout(points) in;
layout(points, max_vertices=3) out;
layout(location=0) out float v;
void emit(int i) { gl_Position = pixel(i); EmitVertex(); }
void main()
{
	v = 5.0;
	for(int i=0; i<3; ++i)
	{
		emit(i);
		v = float(i+10);
	}
	v = 99.0;
}
#pragma QOR stage(fragment)
layout(location=0) in float v;
void main() { results[int(gl_FragCoord.x)] = uint(v); }
)", GL_POINTS, 1, { 5, 10, 11 }, true },

	/* The fragment is discarded, so the first store is its last.  Mesa 22
	itself drops a store that a later one in the same block overwrites,
	discard or not: the guard gives the first store a block of its own. */
	{ "StoreBeforeHelperThatDiscards", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(3); }
#pragma QOR stage(fragment)
void clip(float x) { if(x>2.0) discard; }
void main()
{
	if(gl_FragCoord.x<16.0)
		hits = 10u;
	clip(gl_FragCoord.x);
	hits = 20u;
}
)", GL_POINTS, 1, { }, true, 10 },

	// A helper that may discard ends in a return the fragment never reaches.
	{ "HelperEndsInCodeAfterDiscard", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(gl_VertexID); }
#pragma QOR stage(fragment)
int keep(int x)
{
	if(x == 1)
	{
		results[x] = 7u;
		discard;
		results[x] = 8u;
	}
	if(x == 2)
		return x*2;
	results[x] = 9u;
	discard;
	return -1;
}
void main() { int x = int(gl_FragCoord.x); int k = keep(x); results[x] = uint(k); }
)", GL_POINTS, 3, { 9, 7, 4 }, true },

	/* The discard's condition folds to true, so what follows it goes, but
	for the return GLSL needs in a function that returns a value. */
	{ "HelperWhoseDiscardFoldsToAlways", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(gl_VertexID); }
#pragma QOR stage(fragment)
int give(out int p, int x)
{
	p = x;
	for(int i = 0; i <= x; ++i)
		results[i + 1] = 3u;
	if(((238617829 * 4) & 7) == 4)
		discard;
	results[x] = 5u;
	return x + p;
}
void main() { int x = int(gl_FragCoord.x); int q; give(q, x); give(q, x + 1); results[x] = 6u; }
)", GL_POINTS, 1, { X, 3, X }, true },

	// The same where the return lives only in the branch that folds away.
	{ "HelperWhoseDiscardingBranchFoldsToAlways", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(gl_VertexID); }
#pragma QOR stage(fragment)
int give(out int p, int x)
{
	p = x;
	for(int i = 0; i <= x; ++i)
		results[i + 1] = 3u;
	if(((238617829 * 4) & 7) == 4)
		discard;
	else
		return x + p;
}
void main() { int x = int(gl_FragCoord.x); int q; give(q, x); give(q, x + 1); results[x] = 6u; }
)", GL_POINTS, 1, { X, 3, X }, true },

	/* Each helper's discard folds to always, so what follows goes but for
	the return GLSL needs, whose value was a local declared after the
	discard.  Pixels 1 to 3 call one helper each, twice so that it stays a
	function of its own, and are discarded; the others store. */
	{ "HelpersWhoseDiscardFoldsToAlwaysReturnLocals", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(gl_VertexID); }
#pragma QOR stage(fragment)
struct Pair { int k; vec2 v; };
const bool always = true;
int tail(int x)
{
	if(1 < 2)
		discard;
	int y = x * 2;
	for(int j = 0; j < 4; ++j)
		y += int(results[j]);
	results[x] = 5u;
	return y;
}
int in_loop(int x)
{
	for(int i = 0; i < x; ++i)
	{
		if(always)
			discard;
		int y = x * 3;
		results[x] = 6u;
		return y;
	}
	return 0;
}
Pair pair(int x)
{
	if(always)
		discard;
	Pair p = Pair(x, vec2(results[x]));
	results[x] = 7u;
	return p;
}
void main()
{
	int x = int(gl_FragCoord.x);
	uint w = uint(x + 10);
	if(x == 1)
		w = uint(tail(x) + tail(x + 1));
	else if(x == 2)
		w = uint(in_loop(x) + in_loop(x + 1));
	else if(x == 3)
		w = uint(pair(x).k + pair(x + 1).k);
	results[x] = w;
}
)", GL_POINTS, 5, { 10, X, X, X, 14 }, true },

	/* Pixel 1 is discarded in round 1, after round 1's store.  A bound
	Mesa cannot see keeps the loop rolled: unrolled, Mesa drops the rounds'
	stores itself, as above. */
	{ "StoreInRoundBeforeHelperThatDiscards", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(1); }
#pragma QOR stage(fragment)
void cut(int i, int p) { if(i==p) discard; }
void main()
{
	int p = int(gl_FragCoord.x);
	for(int i=0; i<3+int(gl_FragCoord.y); ++i)
	{
		hits = uint(10+i);
		cut(i, p);
	}
	hits = 99u;
}
)", GL_POINTS, 1, { }, true, 11 },

	// Pixel 1 is discarded in round 1, before its store: round 0's stays.
	{ "StoreInEarlierRoundBeforeDiscard", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = pixel(1); }
#pragma QOR stage(fragment)
void main()
{
	int p = int(gl_FragCoord.x);
	for(int i=0; i<3+int(gl_FragCoord.y); ++i)
	{
		if(i==p)
			discard;
		hits = uint(10+i);
	}
	hits = 99u;
}
)", GL_POINTS, 1, { }, true, 10 },

	// A stage that emits nothing draws nothing, though its main ends up empty.
	{ "GeometryThatEmitsNothing", R"(
#pragma QOR stage(vertex)
void main() { gl_Position = vec4(gl_VertexID==1 ? 3.0 : -1.0, gl_VertexID==2 ? 3.0 : -1.0, 0.5, 1.0); }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
layout(location=0) flat out int tag;
void main()
{
	const int copies = 0;
	for(int i = 0; i < copies; i++) { gl_Position = gl_in[0].gl_Position; tag = i+1; EmitVertex(); }
}
#pragma QOR stage(fragment)
layout(location=0) flat in int tag;
void main() { results[int(gl_FragCoord.x)] = uint(tag); hits = 1u; }
)", GL_TRIANGLES, 3, { }, true },

	/* Explicit locations one apart on every interface: the outer level of
	a per-vertex input is one element per vertex, not locations of its own. */
	{ "GeometryPointInputsOneApart", R"(
#pragma QOR stage(vertex)
layout(location=0) flat out int a;
layout(location=1) flat out int c;
void main() { gl_Position = pixel(gl_VertexID*2); a = gl_VertexID+1; c = gl_VertexID*100; }
#pragma QOR stage(geometry)
layout(points) in;
layout(points, max_vertices=1) out;
layout(location=0) flat in int a[];
layout(location=1) flat in int c[];
layout(location=0) flat out int tag;
layout(location=1) flat out int more;
void main() { gl_Position = gl_in[0].gl_Position; tag = a[0]+c[0]; more = a[0]*1000; EmitVertex(); }
#pragma QOR stage(fragment)
layout(location=0) flat in int tag;
layout(location=1) flat in int more;
void main() { results[int(gl_FragCoord.x)] = uint(tag+more); }
)", GL_POINTS, 3, { 1001, X, 2102, X, 3203 }, true },

	{ "GeometryLineInputsOneApart", R"(
#pragma QOR stage(vertex)
layout(location=0) flat out int a;
layout(location=1) flat out ivec2 c;
void main() { gl_Position = pixel(gl_VertexID*3); a = gl_VertexID+1; c = ivec2(gl_VertexID*10, 5); }
#pragma QOR stage(geometry)
layout(lines) in;
layout(points, max_vertices=2) out;
layout(location=0) flat in int a[];
layout(location=1) flat in ivec2 c[];
layout(location=0) flat out int tag;
void main()
{
	for(int i=0; i<2; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		tag = a[i]+c[i].x+c[i].y;
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
layout(location=0) flat in int tag;
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_LINES, 4, { 6, X, X, 17, X, X, 28, X, X, 39 }, true },

	{ "GeometryTriangleInputsOneApart", R"(
#pragma QOR stage(vertex)
layout(location=0) flat out int a;
layout(location=1) flat out int c;
layout(location=2) out float d;
void main() { gl_Position = pixel(gl_VertexID*2+1); a = gl_VertexID+1; c = gl_VertexID*100; d = float(gl_VertexID)*0.5; }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
layout(location=0) flat in int a[];
layout(location=1) flat in int c[];
layout(location=2) in float d[];
layout(location=0) flat out int tag;
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		tag = a[i]+c[i]+int(d[i]*20.0);
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
layout(location=0) flat in int tag;
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_TRIANGLES, 3, { X, 1, X, 112, X, 223 }, true },

	/* Interface blocks between stages beside loose flat outputs: on SPIR-V,
	where stages meet by location alone, a block and a loose output must
	not share one, and the reading stage must find the block where the
	writing stage put it.  A per-vertex array of blocks takes the locations
	of one vertex. */
	{ "InterfaceBlocksToFragment", R"(
#pragma QOR stage(vertex)
flat out int tag;
out VS { vec4 c; float k; } vs;
void main()
{
	gl_Position = pixel(gl_VertexID*2);
	tag = gl_VertexID+7;
	vs.c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	vs.k = 6.0;
}
#pragma QOR stage(fragment)
in VS { vec4 c; float k; } vs;
void main() { results[int(gl_FragCoord.x)] = uint(vs.c.x+vs.c.y*10.0+vs.c.z*100.0+vs.c.w*1000.0+vs.k*10000.0)+uint(tag)*100000u; }
)", GL_POINTS, 3, { 764321, X, 864322, X, 964323 }, false },

	{ "InterfaceBlocksThroughGeometry", R"(
#pragma QOR stage(vertex)
out VS { vec4 c; float k; } vs;
flat out int tag;
void main()
{
	gl_Position = pixel(gl_VertexID*2+1);
	vs.c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	vs.k = 6.0;
	tag = gl_VertexID+7;
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
in VS { vec4 c; float k; } vs[];
flat in int tag[];
flat out int id;
out GS { vec2 w; float v; } gs;
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		id = tag[i];
		gs.w = vs[i].c.xw;
		gs.v = vs[i].k;
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
in GS { vec2 w; float v; } gs;
void main() { results[int(gl_FragCoord.x)] = uint(gs.w.x+gs.w.y*10.0+gs.v*100.0)+uint(id)*1000u; }
)", GL_TRIANGLES, 3, { X, 7641, X, 8642, X, 9643 }, false },

	// Blocks go around a loose output's own location, a block without an instance name too.
	{ "InterfaceBlocksAroundExplicitLocation", R"(
#pragma QOR stage(vertex)
layout(location=1) flat out int tag;
out VS { vec4 c; float k; } vs;
out Extra { vec2 e; };
void main()
{
	gl_Position = pixel(gl_VertexID*2);
	tag = gl_VertexID+7;
	vs.c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	vs.k = 6.0;
	e = vec2(5.0, 8.0);
}
#pragma QOR stage(fragment)
layout(location=1) flat in int tag;
in VS { vec4 c; float k; } vs;
in Extra { vec2 e; };
void main() { results[int(gl_FragCoord.x)] = uint(vs.c.x+vs.c.w*10.0+vs.k*100.0+e.x*1000.0+e.y*10000.0)+uint(tag)*100000u; }
)", GL_POINTS, 3, { 785641, X, 885642, X, 985643 }, false },

	/* A block links by its name whether either side gives it an instance
	name or not; the reader's own vs (zero, as no one sets it) stays its own. */
	{ "BlockNamedByTheWriterAlone", R"(
#pragma QOR stage(vertex)
out VS { vec4 c; float k; } vs;
void main()
{
	gl_Position = pixel(gl_VertexID*2);
	vs.c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	vs.k = 6.0;
}
#pragma QOR stage(fragment)
in VS { vec4 c; float k; };
uniform float vs;
void main() { results[int(gl_FragCoord.x)] = uint(c.x+c.y*10.0+c.z*100.0+c.w*1000.0+k*10000.0+vs); }
)", GL_POINTS, 3, { 64321, X, 64322, X, 64323 }, false },

	{ "BlockNamedByTheReaderAlone", R"(
#pragma QOR stage(vertex)
out VS { vec4 c; float k; };
void main()
{
	gl_Position = pixel(gl_VertexID*2);
	c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	k = 6.0;
}
#pragma QOR stage(fragment)
in VS { vec4 c; float k; } vs;
void main() { results[int(gl_FragCoord.x)] = uint(vs.c.x+vs.c.y*10.0+vs.c.z*100.0+vs.c.w*1000.0+vs.k*10000.0); }
)", GL_POINTS, 3, { 64321, X, 64322, X, 64323 }, false },

	{ "UnnamedBlockReadPerVertexByGeometry", R"(
#pragma QOR stage(vertex)
out VS { vec4 c; float k; };
void main()
{
	gl_Position = pixel(gl_VertexID*2+1);
	c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	k = 6.0;
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
in VS { vec4 c; float k; } vs[];
layout(location=0) flat out int tag;
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		tag = int(vs[i].c.x+vs[i].c.w*10.0+vs[i].k*100.0);
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
layout(location=0) flat in int tag;
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_TRIANGLES, 3, { X, 641, X, 642, X, 643 }, false },

	{ "UnnamedBlockReadPerVertexByTessellationControl", R"(
#pragma QOR stage(vertex)
out VS { vec4 c; float k; };
void main()
{
	gl_Position = vec4(gl_VertexID==1 ? 3.0 : -1.0, gl_VertexID==2 ? 3.0 : -1.0, 0.5, 1.0);
	c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	k = 6.0;
}
#pragma QOR stage(tess_control)
layout(vertices=3) out;
in VS { vec4 c; float k; } vs[];
layout(location=0) flat out int b[];
void main()
{
	gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
	b[gl_InvocationID] = int(vs[gl_InvocationID].c.x+vs[gl_InvocationID].c.w*10.0+vs[gl_InvocationID].k*100.0);
	gl_TessLevelOuter[0] = 1.0;
	gl_TessLevelOuter[1] = 1.0;
	gl_TessLevelOuter[2] = 1.0;
	gl_TessLevelInner[0] = 1.0;
}
#pragma QOR stage(tess_eval)
layout(triangles, equal_spacing) in;
layout(location=0) flat in int b[];
layout(location=0) flat out int tag;
void main()
{
	gl_Position = gl_TessCoord.x*gl_in[0].gl_Position+gl_TessCoord.y*gl_in[1].gl_Position+gl_TessCoord.z*gl_in[2].gl_Position;
	tag = b[0]+b[1]*1000+b[2]*1000000;
}
#pragma QOR stage(fragment)
layout(location=0) flat in int tag;
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 643642641), false },

	/* Arrays of blocks beside loose outputs: each element takes the block's
	locations in turn, the same on both sides. */
	{ "BlockArrayToFragment", R"(
#pragma QOR stage(vertex)
out VS { vec4 c; float k; } vs[2];
flat out int tag;
void main()
{
	gl_Position = pixel(gl_VertexID*2);
	vs[0].c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	vs[0].k = 5.0;
	vs[1].c = vec4(6.0, 7.0, 8.0, 9.0);
	vs[1].k = 1.0;
	tag = gl_VertexID+2;
}
#pragma QOR stage(fragment)
in VS { vec4 c; float k; } vs[2];
void main()
{
	results[int(gl_FragCoord.x)] = uint(vs[0].c.x+vs[0].c.w*10.0+vs[0].k*100.0+vs[1].c.x*1000.0+vs[1].c.w*10000.0+vs[1].k*100000.0)+uint(tag)*1000000u;
}
)", GL_POINTS, 3, { 2196541, X, 3196542, X, 4196543 }, false },

	{ "BlockArrayThroughGeometry", R"(
#pragma QOR stage(vertex)
out VS { vec4 c; float k; } vs;
void main()
{
	gl_Position = pixel(gl_VertexID*2+1);
	vs.c = vec4(float(gl_VertexID+1), 2.0, 3.0, 4.0);
	vs.k = 6.0;
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
in VS { vec4 c; float k; } vs[];
layout(location=0) flat out int tag;
out GS { vec2 w; float v; } gs[2];
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		tag = i+1;
		gs[0].w = vs[i].c.xw;
		gs[0].v = vs[i].k;
		gs[1].w = vec2(float(i+7), 8.0);
		gs[1].v = 9.0;
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
in GS { vec2 w; float v; } gs[2];
layout(location=0) flat in int tag;
void main() { results[int(gl_FragCoord.x)] = uint(gs[0].w.x+gs[0].w.y*10.0+gs[0].v*100.0+gs[1].w.x*1000.0+gs[1].w.y*10000.0+gs[1].v*100000.0)+uint(tag)*1000000u; }
)", GL_TRIANGLES, 3, { X, 1987641, X, 2988642, X, 3989643 }, false },

	/* Tessellation's per-vertex inputs and the control stage's per-vertex
	outputs at locations one apart.  A patch tessellated at level 1 is the
	triangle itself, covering the row, with one tag for all of it.  The
	arrays are sized as GLSL sizes them: inputs by gl_MaxPatchVertices,
	control outputs by the patch's vertices. */
	{ "TessellationInputsOneApart", R"(
#pragma QOR stage(vertex)
layout(location=0) flat out int a;
layout(location=1) flat out int c;
void main()
{
	gl_Position = vec4(gl_VertexID==1 ? 3.0 : -1.0, gl_VertexID==2 ? 3.0 : -1.0, 0.5, 1.0);
	a = gl_VertexID+1;
	c = gl_VertexID*100;
}
#pragma QOR stage(tess_control)
layout(vertices=3) out;
layout(location=0) flat in int a[];
layout(location=1) flat in int c[];
layout(location=0) flat out int b[];
layout(location=1) flat out int e[];
void main()
{
	gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
	b[gl_InvocationID] = a[gl_InvocationID];
	e[gl_InvocationID] = c[gl_InvocationID];
	gl_TessLevelOuter[0] = 1.0;
	gl_TessLevelOuter[1] = 1.0;
	gl_TessLevelOuter[2] = 1.0;
	gl_TessLevelInner[0] = 1.0;
}
#pragma QOR stage(tess_eval)
layout(triangles, equal_spacing) in;
layout(location=0) flat in int b[];
layout(location=1) flat in int e[];
layout(location=0) flat out int tag;
void main()
{
	gl_Position = gl_TessCoord.x*gl_in[0].gl_Position+gl_TessCoord.y*gl_in[1].gl_Position+gl_TessCoord.z*gl_in[2].gl_Position;
	tag = b[0]+b[1]*10+b[2]*100+e[0]+e[1]+e[2];
}
#pragma QOR stage(fragment)
layout(location=0) flat in int tag;
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 321+300), true },

	/* Per-vertex inputs and a tessellation control stage's per-vertex
	outputs that nothing places: each takes the locations of one vertex, a
	matrix one per column.  The inputs take their places from the outputs
	they read; the control stage's outputs are placed by their counts, and
	counted whole, 16 vertices each, they would pass the 32 locations a stage
	writes.  The reading stages name each type. */
	{ "UnplacedGeometryInputsOfEveryShape", EVERY_SHAPE_VERTEX R"(
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
void main()
{
	out int tag = 0;
	for(int i=0; i<3; ++i)
	{
		int k = n[i];
		ivec2 q = p[i];
		vec3 d = c[i];
		mat2 w = m[i];
		gl_Position = pixel(i*2+1);
		tag = digits(k, q, d, w);
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_TRIANGLES, 3, { X, 4173921, X, 5264832, X, 6355743 }, false },

	{ "UnplacedTessellationInputsAndOutputsOfEveryShape", EVERY_SHAPE_VERTEX R"(
#pragma QOR stage(tess_control)
layout(vertices=16) out;
flat out int tn[];
flat out ivec2 tp[];
out vec3 tc[];
out mat2 tm[];
void main()
{
)" EVERY_SHAPE_CONTROL_READS R"(	tn[v] = k; tp[v] = q; tc[v] = d; tm[v] = w;
	for(int j=0; j<3; ++j)
		gl_TessLevelOuter[j] = 1.0;
	gl_TessLevelInner[0] = 1.0;
}
#pragma QOR stage(tess_eval)
layout(triangles, equal_spacing) in;
flat in int tn[];
flat in ivec2 tp[];
in vec3 tc[];
in mat2 tm[];
void main()
{
	gl_Position = gl_TessCoord.x*gl_in[0].gl_Position+gl_TessCoord.y*gl_in[1].gl_Position+gl_TessCoord.z*gl_in[2].gl_Position;
	out int tag = 0;
	for(int i=0; i<3; ++i)
		tag += (i+1)*digits(tn[i], tp[i], tc[i], tm[i]);
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 33770814), false },

	/* An evaluation stage that reads a control stage's per-vertex outputs
	without declaring them: its inputs take gl_MaxPatchVertices, as GLSL
	wants, not the control stage's 4 vertices, while a patch array keeps its
	own size.  The control stage's inputs are read undeclared too. */
	{ "UndeclaredTessellationEvaluationInputsOfEveryShape", EVERY_SHAPE_VERTEX R"(
#pragma QOR stage(tess_control)
layout(vertices=4) out;
flat out int tn[];
flat out ivec2 tp[];
out vec3 tc[];
out mat2 tm[];
patch out float tw[2];
void main()
{
)" EVERY_SHAPE_CONTROL_READS R"(	tn[v] = k+v; tp[v] = q; tc[v] = d; tm[v] = w;
	tw[0] = 7.0;
	tw[1] = 1.0;
	for(int j=0; j<3; ++j)
		gl_TessLevelOuter[j] = 1.0;
	gl_TessLevelInner[0] = 1.0;
}
#pragma QOR stage(tess_eval)
layout(triangles, equal_spacing) in;
void main()
{
	gl_Position = gl_TessCoord.x*gl_in[0].gl_Position+gl_TessCoord.y*gl_in[1].gl_Position+gl_TessCoord.z*gl_in[2].gl_Position;
	out int tag = int(tw[0])*100000000;
	for(int i=0; i<4; ++i)
	{
		int k = tn[i];
		ivec2 q = tp[i];
		vec3 d = tc[i];
		mat2 w = tm[i];
		tag += (i+1)*digits(k, q, d, w);
	}
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 750466518), false },

	{ "VertexOutputFromHelper", R"(
#pragma QOR stage(vertex)
float weight(int i) { return float(i*i+1); }
void main() { gl_Position = pixel(gl_VertexID); out float w = weight(gl_VertexID); }
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(w); }
)", GL_POINTS, 4, { 1, 2, 5, 10 }, false },

	/* The stages after the vertex stage never name the types of the inputs
	that interface generation gives them, nor the geometry stage that of the
	matrix it passes on; the built-in declarations come along all the same. */
	{ "UnnamedIntAndMatrixInputTypes", R"(
#pragma QOR stage(vertex)
void main()
{
	gl_Position = pixel(gl_VertexID);
	flat out ivec2 i1 = ivec2(gl_VertexID+1, 2);
	flat out uvec2 u1 = uvec2(3, gl_VertexID*4);
	out mat2 m = mat2(1.0, 2.0, float(gl_VertexID), 5.0);
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(i1.x*i1.y)+u1.x*10u+u1.y*100u+uint(m[1].x+m[1].y)*1000u; }
)", GL_POINTS, 3, { 5032, 6434, 7836 }, false },

	{ "UnnamedIntAndMatrixInputTypesThroughGeometry", R"(
#pragma QOR stage(vertex)
void main()
{
	gl_Position = pixel(gl_VertexID*2+1);
	flat out ivec2 i1 = ivec2(gl_VertexID+1, 2);
	flat out uvec2 u1 = uvec2(3, gl_VertexID*4);
	out mat2 m = mat2(1.0, 2.0, float(gl_VertexID), 5.0);
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
void main()
{
	for(int k=0; k<3; ++k)
	{
		gl_Position = gl_in[k].gl_Position;
		flat out int tag = i1[k].x+i1[k].y*10+int(u1[k].x*100u+u1[k].y*1000u);
		passthrough[k];
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(tag)+uint(m[1].x+m[1].y)*10000u; }
)", GL_TRIANGLES, 3, { X, 50321, X, 64322, X, 78323 }, false },

	/* A geometry stage hands on what passthrough names whether or not it
	reads it too.  An integer it hands on stays flat, as the fragment stage
	reads it; a float declared flat, in a body or at the top of a stage,
	stays flat, and one that is not is interpolated across the triangle (f is
	i+0.5 at pixel i). */
	{ "GeometryPassesOnTheInputsItReads", R"(
#pragma QOR stage(vertex)
void main()
{
	gl_Position = pixel(gl_VertexID*2+1);
	out vec2 w = vec2(float(gl_VertexID+1), 3.0);
	out float s = 5.0;
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
void main()
{
	for(int k=0; k<3; ++k)
	{
		out float t = w[k].x*2.0;
		passthrough[k];
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(w.x)+uint(w.y)*10u+uint(t)*100u+uint(s)*1000u; }
)", GL_TRIANGLES, 3, { X, 5231, X, 5432, X, 5633 }, false },

	{ "GeometryKeepsTheInterpolationOfWhatItPassesOn", R"(
#pragma QOR stage(vertex)
flat out float h;
void main()
{
	int v = gl_VertexID;
	gl_Position = vec4(v==1 ? 3.0 : -1.0, v==2 ? 3.0 : -1.0, 0.5, 1.0);
	out int n = v+1;
	out ivec2 q = ivec2(v+4, v*2);
	out uvec2 u = uvec2(uint(v)+1u, 7u);
	out float f = (v==1 ? 32.0 : 0.0);
	flat out float g = float(v*v);
	h = float(v*3);
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
flat in float h[];
void main()
{
	for(int k=0; k<3; ++k)
		if(n[k]>0)
		{
			passthrough[k];
			EmitVertex();
		}
}
#pragma QOR stage(fragment)
void main()
{
	results[int(gl_FragCoord.x)] = uint(f)+uint(n)*100u+uint(q.x)*1000u+uint(q.y)*10000u+u.x*100000u+u.y*1000000u+uint(g)*10000000u+uint(h)*100000000u;
}
)", GL_TRIANGLES, 3, { 647346300, 647346301, 647346302, 647346303, 647346304, 647346305, 647346306, 647346307,
	647346308, 647346309, 647346310, 647346311, 647346312, 647346313, 647346314, 647346315 }, false },

	/* GLSL assigns no whole block: passthrough copies a block member by
	member, arrays and structs whole, whether the geometry stage declares the
	block (VS) or takes it undeclared (WS).  The block types made for them
	take names the user's types do not have. */
	{ "GeometryPassesOnBlocks", R"(
struct Pair { float x; vec2 y; };
#pragma QOR stage(vertex)
out VS { vec4 c; float a[2]; Pair p; } vs;
out WS { int n; vec2 w; } ws;
void main()
{
	int v = gl_VertexID;
	gl_Position = pixel(v*2+1);
	vs.c = vec4(float(v+1), 2.0, 3.0, 4.0);
	vs.a[0] = 5.0;
	vs.a[1] = float(v+6);
	vs.p = Pair(7.0, vec2(8.0, float(v)));
	ws.n = v+1;
	ws.w = vec2(3.0, 1.0);
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
in VS { vec4 c; float a[2]; Pair p; } vs[];
struct _out_VS { float x; };
void main()
{
	for(int k=0; k<3; ++k)
	{
		out float t = vs[k].c.x*2.0+_out_VS(0.0).x;
		passthrough[k];
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
void main()
{
	results[int(gl_FragCoord.x)] = uint(vs.c.x)+uint(vs.a[1])*10u+uint(vs.p.y.y)*100u+uint(vs.c.w+vs.a[0]+vs.p.x)*1000u+
		uint(ws.n)*100000u+uint(ws.w.x)*1000000u+uint(t)*10000000u;
}
)", GL_TRIANGLES, 3, { X, 23116061, X, 43216172, X, 63316283 }, false },

	/* The next stage may declare what passthrough hands on, loose or as a
	block, whether the geometry stage declares it too (c, VS) or not (d, WS),
	and links to it under a name other than its uniforms', as h travels
	through both passthroughs; the copy of c reads the input, not the local. */
	{ "NextStageDeclaresWhatGeometryPassesOn", R"(
#pragma QOR stage(vertex)
in vec4 h;
out vec4 c;
out float d;
out VS { vec2 w; int n; } vs;
out WS { float e; } ws;
void main()
{
	int v = gl_VertexID;
	gl_Position = pixel(v*2+1);
	c = vec4(float(v+1), 2.0, 3.0, 4.0);
	d = 6.0;
	vs.w = vec2(5.0, float(v));
	vs.n = v+7;
	ws.e = 8.0;
	passthrough;
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
in vec4 c[];
in VS { vec2 w; int n; } vs[];
void main()
{
	for(int k=0; k<3; ++k)
	{
		float c = 7.0;
		passthrough[k];
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
in vec4 c;
in float d;
in VS { vec2 w; int n; } vs;
in WS { float e; } ws;
uniform vec4 _gs_out_c;
uniform vec4 _gs_out_h;
void main()
{
	results[int(gl_FragCoord.x)] = uint(c.x+_gs_out_c.x+_gs_out_h.x)+uint(c.w)*10u+uint(vs.w.x)*100u+uint(vs.w.y)*1000u+
		uint(vs.n)*10000u+uint(d)*100000u+uint(ws.e)*1000000u+uint(h.w)*10000000u;
}
)", GL_TRIANGLES, 3, { X, 18670541, X, 18681542, X, 18692543 }, false },

	/* What passthrough hands on takes a name no stage wrote: _vs_out_v is
	the user's own output, the shared section's constant takes the next
	name, and the name made for v is not made again for v_1.  Its copy of v
	reads the input, not the local that the user named so. */
	{ "PassthroughNamesMeetNoUserName", R"(
const float _vs_out_v_1 = 3.0;
float three() { return _vs_out_v_1; }
#pragma QOR stage(vertex)
in vec4 v;
in vec4 v_1;
out vec4 _vs_out_v;
void main()
{
	int v = gl_VertexID;
	gl_Position = pixel(v*2);
	_vs_out_v = vec4(float(v+2));
	passthrough;
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(_vs_out_v.x)+uint(v.w)*10u+uint(v_1.w)*100u+uint(three())*1000u; }
)", GL_POINTS, 3, { 3112, X, 3113, X, 3114 }, false },

	/* A control stage's output declared in a function is the invocation's
	vertex of a per-vertex output, also where later statements and a helper
	name it, while a patch output stays one for the patch, or the array it
	was declared. */
	{ "ControlOutputsDeclaredInFunctions", EVERY_SHAPE_VERTEX R"(
#pragma QOR stage(tess_control)
layout(vertices=4) out;
void put(vec3 d) { out vec3 td = d; td.z += 1.0; }
void main()
{
)" EVERY_SHAPE_CONTROL_READS R"(	out int tk = k+v;
	out ivec2 tq;
	tq = q;
	tq.y += 1;
	put(d);
	out mat2 tw = w;
	patch out float pw = 7.0;
	patch out float pa[2];
	pa[0] = 1.0;
	pa[1] = 3.0;
)" EVERY_SHAPE_CONTROL_LEVELS EVERY_SHAPE_EVALUATION_START R"(	out int tag = int(pw+pa[1]-pa[0])*100000000;
	for(int i=0; i<4; ++i)
		tag += (i+1)*digits(tk[i], tq[i], td[i], tw[i]);
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 950567518), false },

	// Integer patch outputs declared in the control stage's main.
	{ "IntegerPatchOutputsDeclaredInMain", EVERY_SHAPE_VERTEX R"(
#pragma QOR stage(tess_control)
layout(vertices=3) out;
void main()
{
)" EVERY_SHAPE_CONTROL_READS R"(	patch out ivec2 pq = ivec2(4, 5);
	patch out int total = 6;
	out int tk = k;
)" EVERY_SHAPE_CONTROL_LEVELS EVERY_SHAPE_EVALUATION_START R"(	out int tag = pq.x+pq.y*10+total*100+(tk[0]+tk[1]*10+tk[2]*100)*1000;
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 321654), false },

	/* A control stage's passthrough hands on each control point's own
	vertex, its position and its values, ints still flat. */
	{ "ControlStagePassthrough", EVERY_SHAPE_VERTEX R"(
#pragma QOR stage(tess_control)
layout(vertices=3) out;
void main()
{
	passthrough;
)" EVERY_SHAPE_CONTROL_LEVELS EVERY_SHAPE_EVALUATION_START R"(	out int tag = 0;
	for(int i=0; i<3; ++i)
		tag += (i+1)*digits(n[i], p[i], c[i], m[i]);
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 33770814), false },

	/* A control stage's passthrough copies a block member by member into
	the invocation's vertex, an array and a struct member whole; the
	evaluation stage takes the block undeclared, or declares what it takes
	(WS, f). */
	{ "ControlStagePassesOnBlocks", R"(
struct Pair { float x; vec2 y; };
#pragma QOR stage(vertex)
out VS { vec4 c; float a[2]; Pair p; } vs;
out WS { float e; } ws;
out float f;
void main()
{
	int v = gl_VertexID;
	gl_Position = vec4(v==1 ? 3.0 : -1.0, v==2 ? 3.0 : -1.0, 0.5, 1.0);
	vs.c = vec4(float(v+1), 2.0, 3.0, 4.0);
	vs.a[0] = 5.0;
	vs.a[1] = float(v+6);
	vs.p = Pair(7.0, vec2(8.0, float(v)));
	ws.e = 1.0;
	f = 2.0;
}
#pragma QOR stage(tess_control)
layout(vertices=3) out;
void main()
{
	passthrough;
)" EVERY_SHAPE_CONTROL_LEVELS R"(
#pragma QOR stage(tess_eval)
layout(triangles, equal_spacing) in;
in WS { float e; } ws[];
in float f[];
void main()
{
	gl_Position = gl_TessCoord.x*gl_in[0].gl_Position+gl_TessCoord.y*gl_in[1].gl_Position+gl_TessCoord.z*gl_in[2].gl_Position;
	out int tag = 0;
	for(int i=0; i<3; ++i)
		tag += (i+1)*int(vs[i].c.x+vs[i].a[1]*10.0+vs[i].p.y.y*100.0)+int(vs[i].c.w+vs[i].a[0]+vs[i].p.x+ws[i].e)*1000+
			int(f[i])*100000;
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(tag); }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 652254), false },

	/* A block's members keep their own interpolation across a triangle whose
	middle vertex lies four times as deep: the flat ones hold the last
	vertex's values, the noperspective one, and a loose one, go straight
	across the row (odd numbers up and down), and the plain one bends
	(s: 1 3 5 7 9 12 15 18 22 27 32 39 47 57 70 88). */
	{ "BlockMembersKeepTheirInterpolation", R"(
#pragma QOR stage(vertex)
out VS { flat int i; flat float f; float s; noperspective float n; } vs;
noperspective out float l;
void main()
{
	int v = gl_VertexID;
	float w = (v==1 ? 4.0 : 1.0);
	gl_Position = vec4(v==1 ? 1.0 : -1.0, float(v-1)*float(v!=1), 0.5, 1.0)*w;
	vs.i = v+5;
	vs.f = float(v*v*10+2);
	vs.s = (v==0 ? 1.0 : v==1 ? 99.0 : 0.0);
	vs.n = (v==1 ? 32.0 : 0.0);
	l = (v==0 ? 64.0 : 0.0);
}
#pragma QOR stage(fragment)
in VS { flat int i; flat float f; float s; noperspective float n; } vs;
noperspective in float l;
void main()
{
	results[int(gl_FragCoord.x)] = uint(vs.i)+uint(vs.f)*10u+uint(vs.n+0.5)*1000u+uint(vs.s+0.5)*100000u+uint(l+0.5)*10000000u;
}
)", GL_TRIANGLES, 3, { 310101427, 290303427, 270505427, 250707427, 230909427, 211211427, 191513427, 171815427,
	152217427, 132719427, 113221427, 93923427, 74725427, 55727427, 37029427, 18831427 }, false },

	/* An array output declared in a function of a stage that writes no
	per-vertex outputs is the plain array it was declared, which the
	fragment stage reads element by element. */
	{ "VertexArrayOutputDeclaredInAFunction", R"(
#pragma QOR stage(vertex)
void main()
{
	gl_Position = pixel(gl_VertexID);
	out float w[2];
	w[0] = float(gl_VertexID+1);
	w[1] = 3.0;
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(w[0])+uint(w[1])*10u; }
)", GL_POINTS, 4, { 31, 32, 33, 34 }, false },

	{ "EvaluationArrayOutputDeclaredInAFunction", EVERY_SHAPE_VERTEX R"(
#pragma QOR stage(tess_control)
layout(vertices=3) out;
void main()
{
	passthrough;
)" EVERY_SHAPE_CONTROL_LEVELS EVERY_SHAPE_EVALUATION_START R"(	out int e[2];
	e[0] = 7;
	e[1] = 0;
	for(int i=0; i<3; ++i)
		e[1] += (i+1)*digits(n[i], p[i], c[i], m[i]);
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(e[1])+uint(e[0])*100000000u; }
)", GL_PATCHES, 3, std::vector<std::uint32_t>(16, 733770814), false },

	{ "GeometryArrayOutputDeclaredInAFunction", EVERY_SHAPE_VERTEX R"(
#pragma QOR stage(geometry)
layout(triangles) in;
layout(points, max_vertices=3) out;
void main()
{
	out float g[2];
	for(int i=0; i<3; ++i)
	{
		gl_Position = pixel(i*2+1);
		g[0] = float(digits(n[i], p[i], c[i], m[i]));
		g[1] = float(i+1);
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
void main() { results[int(gl_FragCoord.x)] = uint(g[0])+uint(g[1])*10000000u; }
)", GL_TRIANGLES, 3, { X, 14173921, X, 25264832, X, 36355743 }, false },

	/* Integers the user declares between stages pass flat whether neither
	side, one or both say so, loose, in a struct and as a block's members:
	every pixel of the triangle holds its last vertex's values. */
	{ "UserIntegersPassFlatWithoutTheQualifier", R"(
struct Pair { int k; vec2 v; };
#pragma QOR stage(vertex)
out int n;
out ivec2 q;
flat out uvec2 u;
out Pair pr;
void main()
{
	int v = gl_VertexID;
	gl_Position = vec4(v==1 ? 3.0 : -1.0, v==2 ? 3.0 : -1.0, 0.5, 1.0);
	n = v+1;
	q = ivec2(v+4, v*2);
	u = uvec2(uint(v)+1u, 7u-uint(v));
	pr = Pair(v+1, vec2(0.0));
}
#pragma QOR stage(fragment)
in int n;
flat in ivec2 q;
in uvec2 u;
in Pair pr;
void main()
{
	results[int(gl_FragCoord.x)] = uint(n)+uint(q.x)*10u+uint(q.y)*100u+u.x*1000u+u.y*10000u+uint(pr.k)*100000u;
}
)", GL_TRIANGLES, 3, std::vector<std::uint32_t>(16, 353463), false },

	{ "UserBlockIntegerMembersPassFlatWithoutTheQualifier", R"(
#pragma QOR stage(vertex)
out VS { int i; flat ivec2 p; uvec2 w; float s; } vs;
void main()
{
	int v = gl_VertexID;
	gl_Position = vec4(v==1 ? 3.0 : -1.0, v==2 ? 3.0 : -1.0, 0.5, 1.0);
	vs.i = v+5;
	vs.p = ivec2(v*3, 1+v);
	vs.w = uvec2(uint(v)+2u, 9u-uint(v));
	vs.s = 2.0;
}
#pragma QOR stage(fragment)
in VS { int i; ivec2 p; flat uvec2 w; float s; } vs;
void main()
{
	results[int(gl_FragCoord.x)] = uint(vs.i)+uint(vs.p.x)*10u+uint(vs.p.y)*100u+vs.w.x*1000u+vs.w.y*10000u+uint(vs.s+0.5)*100000u;
}
)", GL_TRIANGLES, 3, std::vector<std::uint32_t>(16, 274367), false },
};

std::string word_text(std::uint32_t w)
{
	std::ostringstream out;
	out << static_cast<std::int32_t>(w) << " (0x" << std::hex << w << ")";
	return out.str();
}

void PrintTo(const StageCase& c, std::ostream* out)
{
	*out << c.name;
}

class StageExecutionTest: public testing::TestWithParam<StageCase>
{ };

TEST_P(StageExecutionTest, EveryRoadWritesTheStatedWords)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	const StageCase& c = GetParam();
	std::vector<Road> roads = { OUR_GLSL, OUR_SPIRV, GLSLANG_SPIRV, UNOPTIMISED_SPIRV };
	if(c.plain)
		roads.insert(roads.begin(), SOURCE);
	RoadRun runs[N_ROADS];
	run_roads(std::string(header)+c.source, std::vector<std::uint32_t>(width+1, X), roads, runs,
		{ c.primitive, c.count, width });

	for(Road r: roads)
	{
		const RoadRun& run = runs[r];
		std::string where = std::string("road '")+road_names[r]+"': ";
		if(!run.error.empty())
		{
			ADD_FAILURE() << where << run.error << "\n" << run.get_listing();
			continue;
		}
		bool failed = false;
		for(unsigned i=0; i<=width; ++i)
		{
			std::uint32_t expected = (i==width ? c.hits : i<c.expected.size() ? c.expected[i] : X);
			if(run.buffer[i]!=expected)
			{
				ADD_FAILURE() << where << (i==width ? std::string("hits") : "results["+std::to_string(i)+"]")
					<< " is " << word_text(run.buffer[i]) << ", expected " << word_text(expected);
				failed = true;
			}
		}
		if(failed)
			ADD_FAILURE() << where << "the driver was given\n" << run.get_listing();
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, StageExecutionTest, testing::ValuesIn(cases),
	[](const testing::TestParamInfo<StageCase>& info){ return std::string(info.param.name); });

}
}
}
