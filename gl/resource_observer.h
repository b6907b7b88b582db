#ifndef QOR_GL_RESOURCE_OBSERVER_H
#define QOR_GL_RESOURCE_OBSERVER_H

namespace Qor {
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

} // namespace GL
} // namespace Qor

#endif
