// The fade overlay on Mesa: the blend of a picture with its colour, and a
// "fade" action of a sequence file driving it.
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/variant.h"
#include "demoscene/fade_overlay.h"
#include "demoscene/sequencer_loader.h"
#include "gl/sequence/sequence.h"
#include "tests/demoscene/effect_types.h"
#include "tests/demoscene/test_demo.h"
#include "tests/gl/load_text.h"

using namespace Qor;
using namespace Qor::GL;
using DemoScene::FadeOverlay;
using FadeOverlayTest = QorTest::EffectTest;

namespace {

const unsigned width = 16;
const unsigned height = 8;

} // namespace

// Renders a two-coloured picture through a sequence whose only post-processor is the test's
// overlay. Call build() before render(). The sequence works on the caller's overlay, so colour
// changes show in the next render; as `seq` outlives an overlay local to the test body, nothing
// may render after that body ends.
class FadePicture: public FadeOverlayTest
{
protected:
	// The second colour covers the left half and the first one the rest, so the bytes tell both
	// position and colour.
	QorTest::Patch picture{ Color(0.2f, 0.4f, 0.6f, 1), Color(1, 0.5f, 0, 0.25f), Rect(0, 0, width/2, height) };
	std::unique_ptr<Sequence> seq;

	void build(FadeOverlay& overlay)
	{
		make_caller(width, height, RGBA8);
		seq = std::make_unique<Sequence>(width, height, (FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, RGBA8)), DEPTH_ATTACHMENT));
		seq->add_step(Tag(), picture);
		seq->add_postprocessor(overlay);
	}

	std::vector<int> render()
	{
		seq->render(renderer, Tag());
		return read_bytes(output(), width*height);
	}
};

TEST_F(FadePicture, BlendsByTheColoursAlpha)
{
	FadeOverlay overlay;
	EXPECT_EQ(0.0f, overlay.get_color().a);
	build(overlay);
	// With the overlay's initial alpha of zero this render is the unblended picture, the baseline
	// for every expectation below.
	const std::vector<int> source = render();
	// Both halves of the picture came through.
	EXPECT_EQ(255, source[0]);
	// Byte 60 is the red of the last pixel in the first row: 0.2*255 = 51.
	EXPECT_EQ(51, source[width*4-4]);

	for(const Color& c: { Color(0, 0, 0, 0), Color(0, 0, 0, 1), Color(1, 1, 1, 0.5f), Color(0.9f, 0.1f, 0.3f, 0.2f) })
	{
		SCOPED_TRACE(std::to_string(c.r)+" "+std::to_string(c.g)+" "+std::to_string(c.b)+" "+std::to_string(c.a));
		overlay.set_color(c);
		std::vector<int> out = render();
		const float comp[4] = { c.r, c.g, c.b, c.a };
		int worst = 0;
		for(unsigned i=0; i<out.size(); ++i)
		{
			// Alpha is blended like the other channels, with the overlay's alpha as both value and
			// weight. For white at 0.5, a source red of 51 gives 25.5+127.5 = 153.
			double expected = source[i]*(1.0-c.a)+255.0*comp[i%4]*c.a;
			// The small subtraction stops floating-point noise from rounding a difference of
			// exactly 1 up to 2.
			worst = std::max(worst, int(std::ceil(std::fabs(out[i]-expected)-1e-9)));
		}
		EXPECT_LE(worst, 1);
	}
}

TEST_F(FadePicture, FadeActionOfASequenceFileFadesToBlack)
{
	FadeOverlay overlay;
	build(overlay);
	QorTest::TestDemo fixture;
	DemoScene::Demo& demo = fixture.demo();
	demo.get_things()["fade"] = Variant(&overlay);
	DemoScene::Sequencer::Loader loader(demo.get_sequencer(), demo);
	QorTest::load_text(loader, "segment 1 3 { fade { overlay \"fade\"; color 0 0 0 1; }; };\n", "test.seq");

	// At 120 bpm a beat is half a second: ticks to beat 2, the middle, then past the end at 3.
	demo.get_sequencer().tick(Time::TimeDelta(0));
	// A million microseconds is two beats, so this tick lands halfway through the segment from 1
	// to 3, and the next one reaches beat 4, where the colour has to rest exactly on its final
	// value.
	demo.get_sequencer().tick(Time::TimeDelta(1000000));
	EXPECT_NEAR(0.5f, overlay.get_color().a, 1e-6f);
	demo.get_sequencer().tick(Time::TimeDelta(1000000));
	EXPECT_EQ(1.0f, overlay.get_color().a);
	std::vector<int> out = render();
	// At full alpha nothing of the picture is left: the colour bytes are 0 and alpha is 255.
	for(unsigned i=0; i<out.size(); ++i)
		ASSERT_EQ(i%4==3 ? 255 : 0, out[i]) << i;
}

TEST_F(FadeOverlayTest, FadeNeedsAnOverlay)
{
	QorTest::TestDemo fixture;
	DemoScene::Demo& demo = fixture.demo();
	int not_an_overlay = 0;
	demo.get_things()["number"] = Variant(&not_an_overlay);
	// A null `ending` marks the row where the name exists but holds an int pointer; there the
	// message only has to mention the type FadeOverlay. The other rows, with no overlay given and
	// with an unknown name, must match the end of the message exactly.
	struct Row { const char* block; const char* ending; };
	for(const Row& r: { Row{ "color 0 0 0 1;", "(null overlay)" }, Row{ "overlay \"none\";", "(\"none\")" },
		Row{ "overlay \"number\";", nullptr } })
	{
		SCOPED_TRACE(r.block);
		DemoScene::Sequencer::Loader loader(demo.get_sequencer(), demo);
		try
		{
			QorTest::load_text(loader, std::string("segment 0 1 { fade { ")+r.block+" }; };", "test.seq");
			ADD_FAILURE() << "accepted";
		}
		catch(const std::exception& e)
		{
			std::string what = e.what();
			if(r.ending)
				EXPECT_EQ(r.ending, what.substr(what.size()-std::string(r.ending).size())) << what;
			else
				EXPECT_NE(std::string::npos, what.find("FadeOverlay")) << what;
		}
	}
}
