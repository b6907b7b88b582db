#ifndef QOR_TESTS_GL_FAKE_RESOURCE_MANAGER_H
#define QOR_TESTS_GL_FAKE_RESOURCE_MANAGER_H

#include <string>
#include <vector>
#include "gl/resource_manager.h"

namespace Qor {
namespace GL {

/// The test build's entry: only a state, loaded or not.
struct ResourceManager::ManagedResource
{
	const Resource* resource = nullptr;
	bool loaded = false;
	std::vector<ResourceObserver*> observers;
};

} // namespace GL
} // namespace Qor

namespace QorTest {

/// The calls made of the test build of ResourceManager, such as "add", "used".
struct ManagerLog
{
	static std::vector<std::string> calls;
	/// The location last given with set_resource_location.
	static Qor::DataFile::Collection* collection;
	static std::string location;
	/// Marks a resource loaded, as the manager does after the last step.
	static void set_loaded(const Qor::GL::Resource&, bool);
	/// Marks the resource loaded and tells its observers, as the manager does.
	static void notify_loaded(Qor::GL::Resource&);
	/// Tells the observers that the resource left the manager.
	static void notify_removed(Qor::GL::Resource&);
	static std::size_t count_observers(const Qor::GL::Resource&);
};

} // namespace QorTest

#endif
