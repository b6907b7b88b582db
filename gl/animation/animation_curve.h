#ifndef QOR_GL_ANIMATION_ANIMATION_CURVE_H
#define QOR_GL_ANIMATION_ANIMATION_CURVE_H

#include "gl/animation/animation.h"
#include "gl/animation/spline.h"

namespace Qor {
namespace GL {

/// Drives one transform vector, one of its components (0 to 2) or a uniform (component -1 for a whole vector).
class Animation::Curve
{
protected:
	CurveTarget target;
	int component;

	Curve(CurveTarget t, int c): target(t), component(c) { }

public:
	virtual ~Curve() = default;

	CurveTarget get_target() const { return target; }
	int get_component() const { return component; }

	/// Post-multiplies m by the curve's transform at time t (seconds).
	virtual void apply(float t, Matrix& m) const = 0;
	/// Sets the uniform's size and its first components to the value at time t.
	virtual void apply(float t, KeyFrame::AnimatedUniform& u) const = 0;
};

/// A curve of N components on one spline.
template<unsigned N>
class Animation::ValueCurve: public Curve
{
private:
	Spline<N> spline;

public:
	ValueCurve(CurveTarget t, int c, const Spline<N>& s): Curve(t, c), spline(s) { }
	ValueCurve(CurveTarget t, int c, Spline<N>&& s): Curve(t, c), spline(std::move(s)) { }

	/// invalid_operation "ValueCurve::apply" for uniform curves and widths 2 and 4.
	void apply(float t, Matrix& m) const override;
	void apply(float t, KeyFrame::AnimatedUniform& u) const override;

	const Spline<N>& get_spline() const { return spline; }
};

} // namespace GL
} // namespace Qor

#endif
