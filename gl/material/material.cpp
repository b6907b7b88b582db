/*
 * Maps a material's state to a shared shader program and reads the keywords common to all
 * materials. get_spec_values merges the alpha cutoff switch, the class's own values and the
 * caller's extras; make_program_name hashes the result with the module name; get_shader_program
 * looks that name up in the global resources and builds the program only if it is absent.
 * Materials with equal module and values therefore get the same program.
 */
#include "gl/material/material.h"
#include <memory>
#include "core/format.h"
#include "datafile/collection_item_type.h"
#include "gl/material/basic_material.h"
#include "gl/material/pbr_material.h"
#include "gl/material/splat_material.h"
#include "gl/material/unlit_material.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/resources/resources.h"
#include "gl/texture.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
constexpr uint64_t FNV_PRIME = 0x100000001b3ULL;

uint64_t fnv1a(uint64_t hash, const unsigned char* bytes, size_t size)
{
	// This is 64-bit FNV-1a: xor first, then multiply, with overflow wrapping modulo 2^64. Passing
	// the previous hash in chains several pieces into one.
	for(size_t i=0; i<size; ++i)
	{
		hash ^= bytes[i];
		hash *= FNV_PRIME;
	}
	return hash;
}

uint64_t fnv1a(uint64_t hash, const string& text)
{
	return fnv1a(hash, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

} // namespace

Material::Material()
{
	// The fields already have these values; the setters are called to create the matching
	// uniforms.
	set_alpha_cutoff(0.0f);
	set_alpha_feather(1.0f);
}

void Material::set_alpha_cutoff(float cutoff)
{
	alpha_cutoff = cutoff;
	shader_data.uniform(Tag("alpha_cutoff.cutoff"), cutoff);
}

void Material::set_alpha_feather(float feather)
{
	alpha_feather = feather;
	shader_data.uniform(Tag("alpha_cutoff.feather"), feather);
}

const Sampler* Material::get_sampler(Tag) const
{
	return sampler;
}

Material::SpecValues Material::get_spec_values(const SpecValues& extra, string& module) const
{
	SpecValues values;
	module.clear();
	// The key is left out, not set to 0, when there is no cutoff. The difference matters because
	// make_program_name hashes keys as well as values.
	if(alpha_cutoff>0.0f)
		values["use_alpha_cutoff"] = 1;
	get_program_setup(module, values);
	// Comes last so that the caller's values win over the material's own.
	for(const auto& kv: extra)
		values[kv.first] = kv.second;
	return values;
}

string Material::make_program_name(const string& module, const SpecValues& values)
{
	uint64_t hash = fnv1a(FNV_OFFSET, module);
	// The map iterates in key order, so the name does not depend on the order in which values were
	// set.
	for(const auto& kv: values)
	{
		hash = fnv1a(hash, kv.first);
		uint32_t v = static_cast<uint32_t>(kv.second);
		// Splitting the value into bytes by hand, lowest first, gives the same name on every byte
		// order: 1 becomes 01 00 00 00 and -1 becomes ff ff ff ff.
		const unsigned char le[4] = { static_cast<unsigned char>(v), static_cast<unsigned char>(v>>8),
			static_cast<unsigned char>(v>>16), static_cast<unsigned char>(v>>24) };
		hash = fnv1a(hash, le, 4);
	}
	return format("_material_%016x.shader", hash);
}

const Program* Material::get_shader_program(const SpecValues& extra) const
{
	string module_name;
	SpecValues values = get_spec_values(extra, module_name);
	string name = make_program_name(module_name, values);

	Resources& res = Resources::get_global();
	if(const Program* existing = res.find<Program>(name))
		return existing;

	const Module& module = res.get<Module>(module_name);
	auto program = make_unique<Program>(module, values);
	// Taken before the move below, which leaves the unique_ptr empty.
	const Program* result = program.get();
	res.add(name, move(program));
	return result;
}


void Material::Loader::init_actions()
{
	// One number sets the cutoff and keeps the current feather; two numbers set both.
	add("alpha_cutoff", &Loader::alpha_cutoff);
	add("alpha_cutoff", &Loader::alpha_cutoff_feather);
	add("sampler", &Loader::sampler);
}

const Texture& Material::Loader::get_texture(const string& name) const
{
	return get_collection().get<Texture>(name);
}

void Material::Loader::alpha_cutoff(float cutoff)
{
	obj.set_alpha_cutoff(cutoff);
}

void Material::Loader::alpha_cutoff_feather(float cutoff, float feather)
{
	obj.set_alpha_cutoff(cutoff);
	obj.set_alpha_feather(feather);
}

void Material::Loader::sampler(const string& name)
{
	// Only the address is kept, so the sampler must outlive its use by the material.
	obj.set_sampler(&get_collection().get<Sampler>(name));
}


const Material::GenericLoader::TypeRegistry& Material::GenericLoader::get_material_types()
{
	struct Registry: TypeRegistry
	{
		Registry()
		{
			// These names are the values a "type" statement can take; a new material class has to
			// be added here to be loadable that way.
			add_type<BasicMaterial>("basic");
			add_type<PbrMaterial>("pbr");
			add_type<SplatMaterial>("splat");
			add_type<UnlitMaterial>("unlit");
		}
	};
	static const Registry registry;
	return registry;
}

} // namespace GL
} // namespace Qor
