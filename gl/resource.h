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
A GPU object whose data a resource manager may load later, in steps, and
unload again.  Without a manager every hook does nothing and the resource
counts as loaded.
*/
class Resource: public NonCopyable
{
public:
	/// Loads a resource's data in steps, some of which need the GL thread.
	class AsyncLoader
	{
	public:
		virtual ~AsyncLoader() = default;

		/// Whether the next step must run on the thread that owns the GL context.
		virtual bool needs_sync() const = 0;
		/// Runs the next step; true when the last one is done.
		virtual bool process() = 0;
	};

protected:
	ResourceManager* manager = nullptr;
	ResourceManager::ManagedResource* managed = nullptr;

	Resource() = default;
	/// Takes over the other's registration; the other is left unmanaged.
	Resource(Resource&& other);

	/** Leaves the manager without throwing; the destructors of the concrete
	resources call it first, while the whole object still exists. */
	void drop_manager() noexcept;

public:
	virtual ~Resource();

	/// Leaves the current manager, if any, and joins the new one, if not null.
	void set_manager(ResourceManager* mgr);
	ResourceManager* get_manager() const { return manager; }

	virtual int get_load_priority() const { return 0; }
	/** A loader reading the resource's data from the stream; null when the
	class cannot load in steps. */
	virtual std::unique_ptr<AsyncLoader> load(IO::Seekable& io, const Resources* resources) = 0;
	/// True without a manager, else the manager's answer.
	virtual bool is_loaded() const;
	/// Bytes of GPU memory the data occupies.
	virtual std::uint64_t get_data_size() const = 0;
	/// Frees the GPU data and keeps the description.
	virtual void unload() = 0;
};

} // namespace GL
} // namespace Qor

#endif
