/*
 * Checks the names of the pipeline's enumerations as text and the GL values they map to. Each row
 * of a table hides its enumeration behind functions that take and return plain unsigned values, so
 * that one loop can drive them all. The loop goes through the values in order, then tries the
 * first value past the end and some misspelt names. The colour write mask has a test of its own
 * because its text joins several names, and a last test covers which texture filters use mipmaps.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <GL/gl.h>
#include "core/lexical_cast.h"
#include "gl/backends/opengl/render_state_backend.h"
#include "gl/face_winding.h"
#include "gl/pipeline/color_write_mask.h"
#include "gl/pipeline/cull_mode.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using Qor::lexical_cast;
using QorTest::error_text;

namespace {

/// One enumeration: its names in value order, the GL values where it has them,
/// and conversions through lexical_cast by value.
struct EnumCase
{
	const char* type;
	// The position is the value, so the list must follow the enumeration's order without gaps:
	// LEQUAL at index 3 of Predicate has to be value 3.
	std::vector<const char*> names;
	// Runs parallel to names. It is left empty for types without a GL conversion, and is then not
	// read.
	std::vector<unsigned> gl_values;
	std::function<unsigned(const std::string&)> read;
	std::function<std::string(unsigned)> write;  // empty for read-only types
	// Empty when the type has no GL conversion; the test skips those checks.
	std::function<unsigned(unsigned)> to_gl;
	// The expected text of the exception for a value out of range, null when to_gl is empty.
	const char* gl_func;
};

// Wraps the conversions of E in lambdas that cast to and from unsigned. A null to_gl leaves the
// member of that name empty.
template<typename E>
EnumCase make_case(const char* type, std::vector<const char*> names, std::vector<unsigned> gl,
	std::uint32_t (*to_gl)(E), const char* gl_func, bool writable = true)
{
	EnumCase c{ type, names, gl, [](const std::string& s) { return static_cast<unsigned>(lexical_cast<E>(s)); },
		nullptr, nullptr, gl_func };
	// This is an ordinary if, so the lambda is compiled for read-only types as well; writable
	// decides just whether the test calls it.
	if(writable)
		c.write = [](unsigned v) { return lexical_cast<std::string>(static_cast<E>(v)); };
	if(to_gl)
		c.to_gl = [to_gl](unsigned v) { return to_gl(static_cast<E>(v)); };
	return c;
}

std::vector<EnumCase> cases()
{
	// GL values are listed in the order of the names, not in numeric order: NEAREST_MIPMAP_LINEAR
	// is value 3 and expects 0x2702, while LINEAR_MIPMAP_NEAREST is value 4 and expects 0x2701.
	return {
		make_case<Predicate>("Predicate", { "NEVER", "ALWAYS", "LESS", "LEQUAL", "EQUAL", "GREATER", "GEQUAL", "NOTEQUAL" },
			{ GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL },
			get_gl_predicate, "get_gl_predicate"),
		make_case<BlendEquation>("BlendEquation", { "ADD", "SUBTRACT", "REVERSE_SUBTRACT", "MIN", "MAX" },
			{ 0x8006, 0x800A, 0x800B, 0x8007, 0x8008 }, get_gl_blend_equation, "get_gl_blend_equation"),
		make_case<BlendFactor>("BlendFactor", { "ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA",
				"ONE_MINUS_SRC_ALPHA", "DST_COLOR", "ONE_MINUS_DST_COLOR", "DST_ALPHA", "ONE_MINUS_DST_ALPHA",
				"CONSTANT_COLOR", "ONE_MINUS_CONSTANT_COLOR", "CONSTANT_ALPHA", "ONE_MINUS_CONSTANT_ALPHA" },
			{ GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
				GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
				0x8001, 0x8002, 0x8003, 0x8004 },
			get_gl_blend_factor, "get_gl_blend_factor"),
		make_case<StencilOp>("StencilOp", { "KEEP", "SET_ZERO", "REPLACE", "INCR_CLAMP", "DECR_CLAMP", "INVERT",
				"INCR_WRAP", "DECR_WRAP" },
			{ GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, 0x8507, 0x8508 },
			get_gl_stencil_op, "get_gl_stencil_op"),
		make_case<TextureFilter>("TextureFilter", { "NEAREST", "LINEAR", "NEAREST_MIPMAP_NEAREST",
				"NEAREST_MIPMAP_LINEAR", "LINEAR_MIPMAP_NEAREST", "LINEAR_MIPMAP_LINEAR" },
			{ 0x2600, 0x2601, 0x2700, 0x2702, 0x2701, 0x2703 }, get_gl_filter, "get_gl_filter", false),
		make_case<TextureWrap>("TextureWrap", { "REPEAT", "CLAMP_TO_EDGE", "CLAMP_TO_BORDER", "MIRRORED_REPEAT" },
			{ 0x2901, 0x812F, 0x812D, 0x8370 }, get_gl_wrap, "get_gl_wrap", false),
		make_case<FaceWinding>("FaceWinding", { "NON_MANIFOLD", "CLOCKWISE", "COUNTERCLOCKWISE" }, { },
			static_cast<std::uint32_t (*)(FaceWinding)>(nullptr), nullptr, false),
		make_case<CullMode>("CullMode", { "NO_CULL", "CULL_FRONT", "CULL_BACK" }, { },
			static_cast<std::uint32_t (*)(CullMode)>(nullptr), nullptr, false),
	};
}

} // namespace

TEST(RenderStateEnumsTest, NamesRoundTripAndMapToGl)
{
	for(const EnumCase& c: cases())
	{
		SCOPED_TRACE(c.type);
		for(unsigned v=0; v<c.names.size(); ++v)
		{
			EXPECT_EQ(v, c.read(c.names[v])) << c.names[v];
			if(c.write)
			{
				EXPECT_EQ(c.names[v], c.write(v));
			}
			if(c.to_gl)
			{
				EXPECT_EQ(c.gl_values[v], c.to_gl(v)) << c.names[v];
			}
		}
		// The first value without a name, 8 for Predicate. It is written as "Predicate(0x8)",
		// while the GL conversion throws. An enumerator added to a type but not to its list here
		// would show up in these checks, if the type can be written or mapped.
		unsigned past = c.names.size();
		if(c.write)
		{
			EXPECT_EQ(Qor::format("%s(%#x)", c.type, past), c.write(past));
		}
		if(c.to_gl)
		{
			EXPECT_EQ(c.gl_func, error_text<std::invalid_argument>([&]{ c.to_gl(past); }));
		}

		// Names are whole and case-sensitive.
		std::string lower = c.names[1];
		// Turns "ALWAYS" into "always", for example. Each list has at least two names, so index 1
		// exists.
		for(char& ch: lower)
			ch = std::tolower(ch);
		// None of these may be accepted for any type, and the message has to quote the input
		// unchanged, with its trailing space.
		for(const std::string& bad: { lower, std::string(c.names[1])+" ", std::string(), std::string("CULL_BOTH") })
			EXPECT_EQ(Qor::format("conversion of '%s' to %s", bad, c.type),
				error_text<Qor::lexical_error>([&]{ c.read(bad); })) << bad;
	}
	EXPECT_EQ("conversion of 'Lequal' to Predicate",
		error_text<Qor::lexical_error>([]{ lexical_cast<Predicate>("Lequal"); }));
}

TEST(RenderStateEnumsTest, ColorWriteMaskJoinsChannelNames)
{
	struct Row { unsigned bits; const char* text; };
	// RED is 1, GREEN 2, BLUE 4 and ALPHA 8, and names are written lowest bit first: 5 is 1+4,
	// hence RED_BLUE. The full set of 15 becomes ALL, and 16, which has no channel, falls back to
	// type and hex value.
	for(const Row& r: std::vector<Row>{ { 0, "" }, { 1, "RED" }, { 5, "RED_BLUE" }, { 6, "GREEN_BLUE" },
		{ 9, "RED_ALPHA" }, { 14, "GREEN_BLUE_ALPHA" }, { 15, "ALL" }, { 16, "ColorWriteMask(0x10)" } })
		EXPECT_EQ(r.text, lexical_cast<std::string>(static_cast<ColorWriteMask>(r.bits))) << r.bits;

	// Reading is looser than writing. Names may come in any order and repeat, and extra
	// underscores are skipped, so "RED_ALL" is 1|15 = 15. "BLUE_RED" reads as 5 but would be
	// written back as RED_BLUE.
	for(const Row& r: std::vector<Row>{ { 5, "BLUE_RED" }, { 3, "RED__GREEN" }, { 9, "RED_ALPHA" }, { 0, "" },
		{ 0, "__" }, { 15, "ALL" }, { 15, "RED_ALL" }, { 1, "RED_RED" }, { 15, "ALPHA_BLUE_GREEN_RED" }, { 2, "_GREEN_" } })
		EXPECT_EQ(r.bits, static_cast<unsigned>(lexical_cast<ColorWriteMask>(r.text))) << r.text;

	// One unknown part refuses the whole text, even after valid ones, and a space does not
	// separate names.
	for(const char* bad: { "RED_PURPLE", "red", "RED GREEN", "ALL_" "X" })
		EXPECT_EQ(Qor::format("conversion of '%s' to ColorWriteMask", bad),
			error_text<Qor::lexical_error>([&]{ lexical_cast<ColorWriteMask>(bad); })) << bad;

	EXPECT_EQ(ColorWriteMask::ALL, ColorWriteMask::RED|ColorWriteMask::GREEN|ColorWriteMask::BLUE|ColorWriteMask::ALPHA);
	// The complement stays within the four channels: ~1 gives 14, with no higher bits set.
	EXPECT_EQ(ColorWriteMask::GREEN|ColorWriteMask::BLUE|ColorWriteMask::ALPHA, ~ColorWriteMask::RED);
}

TEST(RenderStateEnumsTest, MipmappedFilters)
{
	// Relies on the order of the filters: values 0 and 1 are NEAREST and LINEAR, and 2 to 5 are
	// the four mipmapped ones.
	for(unsigned f=0; f<6; ++f)
		EXPECT_EQ(f>=2, is_mipmapped(static_cast<TextureFilter>(f))) << f;
}
