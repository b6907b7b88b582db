// Playing a timeline of 125,000 to 1,000,000 overlapping windows, each one beat long and all of
// them within 100 beats, so that a hundredth of them run at once and every frame starts and ends
// some thousands. Frames of 1/15 s at 120 bpm, as `--fps 15` plays them, timed after the first
// beat and a half; against a plain walk of the same windows with std::priority_queue of their
// ends, which calls every running window once a frame. Prints medians of the time per frame and
// the growth of each side per doubling of the windows: 2 when a frame costs what runs in it and
// what starts and ends in it, 4 when it costs their product.
//   sequence_play_bench [ROUNDS]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <utility>
#include <vector>
#include "bench/wall_timing.h"
#include "demoscene/action.h"
#include "demoscene/sequencer.h"

using Qor::DemoScene::Sequencer;

namespace {

const Qor::Time::TimeDelta frame(1000000/15);
const unsigned warm_frames = 12;
const unsigned timed_frames = 45;
const float span = 100.0f;

class Nop: public Qor::DemoScene::Action
{
public:
	unsigned long long calls = 0;

	void validate() const override { }
	void start(float, float) override { ++calls; }
	void beat(int) override { ++calls; }
	void tick(float, float) override { ++calls; }
	void end(float) override { ++calls; }
};

// Added in descending order, as a repeat with a negative interval adds them.
float start_of(unsigned i, unsigned n)
{
	return span*static_cast<float>(n-1-i)/static_cast<float>(n);
}

double time_ours(unsigned n, Nop& action)
{
	Sequencer seq(120.0f);
	for(unsigned i=0; i<n; ++i)
	{
		float s = start_of(i, n);
		seq.add_action(action, s, s+1.0f);
	}
	seq.tick(Qor::Time::zero);
	for(unsigned i=0; i<warm_frames; ++i)
		seq.tick(frame);
	return QorBench::seconds([&]{
		for(unsigned i=0; i<timed_frames; ++i)
			seq.tick(frame);
	})/timed_frames;
}

double time_reference(unsigned n, Nop& action)
{
	std::vector<float> starts;
	starts.reserve(n);
	for(unsigned i=0; i<n; ++i)
		starts.push_back(start_of(i, n));
	std::sort(starts.begin(), starts.end());

	using End = std::pair<float, unsigned>;
	std::priority_queue<End, std::vector<End>, std::greater<End>> ends;
	std::vector<unsigned> running;
	std::size_t next = 0;
	double beat = 0.0;
	double beats_per_frame = static_cast<double>(frame.raw())/500000.0;
	auto play = [&]{
		beat += beats_per_frame;
		float x = static_cast<float>(beat);
		for(; next<starts.size() && starts[next]<=x; ++next)
		{
			action.start(starts[next], 1.0f);
			ends.push({ starts[next]+1.0f, static_cast<unsigned>(next) });
			running.push_back(static_cast<unsigned>(next));
		}
		for(; !ends.empty() && ends.top().first<=x; ends.pop())
			action.end(ends.top().first);
		std::size_t kept = 0;
		for(unsigned r: running)
		{
			action.tick(std::min(starts[r]+1.0f, x), 0.0f);
			if(starts[r]+1.0f>x)
				running[kept++] = r;
		}
		running.resize(kept);
	};
	for(unsigned i=0; i<warm_frames; ++i)
		play();
	return QorBench::seconds([&]{
		for(unsigned i=0; i<timed_frames; ++i)
			play();
	})/timed_frames;
}

} // namespace

int main(int argc, char** argv)
{
	unsigned rounds = (argc>1 ? std::max(1, std::atoi(argv[1])) : 3);
	Nop action;
	std::printf("time per frame (medians, ms)\n%9s %8s %10s %10s %10s\n", "windows", "running", "ours", "reference", "ours/ref");
	QorBench::DoublingGrowth growth;
	for(unsigned n=125000; n<=1000000; n*=2)
	{
		std::vector<double> ours, refs;
		for(unsigned i=0; i<rounds; ++i)
		{
			ours.push_back(time_ours(n, action));
			refs.push_back(time_reference(n, action));
		}
		double times[2] = { QorBench::median(ours), QorBench::median(refs) };
		std::printf("%9u %8u %10.3f %10.3f %10.2f", n, static_cast<unsigned>(static_cast<float>(n)/span),
			times[0]*1e3, times[1]*1e3, times[0]/times[1]);
		growth.add(times);
		std::printf("\n");
	}
	growth.print("reference");
	// Keeps the calls from being thrown away.
	return action.calls==0;
}
