#ifndef QOR_BENCH_RATIO_REPORTER_H
#define QOR_BENCH_RATIO_REPORTER_H

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>

namespace QorBench {

/// After the usual console report, prints ours divided by theirs for each registered pair, from the
/// medians of the repetitions when there are any; CPU time, or wall-clock time for a benchmark that
/// asks for it.
class RatioReporter: public benchmark::ConsoleReporter
{
public:
	struct Pair
	{
		std::string label;
		std::string ours;
		std::string theirs;
	};

private:
	std::vector<Pair> pairs;
	std::map<std::string, double> times;
	std::map<std::string, double> medians;

public:
	explicit RatioReporter(std::vector<Pair> p): pairs(std::move(p)) { }

	void ReportRuns(const std::vector<Run>& runs) override
	{
		for(const Run& r: runs)
		{
			// A benchmark that measures wall-clock time is keyed and compared by it.
			benchmark::BenchmarkName name = r.run_name;
			const bool real_time = !name.time_type.empty();
			name.time_type.clear();
			const double t = real_time ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
			if(r.run_type==Run::RT_Aggregate)
			{
				if(r.aggregate_name=="median")
					medians[name.str()] = t;
			}
			else
				times[name.str()] = t;
		}
		ConsoleReporter::ReportRuns(runs);
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		for(const auto& m: medians)
			times[m.first] = m.second;
		for(const Pair& p: pairs)
			if(times.count(p.ours) && times.count(p.theirs) && times[p.theirs]>0)
				std::printf("%-40s %.2f\n", p.label.c_str(), times[p.ours]/times[p.theirs]);
	}
};

/// Runs the registered benchmarks with a RatioReporter over the pairs. Unless the command line says
/// otherwise, each benchmark is warmed up and repeated, the repetitions of all benchmarks interleaved,
/// so that both sides of a ratio see the same machine state; the ratios use the medians.
inline int run_with_ratios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs)
{
	std::vector<char*> args(argv, argv+argc);
	const char* defaults[] = {
		"--benchmark_repetitions=7",
		"--benchmark_enable_random_interleaving=true",
		"--benchmark_min_warmup_time=0.2",
		"--benchmark_report_aggregates_only=true"
	};
	// Later flags win, so the user's own come after the defaults.
	args.insert(args.begin()+(argc ? 1 : 0), const_cast<char**>(std::begin(defaults)), const_cast<char**>(std::end(defaults)));
	argc = args.size();
	args.push_back(nullptr);
	argv = args.data();
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter(std::move(pairs));
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}

} // namespace QorBench

#endif
