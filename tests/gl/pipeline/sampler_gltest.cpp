// Samplers: loading, the parameters sent for the change mask, and what they do to sampled pixels.
#include <cstring>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "datafile/builtin_source.h"
#include "datafile/parser.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/backends/opengl/render_state_backend.h"
#include "gl/builtin_files.h"
#include "gl/extensions/arb_sampler_objects.h"
#include "gl/pipeline/sampler.h"
#include "gl/resources/resources.h"
#include "tests/gl/error_text.h"
#include "tests/gl/load_text.h"
#include "tests/gl/pipeline/gl_call_log.h"
#include "tests/gl/pipeline/pipeline_fixture.h"

using namespace Qor::GL;
using QorTest::GLCallLog;
using QorTest::Pixel;
using QorTest::error_text;
using Calls = std::vector<std::string>;

namespace {

class SamplerTest: public QorTest::PipelineTest
{
protected:
	// Runs before each test body, so that start and stop can bracket a refresh in any of them.
	SamplerTest() { GLCallLog::wrap_slots(); }

	// Changes an existing sampler, so settings from several loads on one object add up. The file
	// name given here appears in the messages that Refusals expects.
	static void load(Sampler& s, const std::string& text)
	{
		Sampler::Loader loader(s);
		QorTest::load_text(loader, text, "test.samp");
	}

	// Asks the driver and not the Sampler, so it shows what was really sent. Call refresh first.
	int get_param(const Sampler& s, GLenum pname)
	{
		int v = 0;
		glGetSamplerParameteriv(s.get_id(), pname, &v);
		return v;
	}
};

} // namespace

TEST_F(SamplerTest, LoadsAndSendsOnlyWhatChanged)
{
	// A new sampler has nothing marked as changed, so refresh makes no GL call.
	Sampler fresh;
	GLCallLog::start();
	fresh.refresh();
	EXPECT_EQ(Calls(), GLCallLog::stop());

	// dirty is the change mask expected after loading, and calls are the GL calls expected from
	// refresh, in order. A filter statement marks two bits, 0x03, for the minifying and magnifying
	// filters. compare marks one bit, 0x80, but needs two calls, for the mode and the function. In
	// the last row the anisotropy goes out before the border colour although the text sets them
	// the other way round, so refresh has an order of its own. Setting a value marks it even when
	// it equals the default, as max_anisotropy 1 does.
	struct Row { const char* text; TextureFilter min, mag; std::uint32_t dirty; Calls calls; };
	const Row rows[] =
	{
		{ "filter LINEAR_MIPMAP_LINEAR;", LINEAR_MIPMAP_LINEAR, LINEAR, 0x03,
			{ "glSamplerParameteri", "glSamplerParameteri" } },
		{ "filter NEAREST_MIPMAP_NEAREST;", NEAREST_MIPMAP_NEAREST, LINEAR, 0x03,
			{ "glSamplerParameteri", "glSamplerParameteri" } },
		{ "filter NEAREST;", NEAREST, NEAREST, 0x03, { "glSamplerParameteri", "glSamplerParameteri" } },
		{ "wrap_s REPEAT;\nwrap_t CLAMP_TO_EDGE;", NEAREST_MIPMAP_LINEAR, LINEAR, 0x18,
			{ "glSamplerParameteri", "glSamplerParameteri" } },
		{ "compare LEQUAL;", NEAREST_MIPMAP_LINEAR, LINEAR, 0x80, { "glSamplerParameteri", "glSamplerParameteri" } },
		{ "border_color 0 1 0 1;\nmax_anisotropy 1;", NEAREST_MIPMAP_LINEAR, LINEAR, 0x44,
			{ "glSamplerParameterf", "glSamplerParameterfv" } },
	};
	for(const Row& r: rows)
	{
		Sampler s;
		load(s, r.text);
		EXPECT_EQ(r.min, s.get_min_filter()) << r.text;
		// A mipmapped filter statement leaves LINEAR for magnification, because GL takes no
		// mipmapped filter there. NEAREST applies to both.
		EXPECT_EQ(r.mag, s.get_mag_filter()) << r.text;
		EXPECT_EQ(r.dirty, s.get_dirty()) << r.text;
		GLCallLog::start();
		s.refresh();
		EXPECT_EQ(r.calls, GLCallLog::stop()) << r.text;
		EXPECT_EQ(0u, s.get_dirty());
		// In rows that set no filter this compares with GL's own initial value, so the defaults of
		// Sampler must equal those of GL.
		EXPECT_EQ(int(get_gl_filter(r.min)), get_param(s, GL_TEXTURE_MIN_FILTER)) << r.text;
		EXPECT_EQ(GL_REPEAT, get_param(s, GL_TEXTURE_WRAP_R)) << r.text;
	}

	Sampler s;
	load(s, "compare GEQUAL;");
	s.refresh();
	EXPECT_EQ(GL_COMPARE_REF_TO_TEXTURE, get_param(s, GL_TEXTURE_COMPARE_MODE));
	EXPECT_EQ(GL_GEQUAL, get_param(s, GL_TEXTURE_COMPARE_FUNC));
	// Turning comparison off sends the mode alone, since the function has no effect while the mode
	// is GL_NONE.
	s.disable_compare();
	GLCallLog::start();
	s.refresh();
	EXPECT_EQ(Calls{ "glSamplerParameteri" }, GLCallLog::stop());
	EXPECT_EQ(GL_NONE, get_param(s, GL_TEXTURE_COMPARE_MODE));
}

TEST_F(SamplerTest, Refusals)
{
	using Qor::DataFile::data_error;
	// One sampler serves all the refusals, so the checks in between also show that a refused value
	// leaves the old one in place.
	Sampler s;
	auto loading = [&](const char* text) { return error_text<data_error>([&]{ load(s, text); }); };
	EXPECT_EQ("test.samp:1: std::invalid_argument (Sampler::set_mag_filter)", loading("mag_filter LINEAR_MIPMAP_LINEAR;"));
	EXPECT_EQ(LINEAR, s.get_mag_filter());
	// Below 1 is an invalid argument, whereas a value above the upper limit is out of range.
	EXPECT_EQ("test.samp:1: std::invalid_argument (Sampler::set_max_anisotropy)", loading("max_anisotropy 0.5;"));
	EXPECT_EQ("test.samp:1: std::out_of_range (Sampler::set_max_anisotropy)", loading("max_anisotropy 1000;"));
	EXPECT_EQ(1.0f, s.get_max_anisotropy());
	EXPECT_EQ("test.samp:2: Qor::lexical_error (conversion of 'linear' to TextureFilter)", loading("wrap REPEAT;\nfilter linear;"));
	EXPECT_EQ("test.samp:1: Qor::lexical_error (conversion of 'CLAMP' to TextureWrap)", loading("wrap CLAMP;"));
	EXPECT_EQ("test.samp:1: Qor::lexical_error (conversion of 'Lequal' to Predicate)", loading("compare Lequal;"));
}

TEST_F(SamplerTest, BuiltinSamplersLoad)
{
	Qor::DataFile::BuiltinSource& builtins = Resources::get_builtins();
	for(const char* name: { "_linear_clamp.samp", "_linear_clamp_shadow.samp", "_linear_clamp_v.samp",
		"_mip_clamp.samp", "_nearest.samp", "_nearest_clamp.samp" })
	{
		std::unique_ptr<Qor::IO::Seekable> stream = builtins.open(name);
		// A name that is not found must end the test here, as the parser below dereferences the
		// stream.
		ASSERT_TRUE(stream) << name;
		Sampler s;
		Sampler::Loader loader(s);
		Qor::DataFile::Parser parser(*stream, name);
		loader.load(parser);
		s.refresh();
	}
}

TEST_F(SamplerTest, ParametersShowInThePixels)
{
	// Two texels across, black then white, and a 1x1 depth texture at 0.5.
	Texture2D image;
	image.storage(RGBA8, 2, 1, 1);
	const unsigned char texels[] = { 0, 0, 0, 255, 255, 255, 255, 255 };
	image.image(0, texels, sizeof(texels));
	Texture2D depth;
	depth.storage(DEPTH_COMPONENT32F, 1, 1, 1);
	const float half = 0.5f;
	depth.image(0, &half, sizeof(half));

	// Builds a program that differs in the sampler type and the lookup. The uniform at carries the
	// texture coordinate in x and y, and the reference depth in z.
	auto sampling = [](const char* type, const char* lookup) {
		return std::string("uniform vec4 at;\n"
			"#pragma QOR stage(vertex)\n"
			"layout(location=0) in vec3 vertex;\n"
			"void main() { gl_Position = vec4(vertex, 1.0); }\n"
			"#pragma QOR stage(fragment)\n"
			"layout(binding=0) uniform ")+type+" tex;\n"
			"layout(location=0) out vec4 color;\n"
			"void main() { color = "+lookup+"; }\n";
	};
	QorTest::CompiledProgram plain(sampling("sampler2D", "texture(tex, at.xy)"));
	// A shadow lookup gives a single float, which vec4 spreads over all channels; a failed
	// comparison therefore also has alpha 0.
	QorTest::CompiledProgram shadow(sampling("sampler2DShadow", "vec4(texture(tex, at.xyz))"));

	struct Row { const char* samp; bool depth_tex; float u, ref; Pixel want; };
	// On a texture two texels wide, u = 0.4 is 0.8 texels, and 0.3 past the first centre at 0.5,
	// so 0.3*255 = 76.5. At u = 0 REPEAT blends black evenly with the white texel from the other
	// edge, giving 127.5, while clamping stays black. LEQUAL passes for 0.25 against the stored
	// 0.5 and fails for 0.75.
	const Row rows[] =
	{
		{ "filter NEAREST; wrap CLAMP_TO_EDGE;", false, 0.4f, 0, { 0, 0, 0, 255 } },
		// 0.4 lies 0.3 of the way from the first texel's centre to the second's.
		{ "filter LINEAR; wrap CLAMP_TO_EDGE;", false, 0.4f, 0, { 77, 77, 77, 255 } },
		{ "filter LINEAR; wrap CLAMP_TO_EDGE;", false, 0.0f, 0, { 0, 0, 0, 255 } },
		{ "filter LINEAR; wrap REPEAT;", false, 0.0f, 0, { 128, 128, 128, 255 } },
		{ "filter NEAREST; wrap CLAMP_TO_BORDER; border_color 0 1 0.5 1;", false, -0.5f, 0, { 0, 255, 128, 255 } },
		{ "filter NEAREST; wrap CLAMP_TO_EDGE; compare LEQUAL;", true, 0.5f, 0.25f, { 255, 255, 255, 255 } },
		{ "filter NEAREST; wrap CLAMP_TO_EDGE; compare LEQUAL;", true, 0.5f, 0.75f, { 0, 0, 0, 0 } },
	};
	make_target(FrameFormat(COLOR_ATTACHMENT), 4, 4);
	auto quad = QorTest::make_quad(-1, -1, 1, 1);
	for(const Row& r: rows)
	{
		Sampler s;
		load(s, r.samp);
		s.refresh();
		QorTest::CompiledProgram& program = (r.depth_tex ? shadow : plain);
		program.set("at", { r.u, 0.5f, r.ref, 0.0f });
		state.set_texture(0, r.depth_tex ? &depth : &image, &s);
		draw(*quad, program);
		Pixel got = read_pixel(1, 1);
		// The tolerance of 1 allows for rounding either way, as with 76.5.
		for(int i=0; i<4; ++i)
			EXPECT_NEAR(r.want[i], got[i], 1) << r.samp << " at " << r.u;
		// The sampler ends with this iteration, so the unit is emptied before its pointer goes
		// stale.
		state.set_texture(0, nullptr, nullptr);
	}
}
