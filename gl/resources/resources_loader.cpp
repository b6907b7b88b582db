/*
 * Adds the "light", "material", "scene" and "texture" statements, whose blocks name the concrete
 * class themselves. Each runs generic, which gets the family's loader from FamilyLoader, loads the
 * block with it and stores the result under the statement's name.
 */
#include "gl/resources/resources_loader.h"
#include "core/exceptions.h"
#include "datafile/collection_item_type.h"
#include "gl/material/light.h"
#include "gl/material/material.h"
#include "gl/render/scene.h"
#include "gl/resources/generic_resource_loader.h"
#include "gl/texture_generic_loader.h"

namespace Qor {
namespace GL {

namespace {

/// The loader of a family's block: the resources' own one where the family has it.
template<typename T>
struct FamilyLoader
{
	using Type = typename T::GenericLoader;
	static Type make(Resources& r) { return Type(static_cast<DataFile::Collection&>(r)); }
};

// Must be declared before the constructor names generic<Texture>, which instantiates this choice.
template<>
struct FamilyLoader<Texture>
{
	using Type = Resources::GenericResourceLoader<Texture>;
	static Type make(Resources& r) { return Type(r); }
};

} // namespace

Resources::Loader::Loader(Resources& r):
	DerivedObjectLoader<Resources, DataFile::Collection::Loader>(r)
{
	add("light", &Loader::generic<Light>);
	add("material", &Loader::generic<Material>);
	add("scene", &Loader::generic<Scene>);
	add("texture", &Loader::generic<Texture>);
}

template<typename T>
void Resources::Loader::generic(const std::string& name)
{
	if(name.empty())
		throw invalid_state("missing name");
	typename FamilyLoader<T>::Type ldr = FamilyLoader<T>::make(obj);
	// Nested sources are chained: the source "a" and the name "b" give "a: b".
	ldr.set_source(get_source()+": "+name);
	load_sub(ldr);
	// Not reached when the block throws, so a broken block stores nothing.
	ldr.store_object(obj, name);
}

} // namespace GL
} // namespace Qor
