// Regex matching against the C library's regexec and std::regex on the system's typical patterns, with ratios.
#include <iterator>
#include <regex>
#include <regex.h>
#include <string>
#include <benchmark/benchmark.h>
#include "core/regex.h"
#include "ratio_reporter.h"

namespace {

struct Case
{
	const char* name;
	// One text goes to all three engines, so it has to stay within POSIX extended syntax.
	const char* pattern;
	const char* subjects[6];
};

// Each set mixes matches with misses: in "size", "800x600x" fails only at the closing anchor,
// while "full" fails at its first letter.
const Case cases[] = {
	{ "size", "^([0-9]+)x([0-9]+)$",
		{ "1920x1080", "640x480", "3840x2160", "800x600x", "1280x720", "full" } },
	{ "filter", "\\.qdc$",
		{ "textures.qdc", "kaleidoscope.glsl", "background_layer_02.png", "meshes.qdc", "lp6.qdp", "sequence.seq" } },
	{ "log", "^([0-9]+):([0-9]+)\\(([0-9]+)\\): (.*)$",
		{ "0:11(18): error: `color' undeclared", "0:3(1): warning: extension not supported",
		  "ERROR: 0:11: 'x' : undeclared identifier", "0:42(7): error: syntax error, unexpected '}'",
		  "0:1(10): error: GLSL 4.60 is not supported", "info: linking succeeded" } },
};

void qor(benchmark::State& state, const Case& c)
{
	// Compiled before the loop, here as in the other two functions, so only matching is timed.
	const Qor::Regex re(c.pattern);
	std::size_t i = 0;
	for(auto _: state)
	{
		// The counter walks through the six subjects in turn and starts again: i=6 gives subject
		// 0.
		Qor::RegMatch m = re.match(c.subjects[i++%std::size(c.subjects)]);
		benchmark::DoNotOptimize(m);
	}
}

void posix(benchmark::State& state, const Case& c)
{
	regex_t re;
	regcomp(&re, c.pattern, REG_EXTENDED);
	// Room for the whole match and seven groups. The "log" pattern has four, so regexec gets a
	// count of 5; a new pattern must not have more than seven.
	regmatch_t groups[8];
	std::size_t i = 0;
	for(auto _: state)
	{
		// Copy the groups out, as a match result does.
		const std::string subject = c.subjects[i++%std::size(c.subjects)];
		std::string texts[8];
		if(regexec(&re, subject.c_str(), re.re_nsub+1, groups, 0)==0)
			for(std::size_t g=0; g<=re.re_nsub; ++g)
				if(groups[g].rm_so>=0)
					texts[g] = subject.substr(groups[g].rm_so, groups[g].rm_eo-groups[g].rm_so);
		benchmark::DoNotOptimize(texts);
	}
	regfree(&re);
}

void standard(benchmark::State& state, const Case& c)
{
	const std::regex re(c.pattern, std::regex::extended);
	std::size_t i = 0;
	for(auto _: state)
	{
		// A named copy is needed, since the smatch refers into this string and must not outlive
		// it.
		const std::string subject = c.subjects[i++%std::size(c.subjects)];
		std::smatch m;
		std::string texts[8];
		if(std::regex_search(subject, m, re))
			for(std::size_t g=0; g<m.size() && g<8; ++g)
				texts[g] = m[g].str();
		benchmark::DoNotOptimize(texts);
	}
}

} // namespace

int main(int argc, char** argv)
{
	std::vector<QorBench::RatioReporter::Pair> pairs;
	for(const Case& c: cases)
	{
		// The registered names and those in the pairs are built from the same string and must stay
		// equal for the ratios to appear.
		const std::string name = c.name;
		benchmark::RegisterBenchmark(("qor/"+name).c_str(), qor, c);
		benchmark::RegisterBenchmark(("regexec/"+name).c_str(), posix, c);
		benchmark::RegisterBenchmark(("std_regex/"+name).c_str(), standard, c);
		pairs.push_back({ name+": Qor / regexec", "qor/"+name, "regexec/"+name });
		pairs.push_back({ name+": Qor / std::regex", "qor/"+name, "std_regex/"+name });
	}
	return QorBench::run_with_ratios(argc, argv, pairs);
}
