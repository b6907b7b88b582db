#include "gl/material/light.h"
#include <memory>
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "gl/material/directional_light.h"
#include "gl/material/point_light.h"

namespace Qor {
namespace DataFile {

// Light loaders need no collection: a light names nothing else.
template<>
struct DynamicObjectLoaderFactory<GL::DirectionalLight, Collection>
{
	static std::unique_ptr<Loader> make_loader(GL::DirectionalLight& light, Collection*)
	{ return std::make_unique<GL::DirectionalLight::Loader>(light); }
};

template<>
struct DynamicObjectLoaderFactory<GL::PointLight, Collection>
{
	static std::unique_ptr<Loader> make_loader(GL::PointLight& light, Collection*)
	{ return std::make_unique<GL::PointLight::Loader>(light); }
};

} // namespace DataFile

namespace GL {

void Light::Loader::color(float r, float g, float b)
{
	obj.set_color(Color(r, g, b, 1.0f));
}

const Light::GenericLoader::TypeRegistry& Light::GenericLoader::get_light_types()
{
	struct Registry: TypeRegistry
	{
		Registry()
		{
			add_type<DirectionalLight>("directional");
			add_type<PointLight>("point");
		}
	};
	static const Registry registry;
	return registry;
}

void Light::set_color(const Color& c)
{
	color = c;
	changed();
}

void Light::update_shader_data(ProgramData& data, unsigned index) const
{
	update_shader_data(data, format("light_sources[%d]", index));
}

} // namespace GL
} // namespace Qor
