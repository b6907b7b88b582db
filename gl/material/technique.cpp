/*
 * Keeps a render method per render tag and fills that map from data files. Loader builds each
 * method in full before add_method stores it, or copies a parent's whole map and hands the block
 * to InheritLoader. The overrides go through the replace functions, which visit the methods and
 * change those that declare the named slot. They work on this technique's own map, so the parent's
 * entries stay as they were.
 */
#include "gl/material/technique.h"
#include <memory>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "gl/material/material.h"
#include "gl/material/program_data.h"
#include "gl/texture.h"

using namespace std;

namespace Qor {
namespace GL {

RenderMethod& Technique::add_method(Tag tag)
{
	// emplace leaves an existing entry alone, so a duplicate tag throws with the first method
	// intact.
	auto result = methods.emplace(tag, RenderMethod());
	if(!result.second)
		throw key_error(tag);
	return result.first->second;
}

const RenderMethod* Technique::find_method(Tag tag) const
{
	auto i = methods.find(tag);
	return (i!=methods.end() ? &i->second : nullptr);
}

const RenderMethod& Technique::get_method(Tag tag) const
{
	auto i = methods.find(tag);
	if(i==methods.end())
		throw key_error(tag);
	return i->second;
}

bool Technique::replace_texture(const string& slot, const Texture* texture)
{
	bool changed = false;
	for(auto& kv: methods)
	{
		Tag tag = kv.second.get_texture_tag(slot);
		if(tag!=Tag())
		{
			kv.second.set_texture(tag, texture, nullptr);
			changed = true;
		}
	}
	return changed;
}

bool Technique::replace_material(const string& slot, const Material* material)
{
	bool changed = false;
	// An empty slot name matches nothing, so methods that declare no material slot are not caught
	// by it.
	for(auto& kv: methods)
		if(!slot.empty() && kv.second.get_material_slot_name()==slot)
		{
			kv.second.set_material(material);
			changed = true;
		}
	return changed;
}

bool Technique::replace_uniforms(const ProgramData& values)
{
	vector<Tag> tags = values.get_uniform_tags();
	bool any = false;
	for(auto& kv: methods)
	{
		RenderMethod& method = kv.second;
		unique_ptr<ProgramData> store;
		for(Tag t: tags)
		{
			Tag u = method.get_slotted_uniform_tag(t);
			if(u==Tag())
				continue;
			// The store is made only for a method with a matching slot and starts from its current
			// uniforms, so values that are not overridden survive.
			if(!store)
			{
				store = make_unique<ProgramData>();
				if(const ProgramData* current = method.get_shader_data())
					store->copy_uniforms(*current);
			}
			const ProgramData::UniformRecord* rec = values.find_uniform(t);
			store->add_uniform(u, rec->type, rec->array_size, values.get_values().data()+rec->data_offset);
			any = true;
		}
		if(store)
			method.set_shader_program(method.get_shader_program(), store.get());
	}
	return any;
}


Technique::Loader::Loader(Technique& t, DataFile::Collection* c):
	CollectionObjectLoader<Technique>(t, c)
{
	static ActionMap shared;
	set_actions(shared);
}

void Technique::Loader::init_actions()
{
	add("inherit", &Loader::inherit);
	add("method", &Loader::method);
}

void Technique::Loader::inherit(const string& parent_name)
{
	const Technique& parent = get_collection().get<Technique>(parent_name);
	// Assigning the parent's map drops methods read earlier in the block, so "inherit" belongs
	// before "method". A later "method" under an inherited tag raises key_error.
	if(&parent!=&obj)
		obj.methods = parent.methods;
	InheritLoader ldr(obj, coll);
	load_sub(ldr);
}

void Technique::Loader::method(const string& tag_name)
{
	RenderMethod method;
	RenderMethod::Loader ldr(method, get_collection());
	ldr.set_source_name(get_source()+": "+format("method[%s]", tag_name.empty() ? string("\"\"") : tag_name));
	load_sub(ldr);
	// Checked before add_method, so a method without a program never enters the map.
	if(!method.get_shader_program())
		throw logic_error("no shader program in method");
	obj.add_method(Tag(tag_name)) = move(method);
}


Technique::InheritLoader::InheritLoader(Technique& t, DataFile::Collection* c):
	CollectionObjectLoader<Technique>(t, c)
{
	add("material", &InheritLoader::material);
	add("texture", &InheritLoader::texture);
	add("uniforms", &InheritLoader::uniforms);
}

void Technique::InheritLoader::material(const string& slot, const string& name)
{
	const Material* material = &get_collection().get<Material>(name);
	if(obj.replace_material(slot, material))
		return;

	// No material slot has this name, so it is read as a render tag instead.
	Tag tag(slot);
	auto i = obj.methods.find(tag);
	if(i==obj.methods.end())
		throw key_error(tag);
	const Material* old = i->second.get_material();
	if(!old)
	{
		i->second.set_material(material);
		return;
	}
	// Methods that shared the old material change together: if two tags both use A, naming one of
	// them with B gives both B.
	for(auto& kv: obj.methods)
		if(kv.second.get_material()==old)
			kv.second.set_material(material);
}

void Technique::InheritLoader::texture(const string& slot, const string& name)
{
	const Texture* texture = &get_collection().get<Texture>(name);
	if(!obj.replace_texture(slot, texture))
		throw key_error(slot);
}

void Technique::InheritLoader::uniforms()
{
	ProgramData values;
	ProgramData::Loader ldr(values);
	load_sub(ldr);
	obj.replace_uniforms(values);
}

} // namespace GL
} // namespace Qor
