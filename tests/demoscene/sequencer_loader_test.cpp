/*
 * Loads timeline scripts from strings and checks which windows the sequencer then runs, or which
 * error with which line number it reports. A script goes through the parser and the sequencer's
 * loader into a fresh demo, where its "mark" statements create Mark objects. One long tick then
 * plays the whole timeline, and each mark logs its window as it starts. The log and the object
 * counters are globals because the loader creates the marks and the tests hold no pointer to them.
 */
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/derived_object_loader.h"
#include "datafile/parser.h"
#include "demoscene/action.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer_loader.h"
#include "tests/demoscene/test_demo.h"

using Qor::DemoScene::Sequencer;

namespace {

std::vector<std::string> windows;
// Unlike made_marks this is not reset by fresh(), so a mark leaked by any earlier demo still shows
// at the end.
int live_marks = 0;
int made_marks = 0;

// Logs every window it starts as "label [start,end]".
class Mark: public Qor::DemoScene::Action
{
public:
	class Loader: public Qor::DataFile::DerivedObjectLoader<Mark, Qor::DemoScene::Action::Loader>
	{
	public:
		Loader(Mark& m, Qor::DemoScene::Demo& d):
			DerivedObjectLoader<Mark, Qor::DemoScene::Action::Loader>(m, d)
		{ add("label", &Mark::label); }
	};

	std::string label;

	Mark() { ++live_marks; ++made_marks; }
	~Mark() override { --live_marks; }

	// An unlabelled mark is refused while loading; the Errors table expects this text with the
	// line of the mark statement.
	void validate() const override
	{
		if(label.empty())
			throw std::logic_error("null label");
	}

	void start(float s, float l) override
	{
		// start() receives a length, not an end, so the end is s+l; an instant has length 0 and
		// logs the same number twice.
		char buf[64];
		std::snprintf(buf, sizeof(buf), " [%g,%g]", s, s+l);
		windows.push_back(label+buf);
	}
};

class SequencerLoaderTest: public testing::Test
{
protected:
	std::unique_ptr<QorTest::TestDemo> fixture;

	void SetUp() override { fresh(); }

	// A new demo for each row of a table.
	void fresh()
	{
		// The old demo is destroyed before the new one is built, so the two never exist side by
		// side. The action type has to be registered again because the new demo has its own
		// sequencer.
		fixture.reset();
		fixture = std::make_unique<QorTest::TestDemo>();
		windows.clear();
		made_marks = 0;
		fixture->demo().get_sequencer().register_action_type<Mark>("mark");
	}

	void load(const std::string& text)
	{
		Qor::IO::Memory mem(text.data(), text.size());
		// The name given here is what error messages start with, as in "test.seq:2: ".
		Qor::DataFile::Parser parser(mem, "test.seq");
		Sequencer::Loader loader(fixture->demo().get_sequencer(), fixture->demo());
		loader.load(parser);
	}

	// Every window, in start order.
	std::vector<std::string> run()
	{
		// An hour in a single tick, far beyond the last window in the table, so all starts happen
		// within one call and their order is the sequencer's own.
		fixture->demo().get_sequencer().tick(Qor::Time::TimeDelta(3600000000LL));
		return windows;
	}
};

using Windows = std::vector<std::string>;

// Enough windows at one beat that an unstable sort would mix them up.
Windows equal_starts_in_adding_order()
{
	// Matches the row with "repeat 0 0 20": a step of 0 puts all twenty turns at the same base, so
	// a and b alternate between the z added before the repeat and the c added after it.
	Windows w{ "z [1,1]" };
	for(int i=0; i<20; ++i)
	{
		w.push_back("a [1,2]");
		w.push_back("b [1,1]");
	}
	w.push_back("c [1,3]");
	return w;
}

} // namespace

TEST_F(SequencerLoaderTest, Windows)
{
	struct Row
	{
		const char* text;
		Windows expected;
		int made;
	};
	// A repeat takes its first base, the step and the number of turns: "repeat 8 4 3" has bases 8,
	// 12 and 16, so a segment 0 2 runs at [8,10], [12,14] and [16,18]. Bases add up: 1, 2 and 1
	// put c at 4, and the next turn at 14. The last number counts objects made, not windows: a
	// repeat of 0 turns still makes its mark.
	const Row rows[] = {
		// One object started three times.
		{ "repeat 8 4 3 { segment 0 2 { mark { label \"a\"; }; }; };", { "a [8,10]", "a [12,14]", "a [16,18]" }, 1 },
		{ "base 16 { repeat 0 4 2 { instant 1 { mark { label \"a\"; }; }; }; };", { "a [17,17]", "a [21,21]" }, 1 },
		{ "base 4 { base 2 { segment 1 3 { mark { label \"a\"; }; }; }; };", { "a [7,9]" }, 1 },
		{ "repeat 0 4 0 { segment 0 1 { mark { label \"a\"; }; }; };", { }, 1 },
		{ "instant 5 { mark { label \"a\"; }; };", { "a [5,5]" }, 1 },
		{ "define_action \"d\" { mark { label \"d\"; }; };\n"
		  "segment 1 2 { mark { label \"a\"; }; mark { label \"b\"; }; apply \"d\"; };\n"
		  "instant 3 { apply \"d\"; };",
		  { "a [1,2]", "b [1,2]", "d [1,2]", "d [3,3]" }, 3 },
		// The base comes back after its block; a repeat's base starts from the outer one.
		{ "base 10 { segment 0 1 { mark { label \"a\"; }; }; };\n"
		  "segment 0 1 { mark { label \"b\"; }; };\n"
		  "base 1 { repeat 2 10 2 { base 1 { instant 0 { mark { label \"c\"; }; }; }; }; };",
		  { "b [0,1]", "c [4,4]", "a [10,11]", "c [14,14]" }, 3 },
		// Added out of start order: equal starts keep the order in which they were added.
		{ "segment 0 2 { mark { label \"d\"; }; };\n"
		  "segment 2 3 { mark { label \"b\"; }; };\n"
		  "repeat 6 -2 3 { segment 0 1 { mark { label \"a\"; }; }; instant 0 { mark { label \"c\"; }; }; };",
		  { "d [0,2]", "b [2,3]", "a [2,3]", "c [2,2]", "a [4,5]", "c [4,4]", "a [6,7]", "c [6,6]" }, 4 },
		{ "instant 1 { mark { label \"z\"; }; };\n"
		  "repeat 0 0 20 { segment 1 2 { mark { label \"a\"; }; }; segment 1 1 { mark { label \"b\"; }; }; };\n"
		  "segment 1 3 { mark { label \"c\"; }; };",
		  equal_starts_in_adding_order(), 4 },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.text);
		fresh();
		load(r.text);
		EXPECT_EQ(run(), r.expected);
		EXPECT_EQ(made_marks, r.made);
	}
	fixture.reset();
	// The sequencer owned every mark, also those never scheduled.
	EXPECT_EQ(live_marks, 0);
}

TEST_F(SequencerLoaderTest, TempoAndMusic)
{
	// At 60 beats per minute a beat lasts one second, 1000000 microseconds. A second music
	// statement replaces the first.
	load("bpm 60;\nmusic \"a.ogg\";\nmusic \"b.ogg\";");
	EXPECT_EQ(fixture->demo().get_sequencer().get_beat_duration().raw(), 1000000);
	EXPECT_EQ(fixture->demo().get_sequencer().get_music(), "b.ogg");
}

TEST_F(SequencerLoaderTest, Errors)
{
	const char* const mark = "mark { label \"a\"; };";
	struct Row
	{
		// The message must begin with prefix, which pins the line, and end with cause. A null
		// cause leaves the rest of the text unchecked.
		std::string text;
		const char* prefix;
		const char* cause;
	};
	std::string ten_repeats_of_100001;
	for(int i=0; i<10; ++i)
		ten_repeats_of_100001 += std::string("repeat 0 1 100001 { segment 0 1 { ")+mark+" }; };\n";
	// The limit counts windows, turns times actions: 500001 turns of two marks make 1000002. It
	// includes windows added earlier, so 1000000 turns fail after a single segment. 4294967300
	// would wrap to 4 in 32 bits and slip under the limit, hence the range check on the count
	// itself.
	const Row rows[] = {
		// Raised by the action statement, which schedules itself.
		{ std::string("segment 4 2 {\n")+mark+"\n};", "test.seq:2: ", "(Sequencer::add_action)" },
		// Inside a repeat the window is checked when the repeat adds it.
		{ std::string("repeat 0 1 1 {\nsegment 4 2 {\n")+mark+"\n};\n};", "test.seq:1: ", "(Sequencer::add_action)" },
		{ std::string("repeat -1 1 1 {\nsegment 0 2 {\n")+mark+"\n};\n};", "test.seq:1: ", "(Sequencer::add_action)" },
		{ std::string("define_action \"d\" {\n")+mark+"\n"+mark+"\n};", "test.seq:3: ", "(Only one action per definition is allowed)" },
		{ "define_action \"d\" {\n};", "test.seq:1: ", "(No action in definition)" },
		{ std::string("define_action \"d\" {\n")+mark+"\n};\ndefine_action \"d\" {\n"+mark+"\n};", "test.seq:4: ", "(\"d\")" },
		{ std::string("segment 0 1 {\napply \"later\";\n};\ndefine_action \"later\" {\n")+mark+"\n};", "test.seq:2: ", "(\"later\")" },
		{ "repeat 0 1 1 {\nrepeat 0 1 1 {\n};\n};", "test.seq:2: ", "(Nested repeats not allowed)" },
		{ "repeat 0 1 1 {\nbase 2 {\nrepeat 0 1 1 {\n};\n};\n};", "test.seq:3: ", "(Nested repeats not allowed)" },
		{ std::string("repeat 0 1 1000001 {\nsegment 0 1 {\n")+mark+"\n};\n};", "test.seq:1: ",
		  "test.seq:1: Repeat of 1000001 turns of 1 window each: at most 1000000 windows are allowed in all" },
		{ std::string("repeat 0 1 500001 {\nsegment 0 1 {\n")+mark+"\n"+mark+"\n};\n};", "test.seq:1: ",
		  "test.seq:1: Repeat of 500001 turns of 2 windows each: at most 1000000 windows are allowed in all" },
		// The limit holds for the whole timeline, not for each repeat.
		{ ten_repeats_of_100001, "test.seq:10: ", "test.seq:10: Repeat of 100001 turns of 1 window each, after 900009 windows already on the timeline: "
		  "at most 1000000 windows are allowed in all" },
		{ std::string("segment 0 1 {\n")+mark+"\n};\nrepeat 0 1 1000000 {\nsegment 0 1 {\n"+mark+"\n};\n};", "test.seq:4: ",
		  "test.seq:4: Repeat of 1000000 turns of 1 window each, after 1 window already on the timeline: at most 1000000 windows are allowed in all" },
		// An empty block would only spin through its turns.
		{ "repeat 0 1 4000000000 { };", "test.seq:1: ", "test.seq:1: Repeat of 4000000000 turns over an empty block: at most 1000000 turns are allowed" },
		// A count the turn counter cannot hold is refused, not wrapped into a small one.
		{ std::string("repeat 0 1 4294967300 {\nsegment 0 1 {\n")+mark+"\n};\n};", "test.seq:1: ",
		  "(4294967300 out of range [0, 4294967295])" },
		{ "repeat 0 1 -1 { };", "test.seq:1: ", "(-1 out of range [0, 4294967295])" },
		{ "segment 0 1 {\nmark {\n};\n};", "test.seq:2: ", "(null label)" },
		{ "define_action \"d\" {\napply \"x\";\n};", "test.seq:2: ", nullptr },
		{ "segment 0 1 {\nbogus {\n};\n};", "test.seq:2: ", nullptr },
		{ "segment 0 {\n};", "test.seq:1: ", nullptr },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.text);
		// A load that fails midway may leave actions or definitions behind, so the next row must
		// not share this demo.
		fresh();
		try
		{
			load(r.text);
			ADD_FAILURE() << "accepted";
		}
		catch(const std::exception& e)
		{
			std::string what = e.what();
			EXPECT_EQ(what.find(r.prefix), 0U) << what;
			if(r.cause)
			{
				EXPECT_EQ(what.substr(what.size()-std::string(r.cause).size()), r.cause) << what;
			}
		}
	}
}
