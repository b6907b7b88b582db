#ifndef QOR_BENCH_RATIO_REPORTER_H
#define QOR_BENCH_RATIO_REPORTER_H

#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>

namespace QorBench {

/// After the usual console report, prints ours divided by theirs for each registered pair.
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

public:
	explicit RatioReporter(std::vector<Pair> p): pairs(std::move(p)) { }

	void ReportRuns(const std::vector<Run>& runs) override
	{
		for(const Run& r: runs)
			times[r.benchmark_name()] = r.GetAdjustedCPUTime();
		ConsoleReporter::ReportRuns(runs);
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		for(const Pair& p: pairs)
			if(times.count(p.ours) && times.count(p.theirs) && times[p.theirs]>0)
				std::printf("%-40s %.2f\n", p.label.c_str(), times[p.ours]/times[p.theirs]);
	}
};

/// Runs the registered benchmarks with a RatioReporter over the pairs.
inline int run_with_ratios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter(std::move(pairs));
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}

} // namespace QorBench

#endif
