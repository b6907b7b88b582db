#ifndef QOR_GL_ANIMATION_SPLINE_H
#define QOR_GL_ANIMATION_SPLINE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Qor {
namespace GL {

/**
A piecewise cubic of time with N components.  Each segment's polynomials are
expanded in absolute time, so evaluating costs a scan over the knot times and
one cubic per component.  Storage is one array: the start knot, then for every
segment its N polynomials followed by its end knot.
*/
template<unsigned N>
class Spline
{
public:
	struct Knot
	{
		double time = 0;
		double values[N] = { };
	};

	/// Coefficients from the cubic term down to the constant.
	struct Polynomial
	{
		double coeffs[4] = { };

		double operator()(double t) const { return ((coeffs[0]*t+coeffs[1])*t+coeffs[2])*t+coeffs[3]; }
	};

	static constexpr unsigned MAX_SEGMENTS = 0xFFFF;

private:
	// Doubles per knot, and per segment (polynomials and end knot).
	static constexpr unsigned KNOT_SIZE = 1+N;
	static constexpr unsigned SEGMENT_SIZE = 4*N+KNOT_SIZE;

	std::uint16_t n_segments = 0;
	std::uint16_t capacity = 0;
	std::unique_ptr<double[]> data;

public:
	/// No start knot: evaluates to 0 and takes no segments.
	Spline() = default;
	explicit Spline(const Knot& start): Spline(start, 0) { }

	Spline(const Spline& other) { *this = other; }
	Spline(Spline&&) noexcept = default;

	Spline& operator=(const Spline& other)
	{
		if(this==&other)
			return *this;
		if(!other.data)
		{
			data.reset();
			n_segments = capacity = 0;
			return *this;
		}
		std::unique_ptr<double[]> copy(new double[storage_size(other.n_segments)]);
		std::copy(other.data.get(), other.data.get()+storage_size(other.n_segments), copy.get());
		data = std::move(copy);
		n_segments = capacity = other.n_segments;
		return *this;
	}

	Spline& operator=(Spline&&) noexcept = default;

	unsigned get_n_segments() const { return n_segments; }
	unsigned get_n_segments_capacity() const { return capacity; }
	bool has_start() const { return static_cast<bool>(data); }

	/// Knot 0 is the start, knot i the end of segment i-1.
	Knot get_knot(unsigned i) const
	{
		Knot k;
		const double* p = knot_data(i);
		k.time = p[0];
		std::copy(p+1, p+1+N, k.values);
		return k;
	}

	/// The polynomial of one component of a segment.
	Polynomial get_polynomial(unsigned segment, unsigned component) const
	{
		Polynomial p;
		const double* c = data.get()+KNOT_SIZE+segment*SEGMENT_SIZE+4*component;
		std::copy(c, c+4, p.coeffs);
		return p;
	}

	/// Appends a segment ending at end_time; std::logic_error "Spline::add_segment" without a
	/// start knot, std::length_error "Spline::add_segment" beyond MAX_SEGMENTS.
	void add_segment(const Polynomial* polys, double end_time)
	{
		if(!data)
			throw std::logic_error("Spline::add_segment");
		if(n_segments>=MAX_SEGMENTS)
			throw std::length_error("Spline::add_segment");
		if(n_segments>=capacity)
			reallocate(n_segments+1);

		double* seg = data.get()+KNOT_SIZE+n_segments*SEGMENT_SIZE;
		for(unsigned i=0; i<N; ++i)
			std::copy(polys[i].coeffs, polys[i].coeffs+4, seg+4*i);
		Knot end;
		end.time = end_time;
		for(unsigned i=0; i<N; ++i)
			end.values[i] = polys[i](end_time);
		++n_segments;
		store_knot(n_segments, end);
	}

	/// The values at t: the first segment whose end is not before t, or the last one.
	void evaluate(double t, double* out) const
	{
		if(!n_segments)
		{
			std::fill(out, out+N, 0.0);
			return;
		}
		const double* seg = data.get()+KNOT_SIZE;
		for(unsigned i=1; i<n_segments && t>seg[4*N]; ++i)
			seg += SEGMENT_SIZE;
		for(unsigned i=0; i<N; ++i)
		{
			const double* c = seg+4*i;
			out[i] = ((c[0]*t+c[1])*t+c[2])*t+c[3];
		}
	}

protected:
	/// A start knot and room for n segments, so that adding them allocates nothing more.
	Spline(const Knot& start, std::size_t n)
	{
		if(n>MAX_SEGMENTS)
			throw std::length_error("Spline::add_segment");
		reallocate(n);
		store_knot(0, start);
	}

private:
	static unsigned storage_size(unsigned segments) { return KNOT_SIZE+segments*SEGMENT_SIZE; }

	const double* knot_data(unsigned i) const
	{
		return i ? data.get()+KNOT_SIZE+(i-1)*SEGMENT_SIZE+4*N : data.get();
	}

	void store_knot(unsigned i, const Knot& k)
	{
		double* p = const_cast<double*>(knot_data(i));
		p[0] = k.time;
		std::copy(k.values, k.values+N, p+1);
	}

	void reallocate(unsigned segments)
	{
		std::unique_ptr<double[]> fresh(new double[storage_size(segments)]);
		if(data)
			std::copy(data.get(), data.get()+storage_size(n_segments), fresh.get());
		data = std::move(fresh);
		capacity = segments;
	}
};

/**
A spline through Bezier points: key, inner point, inner point, key, and so on
(3k+1 points for k segments).  Only the key times matter.  A segment whose two
keys share a time is the constant of its end key, so the curve jumps there.
*/
template<unsigned N>
class BezierSpline: public Spline<N>
{
public:
	using Knot = typename Spline<N>::Knot;
	using Polynomial = typename Spline<N>::Polynomial;

	/// std::invalid_argument "BezierSpline::BezierSpline" unless the point count is 3k+1.
	explicit BezierSpline(const std::vector<Knot>& points):
		Spline<N>(start_of(points), (points.size()-1)/3)
	{
		const unsigned n_segs = this->get_n_segments_capacity();
		for(unsigned s=0; s<n_segs; ++s)
			add_bezier_segment(&points[3*s]);
	}

private:
	static const Knot& start_of(const std::vector<Knot>& points)
	{
		if(points.empty() || (points.size()-1)%3)
			throw std::invalid_argument("BezierSpline::BezierSpline");
		return points.front();
	}

	void add_bezier_segment(const Knot* p)
	{
		const double t0 = p[0].time;
		const double d = p[3].time-t0;
		Polynomial polys[N];
		for(unsigned i=0; i<N; ++i)
		{
			const double y0 = p[0].values[i], y1 = p[1].values[i], y2 = p[2].values[i], y3 = p[3].values[i];
			double* c = polys[i].coeffs;
			if(!(d>0))
			{
				c[3] = y3;
				continue;
			}
			// Power form in s, then s = a + b*t with a = -t0/d, b = 1/d.
			const double k3 = -y0+3*y1-3*y2+y3;
			const double k2 = 3*y0-6*y1+3*y2;
			const double k1 = -3*y0+3*y1;
			const double k0 = y0;
			const double a = -t0/d, b = 1/d;
			c[0] = k3*b*b*b;
			c[1] = 3*k3*a*b*b+k2*b*b;
			c[2] = 3*k3*a*a*b+2*k2*a*b+k1*b;
			c[3] = ((k3*a+k2)*a+k1)*a+k0;
		}
		this->add_segment(polys, p[3].time);
	}
};

} // namespace GL
} // namespace Qor

#endif
