#include <algorithm>
#include <stdexcept>
#include "gl/animation/animation.h"
#include "gl/animation/animation_curve.h"

namespace Qor {
namespace GL {

namespace {

using Vector3Getter = const Vector3& (Transform::*)() const;

/// The whole transform vector of every keyframe.
struct ExtractVector
{
	Vector3Getter getter;

	bool operator()(const KeyFrame& k, double* out) const
	{
		const Vector3& v = (k.get_transform().*getter)();
		for(unsigned i=0; i<3; ++i)
			out[i] = v[i];
		return true;
	}
};

/// One component of a transform vector, from the keyframes whose mask has its bit.
struct ExtractComponent
{
	Vector3Getter getter;
	unsigned component;
	unsigned bit;

	bool operator()(const KeyFrame& k, double* out) const
	{
		if(!(k.get_transform().get_mask()&bit))
			return false;
		out[0] = (k.get_transform().*getter)()[component];
		return true;
	}
};

/// A uniform, from the keyframes that have it.
struct ExtractUniform
{
	const std::string& name;
	unsigned size;

	bool operator()(const KeyFrame& k, double* out) const
	{
		auto i = k.get_uniforms().find(name);
		if(i==k.get_uniforms().end())
			return false;
		for(unsigned j=0; j<size; ++j)
			out[j] = i->second.values[j];
		return true;
	}
};

} // namespace

void Animation::create_curves()
{
	curves.clear();
	n_transform_curves = 0;
	curves.reserve(6+uniforms.size());

	create_transform_curves(POSITION, Transform::POSITION, &Transform::get_position);
	create_transform_curves(EULER, Transform::EULER, &Transform::get_euler);
	create_transform_curves(SCALE, Transform::SCALE, &Transform::get_scale);
	n_transform_curves = curves.size();

	for(const UniformInfo& u: uniforms)
	{
		// set_uniform accepts any size; the curve reads at most four components.
		ExtractUniform source{ u.name, std::min(u.size, 4u) };
		switch(u.size)
		{
		case 1: create_curve<1>(UNIFORM, -1, source); break;
		case 2: create_curve<2>(UNIFORM, -1, source); break;
		case 3: create_curve<3>(UNIFORM, -1, source); break;
		default: create_curve<4>(UNIFORM, -1, source); break;
		}
	}
}

template<typename Getter>
void Animation::create_transform_curves(CurveTarget target, unsigned mask, Getter getter)
{
	// A vector that no keyframe gives gets no curve and leaves the matrix alone.
	if(keyframes.empty())
		return;

	unsigned any = 0;
	unsigned all = mask;
	for(const TimedKeyFrame& k: keyframes)
	{
		unsigned m = k.keyframe->get_transform().get_mask();
		any |= m;
		all &= m;
	}

	if(all==mask)
		create_curve<3>(target, -1, ExtractVector{ getter });
	else if(any&mask)
	{
		const unsigned first_bit = mask&~(mask<<1);
		for(int c=2; c>=0; --c)
		{
			unsigned bit = first_bit<<c;
			if(any&bit)
				create_curve<1>(target, c, ExtractComponent{ getter, static_cast<unsigned>(c), bit });
		}
	}
}

template<unsigned N, typename Source>
void Animation::create_curve(CurveTarget target, int component, const Source& source)
{
	using Knot = typename Spline<N>::Knot;
	std::vector<Knot> points;
	points.reserve(3*keyframes.size()+1);
	unsigned pending = 0;

	for(const TimedKeyFrame& k: keyframes)
	{
		if(k.control && points.empty())
			continue;
		Knot p;
		if(!source(*k.keyframe, p.values))
			continue;
		p.time = static_cast<float>(static_cast<double>(k.time.raw())/1000000.0);
		for(unsigned i=0; i<N; ++i)
			p.values[i] = static_cast<float>(p.values[i]);

		if(k.control)
		{
			if(++pending>2)
				throw std::logic_error("too many control keyframes");
			points.push_back(p);
			continue;
		}

		if(points.empty())
			points.push_back(p);
		else if(pending==0)
		{
			const Knot a = points.back();
			Knot c1 = a, c2 = p;
			for(unsigned i=0; i<N; ++i)
			{
				c1.values[i] = (2*a.values[i]+p.values[i])/3;
				c2.values[i] = (a.values[i]+2*p.values[i])/3;
			}
			points.push_back(c1);
			points.push_back(c2);
			points.push_back(p);
		}
		else if(pending==1)
		{
			Knot& c = points.back();
			const Knot& a = points[points.size()-2];
			Knot c2 = p;
			for(unsigned i=0; i<N; ++i)
			{
				c2.values[i] = (2*c.values[i]+p.values[i])/3;
				c.values[i] = (a.values[i]+2*c.values[i])/3;
			}
			points.push_back(c2);
			points.push_back(p);
		}
		else
			points.push_back(p);
		pending = 0;
	}

	points.resize(points.size()-pending);
	if(points.size()==1)
	{
		Knot last = points.front();
		last.time += 1;
		points.push_back(points.front());
		points.push_back(last);
		points.push_back(last);
	}

	// A transform component that only control keyframes give has no curve and leaves the matrix
	// alone; a uniform keeps its slot with a curve that reads 0.
	if(points.empty() && target!=UNIFORM)
		return;
	if(points.empty())
		curves.push_back(std::make_unique<ValueCurve<N>>(target, component, Spline<N>()));
	else
		curves.push_back(std::make_unique<ValueCurve<N>>(target, component, BezierSpline<N>(points)));
}

} // namespace GL
} // namespace Qor
