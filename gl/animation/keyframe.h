#ifndef QOR_GL_ANIMATION_KEYFRAME_H
#define QOR_GL_ANIMATION_KEYFRAME_H

#include <map>
#include <string>
#include "datafile/collection_object_loader.h"
#include "gl/animation/transform.h"

namespace Qor {
namespace GL {

class Pose;

/**
One key state of an animation: a placement, named uniform values and an
optional pose.  The pose is never owned.
*/
class KeyFrame
{
public:
	/// A float or a float vector of up to four components; unused components are 0.
	struct AnimatedUniform
	{
		unsigned size;
		float values[4];

		AnimatedUniform(unsigned s, float x, float y, float z, float w): size(s), values{ x, y, z, w } { }
	};

	using UniformMap = std::map<std::string, AnimatedUniform>;

	/// Reads a keyframe; poses are looked up in, or stored into, the collection.
	class Loader: public DataFile::CollectionObjectLoader<KeyFrame>
	{
	public:
		Loader(KeyFrame&, DataFile::Collection&);
		Loader(KeyFrame&, DataFile::Collection*);

	private:
		void pose(const std::string&);
		void pose_inline();
		void transform();
		void uniforms();
		void position(float, float, float);
		void rotation(float, float, float, float);
		void scaling_uniform(float);
		void scaling(float, float, float);
	};

	/// Reads "uniform" statements; the first value of a name wins.
	class UniformsLoader: public DataFile::ObjectLoader<KeyFrame>
	{
	public:
		explicit UniformsLoader(KeyFrame&);

	private:
		void uniform1(const std::string&, float);
		void uniform2(const std::string&, float, float);
		void uniform3(const std::string&, float, float, float);
		void uniform4(const std::string&, float, float, float, float);
		void insert(const std::string&, const AnimatedUniform&);
	};

private:
	Transform transform;
	UniformMap uniforms;
	const Pose* pose = nullptr;

public:
	void set_transform(const Transform& t) { transform = t; }
	/// The transform that from_matrix finds; every mask bit is then set.
	void set_matrix(const Matrix& m) { transform = Transform::from_matrix(m); }
	/// Stores the value, replacing one the name had.
	void set_uniform(const std::string& name, const AnimatedUniform& value);
	/// Refers to the pose without owning it.
	void set_pose(const Pose& p) { pose = &p; }

	const Transform& get_transform() const { return transform; }
	const UniformMap& get_uniforms() const { return uniforms; }
	const Pose* get_pose() const { return pose; }
};

} // namespace GL
} // namespace Qor

#endif
