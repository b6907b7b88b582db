#ifndef QOR_GL_RESOURCE_MANAGER_H
#define QOR_GL_RESOURCE_MANAGER_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "core/mutex.h"
#include "core/non_copyable.h"
#include "gl/resource_observer.h"

namespace Qor {

namespace DataFile {
class Collection;
}

namespace GL {

class Resource;

/**
Loads the data of managed resources when they are used, partly on its own
loading thread, and unloads it again when it has stayed unused for a while or
the loaded data grows past a size limit.  Every call but the loading thread's
work is made on the thread that owns the GL context; tick is called once per
frame.
*/
class ResourceManager: public NonCopyable
{
public:
	enum LoadingPolicy
	{
		LOAD_IMMEDIATELY = 0,
		LOAD_ON_DEMAND = 1,
		LOAD_MANUALLY = 2
	};

	struct ResourceLocation
	{
		const DataFile::Collection* collection = nullptr;
		std::string name;

		ResourceLocation() = default;
		ResourceLocation(const DataFile::Collection& c, const std::string& n): collection(&c), name(n) { }
	};

	class LoadingThread;

	/// The manager's entry of one resource (gl/managed_resource.h).
	struct ManagedResource;

private:
	LoadingPolicy policy = LOAD_ON_DEMAND;
	bool async_loads = true;
	Mutex map_mutex;
	std::map<const Resource*, std::unique_ptr<ManagedResource>> resources;
	std::deque<ManagedResource*> queue;
	std::uint64_t total_data_size = 0;
	std::uint64_t size_limit = 0;
	std::uint32_t frame = 0;
	std::uint32_t min_retain_frames = 30;
	std::uint32_t max_retain_frames = 0;
	std::uint32_t next_unload = 0;
	std::unique_ptr<LoadingThread> thread;

public:
	/// Starts the loading thread.
	ResourceManager();
	/// Stops the thread and leaves every resource without a manager; loaded data stays loaded.
	~ResourceManager();

	void set_loading_policy(LoadingPolicy p) { policy = p; }
	LoadingPolicy get_loading_policy() const { return policy; }
	void set_async_loads(bool a) { async_loads = a; }
	bool get_async_loads() const { return async_loads; }
	/// Bytes of loaded data above which idle resources are unloaded; 0 means no limit.
	void set_size_limit(std::uint64_t s) { size_limit = s; }
	std::uint64_t get_size_limit() const { return size_limit; }
	void set_min_retain_frames(std::uint32_t f) { min_retain_frames = f; }
	std::uint32_t get_min_retain_frames() const { return min_retain_frames; }
	/// Frames without use after which a resource is unloaded; 0 never unloads by age.
	void set_max_retain_frames(std::uint32_t f) { max_retain_frames = f; }
	std::uint32_t get_max_retain_frames() const { return max_retain_frames; }

	std::uint32_t get_frame() const { return frame; }
	std::uint64_t get_total_data_size() const { return total_data_size; }
	const LoadingThread& get_loading_thread() const { return *thread; }

	/// invalid_operation unless the resource already names this manager; key_error when registered twice.
	void add_resource(Resource&);
	/// Ends the management; waits when the loading thread works on the resource.  key_error when not registered.
	void remove_resource(Resource&);
	/// Re-keys the entry of an object that was moved.
	void move_resource(Resource& from, Resource& to);
	/// key_error when the resource is not registered.
	ManagedResource& get_managed_resource(const Resource&);
	bool is_resource_loaded(const Resource&);

	/// Where the resource's data is read from when it is loaded.
	void set_resource_location(Resource&, const ResourceLocation&);
	void set_resource_location(Resource&, DataFile::Collection&, const std::string& name);
	/// Null when no location was set.
	const ResourceLocation* get_resource_location(const Resource&);

	/// Called at each use: starts loading when needed and records the use.
	void resource_used(const Resource&);
	/// Starts loading now: queued for the thread, or all at once without asynchronous loads.
	void load_resource(Resource&);
	/// Adds the observer to the resource's entry unless it is there.
	void observe_resource(const Resource&, ResourceObserver&);
	/// Removes every occurrence of the observer.
	void unobserve_resource(const Resource&, ResourceObserver&);

	/// Once per frame: finishes loads, hands queued work to the thread and unloads idle resources.
	void tick();

private:
	ManagedResource& find_entry(const Resource&);
	void dispatch_work();
	void unload_by_age();
	void unload_by_size();
	std::uint32_t retain_threshold(std::uint32_t window) const;
};

} // namespace GL
} // namespace Qor

#endif
