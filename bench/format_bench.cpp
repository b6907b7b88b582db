// Qor::format against snprintf and lexical_cast<double> against strtod, with their ratios.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <benchmark/benchmark.h>
#include "core/format.h"
#include "core/lexical_cast.h"
#include "ratio_reporter.h"

namespace {

// Times two pairs of functions over equal work, one side using Qor and the other the C library.
// The arguments change with every iteration, and each result goes through DoNotOptimize so the
// work cannot be dropped. main() pairs the functions by their registered names.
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
		// Copied into a std::string so that both sides end with the same kind of result.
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
		// Cycles through the six texts; index 6 wraps to 0.
		double d = Qor::lexical_cast<double>(numbers[i++%std::size(numbers)]);
		benchmark::DoNotOptimize(d);
	}
}

void parse_strtod(benchmark::State& state)
{
	std::size_t i = 0;
	for(auto _: state)
	{
		// The time of this side includes building the string.
		std::string text = numbers[i++%std::size(numbers)];
		double d = std::strtod(text.c_str(), nullptr);
		benchmark::DoNotOptimize(d);
	}
}

BENCHMARK(format_qor);
BENCHMARK(format_snprintf);
BENCHMARK(parse_qor);
BENCHMARK(parse_strtod);

} // namespace

int main(int argc, char** argv)
{
	return QorBench::run_with_ratios(argc, argv, {
		{ "format / snprintf", "format_qor", "format_snprintf" },
		{ "lexical_cast<double> / strtod", "parse_qor", "parse_strtod" },
	});
}
