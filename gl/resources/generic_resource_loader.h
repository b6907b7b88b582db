#ifndef QOR_GL_RESOURCES_GENERIC_RESOURCE_LOADER_H
#define QOR_GL_RESOURCES_GENERIC_RESOURCE_LOADER_H

#include "datafile/symbol.h"
#include "gl/resources/resources.h"

namespace Qor {
namespace GL {

/**
The generic loader of T's family over a resources object; the object that its "type" statement
creates gets the resources' manager at once, so that its own statements may leave the data to it.
Only the texture family has one.
*/
template<typename T>
class Resources::GenericResourceLoader: public T::GenericLoader
{
private:
	Resources& resources;

public:
	explicit GenericResourceLoader(Resources& r): T::GenericLoader(static_cast<DataFile::Collection&>(r)), resources(r) { }

protected:
	void type(const DataFile::Symbol& name) override
	{
		T::GenericLoader::type(name);
		this->object->set_manager(resources.get_resource_manager());
	}
};

} // namespace GL
} // namespace Qor

#endif
