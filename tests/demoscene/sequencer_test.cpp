#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "demoscene/sequencer.h"
#include "recording_action.h"
#include "tests/gl/error_text.h"

using namespace Qor;
using namespace Qor::DemoScene;
using QorTest::RecordingAction;
using QorTest::error_text;
using Log = std::vector<std::string>;

namespace {

const Time::TimeDelta beat_at_120(500000);

class SequencerTest: public testing::Test
{
protected:
	Log log;
	Sequencer sequencer{ 120.0f };
	RecordingAction s{ "S", log };
	RecordingAction a{ "A", log };
	RecordingAction b{ "B", log };
	unsigned n_finished = 0;

	SequencerTest()
	{
		sequencer.signal_finished.connect([this]{ ++n_finished; });
	}

	Log take()
	{
		Log l;
		l.swap(log);
		return l;
	}
};

} // namespace

TEST_F(SequencerTest, TickIsCutWhereWindowsMeet)
{
	sequencer.add_static_action(s);
	sequencer.add_action(b, 4, 8);
	sequencer.add_action(a, 0, 4);

	// The first tick starts the timeline, then advances it by its own time.
	sequencer.tick(Time::zero);
	EXPECT_EQ(take(), (Log{ "S start(0,3.40282e+38)", "S beat(0)", "S tick(0,1)", "A start(0,4)", "A beat(0)", "A tick(0,0)",
		"S tick(0,0)", "A tick(0,0)" }));
	sequencer.tick(beat_at_120*3.5);
	EXPECT_EQ(take(), (Log{ "S beat(3)", "S tick(3.5,3.5)", "A beat(3)", "A tick(3.5,3.5)" }));

	sequencer.tick(beat_at_120*1.5);
	EXPECT_EQ(take(), (Log{
		"S beat(4)", "S tick(4,0.5)",
		"A beat(4)", "A tick(4,0.5)", "A end(4)",
		"B start(4,4)", "B beat(4)", "B tick(4,0)",
		"S beat(5)", "S tick(5,1)",
		"B beat(5)", "B tick(5,1)" }));
	EXPECT_EQ(sequencer.get_current_beat(), 5.0f);
	EXPECT_EQ(n_finished, 0u);

	// Past the last end: the step that reaches it and the enclosing one both report.
	sequencer.tick(beat_at_120*4);
	EXPECT_EQ(take(), (Log{ "S beat(8)", "S tick(8,3)", "B beat(8)", "B tick(8,3)", "B end(8)", "S beat(9)", "S tick(9,1)" }));
	EXPECT_EQ(n_finished, 2u);

	// Nothing is left: later ticks do nothing.
	sequencer.tick(beat_at_120);
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(sequencer.get_current_beat(), 9.0f);
}

TEST_F(SequencerTest, WindowsOfNoLengthAndEqualStarts)
{
	sequencer.add_action(a, 2, 2);
	sequencer.add_action(b, 1, 3);
	RecordingAction c("C", log);
	sequencer.add_action(c, 1, 2);
	sequencer.tick(Time::zero);
	EXPECT_TRUE(take().empty());

	sequencer.tick(beat_at_120*2);
	EXPECT_EQ(take(), (Log{
		"B start(1,2)", "B beat(1)", "B tick(1,0)",
		"C start(1,1)", "C beat(1)", "C tick(1,0)",
		"B beat(2)", "B tick(2,1)",
		"C beat(2)", "C tick(2,1)", "C end(2)",
		"A start(2,0)", "A beat(2)", "A tick(2,0)", "A end(2)" }));
}

TEST_F(SequencerTest, FinishedOnTheFirstTickWithoutTimedActions)
{
	sequencer.add_static_action(s);
	sequencer.tick(beat_at_120);
	EXPECT_EQ(take(), (Log{ "S start(0,3.40282e+38)", "S beat(0)", "S tick(0,1)" }));
	EXPECT_EQ(n_finished, 1u);
	sequencer.tick(beat_at_120);
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(n_finished, 1u);
}

TEST_F(SequencerTest, Seek)
{
	sequencer.add_static_action(s);
	sequencer.add_action(a, 1, 2);
	sequencer.add_action(b, 3, 6);

	// Before the first tick only the start point moves.
	sequencer.seek(0);
	sequencer.seek(2.5f);
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(sequencer.get_current_beat(), 2.5f);
	EXPECT_EQ(error_text<std::logic_error>([&]{ sequencer.seek(2); }), "Sequencer::seek");

	sequencer.tick(Time::zero);
	EXPECT_EQ(take(), (Log{ "S start(0,3.40282e+38)", "S beat(0)", "S tick(0,1)",
		"S beat(1)", "S tick(1,1)", "A start(1,1)", "A beat(1)", "A tick(1,0)",
		"S beat(2)", "S tick(2,1)", "A beat(2)", "A tick(2,1)", "A end(2)",
		"S tick(2.5,0.5)", "S tick(2.5,0)" }));

	// Once started, a seek runs the steps in between.
	sequencer.seek(2.5f);
	EXPECT_EQ(take(), (Log{ "S tick(2.5,0)" }));
	sequencer.seek(4);
	EXPECT_EQ(take(), (Log{ "S beat(3)", "S tick(3,0.5)", "B start(3,3)", "B beat(3)", "B tick(3,0)",
		"S beat(4)", "S tick(4,1)", "B beat(4)", "B tick(4,1)" }));
	EXPECT_EQ(error_text<std::logic_error>([&]{ sequencer.seek(3.5f); }), "Sequencer::seek");
	EXPECT_EQ(sequencer.get_current_beat(), 4.0f);
	EXPECT_TRUE(log.empty());
}

TEST_F(SequencerTest, AddActionChecks)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Row { float start, end; bool ok; };
	const Row rows[] = { { -0.5f, 1, false }, { 3, 2, false }, { nan, 1, false }, { 1, nan, false }, { 3, 3, true }, { 0, 0, true } };
	for(const Row& r: rows)
	{
		SCOPED_TRACE(testing::Message() << r.start << "," << r.end);
		std::string error = error_text<std::invalid_argument>([&]{ sequencer.add_action(a, r.start, r.end); });
		EXPECT_EQ(error, r.ok ? "<no error>" : "Sequencer::add_action");
	}

	// Two windows of the same action are scheduled apart; after the first tick nothing is added.
	sequencer.tick(Time::zero);
	EXPECT_EQ(take(), (Log{ "A start(0,0)", "A beat(0)", "A tick(0,0)", "A end(0)" }));
	EXPECT_EQ(error_text<std::logic_error>([&]{ sequencer.add_action(b, 5, 6); }), "Sequencer::add_action");
	sequencer.tick(beat_at_120*3);
	EXPECT_EQ(take(), (Log{ "A start(3,0)", "A beat(3)", "A tick(3,0)", "A end(3)" }));
	EXPECT_EQ(n_finished, 1u);
}

TEST_F(SequencerTest, Tempo)
{
	struct Row { float bpm; long long usec; };
	const Row rows[] = { { 120, 500000 }, { 60, 1000000 }, { 7, 8571429 }, { 60000000, 1 }, { 0.5f, 120000000 } };
	for(const Row& r: rows)
	{
		sequencer.set_bpm(r.bpm);
		EXPECT_EQ(sequencer.get_beat_duration().raw(), r.usec) << r.bpm;
	}

	const float bad[] = { 0.0f, -120.0f, INFINITY, -INFINITY, NAN, 1e9f, 1e-30f };
	for(float bpm: bad)
	{
		EXPECT_EQ(error_text<std::invalid_argument>([&]{ sequencer.set_bpm(bpm); }), "Sequencer::set_bpm") << bpm;
		EXPECT_EQ(error_text<std::invalid_argument>([&]{ Sequencer other(bpm); }), "Sequencer::set_bpm") << bpm;
	}

	sequencer.set_bpm(120);
	sequencer.add_action(a, 0, 10);
	sequencer.tick(Time::zero);
	sequencer.tick(Time::TimeDelta(250000));
	EXPECT_EQ(sequencer.get_current_beat(), 0.5f);
	sequencer.tick(Time::TimeDelta(500000));
	EXPECT_EQ(sequencer.get_current_beat(), 1.5f);
}

namespace {

struct ShuffledWindow
{
	std::string name;
	float start;
	float end;
};

// Windows over few distinct beats in a scrambled order, many of them sharing a start: enough of
// them that an unstable sort would reorder equal starts.
std::vector<ShuffledWindow> shuffled_windows(unsigned count)
{
	std::vector<ShuffledWindow> result;
	unsigned state = 12345;
	for(unsigned i=0; i<count; ++i)
	{
		state = state*1103515245u+12345u;
		// Fractions that differ only in the low bits of a start.
		const float fractions[] = { 0.0f, 0.0f, 0x1p-18f, 0x1p-12f };
		float start = static_cast<float>((state>>16)%8)+fractions[(state>>24)%4];
		float length = static_cast<float>((state>>8)%4);
		// -0 is a start like 0.
		if(start==0.0f && (state>>4)%2)
			start = -0.0f;
		result.push_back({ "W"+std::to_string(i), start, start+length });
	}
	return result;
}

// The starts and ends the timeline must give: each window goes in before the first window with a
// greater start, and at each beat where one starts or ends the windows of the list start and end
// in list order.
Log expected_starts_and_ends(const std::vector<ShuffledWindow>& added)
{
	std::vector<ShuffledWindow> list;
	std::set<float> beats;
	for(const ShuffledWindow& w: added)
	{
		auto i = list.begin();
		while(i!=list.end() && i->start<=w.start)
			++i;
		list.insert(i, w);
		beats.insert(w.start);
		beats.insert(w.end);
	}
	Log log;
	for(float beat: beats)
		for(const ShuffledWindow& w: list)
		{
			char buf[64];
			if(w.start==beat)
			{
				std::snprintf(buf, sizeof(buf), " start(%g,%g)", w.start, w.end-w.start);
				log.push_back(w.name+buf);
			}
			if(w.end==beat)
			{
				std::snprintf(buf, sizeof(buf), " end(%g)", w.end);
				log.push_back(w.name+buf);
			}
		}
	return log;
}

Log starts_and_ends(const Log& log)
{
	Log result;
	for(const std::string& line: log)
		if(line.find(" start(")!=std::string::npos || line.find(" end(")!=std::string::npos)
			result.push_back(line);
	return result;
}

} // namespace

TEST_F(SequencerTest, WindowsAddedOutOfOrderRunInStartOrderWithTiesInAddingOrder)
{
	const std::vector<ShuffledWindow> windows = shuffled_windows(400);
	std::vector<std::unique_ptr<RecordingAction>> actions;
	for(const ShuffledWindow& w: windows)
		actions.push_back(std::make_unique<RecordingAction>(w.name, log));

	// Half of them added after a seek before the first tick: still part of the one timeline.
	for(std::size_t i=0; i<windows.size(); ++i)
	{
		if(i==windows.size()/2)
			sequencer.seek(0.5f);
		sequencer.add_action(*actions[i], windows[i].start, windows[i].end);
	}
	sequencer.tick(Time::zero);
	sequencer.tick(beat_at_120*20);
	EXPECT_EQ(starts_and_ends(take()), expected_starts_and_ends(windows));
	EXPECT_EQ(n_finished, 2u);
}

TEST_F(SequencerTest, ACutTellsOnlyTheWindowsThatStartOrEndThere)
{
	RecordingAction c("C", log), d("D", log);
	sequencer.add_static_action(s);
	sequencer.add_action(c, 0, 10);
	sequencer.add_action(b, 1.5f, 3);
	sequencer.add_action(a, 1, 2);
	sequencer.add_action(d, 2, 2);
	sequencer.tick(Time::zero);
	take();

	// C runs through every cut of the tick and hears of it once, for the whole tick; a window that
	// ends hears of the beats since it was last told.
	sequencer.tick(beat_at_120*4);
	EXPECT_EQ(take(), (Log{
		"S beat(1)", "S tick(1,1)", "A start(1,1)", "A beat(1)", "A tick(1,0)",
		"S tick(1.5,0.5)", "B start(1.5,1.5)", "B tick(1.5,0)",
		"S beat(2)", "S tick(2,0.5)", "A beat(2)", "A tick(2,1)", "A end(2)", "D start(2,0)", "D beat(2)", "D tick(2,0)", "D end(2)",
		"S beat(3)", "S tick(3,1)", "B beat(3)", "B tick(3,1.5)", "B end(3)",
		"S beat(4)", "S tick(4,1)", "C beat(4)", "C tick(4,4)" }));
	sequencer.tick(beat_at_120*7);
	EXPECT_EQ(take(), (Log{ "S beat(10)", "S tick(10,6)", "C beat(10)", "C tick(10,6)", "C end(10)",
		"S beat(11)", "S tick(11,1)" }));
	EXPECT_EQ(n_finished, 2u);
}

namespace {

// The timeline told plainly, walking every window at every step: a tick is cut at every beat
// after the current one where a window starts or ends (and at 0 in the first, which comes from
// -1). Static actions hear of every step. A window hears of a cut only where it starts or ends,
// and of the tick's last step while it runs; it then gets the beat when the integer beat moved
// since it last heard, and a tick from where it was last ticked.
class PlainTimeline
{
private:
	struct Entry
	{
		RecordingAction* action;
		float start;
		float end;
		float heard;
		float ticked;
	};

	std::vector<RecordingAction*> statics;
	std::vector<Entry> entries;
	bool started = false;
	float current = 0.0f;

public:
	unsigned n_finished = 0;

	void add_static(RecordingAction& a) { statics.push_back(&a); }

	void add(RecordingAction& a, float start, float end)
	{
		auto i = entries.begin();
		while(i!=entries.end() && i->start<=start)
			++i;
		entries.insert(i, Entry{ &a, start, end, 0, 0 });
	}

	void tick(float beats)
	{
		if(!started)
		{
			started = true;
			for(RecordingAction* a: statics)
				a->start(0.0f, FLT_MAX);
			float target = current;
			current = -1.0f;
			update(target);
		}
		if(all_ended())
			return;
		update(static_cast<float>(static_cast<double>(beats)+static_cast<double>(current)));
	}

	void seek(float beat)
	{
		if(started)
			update(beat);
		else
			current = beat;
	}

private:
	bool all_ended() const
	{
		for(const Entry& e: entries)
			if(e.end>current)
				return false;
		return true;
	}

	void update(float x)
	{
		std::set<float> cuts;
		if(current<0.0f && x>0.0f)
			cuts.insert(0.0f);
		for(const Entry& e: entries)
			for(float b: { e.start, e.end })
				if(b>current && b<x)
					cuts.insert(b);
		for(float c: cuts)
			step(c, false);
		step(x, true);
	}

	void step(float x, bool last)
	{
		float old = current;
		current = x;
		int new_int = static_cast<int>(std::floor(x));
		for(RecordingAction* a: statics)
		{
			if(new_int!=static_cast<int>(std::floor(old)))
				a->beat(new_int);
			a->tick(x, x-old);
		}
		for(Entry& e: entries)
		{
			bool starts = (e.start>old && e.start<=x);
			bool ends = (e.end>old && e.end<=x);
			bool runs = (e.start<=old && e.end>old);
			if(!starts && !ends && !(last && runs))
				continue;
			if(starts)
			{
				e.action->start(e.start, e.end-e.start);
				e.heard = old;
				e.ticked = e.start;
			}
			if(new_int!=static_cast<int>(std::floor(e.heard)))
				e.action->beat(new_int);
			float t = std::min(e.end, x);
			e.action->tick(t, t-e.ticked);
			if(x>=e.end)
				e.action->end(e.end);
			e.heard = x;
			e.ticked = t;
		}
		if(all_ended())
			++n_finished;
	}
};

} // namespace

TEST_F(SequencerTest, RandomTimelinesPlayAsToldPlainly)
{
	std::mt19937 random(79);
	auto pick = [&](unsigned n){ return static_cast<unsigned>(random()%n); };
	for(unsigned round=0; round<400; ++round)
	{
		SCOPED_TRACE(round);
		Sequencer seq(120.0f);
		PlainTimeline plain;
		unsigned finished = 0;
		seq.signal_finished.connect([&]{ ++finished; });
		Log ours_log, plain_log;
		std::vector<std::unique_ptr<RecordingAction>> ours, theirs;
		for(unsigned i=0; i<6; ++i)
		{
			std::string name(1, static_cast<char>('A'+i));
			ours.push_back(std::make_unique<RecordingAction>(name, ours_log));
			theirs.push_back(std::make_unique<RecordingAction>(name, plain_log));
		}
		RecordingAction static_ours("S", ours_log), static_plain("S", plain_log);
		if(pick(2))
		{
			seq.add_static_action(static_ours);
			plain.add_static(static_plain);
		}

		// Quarter beats, so that many windows start and end at the same beats; a window may reuse
		// the action of another.
		unsigned n = pick(12);
		for(unsigned i=0; i<n; ++i)
		{
			float start = static_cast<float>(pick(25))/4;
			float end = start+(pick(4) ? static_cast<float>(pick(13))/4 : 0.0f);
			unsigned a = pick(6);
			seq.add_action(*ours[a], start, end);
			plain.add(*theirs[a], start, end);
		}

		// Ticks and seeks in eighths of a beat, which every float here holds exactly.
		if(!pick(4))
		{
			float beat = static_cast<float>(pick(9))/8;
			seq.seek(beat);
			plain.seek(beat);
		}
		for(unsigned op=0; op<10; ++op)
		{
			const unsigned eighths[] = { 0, 1, 2, 4, 8, 20, 24, 50 };
			unsigned e = eighths[pick(8)];
			if(op>0 && !pick(5))
			{
				float beat = seq.get_current_beat()+static_cast<float>(e)/8;
				seq.seek(beat);
				plain.seek(beat);
			}
			else
			{
				seq.tick(Time::TimeDelta(62500*e));
				plain.tick(static_cast<float>(e)/8);
			}
			ASSERT_EQ(ours_log, plain_log) << "after operation " << op;
			ASSERT_EQ(finished, plain.n_finished) << "after operation " << op;
		}
	}
}
