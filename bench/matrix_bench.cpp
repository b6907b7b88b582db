// 4x4 float matrix product and inverse against plain scalar loops, with their ratios.
#include <cmath>
#include <random>
#include <utility>
#include <benchmark/benchmark.h>
#include "bench/ratio_reporter.h"
#include "gl/matrix.h"

namespace {

using Mat4 = Qor::LinAl::Matrix<float, 4, 4>;

// Each operation is timed twice over the same pool of 64 random matrices, once through the library
// and once through a scalar reference working on the raw column-major floats. The benchmarks step
// through the pool by index and keep their results alive, and main pairs them by name into ratios.
const unsigned POOL = 64;

struct Pool
{
	Mat4 m[POOL];

	Pool()
	{
		// The fixed seed gives both sides, and every run, the same matrices.
		std::mt19937 rng(3);
		std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
		for(Mat4& x: m)
			for(unsigned i=0; i<16; ++i)
				x.data()[i] = dist(rng);
	}
};

const Pool& pool()
{
	static Pool p;
	return p;
}

// The textbook triple loop over column-major storage.
void reference_multiply(const float* a, const float* b, float* out)
{
	// Row r of column c lies at c*4+r, so row 1 of column 2 is element 9.
	for(unsigned r=0; r<4; ++r)
		for(unsigned c=0; c<4; ++c)
		{
			float sum = 0;
			for(unsigned k=0; k<4; ++k)
				sum += a[k*4+r]*b[c*4+k];
			out[c*4+r] = sum;
		}
}

// Gauss-Jordan with partial pivoting on a row-major [A | I], whole rows at a time.
bool reference_invert(const float* m, float* out)
{
	float aug[4][8];
	for(unsigned r=0; r<4; ++r)
		for(unsigned c=0; c<4; ++c)
		{
			// Turns column-major input into rows, so that the row operations below run over
			// adjacent floats.
			aug[r][c] = m[c*4+r];
			aug[r][c+4] = (r==c ? 1.0f : 0.0f);
		}
	for(unsigned c=0; c<4; ++c)
	{
		unsigned p = c;
		for(unsigned r=c+1; r<4; ++r)
			if(std::fabs(aug[r][c])>std::fabs(aug[p][c]))
				p = r;
		// The largest candidate is zero, so the matrix is singular; out has not been touched yet.
		if(aug[p][c]==0)
			return false;
		for(unsigned j=0; j<8; ++j)
			std::swap(aug[p][j], aug[c][j]);
		// A copy, since the loop overwrites aug[c][c] when j reaches c and later elements would be
		// divided by 1.
		const float pivot = aug[c][c];
		for(unsigned j=0; j<8; ++j)
			aug[c][j] /= pivot;
		// Clears the column above the pivot as well as below, so no back substitution is needed.
		for(unsigned r=0; r<4; ++r)
			if(r!=c)
			{
				// Copied because the loop turns aug[r][c] itself to zero partway through the row.
				const float f = aug[r][c];
				for(unsigned j=0; j<8; ++j)
					aug[r][j] -= f*aug[c][j];
			}
	}
	for(unsigned r=0; r<4; ++r)
		for(unsigned c=0; c<4; ++c)
			out[c*4+r] = aug[r][c+4];
	return true;
}

void multiply_qor(benchmark::State& state)
{
	const Pool& p = pool();
	unsigned i = 0;
	for(auto _: state)
	{
		Mat4 r = p.m[i%POOL]*p.m[(i+1)%POOL];
		benchmark::DoNotOptimize(r);
		++i;
	}
}

void multiply_reference(benchmark::State& state)
{
	const Pool& p = pool();
	unsigned i = 0;
	for(auto _: state)
	{
		Mat4 r;
		reference_multiply(p.m[i%POOL].data(), p.m[(i+1)%POOL].data(), r.data());
		benchmark::DoNotOptimize(r);
		++i;
	}
}

void invert_qor(benchmark::State& state)
{
	const Pool& p = pool();
	unsigned i = 0;
	for(auto _: state)
	{
		Mat4 r = Qor::LinAl::invert(p.m[i%POOL]);
		benchmark::DoNotOptimize(r);
		++i;
	}
}

void invert_reference(benchmark::State& state)
{
	const Pool& p = pool();
	unsigned i = 0;
	for(auto _: state)
	{
		Mat4 r;
		bool ok = reference_invert(p.m[i%POOL].data(), r.data());
		benchmark::DoNotOptimize(ok);
		benchmark::DoNotOptimize(r);
		++i;
	}
}

BENCHMARK(multiply_qor);
BENCHMARK(multiply_reference);
BENCHMARK(invert_qor);
BENCHMARK(invert_reference);

} // namespace

int main(int argc, char** argv)
{
	return QorBench::run_with_ratios(argc, argv, {
		{ "multiply / reference", "multiply_qor", "multiply_reference" },
		{ "invert / reference", "invert_qor", "invert_reference" } });
}
