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
};

} // namespace GL
} // namespace Qor

namespace QorTest {

/// The calls made of the test build of ResourceManager, such as "add", "used".
struct ManagerLog
{
	static std::vector<std::string> calls;
	/// Marks a resource loaded, as the manager does after the last step.
	static void set_loaded(const Qor::GL::Resource&, bool);
};

} // namespace QorTest

#endif
