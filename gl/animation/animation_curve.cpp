/*
 * Turns spline values into matrix operations or uniform values. The matrix form of apply picks a
 * helper by width: three components go to apply_vector as a whole, while one goes to
 * apply_component, which fills in the others with neutral values.
 */
#include "gl/animation/animation_curve.h"
#include "gl/error.h"

namespace Qor {
namespace GL {

namespace {

void apply_vector(Animation::CurveTarget target, const Vector3& v, Matrix& m)
{
	if(target==Animation::POSITION)
		m.translate(v);
	else if(target==Animation::EULER)
	{
		// Z, Y, X is also the order in which create_transform_curves lists single-component
		// curves, so both kinds give the same rotation.
		m.rotate(v.z, Vector3(0.0f, 0.0f, 1.0f));
		m.rotate(v.y, Vector3(0.0f, 1.0f, 0.0f));
		m.rotate(v.x, Vector3(1.0f, 0.0f, 0.0f));
	}
	else
		m.scale(v);
}

void apply_component(Animation::CurveTarget target, int component, float value, Matrix& m)
{
	// Neutral is 1 for scale and 0 otherwise: a scale of 2 on component 1 becomes (1, 2, 1).
	Vector3 v = (target==Animation::SCALE ? Vector3(1.0f, 1.0f, 1.0f) : Vector3(0.0f, 0.0f, 0.0f));
	if(target==Animation::EULER)
	{
		v[component] = 1.0f;
		m.rotate(value, v);
		return;
	}
	v[component] = value;
	apply_vector(target, v, m);
}

} // namespace

template<unsigned N>
void Animation::ValueCurve<N>::apply(float t, Matrix& m) const
{
	if constexpr(N==1 || N==3)
	{
		if(target!=UNIFORM && (N==3 || (component>=0 && component<3)))
		{
			double raw[N];
			spline.evaluate(t, raw);
			if constexpr(N==1)
				apply_component(target, component, static_cast<float>(raw[0]), m);
			else
				apply_vector(target, Vector3(static_cast<float>(raw[0]), static_cast<float>(raw[1]),
					static_cast<float>(raw[2])), m);
			return;
		}
	}
	(void)t;
	(void)m;
	throw invalid_operation("ValueCurve::apply");
}

template<unsigned N>
void Animation::ValueCurve<N>::apply(float t, KeyFrame::AnimatedUniform& u) const
{
	double raw[N];
	spline.evaluate(t, raw);
	u.size = N;
	for(unsigned i=0; i<N; ++i)
		u.values[i] = static_cast<float>(raw[i]);
}

// create_curve builds these four widths in another source file, which needs the definitions
// instantiated here.
template class Animation::ValueCurve<1>;
template class Animation::ValueCurve<2>;
template class Animation::ValueCurve<3>;
template class Animation::ValueCurve<4>;

} // namespace GL
} // namespace Qor
