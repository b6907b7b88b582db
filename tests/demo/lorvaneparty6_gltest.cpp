// The demo class read from small timelines: its things, the errors its actions report while the
// file is read, and what the kaleidoscope, background and stage actions do as the beats pass.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "core/exceptions.h"
#include "core/io/exceptions.h"
#include "demo/lorvaneparty6.h"
#include "demo/sprite.h"
#include "demoscene/sequencer.h"
#include "gl/matrix.h"
#include "gl/pipeline/program.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/text.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "graphics/image.h"
#include "tests/demo/demo_files.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;

namespace {

const char text_module[] =
	"import qor_interface;\n"
	"layout(set=1) uniform sampler2D font_tex;\n"
	"#pragma QOR stage(vertex)\n"
	"void main()\n"
	"{\n"
	"\tgl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));\n"
	"\tpassthrough;\n"
	"}\n"
	"#pragma QOR stage(fragment)\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"\tfrag_color = texture(font_tex, texcoord.xy);\n"
	"}\n";

const char font[] =
	"native_size 1;\nascent 0.8;\ndescent 0.2;\ntexture \"glyphs.tex\";\n"
	"glyph 65 { texcoords 0 0 1 1; size 0.5 0.8; offset 0 0; advance 0.6; };\n";

const std::string stage_prefix = "instant 0 { use_stage { stage \"kaleidoscope\"; view \"window\"; }; };\n";

class DemoTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };
	OffscreenView view{ 48, 32, FrameFormat(COLOR_ATTACHMENT) };
	std::unique_ptr<LorvaneParty6> demo;

	DemoTest() { add_stage_files(res); }

	// Everything the stage names; no timeline.
	static void add_stage_files(QorTest::TextResources& res,
		const std::string& seq = "renderable \"content\";\nclear { color 0 0 0 1; };\nstep \"\" \"content\";\n")
	{
		QorTest::add_demo_files(res);
		res.add_file("kaleidoscope.seq", seq);
		res.add_file("text.glsl", text_module);
		res.add_file("text_outline.tech", "method \"\" { shader \"text.glsl.shader\"; };\n");
		res.add_file("minya-nouvelle-36-sdf.font", font);
		QorTest::add_texture(res, "glyphs.tex", 4, 4, { 255, 255, 255, 255 });
		QorTest::add_texture(res, "wide.png", 200, 100);
		QorTest::add_texture(res, "tall.png", 100, 200);
	}

	~DemoTest() override { demo.reset(); }

	void load(const std::string& timeline, View* into = nullptr)
	{
		demo.reset();
		res.add_file("lorvaneparty6.demo", timeline);
		demo = std::make_unique<LorvaneParty6>(into ? *into : view, res);
	}

	// At 120 beats per minute; frames of a beat/steps each.
	void run_beats(float beats, unsigned steps_per_beat = 1)
	{
		const unsigned n = static_cast<unsigned>(std::lround(beats*steps_per_beat));
		for(unsigned i=0; i<n; ++i)
			demo->get_sequencer().tick(Qor::Time::TimeDelta(500000/steps_per_beat));
	}

	const Kaleidoscope& kaleidoscope() const { return demo->get_stage().get_kaleidoscope(); }
	const std::vector<KaleidoscopeStage::Item>& items() const { return demo->get_stage().get_items(); }

	float item_angle(unsigned i) const
	{
		const Matrix& m = *items()[i].renderable->get_matrix();
		return std::atan2(m(1, 0), m(0, 0));
	}

	std::string load_error(const std::string& timeline)
	{
		try
		{
			load(timeline);
		}
		catch(const std::exception& e)
		{
			return e.what();
		}
		return "(loaded)";
	}
};

std::string demo_data_file(const std::string& name)
{
	std::ifstream in(std::string(QOR_DEMO_SOURCE_DATA)+"/"+name);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// The shape of one of the demo's built pictures in one colour, on black: the sprite quad draws
// without blending here.
const Texture2D& add_shape_texture(QorTest::TextResources& res, const std::string& name, std::array<unsigned char, 4> rgba)
{
	Qor::Graphics::Image image;
	image.load_file(std::string(QOR_DEMO_DATA_DIR)+"/"+name);
	EXPECT_EQ(Qor::Graphics::RGBA, image.get_format());
	const unsigned w = image.get_width(), h = image.get_height();
	std::vector<unsigned char> pixels;
	for(unsigned y=0; y<h; ++y)
		for(unsigned x=0; x<w; ++x)
		{
			const bool inside = static_cast<unsigned char>(image.get_pixels()[y*image.get_stride()+x*4+3])>=128;
			for(unsigned k=0; k<4; ++k)
				pixels.push_back(inside ? rgba[k] : (k==3 ? 255 : 0));
		}
	auto tex = std::make_unique<Texture2D>();
	tex->storage(RGBA8, w, h, 1);
	tex->image(0, pixels.data(), pixels.size());
	res.add(name, std::move(tex));
	return res.get<Texture2D>(name);
}

} // namespace

TEST_F(DemoTest, ErrorsWhileTheFileIsRead)
{
	const std::string k = "kaleidoscope \"kaleidoscope.kaleidoscope\";";
	const struct { std::string timeline, where, what; } cases[] = {
		{ "define_action \"x\"\n{\n  rotate_kaleidoscope { "+k+" };\n  kaleidoscope_wedge { "+k+" };\n};\n",
			"lorvaneparty6.demo:4", "Only one action per definition is allowed" },
		{ "segment 0 4\n{\n  rotate_kaleidoscope { speed 10; };\n};\n", "lorvaneparty6.demo:3", "no kaleidoscope" },
		{ "segment 0 4 { kaleidoscope_wedge { angle 10; }; };\n", "lorvaneparty6.demo:1", "no kaleidoscope" },
		{ "segment 0 4 { rotate_kaleidoscope { kaleidoscope \"kaleidoscope.background\"; }; };\n", ":1", "Kaleidoscope*" },
		{ "segment 0 4 { rotate_kaleidoscope { kaleidoscope \"nothing\"; }; };\n", ":1", "nothing" },
		{ "segment 0 4 { show_sprite { scale 2; }; };\n", ":1", "no stage" },
		{ "segment 0 4 { show_sprite { stage \"kaleidoscope\"; }; };\n", ":1", "no texture" },
		{ "segment 0 4 { show_sprite { stage \"window\"; texture \"wide.png\"; }; };\n", ":1", "Stage*" },
		{ "segment 0 4\n{\n  show_sprite\n  {\n    texture \"cloud.tex\";\n  };\n};\n", "lorvaneparty6.demo:5",
			"lorvaneparty6.demo:5: Texture 'cloud.tex' is a 3D texture; a 2D texture is needed" },
		{ "segment 0 4 { show_sprite { texture \"layers.tex\"; }; };\n", ":1",
			"lorvaneparty6.demo:1: Texture 'layers.tex' is a 2D array texture; a 2D texture is needed" },
		{ "segment 0 4 { show_sprite { texture \"kaleidoscope.seq\"; }; };\n", ":1",
			"lorvaneparty6.demo:1: 'kaleidoscope.seq' is not a texture; a 2D texture is needed" },
		{ "segment 0 4 { show_text { text \"A\"; }; };\n", ":1", "no stage" },
		{ "segment 0 4 { swing { period 2; }; };\n", ":1", "no stage" },
		{ "\n\nsegment 0 4 { swing { stage \"kaleidoscope\"; period 0; }; };\n", "lorvaneparty6.demo:3", "zero period" },
		{ "segment 0 4 { set_background { shader \"fill.glsl.shader\"; }; };\n", ":1", "no background" },
		{ "segment 0 4 { set_background { background \"kaleidoscope.background\"; }; };\n", ":1", "no shader" },
		{ "segment 0 4 { set_background { background \"kaleidoscope.kaleidoscope\"; }; };\n", ":1", "Background*" },
	};
	res.add("cloud.tex", std::make_unique<Texture3D>());
	res.add("layers.tex", std::make_unique<Texture2DArray>());
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.timeline);
		const std::string e = load_error(c.timeline);
		EXPECT_NE(std::string::npos, e.find(c.where)) << e;
		EXPECT_NE(std::string::npos, e.find(c.what)) << e;
	}

	// The same two keywords in a segment are two actions; a bare text is valid.
	EXPECT_EQ("(loaded)", load_error("segment 0 4\n{\n  rotate_kaleidoscope { "+k+" };\n  kaleidoscope_wedge { "+k+" };\n};\n"
		"segment 0 1 { show_text { stage \"kaleidoscope\"; }; };\n"));
}

TEST_F(DemoTest, ThingsAndMissingFile)
{
	load("");
	auto& things = demo->get_things();
	EXPECT_EQ(&demo->get_stage(), dynamic_cast<const KaleidoscopeStage*>(demo->lookup_thing("kaleidoscope").value<Qor::DemoScene::Stage*>()));
	EXPECT_EQ(&kaleidoscope(), demo->lookup_thing("kaleidoscope.kaleidoscope").value<Kaleidoscope*>());
	EXPECT_EQ(&demo->get_stage().get_background(), demo->lookup_thing("kaleidoscope.background").value<Background*>());
	EXPECT_EQ(0u, things.count("kaleidoscope.camera"));
	// The target is as high as the view.
	EXPECT_EQ(32u, kaleidoscope().get_target().get_width());

	demo.reset();
	QorTest::TextResources other(false);
	add_stage_files(other);
	try
	{
		LorvaneParty6 nothing(view, other);
		FAIL();
	}
	catch(const Qor::IO::file_not_found& e)
	{
		EXPECT_STREQ("lorvaneparty6.demo", e.what());
	}

	// A pipeline with nowhere to draw the kaleidoscope is named by its file, not as a bare key.
	QorTest::TextResources empty_seq(false);
	add_stage_files(empty_seq, "");
	empty_seq.add_file("lorvaneparty6.demo", "");
	try
	{
		LorvaneParty6 nowhere(view, empty_seq);
		FAIL();
	}
	catch(const Qor::DataFile::data_error& e)
	{
		EXPECT_STREQ("kaleidoscope.seq: no renderable \"content\" for the kaleidoscope to draw", e.what());
	}
}

TEST_F(DemoTest, RotationIsEasedAndIndependentOfFrameRate)
{
	const float pi = 3.14159265f;
	const struct { const char* block; float length; unsigned fps; float turn; } cases[] = {
		{ "speed 90; easing_time 2;", 8, 30, 3*pi },
		{ "speed 90; easing_time 2;", 8, 300, 3*pi },
		{ "speed 90; easing_time 0;", 8, 30, 4*pi },
		{ "speed 90; easing_time 8;", 8, 30, 4*pi },
		{ "speed -45; easing_time 1;", 3, 60, -0.5f*pi },
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(testing::Message() << c.block << ' ' << c.fps);
		load("segment 0 "+std::to_string(c.length)+" { rotate_kaleidoscope { kaleidoscope \"kaleidoscope.kaleidoscope\"; "+c.block+" }; };\n");
		const float before = kaleidoscope().get_angle();
		// Frames of 1/fps seconds, two beats a second.
		run_beats(c.length+1, c.fps/2);
		EXPECT_NEAR(c.turn, kaleidoscope().get_angle()-before, 2e-4f*std::fabs(c.turn));
	}

	// Constant speed without easing: half the way at half the time.
	load("segment 0 8 { rotate_kaleidoscope { kaleidoscope \"kaleidoscope.kaleidoscope\"; speed 90; }; };\n");
	const float before = kaleidoscope().get_angle();
	run_beats(4, 15);
	EXPECT_NEAR(2*pi, kaleidoscope().get_angle()-before, 2e-4f);
}

TEST_F(DemoTest, WedgeClosesAndOpensAgain)
{
	load(stage_prefix+
		"segment 0 4 { kaleidoscope_wedge { kaleidoscope \"kaleidoscope.kaleidoscope\"; angle 0; }; };\n"
		"segment 4 8 { kaleidoscope_wedge { kaleidoscope \"kaleidoscope.kaleidoscope\"; angle 60; }; };\n"
		"segment 0 9 { set_background { background \"kaleidoscope.background\"; shader \"fill.glsl.shader\"; }; };\n");
	EXPECT_FLOAT_EQ(1.0471976f, kaleidoscope().get_wedge_angle());
	run_beats(2);
	// Smoothstep half way.
	EXPECT_NEAR(1.0471976f/2, kaleidoscope().get_wedge_angle(), 1e-6f);
	run_beats(2);
	EXPECT_EQ(0.0f, kaleidoscope().get_wedge_angle());
	view.render();
	// Closed: only the pipeline's clear colour, although the content is still rendered.
	EXPECT_EQ((std::array<int, 4>{ 0, 0, 0, 255 }), QorTest::pixel_at(view.get_target(), 24, 16));
	run_beats(4);
	EXPECT_FLOAT_EQ(1.0471976f, kaleidoscope().get_wedge_angle());
	view.render();
	// The fill's green through the unfolding test shader.
	EXPECT_EQ(255, QorTest::pixel_at(view.get_target(), 24, 16)[1]);
}

TEST_F(DemoTest, BackgroundProgramAndTime)
{
	res.add_file("fill2.glsl", "import flat_effect;\n#pragma QOR stage(fragment)\nlayout(location=0) out vec4 frag_color;\nvoid main() { frag_color = vec4(1.0); }\n");
	const std::string bg = "background \"kaleidoscope.background\"; ";
	load("segment 0 4 { set_background { "+bg+"shader \"fill.glsl.shader\"; }; };\n"
		"segment 2 6 { set_background { "+bg+"shader \"fill2.glsl.shader\"; }; };\n"
		"segment 8 12 { set_background { "+bg+"shader \"fill.glsl.shader\"; }; };\n"
		"segment 9 13 { set_background { "+bg+"shader \"fill.glsl.shader\"; }; };\n"
		"segment 0 40 { swing { stage \"kaleidoscope\"; }; };\n");
	const Background& background = demo->get_stage().get_background();
	const Program* fill = &res.get<Program>("fill.glsl.shader");
	const Program* fill2 = &res.get<Program>("fill2.glsl.shader");
	EXPECT_EQ(nullptr, background.get_program());
	const struct { float beats; const Program* program; } steps[] = {
		{ 1, fill }, { 2, fill2 }, { 2, fill2 }, { 2, nullptr }, { 3.5f, fill }, { 2, nullptr } };
	for(const auto& s: steps)
	{
		run_beats(s.beats, 2);
		EXPECT_EQ(s.program, background.get_program()) << demo->get_sequencer().get_current_beat();
	}
	run_beats(32.5f-12.5f, 2);
	const ProgramData& data = background.get_shader_data();
	const float* time = reinterpret_cast<const float*>(data.get_values().data()+data.find_uniform("time")->data_offset);
	EXPECT_EQ(32.5f, *time);
}

TEST_F(DemoTest, ShownItemsAndTheirPivots)
{
	load("segment 1 5 { show_sprite { stage \"kaleidoscope\"; texture \"wide.png\"; position 0.5 -0.5; scale 2; }; };\n"
		"segment 2 6 { show_text { stage \"kaleidoscope\"; text \"A\"; scale 2; }; };\n"
		"segment 3 4 { show_sprite { stage \"kaleidoscope\"; texture \"tall.png\"; scale 3; }; };\n");
	EXPECT_TRUE(items().empty());
	run_beats(3.5f, 2);
	ASSERT_EQ(3u, items().size());
	const Matrix expected = Matrix::translation(Vector3(0.5f, -0.5f, 0))*Matrix::scaling(Vector3(2, 2, 2));
	EXPECT_EQ(expected, *items()[0].renderable->get_matrix());
	const struct { float y; } pivots[] = { { 0.125f }, { 0.8f }, { 0.25f } };
	for(unsigned i=0; i<3; ++i)
	{
		EXPECT_EQ(0.0f, items()[i].pivot.x);
		EXPECT_FLOAT_EQ(pivots[i].y, items()[i].pivot.y) << i;
	}
	// The third ends first; the order of the rest stays.
	run_beats(1);
	ASSERT_EQ(2u, items().size());
	EXPECT_EQ(2.0f, items()[1].scale);
	run_beats(1);
	ASSERT_EQ(1u, items().size());
	EXPECT_EQ(0.8f, items()[0].pivot.y);
}

TEST_F(DemoTest, SwingFollowsASineFromItsStart)
{
	load("segment 0 20 { show_sprite { stage \"kaleidoscope\"; texture \"wide.png\"; position 0.5 0; }; };\n"
		"segment 8 12 { swing { stage \"kaleidoscope\"; period 4; amplitude 10; }; };\n"
		"segment 12 13 { swing { stage \"kaleidoscope\"; period 4; amplitude 90; }; };\n");
	run_beats(8);
	EXPECT_EQ(0.0f, item_angle(0));
	const struct { float angle; } expected[] = { { 0.17453292f }, { 0.0f }, { -0.17453292f } };
	for(const auto& e: expected)
	{
		run_beats(1, 4);
		EXPECT_NEAR(e.angle, item_angle(0), 1e-6f) << demo->get_sequencer().get_current_beat();
	}
	// A quarter period of the second swing reaches its amplitude.
	run_beats(2, 4);
	EXPECT_FLOAT_EQ(1.5707964f, item_angle(0));
	// The pivot stays where it was: a quarter of the sprite's height above its position.
	const Matrix& m = *items()[0].renderable->get_matrix();
	const Qor::LinAl::Vector<float, 4> pivot = m*Qor::LinAl::Vector<float, 4>(0, 0.125f, 0, 1);
	EXPECT_NEAR(0.5f, pivot.x, 1e-6f);
	EXPECT_NEAR(0.125f, pivot.y, 1e-6f);
}

TEST_F(DemoTest, FoldedPictureHasNoTearForAnyWedge)
{
	// The demo's own fold over a picture whose colour follows x and y.
	res.add_file("kaleidoscope.glsl", demo_data_file("kaleidoscope.glsl"));
	res.add_file("kaleidoscope.mesh", demo_data_file("kaleidoscope.mesh"));
	res.add_file("gradient.glsl", "import flat_effect;\nlayout(set=2) uniform Beat { float time; };\n"
		"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 frag_color;\n"
		"void main() { frag_color = vec4(texcoord, 0.5, 1.0); }\n");
	const unsigned n = 128;
	OffscreenView square(n, n, FrameFormat(COLOR_ATTACHMENT));
	// 360 degrees is a multiple of twice none of these wedges.
	for(int wedge: { 40, 50, 72 })
	{
		SCOPED_TRACE(testing::Message() << wedge << " degrees");
		load(stage_prefix+
			"instant 0 { kaleidoscope_wedge { kaleidoscope \"kaleidoscope.kaleidoscope\"; angle "+std::to_string(wedge)+"; }; };\n"
			"segment 0 9 { set_background { background \"kaleidoscope.background\"; shader \"gradient.glsl.shader\"; }; };\n",
			&square);
		run_beats(1);
		square.render();
		const std::vector<unsigned char> rgba = QorTest::read_pixels(square.get_target(), n, n);

		// Count the pixels of each row of the left half that differ from the pixel above far more
		// than the rows on either side do there: a thin line shows on both sides, a tear on one.
		auto diff = [&](unsigned x, unsigned y) {
			int d = 0;
			for(unsigned c=0; c<3; ++c)
				d += std::abs(rgba[((y+1)*n+x)*4+c]-rgba[(y*n+x)*4+c]);
			return d;
		};
		for(unsigned y=1; y+2<n; ++y)
		{
			unsigned jumps = 0;
			for(unsigned x=0; x<n/2; ++x)
			{
				int d = diff(x, y);
				if(d>24 && d>3*std::max(diff(x, y-1), diff(x, y+1)))
					++jumps;
			}
			EXPECT_LT(jumps, n/8) << "between rows " << y << " and " << y+1;
		}
	}
}

TEST_F(DemoTest, FoldShowsNoSeamAtAnyWedgeTheTimelineHoldsOrPassesThrough)
{
	// The demo's fold over a smooth, busy picture: a continuous fold shows no step between
	// neighbouring pixels larger than the picture's own slope gives, whatever the wedge and turn.
	// The picture's waves are long, so that its own steps stay small and a small seam stands out;
	// it looks the same turned by half a turn, as the demo's backgrounds do.
	res.add_file("kaleidoscope.glsl", demo_data_file("kaleidoscope.glsl"));
	res.add_file("kaleidoscope.mesh", demo_data_file("kaleidoscope.mesh"));
	res.add_file("waves.glsl", "import flat_effect;\n"
		"#pragma QOR stage(fragment)\nlayout(location=0) out vec4 frag_color;\n"
		"void main() { vec2 p = texcoord*2.0-1.0;\n"
		"vec3 c = cos(vec3(4.5*p.x+2.0*p.y, 3.5*p.y-2.5*p.x, 3.0*(p.x+p.y)));\n"
		"frag_color = vec4(0.5+0.5*c*vec3(1.0, 1.0, cos(4.0*length(p))), 1.0); }\n");

	// Every opening the timeline names, held in turn, then a sweep through all openings.
	std::vector<std::string> held{ "60" };
	const std::string timeline = demo_data_file("lorvaneparty6.demo");
	const std::string key = "kaleidoscope_wedge";
	for(size_t at=timeline.find(key); at!=std::string::npos; at=timeline.find(key, at+1))
	{
		size_t a = timeline.find("angle ", at)+6;
		held.push_back(timeline.substr(a, timeline.find(';', a)-a));
	}
	ASSERT_GT(held.size(), 4u);
	std::string wedges;
	for(size_t i=0; i<held.size(); ++i)
		wedges += "instant "+std::to_string(i)+" { kaleidoscope_wedge { kaleidoscope \"kaleidoscope.kaleidoscope\"; angle "+held[i]+"; }; };\n";
	const unsigned sweep_start = held.size(), sweep = 48;
	wedges += "instant "+std::to_string(sweep_start)+" { kaleidoscope_wedge { kaleidoscope \"kaleidoscope.kaleidoscope\"; angle 5; }; };\n"
		"segment "+std::to_string(sweep_start)+" "+std::to_string(sweep_start+sweep)+" { kaleidoscope_wedge { kaleidoscope \"kaleidoscope.kaleidoscope\"; angle 180; }; };\n";

	const unsigned n = 128;
	OffscreenView square(n, n, FrameFormat(COLOR_ATTACHMENT));
	load(stage_prefix+wedges+
		"segment 0 200 { rotate_kaleidoscope { kaleidoscope \"kaleidoscope.kaleidoscope\"; speed 37.3; }; };\n"
		"segment 0 200 { set_background { background \"kaleidoscope.background\"; shader \"waves.glsl.shader\"; }; };\n",
		&square);
	for(unsigned beat=0; beat<sweep_start+sweep; ++beat)
	{
		run_beats(1);
		SCOPED_TRACE(testing::Message() << "beat " << beat << ", wedge " << kaleidoscope().get_wedge_angle()*57.29578f << " degrees");
		square.render();
		const std::vector<unsigned char> rgba = QorTest::read_pixels(square.get_target(), n, n);
		int worst = 0;
		unsigned wx = 0, wy = 0;
		for(unsigned y=0; y+1<n; ++y)
			for(unsigned x=0; x+1<n; ++x)
				for(unsigned step: { 4u, n*4 })
				{
					int d = 0;
					for(unsigned c=0; c<3; ++c)
						d += std::abs(rgba[(y*n+x)*4+step+c]-rgba[(y*n+x)*4+c]);
					if(d>worst)
					{
						worst = d;
						wx = x;
						wy = y;
					}
				}
		EXPECT_LT(worst, 32) << "at " << wx << ", " << wy;
	}
}

TEST_F(DemoTest, CheckerShowsNoThinLineAlongAMirror)
{
	// The demo's fold and checkerboard at beats where the board's squares line up with the
	// wedge's edges.  A line of one colour between two sides of another along a whole ray through
	// the centre is no part of the board: it is the board's own edge lying on a mirror.
	for(const char* name: { "kaleidoscope.glsl", "kaleidoscope.mesh", "_background.glsl", "background_checker.glsl" })
		res.add_file(name, demo_data_file(name));
	const unsigned n = 128;
	OffscreenView square(n, n, FrameFormat(COLOR_ATTACHMENT));
	const struct { int wedge; float beat; } cases[] = { { 90, 4 }, { 90, 12 } };
	for(const auto& c: cases)
	{
		SCOPED_TRACE(testing::Message() << c.wedge << " degrees at beat " << c.beat);
		load(stage_prefix+
			"instant 0 { kaleidoscope_wedge { kaleidoscope \"kaleidoscope.kaleidoscope\"; angle "+std::to_string(c.wedge)+"; }; };\n"
			"segment 0 20 { set_background { background \"kaleidoscope.background\"; shader \"background_checker.glsl.shader\"; }; };\n",
			&square);
		run_beats(c.beat, 4);
		square.render();
		const std::vector<unsigned char> rgba = QorTest::read_pixels(square.get_target(), n, n);
		auto grey = [&](float x, float y) {
			unsigned i = (static_cast<unsigned>(y)*n+static_cast<unsigned>(x))*4;
			return (rgba[i]+rgba[i+1]+rgba[i+2])/3;
		};

		unsigned worst = 0;
		float worst_angle = 0;
		for(unsigned k=0; k<720; ++k)
		{
			const float a = k*3.1415927f/360;
			const float dx = std::cos(a), dy = std::sin(a);
			unsigned lined = 0;
			for(float r=6; r<58; ++r)
			{
				const float x = n/2+r*dx, y = n/2+r*dy;
				const int mid = grey(x, y), left = grey(x-3*dy, y+3*dx), right = grey(x+3*dy, y-3*dx);
				if(std::abs(mid-left)>15 && std::abs(mid-right)>15 && std::abs(left-right)<=15)
					++lined;
			}
			if(lined>worst)
			{
				worst = lined;
				worst_angle = a*57.29578f;
			}
		}
		EXPECT_LT(worst, 26u) << "along the ray at " << worst_angle << " degrees";
	}
}

TEST_F(DemoTest, TextComesBackNoLargerBeyondTheDisc)
{
	// The demo's fold over a text alone, placed as the timeline places its words, in a still
	// wedge of 90 degrees pointing down.  Inside the disc the fold mirrors it into three copies of
	// its own size; outside, where a copy would come back magnified, nothing of it may show.
	for(const char* name: { "kaleidoscope.glsl", "kaleidoscope.mesh" })
		res.add_file(name, demo_data_file(name));
	const unsigned w = 256, h = 128;
	OffscreenView wide(w, h, FrameFormat(COLOR_ATTACHMENT));
	load(stage_prefix+
		"instant 0 { kaleidoscope_wedge { kaleidoscope \"kaleidoscope.kaleidoscope\"; angle 90; }; };\n"
		"segment 0 4 { show_text { stage \"kaleidoscope\"; text \"AAAAAAAA\"; scale 0.1; position 0 -0.7; }; };\n",
		&wide);
	run_beats(1);
	wide.render();
	const std::vector<unsigned char> rgba = QorTest::read_pixels(wide.get_target(), w, h);

	// The view shows -2 to 2 across and -1 to 1 up.
	unsigned inside = 0, outside = 0;
	for(unsigned y=0; y<h; ++y)
		for(unsigned x=0; x<w; ++x)
		{
			if(rgba[(y*w+x)*4]<128)
				continue;
			const float px = (x+0.5f)/(h/2)-2, py = (y+0.5f)/(h/2)-1;
			++(std::hypot(px, py)<1 ? inside : outside);
		}
	EXPECT_GT(inside, 200u);
	EXPECT_EQ(0u, outside);
}

TEST_F(DemoTest, BackgroundsLookTheSameTurnedByHalfATurn)
{
	// The fold shows the outside of the content disc from the opposite side of the centre, which
	// joins without a seam only where the picture is the same there.  The fixture's fold draws
	// the content as it is.
	res.add_file("_background.glsl", demo_data_file("_background.glsl"));
	const unsigned n = 64;
	OffscreenView square(n, n, FrameFormat(COLOR_ATTACHMENT));
	for(const char* name: { "background_checker.glsl", "background_plasma.glsl", "background_rays.glsl", "background_rings.glsl" })
	{
		res.add_file(name, demo_data_file(name));
		load(stage_prefix+"segment 0 20 { set_background { background \"kaleidoscope.background\"; shader \""+name+".shader\"; }; };\n",
			&square);
		for(float beats: { 3.25f, 9.5f })
		{
			SCOPED_TRACE(testing::Message() << name << " at beat " << demo->get_sequencer().get_current_beat()+beats);
			run_beats(beats, 4);
			square.render();
			const std::vector<unsigned char> rgba = QorTest::read_pixels(square.get_target(), n, n);
			unsigned differ = 0;
			for(unsigned i=0; i<n*n; ++i)
			{
				int d = 0;
				for(unsigned c=0; c<3; ++c)
					d += std::abs(rgba[i*4+c]-rgba[(n*n-1-i)*4+c]);
				differ += (d>24);
			}
			EXPECT_LT(differ, n*n/50);
		}
	}
}

TEST_F(DemoTest, TimelineShowsEachTextInAStillWedgeAndTheStarStillAtTheCentre)
{
	// The demo's own timeline and fold, step by step.  A text reads whole only in the wedge of 90
	// degrees pointing down, which must not move while it shows.  The star is cut by the wedge at
	// the centre: moved off it or turned, it would fold into another shape from frame to frame, and
	// under a wedge that turns fast it swells and shrinks as points and gaps pass the wedge.
	for(const char* name: { "_background.glsl", "close.camera", "straight.camera", "tilted.camera", "kaleidoscope.glsl",
		"kaleidoscope.mesh" })
		res.add_file(name, demo_data_file(name));
	// All dark but the star, green where its picture covers: the green pixels are what the fold shows of it.
	for(const char* name: { "background_checker.glsl", "background_plasma.glsl", "background_rays.glsl", "background_rings.glsl" })
		res.add_file(name, "import _background;\n#pragma QOR stage(fragment)\nlayout(location=0) out vec4 frag_color;\n"
			"void main() { frag_color = vec4(0.0, 0.0, 0.0, 1.0); }\n");
	const Texture2D& star = add_shape_texture(res, "star.png", { 0, 255, 0, 255 });
	for(const char* name: { "glow.png", "rings.png", "banner.png" })
		QorTest::add_texture(res, name, 8, 8, { 0, 0, 0, 255 });
	const unsigned n = 128;
	OffscreenView square(n, n, FrameFormat(COLOR_ATTACHMENT));
	load(demo_data_file("lorvaneparty6.demo"), &square);

	const Renderable* text = nullptr;
	float text_angle = 0;
	unsigned texts_seen = 0, star_steps = 0;
	// The star's visible area one and two steps before, 0 where it was not shown.
	unsigned earlier_areas[2] = { };
	for(unsigned step=0; step<288*4; ++step)
	{
		run_beats(0.25f, 4);
		SCOPED_TRACE(testing::Message() << "beat " << demo->get_sequencer().get_current_beat());
		const Renderable* shown_text = nullptr;
		bool star_shown = false;
		for(unsigned i=0; i<items().size(); ++i)
		{
			const Renderable* r = items()[i].renderable.get();
			if(dynamic_cast<const Text*>(r))
				shown_text = r;
			else if(dynamic_cast<const Sprite&>(*r).get_texture()==&star)
			{
				star_shown = true;
				const Matrix& m = *r->get_matrix();
				EXPECT_EQ(0.0f, item_angle(i));
				EXPECT_EQ(0.0f, m(0, 3));
				EXPECT_EQ(0.0f, m(1, 3));
			}
		}

		// Neither from one quarter beat to the next nor within half a beat may the star's visible
		// area double or halve; a pixel partly covered counts in part.
		unsigned star_area = 0;
		if(star_shown)
		{
			++star_steps;
			square.render();
			const std::vector<unsigned char> rgba = QorTest::read_pixels(square.get_target(), n, n);
			for(unsigned p=0; p<n*n; ++p)
				star_area += std::max(rgba[p*4+1]-rgba[p*4], 0);
			EXPECT_GT(star_area, n*n*255/50);
			for(unsigned earlier: earlier_areas)
				if(earlier)
				{
					EXPECT_LT(star_area, 2*earlier);
					EXPECT_LT(earlier, 2*star_area);
				}
		}
		earlier_areas[1] = earlier_areas[0];
		earlier_areas[0] = star_area;

		if(!shown_text)
		{
			text = nullptr;
			continue;
		}
		if(shown_text!=text)
		{
			text = shown_text;
			text_angle = kaleidoscope().get_angle();
			++texts_seen;
		}
		EXPECT_FLOAT_EQ(1.5707964f, kaleidoscope().get_wedge_angle());
		EXPECT_EQ(text_angle, kaleidoscope().get_angle());
		EXPECT_NEAR(0.0f, std::remainder(text_angle-4.712389f, 6.2831853f), 0.01f);
	}
	EXPECT_EQ(3u, texts_seen);
	EXPECT_GT(star_steps, 64*4u);
}
