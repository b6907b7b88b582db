/*
 * Keeps a resource and its manager's record pointing at each other while the resource is moved,
 * destroyed or given another manager.
 */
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
	// Cleared so that the destructor of the moved-from object does not remove the record that now
	// belongs to this one.
	other.manager = nullptr;
	other.managed = nullptr;
}

Resource::~Resource()
{
	if(manager)
		manager->remove_resource(*this);
}

bool Resource::is_loaded() const
{
	return manager ? manager->is_resource_loaded(*this) : true;
}

void Resource::set_manager(ResourceManager* m)
{
	if(manager)
		manager->remove_resource(*this);
	// Set before add_resource, which throws unless the resource already names this manager.
	manager = m;
	if(manager)
	{
		manager->add_resource(*this);
		managed = &manager->get_managed_resource(*this);
	}
	else
		managed = nullptr;
}

} // namespace GL
} // namespace Qor
