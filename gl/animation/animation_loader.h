#ifndef QOR_GL_ANIMATION_ANIMATION_LOADER_H
#define QOR_GL_ANIMATION_ANIMATION_LOADER_H

#include <memory>
#include <string>
#include "datafile/collection_object_loader.h"
#include "gl/animation/animation.h"

namespace Qor {
namespace GL {

/**
Reads an animation.  Keyframes and events are placed at the current time,
which "interval" statements advance; a "slopes" statement shapes the segment
that ends at the next keyframe and starts the one after it.  The curves are
built once the whole file has been read.
*/
class Animation::Loader: public DataFile::CollectionObjectLoader<Animation>
{
private:
	Time::TimeDelta current_time;
	float start_slope = 1.0f;
	float end_slope = 1.0f;
	int slopes_state = 0;
	unsigned last_keyframe_line = 0;

public:
	explicit Loader(Animation&);
	Loader(Animation&, DataFile::Collection&);

private:
	void init_keywords();
	void finish() override;

	void armature(const std::string&);
	void control_keyframe(const std::string&);
	void control_keyframe_inline();
	void event(const std::string&);
	void event_int(const std::string&, int);
	void event_float(const std::string&, float);
	void event_vec2(const std::string&, float, float);
	void event_vec3(const std::string&, float, float, float);
	void event_vec4(const std::string&, float, float, float, float);
	void interval(float);
	void keyframe(const std::string&);
	void keyframe_inline();
	void looping(bool);
	void slopes(float, float);

	const KeyFrame& get_named_keyframe(const std::string&);
	void load_inline_keyframe(bool control);
	void check_control_after_slopes();
	void place_keyframe(const KeyFrame&, bool control);
};

} // namespace GL
} // namespace Qor

#endif
