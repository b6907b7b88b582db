#ifndef QOR_GL_RESOURCES_RESOURCES_H
#define QOR_GL_RESOURCES_RESOURCES_H

#include <memory>
#include <string>
#include "datafile/collection.h"

namespace Qor {
namespace DataFile {
class BuiltinSource;
}

namespace GL {

class Light;
class Material;
class Mesh;
class Module;
class Program;
class ResourceManager;
class Texture;

/**
The collection of named GL objects.  It knows every GL class that data files name, with the
keywords, suffixes and creators by which they are declared, found and made on request; its first
source is the built-in files, so they win over data files of the same name.  One instance can be
the global one, reached through get_global by code that has no collection at hand.
*/
class Resources: public virtual DataFile::Collection
{
public:
	/// Reads collection files: the item keywords, and "texture" for a kind named by "type".
	class Loader;

	/// The generic loader of a family that also hands new objects the resource manager.
	template<typename T>
	class GenericResourceLoader;

private:
	ResourceManager* resource_manager = nullptr;

	static Resources* global;

public:
	/// With set_as_global and no global instance yet, this one becomes it.
	explicit Resources(bool set_as_global);
	~Resources() override;

	/// The global instance; invalid_operation "no global resources" when there is none.
	static Resources& get_global();

	/// The one source of built-in files, made and filled on the first call, alive until exit.
	static DataFile::BuiltinSource& get_builtins();

	/// Meshes and textures made from now on are handed to the manager; null removes it.
	void set_resource_manager(ResourceManager* manager) { resource_manager = manager; }
	ResourceManager* get_resource_manager() const { return resource_manager; }

	/// A module compiled from a ".glsl" file; null for other names and missing files.
	std::unique_ptr<Module> create_module(const std::string& name);
	/// For "X.glsl.shader" or "X.spv.shader", a program built from the module X.glsl or X.spv; else null.
	std::unique_ptr<Program> create_program(const std::string& name);
	/// With a manager, an empty mesh that the manager loads later; otherwise null.
	std::unique_ptr<Mesh> create_mesh(const std::string& name);
	/// Stores a texture under the name itself: a ".tex" file's kind, or an image as a Texture2D.
	std::unique_ptr<Texture> create_texture(const std::string& name);
	/// Stores the object of the class a file's "type" statement names; always returns null.
	template<typename T>
	std::unique_ptr<T> create_generic(const std::string& name);
	/// As create_generic, and the new object is handed to the resource manager.
	template<typename T>
	std::unique_ptr<T> create_generic_resource(const std::string& name);

private:
	void register_types();
};

} // namespace GL
} // namespace Qor

#endif
