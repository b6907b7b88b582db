/*
 * Keeps keyframes in time order and plays them back through the curves built from them. The public
 * adds end in the add_keyframe_ that takes a control flag, which checks its input before it
 * changes the lists; regular adds then call create_curves, while control keyframes wait for the
 * next rebuild. An Iterator holds only a position and reads the animation's curves, so it is
 * advanced with += before events are dispatched or values read. Keyframes are listed by raw
 * pointer, and owned_keyframes keeps alive those that were handed over or generated here.
 */
#include "gl/animation/animation.h"
#include <stdexcept>
#include "core/exceptions.h"
#include "gl/animation/animation_curve.h"
#include "gl/animation/animation_event_observer.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/error.h"

namespace Qor {
namespace GL {

Animation::Animation() = default;

Animation::~Animation() = default;

void Animation::set_armature(const Armature& a)
{
	if(!keyframes.empty() && &a!=armature)
		throw invalid_operation("Animation::set_armature");
	armature = &a;
}

// Only the address of k is stored, so the caller must keep the keyframe alive as long as the
// animation uses it.
void Animation::add_keyframe(const Time::TimeDelta& t, const KeyFrame& k)
{
	add_keyframe_(t, k, false);
	create_curves();
}

void Animation::add_keyframe(const Time::TimeDelta& t, const KeyFrame& k, float slope)
{
	add_keyframe(t, k, slope, slope);
}

void Animation::add_keyframe(const Time::TimeDelta& t, const KeyFrame& k, float start_slope, float end_slope)
{
	add_keyframe_(t, k, start_slope, end_slope);
	create_curves();
}

void Animation::add_keyframe_owned(const Time::TimeDelta& t, std::unique_ptr<KeyFrame>&& k)
{
	// Room is made first, so that the push_back below cannot fail once the list already points at
	// the keyframe.
	owned_keyframes.reserve(owned_keyframes.size()+1);
	add_keyframe_(t, *k, false);
	// Ownership is taken before the rebuild: if create_curves throws, the listed pointer still
	// refers to a living keyframe.
	owned_keyframes.push_back(std::move(k));
	create_curves();
}

void Animation::add_control_keyframe(const KeyFrame& k)
{
	if(keyframes.empty())
		throw invalid_operation("Animation::add_control_keyframe");
	// A copy: the add may move the list.
	const Time::TimeDelta t = keyframes.back().time;
	add_keyframe_(t, k, true);
}

void Animation::add_control_keyframe_owned(std::unique_ptr<KeyFrame>&& k)
{
	if(keyframes.empty())
		throw invalid_operation("Animation::add_control_keyframe_owned");
	owned_keyframes.reserve(owned_keyframes.size()+1);
	const Time::TimeDelta t = keyframes.back().time;
	add_keyframe_(t, *k, true);
	owned_keyframes.push_back(std::move(k));
}

// Events are not sorted. dispatch_events stops at the first one that is not due, so they must be
// added in time order; an event at 2 s added after one at 5 s is held back until 5 s.
void Animation::add_event(const Time::TimeDelta& t, const std::string& name, const Variant& value)
{
	events.push_back(Event{ t, name, value });
}

const Time::TimeDelta& Animation::get_duration() const
{
	static const Time::TimeDelta zero;
	return keyframes.empty() ? zero : keyframes.back().time;
}

const std::string& Animation::get_uniform_name(unsigned index) const
{
	if(index>=uniforms.size())
		throw std::out_of_range("Animation::get_uniform_name");
	return uniforms[index].name;
}

// The index is also the one that Iterator::get_uniform takes. It stays valid as keyframes are
// added, because new uniforms are only appended.
unsigned Animation::get_slot_for_uniform(const std::string& name) const
{
	for(unsigned i=0; i<uniforms.size(); ++i)
		if(uniforms[i].name==name)
			return i;
	throw key_error(name);
}

void Animation::add_keyframe_(const Time::TimeDelta& t, const KeyFrame& k, bool control)
{
	const Pose* pose = k.get_pose();
	// Refused are a control keyframe with nothing before it, a time earlier than the last one (an
	// equal time is fine), a first keyframe not at zero, and a pose for another armature. The loop
	// below adds uniforms whose size differs from their first use.
	bool refused = (control && keyframes.empty())
		|| (!keyframes.empty() && t<keyframes.back().time)
		|| (keyframes.empty() && !control && t!=Time::TimeDelta())
		|| (pose && armature && pose->get_armature()!=armature);
	for(const UniformInfo& u: uniforms)
	{
		auto i = k.get_uniforms().find(u.name);
		if(i!=k.get_uniforms().end() && i->second.size!=u.size)
			refused = true;
	}
	if(refused)
		throw std::invalid_argument("Animation::add_keyframe");

	// Both lists get their room up front, the second for the case that every uniform is new, so
	// neither reallocates once the keyframe is in.
	keyframes.reserve(keyframes.size()+1);
	uniforms.reserve(uniforms.size()+k.get_uniforms().size());
	if(pose && !armature)
		armature = pose->get_armature();
	keyframes.push_back(TimedKeyFrame{ t, &k, control });
	for(const auto& u: k.get_uniforms())
	{
		bool known = false;
		for(const UniformInfo& i: uniforms)
			known = known || i.name==u.first;
		if(!known)
			uniforms.push_back(UniformInfo{ u.first, u.second.size });
	}
}

void Animation::add_keyframe_(const Time::TimeDelta& t, const KeyFrame& b, float start_slope, float end_slope)
{
	// The first keyframe ends no segment, so its slopes have nothing to shape and are ignored.
	if(keyframes.empty())
		return add_keyframe_(t, b, false);
	// A waiting control keyframe already shapes this segment, and two more would exceed the two
	// that create_curve accepts.
	if(keyframes.back().control)
		throw invalid_operation("Animation::add_keyframe");

	// This refers to the keyframe itself and not to its list entry, so it stays valid while the
	// adds below grow the list.
	const KeyFrame& a = *keyframes.back().keyframe;
	// The inner points of a cubic Bezier segment lie a third of the end slopes away from its ends.
	// From 0 to 9 with slopes 1 and 0, the factors 1/3 and 1 put the controls at 3 and 9: a start
	// at the straight line's rate and a flat end.
	for(float f: { start_slope/3, 1-end_slope/3 })
	{
		std::unique_ptr<KeyFrame> c = make_control_keyframe(a, b, f);
		owned_keyframes.reserve(owned_keyframes.size()+1);
		add_keyframe_(t, *c, true);
		owned_keyframes.push_back(std::move(c));
	}
	add_keyframe_(t, b, false);
}

std::unique_ptr<KeyFrame> Animation::make_control_keyframe(const KeyFrame& a, const KeyFrame& b, float f) const
{
	auto mix = [f](const Vector3& u, const Vector3& v) {
		Vector3 r;
		for(unsigned i=0; i<3; ++i)
			r[i] = u[i]*(1-f)+v[i]*f;
		return r;
	};

	const Transform& ta = a.get_transform();
	const Transform& tb = b.get_transform();
	Transform tc;
	tc.set_position(mix(ta.get_position(), tb.get_position()));
	tc.set_euler(mix(ta.get_euler(), tb.get_euler()));
	tc.set_scale(mix(ta.get_scale(), tb.get_scale()));

	auto c = std::make_unique<KeyFrame>();
	c->set_transform(tc);
	for(const auto& u: b.get_uniforms())
	{
		// A uniform that the previous keyframe lacks has no start value to blend from, so the
		// control keyframe leaves it out.
		auto i = a.get_uniforms().find(u.first);
		if(i==a.get_uniforms().end())
			continue;
		KeyFrame::AnimatedUniform value(u.second.size, 0, 0, 0, 0);
		for(unsigned j=0; j<u.second.size && j<4; ++j)
			value.values[j] = i->second.values[j]*(1-f)+u.second.values[j]*f;
		c->set_uniform(u.first, value);
	}
	return c;
}


Animation::Iterator::Iterator(const Animation& a):
	animation(&a)
{ }

// With a looping duration of 2 s, a step of 5 s from 1.5 s gives 6.5 s and wraps to 0.5 s; without
// looping the position stops at 2 s and end is set.
Animation::Iterator& Animation::Iterator::operator+=(const Time::TimeDelta& step)
{
	const std::int64_t d = animation->get_duration().raw();
	// An animation of zero length has nowhere to move, and the remainder below would divide by
	// zero.
	if(!d)
		return *this;

	std::int64_t t;
	if(__builtin_add_overflow(elapsed.raw(), step.raw(), &t))
		t = (step.raw()<0 ? INT64_MIN : INT64_MAX);

	// A remainder, not one subtraction per lap: a huge step must not take forever.
	if(animation->looping && t>=d)
		t %= d;
	else if(!animation->looping && t>=d)
	{
		t = d;
		end = true;
	}
	elapsed = Time::TimeDelta(t);
	return *this;
}

void Animation::Iterator::dispatch_events(AnimationEventObserver& observer)
{
	const std::vector<Event>& events = animation->events;
	while(next_event<events.size() && events[next_event].time<=elapsed)
	{
		// The index moves on before the call, so an observer that throws does not get the same
		// event again.
		const Event& e = events[next_event++];
		observer.animation_event(nullptr, e.name, e.value);
	}
}

float Animation::Iterator::get_curve_time() const
{
	// Microseconds to seconds, divided as double because a float cannot hold every count above
	// about 16.7 s. create_curve converts knot times the same way, so a keyframe's time matches
	// its knot exactly.
	return static_cast<float>(static_cast<double>(elapsed.raw())/1000000.0);
}

Matrix Animation::Iterator::get_matrix() const
{
	Matrix m;
	const float t = get_curve_time();
	// The transform curves come first in the list, as position, rotation and scale. Each
	// post-multiplies, so the scale acts first on a vertex and the translation last.
	for(unsigned i=0; i<animation->n_transform_curves; ++i)
		animation->curves[i]->apply(t, m);
	return m;
}

KeyFrame::AnimatedUniform Animation::Iterator::get_uniform(unsigned index) const
{
	if(index>=animation->uniforms.size())
		throw std::out_of_range("Animation::Iterator::get_uniform");
	KeyFrame::AnimatedUniform u(animation->uniforms[index].size, 0, 0, 0, 0);
	// A uniform that only a control keyframe brought has no curve until the next rebuild.
	const std::size_t slot = animation->n_transform_curves+index;
	if(slot<animation->curves.size())
		animation->curves[slot]->apply(get_curve_time(), u);
	return u;
}

Matrix Animation::Iterator::get_pose_matrix(unsigned link) const
{
	if(!animation->armature)
		throw invalid_operation("Animation::Iterator::get_pose_matrix");
	if(link>animation->armature->get_max_link_index())
		throw std::out_of_range("Animation::Iterator::get_pose_matrix");
	throw std::logic_error("pose animations are currently unimplemented");
}

} // namespace GL
} // namespace Qor
