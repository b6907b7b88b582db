#ifndef QOR_BENCH_WALL_TIMING_H
#define QOR_BENCH_WALL_TIMING_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

// Wall-clock timing for benchmarks that alternate both sides themselves.
namespace QorBench {

/// Seconds f takes to run once.
template<typename F>
double seconds(F f)
{
	auto start = std::chrono::steady_clock::now();
	f();
	return std::chrono::duration<double>(std::chrono::steady_clock::now()-start).count();
}

inline double median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	std::size_t n = values.size();
	return (n%2 ? values[n/2] : (values[n/2-1]+values[n/2])/2);
}

/// The factors by which ours and a reference grow from one size to its double: printed per row,
/// and as geometric means at the end.
class DoublingGrowth
{
private:
	double previous[2] = { 0, 0 };
	double log_growth[2] = { 0, 0 };
	unsigned n_growth = 0;

public:
	/// Prints "   x2: OURS REF" after the first row, and takes the row's times in.
	void add(const double (&times)[2])
	{
		if(previous[0]>0)
		{
			std::printf("   x2: %.2f %.2f", times[0]/previous[0], times[1]/previous[1]);
			for(unsigned j=0; j<2; ++j)
				log_growth[j] += std::log(times[j]/previous[j]);
			++n_growth;
		}
		previous[0] = times[0];
		previous[1] = times[1];
	}

	void print(const char* reference) const
	{
		std::printf("growth per doubling (geometric mean): ours %.2f, %s %.2f\n",
			std::exp(log_growth[0]/n_growth), reference, std::exp(log_growth[1]/n_growth));
	}
};

} // namespace QorBench

#endif
