// Programs of every target the compiler offers, linked and drawn by the
// driver from the same modules, with the pixels read back.  A stage that
// passes alone may still not link with the others of its program.  Each
// target has a process of its own: the driver reads its version overrides
// once per process.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "core/format.h"
#include "gl/material/program_data.h"
#include "gl/sl/compiler.h"
#include "tests/gl/own_process.h"
#include "tests/gl/sl/engine_draw.h"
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
	/** The text that begins the line the message names; empty for the
	line of the refusal before. */
	const char* line;
	/** The message after the place; %v stands for the target's GLSL version,
	%n for the GLSL version that brought integers between stages, %s for the
	one that brought storage blocks and imageSize, %i images and %u indices
	of arrays of samplers and blocks known at run time. */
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
std::string get_refusal(const Target& target, const char* name, const std::vector<Refusal>& refusals, const std::string& source)
{
	std::string report;
	std::string::size_type from = 0;
	for(const Refusal& r: refusals)
	{
		if(!r.refuses(target))
			continue;
		// An empty line text is the line of the refusal before.
		std::string::size_type at = (*r.line || !from ? source.find('\n'+std::string(r.line), from) : from-1);
		if(at==std::string::npos)
		{
			ADD_FAILURE() << name << " has no line " << r.line;
			continue;
		}
		from = at+1;
		std::string message = r.message;
		const bool es = (target.api==OPENGL_ES);
		// The version the target's text is written at, and those a form needs: ES and GL.
		const std::pair<const char*, std::string> versions[] =
		{
			{ "%v", get_glsl_version_text(target) },
			{ "%u", (es ? "GLSL 3.20" : "GLSL 4.00") },
			{ "%s", (es ? "GLSL 3.10" : "GLSL 4.30") },
			{ "%i", (es ? "GLSL 3.10" : "GLSL 4.20") },
			{ "%n", (es ? "GLSL 3.00" : "GLSL 1.30") }
		};
		for(const auto& v: versions)
		{
			std::string::size_type at_mark = message.find(v.first);
			if(at_mark!=std::string::npos)
				message.replace(at_mark, 2, v.second);
		}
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

/** Compiles the module into program; false where the compiler refused
it, which must be what refusal says, or took what refusal says it must
refuse (a test failure each but the expected refusal). */
bool compile_or_refuse(const Target& target, const std::string& source, const std::string& refusal, ProgramSource& program)
{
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
		return false;
	}
	if(!refusal.empty())
	{
		ADD_FAILURE() << "our compiler took what it should refuse: " << refusal << "\n" << get_listing(program);
		return false;
	}
	return true;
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

/** The driver's overrides for the target, before its context is made. */
void set_overrides(const Target& target)
{
	bool es = (target.api==OPENGL_ES);
	set_override("MESA_GL_VERSION_OVERRIDE", (es ? nullptr : target.gl_override));
	set_override("MESA_GLSL_VERSION_OVERRIDE", target.glsl_override);
	set_override("MESA_GLES_VERSION_OVERRIDE", (es ? target.gl_override : nullptr));
}

class ProgramTargetTest: public testing::TestWithParam<Target>
{ };

TEST_P(ProgramTargetTest, ModulesLinkAndDrawTheirPixels)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	const Target& target = GetParam();
	set_overrides(target);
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
		std::string refusal = get_refusal(target, m.name, m.refusals, source);
		ProgramSource program;
		if(!compile_or_refuse(target, source, refusal, program))
			continue;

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

/* Uniforms, blocks and samplers in every form, set through the engine as a
demo sets them: the program built from a module by gl/pipeline, values and
blocks from ProgramData, textures bound by name through the renderer.  Each
stage compares what it reads with what was set and counts its misses in a
bit each, drawn into a channel of its own: red for the vertex stage, green
for the fragment stage, blue for the geometry stage. */

/** A fault not mended yet: the cases it meets are skipped, naming it, until
its switch is turned on. */
struct Fault
{
	const char* name;
	bool mended;
	bool (*meets)(const Target&);
};

/** GLSL 1.30 and GLSL ES 3.00 brought uint, texelFetch, textureSize and arrays of layers. */
bool lacks_glsl_130(const Target& t)
{
	return !has_integer_values(t);
}

bool is_es20(const Target& t)
{
	return t.api==OPENGL_ES && t.version.major<3;
}

bool is_spirv(const Target& t)
{
	return t.spirv;
}

bool is_gl31(const Target& t)
{
	return t.api==OPENGL && !t.spirv && t.version==Version(3, 1);
}

bool is_gl_below_31(const Target& t)
{
	return t.api==OPENGL && t.version<Version(3, 1);
}

bool gl_without_integer_values(const Target& t)
{
	return t.api!=OPENGL_ES && !has_integer_values(t);
}

bool is_es(const Target& t)
{
	return t.api==OPENGL_ES;
}

/** GLSL 4.30 and GLSL ES 3.10 brought storage blocks, which GL 4.2 has through GL_ARB_shader_storage_buffer_object. */
bool lacks_storage_blocks(const Target& t)
{
	return t.version<(t.api==OPENGL_ES ? Version(3, 1) : Version(4, 2));
}

/** GLSL 4.20 and GLSL ES 3.10 brought images. */
bool lacks_images(const Target& t)
{
	return t.version<(t.api==OPENGL_ES ? Version(3, 1) : Version(4, 2));
}

/** GLSL 4.00 and GLSL ES 3.20 index arrays of samplers and of blocks by a
dynamically uniform value, not only by a constant. */
bool lacks_uniform_indices(const Target& t)
{
	return t.version<(t.api==OPENGL_ES ? Version(3, 2) : Version(4, 0));
}

/** GLSL 1.10, 1.20 and GLSL ES 1.00 leave such an index to the driver,
which takes it; later versions refuse it until they have it. */
bool refuses_uniform_index(const Target& t)
{
	return lacks_uniform_indices(t) && !lacks_glsl_130(t);
}

/** GLSL 4.30 and GLSL ES 3.10 brought imageSize. */
bool lacks_image_size(const Target& t)
{
	return t.version<(t.api==OPENGL_ES ? Version(3, 1) : Version(4, 3));
}

/** A driver fault, not ours: kept until the driver mends it. */
const Fault struct_two_stages_spirv = { "Mesa through SPIR-V: a loose struct uniform that two stages read reads zeros in every later stage",
	false, is_spirv };

/** The engine draws through OpenGL alone: an ES target's program is
compiled and linked by the driver, and drawn by the engine's road no
further. */
const char no_es_engine[] = "the engine has no OpenGL ES road";

struct UniformCase
{
	const char* name;
	const char* source;
	bool geometry;
	std::function<void(ProgramData&)> set;
	std::vector<Refusal> refusals;
	std::vector<const Fault*> faults = { };
};

// Each miss adds its bit; a value within a hundredth is what was set.
#define MISS_HELPERS "\n" \
	"float miss(float a, float b, float bit) { return (abs(a-b)>0.01 ? bit : 0.0); }\n" \
	"float miss(vec2 a, vec2 b, float bit) { return (any(greaterThan(abs(a-b), vec2(0.01))) ? bit : 0.0); }\n" \
	"float miss(vec3 a, vec3 b, float bit) { return (any(greaterThan(abs(a-b), vec3(0.01))) ? bit : 0.0); }\n" \
	"float miss(vec4 a, vec4 b, float bit) { return (any(greaterThan(abs(a-b), vec4(0.01))) ? bit : 0.0); }\n"
// Each stage's text around its checks, for the table's programs and the random ones.
#define VERTEX_HEAD "#pragma QOR stage(vertex)\nlayout(location=0) in vec3 vertex;\nout float vertex_misses;\n" \
	"void main()\n{\n\tgl_Position = vec4(vertex, 1.0);\n\tfloat m = 0.0;\n"
#define VERTEX_TAIL "\tvertex_misses = m;\n}\n"
// A geometry stage between them hands on the vertex stage's misses and adds its own.
#define GEOMETRY_HEAD "#pragma QOR stage(geometry)\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices=3) out;\n" \
	"in float vertex_misses[];\nout float vertex_total;\nout float geometry_misses;\nvoid main()\n{\n\tfloat m = 0.0;\n"
#define GEOMETRY_TAIL "\tfor(int i=0; i<3; ++i)\n\t{\n" \
	"\t\tgl_Position = gl_in[i].gl_Position;\n\t\tvertex_total = vertex_misses[i];\n\t\tgeometry_misses = m;\n\t\tEmitVertex();\n\t}\n\tEndPrimitive();\n}\n"
#define FRAGMENT_HEAD(inputs) "#pragma QOR stage(fragment)\n" inputs "layout(location=0) out vec4 frag_color;\nvoid main()\n{\n\tfloat m = 0.0;\n"
#define FRAGMENT_TAIL "\tfrag_color = vec4(vertex_misses/255.0, m/255.0, 0.0, 1.0);\n}\n"
#define FRAGMENT_AFTER_GEOMETRY_TAIL "\tfrag_color = vec4(vertex_total/255.0, m/255.0, geometry_misses/255.0, 1.0);\n}\n"
#define FRAGMENT_INPUTS "in float vertex_misses;\n"
#define FRAGMENT_AFTER_GEOMETRY_INPUTS "in float vertex_total;\nin float geometry_misses;\n"
#define UNIFORM_STAGES(decls, vertex_checks, fragment_checks) MISS_HELPERS decls VERTEX_HEAD vertex_checks VERTEX_TAIL \
	FRAGMENT_HEAD(FRAGMENT_INPUTS) fragment_checks FRAGMENT_TAIL
#define UNIFORM_GEOMETRY_STAGES(decls, vertex_checks, geometry_checks, fragment_checks) MISS_HELPERS decls VERTEX_HEAD vertex_checks VERTEX_TAIL \
	GEOMETRY_HEAD geometry_checks GEOMETRY_TAIL FRAGMENT_HEAD(FRAGMENT_AFTER_GEOMETRY_INPUTS) fragment_checks FRAGMENT_AFTER_GEOMETRY_TAIL

// The texels of the textures, distinct in every channel; a 2x2 texture's first row is the bottom.
const unsigned char pattern_texels[16] = { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160 };
const unsigned char other_texels[16] = { 15, 25, 35, 45, 55, 65, 75, 85, 95, 105, 115, 125, 135, 145, 155, 165 };
const unsigned char layer_texels[32] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
	201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216 };
// A face of one texel each, +x, -x, +y, -y, +z, -z.
const unsigned char cube_texels[6][4] = { { 12, 34, 56, 78 }, { 23, 45, 67, 89 }, { 34, 56, 78, 90 },
	{ 45, 67, 89, 101 }, { 56, 78, 90, 112 }, { 67, 89, 101, 123 } };

const float depth_texels[4] = { 0.5f, 0.25f, 0.75f, 1.0f };
// 8x2 images, one texel a pixel of the target: x+8y+0.5, and bytes of x and y.
const float image_values[16] = { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f, 13.5f, 14.5f, 15.5f };
const unsigned char image_tints[64] = { 0, 0, 30, 255, 10, 0, 30, 255, 20, 0, 30, 255, 30, 0, 30, 255, 40, 0, 30, 255, 50, 0, 30, 255,
	60, 0, 30, 255, 70, 0, 30, 255, 0, 100, 30, 255, 10, 100, 30, 255, 20, 100, 30, 255, 30, 100, 30, 255, 40, 100, 30, 255,
	50, 100, 30, 255, 60, 100, 30, 255, 70, 100, 30, 255 };

const float matrix2[4] = { 1.0f, 2.0f, 0.75f, -0.25f };
const float matrix3[9] = { 1.0f, 0.0f, 0.5f, 0.0f, 1.5f, 0.0f, -2.0f, 0.25f, 3.0f };
const float matrix4[16] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, -1.0f, -2.0f, -3.0f, -4.0f, 0.5f, 0.25f, 0.125f, 2.0f };
// Non-square matrices take the first elements of these, column after column.
const float matrix_values[16] = { 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, -0.5f, -1.0f, -1.5f, -2.0f, -2.5f, -3.0f, -3.5f, -4.0f };

void set_loose(ProgramData& d)
{
	d.uniform(Tag("uf"), 0.25f);
	d.uniform(Tag("u2"), 0.5f, -1.5f);
	d.uniform(Tag("u3"), 1.0f, 2.0f, 3.0f);
	d.uniform(Tag("u4"), 0.125f, 0.25f, -0.5f, 8.0f);
	d.uniform(Tag("ui"), -3);
	d.uniform(Tag("ui2"), 5, 6);
	d.uniform(Tag("ui3"), 7, -8, 9);
	d.uniform(Tag("ui4"), 10, 11, -12, 13);
	d.uniform_matrix2(Tag("m2"), matrix2);
	d.uniform_matrix3(Tag("m3"), matrix3);
	d.uniform_matrix4(Tag("m4"), matrix4);
	const float fa[3] = { 1.5f, 2.5f, 4.5f };
	d.uniform1_array(Tag("fa"), 3, fa);
	const float va[8] = { 0.25f, 0.5f, 0.75f, 1.0f, -1.0f, -2.0f, -3.0f, -4.0f };
	d.uniform4_array(Tag("va"), 2, va);
	const int ia[2] = { 21, -22 };
	d.uniform1_array(Tag("ia"), 2, ia);
}

const char loose_uniforms[] = UNIFORM_STAGES(R"(uniform float uf;
uniform vec2 u2;
uniform vec3 u3;
uniform vec4 u4;
uniform int ui;
uniform ivec2 ui2;
uniform ivec3 ui3;
uniform ivec4 ui4;
uniform mat2 m2;
uniform mat3 m3;
uniform mat4 m4;
uniform float fa[3];
uniform vec4 va[2];
uniform int ia[2];
// A helper of both stages reads uniforms too.
float array_misses(float bit) { return miss(fa[int(uf*4.0)], 2.5, bit)+miss(vec2(float(ia[0]), float(ia[1])), vec2(21.0, -22.0), bit); }
)", "\tm += miss(uf, 0.25, 1.0);\n\tm += miss(u2, vec2(0.5, -1.5), 2.0);\n\tm += miss(u3, vec3(1.0, 2.0, 3.0), 4.0);\n"
	"\tm += miss(float(ui), -3.0, 8.0);\n\tm += miss(vec2(ui2), vec2(5.0, 6.0), 16.0);\n\tm += miss(m2[1], vec2(0.75, -0.25), 32.0);\n"
	"\tm += miss(fa[2], 4.5, 64.0);\n\tm += array_misses(128.0);\n",
	"\tm += miss(u4, vec4(0.125, 0.25, -0.5, 8.0), 1.0);\n\tm += miss(vec3(ui3), vec3(7.0, -8.0, 9.0), 2.0);\n"
	"\tm += miss(vec4(ui4), vec4(10.0, 11.0, -12.0, 13.0), 4.0);\n\tm += miss(m3[2], vec3(-2.0, 0.25, 3.0), 8.0);\n"
	"\tm += miss(m4[1], vec4(5.0, 6.0, 7.0, 8.0), 16.0);\n\tm += miss(m4*vec4(0.0, 0.0, 0.0, 1.0), vec4(0.5, 0.25, 0.125, 2.0), 32.0);\n"
	"\tm += miss(va[1], vec4(-1.0, -2.0, -3.0, -4.0), 64.0);\n\tm += array_misses(128.0)+miss(m2*vec2(1.0, 0.0), vec2(1.0, 2.0), 128.0);\n");

void set_structs(ProgramData& d)
{
	d.uniform(Tag("tone.rgb"), 0.25f, 0.5f, 0.75f);
	const float w[2] = { 1.5f, -2.5f };
	d.uniform1_array(Tag("tone.w"), 2, w);
	d.uniform(Tag("tones[0].rgb"), 1.0f, 2.0f, 3.0f);
	const float w0[2] = { 4.0f, 5.0f };
	d.uniform1_array(Tag("tones[0].w"), 2, w0);
	d.uniform(Tag("tones[1].rgb"), -1.0f, -2.0f, -3.0f);
	const float w1[2] = { 6.0f, 7.0f };
	d.uniform1_array(Tag("tones[1].w"), 2, w1);
}

const char struct_uniforms[] = UNIFORM_STAGES(R"(struct Tone { vec3 rgb; float w[2]; };
uniform Tone tone;
uniform Tone tones[2];
)", "\tm += miss(tone.rgb, vec3(0.25, 0.5, 0.75), 1.0);\n\tm += miss(tone.w[1], -2.5, 2.0);\n\tm += miss(tones[1].w[0], 6.0, 4.0);\n",
	"\tm += miss(tones[0].rgb, vec3(1.0, 2.0, 3.0), 1.0);\n\tm += miss(tones[1].rgb, vec3(-1.0, -2.0, -3.0), 2.0);\n"
	"\tm += miss(vec2(tones[0].w[0], tones[0].w[1]), vec2(4.0, 5.0), 4.0);\n\tm += miss(tone.w[0]+tones[1].w[1], 8.5, 8.0);\n");

void set_uints(ProgramData& d)
{
	d.uniform(Tag("uu"), 3000000000U);
	d.uniform(Tag("uu2"), 7U, 8U);
	d.uniform(Tag("uu4"), 1U, 2U, 3U, 4U);
	const unsigned ua[2] = { 17U, 4000000000U };
	d.uniform1_array(Tag("ua"), 2, ua);
}

const char uint_uniforms[] = UNIFORM_STAGES(R"(uniform uint uu;
uniform uvec2 uu2;
uniform uvec4 uu4;
uniform uint ua[2];
)", "\tm += (uu==3000000000u ? 0.0 : 1.0);\n\tm += miss(vec2(uu2), vec2(7.0, 8.0), 2.0);\n\tm += (ua[1]-ua[0]==3999999983u ? 0.0 : 4.0);\n",
	"\tm += miss(vec4(uu4), vec4(1.0, 2.0, 3.0, 4.0), 1.0);\n\tm += (uu+ua[0]==3000000017u ? 0.0 : 2.0);\n");

void set_non_square(ProgramData& d)
{
	d.uniform_matrix2x3(Tag("n23"), matrix_values);
	d.uniform_matrix3x2(Tag("n32"), matrix_values);
	d.uniform_matrix4x3(Tag("n43"), matrix_values);
	d.uniform_matrix2x4(Tag("n24"), matrix_values);
	d.uniform_matrix3x4(Tag("n34"), matrix_values);
	d.uniform_matrix4x2(Tag("n42"), matrix_values);
	d.uniform_matrix3x2_array(Tag("na"), 2, matrix_values);
}

const char non_square_uniforms[] = UNIFORM_STAGES(R"(uniform mat2x3 n23;
uniform mat3x2 n32;
uniform mat4x3 n43;
uniform mat2x4 n24;
uniform mat3x4 n34;
uniform mat4x2 n42;
uniform mat3x2 na[2];
)", "\tm += miss(n23[1], vec3(2.0, 2.5, 3.0), 1.0);\n\tm += miss(n32[2], vec2(2.5, 3.0), 2.0);\n\tm += miss(n43[3], vec3(-1.0, -1.5, -2.0), 4.0);\n"
	"\tm += miss(n24*vec2(0.0, 1.0), vec4(2.5, 3.0, 3.5, 4.0), 8.0);\n",
	"\tm += miss(n34[2], vec4(-0.5, -1.0, -1.5, -2.0), 1.0);\n\tm += miss(n42[3], vec2(3.5, 4.0), 2.0);\n"
	"\tm += miss(na[0][1], vec2(1.5, 2.0), 4.0);\n\tm += miss(na[1][0], vec2(3.5, 4.0), 8.0);\n");

void set_named_block(ProgramData& d)
{
	d.uniform(Tag("Params.tint"), 0.25f, 0.5f, 0.75f, 1.0f);
	const float steps[2] = { 1.5f, -2.5f };
	d.uniform1_array(Tag("Params.steps"), 2, steps);
	d.uniform_matrix3(Tag("Params.turn"), matrix3);
	d.uniform(Tag("Params.counts"), 4, -5);
	d.uniform(Tag("Params.last"), 9.0f);
}

const char named_block[] = UNIFORM_STAGES(R"(layout(std140) uniform Params
{
	vec4 tint;
	float steps[2];
	mat3 turn;
	ivec2 counts;
	float last;
} params;
)", "\tm += miss(params.tint, vec4(0.25, 0.5, 0.75, 1.0), 1.0);\n\tm += miss(params.steps[1], -2.5, 2.0);\n\tm += miss(params.turn[1], vec3(0.0, 1.5, 0.0), 4.0);\n",
	"\tm += miss(vec2(params.counts), vec2(4.0, -5.0), 1.0);\n\tm += miss(params.last, 9.0, 2.0);\n"
	"\tm += miss(params.turn*vec3(0.0, 0.0, 1.0), vec3(-2.0, 0.25, 3.0), 4.0);\n\tm += miss(params.steps[0]+params.tint.x, 1.75, 8.0);\n");

void set_block_structs(ProgramData& d)
{
	d.uniform(Tag("Tones.tone.rgb"), 0.25f, 0.5f, 0.75f);
	d.uniform(Tag("Tones.tone.a"), 2.0f);
	d.uniform(Tag("Tones.pair[0].rgb"), 1.0f, 2.0f, 3.0f);
	d.uniform(Tag("Tones.pair[0].a"), 4.0f);
	d.uniform(Tag("Tones.pair[1].rgb"), -1.0f, -2.0f, -3.0f);
	d.uniform(Tag("Tones.pair[1].a"), -4.0f);
}

const char block_structs[] = UNIFORM_STAGES(R"(struct Hue { vec3 rgb; float a; };
layout(std140) uniform Tones
{
	Hue tone;
	Hue pair[2];
} tones;
)", "\tm += miss(tones.tone.rgb, vec3(0.25, 0.5, 0.75), 1.0);\n\tm += miss(tones.pair[1].a, -4.0, 2.0);\n",
	"\tm += miss(tones.pair[0].rgb, vec3(1.0, 2.0, 3.0), 1.0);\n\tm += miss(tones.pair[1].rgb, vec3(-1.0, -2.0, -3.0), 2.0);\n"
	"\tm += miss(tones.tone.a+tones.pair[0].a, 6.0, 4.0);\n");

void set_row_major_block(ProgramData& d)
{
	d.uniform(Tag("Rows.a"), 0.5f);
	d.uniform_matrix3x2(Tag("Rows.r"), matrix_values);
	d.uniform(Tag("Rows.after"), 1.0f, 2.0f, 3.0f, 4.0f);
	d.uniform_matrix2x3_array(Tag("Rows.rs"), 2, matrix_values);
	d.uniform(Tag("Rows.last"), -1.0f, -2.0f, -3.0f, -4.0f);
}

const char row_major_block[] = UNIFORM_STAGES(R"(layout(std140) uniform Rows
{
	float a;
	layout(row_major) mat3x2 r;
	vec4 after;
	layout(row_major) mat2x3 rs[2];
	vec4 last;
} rows;
)", "\tm += miss(rows.a, 0.5, 1.0);\n\tm += miss(rows.r[1], vec2(1.5, 2.0), 2.0);\n\tm += miss(rows.after, vec4(1.0, 2.0, 3.0, 4.0), 4.0);\n",
	"\tm += miss(rows.rs[0][1], vec3(2.0, 2.5, 3.0), 1.0);\n\tm += miss(rows.rs[1][0], vec3(3.5, 4.0, -0.5), 2.0);\n"
	"\tm += miss(rows.last, vec4(-1.0, -2.0, -3.0, -4.0), 4.0);\n\tm += miss(rows.r*vec3(0.0, 0.0, 1.0), vec2(2.5, 3.0), 8.0);\n");

void set_unnamed_block(ProgramData& d)
{
	d.uniform(Tag("shade"), 0.25f, 0.5f, 0.75f, 1.0f);
	const float levels[2] = { 1.5f, -2.5f };
	d.uniform1_array(Tag("levels"), 2, levels);
	d.uniform_matrix2(Tag("spin"), matrix2);
	d.uniform(Tag("depth"), 6.0f);
}

#define UNNAMED_BLOCK(layout) UNIFORM_STAGES(layout "uniform Shared\n{\n\tvec4 shade;\n\tfloat levels[2];\n\tmat2 spin;\n\tfloat depth;\n};\n", \
	"\tm += miss(shade, vec4(0.25, 0.5, 0.75, 1.0), 1.0);\n\tm += miss(levels[1], -2.5, 2.0);\n\tm += miss(spin[1], vec2(0.75, -0.25), 4.0);\n", \
	"\tm += miss(depth, 6.0, 1.0);\n\tm += miss(spin*vec2(1.0, 0.0), vec2(1.0, 2.0), 2.0);\n\tm += miss(levels[0]+shade.w, 2.5, 4.0);\n")

const char unnamed_block[] = UNNAMED_BLOCK("");
const char unnamed_std140_block[] = UNNAMED_BLOCK("layout(std140) ");

void set_unnamed_row_major(ProgramData& d)
{
	d.uniform_matrix2x3(Tag("skew"), matrix_values);
	d.uniform(Tag("tail"), 1.0f, 2.0f, 3.0f, 4.0f);
}

const char unnamed_row_major[] = UNIFORM_STAGES(R"(layout(std140) uniform Skew
{
	layout(row_major) mat2x3 skew;
	vec4 tail;
};
)", "\tm += miss(skew[1], vec3(2.0, 2.5, 3.0), 1.0);\n",
	"\tm += miss(tail, vec4(1.0, 2.0, 3.0, 4.0), 1.0);\n\tm += miss(skew*vec2(1.0, 0.0), vec3(0.5, 1.0, 1.5), 2.0);\n");

// The first element's members go by the block's name, the others' by the element's.
void set_block_array(ProgramData& d)
{
	d.uniform(Tag("Light.colour"), 0.25f, 0.5f, 0.75f, 1.0f);
	d.uniform(Tag("Light.k"), 3.0f);
	d.uniform(Tag("Light[1].colour"), -1.0f, -2.0f, -3.0f, -4.0f);
	d.uniform(Tag("Light[1].k"), 5.0f);
}

const char block_array[] = UNIFORM_STAGES(R"(layout(std140) uniform Light
{
	vec4 colour;
	float k;
} lights[2];
)", "\tm += miss(lights[0].colour, vec4(0.25, 0.5, 0.75, 1.0), 1.0);\n\tm += miss(lights[1].k, 5.0, 2.0);\n",
	"\tm += miss(lights[1].colour, vec4(-1.0, -2.0, -3.0, -4.0), 1.0);\n\tm += miss(lights[0].k, 3.0, 2.0);\n");

void set_nothing(ProgramData&)
{ }

void set_pick(ProgramData& d)
{
	d.uniform(Tag("pick"), 1);
}

void set_block_array_pick(ProgramData& d)
{
	set_block_array(d);
	set_pick(d);
}

// Indexed by a uniform, which older versions refuse for arrays of blocks and of samplers.
const char block_array_picks[] = UNIFORM_STAGES(R"(layout(std140) uniform Light
{
	vec4 colour;
	float k;
} lights[2];
uniform int pick;
)", "\tm += miss(lights[pick].colour, vec4(-1.0, -2.0, -3.0, -4.0), 1.0);\n",
	"\tm += miss(lights[1-pick].k, 3.0, 1.0);\n");

// A texel's centre of a 2x2 texture and a face's centre of a cube.
const char plain_samplers[] = UNIFORM_STAGES(R"(uniform sampler2D pattern;
uniform sampler2D other;
uniform samplerCube cube;
vec4 bytes(vec4 b) { return b/255.0; }
// A helper of both stages reads a sampler it is given and one of its own.
vec4 corner(sampler2D s, vec2 at) { return texture(s, at); }
vec4 face(vec3 d) { return texture(cube, d); }
)", "\tm += miss(texture(pattern, vec2(0.25, 0.25)), bytes(vec4(10.0, 20.0, 30.0, 40.0)), 1.0);\n"
	"\tm += miss(corner(other, vec2(0.75, 0.25)), bytes(vec4(55.0, 65.0, 75.0, 85.0)), 2.0);\n"
	"\tm += miss(face(vec3(-1.0, 0.0, 0.0)), bytes(vec4(23.0, 45.0, 67.0, 89.0)), 4.0);\n",
	"\tm += miss(corner(pattern, vec2(0.25, 0.75)), bytes(vec4(90.0, 100.0, 110.0, 120.0)), 1.0);\n"
	"\tm += miss(texture(other, vec2(0.75, 0.75)), bytes(vec4(135.0, 145.0, 155.0, 165.0)), 2.0);\n"
	"\tm += miss(face(vec3(0.0, 0.0, -1.0)), bytes(vec4(67.0, 89.0, 101.0, 123.0)), 4.0);\n"
	"\tm += miss(texture(cube, vec3(0.0, 1.0, 0.0)), bytes(vec4(34.0, 56.0, 78.0, 90.0)), 8.0);\n");

const char layer_samplers[] = UNIFORM_STAGES(R"(uniform sampler2DArray layers;
vec4 layer(float l, vec2 at) { return texture(layers, vec3(at, l)); }
)", "\tm += miss(layer(1.0, vec2(0.25, 0.25)), vec4(201.0, 202.0, 203.0, 204.0)/255.0, 1.0);\n",
	"\tm += miss(layer(0.0, vec2(0.75, 0.75)), vec4(13.0, 14.0, 15.0, 16.0)/255.0, 1.0);\n"
	"\tm += miss(texture(layers, vec3(0.25, 0.75, 1.0)), vec4(209.0, 210.0, 211.0, 212.0)/255.0, 2.0);\n");

// A helper given an element reads it twice, which no local may hold.
#define ACROSS_HELPER "vec4 across(sampler2D s, vec2 at) { return texture(s, at)+texture(s, at.yx); }\n"

const char sampler_arrays[] = UNIFORM_STAGES(R"(uniform sampler2D patterns[2];
vec4 second(vec2 at) { return texture(patterns[1], at); }
)" ACROSS_HELPER, "\tm += miss(texture(patterns[0], vec2(0.25, 0.25)), vec4(10.0, 20.0, 30.0, 40.0)/255.0, 1.0);\n"
	"\tm += miss(second(vec2(0.25, 0.25)), vec4(15.0, 25.0, 35.0, 45.0)/255.0, 2.0);\n"
	"\tm += miss(across(patterns[0], vec2(0.25, 0.75)), vec4(140.0, 160.0, 180.0, 200.0)/255.0, 4.0);\n",
	"\tm += miss(second(vec2(0.75, 0.75)), vec4(135.0, 145.0, 155.0, 165.0)/255.0, 1.0);\n"
	"\tm += miss(across(patterns[1], vec2(0.75, 0.25)), vec4(150.0, 170.0, 190.0, 210.0)/255.0, 2.0);\n");

const char sampler_array_picks[] = UNIFORM_STAGES(R"(uniform sampler2D patterns[2];
uniform int pick;
)", "\tm += miss(texture(patterns[pick], vec2(0.25, 0.25)), vec4(15.0, 25.0, 35.0, 45.0)/255.0, 1.0);\n",
	"\tm += miss(texture(patterns[1-pick], vec2(0.75, 0.75)), vec4(130.0, 140.0, 150.0, 160.0)/255.0, 1.0);\n");

const char texel_fetches[] = UNIFORM_STAGES(R"(uniform sampler2D pattern;
vec4 fetch(ivec2 at) { return texelFetch(pattern, at, 0); }
)", "\tm += miss(fetch(ivec2(1, 0)), vec4(50.0, 60.0, 70.0, 80.0)/255.0, 1.0);\n",
	"\tm += miss(texelFetch(pattern, ivec2(0, 1), 0), vec4(90.0, 100.0, 110.0, 120.0)/255.0, 1.0);\n");

const char texture_sizes[] = UNIFORM_STAGES(R"(uniform sampler2D pattern;
uniform samplerCube cube;
)", "\tm += miss(vec2(textureSize(pattern, 0)), vec2(2.0), 1.0);\n",
	"\tm += miss(vec2(textureSize(cube, 0)), vec2(1.0), 1.0);\n");

const char texture_lods[] = UNIFORM_STAGES(R"(uniform sampler2D pattern;
uniform samplerCube cube;
)", "\tm += miss(textureLod(pattern, vec2(0.75, 0.75), 0.0), vec4(130.0, 140.0, 150.0, 160.0)/255.0, 1.0);\n",
	"\tm += miss(textureLod(cube, vec3(0.0, -1.0, 0.0), 0.0), vec4(45.0, 67.0, 89.0, 101.0)/255.0, 1.0);\n");

// Uniforms, a block and samplers read in a geometry stage as well.
const char geometry_reads[] = UNIFORM_GEOMETRY_STAGES(R"(uniform vec4 u4;
uniform mat3 m3;
uniform float fa[3];
uniform sampler2D pattern;
uniform samplerCube cube;
uniform Shared
{
	vec4 shade;
	float levels[2];
	mat2 spin;
	float depth;
};
vec4 corner(sampler2D s, vec2 at) { return texture(s, at); }
)", "\tm += miss(u4, vec4(0.125, 0.25, -0.5, 8.0), 1.0);\n",
	"\tm += miss(m3[2], vec3(-2.0, 0.25, 3.0), 1.0);\n\tm += miss(fa[1], 2.5, 2.0);\n\tm += miss(shade, vec4(0.25, 0.5, 0.75, 1.0), 4.0);\n"
	"\tm += miss(corner(pattern, vec2(0.75, 0.25)), vec4(50.0, 60.0, 70.0, 80.0)/255.0, 8.0);\n"
	"\tm += miss(texture(cube, vec3(1.0, 0.0, 0.0)), vec4(12.0, 34.0, 56.0, 78.0)/255.0, 16.0);\n\tm += miss(spin[0], vec2(1.0, 2.0), 32.0);\n",
	"\tm += miss(depth+levels[1], 3.5, 1.0);\n");

void set_geometry_reads(ProgramData& d)
{
	set_loose(d);
	set_unnamed_block(d);
}

void set_which(ProgramData& d)
{
	d.uniform(Tag("which"), 1);
}

/* Runtime-sized last members of storage blocks, ints and structs, at
constant indices, in initialisers and folded, and at uniform indices: a
size the compiler gave them from the indices it saw would make the driver
refuse the others. */
const char storage_arrays[] = UNIFORM_STAGES(R"(uniform int which;
struct Item { vec2 at; int n; };
layout(std430) buffer Values
{
	int count;
	int ints[];
} values;
layout(std430) buffer Items
{
	float scale;
	Item items[];
};
)", "",
	"\tm += miss(float(values.ints[2]), 30.0, 1.0);\n\tm += miss(float(values.ints[which]+values.ints[which+2]), 60.0, 2.0);\n"
	"\tint fifth = values.ints[4];\n\tm += miss(float(fifth+values.ints[1+4]), 110.0, 4.0);\n"
	"\tm += miss(items[which].at, vec2(4.0, 5.0), 8.0);\n\tItem last = items[3];\n"
	"\tm += miss(float(last.n+items[0+2].n)*scale, 10.5, 16.0);\n\tm += miss(float(values.count), 6.0, 32.0);\n");

/** Words as the bytes of a buffer. */
std::vector<unsigned char> get_bytes(const std::vector<std::uint32_t>& words)
{
	std::vector<unsigned char> bytes(words.size()*4);
	std::memcpy(bytes.data(), words.data(), bytes.size());
	return bytes;
}

std::uint32_t float_word(float f)
{
	std::uint32_t w;
	std::memcpy(&w, &f, 4);
	return w;
}

/* Each fragment reads its texel of the image, doubles it, reads it back and
stores the first value again, and loads its texel of an image of bytes,
which GLSL ES takes only as readonly. */
const char images[] = UNIFORM_STAGES(R"(layout(r32f) uniform image2D values;
layout(rgba8) uniform image2D tints;
)", "",
	"\tivec2 p = ivec2(gl_FragCoord.xy);\n\tfloat v = imageLoad(values, p).x;\n"
	"\tm += miss(v, float(p.x+8*p.y)+0.5, 1.0);\n\timageStore(values, p, vec4(v*2.0));\n"
	"\tm += miss(imageLoad(values, p).x, v*2.0, 2.0);\n\timageStore(values, p, vec4(v));\n"
	"\tm += miss(vec2(imageSize(values)), vec2(8.0, 2.0), 4.0);\n"
	"\tm += miss(imageLoad(tints, p), vec4(float(p.x)*10.0, float(p.y)*100.0, 30.0, 255.0)/255.0, 8.0);\n");

const char uniform_index_samplers[] = UNIFORM_STAGES(R"(uniform int which;
uniform sampler2D patterns[2];
)" ACROSS_HELPER, "\tm += miss(texture(patterns[which], vec2(0.25, 0.25)), vec4(15.0, 25.0, 35.0, 45.0)/255.0, 1.0);\n",
	"\tm += miss(texture(patterns[1-which], vec2(0.75, 0.75)), vec4(130.0, 140.0, 150.0, 160.0)/255.0, 1.0);\n"
	"\tm += miss(across(patterns[which], vec2(0.75, 0.25)), vec4(150.0, 170.0, 190.0, 210.0)/255.0, 2.0);\n");

void set_which_block_array(ProgramData& d)
{
	set_which(d);
	set_block_array(d);
}

const char uniform_index_blocks[] = UNIFORM_STAGES(R"(uniform int which;
layout(std140) uniform Light
{
	vec4 colour;
	float k;
} lights[2];
)", "\tm += miss(lights[which].k, 5.0, 1.0);\n",
	"\tm += miss(lights[which].colour, vec4(-1.0, -2.0, -3.0, -4.0), 1.0);\n\tm += miss(lights[1-which].k, 3.0, 2.0);\n");

// The depth texture's texels are 0.5, 0.25 on the bottom row and 0.75, 1.0 on the top, compared by LEQUAL.
const char shadow_and_volume[] = UNIFORM_STAGES(R"(uniform sampler2DShadow depths;
uniform sampler3D volume;
)", "\tm += miss(texture(depths, vec3(0.25, 0.25, 0.4)), 1.0, 1.0);\n"
	"\tm += miss(texture(volume, vec3(0.25, 0.75, 0.75)), vec4(209.0, 210.0, 211.0, 212.0)/255.0, 2.0);\n",
	"\tm += miss(texture(depths, vec3(0.75, 0.25, 0.4)), 0.0, 1.0);\n\tm += miss(texture(depths, vec3(0.25, 0.75, 0.8)), 0.0, 2.0);\n"
	"\tm += miss(texture(volume, vec3(0.75, 0.25, 0.25)), vec4(5.0, 6.0, 7.0, 8.0)/255.0, 4.0);\n");

// The built-in array is sized by its highest index, a named constant's and one in an initialiser too.
const char clip_distances[] = UNIFORM_STAGES(R"(const int last = 1+1;
)", "\tgl_ClipDistance[0] = 1.0;\n\tgl_ClipDistance[last] = 0.75;\n",
	"\tfloat far = gl_ClipDistance[last];\n\tm += miss(far, 0.75, 1.0);\n");

const char sampler_index_refusal[] = "Indexing an array of samplers with a non-constant expression requires %u";
const char block_index_refusal[] = "Indexing an array of uniform blocks with a non-constant expression requires %u";

// What every target without named uniform blocks says at the block's brace.
#define NAMED_BLOCK_REFUSALS \
	{ is_gl_below_31, "{", "ARB_uniform_buffer_object required for interface block instances" }, \
	{ is_gl_below_31, "", "Layout qualifiers require GLSL 1.40" }, \
	{ is_gl31, "{", "ARB_uniform_buffer_object required for interface block instances" }, \
	{ is_es20, "{", "Interface block instances require GLSL 3.00" }, \
	{ is_es20, "", "Layout qualifiers require GLSL 3.00" }

// GLSL 1.30 and GLSL ES 3.00 refused such an index, GLSL 4.00 and GLSL ES 3.20 took it again.
bool gl_from_30_below_40(const Target& t)
{
	return t.api==OPENGL && !t.spirv && t.version>=Version(3, 0) && t.version<Version(4, 0);
}

bool es_from_30_below_32(const Target& t)
{
	return t.api==OPENGL_ES && t.version>=Version(3, 0) && t.version<Version(3, 2);
}

#define VARIABLE_INDEX_REFUSALS(line, what) \
	{ gl_from_30_below_40, line, "Indexing an array of " what " with a non-constant expression requires GLSL 4.00" }, \
	{ es_from_30_below_32, line, "Indexing an array of " what " with a non-constant expression requires GLSL 3.20" }

/* Every case but the last meets the faults of every program; the
geometry stage reads loose uniforms. */

const UniformCase uniform_cases[] =
{
	{ "LooseUniformsOfEveryType", loose_uniforms, false, set_loose, { } },
	{ "LooseStructUniforms", struct_uniforms, false, set_structs, { }, { &struct_two_stages_spirv } },
	{ "UintUniforms", uint_uniforms, false, set_uints,
		{ { lacks_glsl_130, "uniform uint uu", "uint requires %n" } } },
	{ "NonSquareMatrixUniforms", non_square_uniforms, false, set_non_square,
		{ { is_es20, "uniform mat2x3", "mat2x3 requires GLSL 3.00" }, { is_es20, "uniform mat3x2", "mat3x2 requires GLSL 3.00" },
			{ is_es20, "uniform mat4x3", "mat4x3 requires GLSL 3.00" }, { is_es20, "uniform mat2x4", "mat2x4 requires GLSL 3.00" },
			{ is_es20, "uniform mat3x4", "mat3x4 requires GLSL 3.00" }, { is_es20, "uniform mat4x2", "mat4x2 requires GLSL 3.00" },
			{ is_es20, "uniform mat3x2 na", "mat3x2 requires GLSL 3.00" } } },
	{ "NamedUniformBlock", named_block, false, set_named_block, { NAMED_BLOCK_REFUSALS } },
	{ "UniformBlockStructMembers", block_structs, false, set_block_structs, { NAMED_BLOCK_REFUSALS } },
	{ "UniformBlockRowMajorMembers", row_major_block, false, set_row_major_block,
		{ NAMED_BLOCK_REFUSALS, { is_gl_below_31, "\tlayout(row_major) mat3x2", "Layout qualifiers require GLSL 1.40" },
			{ is_es20, "\tlayout(row_major) mat3x2", "mat3x2 requires GLSL 3.00" }, { is_es20, "", "Layout qualifiers require GLSL 3.00" },
			{ is_gl_below_31, "\tlayout(row_major) mat2x3", "Layout qualifiers require GLSL 1.40" },
			{ is_es20, "\tlayout(row_major) mat2x3", "mat2x3 requires GLSL 3.00" }, { is_es20, "", "Layout qualifiers require GLSL 3.00" } } },
	// Lowered to loose uniforms where the target has no uniform blocks.
	{ "UnnamedUniformBlock", unnamed_block, false, set_unnamed_block, { } },
	{ "UnnamedStd140UniformBlock", unnamed_std140_block, false, set_unnamed_block, { } },
	{ "UnnamedUniformBlockRowMajorMember", unnamed_row_major, false, set_unnamed_row_major,
		{ { is_es20, "\tlayout(row_major) mat2x3", "mat2x3 requires GLSL 3.00" } } },
	{ "UniformBlockArray", block_array, false, set_block_array, { NAMED_BLOCK_REFUSALS } },
	{ "UniformBlockArrayIndexedByAUniform", block_array_picks, false, set_block_array_pick,
		{ NAMED_BLOCK_REFUSALS, VARIABLE_INDEX_REFUSALS("\tm += miss(lights[pick]", "uniform blocks"),
			VARIABLE_INDEX_REFUSALS("\tm += miss(lights[1-pick]", "uniform blocks") } },
	{ "Samplers2DAndCube", plain_samplers, false, set_nothing, { } },
	{ "SamplerArrayOfLayers", layer_samplers, false, set_nothing,
		{ { lacks_glsl_130, "uniform sampler2DArray", "sampler2DArray requires %n" } } },
	{ "ArrayOfSamplers", sampler_arrays, false, set_nothing, { } },
	{ "ArrayOfSamplersIndexedByAUniform", sampler_array_picks, false, set_pick,
		{ VARIABLE_INDEX_REFUSALS("\tm += miss(texture(patterns[pick]", "samplers"),
			VARIABLE_INDEX_REFUSALS("\tm += miss(texture(patterns[1-pick]", "samplers") } },
	// Refused at each call where the target lacks the function, a helper's included.
	{ "TexelFetch", texel_fetches, false, set_nothing,
		{ { lacks_glsl_130, "vec4 fetch", "texelFetch requires %n" },
			{ lacks_glsl_130, "\tm += miss(texelFetch", "texelFetch requires %n" } } },
	{ "TextureSize", texture_sizes, false, set_nothing,
		{ { lacks_glsl_130, "\tm += miss(vec2(textureSize", "textureSize requires %n" },
			{ lacks_glsl_130, "\tm += miss(vec2(textureSize", "textureSize requires %n" } } },
	// GLSL 1.20 and GLSL ES 1.00 have a vertex stage's lookup of a level, not a fragment stage's.
	{ "TextureLod", texture_lods, false, set_nothing,
		{ { lacks_glsl_130, "\tm += miss(textureLod(cube", "textureLod requires %n" } } },
	{ "GeometryStageReads", geometry_reads, true, set_geometry_reads, { } },
	{ "StorageBlockRuntimeArrays", storage_arrays, false, set_which,
		{ { lacks_storage_blocks, "{", "Storage block 'Values' requires %s" }, { lacks_storage_blocks, "{", "Storage block 'Items' requires %s" } } },
	{ "ImagesLoadStoreAndSize", images, false, set_nothing,
		{ { lacks_images, "layout(r32f) uniform image2D", "image2D requires %i" },
			{ is_gl_below_31, "", "Layout qualifiers require GLSL 1.40" }, { is_es20, "", "Layout qualifiers require GLSL 3.00" },
			// The type is refused once.
			{ is_gl_below_31, "layout(rgba8) uniform image2D", "Layout qualifiers require GLSL 1.40" },
			{ is_es20, "layout(rgba8) uniform image2D", "Layout qualifiers require GLSL 3.00" },
			{ lacks_image_size, "\tm += miss(vec2(imageSize", "imageSize requires %s" } } },
	{ "SamplerArrayAtAUniformIndex", uniform_index_samplers, false, set_which,
		{ { refuses_uniform_index, "\tm += miss(texture(patterns[which]", sampler_index_refusal },
			{ refuses_uniform_index, "\tm += miss(texture(patterns[1-which]", sampler_index_refusal } } },
	{ "BlockArrayAtAUniformIndex", uniform_index_blocks, false, set_which_block_array,
		{ NAMED_BLOCK_REFUSALS, { refuses_uniform_index, "\tm += miss(lights[which]", block_index_refusal },
			{ refuses_uniform_index, "\tm += miss(lights[which]", block_index_refusal } } },
	{ "ClipDistancesAtConstantIndices", clip_distances, false, set_nothing,
		{ { gl_without_integer_values, "\tgl_ClipDistance[0]", "gl_ClipDistance requires GLSL 1.30" },
			{ is_es, "\tgl_ClipDistance[0]", "gl_ClipDistance is not supported by GLSL ES" },
			{ gl_without_integer_values, "\tfloat far", "gl_ClipDistance requires GLSL 1.30" },
			{ is_es, "\tfloat far", "gl_ClipDistance is not supported by GLSL ES" } } },
	{ "ShadowAnd3DSamplers", shadow_and_volume, false, set_nothing,
		{ { is_es20, "uniform sampler2DShadow", "sampler2DShadow requires GLSL 3.00" },
			{ is_es20, "uniform sampler3D", "sampler3D requires GLSL 3.00" } } }
};

/** Which stage's bits of the pixel missed what was set. */
std::string misses_text(const unsigned char* p)
{
	static const char* const stages[3] = { "vertex", "fragment", "geometry" };
	std::string text;
	for(unsigned c=0; c<3; ++c)
		if(p[c])
			text += Qor::format(" %s stage misses bits %#x;", stages[c], int(p[c]));
	return text+(p[3]==255 ? "" : " nothing drawn;");
}

class UniformTargetTest: public testing::TestWithParam<Target>
{ };

/* Random programs of loose uniforms and members of blocks, named and
unnamed, of the types the target has, arrays among them, with random exact
values, each read in a random stage or in a helper that one calls.
QOR_SL_TARGET_SEEDS=FIRST:COUNT draws other seeds. */
struct RandomUniform
{
	char base;
	unsigned columns;
	unsigned rows;
	unsigned elements;
	/** 0 loose, 1 in the unnamed block, 2 in the named one. */
	unsigned place;
	std::vector<double> values;
};

std::string random_type_name(const RandomUniform& u)
{
	if(u.columns>1)
		return "mat"+std::to_string(u.columns)+(u.columns==u.rows ? std::string() : "x"+std::to_string(u.rows));
	const char* scalar = (u.base=='f' ? "float" : u.base=='i' ? "int" : "uint");
	if(u.rows==1)
		return scalar;
	return std::string(u.base=='f' ? "vec" : u.base=='i' ? "ivec" : "uvec")+std::to_string(u.rows);
}

std::string literal(char base, double v)
{
	std::ostringstream text;
	text.precision(10);
	text << v;
	std::string t = text.str();
	if(base=='f' && t.find('.')==std::string::npos)
		t += ".0";
	return (base=='u' ? t+"u" : t);
}

/** One check of a random element and column against what was set. */
std::string random_check(const RandomUniform& u, const std::string& access, std::mt19937& random, unsigned bit)
{
	std::string read = access;
	unsigned first = 0;
	if(u.elements)
	{
		unsigned e = random()%u.elements;
		read += "["+std::to_string(e)+"]";
		first = e*u.columns*u.rows;
	}
	if(u.columns>1)
	{
		unsigned c = random()%u.columns;
		read += "["+std::to_string(c)+"]";
		first += c*u.rows;
	}
	std::string vector_type = (u.rows==1 ? std::string("float") : "vec"+std::to_string(u.rows));
	std::string expected = vector_type+"(";
	for(unsigned r=0; r<u.rows; ++r)
		expected += (r ? ", " : "")+literal('f', u.values[first+r]);
	expected += ")";
	if(u.base!='f')
		read = vector_type+"("+read+")";
	return "miss("+read+", "+expected+", "+std::to_string(bit)+".0)";
}

struct RandomProgram
{
	std::string source;
	std::vector<RandomUniform> uniforms;
	bool geometry = false;
	/** Reads the uniform 'which', an index known at run time. */
	bool which = false;
};

std::string bytes_text(const unsigned char* b)
{
	return Qor::format("vec4(%d.0, %d.0, %d.0, %d.0)/255.0", int(b[0]), int(b[1]), int(b[2]), int(b[3]));
}

/** A random read of a texture or of the storage buffer that the test binds
for every draw, of a form the target has, with what it must give. */
struct RandomRead
{
	std::string declaration;
	std::string read;
	std::string expected;
	bool which = false;
};

RandomRead random_read(std::mt19937& random, const Target& target, bool fragment, bool& cube, bool& which)
{
	bool old_es = is_es20(target);
	unsigned kinds = (lacks_storage_blocks(target) || !fragment ? 6 : 7);
	unsigned kind = random()%kinds;
	// Mesa's llvmpipe crashes on a cube sampler beside an array of samplers read at a run-time index.
	if(kind==5 && (lacks_uniform_indices(target) || cube))
		kind = 4;
	if(kind==1 && which)
		kind = 0;
	cube |= (kind==1);
	which |= (kind==5);
	if(old_es && (kind==2 || kind==3))
		kind = 0;
	unsigned x = random()%2;
	unsigned y = random()%2;
	unsigned z = random()%2;
	std::string at = Qor::format("vec2(%s, %s)", (x ? "0.75" : "0.25"), (y ? "0.75" : "0.25"));
	unsigned texel = (y*2+x)*4;
	RandomRead r;
	switch(kind)
	{
	case 0:
		r = { "uniform sampler2D pattern;\n", "texture(pattern, "+at+")", bytes_text(pattern_texels+texel) };
		break;
	case 1:
		{
			static const char* const faces[6] = { "vec3(1.0, 0.0, 0.0)", "vec3(-1.0, 0.0, 0.0)", "vec3(0.0, 1.0, 0.0)",
				"vec3(0.0, -1.0, 0.0)", "vec3(0.0, 0.0, 1.0)", "vec3(0.0, 0.0, -1.0)" };
			unsigned f = random()%6;
			r = { "uniform samplerCube cube;\n", std::string("texture(cube, ")+faces[f]+")", bytes_text(cube_texels[f]) };
		}
		break;
	case 2:
		r = { "uniform sampler3D volume;\n", "texture(volume, vec3("+at+", "+(z ? "0.75" : "0.25")+"))",
			bytes_text(layer_texels+z*16+texel) };
		break;
	case 3:
		{
			// A reference below the texel's depth passes LEQUAL, one above fails.
			bool pass = random()%2;
			float ref = depth_texels[y*2+x]+(pass ? -0.1f : 0.1f);
			r = { "uniform sampler2DShadow depths;\n", "texture(depths, vec3("+at+", "+literal('f', ref)+"))", (pass ? "1.0" : "0.0") };
		}
		break;
	case 4:
	case 5:
		{
			unsigned e = random()%2;
			std::string index = (kind==4 ? std::to_string(e) : e ? "which" : "1-which");
			r = { "uniform sampler2D patterns[2];\n", "texture(patterns["+index+"], "+at+")",
				bytes_text((e ? other_texels : pattern_texels)+texel), kind==5 };
		}
		break;
	default:
		{
			// The ints are 10, 20 ... 60, at a constant index or at one known at run time.
			unsigned i = random()%6;
			std::string index = (random()%2 ? std::to_string(i) : i ? "which+"+std::to_string(i-1) : std::string("which-1"));
			r = { "layout(std430) buffer Values\n{\n\tint count;\n\tint ints[];\n} values;\n", "float(values.ints["+index+"])",
				literal('f', 10.0*(i+1)), index[0]=='w' };
		}
	}
	return r;
}

RandomProgram make_random_program(std::uint32_t seed, const Target& target)
{
	std::mt19937 random(seed);
	bool geometry = target.geometry && random()%3==0;
	RandomProgram program;
	program.geometry = geometry;
	unsigned n = 4+random()%9;
	// A stage's channel has eight bits.
	unsigned bits[3] = { 0, 0, 0 };
	std::string checks[3];
	std::string helpers, loose, unnamed, named;
	for(unsigned i=0; i<n; ++i)
	{
		RandomUniform u;
		unsigned kind = random()%(lacks_glsl_130(target) ? 2 : 3);
		u.base = "fiu"[kind];
		u.columns = 1;
		u.rows = 1+random()%4;
		if(u.base=='f' && random()%3==0)
		{
			u.columns = 2+random()%3;
			u.rows = (is_es20(target) || random()%2 ? u.columns : 2+random()%3);
		}
		u.elements = (random()%4==0 ? 2+random()%2 : 0);
		// Named blocks came with structs between stages.
		u.place = random()%(has_struct_values(target) ? 3 : 2);
		for(unsigned k=0; k<u.columns*u.rows*(u.elements ? u.elements : 1); ++k)
			u.values.push_back(u.base=='f' ? int(random()%65)/4.0-8.0 : u.base=='i' ? int(random()%101)-50 : double(random()%100));
		std::string name = "r"+std::to_string(i);
		std::string declaration = random_type_name(u)+" "+name+(u.elements ? "["+std::to_string(u.elements)+"]" : std::string())+";\n";
		if(u.place==0)
			loose += "uniform "+declaration;
		else if(u.place==1)
			unnamed += "\t"+declaration;
		else
			named += "\t"+declaration;
		program.uniforms.push_back(u);
		std::string access = (u.place==2 ? "rb."+name : name);
		unsigned stage = random()%(geometry ? 3 : 2);
		if(bits[stage]==8)
			continue;
		std::string check = random_check(u, access, random, 1U<<bits[stage]++);
		// A helper of every stage reads it where one stage calls it.
		if(random()%4==0)
		{
			std::string helper = "read_"+name;
			helpers += "float "+helper+"() { return "+check+"; }\n";
			check = helper+"()";
		}
		checks[stage] += "\tm += "+check+";\n";
	}
	// Textures and the storage buffer, now and then, read in a random stage.
	std::vector<std::string> declared;
	bool cube = false;
	bool sampler_at_which = false;
	for(unsigned reads=(random()%2 ? 1+random()%3 : 0); reads>0; --reads)
	{
		unsigned stage = random()%(geometry ? 3 : 2);
		if(bits[stage]==8)
			continue;
		RandomRead r = random_read(random, target, stage==1, cube, sampler_at_which);
		if(std::find(declared.begin(), declared.end(), r.declaration)==declared.end())
		{
			declared.push_back(r.declaration);
			loose += r.declaration;
		}
		if(r.which && !program.which)
		{
			program.which = true;
			loose += "uniform int which;\n";
		}
		checks[stage] += "\tm += miss("+r.read+", "+r.expected+", "+std::to_string(1U<<bits[stage]++)+".0);\n";
	}
	std::string decls = loose;
	if(!unnamed.empty())
		decls += "uniform Unnamed\n{\n"+unnamed+"};\n";
	if(!named.empty())
		decls += "uniform RandomBlock\n{\n"+named+"} rb;\n";
	program.source = MISS_HELPERS+decls+helpers+VERTEX_HEAD+checks[0]+VERTEX_TAIL;
	if(geometry)
		program.source += GEOMETRY_HEAD+checks[2]+GEOMETRY_TAIL+FRAGMENT_HEAD(FRAGMENT_AFTER_GEOMETRY_INPUTS)+checks[1]+FRAGMENT_AFTER_GEOMETRY_TAIL;
	else
		program.source += FRAGMENT_HEAD(FRAGMENT_INPUTS)+checks[1]+FRAGMENT_TAIL;
	return program;
}

/** A few in CI; the rest by QOR_SL_TARGET_SEEDS. */
const std::uint32_t random_programs_per_target = 8;

/** Stores each random uniform's values by the name of its place. */
void set_random(const std::vector<RandomUniform>& uniforms, ProgramData& data)
{
	for(unsigned i=0; i<uniforms.size(); ++i)
	{
		const RandomUniform& u = uniforms[i];
		unsigned size = u.columns*u.rows*4;
		// Matrices, uints and ints are marked as the data types number them.
		unsigned base = (u.base=='f' ? 0x300 : u.base=='i' ? 0x100 : 0);
		DataType type = static_cast<DataType>((((u.columns-1)*4+u.rows-1)<<12) | base | size);
		std::vector<std::uint32_t> words;
		for(double v: u.values)
		{
			std::uint32_t w;
			if(u.base=='f')
			{
				float f = static_cast<float>(v);
				std::memcpy(&w, &f, 4);
			}
			else
				w = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
			words.push_back(w);
		}
		std::string name = (u.place==2 ? "RandomBlock.r" : "r")+std::to_string(i);
		data.add_uniform(Tag(name), type, (u.elements ? u.elements : 1), words.data());
	}
}

TEST_P(UniformTargetTest, FormsReadWhatTheEngineSetOrAreRefused)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	const Target& target = GetParam();
	bool es = (target.api==OPENGL_ES);
	set_overrides(target);
	std::unique_ptr<ProgramContext> es_context;
	std::unique_ptr<EngineDraw> engine;
	if(es)
	{
		es_context = std::make_unique<ProgramContext>(target.profile, target.version.major, target.version.minor);
		ASSERT_EQ("", es_context->get_error());
		ASSERT_EQ(0U, es_context->get_version_text().find(target.version_text));
		std::cout << target.name << ": compiled and linked by the driver, not drawn: " << no_es_engine << '\n';
	}
	else
	{
		engine = std::make_unique<EngineDraw>((target.spirv ? 4 : target.version.major), (target.spirv ? 5 : target.version.minor),
			target.profile==ProgramContext::CORE);
		std::string version = engine->get_version_text();
		ASSERT_EQ(0U, version.find(target.version_text)) << version;
		engine->add_texture_2d({ "pattern", "patterns" }, 2, 2, pattern_texels);
		engine->add_texture_2d({ "other", "patterns[1]" }, 2, 2, other_texels);
		engine->add_texture_cube("cube", cube_texels);
		if(!lacks_glsl_130(target))
			engine->add_texture_2d_array("layers", 2, 2, 2, layer_texels);
		engine->add_texture_3d("volume", 2, 2, 2, layer_texels);
		engine->add_depth_texture("depths", 2, 2, depth_texels);
		if(!lacks_images(target))
		{
			engine->add_image("values", R32F, 8, 2, image_values);
			engine->add_image("tints", RGBA8, 8, 2, image_tints);
		}
		if(!lacks_storage_blocks(target))
		{
			// std430: an int and six; a float, then four items of 16 bytes from offset 8.
			engine->add_storage_buffer("Values", get_bytes({ 6, 10, 20, 30, 40, 50, 60 }));
			engine->add_storage_buffer("Items", get_bytes({ float_word(0.5f), 0, float_word(1.0f), float_word(2.0f), 3, 0,
				float_word(4.0f), float_word(5.0f), 6, 0, float_word(7.0f), float_word(8.0f), 9, 0,
				float_word(10.0f), float_word(11.0f), 12, 0 }));
		}
	}

	auto check = [&](const std::string& name, const std::string& source, const std::vector<Refusal>& refusals,
		const std::vector<const Fault*>& faults, const std::function<void(ProgramData&)>& set)
	{
		SCOPED_TRACE(name);
		std::string refusal = get_refusal(target, name.c_str(), refusals, source);
		ProgramSource program;
		if(!compile_or_refuse(target, source, refusal, program))
			return;
		auto fault = std::find_if(faults.begin(), faults.end(), [&target](const Fault* f){ return !f->mended && f->meets(target); });
		if(fault!=faults.end())
		{
			std::cout << name << " skipped on " << target.name << ": " << (*fault)->name << '\n';
			return;
		}

		std::vector<unsigned char> pixels;
		if(es)
		{
			ProgramDraw draw;
			draw.positions = halves;
			draw.colours = repeat({ 1.0f, 1.0f, 1.0f, 1.0f }, 12);
			std::string failure = es_context->draw(program, draw, pixels);
			if(!failure.empty())
				ADD_FAILURE() << failure << "\n" << get_listing(program);
			return;
		}
		std::string failure = engine->draw(source, target.spirv, set, pixels);
		if(!failure.empty())
		{
			ADD_FAILURE() << failure << "\n" << get_listing(program);
			return;
		}
		for(unsigned i=0; i<EngineDraw::width*EngineDraw::height; ++i)
		{
			const unsigned char* p = &pixels[i*4];
			if(p[0] || p[1] || p[2] || p[3]!=255)
			{
				ADD_FAILURE() << "pixel " << i%EngineDraw::width << ", " << i/EngineDraw::width << " is " << pixel_text(p) << ":"
					<< misses_text(p) << "\nmodule:\n" << source << "\n" << get_listing(program);
				break;
			}
		}
	};

	for(const UniformCase& c: uniform_cases)
	{
		if(c.geometry && !target.geometry)
			std::cout << c.name << " skipped: " << target.name << " has no geometry stage\n";
		else
			check(c.name, c.source, c.refusals, c.faults, c.set);
	}

	std::uint32_t first = 1;
	std::uint32_t count = random_programs_per_target;
	if(const char* range = std::getenv("QOR_SL_TARGET_SEEDS"))
	{
		char* end = nullptr;
		first = std::strtoul(range, &end, 10);
		ASSERT_EQ(':', *end) << "QOR_SL_TARGET_SEEDS is FIRST:COUNT";
		count = std::strtoul(end+1, nullptr, 10);
	}
	for(std::uint32_t seed=first; seed<first+count; ++seed)
	{
		RandomProgram random = make_random_program(seed, target);
		check("random program seed "+std::to_string(seed), random.source, { }, { },
			[&random](ProgramData& d){ set_random(random.uniforms, d); if(random.which) set_which(d); });
	}
}

class ImageTargetTest: public testing::TestWithParam<Target>
{ };

/* An rgba32f image is read and written on GLSL ES only with a memory
qualifier, in a compute stage and in a fragment one, a helper's parameter
too, and its values come back exact: each holds all 24 bits of its float. */
TEST_P(ImageTargetTest, ImagesOfFullFloatsReadAndWriteExactly)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	const Target& target = GetParam();
	if(target.api!=OPENGL_ES || target.version<Version(3, 1))
		GTEST_SKIP() << target.name << " has no images, or takes them without memory qualifiers";
	set_overrides(target);
	ProgramContext context(target.profile, target.version.major, target.version.minor);
	ASSERT_EQ("", context.get_error());

	const char head[] = "layout(rgba32f, binding=0) uniform image2D src;\nlayout(rgba32f, binding=1) uniform image2D dst;\n";
	const std::string modules[] =
	{
		std::string(head)+"#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\n"
			"void main()\n{\n\tivec2 p = ivec2(gl_GlobalInvocationID.xy);\n\timageStore(dst, p, imageLoad(src, p));\n}\n",
		// Called twice, the helper stays a function of an image parameter.
		std::string(head)+"#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\n"
			"vec4 texel(image2D im, ivec2 p) { return imageLoad(im, p); }\n"
			"void main()\n{\n\tivec2 p = ivec2(gl_GlobalInvocationID.xy);\n\timageStore(dst, p, texel(src, p)*0.5+texel(src, p)*0.5);\n}\n",
		std::string(head)+"#pragma QOR stage(vertex)\nlayout(location=0) in vec2 position;\n"
			"void main() { gl_Position = vec4(position, 0.0, 1.0); }\n#pragma QOR stage(fragment)\nlayout(location=0) out vec4 colour;\n"
			"void main()\n{\n\tivec2 p = ivec2(gl_FragCoord.xy);\n\timageStore(dst, p, imageLoad(src, p));\n\tcolour = vec4(1.0);\n}\n"
	};
	const std::vector<float> positions = { -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f };
	std::vector<float> texels;
	for(unsigned i=0; i<ProgramContext::width*ProgramContext::height; ++i)
	{
		const float texel[4] = { 16777215.0f-float(i), 1.0f+float(i+1)/8388608.0f, 1.0e-30f*float(i+1), -(float(i)+0.3f) };
		texels.insert(texels.end(), texel, texel+4);
	}
	for(const std::string& module: modules)
	{
		SCOPED_TRACE(module);
		ProgramSource program;
		if(!compile_or_refuse(target, module, std::string(), program))
			continue;
		std::vector<std::vector<float>> images = { texels, std::vector<float>(texels.size(), 0.0f) };
		std::string failure = context.run_images(program, positions, images);
		ASSERT_EQ("", failure) << get_listing(program);
		EXPECT_EQ(texels, images[0]);
		EXPECT_EQ(texels, images[1]) << get_listing(program);
	}
}

INSTANTIATE_TEST_SUITE_P(Targets, ImageTargetTest, testing::ValuesIn(targets),
	[](const testing::TestParamInfo<Target>& info){ return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Targets, ProgramTargetTest, testing::ValuesIn(targets),
	[](const testing::TestParamInfo<Target>& info){ return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Targets, UniformTargetTest, testing::ValuesIn(targets),
	[](const testing::TestParamInfo<Target>& info){ return std::string(info.param.name); });

} // namespace
} // namespace QorTest
