/*
 * Keeps a Phong surface's properties in two places: fields and map pointers that decide which
 * shader terms are switched on, and uniforms in the inherited shader_data that carry the values.
 * The setters keep field and uniform in step, so the constructor and the loader both go through
 * them. get_program_setup turns the fields into switches from which Material names and builds the
 * program, while the tag list and get_texture pair each tag with its map.
 */
#include "gl/material/basic_material.h"
#include "gl/material/detail/is_not_black.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// The order must match the maps array in get_texture, which is read with the same index. The empty
// Tag at the end stops the loop there.
const Tag basic_texture_tags[] = { Tag("diffuse_map"), Tag("specular_map"), Tag("shininess_map"),
	Tag("normal_map"), Tag("emission_map"), Tag("reflectivity_map"), Tag() };

} // namespace

BasicMaterial::BasicMaterial()
{
	set_diffuse(Color(1.0f, 1.0f, 1.0f, 1.0f));
	set_specular(Color(0.0f, 0.0f, 0.0f, 1.0f));
	set_emission(Color(0.0f, 0.0f, 0.0f, 1.0f));
	set_shininess(50.0f);
	set_reflectivity(0.0f);
}

void BasicMaterial::set_diffuse(const Color& c)
{
	diffuse = c;
	shader_data.uniform(Tag("basic_material.diffuse"), c);
}

void BasicMaterial::set_specular(const Color& c)
{
	specular = c;
	shader_data.uniform(Tag("basic_material.specular"), c);
}

void BasicMaterial::set_emission(const Color& c)
{
	emission = c;
	shader_data.uniform(Tag("basic_material.emission"), c);
}

void BasicMaterial::set_shininess(float s)
{
	shininess = s;
	shader_data.uniform(Tag("basic_material.shininess"), s);
}

void BasicMaterial::set_reflectivity(float r)
{
	reflectivity = r;
	shader_data.uniform(Tag("basic_material.reflectivity"), r);
}

void BasicMaterial::get_program_setup(string& module, SpecValues& values) const
{
	module = "phong.glsl";
	// A specular map switches the term on even when the colour is black. Alpha plays no part, so
	// the constructor's (0, 0, 0, 1) leaves it off.
	bool use_specular = specular_map || Internal::is_not_black(specular);
	values["use_diffuse_map"] = (diffuse_map ? 1 : 0);
	values["use_specular"] = (use_specular ? 1 : 0);
	values["use_specular_map"] = (specular_map ? 1 : 0);
	// A shininess map counts only with specular: if the colour is black and there is no specular
	// map, this stays 0.
	values["use_shininess_map"] = (use_specular && shininess_map ? 1 : 0);
	values["use_normal_map"] = (normal_map ? 1 : 0);
	values["use_emission"] = (emission_map || Internal::is_not_black(emission) ? 1 : 0);
	values["use_emission_map"] = (emission_map ? 1 : 0);
	values["use_reflectivity"] = (!(reflectivity==0.0f) || reflectivity_map ? 1 : 0);
	values["use_reflectivity_map"] = (reflectivity_map ? 1 : 0);
}

const Tag* BasicMaterial::get_texture_tag_list() const
{
	return basic_texture_tags;
}

const Texture* BasicMaterial::get_texture(Tag tag) const
{
	const Texture* const maps[] = { diffuse_map, specular_map, shininess_map, normal_map, emission_map, reflectivity_map };
	for(unsigned i=0; basic_texture_tags[i]!=Tag(); ++i)
		if(basic_texture_tags[i]==tag)
			return maps[i];
	return nullptr;
}


BasicMaterial::Loader::Loader(BasicMaterial& m, DataFile::Collection* c):
	DerivedObjectLoader<BasicMaterial, Material::PropertyLoader<BasicMaterial>>(m, c)
{
	static ActionMap shared;
	set_actions(shared);
}

void BasicMaterial::Loader::init_actions()
{
	// Registers alpha_cutoff and sampler, which this loader would otherwise lack.
	Material::Loader::init_actions();
	// The last argument admits a fourth component, alpha; specular and emission take three only.
	add_property("diffuse", &BasicMaterial::set_diffuse, &BasicMaterial::set_diffuse_map, true);
	add_property("specular", &BasicMaterial::set_specular, &BasicMaterial::set_specular_map, false);
	add_texture("normal_map", &BasicMaterial::set_normal_map);
	add_property("emission", &BasicMaterial::set_emission, &BasicMaterial::set_emission_map, false);
	add_property("shininess", &BasicMaterial::set_shininess, &BasicMaterial::set_shininess_map);
	add_property("reflectivity", &BasicMaterial::set_reflectivity, &BasicMaterial::set_reflectivity_map);
}

} // namespace GL
} // namespace Qor
