// Bounding spheres from 100,000 points against a plain loop computing their bounding box, with the ratio.
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include "bench/ratio_reporter.h"
#include "gl/geometry/bounding_sphere.h"

namespace {

using Vec = Qor::LinAl::Vector<float, 3>;

const std::vector<Vec>& cloud()
{
	static std::vector<Vec> points = []{
		std::mt19937 rng(28);
		std::normal_distribution<float> dist(0.0f, 10.0f);
		std::vector<Vec> p;
		p.reserve(100000);
		for(unsigned i=0; i<100000; ++i)
			p.emplace_back(dist(rng)+5.0f, dist(rng)*0.5f, dist(rng)*2.0f-3.0f);
		return p;
	}();
	return points;
}

void from_points(benchmark::State& state)
{
	const std::vector<Vec>& points = cloud();
	for(auto _: state)
	{
		auto sphere = Qor::Geometry::BoundingSphere<float, 3>::from_points(points.begin(), points.end());
		benchmark::DoNotOptimize(sphere);
	}
}

// One pass of per-axis minimum and maximum over plain floats.
void bounding_box_loop(benchmark::State& state)
{
	const std::vector<Vec>& points = cloud();
	for(auto _: state)
	{
		float lo[3] = { points[0].x, points[0].y, points[0].z };
		float hi[3] = { lo[0], lo[1], lo[2] };
		for(const Vec& p: points)
		{
			const float c[3] = { p.x, p.y, p.z };
			for(unsigned k=0; k<3; ++k)
			{
				lo[k] = (c[k]<lo[k] ? c[k] : lo[k]);
				hi[k] = (c[k]>hi[k] ? c[k] : hi[k]);
			}
		}
		benchmark::DoNotOptimize(lo);
		benchmark::DoNotOptimize(hi);
	}
}

BENCHMARK(from_points);
BENCHMARK(bounding_box_loop);

} // namespace

int main(int argc, char** argv)
{
	return QorBench::run_with_ratios(argc, argv, {
		{ "from_points / bounding box (target <= 4)", "from_points", "bounding_box_loop" } });
}
