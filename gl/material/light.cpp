#include "gl/material/light.h"
#include <iterator>
#include <memory>
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "gl/material/directional_light.h"
#include "gl/material/point_light.h"
#include "gl/material/program_data.h"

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
	// The names of the block's slots are made once: lights move every frame.
	static const std::string slots[] = { "light_sources[0]", "light_sources[1]", "light_sources[2]",
		"light_sources[3]", "light_sources[4]", "light_sources[5]" };
	if(index<std::size(slots))
		update_shader_data(data, slots[index]);
	else
		update_shader_data(data, format("light_sources[%d]", index));
}

void Light::write_slot(ProgramData& data, const std::string& base, int type, const float (&position)[4],
	const Color& color, const Vector3& attenuation)
{
	std::string name;
	name.reserve(base.size()+12);
	auto member = [&name, &base](const char* m) -> const std::string& {
		name.assign(base);
		name += m;
		return name;
	};
	data.uniform(Tag(member(".type")), type);
	data.uniform(Tag(member(".position")), position[0], position[1], position[2], position[3]);
	data.uniform(Tag(member(".color")), color.r, color.g, color.b);
	data.uniform(Tag(member(".attenuation")), attenuation);
}

} // namespace GL
} // namespace Qor
