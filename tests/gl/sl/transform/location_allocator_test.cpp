#include <set>
#include <gtest/gtest.h>
#include "gl/sl/errors.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/location_allocator.h"
#include "tests/gl/sl/transform/compiled_module.h"
#include "tests/gl/sl/transform/python_hash.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

struct AllocationCase
{
	const char* what;
	GraphicsApi api;
	const char* source;
	/** The stages' own statements after the first run, then after the final one. */
	const char* first;
	const char* final;
};

// The numbers can be followed by hand. With a at 1, the mat2 m needs two adjacent locations and
// takes 2 and 3, b follows at 4, and 0 stays unused. With outputs p at 0 and q at 1, the fragment
// input q repeats 1 while the unlinked input other goes to 2. Vertex inputs at 0 and 1 push a flat
// output to 2 and the smooth one after it to 3; with no flat output, the smooth one starts again
// at 0.
const AllocationCase allocation_cases[] =
{
	{ "first fit after the hint", OPENGL,
		"#pragma QOR stage(vertex)\nlayout(location=0) in vec4 a;\nin vec4 b;\nin vec4 c;\n",
		"[vertex]\nlayout(location=0) in vec4 a;\nin vec4 b;\nin vec4 c;\n",
		"[vertex]\nlayout(location=0) in vec4 a;\nlayout(location=1) in vec4 b;\nlayout(location=2) in vec4 c;\n" },
	{ "gaps below the hint stay free", OPENGL,
		"#pragma QOR stage(vertex)\nin mat2 m;\nlayout(location=1) in vec4 a;\nin vec4 b;\n",
		"[vertex]\nin mat2 m;\nlayout(location=1) in vec4 a;\nin vec4 b;\n",
		"[vertex]\nlayout(location=2) in mat2 m;\nlayout(location=1) in vec4 a;\nlayout(location=4) in vec4 b;\n" },
	{ "linked inputs share the output's place; unlinked ones avoid every output", OPENGL,
		"#pragma QOR stage(vertex)\nout vec4 p;\nout vec4 q;\n#pragma QOR stage(fragment)\nin vec4 other;\nin vec4 q;\n",
		"[vertex]\nout vec4 p;\nout vec4 q;\n[fragment]\nin vec4 other;\nin vec4 q;\n",
		"[vertex]\nlayout(location=0) out vec4 p;\nlayout(location=1) out vec4 q;\n[fragment]\nlayout(location=2) in vec4 other;\nlayout(location=1) in vec4 q;\n" },
	{ "a written output location reaches its input in the first run", OPENGL,
		"#pragma QOR stage(vertex)\nlayout(location=5) out vec4 q;\n#pragma QOR stage(fragment)\nin vec4 q;\n",
		"[vertex]\nlayout(location=5) out vec4 q;\n[fragment]\nlayout(location=5) in vec4 q;\n",
		"[vertex]\nlayout(location=5) out vec4 q;\n[fragment]\nlayout(location=5) in vec4 q;\n" },
	{ "same-named uniforms share one location", OPENGL,
		"#pragma QOR stage(vertex)\nuniform vec4 u;\nuniform vec4 w;\n#pragma QOR stage(fragment)\nuniform vec4 u;\nlayout(location=3) uniform vec4 w;\n",
		"[vertex]\nuniform vec4 u;\nlayout(location=3) uniform vec4 w;\n[fragment]\nuniform vec4 u;\nlayout(location=3) uniform vec4 w;\n",
		"[vertex]\nlayout(location=0) uniform vec4 u;\nlayout(location=3) uniform vec4 w;\n[fragment]\nlayout(location=0) uniform vec4 u;\nlayout(location=3) uniform vec4 w;\n" },
	{ "flat outputs avoid the vertex inputs", OPENGL,
		"#pragma QOR stage(vertex)\nin vec4 a;\nin vec4 b;\nout flat vec4 f;\nout vec4 s;\n",
		"[vertex]\nin vec4 a;\nin vec4 b;\nout flat vec4 f;\nout vec4 s;\n",
		"[vertex]\nlayout(location=0) in vec4 a;\nlayout(location=1) in vec4 b;\nlayout(location=2) out flat vec4 f;\nlayout(location=3) out vec4 s;\n" },
	{ "smooth outputs may reuse them", OPENGL,
		"#pragma QOR stage(vertex)\nin vec4 a;\nin vec4 b;\nout vec4 s;\n",
		"[vertex]\nin vec4 a;\nin vec4 b;\nout vec4 s;\n",
		"[vertex]\nlayout(location=0) in vec4 a;\nlayout(location=1) in vec4 b;\nlayout(location=0) out vec4 s;\n" },
	{ "a per-vertex input takes what one vertex takes", OPENGL,
		"#pragma QOR stage(geometry)\nlayout(triangles) in;\nlayout(points, max_vertices=1) out;\nin vec4 a[3];\nin vec4 b[3];\n",
		"[geometry]\nlayout(triangles) in;\nlayout(points,max_vertices=1) out;\nin vec4 a[3];\nin vec4 b[3];\n",
		"[geometry]\nlayout(triangles) in;\nlayout(points,max_vertices=1) out;\nlayout(location=0) in vec4 a[3];\nlayout(location=1) in vec4 b[3];\n" },
	{ "so does a tessellation control output", OPENGL,
		"#pragma QOR stage(tess_control)\nlayout(vertices=3) out;\nout vec4 d[3];\nout vec4 e[3];\n",
		"[tess_control]\nlayout(vertices=3) out;\nout vec4 d[3];\nout vec4 e[3];\n",
		"[tess_control]\nlayout(vertices=3) out;\nlayout(location=0) out vec4 d[3];\nlayout(location=1) out vec4 e[3];\n" },
	{ "set removed without a binding outside Vulkan", OPENGL,
		"#pragma QOR stage(fragment)\nlayout(set=2) uniform sampler2D diffuse;\nlayout(set=1, binding=3) uniform sampler2D b;\n",
		"[fragment]\nuniform sampler2D diffuse;\nlayout(set=1,binding=3) uniform sampler2D b;\n",
		"[fragment]\nlayout(binding=5) uniform sampler2D diffuse;\nlayout(set=1,binding=3) uniform sampler2D b;\n" },
	// Bindings 5, 30 and 36 are python3's folded FNV-1a of the names modulo
	// the ranges 96 and 72.
	{ "set added on Vulkan; loose uniforms get no location", VULKAN,
		"#pragma QOR stage(fragment)\nuniform sampler2D diffuse;\nlayout(binding=1) uniform sampler2D b;\nlayout(set=2) uniform sampler2D c;\nlayout(set=3) uniform U { vec4 x; };\n",
		"[fragment]\nlayout(set=0) uniform sampler2D diffuse;\nlayout(binding=1,set=0) uniform sampler2D b;\nlayout(set=2) uniform sampler2D c;\n"
		"struct _uniform_U(U) {vec4 x;};\nlayout(set=3,std140) uniform _uniform_U uniform U;\n",
		"[fragment]\nlayout(set=0,binding=5) uniform sampler2D diffuse;\nlayout(binding=1,set=0) uniform sampler2D b;\nlayout(set=2,binding=30) uniform sampler2D c;\n"
		"struct _uniform_U(U) {vec4 x;};\nlayout(set=3,std140,binding=36) uniform _uniform_U uniform U;\n" },
	{ "gl_ names and push constants stay as written", VULKAN,
		"#pragma QOR stage(vertex)\nlayout(push_constant) uniform P { mat4 m; } p;\nout vec4 gl_Thing;\n",
		"[vertex]\nstruct _uniform_P(P) {mat4 m;};\nlayout(push_constant,std140) uniform _uniform_P p;\nout vec4 gl_Thing;\n",
		"[vertex]\nstruct _uniform_P(P) {mat4 m;};\nlayout(push_constant,std140) uniform _uniform_P p;\nout vec4 gl_Thing;\n" },
};

}

TEST(LocationAllocator, BothRuns)
{
	for(const AllocationCase& c: allocation_cases)
	{
		SCOPED_TRACE(c.what);
		Features features = Features::latest(c.api);
		CompiledModule m(c.source, features);
		// Has to come before apply, which changes the same module in place. Numbers that only the
		// final run may hand out must not show yet.
		EXPECT_EQ(c.first, m.get_text());
		// Passing true asks for the final run, in which declarations that are still open get their
		// numbers.
		LocationAllocator().apply(m.get_module(), features, true);
		EXPECT_EQ(c.final, m.get_text());
	}
}

// The expected bindings come from a Python hash, independent of the allocator's own code. A name's
// hash modulo the range is its first choice of binding.
TEST(LocationAllocator, BindingKeysHashLikePython)
{
	Features features = Features::latest(OPENGL);
	// Set before the module is built, so that both runs see them. Samplers are reduced modulo 16
	// and blocks modulo 24, which tells the two ranges apart.
	features.texture_binding_range = 16;
	features.uniform_binding_range = 24;
	// "tex" hashes to 7 of 16, which the block takes explicitly; "Lights"
	// names a block and a sampler, which share one binding.
	CompiledModule m("#pragma QOR stage(vertex)\nuniform sampler2D diffuse;\nuniform sampler2D shadow_map;\n"
		"#pragma QOR stage(fragment)\nlayout(binding=7) uniform Material { vec4 c; };\nuniform sampler2D tex;\n"
		"uniform sampler2D diffuse;\nuniform Lights { vec4 l; };\nuniform sampler2D Lights;\n", features);
	LocationAllocator().apply(m.get_module(), features, true);

	std::vector<std::uint32_t> hashes = python_fnv1a({ "diffuse", "shadow_map", "tex", "Lights" }, true);
	// Guards the setup: tex collides with the block's binding=7 only if it lands on 7, and without
	// that collision the check for 8 below would prove nothing.
	ASSERT_EQ(7U, hashes[2]%16);
	auto binding = [&m](Stage::Type type, const std::string& name){
		return get_layout_value(m.get_variable(type, name).layout.get(), "binding", -1);
	};
	EXPECT_EQ(static_cast<int>(hashes[0]%16), binding(Stage::VERTEX, "diffuse"));
	EXPECT_EQ(binding(Stage::VERTEX, "diffuse"), binding(Stage::FRAGMENT, "diffuse"));
	EXPECT_EQ(static_cast<int>(hashes[1]%16), binding(Stage::VERTEX, "shadow_map"));
	// The block Material holds 7, and a sampler may not share a differently named block's binding,
	// so tex moves on to 7+1.
	EXPECT_EQ(8, binding(Stage::FRAGMENT, "tex"));
	EXPECT_EQ(static_cast<int>(hashes[3]%24), binding(Stage::FRAGMENT, "uniform Lights"));
	// Its own range would reduce the sampler's hash modulo 16, but it takes the number its
	// namesake block got modulo 24.
	EXPECT_EQ(binding(Stage::FRAGMENT, "uniform Lights"), binding(Stage::FRAGMENT, "Lights"));
}

TEST(LocationAllocator, ExhaustedBindingRangesFail)
{
	struct Row { const char* source; std::uint32_t range; const char* error; };
	// With a range of 0 nothing can be placed. In the second row bindings 0 and 1 use up the range
	// of 2, so c fails. In the third, 1 is taken and b can only get 0, whatever its name hashes
	// to.
	const Row rows[] =
	{
		{ "uniform sampler2D a;\n", 0, "main.glsl:2: No free binding for 'a'" },
		{ "layout(binding=0) uniform sampler2D a;\nlayout(binding=1) uniform sampler2D b;\nuniform sampler2D c;\n", 2, "main.glsl:4: No free binding for 'c'" },
		{ "layout(binding=1) uniform sampler2D a;\nuniform sampler2D b;\n", 2, nullptr },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.source);
		Features features = Features::latest(OPENGL);
		features.texture_binding_range = r.range;
		CompiledModule m(std::string("#pragma QOR stage(fragment)\n")+r.source, features);
		try
		{
			LocationAllocator().apply(m.get_module(), features, true);
			EXPECT_FALSE(r.error);
			EXPECT_EQ(0, get_layout_value(m.get_variable(Stage::FRAGMENT, "b").layout.get(), "binding", -1));
		}
		catch(const invalid_shader_source& e)
		{
			// For a row that should succeed, error is null, which EXPECT_STREQ treats as different
			// from any message, so an unexpected throw fails too.
			EXPECT_STREQ(r.error, e.what());
		}
	}
}

TEST(LocationAllocator, HugeLocationRangesAreSkipped)
{
	// Counting these one location at a time would take minutes.
	CompiledModule m("#pragma QOR stage(vertex)\nlayout(location=0) out vec4 huge[100000000];\nout vec4 big[100000000];\n"
		"out vec4 last[65535];\nout vec4 after;\nlayout(location=65535) out float top;\n");
	LocationAllocator().apply(m.get_module(), Features::latest(OPENGL), true);
	// The 65535 elements of last fill 0 to 65534, right up to top at 65535. The oversized huge
	// does not reserve its range, or last could not start at 0. Nothing is left for after, and big
	// is too large to fit; both stay without a location and no error is raised.
	EXPECT_EQ("[vertex]\nlayout(location=0) out vec4 huge[100000000];\nout vec4 big[100000000];\n"
		"layout(location=0) out vec4 last[65535];\nout vec4 after;\nlayout(location=65535) out float top;\n", m.get_text());
}

TEST(LocationAllocator, ArraysTakeOneBindingPerElement)
{
	// Every range is as large as the elements need, so only one placement fits.
	struct Row { const char* source; std::uint32_t range; std::vector<std::pair<const char*, int>> bindings; const char* error; };
	// An array needs consecutive bindings. In the second row a[2] holds 1 and 2 and c[2] holds 4
	// and 5, leaving 0 and 3 for the single samplers. In the third, a sits at 3, so l[3] fits only
	// at 0 to 2. In the fifth, q is declared first but gives way to p's written bindings 0 and 1
	// and starts at 2. The last row has only binding 0 free for two elements.
	const Row rows[] =
	{
		{ "uniform sampler2D a[3];\n", 3, { { "a", 0 } }, nullptr },
		{ "layout(binding=1) uniform sampler2D a[2];\nlayout(binding=4) uniform sampler2D c[2];\n"
			"uniform sampler2D b;\nuniform sampler2D d;\n", 6, { { "a", 1 }, { "c", 4 }, { "b", -2 }, { "d", -2 } }, nullptr },
		{ "layout(binding=3) uniform sampler2D a;\nuniform sampler2DArray l[3];\n", 4, { { "l", 0 } }, nullptr },
		{ "layout(binding=0) uniform P { vec4 v; } p[3];\nuniform Q { vec4 w; } q;\n", 4, { { "p", 0 }, { "q", 3 } }, nullptr },
		{ "uniform Q { vec4 w; } q[2];\nlayout(binding=0) uniform P { vec4 v; } p[2];\n", 4, { { "q", 2 }, { "p", 0 } }, nullptr },
		{ "layout(binding=1) uniform sampler2D a;\nuniform samplerCube c[2];\n", 2, { }, "main.glsl:3: No free binding for 'c'" },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.source);
		Features features = Features::latest(OPENGL);
		features.texture_binding_range = r.range;
		features.uniform_binding_range = r.range;
		CompiledModule m(std::string("#pragma QOR stage(fragment)\n")+r.source, features);
		try
		{
			LocationAllocator().apply(m.get_module(), features, true);
			EXPECT_FALSE(r.error);
		}
		catch(const invalid_shader_source& e)
		{
			EXPECT_STREQ(r.error, e.what());
			continue;
		}
		// -2: one of the bindings no array takes, each given once.
		std::set<int> free_ones = { 0, 3 };
		for(const auto& b: r.bindings)
		{
			const int binding = get_layout_value(m.get_variable(Stage::FRAGMENT, b.first).layout.get(), "binding", -1);
			// erase returns 1 only while the number is still in the set, so a binding other than 0
			// or 3 fails, and so does one given out twice.
			if(b.second==-2)
				EXPECT_EQ(1U, free_ones.erase(binding)) << b.first << " at " << binding;
			else
				EXPECT_EQ(b.second, binding) << b.first;
		}
	}
}
