// The colour rules of a colour fade, over a plain colour.
#include <gtest/gtest.h>
#include "demoscene/color_fade_action.h"

using Qor::GL::Color;

namespace {

// Keeps the faded colour in a plain member, so the rules of the base class can be read back
// without a material or any other target.
class PlainFade: public Qor::DemoScene::ColorFadeAction
{
public:
	Color color;

	// Only the target goes to the base class; the start colour is whatever get_color returns when
	// the fade starts.
	PlainFade(const Color& from, const Color& to): ColorFadeAction(to), color(from) { }

	void validate() const override { }
	const Color& get_color() const override { return color; }
	void set_color(const Color& c) override { color = c; }
};

// Puts the four components into one string, so a mismatch shows the whole colour. Six decimals are
// compared, and a negative zero would differ from zero.
std::string text(const Color& c)
{
	return std::to_string(c.r)+" "+std::to_string(c.g)+" "+std::to_string(c.b)+" "+std::to_string(c.a);
}

} // namespace

TEST(ColorFadeAction, EndsFollowTheTransparencyRules)
{
	struct Row
	{
		const char* what;
		Color from, to;
		Color at_start, halfway, at_end;
	};
	const Row rows[] = {
		{ "transparent start takes the target's colour", Color(1, 0, 0, 0), Color(0, 0, 0, 1),
			Color(0, 0, 0, 0), Color(0, 0, 0, 0.5f), Color(0, 0, 0, 1) },
		{ "transparent target keeps the start's colour", Color(0, 0, 0, 1), Color(1, 1, 1, 0),
			Color(0, 0, 0, 1), Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0) },
		{ "both transparent: nothing visible changes", Color(0.2f, 0.4f, 0.6f, 0), Color(1, 1, 1, 0),
			Color(1, 1, 1, 0), Color(1, 1, 1, 0), Color(1, 1, 1, 0) },
		{ "opaque to opaque mixes every component", Color(1, 0, 0, 1), Color(0, 0, 1, 0.5f),
			Color(1, 0, 0, 1), Color(0.5f, 0, 0.5f, 0.75f), Color(0, 0, 1, 0.5f) },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.what);
		PlainFade fade(r.from, r.to);
		// The fade runs from beat 2 for 4 beats, so it ends at beat 6.
		fade.start(2, 4);
		EXPECT_EQ(text(r.at_start), text(fade.color));
		// Beat 4 is half-way, where the smoothstep is 0.5 too.
		fade.tick(4, 0.5f);
		EXPECT_EQ(text(r.halfway), text(fade.color));
		// Beat 5 is three quarters through, where the smoothstep is 0.84375; reaching the exact
		// target is left to end.
		fade.tick(5, 1);
		fade.end(6);
		EXPECT_EQ(text(r.at_end), text(fade.color));
		// The target is adjusted too: in the second row the given (1, 1, 1, 0) has become (0, 0,
		// 0, 0).
		EXPECT_EQ(text(r.at_end), text(fade.get_target_color()));
	}
}

TEST(ColorFadeAction, FollowsASmoothstep)
{
	PlainFade fade(Color(0, 0, 0, 1), Color(1, 1, 1, 1));
	fade.start(0, 4);
	// One beat of four is 0.25, and 0.25 * 0.25 * (3 - 2 * 0.25) = 0.15625.
	fade.tick(1, 1);
	// smoothstep(0.25) = 0.15625
	EXPECT_FLOAT_EQ(0.15625f, fade.color.r);
	EXPECT_FLOAT_EQ(1.0f, fade.color.a);
}
