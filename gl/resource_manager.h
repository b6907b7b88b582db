#ifndef QOR_GL_RESOURCE_MANAGER_H
#define QOR_GL_RESOURCE_MANAGER_H

#include <string>

namespace Qor {

namespace DataFile {
class Collection;
}

namespace GL {

class Resource;

/// Told by a resource manager what happens to a resource it observes; every hook does nothing by default.
class ResourceObserver
{
public:
	virtual ~ResourceObserver() = default;

	virtual void resource_loaded(Resource&) { }
	virtual void resource_unloaded(Resource&) { }
	/// The resource left the manager; the observer is forgotten with it.
	virtual void resource_removed(Resource&) { }
};

/// Loads and unloads managed resources, partly on a loading thread.
class ResourceManager
{
public:
	/// The manager's entry of one resource.
	struct ManagedResource;

	/// invalid_operation unless the resource already names this manager.
	void add_resource(Resource&);
	/// key_error when the resource is not registered.
	void remove_resource(Resource&);
	/// Re-keys the entry of an object that was moved.
	void move_resource(Resource& from, Resource& to);
	/// key_error when the resource is not registered.
	ManagedResource& get_managed_resource(const Resource&);
	bool is_resource_loaded(const Resource&);
	/// Where the resource's data is read from when it is loaded.
	void set_resource_location(Resource&, DataFile::Collection&, const std::string& name);
	/// Called at each use: starts loading when needed and records the use.
	void resource_used(const Resource&);
	/// Adds the observer to the resource's entry.
	void observe_resource(const Resource&, ResourceObserver&);
	void unobserve_resource(const Resource&, ResourceObserver&);
};

} // namespace GL
} // namespace Qor

#endif
