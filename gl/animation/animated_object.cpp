/*
 * Applies animation results to an object instance. Uniforms and pose matrices written by the
 * setters gather in shdata, which setup_render hands to the renderer after the base class has done
 * its part. The loader's placement statements instead read the instance's matrix, multiply it and
 * store it back.
 */
#include "gl/animation/animated_object.h"
#include <stdexcept>
#include "gl/animation/detail/degrees.h"
#include "gl/render/renderer.h"

namespace Qor {
namespace GL {

AnimatedObject::AnimatedObject(const Object& o):
	ObjectInstance(o)
{ }

void AnimatedObject::set_uniform(const std::string& name, const KeyFrame::AnimatedUniform& value)
{
	const Tag tag(name);
	switch(value.size)
	{
	case 1: shdata.uniform(tag, value.values[0]); break;
	case 2: shdata.uniform2(tag, value.values); break;
	case 3: shdata.uniform3(tag, value.values); break;
	case 4: shdata.uniform4(tag, value.values); break;
	default: throw std::invalid_argument("AnimatedObject::set_uniform");
	}
}

void AnimatedObject::set_pose_matrix(unsigned link, const Matrix& m)
{
	// Beyond this link*16 would wrap, and the array would take gigabytes before that.
	if(link>MAX_POSE_LINK)
		throw std::out_of_range("AnimatedObject::set_pose_matrix");
	// Each matrix takes 16 floats. Writing link 2 first gives offset 32 and grows the array to 48
	// floats, with links 0 and 1 zero; the whole array is then passed on again as 3 matrices.
	const std::size_t offset = link*16;
	if(offset>=pose_data.size())
		pose_data.resize(offset+16, 0.0f);
	for(unsigned i=0; i<16; ++i)
		pose_data[offset+i] = m[i];
	shdata.uniform_matrix4_array(Tag("pose"), pose_data.size()/16, pose_data.data());
}

void AnimatedObject::setup_render(Renderer& renderer, Tag tag) const
{
	ObjectInstance::setup_render(renderer, tag);
	renderer.add_shader_data(shdata);
}


AnimatedObject::Loader::Loader(AnimatedObject& o):
	DerivedObjectLoader<AnimatedObject, ObjectInstance::Loader>(o)
{
	add("position", &Loader::position);
	add("rotation", &Loader::rotation);
	add("scale", &Loader::scale_uniform);
	add("scale", &Loader::scale);
}

// Statement order matters, as each one multiplies onto the matrix left by the last: a position
// after a rotation moves along the rotated axes.
void AnimatedObject::Loader::position(float x, float y, float z)
{
	Matrix m = obj.get_matrix();
	obj.set_matrix(m.translate(Vector3(x, y, z)));
}

void AnimatedObject::Loader::rotation(float angle, float x, float y, float z)
{
	Matrix m = obj.get_matrix();
	obj.set_matrix(m.rotate(Detail::radians(angle), Vector3(x, y, z)));
}

void AnimatedObject::Loader::scale_uniform(float s)
{
	scale(s, s, s);
}

void AnimatedObject::Loader::scale(float x, float y, float z)
{
	Matrix m = obj.get_matrix();
	obj.set_matrix(m.scale(Vector3(x, y, z)));
}

} // namespace GL
} // namespace Qor
