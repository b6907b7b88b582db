#ifndef QOR_GL_ANIMATION_ANIMATED_OBJECT_H
#define QOR_GL_ANIMATION_ANIMATED_OBJECT_H

#include <string>
#include <vector>
#include "datafile/derived_object_loader.h"
#include "gl/animation/keyframe.h"
#include "gl/material/program_data.h"
#include "gl/render/object_instance.h"

namespace Qor {
namespace GL {

/**
An object instance with shader data of its own, so that animations can drive
its uniforms and the pose matrices of its armature (the array "pose") as well
as its placement.
*/
class AnimatedObject: public ObjectInstance
{
public:
	/// "position", "rotation" (degrees) and "scale" post-multiply the placement; "transform" replaces it.
	class Loader: public DataFile::DerivedObjectLoader<AnimatedObject, ObjectInstance::Loader>
	{
	public:
		explicit Loader(AnimatedObject&);

	private:
		void position(float, float, float);
		void rotation(float, float, float, float);
		void scale_uniform(float);
		void scale(float, float, float);
	};

	/// The largest link a pose matrix may be written for.
	static constexpr unsigned MAX_POSE_LINK = 0xFFFF;

private:
	std::vector<float> pose_data;
	ProgramData shdata;

public:
	/// The object must outlive the instance.
	explicit AnimatedObject(const Object&);

	/// std::invalid_argument "AnimatedObject::set_uniform" for a size other than 1 to 4.
	void set_uniform(const std::string& name, const KeyFrame::AnimatedUniform&);
	/// Links never written hold zero matrices; std::out_of_range
	/// "AnimatedObject::set_pose_matrix" above MAX_POSE_LINK.
	void set_pose_matrix(unsigned link, const Matrix&);

	const std::vector<float>& get_pose_data() const { return pose_data; }
	const ProgramData& get_shader_data() const { return shdata; }

	void setup_render(Renderer&, Tag) const override;
};

} // namespace GL
} // namespace Qor

#endif
