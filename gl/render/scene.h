#ifndef QOR_GL_RENDER_SCENE_H
#define QOR_GL_RENDER_SCENE_H

#include <map>
#include <string>
#include "datafile/collection_object_loader.h"
#include "datafile/dynamic_object_loader.h"
#include "gl/render/renderable.h"

namespace Qor {
namespace DataFile {
class Collection;
}

namespace GL {

class ObjectInstance;

/**
A renderable that draws other renderables.  It refers to them and never owns
them: each must outlive the scene or be removed first.  The kinds differ in
which of them they draw and in what order.
*/
class Scene: public Renderable
{
public:
	/**
	Reads a scene's content: "array", "object" and "scene" statements.  Items
	made from a block are stored in the collection under names generated from
	the loader's source name ("<source>: array 1", ...), and the scene refers
	to them.
	*/
	class Loader: public DataFile::CollectionObjectLoader<Scene>
	{
	public:
		/// Object instances by the names that "object" statements give them.
		using ContentMap = std::map<std::string, ObjectInstance*>;

	private:
		ContentMap* content;
		unsigned inline_count = 0;

	public:
		/// Either pointer may be null; the map is not owned.
		Loader(Scene&, DataFile::Collection*, ContentMap*);
		/// Records into the thread's current content map.
		Loader(Scene&, DataFile::Collection&);

	protected:
		void init_actions() override;

	private:
		void array(const std::string& object_name);
		void object(const std::string& object_name);
		void object_named(const std::string& object_name, const std::string& instance_name);
		void scene_ref(const std::string& name);
		void scene_inline();
		/// Counts one more inline item and names it after the source.
		std::string next_inline_name(const char* kind);
	};

	/**
	Reads a scene whose kind a "type" statement names: "simple", "ordered",
	"zsorted" or "occluded".  While it loads, its content map is the thread's
	current one, so that every scene loader it leads to records into it.
	*/
	class GenericLoader: public DataFile::DynamicObjectLoader<Scene>
	{
	private:
		Scene::Loader::ContentMap* content;
		Scene::Loader::ContentMap* outer_content = nullptr;

	public:
		/// Takes the thread's current content map.
		explicit GenericLoader(DataFile::Collection&);
		/// For an outermost caller that wants the instance names; the map may be null.
		GenericLoader(DataFile::Collection&, Scene::Loader::ContentMap*);

		/// The scene made by the "type" statement, until it is stored; null before.
		Scene* get_created() const { return object.get(); }

		static const TypeRegistry& get_scene_registry();

	protected:
		const TypeRegistry& get_type_registry() const override { return get_scene_registry(); }
		void init() override;
		void finish(bool ok) override;
	};

protected:
	Scene() = default;

public:
	/// The map that scene loaders of this thread record named instances into; null when none.
	static Loader::ContentMap* get_current_content_map();

	virtual void add(Renderable&) = 0;
	virtual void remove(Renderable&) = 0;
};

} // namespace GL
} // namespace Qor

#endif
