#ifndef QOR_TESTS_GL_FAKE_RESOURCE_MANAGER_H
#define QOR_TESTS_GL_FAKE_RESOURCE_MANAGER_H

#include <string>
#include <vector>
#include "gl/resource.h"

namespace QorTest {

/** What the test build of Qor::GL::ResourceManager records of one manager:
the calls it received, in order, and the locations it was given. */
struct ManagerRecord
{
	std::vector<std::string> calls;
	const Qor::DataFile::Collection* collection = nullptr;
	std::string location;
	/// needs_sync before each step of the last load.
	std::vector<bool> sync_steps;
};

ManagerRecord& record_of(const Qor::GL::ResourceManager& manager);

/** Loads a managed resource from its recorded location as the manager's
loading protocol does: each step runs after needs_sync says on which side it
belongs; a failing step unloads the resource and the error passes on. */
void load_resource(Qor::GL::ResourceManager& manager, Qor::GL::Resource& resource);

} // namespace QorTest

#endif
