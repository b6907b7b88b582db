#ifndef QOR_GL_ANIMATION_ANIMATION_H
#define QOR_GL_ANIMATION_ANIMATION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "core/non_copyable.h"
#include "core/time_delta.h"
#include "core/variant.h"
#include "gl/animation/keyframe.h"
#include "gl/matrix.h"

namespace Qor {
namespace GL {

class AnimationEventObserver;
class Armature;

/**
A keyframe animation: keyframes on a time line, events, a looping flag and the
armature of its pose keyframes.  Curves of time are built from the keyframes
after every public keyframe add; iterators play it back.
*/
class Animation: private NonCopyable
{
public:
	/// Reads ".anim" files.
	class Loader;
	/// A quantity of the animation as a function of time.
	class Curve;
	template<unsigned N>
	class ValueCurve;

	enum CurveTarget: std::int32_t
	{
		POSITION = 0,
		EULER = 1,
		SCALE = 2,
		UNIFORM = 3
	};

	struct TimedKeyFrame
	{
		Time::TimeDelta time;
		const KeyFrame* keyframe;
		/// Shapes the segment that ends at the next regular keyframe.
		bool control;
	};

	struct Event
	{
		Time::TimeDelta time;
		std::string name;
		Variant value;
	};

	struct UniformInfo
	{
		std::string name;
		unsigned size;
	};

	/// A playback position; must not outlive its animation.
	class Iterator
	{
	private:
		const Animation* animation;
		Time::TimeDelta elapsed;
		std::size_t next_event = 0;
		bool end = false;

	public:
		explicit Iterator(const Animation&);

		/// Wraps a looping animation, clamps another at its end; saturates instead of overflowing.
		Iterator& operator+=(const Time::TimeDelta&);
		/// Reports the events not yet reported whose time has come, with a null placeable.
		void dispatch_events(AnimationEventObserver&);

		Matrix get_matrix() const;
		KeyFrame::AnimatedUniform get_uniform(unsigned index) const;
		/// Pose animation is not implemented: always throws.
		Matrix get_pose_matrix(unsigned link) const;
		bool is_end() const { return end; }
		const Time::TimeDelta& get_elapsed() const { return elapsed; }

	private:
		float get_curve_time() const;
	};

private:
	const Armature* armature = nullptr;
	std::vector<TimedKeyFrame> keyframes;
	std::vector<std::unique_ptr<KeyFrame>> owned_keyframes;
	std::vector<Event> events;
	bool looping = false;
	std::vector<UniformInfo> uniforms;
	std::vector<std::unique_ptr<Curve>> curves;
	unsigned n_transform_curves = 0;

public:
	Animation();
	~Animation();

	/// invalid_operation "Animation::set_armature" when keyframes exist and it differs.
	void set_armature(const Armature&);
	const Armature* get_armature() const { return armature; }

	void add_keyframe(const Time::TimeDelta&, const KeyFrame&);
	/// Slopes shape the segment from the previous keyframe: 1 is the straight line's rate, 0 flat.
	void add_keyframe(const Time::TimeDelta&, const KeyFrame&, float slope);
	void add_keyframe(const Time::TimeDelta&, const KeyFrame&, float start_slope, float end_slope);
	/// Takes ownership only when the add succeeded.
	void add_keyframe_owned(const Time::TimeDelta&, std::unique_ptr<KeyFrame>&&);
	/// At the last keyframe's time; curves are rebuilt by the next keyframe add.
	void add_control_keyframe(const KeyFrame&);
	void add_control_keyframe_owned(std::unique_ptr<KeyFrame>&&);
	void add_event(const Time::TimeDelta&, const std::string& name, const Variant& value = Variant());

	void set_looping(bool l) { looping = l; }
	bool is_looping() const { return looping; }
	/// The time of the last keyframe, control keyframes included.
	const Time::TimeDelta& get_duration() const;

	unsigned get_n_uniforms() const { return uniforms.size(); }
	const std::string& get_uniform_name(unsigned index) const;
	/// key_error with the name when no uniform has it.
	unsigned get_slot_for_uniform(const std::string& name) const;

	const std::vector<TimedKeyFrame>& get_keyframes() const { return keyframes; }
	const std::vector<Event>& get_events() const { return events; }
	unsigned get_n_curves() const { return curves.size(); }
	unsigned get_n_transform_curves() const { return n_transform_curves; }
	const Curve& get_curve(unsigned i) const { return *curves.at(i); }

	/// Rebuilds every curve from the keyframes.
	void create_curves();

private:
	void add_keyframe_(const Time::TimeDelta&, const KeyFrame&, bool control);
	void add_keyframe_(const Time::TimeDelta&, const KeyFrame&, float start_slope, float end_slope);
	std::unique_ptr<KeyFrame> make_control_keyframe(const KeyFrame& a, const KeyFrame& b, float f) const;

	template<typename Getter>
	void create_transform_curves(CurveTarget, unsigned mask, Getter);
	template<unsigned N, typename Source>
	void create_curve(CurveTarget, int component, const Source&);
};

} // namespace GL
} // namespace Qor

#endif
