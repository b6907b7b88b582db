#include "gl/resource.h"

namespace Qor {
namespace GL {

Resource::Resource(Resource&& other):
	manager(other.manager),
	managed(other.managed)
{
	if(manager)
	{
		manager->move_resource(other, *this);
		managed = &manager->get_managed_resource(*this);
	}
	other.manager = nullptr;
	other.managed = nullptr;
}

Resource::~Resource()
{
	drop_manager();
}

void Resource::drop_manager() noexcept
{
	if(!manager)
		return;
	// Called from destructors, which must not throw; the manager's tables are its own concern.
	try
	{
		manager->remove_resource(*this);
	}
	catch(...)
	{ }
	manager = nullptr;
	managed = nullptr;
}

void Resource::set_manager(ResourceManager* mgr)
{
	if(manager)
		manager->remove_resource(*this);
	manager = mgr;
	managed = nullptr;
	if(manager)
	{
		try
		{
			manager->add_resource(*this);
			managed = &manager->get_managed_resource(*this);
		}
		catch(...)
		{
			// Not registered: the destructor must not ask the manager to remove it.
			manager = nullptr;
			managed = nullptr;
			throw;
		}
	}
}

bool Resource::is_loaded() const
{
	return !manager || manager->is_resource_loaded(*this);
}

} // namespace GL
} // namespace Qor
