// Qor::format against snprintf and lexical_cast<double> against strtod, with their ratios.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <benchmark/benchmark.h>
#include "core/format.h"
#include "core/lexical_cast.h"

namespace {

void format_qor(benchmark::State& state)
{
	int i = 0;
	for(auto _: state)
	{
		++i;
		std::string s = Qor::format("%d %s %.3f", i, "frame", i*0.37);
		benchmark::DoNotOptimize(s);
	}
}

void format_snprintf(benchmark::State& state)
{
	int i = 0;
	char buffer[64];
	for(auto _: state)
	{
		++i;
		std::snprintf(buffer, sizeof(buffer), "%d %s %.3f", i, "frame", i*0.37);
		std::string s(buffer);
		benchmark::DoNotOptimize(s);
	}
}

const char* const numbers[] = { "1.25", "-0.015625", "3.14159265358979", "1e-7", "123456.789", "6.02214076e23" };

void parse_qor(benchmark::State& state)
{
	std::size_t i = 0;
	for(auto _: state)
	{
		double d = Qor::lexical_cast<double>(numbers[i++%std::size(numbers)]);
		benchmark::DoNotOptimize(d);
	}
}

void parse_strtod(benchmark::State& state)
{
	std::size_t i = 0;
	for(auto _: state)
	{
		std::string text = numbers[i++%std::size(numbers)];
		double d = std::strtod(text.c_str(), nullptr);
		benchmark::DoNotOptimize(d);
	}
}

BENCHMARK(format_qor);
BENCHMARK(format_snprintf);
BENCHMARK(parse_qor);
BENCHMARK(parse_strtod);

/// Prints ours divided by the C library's for each pair after the run.
class RatioReporter: public benchmark::ConsoleReporter
{
private:
	std::map<std::string, double> times;

public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for(const Run& r: runs)
			times[r.benchmark_name()] = r.GetAdjustedCPUTime();
		ConsoleReporter::ReportRuns(runs);
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		print_ratio("format / snprintf", "format_qor", "format_snprintf");
		print_ratio("lexical_cast<double> / strtod", "parse_qor", "parse_strtod");
	}

private:
	void print_ratio(const char* label, const std::string& ours, const std::string& theirs)
	{
		if(times.count(ours) && times.count(theirs) && times[theirs]>0)
			std::printf("%-32s %.2f\n", label, times[ours]/times[theirs]);
	}
};

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
