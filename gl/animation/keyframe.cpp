/*
 * Fills keyframes from data files and from code. The keyframe loader writes placement statements
 * straight into the keyframe's transform and hands the nested blocks to loaders of their own.
 * Poses live in the collection, and the keyframe only points at them, so the collection has to
 * outlast that use.
 */
#include "gl/animation/keyframe.h"
#include "datafile/collection_item_type.h"
#include "gl/animation/detail/degrees.h"
#include "gl/animation/pose.h"

namespace Qor {
namespace GL {

using Detail::radians;

void KeyFrame::set_uniform(const std::string& name, const AnimatedUniform& value)
{
	// emplace leaves an existing entry alone, so the old value has to go first.
	uniforms.erase(name);
	uniforms.emplace(name, value);
}


KeyFrame::Loader::Loader(KeyFrame& k, DataFile::Collection& c):
	Loader(k, &c)
{ }

KeyFrame::Loader::Loader(KeyFrame& k, DataFile::Collection* c):
	CollectionObjectLoader<KeyFrame>(k, c)
{
	add("pose", &Loader::pose);
	add("pose", &Loader::pose_inline);
	add("transform", &Loader::transform);
	add("uniforms", &Loader::uniforms);
	add("position", &Loader::position);
	add("rotation", &Loader::rotation);
	add("scaling", &Loader::scaling_uniform);
	add("scaling", &Loader::scaling);
}

void KeyFrame::Loader::pose(const std::string& name)
{
	obj.pose = &get_collection().get<Pose>(name);
}

void KeyFrame::Loader::pose_inline()
{
	DataFile::Collection& coll = get_collection();
	// The name is derived from the source: a keyframe read from "walk" stores its pose as "walk:
	// pose".
	const std::string name = get_source_name()+": pose";
	auto p = std::make_unique<Pose>();
	{
		Pose::Loader ldr(*p, coll);
		ldr.set_source(name);
		load_sub(ldr);
	}
	// Taken before the move, which empties p but leaves the pose at the same address. Adding comes
	// after loading, so a block that fails to load stores nothing.
	const Pose& stored = *p;
	coll.add(name, std::move(p));
	obj.pose = &stored;
}

void KeyFrame::Loader::transform()
{
	Transform::Loader ldr(obj.transform);
	load_sub(ldr);
}

void KeyFrame::Loader::uniforms()
{
	UniformsLoader ldr(obj);
	load_sub(ldr);
}

void KeyFrame::Loader::position(float x, float y, float z)
{
	obj.transform.set_position(Vector3(x, y, z));
}

void KeyFrame::Loader::rotation(float angle, float x, float y, float z)
{
	// The file's angle is in degrees: 90 is passed on as about 1.5708.
	obj.transform.set_rotation(radians(angle), Vector3(x, y, z));
}

void KeyFrame::Loader::scaling_uniform(float s)
{
	obj.transform.set_scale(s);
}

void KeyFrame::Loader::scaling(float x, float y, float z)
{
	obj.transform.set_scale(Vector3(x, y, z));
}


KeyFrame::UniformsLoader::UniformsLoader(KeyFrame& k):
	ObjectLoader<KeyFrame>(k)
{
	// Each size is added under the shared keyword and under its own, so "uniform" with a name and
	// three floats fits uniform3, just as "uniform3" does.
	for(const char* kw: { "uniform", "uniform1" })
		add(kw, &UniformsLoader::uniform1);
	for(const char* kw: { "uniform", "uniform2" })
		add(kw, &UniformsLoader::uniform2);
	for(const char* kw: { "uniform", "uniform3" })
		add(kw, &UniformsLoader::uniform3);
	for(const char* kw: { "uniform", "uniform4" })
		add(kw, &UniformsLoader::uniform4);
}

void KeyFrame::UniformsLoader::uniform1(const std::string& name, float x)
{
	insert(name, AnimatedUniform(1, x, 0, 0, 0));
}

void KeyFrame::UniformsLoader::uniform2(const std::string& name, float x, float y)
{
	insert(name, AnimatedUniform(2, x, y, 0, 0));
}

void KeyFrame::UniformsLoader::uniform3(const std::string& name, float x, float y, float z)
{
	insert(name, AnimatedUniform(3, x, y, z, 0));
}

void KeyFrame::UniformsLoader::uniform4(const std::string& name, float x, float y, float z, float w)
{
	insert(name, AnimatedUniform(4, x, y, z, w));
}

void KeyFrame::UniformsLoader::insert(const std::string& name, const AnimatedUniform& value)
{
	// Unlike set_uniform this does not erase first: after "a" is given 1 and then 2, it stays 1.
	obj.uniforms.emplace(name, value);
}

} // namespace GL
} // namespace Qor
