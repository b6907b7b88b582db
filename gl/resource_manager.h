#ifndef QOR_GL_RESOURCE_MANAGER_H
#define QOR_GL_RESOURCE_MANAGER_H

#include <string>

namespace Qor {

namespace DataFile {
class Collection;
}

namespace GL {

class Resource;

/**
Loads the data of managed resources when they are needed, partly on a loading
thread, and unloads them again.  Declared here are the calls that resources
make; a resource without a manager never makes them.
*/
class ResourceManager
{
public:
	/// The manager's entry of one resource.
	struct ManagedResource
	{
		enum State
		{
			NOT_LOADED,
			LOAD_QUEUED,
			LOADING,
			LOAD_FINISHED,
			LOADED,
			LOAD_ERROR
		};

		Resource* resource = nullptr;
		State state = NOT_LOADED;
	};

	/** Registers a resource whose manager is already this one;
	invalid_operation "ResourceManager::add_resource" otherwise. */
	void add_resource(Resource& resource);
	/// Ends the management of a resource; key_error when it is not registered.
	void remove_resource(Resource& resource);
	/** Re-keys the old object's entry to the new one, which already carries
	the old one's manager and entry. */
	void move_resource(Resource& old_res, Resource& new_res);
	/// The entry of a resource; key_error when it is not registered.
	ManagedResource& get_managed_resource(Resource& resource);
	/// Whether the resource's entry exists and is loaded.
	bool is_resource_loaded(const Resource& resource) const;
	/// Where the resource's data is to be read from.
	void set_resource_location(Resource& resource, const DataFile::Collection& collection, const std::string& name);
	/// A use of the resource in the current frame.
	void resource_used(const Resource& resource);
};

} // namespace GL
} // namespace Qor

#endif
