/*
 * Builds an animation from data-file statements, read as a running script. interval moves
 * current_time, and the keyframe and event statements place their items at that time. Keyframes go
 * through place_keyframe straight to the private add_keyframe_, which leaves the curves alone;
 * finish builds them once at the end. slopes_state tracks whether the next segment is shaped by
 * slopes, which exclude control keyframes in the same segment.
 */
#include "gl/animation/animation_loader.h"
#include <cmath>
#include <stdexcept>
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "gl/animation/armature.h"
#include "gl/linal/vector.h"

namespace Qor {
namespace GL {

namespace {

const char slopes_and_controls[] = "can't use both slopes and control keyframes in same segment";

} // namespace

Animation::Loader::Loader(Animation& a):
	CollectionObjectLoader<Animation>(a, nullptr)
{
	init_keywords();
}

Animation::Loader::Loader(Animation& a, DataFile::Collection& c):
	CollectionObjectLoader<Animation>(a, c)
{
	init_keywords();
}

void Animation::Loader::init_keywords()
{
	add("armature", &Loader::armature);
	// Keywords added more than once differ in their arguments: a keyframe is either named, to be
	// found in the collection, or written inline.
	add("control_keyframe", &Loader::control_keyframe);
	add("control_keyframe", &Loader::control_keyframe_inline);
	add("event", &Loader::event);
	add("event", &Loader::event_int);
	add("event", &Loader::event_float);
	add("event", &Loader::event_vec2);
	add("event", &Loader::event_vec3);
	add("event", &Loader::event_vec4);
	add("interval", &Loader::interval);
	add("keyframe", &Loader::keyframe);
	add("keyframe", &Loader::keyframe_inline);
	add("looping", &Loader::looping);
	add("slopes", &Loader::slopes);
}

void Animation::Loader::finish()
{
	try
	{
		obj.create_curves();
	}
	catch(const std::exception& e)
	{
		// The curves are built after the last statement; blame the last keyframe placed.
		throw DataFile::data_error(get_source_name(), last_keyframe_line, e);
	}
}

void Animation::Loader::armature(const std::string& name)
{
	obj.armature = &get_collection().get<Armature>(name);
}

void Animation::Loader::control_keyframe(const std::string& name)
{
	check_control_after_slopes();
	place_keyframe(get_named_keyframe(name), true);
}

void Animation::Loader::control_keyframe_inline()
{
	check_control_after_slopes();
	load_inline_keyframe(true);
}

// The event takes the time reached so far, so an interval must come before it. Intervals that are
// not negative keep the events in the time order that dispatch_events relies on.
void Animation::Loader::event(const std::string& name)
{
	obj.add_event(current_time, name);
}

void Animation::Loader::event_int(const std::string& name, int value)
{
	obj.add_event(current_time, name, value);
}

void Animation::Loader::event_float(const std::string& name, float value)
{
	obj.add_event(current_time, name, value);
}

void Animation::Loader::event_vec2(const std::string& name, float x, float y)
{
	obj.add_event(current_time, name, LinAl::Vector<float, 2>(x, y));
}

void Animation::Loader::event_vec3(const std::string& name, float x, float y, float z)
{
	obj.add_event(current_time, name, LinAl::Vector<float, 3>(x, y, z));
}

void Animation::Loader::event_vec4(const std::string& name, float x, float y, float z, float w)
{
	obj.add_event(current_time, name, LinAl::Vector<float, 4>(x, y, z, w));
}

void Animation::Loader::interval(float seconds)
{
	// 0.5 becomes 500000. The bounds are 2^63 on both sides: the positive one no longer fits a
	// signed 64-bit integer but the negative one does, hence >= against <. A negative interval
	// passes, but add_keyframe_ refuses a keyframe placed before the last one.
	const float usec = seconds*1000000.0f;
	// Outside this range the conversion to 64 bits is undefined.
	if(!std::isfinite(usec) || usec>=9.2233720368547758e18f || usec<-9.2233720368547758e18f)
		throw std::out_of_range("Animation::Loader::interval");
	std::int64_t t;
	if(__builtin_add_overflow(current_time.raw(), static_cast<std::int64_t>(usec), &t))
		throw std::out_of_range("Animation::Loader::interval");
	current_time = Time::TimeDelta(t);
}

void Animation::Loader::keyframe(const std::string& name)
{
	place_keyframe(get_named_keyframe(name), false);
}

void Animation::Loader::keyframe_inline()
{
	load_inline_keyframe(false);
}

void Animation::Loader::looping(bool l)
{
	obj.looping = l;
}

void Animation::Loader::slopes(float s, float e)
{
	// A control keyframe at the end of the list belongs to the segment that these slopes would
	// shape.
	if(!obj.keyframes.empty() && obj.keyframes.back().control)
		throw std::logic_error(slopes_and_controls);
	start_slope = s;
	end_slope = e;
	slopes_state = 1;
}

// The animation stores the address of the result, so the collection's keyframe must outlive its
// use there.
const KeyFrame& Animation::Loader::get_named_keyframe(const std::string& name)
{
	return get_collection().get<KeyFrame>(name);
}

void Animation::Loader::load_inline_keyframe(bool control)
{
	auto k = std::make_unique<KeyFrame>();
	std::string name;
	// The number is the count of keyframes listed so far, including the control keyframes
	// generated from slopes, so it can run ahead of the statements in the file.
	if(coll)
		name = get_source_name()+": "+format("%d.kframe", static_cast<int>(obj.keyframes.size()));
	{
		KeyFrame::Loader ldr(*k, coll);
		ldr.set_source(name);
		load_sub(ldr);
	}
	// Reserved before placing, so that storing the owner cannot fail after the list has the
	// pointer.
	obj.owned_keyframes.reserve(obj.owned_keyframes.size()+1);
	place_keyframe(*k, control);
	obj.owned_keyframes.push_back(std::move(k));
}

void Animation::Loader::check_control_after_slopes()
{
	// Only bit 0, slopes given for this very segment, is a conflict. A state of 2 means an end
	// slope carried over from the previous segment, which is dropped in favour of the control
	// keyframe.
	slopes_state &= 1;
	if(slopes_state)
		throw std::logic_error(slopes_and_controls);
}

void Animation::Loader::place_keyframe(const KeyFrame& k, bool control)
{
	try
	{
		last_keyframe_line = get_statement().line;
	}
	catch(const std::logic_error&)
	{
		// Binary files are read without statement records, and so without lines.
		last_keyframe_line = 0;
	}

	if(slopes_state==0 || control)
		obj.add_keyframe_(current_time, k, control);
	else
		obj.add_keyframe_(current_time, k, start_slope, end_slope);
	// The end slope carries over as the next segment's start slope, to keep the motion smooth.
	// After slopes 0.5 and 2, the first keyframe uses (0.5, 2) and the state goes from 1 to 2; the
	// second uses (2, 1) and the state becomes 0, so later segments are plain until slopes are
	// given again.
	start_slope = end_slope;
	end_slope = 1.0f;
	slopes_state = (slopes_state*2)&3;
}

} // namespace GL
} // namespace Qor
