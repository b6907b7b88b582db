/*
 * Builds scenes from data files. The scene loader turns each statement into a renderable, hands
 * newly made ones to the collection for storage and gives the scene a reference. The generic
 * loader picks the scene's class from a registry and makes its content map the thread's current
 * one while it loads, which is how nested loaders find where to record named instances.
 */
#include "gl/render/scene.h"
#include <memory>
#include <stdexcept>
#include "core/format.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "gl/render/instance_array.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

thread_local Scene::Loader::ContentMap* current_content_map = nullptr;

} // namespace

Scene::Loader::ContentMap* Scene::get_current_content_map()
{
	return current_content_map;
}


Scene::Loader::Loader(Scene& s, DataFile::Collection* c, ContentMap* m):
	CollectionObjectLoader<Scene>(s, c),
	content(m)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

Scene::Loader::Loader(Scene& s, DataFile::Collection& c):
	Loader(s, &c, current_content_map)
{ }

void Scene::Loader::init_actions()
{
	add("array", &Loader::array);
	add("object", &Loader::object);
	// The same keyword with a second string, the instance name.
	add("object", &Loader::object_named);
	add("scene", &Loader::scene_ref);
	add("scene", &Loader::scene_inline);
}

string Scene::Loader::next_inline_name(const char* kind)
{
	// One counter runs over all kinds, so a source "s" yields "s: array 1" and then "s: object 2".
	++inline_count;
	return format("%s: %s %d", get_source_name(), kind, inline_count);
}

void Scene::Loader::array(const string& object_name)
{
	DataFile::Collection& coll = get_collection();
	const GL::Object& model = coll.get<GL::Object>(object_name);
	auto arr = make_unique<InstanceArray<ObjectInstance>>(model);
	const string name = next_inline_name("array");
	InstanceArray<ObjectInstance>::Loader ldr(*arr);
	ldr.set_source(name);
	// Loaded before it is stored, so a block that throws leaves no half-read array in the
	// collection or the scene.
	load_sub(ldr);
	// Taken before the move, which leaves arr empty.
	InstanceArray<ObjectInstance>& ref = *arr;
	coll.add(name, move(arr));
	obj.add(ref);
}

void Scene::Loader::object(const string& object_name)
{
	// The empty name keeps the instance out of the content map.
	object_named(object_name, string());
}

void Scene::Loader::object_named(const string& object_name, const string& instance_name)
{
	DataFile::Collection& coll = get_collection();
	const GL::Object& model = coll.get<GL::Object>(object_name);
	auto inst = make_unique<ObjectInstance>(model);
	const string name = next_inline_name("object");
	ObjectInstance::Loader ldr(*inst);
	ldr.set_source(name);
	load_sub(ldr);
	ObjectInstance& ref = *inst;
	coll.add(name, move(inst));
	// A repeated name overwrites the earlier entry, so the last instance wins.
	if(content && !instance_name.empty())
		(*content)[instance_name] = &ref;
	obj.add(ref);
}

void Scene::Loader::scene_ref(const string& name)
{
	obj.add(get_collection().get<Scene>(name));
}

void Scene::Loader::scene_inline()
{
	const string name = next_inline_name("scene");
	DataFile::Collection& coll = get_collection();
	GenericLoader ldr(coll);
	ldr.set_source(name);
	load_sub(ldr);
	// Fetched before store_object, after which the loader no longer gives out the pointer. Null
	// means that no type statement created a scene.
	Scene* created = ldr.get_created();
	if(!created)
		throw logic_error("no store function");
	ldr.store_object(coll, name);
	obj.add(*created);
}


Scene::GenericLoader::GenericLoader(DataFile::Collection& c):
	GenericLoader(c, current_content_map)
{ }

Scene::GenericLoader::GenericLoader(DataFile::Collection& c, Scene::Loader::ContentMap* m):
	DynamicObjectLoader<Scene>(&c),
	content(m)
{ }

const Scene::GenericLoader::TypeRegistry& Scene::GenericLoader::get_scene_registry()
{
	// The constructor registers the kinds, so the static below is filled once, on first use.
	struct Registry: TypeRegistry
	{
		Registry()
		{
			add_type<SimpleScene>("simple");
			add_type<ZSortedScene>("zsorted");
			add_type<OrderedScene>("ordered");
			add_type<OccludedScene>("occluded");
		}
	};
	static const Registry registry;
	return registry;
}

void Scene::GenericLoader::init()
{
	// Saved so that loads can nest: finish puts this map back, whatever result it is told.
	outer_content = current_content_map;
	current_content_map = content;
}

void Scene::GenericLoader::finish(bool)
{
	current_content_map = outer_content;
}

} // namespace GL
} // namespace Qor
