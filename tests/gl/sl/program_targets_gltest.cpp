// Programs of every target the compiler offers, linked and drawn by the
// driver from the same modules, with the pixels read back.  A stage that
// passes alone may still not link with the others of its program.  Each
// target has a process of its own: the driver reads its version overrides
// once per process.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "core/format.h"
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

/** GLSL 1.30 and GLSL ES 3.00 brought integer values between stages. */
bool has_integer_values(const Target& t)
{
	return t.version.major>=3;
}

/** GLSL 1.50 and GLSL ES 3.00 brought structs between stages. */
bool has_struct_values(const Target& t)
{
	return t.api==OPENGL_ES ? t.version.major>=3 : t.version>=Version(3, 2);
}

/** GLSL 1.50 and GLSL ES 3.20 brought interface blocks between stages. */
bool has_block_values(const Target& t)
{
	return t.version>=Version(3, 2);
}

bool lacks_block_values(const Target& t)
{
	return !has_block_values(t);
}

bool es_with_block_values(const Target& t)
{
	return t.api==OPENGL_ES && has_block_values(t);
}

bool gl_without_struct_values(const Target& t)
{
	return t.api!=OPENGL_ES && !has_struct_values(t);
}

bool es_without_struct_values(const Target& t)
{
	return t.api==OPENGL_ES && !has_struct_values(t);
}

bool es_without_non_square_matrices(const Target& t)
{
	return t.api==OPENGL_ES && t.version.major<3;
}

bool es_with_struct_values(const Target& t)
{
	return t.api==OPENGL_ES && has_struct_values(t);
}

/** What the compiler refuses of a module for some targets, at a line of
the user's. */
struct Refusal
{
	bool (*refuses)(const Target&);
	/** The text that begins the line the message names. */
	const char* line;
	/** The message after the place; %v stands for the target's GLSL version. */
	const char* message;
};

const char block_refusal[] = "Interface block 'VS': %v has no interface blocks between stages";

typedef unsigned char Pixel[4];

/** A text of the module and what stands in its place for a target. */
struct Substitution
{
	const char* text;
	const char* replacement;
};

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
	/** Hands integer values between stages, which no form can do without. */
	bool integer_values = false;
	/** For a target without structs between stages, the struct built
	inside the stage instead. */
	std::vector<Substitution> without_struct_values = { };
	/** What the module has that targets lack, refused in their place. */
	std::vector<Refusal> refusals = { };
	/** The names the block's values are set by where they are loose uniforms. */
	const char* vec4_member = "tint";
	const char* float_member = "scale";
	/** The values are members of a loose struct, which SPIR-V sets by no name. */
	bool loose_struct = false;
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

/** The colour on the last corner of both triangles of a half, where a flat
value is taken from, and others on the rest. */
std::vector<float> last_corners(const std::vector<float>& colour)
{
	const std::vector<float> others = concatenate({ 0.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f, 1.0f });
	return repeat(concatenate(others, colour), 2);
}

const float gain = 0.8f;
const unsigned texture_unit = 1;

const std::vector<float> block_colours = concatenate(repeat({ 0.2f, 0.6f, 1.0f, 1.0f }, 6), repeat({ 1.0f, 0.4f, 0.6f, 1.0f }, 6));

#define BLOCK_VERTEX "\n#pragma QOR stage(vertex)\nlayout(location=0) in vec2 position;\nlayout(location=1) in vec4 colour;\n"
#define BLOCK_FRAGMENT "#pragma QOR stage(fragment)\nlayout(location=0) out vec4 frag_color;\n"
// Stages that read the struct uniform 'tone', each a member of its own.
#define UNIFORM_TONE_STAGES BLOCK_VERTEX "void main() { gl_Position = vec4(position, 0.0, 1.0); out vec4 shade = colour*tone.gain.scale; }\n" \
	BLOCK_FRAGMENT "void main() { frag_color = shade*tone.tint; }\n"

// The vertex stage's block of most cases, written by the stage, and the colour the fragment stage makes of it.
#define VS_WRITTEN "void main() { gl_Position = vec4(position, 0.0, 1.0); vs.tint = colour; vs.k = colour.g*0.55; }\n"
#define VS_READ "void main() { frag_color = vec4(vs.tint.bgr, vs.k); }\n"

// Tessellation at level 1 hands on each triangle, its corners where they were.
#define TESS_LEVELS_TO_EVALUATION "\tgl_TessLevelOuter[0] = 1.0;\n\tgl_TessLevelOuter[1] = 1.0;\n\tgl_TessLevelOuter[2] = 1.0;\n" \
	"\tgl_TessLevelInner[0] = 1.0;\n}\n#pragma QOR stage(tess_eval)\nlayout(triangles) in;\n"
#define TESS_POSITION "\tgl_Position = gl_TessCoord.x*gl_in[0].gl_Position+gl_TessCoord.y*gl_in[1].gl_Position+gl_TessCoord.z*gl_in[2].gl_Position;\n"

const Refusal blocks_refused[] = { { lacks_block_values, "out VS", block_refusal }, { lacks_block_values, "in VS", block_refusal } };
const std::vector<Refusal> both_blocks_refused(std::begin(blocks_refused), std::end(blocks_refused));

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

	/* A row-major matrix in the block; where the block is plain uniforms,
	one without a memory layout, which the API fills column after column. */
	{ "RowMajorBlockMember", "\nlayout(binding=2) uniform Params { vec4 tint; float scale; layout(row_major) mat2x3 turn; };"
		BLOCK_VERTEX "void main() { gl_Position = vec4(position, 0.0, 1.0); out vec4 shade = colour*scale; }\n"
		BLOCK_FRAGMENT "void main() { frag_color = shade*tint+vec4(turn[1], turn[0].y); }\n", false, false, halves, concatenate(repeat({ 1.0f, 1.0f, 1.0f, 1.0f }, 6), repeat({ 0.25f, 0.5f, 1.0f, 0.75f }, 6)),
		{ 255, 87, 107, 204 }, { 140, 56, 107, 166 }, false, { }, { { es_without_non_square_matrices,
			"layout(binding=2) uniform Params", "mat2x3 requires GLSL 3.00" } } },
	/* Structs of a uniform block and of a loose uniform that both stages read,
	which GLSL ES gives different default precisions; the target without
	blocks has the block's struct loose. */
	{ "UniformBlockOfNestedStructs", R"(
struct Gain { float scale; };
struct Tone { vec4 tint; Gain gain; };
layout(binding=2) uniform Params { Tone tone; };
)" UNIFORM_TONE_STAGES, false, false, halves, concatenate(repeat({ 1.0f, 1.0f, 1.0f, 1.0f }, 6), repeat({ 0.25f, 0.5f, 1.0f, 0.75f }, 6)),
		{ 153, 61, 31, 153 }, { 38, 31, 31, 115 }, false, { }, { }, "tone.tint", "tone.gain.scale" },
	{ "LooseUniformOfNestedStructs", R"(
struct Gain { float scale; };
struct Tone { vec4 tint; Gain gain; };
uniform Tone tone;
)" UNIFORM_TONE_STAGES, false, false, halves, concatenate(repeat({ 1.0f, 1.0f, 1.0f, 1.0f }, 6), repeat({ 0.25f, 0.5f, 1.0f, 0.75f }, 6)),
		{ 153, 61, 31, 153 }, { 38, 31, 31, 115 }, false, { }, { }, "tone.tint", "tone.gain.scale", true },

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

	/* The fragment stage declares what the geometry stage's passthrough
	hands on, which links to it by name where no location places it, under
	a name other than the uniform's. */
	{ "FragmentDeclaresWhatGeometryPassesOn", R"(
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
out vec4 tint;
out VS { vec4 c; float a[2]; } vs;
void main()
{
	gl_Position = vec4(position, 0.0, 1.0);
	tint = colour;
	vs.c = colour.bgra;
	vs.a[0] = 0.5;
	vs.a[1] = colour.a;
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
in vec4 tint[];
void main()
{
	for(int i=0; i<3; ++i)
	{
		passthrough[i];
		EmitVertex();
	}
}
#pragma QOR stage(fragment)
in vec4 tint;
in VS { vec4 c; float a[2]; } vs;
uniform vec4 _gs_out_tint;
layout(location=0) out vec4 frag_color;
void main() { frag_color = vec4(tint.rg, vs.c.r, vs.a[0]+vs.a[1]*0.25)+_gs_out_tint; }
)", true, false, halves, concatenate(repeat({ 0.2f, 0.6f, 1.0f, 1.0f }, 6), repeat({ 1.0f, 0.2f, 0.6f, 1.0f }, 6)),
		{ 51, 153, 255, 191 }, { 255, 51, 153, 191 } },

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
		{ 51, 153, 255, 255 }, { 255, 51, 153, 255 } },

	/* Helpers' out and inout parameters, on every target: an old target's
	colour output is the stage's own global alone. */
	{ "HelperOutParameters", R"(
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
void place(vec2 p, out vec4 pos, inout vec4 c) { pos = vec4(p, 0.0, 1.0); c = c.gbra; }
void main() { vec4 c = colour; vec4 pos; place(position, pos, c); gl_Position = pos; out vec4 t = c; }
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void shade(vec4 v, out vec4 c) { c = v/16.0; }
void part(vec4 v, out float a) { a = v.y*0.25; }
void fade(inout vec4 c, float k) { c *= k; }
void main()
{
	vec4 s;
	shade(t, s);
	float a;
	part(t, a);
	vec4 u = t.wzyx;
	fade(u, 0.5);
	frag_color = u+s+vec4(a, 0.0, 0.0, 0.0);
}
)", false, false, halves, concatenate(repeat({ 0.4f, 0.2f, 0.8f, 1.0f }, 6), repeat({ 0.6f, 1.0f, 0.2f, 0.5f }, 6)),
		{ 182, 64, 108, 41 }, { 92, 80, 35, 135 } },

	/* Flat values from a vertex helper's out and inout parameters, and a
	struct with an integer member, so flat too.  Each triangle's last corner
	has the colour the pixels come from: any value interpolated shows. */
	{ "FlatIntegerAndStructValues", R"(
struct Pair { vec2 a; int b; };
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
void count(vec4 c, out int n, inout ivec2 s) { n = int(c.r*8.0+0.5); s += ivec2(c.gb*8.0+0.5); }
void main()
{
	gl_Position = vec4(position, 0.0, 1.0);
	int n;
	ivec2 s = ivec2(1, 0);
	count(colour, n, s);
	flat out int i1 = n;
	flat out ivec2 i2 = s;
	out Pair p = Pair(colour.ab, n+1);
	flat out float w = colour.a;
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main()
{
	ivec2 v = i2;
	int k = i1;
	Pair q = p;
	frag_color = vec4(float(k)/14.0, vec2(v)/14.0, q.a.y*w*float(q.b)/8.0);
}
)", false, false, halves, concatenate(last_corners({ 0.25f, 0.5f, 1.0f, 0.8f }), last_corners({ 1.0f, 0.125f, 0.375f, 0.4f })),
		{ 36, 91, 146, 77 }, { 146, 36, 55, 43 }, true,
		{ { "out Pair p = Pair(colour.ab, n+1);", "flat out vec2 pa = colour.ab;" }, { "Pair q = p;", "Pair q = Pair(pa, k+1);" } } },

	/* Integer values into a geometry stage, whose helpers fill a struct
	output through out and inout parameters. */
	{ "GeometryHelpersAndStructOutput", R"(
struct Tone { vec3 rgb; float a; };
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
flat out int band;
flat out ivec2 steps;
void quantise(vec4 c, out int b, out ivec2 s) { b = int(c.a*4.0+0.5); s = ivec2(c.rg*8.0+0.5); }
void main() { gl_Position = vec4(position, 0.0, 1.0); quantise(colour, band, steps); }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
flat in int band[];
flat in ivec2 steps[];
out Tone tone;
void paint(int b, ivec2 s, out Tone t) { t.rgb = vec3(vec2(s)/8.0, 0.25); t.a = float(b)/4.0; }
void lift(inout Tone t, float k) { t.rgb += vec3(k); }
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		ivec2 s = steps[i];
		Tone t;
		paint(band[i], s, t);
		lift(t, 0.125);
		tone = t;
		EmitVertex();
	}
	EndPrimitive();
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main() { Tone t = tone; frag_color = vec4(t.rgb, t.a); }
)", true, false, halves, concatenate(repeat({ 0.25f, 0.5f, 1.0f, 0.75f }, 6), repeat({ 0.625f, 0.125f, 0.0f, 0.25f }, 6)),
		{ 96, 159, 96, 191 }, { 191, 64, 96, 64 }, true },

	// Helpers with out and inout parameters in every stage, integer values through all of them.
	{ "HelpersInEveryStage", R"(
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
layout(location=1) in vec4 colour;
out vec4 tint;
flat out int level;
void split(vec4 c, out vec4 t, out int l) { t = c; l = int(c.a*4.0+0.5); }
void main() { gl_Position = vec4(position, 0.0, 1.0); split(colour, tint, level); }
#pragma QOR stage(tess_control)
layout(vertices=3) out;
in vec4 tint[];
flat in int level[];
out vec4 corner[];
flat out ivec2 marks[];
void mark(int l, out ivec2 m, inout vec4 c) { m = ivec2(l, l+1); c.b *= 0.5; }
void levels(out float a, out float b, out float c, out float inner) { a = 1.0; b = a; c = b; inner = c; }
void main()
{
	gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
	vec4 c = tint[gl_InvocationID];
	ivec2 m;
	mark(level[gl_InvocationID], m, c);
	corner[gl_InvocationID] = c;
	marks[gl_InvocationID] = m;
	levels(gl_TessLevelOuter[0], gl_TessLevelOuter[1], gl_TessLevelOuter[2], gl_TessLevelInner[0]);
}
#pragma QOR stage(tess_eval)
layout(triangles) in;
in vec4 corner[];
flat in ivec2 marks[];
out vec4 shade;
flat out int count;
void blend(vec3 w, out vec4 p, inout int n) { p = w.x*gl_in[0].gl_Position+w.y*gl_in[1].gl_Position+w.z*gl_in[2].gl_Position; n += marks[1].y; }
void main()
{
	vec4 p;
	ivec2 m = marks[0];
	int n = m.x;
	blend(gl_TessCoord, p, n);
	gl_Position = p;
	shade = corner[1];
	count = n;
}
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
in vec4 shade[];
flat in int count[];
out vec4 hue;
void emit(int i, inout vec4 c, out float k)
{
	k = float(count[i])/16.0;
	c.a = k;
	gl_Position = gl_in[i].gl_Position;
	hue = c*(1.0-k*0.5);
	EmitVertex();
}
void main()
{
	float k;
	vec4 c = shade[0];
	emit(0, c, k);
	c = shade[1];
	emit(1, c, k);
	c = shade[2];
	emit(2, c, k);
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void turn(vec4 c, out vec4 o) { o = c.bgra; }
void main() { vec4 o; turn(hue, o); frag_color = o; }
)", true, true, halves, concatenate(repeat({ 0.2f, 0.6f, 1.0f, 0.5f }, 6), repeat({ 1.0f, 0.4f, 0.6f, 1.0f }, 6)),
		{ 108, 129, 43, 67 }, { 55, 73, 183, 103 }, true },

	/* The operators of integers and the vertex number, which came with
	integer values between stages; a triangle's last vertex, 2 or 5 on the
	left and 8 or 11 on the right, gives its flat value. */
	{ "IntegerOperatorsAndVertexNumbers", R"(
#pragma QOR stage(vertex)
layout(location=0) in vec2 position;
void main()
{
	gl_Position = vec4(position, 0.0, 1.0);
	int id = gl_VertexID;
	int bits = (((id*11)>>6)<<2)|3;
	int z = bits;
	z %= 5;
	z <<= 1;
	z |= id%3;
	flat out ivec4 v = ivec4(bits^5, ~bits&7, z, id%3);
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main()
{
	ivec4 w = v;
	w.x &= 7;
	w.y ^= 1;
	w.z >>= 1;
	frag_color = vec4(vec3(w.xyz)/8.0, float(w.w)/5.0);
}
)", false, false, halves, repeat({ 1.0f, 1.0f, 1.0f, 1.0f }, 12), { 191, 159, 96, 102 }, { 64, 32, 96, 102 }, true },

	// Interface blocks in each form of instance names, into the stage that declares them or reads them undeclared.
	{ "BlockNamedOnBothSides", BLOCK_VERTEX "out VS { vec4 tint; float k; } vs;\n" VS_WRITTEN
		BLOCK_FRAGMENT "in VS { vec4 tint; float k; } vs;\n" VS_READ,
		false, false, halves, block_colours, { 255, 153, 51, 84 }, { 153, 102, 255, 56 }, false, { }, both_blocks_refused },
	{ "BlockNamedWhereWritten", BLOCK_VERTEX "out VS { vec4 tint; float k; } vs;\n" VS_WRITTEN
		BLOCK_FRAGMENT "in VS { vec4 tint; float k; };\nvoid main() { frag_color = vec4(tint.bgr, k); }\n",
		false, false, halves, block_colours, { 255, 153, 51, 84 }, { 153, 102, 255, 56 }, false, { }, both_blocks_refused },
	{ "BlockNamedWhereRead", BLOCK_VERTEX "out VS { vec4 tint; float k; };\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); tint = colour; k = colour.g*0.55; }\n"
		BLOCK_FRAGMENT "in VS { vec4 tint; float k; } vs;\n" VS_READ,
		false, false, halves, block_colours, { 255, 153, 51, 84 }, { 153, 102, 255, 56 }, false, { }, both_blocks_refused },
	{ "BlockWithoutInstanceNames", BLOCK_VERTEX "out VS { vec4 tint; float k; };\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); tint = colour; k = colour.g*0.55; }\n"
		BLOCK_FRAGMENT "in VS { vec4 tint; float k; };\nvoid main() { frag_color = vec4(tint.bgr, k); }\n",
		false, false, halves, block_colours, { 255, 153, 51, 84 }, { 153, 102, 255, 56 }, false, { }, both_blocks_refused },
	// Only the user's blocks are refused, not the inputs made for them.
	{ "BlocksReadUndeclared", BLOCK_VERTEX R"(out VS { vec4 tint; float k; } vs;
out WS { vec2 w; };
void main() { gl_Position = vec4(position, 0.0, 1.0); vs.tint = colour; vs.k = colour.g*0.55; w = colour.ra*0.5; }
)" BLOCK_FRAGMENT "void main() { frag_color = vec4(vs.tint.bgr*vs.k*2.0, w.x+w.y); }\n",
		false, false, halves, block_colours, { 168, 101, 34, 153 }, { 67, 45, 112, 255 }, false, { },
		{ { lacks_block_values, "out VS", block_refusal },
			{ lacks_block_values, "out WS", "Interface block 'WS': %v has no interface blocks between stages" } } },
	{ "BlockArrays", BLOCK_VERTEX R"(out VS { vec4 tint; } vs[2];
void main() { gl_Position = vec4(position, 0.0, 1.0); vs[0].tint = colour; vs[1].tint = colour.gbra*0.25; }
)" BLOCK_FRAGMENT "in VS { vec4 tint; } vs[2];\nvoid main() { frag_color = vs[0].tint*0.5+vs[1].tint; }\n",
		false, false, halves, block_colours, { 64, 140, 140, 191 }, { 153, 89, 140, 191 }, false, { }, both_blocks_refused },
	// The struct of a member is declared in both stages, which GLSL ES gives different default precisions.
	{ "BlockStructAndArrayMembers", R"(
struct Tone { vec3 rgb; float a; };
)" BLOCK_VERTEX R"(out VS { Tone tone; float w[2]; } vs;
void main() { gl_Position = vec4(position, 0.0, 1.0); vs.tone = Tone(colour.rgb, colour.g); vs.w[0] = 0.65; vs.w[1] = colour.r; }
)" BLOCK_FRAGMENT R"(in VS { Tone tone; float w[2]; } vs;
void main() { frag_color = vec4(vs.tone.rgb*vs.w[0], vs.tone.a*vs.w[1]); }
)", false, false, halves, block_colours, { 33, 99, 166, 31 }, { 166, 66, 99, 102 }, false, { }, both_blocks_refused },
	{ "BlockStructHoldingAnArray", R"(
struct Ramp { float steps[2]; };
)" BLOCK_VERTEX R"(out VS { Ramp ramp; vec4 tint; } vs;
void main() { gl_Position = vec4(position, 0.0, 1.0); vs.ramp.steps[0] = 0.65; vs.ramp.steps[1] = colour.g; vs.tint = colour; }
)" BLOCK_FRAGMENT R"(in VS { Ramp ramp; vec4 tint; } vs;
void main() { frag_color = vec4(vs.tint.rgb*vs.ramp.steps[0], vs.ramp.steps[1]); }
)", false, false, halves, block_colours, { 33, 99, 166, 153 }, { 166, 66, 99, 102 }, false, { }, both_blocks_refused },
	// Nothing in the drawing tells noperspective from smooth: it is drawn where the target takes it.
	{ "BlockNoperspectiveMember", BLOCK_VERTEX R"(out VS
{
	noperspective vec4 tint;
	float k;
} vs;
)" VS_WRITTEN BLOCK_FRAGMENT R"(in VS
{
	noperspective vec4 tint;
	float k;
} vs;
)" VS_READ,
		false, false, halves, block_colours, { 255, 153, 51, 84 }, { 153, 102, 255, 56 }, false, { },
		{ { lacks_block_values, "out VS", block_refusal },
			{ es_with_block_values, "\tnoperspective", "noperspective output tint of type vec4 is not supported by GLSL ES" },
			{ lacks_block_values, "in VS", block_refusal },
			{ es_with_block_values, "\tnoperspective", "noperspective input tint of type vec4 is not supported by GLSL ES" } } },
	{ "StructHoldingAnArray", R"(
struct Ramp { vec2 steps[2]; float a; };
)" BLOCK_VERTEX R"(out Ramp ramp;
void main() { gl_Position = vec4(position, 0.0, 1.0); ramp.steps[0] = colour.rg; ramp.steps[1] = colour.ba; ramp.a = 0.65; }
)" BLOCK_FRAGMENT "void main() { frag_color = vec4(ramp.steps[1], ramp.steps[0])*ramp.a; }\n",
		false, false, halves, block_colours, { 166, 166, 33, 99 }, { 99, 166, 166, 66 }, false, { },
		{ { gl_without_struct_values, "out Ramp", "output ramp of type Ramp requires GLSL 1.50" },
			{ es_without_struct_values, "out Ramp", "output ramp of type Ramp requires GLSL 3.00" },
			{ es_with_struct_values, "out Ramp", "output ramp of type Ramp holding an array is not supported by GLSL ES" } } },

	// GLSL ES takes no struct holding a struct into a stage, also where the fragment stage reads it undeclared.
	{ "GeometryStructOfStructReadUndeclared", R"(
struct Level { float a; };
struct Tone { vec3 rgb; Level level; };
)" BLOCK_VERTEX R"(out vec4 tint;
void main() { gl_Position = vec4(position, 0.0, 1.0); tint = colour; }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
in vec4 tint[];
out Tone tone;
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		tone = Tone(tint[i].rgb, Level(tint[i].a*0.6));
		EmitVertex();
	}
	EndPrimitive();
}
)" BLOCK_FRAGMENT "void main() { frag_color = vec4(tone.rgb, tone.level.a); }\n",
		true, false, halves, block_colours, { 51, 153, 255, 153 }, { 255, 102, 153, 153 }, false, { },
		{ { es_with_block_values, "out Tone", "output tone of type Tone holding a struct is not supported by GLSL ES" } } },

	// Blocks into a geometry stage and out of it, declared and passed on.
	{ "GeometryBlocksInAndOut", BLOCK_VERTEX R"(out VS { vec4 tint; } vs;
void main() { gl_Position = vec4(position, 0.0, 1.0); vs.tint = colour; }
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
in VS { vec4 tint; } vs[];
out GS { vec4 shade; float k; } gs;
void main()
{
	for(int i=0; i<3; ++i)
	{
		gl_Position = gl_in[i].gl_Position;
		gs.shade = vs[i].tint.gbra;
		gs.k = 0.65;
		EmitVertex();
	}
	EndPrimitive();
}
)" BLOCK_FRAGMENT "in GS { vec4 shade; float k; } gs;\nvoid main() { frag_color = gs.shade*gs.k; }\n",
		true, false, halves, block_colours, { 99, 166, 33, 166 }, { 66, 99, 166, 166 } },
	// Blocks through the tessellation stages, declared and passed on.
	{ "TessellationBlocks", BLOCK_VERTEX R"(out VS { vec4 tint; } vs;
void main() { gl_Position = vec4(position, 0.0, 1.0); vs.tint = colour; }
#pragma QOR stage(tess_control)
layout(vertices=3) out;
in VS { vec4 tint; } vs[];
out TC { vec4 corner; } tc[];
void main()
{
	gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
	tc[gl_InvocationID].corner = vs[gl_InvocationID].tint;
)" TESS_LEVELS_TO_EVALUATION R"(in TC { vec4 corner; } tc[];
out TE { vec4 shade; } te;
void main()
{
)" TESS_POSITION R"(	te.shade = tc[1].corner;
}
)" BLOCK_FRAGMENT "in TE { vec4 shade; } te;\nvoid main() { frag_color = te.shade.bgra; }\n",
		false, true, halves, block_colours, { 255, 153, 51, 255 }, { 153, 102, 255, 255 } },
	{ "ControlStagePassesBlocksOn", BLOCK_VERTEX "out VS { vec4 tint; float k; } vs;\n" VS_WRITTEN R"(
#pragma QOR stage(tess_control)
layout(vertices=3) out;
void main()
{
	passthrough;
)" TESS_LEVELS_TO_EVALUATION R"(void main()
{
)" TESS_POSITION R"(	out vec4 shade = vec4(vs[1].tint.bgr, vs[1].k);
}
)" BLOCK_FRAGMENT "void main() { frag_color = shade; }\n",
		false, true, halves, block_colours, { 255, 153, 51, 84 }, { 153, 102, 255, 56 } },
	// An integer patch output declared in the control stage's main.
	{ "ControlStageIntegerPatchOutput", BLOCK_VERTEX R"(void main() { gl_Position = vec4(position, 0.0, 1.0); out vec4 tint = colour; }
#pragma QOR stage(tess_control)
layout(vertices=3) out;
void main()
{
	gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
	out vec4 corner = tint[gl_InvocationID];
	patch out int level = 3;
)" TESS_LEVELS_TO_EVALUATION R"(void main()
{
)" TESS_POSITION R"(	out vec4 shade = corner[1]/float(level);
}
)" BLOCK_FRAGMENT "void main() { frag_color = shade; }\n",
		false, true, halves, block_colours, { 17, 51, 85, 85 }, { 85, 34, 51, 85 }, true },
	/* Last: Mesa's compiler crashes on the assignment of a whole block, were
	passthrough written as one, and takes the target's process with it. */
	{ "GeometryPassesBlocksOn", BLOCK_VERTEX "out VS { vec4 tint; float k; } vs;\n" VS_WRITTEN R"(
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
void main() { for(int i=0; i<3; ++i) { passthrough[i]; EmitVertex(); } EndPrimitive(); }
)" BLOCK_FRAGMENT VS_READ, true, false, halves, block_colours, { 255, 153, 51, 84 }, { 153, 102, 255, 56 } },
	{ "GeometryPassesBlocksOnToDeclaredInputs", BLOCK_VERTEX "out VS { vec4 tint; float k; } vs;\n" VS_WRITTEN R"(
#pragma QOR stage(geometry)
layout(triangles) in;
layout(triangle_strip, max_vertices=3) out;
void main() { for(int i=0; i<3; ++i) { passthrough[i]; EmitVertex(); } EndPrimitive(); }
)" BLOCK_FRAGMENT "in VS { vec4 tint; float k; } vs;\n" VS_READ,
		true, false, halves, block_colours, { 255, 153, 51, 84 }, { 153, 102, 255, 56 } }
};

/** Why the target draws no form of the module; null when it draws one. */
const char* get_missing(const Target& target, const ModuleCase& m)
{
	if(m.geometry && !target.geometry)
		return "no geometry stage";
	if(m.tessellation && !target.tessellation)
		return "no tessellation stages";
	if(m.integer_values && !has_integer_values(target))
		return "no integer values between stages";
	if(m.loose_struct && target.spirv)
		return "no names for the members of a loose struct";
	return nullptr;
}

/** The module's text in the form the target takes. */
std::string get_source(const Target& target, const ModuleCase& m)
{
	std::string source = m.source;
	if(!has_struct_values(target))
		for(const Substitution& s: m.without_struct_values)
		{
			std::string::size_type i = source.find(s.text);
			if(i==std::string::npos)
				ADD_FAILURE() << m.name << " has no " << s.text;
			else
				source.replace(i, std::string(s.text).size(), s.replacement);
		}
	return source;
}

std::string get_glsl_version_text(const Target& target)
{
	Version v = Features::from_api_version(target.api, target.version).glsl_version;
	return Qor::format("GLSL%s %d.%02d", (target.api==OPENGL_ES ? " ES" : ""), v.major, v.minor);
}

/** The compiler's message for what the target lacks of the module, each
refusal at the first line after the one before that begins with its text;
empty where the target takes the module. */
std::string get_refusal(const Target& target, const ModuleCase& m, const std::string& source)
{
	std::string report;
	std::string::size_type from = 0;
	for(const Refusal& r: m.refusals)
	{
		if(!r.refuses(target))
			continue;
		std::string::size_type at = source.find('\n'+std::string(r.line), from);
		if(at==std::string::npos)
		{
			ADD_FAILURE() << m.name << " has no line " << r.line;
			continue;
		}
		from = at+1;
		std::string message = r.message;
		std::string::size_type version = message.find("%v");
		if(version!=std::string::npos)
			message.replace(version, 2, get_glsl_version_text(target));
		auto line = std::count(source.begin(), source.begin()+from, '\n')+1;
		report += Qor::format("%sprogram.glsl:%d: %s", (report.empty() ? "" : "\n"), line, message);
	}
	return report;
}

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
ProgramSource compile_program(const Target& target, const std::string& module)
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
		if(const char* missing = get_missing(target, m))
		{
			std::cout << m.name << " skipped: " << target.name << " has " << missing << '\n';
			continue;
		}
		SCOPED_TRACE(m.name);
		std::string source = get_source(target, m);
		std::string refusal = get_refusal(target, m, source);
		ProgramSource program;
		try
		{
			program = compile_program(target, source);
		}
		catch(const std::exception& e)
		{
			if(refusal.empty())
				ADD_FAILURE() << "our compiler refused it: " << e.what();
			else
				EXPECT_EQ(refusal, e.what());
			continue;
		}
		if(!refusal.empty())
		{
			ADD_FAILURE() << "our compiler took what it should refuse: " << refusal << "\n" << get_listing(program);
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
		draw.vec4_member = m.vec4_member;
		draw.float_member = m.float_member;
		const float tint[4] = { 1.0f, 0.4f, 0.2f, 1.0f };
		std::copy(tint, tint+4, draw.block_vec4);
		draw.block_float = 0.6f;
		draw.matrix_member = "turn";
		const float turn[6] = { 0.0f, 0.2f, 0.9f, 0.4f, 0.1f, 0.3f };
		std::copy(turn, turn+6, draw.block_matrix);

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
