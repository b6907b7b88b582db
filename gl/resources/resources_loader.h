#ifndef QOR_GL_RESOURCES_RESOURCES_LOADER_H
#define QOR_GL_RESOURCES_RESOURCES_LOADER_H

#include <string>
#include "datafile/derived_object_loader.h"
#include "gl/resources/resources.h"

namespace Qor {
namespace GL {

/**
Reads a collection file into the resources: each registered keyword declares an item of its
class, and "texture" declares one whose kind the block's "type" statement names.  A failing
statement stores nothing; the items of earlier statements stay.
*/
class Resources::Loader: public DataFile::DerivedObjectLoader<Resources, DataFile::Collection::Loader>
{
public:
	explicit Loader(Resources& resources);

private:
	/// Loads the current statement's block with the family's generic loader and stores the result.
	template<typename T>
	void generic(const std::string& name);
};

} // namespace GL
} // namespace Qor

#endif
