// Sampling a 100-key animation (whole position, Euler split into z and x, scale, a float and a vec4
// uniform) through its iterator, against a plain loop over the same polynomial coefficients: a
// segment scan, Horner's rule and the same matrix products written out.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>
#include "bench/ratio_reporter.h"
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_curve.h"
#include "gl/animation/animation_loader.h"

namespace {

using namespace Qor::GL;
using Qor::Time::TimeDelta;

// Both benchmarks run this many samples per timed iteration, so their times divide directly. With
// 4096 prepared times, each time is reused about 244 times.
const unsigned SAMPLES = 1000000;

// The fixed seed gives the same text on every run, so figures from different runs describe the
// same animation.
std::string animation_text()
{
	std::mt19937 rng(7);
	std::uniform_int_distribution<int> value(-80, 80);
	// Whole numbers from -80 to 80 divided by 8 give -10 to 10 in steps of 0.125, which six
	// printed decimals and a float both hold exactly.
	auto v = [&]{ return std::to_string(value(rng)/8.0); };
	std::string text;
	for(unsigned i=0; i<100; ++i)
	{
		// The scale cycles through 1 to 5 and so never becomes zero.
		text += "keyframe { position "+v()+" "+v()+" "+v()+"; transform { euler_x "+v()+"; euler_z "+v()+"; };"
			" scaling "+std::to_string(1+i%5)+"; uniforms { uniform \"a\" "+v()+"; uniform \"b\" "+v()+" "+v()+" "+v()+" "+v()+"; }; };\n"
			"interval 0.1;\n";
	}
	return text;
}

/// One curve's spline flattened: end times, then per segment and component four coefficients.
struct Flat
{
	unsigned width = 0;
	std::vector<double> ends;
	// Segment s, component c starts at (s*width+c)*4. With width 3, component 1 of segment 2
	// starts at 28.
	std::vector<double> coeffs;

	template<unsigned N>
	explicit Flat(const Spline<N>& s): width(N)
	{
		for(unsigned i=0; i<s.get_n_segments(); ++i)
		{
			// Knot i+1 closes segment i, which is what the scan in evaluate compares against.
			ends.push_back(s.get_knot(i+1).time);
			for(unsigned c=0; c<N; ++c)
				for(double k: s.get_polynomial(i, c).coeffs)
					coeffs.push_back(k);
		}
	}

	// Writes width floats to out. The polynomials take the time as it is, not relative to the
	// start of the segment. At least one segment must exist, or last would wrap around.
	void evaluate(double t, float* out) const
	{
		unsigned seg = 0;
		const unsigned last = ends.size()-1;
		// A time equal to an end stays in the earlier segment, and a time past the final end uses
		// the last segment.
		while(seg<last && t>ends[seg])
			++seg;
		const double* k = &coeffs[seg*width*4];
		for(unsigned c=0; c<width; ++c, k+=4)
			out[c] = static_cast<float>(((k[0]*t+k[1])*t+k[2])*t+k[3]);
	}
};

struct Fixture
{
	Animation anim;
	std::vector<Flat> curves;
	std::vector<TimeDelta> times;

	Fixture()
	{
		const std::string text = animation_text();
		Qor::IO::Memory mem(text.data(), text.size());
		Qor::DataFile::Parser parser(mem, "bench.anim");
		Animation::Loader ldr(anim);
		ldr.load(parser);

		// The curves keep the animation's order, because sample_reference picks them by index. A
		// curve of another width would be left out here and then caught by the count check below.
		for(unsigned i=0; i<anim.get_n_curves(); ++i)
		{
			const Animation::Curve& c = anim.get_curve(i);
			if(auto v1 = dynamic_cast<const Animation::ValueCurve<1>*>(&c))
				curves.emplace_back(v1->get_spline());
			else if(auto v3 = dynamic_cast<const Animation::ValueCurve<3>*>(&c))
				curves.emplace_back(v3->get_spline());
			else if(auto v4 = dynamic_cast<const Animation::ValueCurve<4>*>(&c))
				curves.emplace_back(v4->get_spline());
		}
		// Position, Euler z, Euler x, scale, then the two uniforms.
		if(curves.size()!=6 || anim.get_n_transform_curves()!=4)
			std::abort();

		// The times are drawn beforehand so that random number generation stays out of the
		// measured loops. Both ends of the duration can occur.
		std::mt19937 rng(11);
		std::uniform_int_distribution<std::int64_t> us(0, anim.get_duration().raw());
		for(unsigned i=0; i<4096; ++i)
			times.emplace_back(us(rng));
	}
};

// Built on the first call and shared by both benchmarks. They call it ahead of their timed loops,
// so loading is not measured.
const Fixture& fixture()
{
	static Fixture f;
	return f;
}

// Column-major 4x4 product, written out.
void multiply(const float* a, const float* b, float* out)
{
	// The output must not overlap either input, since elements are written while the inputs are
	// still being read.
	for(unsigned c=0; c<4; ++c)
		for(unsigned r=0; r<4; ++r)
			out[c*4+r] = a[r]*b[c*4]+a[4+r]*b[c*4+1]+a[8+r]*b[c*4+2]+a[12+r]*b[c*4+3];
}

// The rotation about coordinate axis i, j being the next two axes in turn.
void axis_rotation(float angle, unsigned i, float* out)
{
	// For i=2 this gives j=0 and k=1, so the sine goes to element 1 and its negative to element 4:
	// a rotation about z in column-major order.
	const unsigned j = (i+1)%3, k = (i+2)%3;
	const float c = std::cos(angle), s = std::sin(angle);
	for(unsigned e=0; e<16; ++e)
		out[e] = (e%5==0 ? 1.0f : 0.0f);
	out[j*4+j] = c;
	out[j*4+k] = s;
	out[k*4+j] = -s;
	out[k*4+k] = c;
}

void sample_iterator(benchmark::State& state)
{
	const Fixture& f = fixture();
	for(auto _: state)
		for(unsigned i=0; i<SAMPLES; ++i)
		{
			// A new iterator for each sample makes the advance start from time zero, so the cost
			// of reaching a random time is included.
			Animation::Iterator it(f.anim);
			it += f.times[i%f.times.size()];
			Matrix m = it.get_matrix();
			KeyFrame::AnimatedUniform a = it.get_uniform(0);
			KeyFrame::AnimatedUniform b = it.get_uniform(1);
			benchmark::DoNotOptimize(m);
			benchmark::DoNotOptimize(a);
			benchmark::DoNotOptimize(b);
		}
}

void sample_reference(benchmark::State& state)
{
	const Fixture& f = fixture();
	for(auto _: state)
		for(unsigned i=0; i<SAMPLES; ++i)
		{
			// Raw microseconds become seconds and are rounded to float before the polynomials
			// compute in double.
			const double t = static_cast<float>(static_cast<double>(f.times[i%f.times.size()].raw())/1000000.0);
			float pos[3], ez, ex, scale[3], a[4] = { }, b[4] = { };
			f.curves[0].evaluate(t, pos);
			f.curves[1].evaluate(t, &ez);
			f.curves[2].evaluate(t, &ex);
			f.curves[3].evaluate(t, scale);
			f.curves[4].evaluate(t, a);
			f.curves[5].evaluate(t, b);

			float m[16] = { 1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  pos[0], pos[1], pos[2], 1 };
			float r[16], tmp[16];
			// The product is translation, z rotation, x rotation, scale, so a vertex would be
			// scaled first. m and tmp take turns as output because multiply cannot work in place.
			axis_rotation(ez, 2, r);
			multiply(m, r, tmp);
			axis_rotation(ex, 0, r);
			multiply(tmp, r, m);
			const float s[16] = { scale[0], 0, 0, 0,  0, scale[1], 0, 0,  0, 0, scale[2], 0,  0, 0, 0, 1 };
			multiply(m, s, tmp);
			benchmark::DoNotOptimize(tmp);
			benchmark::DoNotOptimize(a);
			benchmark::DoNotOptimize(b);
		}
}

} // namespace

BENCHMARK(sample_iterator)->Unit(benchmark::kMillisecond);
BENCHMARK(sample_reference)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	// The last two strings must match the names of the functions registered above.
	return QorBench::run_with_ratios(argc, argv, {
		{ "animation sampling / plain polynomials", "sample_iterator", "sample_reference" },
	});
}
