// Loading a timeline of 125,000 to 1,000,000 windows through the sequence file loader, up to and
// including the demo's first tick (which puts the windows in start order), against std::sort of
// the same windows by start. Three timelines: every window at one beat from a repeat, every window
// before all earlier ones from a repeat, and the same from a statement for each window. Prints
// medians of wall-clock time and the growth of each side per doubling of the windows: 2 for linear
// work, about 2.1 for n log n, 4 for quadratic.
//   sequence_load_bench [ROUNDS]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "bench/wall_timing.h"
#include "core/io/memory.h"
#include "datafile/derived_object_loader.h"
#include "datafile/parser.h"
#include "demoscene/action.h"
#include "demoscene/sequencer_loader.h"
#include "tests/demoscene/test_demo.h"

using Qor::DemoScene::Sequencer;

namespace {

class Nop: public Qor::DemoScene::Action
{
public:
	// A loader needs some keyword to read a block.
	class Loader: public Qor::DataFile::DerivedObjectLoader<Nop, Qor::DemoScene::Action::Loader>
	{
	public:
		Loader(Nop& n, Qor::DemoScene::Demo& d):
			DerivedObjectLoader<Nop, Qor::DemoScene::Action::Loader>(n, d)
		{ add("label", &Nop::label); }
	};

	std::string label;

	void validate() const override { }
};

struct Timeline
{
	const char* name;
	// The statements that schedule n windows of "p", each one beat long.
	std::string (*statements)(unsigned n);
	float (*start_of)(unsigned i, unsigned n);
};

std::string repeat_of_p(const std::string& arguments)
{
	return "repeat "+arguments+" { segment 0 1 { apply \"p\"; }; };\n";
}

const Timeline timelines[] = {
	{ "one beat",
	  [](unsigned n){ return repeat_of_p("0 0 "+std::to_string(n)); },
	  [](unsigned, unsigned){ return 0.0f; } },
	{ "descending",
	  [](unsigned n){ return repeat_of_p(std::to_string(n)+" -1 "+std::to_string(n)); },
	  [](unsigned i, unsigned n){ return static_cast<float>(n-i); } },
	// A generated file: the parser and a segment loader for every window.
	{ "descending, a statement each",
	  [](unsigned n){
		std::string text;
		for(unsigned i=0; i<n; ++i)
			text += "segment "+std::to_string(n-i)+" "+std::to_string(n-i+1)+" { apply \"p\"; };\n";
		return text;
	  },
	  [](unsigned i, unsigned n){ return static_cast<float>(n-i); } },
};

std::string sequence_text(const Timeline& t, unsigned n)
{
	return "define_action \"p\" { nop { label \"p\"; }; };\n"+t.statements(n);
}

// The whole load as the demo does it, and its first frame's tick.
void load_and_start(QorTest::TestDemo& fixture, const std::string& text)
{
	Sequencer& seq = fixture.demo().get_sequencer();
	Qor::IO::Memory mem(text.data(), text.size());
	Qor::DataFile::Parser parser(mem, "bench.seq");
	Sequencer::Loader loader(seq, fixture.demo());
	loader.load(parser);
	seq.tick(Qor::Time::zero);
}

double time_ours(const Timeline& t, unsigned n)
{
	std::string text = sequence_text(t, n);
	auto fixture = std::make_unique<QorTest::TestDemo>();
	fixture->demo().get_sequencer().register_action_type<Nop>("nop");
	double s = QorBench::seconds([&]{ load_and_start(*fixture, text); });
	fixture.reset();
	return s;
}

double time_sort(const Timeline& t, unsigned n, Nop& action)
{
	std::vector<Sequencer::ActionInfo> windows;
	windows.reserve(n);
	for(unsigned i=0; i<n; ++i)
	{
		float start = t.start_of(i, n);
		windows.push_back({ &action, start, start+1.0f });
	}
	return QorBench::seconds([&]{
		std::sort(windows.begin(), windows.end(),
			[](const Sequencer::ActionInfo& a, const Sequencer::ActionInfo& b){ return a.start<b.start; });
	});
}

void report(const Timeline& t, unsigned rounds)
{
	Nop action;
	std::printf("\n%s (medians, ms)\n%9s %10s %10s %10s\n", t.name, "windows", "ours", "std::sort", "ours/sort");
	QorBench::DoublingGrowth growth;
	for(unsigned n=125000; n<=1000000; n*=2)
	{
		std::vector<double> ours, sorts;
		for(unsigned i=0; i<rounds; ++i)
		{
			ours.push_back(time_ours(t, n));
			sorts.push_back(time_sort(t, n, action));
		}
		double times[2] = { QorBench::median(ours), QorBench::median(sorts) };
		std::printf("%9u %10.2f %10.2f %10.2f", n, times[0]*1e3, times[1]*1e3, times[0]/times[1]);
		growth.add(times);
		std::printf("\n");
	}
	growth.print("std::sort");
}

} // namespace

int main(int argc, char** argv)
{
	unsigned rounds = (argc>1 ? std::max(1, std::atoi(argv[1])) : 5);
	// Warm the allocator and the code once.
	time_ours(timelines[0], 125000);
	for(const Timeline& t: timelines)
		report(t, rounds);
	return 0;
}
