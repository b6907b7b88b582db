/*
 * Drives an interpolation action by hand and through a sequencer, and compares the values and
 * deltas it hands out.
 */
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "demoscene/interpolation_action.h"
#include "demoscene/sequencer.h"

using namespace Qor;
using namespace Qor::DemoScene;
using Calls = std::vector<std::pair<float, float>>;

namespace {

class Probe: public InterpolationAction
{
public:
	Calls calls;

	explicit Probe(Mode m): InterpolationAction(m) { }

	void validate() const override { }

protected:
	void interpolate(float value, float delta) override { calls.emplace_back(value, delta); }
};

} // namespace

TEST(InterpolationActionTest, ValuesOfTheModes)
{
	struct Row { int mode; Calls calls; };
	// The window runs from 0 to 4, so the ticks stand at t = 1/4 and 1/2. Mode 1 follows 3t²-2t³:
	// 3/16-2/64 = 0.15625. A tick's delta is the change since the last value, 0.5-0.15625 =
	// 0.34375, while end() reports 1 with delta 0.
	const Row rows[] =
	{
		{ 0, { { 0, 0 }, { 0.25f, 0.25f }, { 0.5f, 0.25f }, { 1, 0 } } },
		{ 1, { { 0, 0 }, { 0.15625f, 0.15625f }, { 0.5f, 0.34375f }, { 1, 0 } } },
		{ 2, { { 0, 0 }, { 0.25f, 0.25f }, { 0.5f, 0.25f }, { 1, 0 } } }
	};
	for(const Row& r: rows)
	{
		Probe p(static_cast<InterpolationAction::Mode>(r.mode));
		p.start(0, 4);
		p.tick(1, 1);
		p.tick(2, 1);
		p.end(4);
		EXPECT_EQ(p.calls, r.calls) << "mode " << r.mode;
	}
}

TEST(InterpolationActionTest, WindowOfNoLength)
{
	for(int mode: { 0, 1 })
	{
		Probe p(static_cast<InterpolationAction::Mode>(mode));
		p.start(3, 0);
		p.tick(3, 0);
		p.end(3);
		EXPECT_EQ(p.calls, (Calls{ { 0, 0 }, { 1, 1 }, { 1, 0 } })) << mode;
	}
}

TEST(InterpolationActionTest, DeltasAddUpToOneUnderTheSequencer)
{
	for(int mode: { 0, 1 })
	{
		Probe p(static_cast<InterpolationAction::Mode>(mode));
		Sequencer sequencer(120);
		sequencer.add_action(p, 1, 4);
		sequencer.tick(Time::zero);
		// At 120 beats per minute a step of 0.3 s is 0.6 beats, so the steps go from beat 3.6 to
		// 4.2 and miss the window's end at 4. A tick with value 1 must still come before end().
		for(int i = 0; i<9; ++i)
			sequencer.tick(Time::TimeDelta(300000));
		float sum = 0;
		for(const auto& c: p.calls)
			sum += c.second;
		EXPECT_NEAR(sum, 1.0f, 1e-6f) << mode;
		EXPECT_EQ(p.calls.front(), (std::pair<float, float>(0, 0)));
		EXPECT_EQ(p.calls.back(), (std::pair<float, float>(1, 0)));
		EXPECT_EQ(p.calls[p.calls.size()-2].first, 1.0f);
	}
}
