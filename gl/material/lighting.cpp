/*
 * Holds ambient light, fog and attached lights as uniform values, and reads them from data files.
 * Ambient and fog setters write their uniforms at once, whereas attach only records a light and
 * get_shader_data writes it later, when its entry is unwritten or its change count differs. The
 * entries hold plain pointers, so a light must stay alive while it is attached.
 */
#include "gl/material/lighting.h"
#include <cmath>
#include <memory>
#include <stdexcept>
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "gl/error.h"
#include "gl/material/light.h"

using namespace std;

namespace Qor {
namespace GL {

Lighting::Lighting()
{
	set_ambient(Color(0.2f, 0.2f, 0.2f, 1.0f));
	set_fog_color(Color(0.0f, 0.0f, 0.0f, 0.0f));
	set_fog_density(0.0f);
	// Gives every slot a full set of values with type 0, the same type that detach writes to
	// switch a slot off.
	for(unsigned i=0; i<MAX_LIGHTS; ++i)
	{
		shader_data.uniform(Tag(slot_name(i, "position")), 0.0f, 0.0f, 1.0f, 0.0f);
		shader_data.uniform(Tag(slot_name(i, "color")), 0.0f, 0.0f, 0.0f);
		shader_data.uniform(Tag(slot_name(i, "type")), 0);
		shader_data.uniform(Tag(slot_name(i, "attenuation")), 1.0f, 0.0f, 0.0f);
	}
}

string Lighting::slot_name(unsigned index, const char* member)
{
	return format("light_sources[%d].%s", index, member);
}

void Lighting::set_ambient(const Color& c)
{
	ambient = c;
	shader_data.uniform(Tag("ambient_color"), c);
}

void Lighting::set_fog_color(const Color& c)
{
	fog_color = c;
	shader_data.uniform(Tag("fog_color"), c);
}

void Lighting::set_fog_density(float d)
{
	// A NaN density would fog every surface with an undefined share.
	if(!(d>=0.0f))
		throw invalid_argument("Lighting::set_fog_density");
	fog_density = d;
	shader_data.uniform(Tag("fog_density"), d);
}

void Lighting::set_fog_half_distance(float distance)
{
	// Equals ln 2 / distance: a distance of 10 gives about 0.0693. A distance of -10 gives a
	// negative density, which set_fog_density rejects.
	double density = -log(pow(0.5, 1.0/static_cast<double>(distance)));
	set_fog_density(static_cast<float>(density));
}

void Lighting::attach(const Light& light)
{
	if(find_light_index(light)>=0)
		return;
	// A light beyond the block's slots would have nowhere to go in the shaders.
	if(lights.size()>=MAX_LIGHTS)
		throw invalid_operation("Lighting::attach");
	// written starts as false because a light that never changed also has generation 0, and
	// comparing counts alone would skip its first write.
	lights.push_back(LightEntry{ &light, 0, false });
}

void Lighting::detach(const Light& light)
{
	int index = find_light_index(light);
	if(index<0)
		return;
	lights.erase(lights.begin()+index);
	// The lights behind the gap now belong to other slots, so they must be rewritten although
	// their counts did not move. With A, B and C attached, detaching A puts B in slot 0 and C in
	// slot 1, and slot 2 gets type 0.
	for(size_t i=index; i<lights.size(); ++i)
		lights[i].written = false;
	shader_data.uniform(Tag(slot_name(lights.size(), "type")), 0);
}

int Lighting::find_light_index(const Light& light) const
{
	for(size_t i=0; i<lights.size(); ++i)
		if(lights[i].light==&light)
			return i;
	return -1;
}

const ProgramData& Lighting::get_shader_data() const
{
	for(size_t i=0; i<lights.size(); ++i)
	{
		LightEntry& e = lights[i];
		uint32_t current = e.light->get_generation();
		// Compared for inequality, not order, so a count that wraps round to 0 still registers as
		// a change.
		if(!e.written || e.generation!=current)
		{
			e.light->update_shader_data(shader_data, static_cast<unsigned>(i));
			e.generation = current;
			e.written = true;
		}
	}
	return shader_data;
}


Lighting::Loader::Loader(Lighting& l, DataFile::Collection& c):
	Loader(l, &c)
{ }

Lighting::Loader::Loader(Lighting& l, DataFile::Collection* c):
	CollectionObjectLoader<Lighting>(l, c)
{
	static ActionMap shared;
	set_actions(shared);
}

void Lighting::Loader::init_actions()
{
	add("ambient", &Loader::ambient);
	add("fog_color", &Loader::fog_color);
	add("fog_density", &Loader::fog_density);
	add("fog_half_distance", &Loader::fog_half_distance);
	// The same keyword has two forms: without an argument it opens an inline light, with a string
	// it names one from the collection.
	add("light", &Loader::light_inline);
	add("light", &Loader::light);
}

void Lighting::Loader::ambient(float r, float g, float b)
{
	obj.set_ambient(Color(r, g, b, 1.0f));
}

void Lighting::Loader::fog_color(float r, float g, float b)
{
	obj.set_fog_color(Color(r, g, b, 1.0f));
}

void Lighting::Loader::fog_density(float d)
{
	obj.set_fog_density(d);
}

void Lighting::Loader::fog_half_distance(float d)
{
	obj.set_fog_half_distance(d);
}

void Lighting::Loader::light_inline()
{
	DataFile::Collection& c = get_collection();
	// The number is the count of lights attached so far, so the first light of a source gets a
	// name ending in ": 0.light".
	string name = get_source()+": "+format("%d.light", obj.lights.size());
	Light::GenericLoader ldr(c);
	ldr.set_source(name);
	load_sub(ldr);
	// Must be fetched before store_object, since the loader gives the object up when it is stored.
	const Light* light = ldr.get_created();
	ldr.store_object(c, name);
	obj.attach(*light);
}

void Lighting::Loader::light(const string& name)
{
	obj.attach(get_collection().get<Light>(name));
}

} // namespace GL
} // namespace Qor
