/*
 * Connects the kinds of light to the data files and holds what they share when writing their
 * uniforms. A slot index becomes a base name such as "light_sources[2]", which goes to the virtual
 * update_shader_data of the concrete light. write_slot can then turn that name into four tags and
 * pass them to write_members. For the first six slots names and tags come from a static table,
 * which saves formatting and tag making on each write.
 */
#include "gl/material/light.h"
#include <iterator>
#include <memory>
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "gl/material/directional_light.h"
#include "gl/material/point_light.h"
#include "gl/material/program_data.h"
#include "gl/tag.h"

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
	// The derived struct exists to call add_type from its constructor; the static instance below
	// is filled once, on the first call. A new kind of light needs a line here and a factory like
	// those above.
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

namespace {

/// A slot's base name and the tags of its members, made once: lights move every frame.
struct SlotNames
{
	// Must stay the first member: members are initialised in declaration order, and the tags below
	// are built from it.
	std::string base;
	Tag type;
	Tag position;
	Tag color;
	Tag attenuation;

	explicit SlotNames(unsigned index):
		base(format("light_sources[%d]", index)),
		type(base+".type"),
		position(base+".position"),
		color(base+".color"),
		attenuation(base+".attenuation")
	{ }
};

constexpr unsigned NAMED_SLOTS = 6;

const SlotNames* get_slot_names()
{
	// SlotNames has no default constructor, so raising NAMED_SLOTS without adding entries here
	// does not compile.
	static const SlotNames names[NAMED_SLOTS] = { SlotNames(0), SlotNames(1), SlotNames(2), SlotNames(3),
		SlotNames(4), SlotNames(5) };
	return names;
}

} // namespace

void Light::update_shader_data(ProgramData& data, unsigned index) const
{
	// Passes the table's own string, not a copy, because write_slot recognises it by address.
	if(index<NAMED_SLOTS)
		update_shader_data(data, get_slot_names()[index].base);
	else
		update_shader_data(data, format("light_sources[%d]", index));
}

void Light::write_slot(ProgramData& data, const std::string& base, int type, const float (&position)[4],
	const Color& color, const Vector3& attenuation)
{
	// The base names of the slots come from the table, so the address tells which one it is.
	const SlotNames* names = get_slot_names();
	// An equal name stored elsewhere is not found here; it takes the slower path below and ends up
	// with the same tags.
	for(unsigned i=0; i<NAMED_SLOTS; ++i)
		if(&base==&names[i].base)
		{
			const SlotNames& slot = names[i];
			write_members(data, { slot.type, slot.position, slot.color, slot.attenuation }, type, position, color,
				attenuation);
			return;
		}

	std::string name;
	// Room for the longest suffix, ".attenuation" with 12 characters, so that the buffer is not
	// reallocated between members.
	name.reserve(base.size()+12);
	auto member = [&name, &base](const char* m) -> Tag {
		name.assign(base);
		name += m;
		return Tag(name);
	};
	write_members(data, { member(".type"), member(".position"), member(".color"), member(".attenuation") }, type,
		position, color, attenuation);
}

void Light::write_members(ProgramData& data, const Tag (&tags)[4], int type, const float (&position)[4],
	const Color& color, const Vector3& attenuation)
{
	// The tags are taken by position, so both callers must list them as type, position, colour,
	// attenuation.
	data.uniform(tags[0], type);
	data.uniform(tags[1], position[0], position[1], position[2], position[3]);
	data.uniform(tags[2], color.r, color.g, color.b);
	data.uniform(tags[3], attenuation);
}

} // namespace GL
} // namespace Qor
