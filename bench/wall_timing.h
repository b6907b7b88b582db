#ifndef QOR_BENCH_WALL_TIMING_H
#define QOR_BENCH_WALL_TIMING_H

#include <algorithm>
#include <chrono>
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

} // namespace QorBench

#endif
