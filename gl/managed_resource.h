#ifndef QOR_GL_MANAGED_RESOURCE_H
#define QOR_GL_MANAGED_RESOURCE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include "core/io/seekable.h"
#include "gl/resource.h"
#include "gl/resource_manager.h"

namespace Qor {
namespace GL {

struct ResourceManager::ManagedResource
{
	enum State
	{
		NOT_LOADED = 0,
		LOAD_QUEUED = 1,
		LOADING = 2,
		LOAD_FINISHED = 3,
		LOADED = 4,
		LOAD_ERROR = 5
	};

	Resource* resource = nullptr;
	ResourceLocation location;
	int load_priority = 0;
	std::unique_ptr<IO::Seekable> io;
	std::unique_ptr<Resource::AsyncLoader> loader;
	/// Atomic: the loading thread finishes or fails steps while the GL thread asks whether it is loaded.
	std::atomic<State> state{NOT_LOADED};
	std::uint32_t last_used = 0;
	std::uint64_t data_size = 0;
	std::vector<ResourceObserver*> observers;

	explicit ManagedResource(Resource&);

	/// Opens the location and creates the loader; the state becomes LOADING.
	void start_loading();
	/// Runs the steps that belong to the calling thread; true when loading is complete.
	bool process(bool sync);
	/// Success when every step is done.
	void finish_loading();
	/// Drops loader and stream; loaded tells the observers, otherwise the data is freed.
	void finish_loading(bool success);
	void unload();
};

} // namespace GL
} // namespace Qor

#endif
