#ifndef QOR_GL_RESOURCE_H
#define QOR_GL_RESOURCE_H

#include <cstdint>
#include <memory>
#include "core/non_copyable.h"
#include "gl/resource_manager.h"

namespace Qor {

namespace IO {
class Seekable;
}

namespace GL {

class Resources;

/**
A GPU object whose data a resource manager may load in steps and unload
again.  Without a manager every hook does nothing and the resource counts as
loaded.
*/
class Resource: public NonCopyable
{
	friend class ResourceManager;

public:
	/// Stepwise loader; needs_sync tells whether the next step must run on the GL thread.
	class AsyncLoader
	{
	protected:
		AsyncLoader() = default;
	public:
		virtual ~AsyncLoader() = default;

		virtual bool needs_sync() const = 0;
		/// Runs the next step; true when the last one is done.
		virtual bool process() = 0;
	};

protected:
	ResourceManager* manager = nullptr;
	ResourceManager::ManagedResource* managed = nullptr;

	Resource() = default;
	Resource(Resource&&);

	/** Leaves the manager without throwing; the destructors of the concrete
	resources call it first, while the whole object still exists. */
	void drop_manager() noexcept;
public:
	virtual ~Resource();

	virtual int get_load_priority() const { return 0; }
	/// A loader reading the resource's data from the stream, or null when it cannot load in steps.
	virtual std::unique_ptr<AsyncLoader> load(IO::Seekable&, Resources*) = 0;
	virtual bool is_loaded() const;
	virtual std::uint64_t get_data_size() const = 0;
	/// Frees the GPU data but keeps the description.
	virtual void unload() = 0;

	void set_manager(ResourceManager*);
	ResourceManager* get_manager() const { return manager; }
};

} // namespace GL
} // namespace Qor

#endif
