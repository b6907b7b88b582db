/*
 * Keeps the parameters of a metal-rough surface and turns them into what a shader program needs.
 * The value setters store each parameter twice, in a member for the getters and in shader_data as
 * a uniform, while texture maps live in members alone and are handed out by get_texture. Which
 * maps are set decides the specialization values. The constructor takes the fresnel table from the
 * global resources, where the first request renders it.
 */
#include "gl/material/pbr_material.h"
#include <memory>
#include "datafile/collection_item_type.h"
#include "gl/framebuffer.h"
#include "gl/material/detail/is_not_black.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/texture_2d.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// get_texture uses the position in this list as the index into its own array of maps, so the two
// must change together and keep one order. The empty tag at the end stops its search loop.
const Tag pbr_texture_tags[] = { Tag("base_color_map"), Tag("normal_map"), Tag("metalness_map"),
	Tag("roughness_map"), Tag("occlusion_map"), Tag("emission_map"), Tag("fresnel_lookup"), Tag() };

const string& fresnel_lookup_name()
{
	static const string name = "_pbr_fresnel_lookup.tex";
	return name;
}

} // namespace

PbrMaterial::PbrMaterial():
	fresnel_lookup(get_or_create_fresnel_lookup()),
	fresnel_sampler(&Resources::get_global().get<Sampler>("_linear_clamp.samp"))
{
	// These go through the setters because the in-class defaults never reach shader_data. They
	// also replace the member default roughness of 0 by 0.5.
	set_base_color(Color(0.8f, 0.8f, 0.8f, 1.0f));
	set_tint(Color(1.0f, 1.0f, 1.0f, 1.0f));
	set_metalness(0.0f);
	set_roughness(0.5f);
	set_emission(Color(0.0f, 0.0f, 0.0f, 1.0f));
}

void PbrMaterial::set_base_color(const Color& c)
{
	base_color = c;
	shader_data.uniform(Tag("pbr_material.base_color"), c);
}

void PbrMaterial::set_tint(const Color& c)
{
	tint = c;
	shader_data.uniform(Tag("pbr_material.tint"), c);
}

void PbrMaterial::set_emission(const Color& c)
{
	emission = c;
	shader_data.uniform(Tag("pbr_material.emission"), c);
}

void PbrMaterial::set_metalness(float m)
{
	metalness = m;
	shader_data.uniform(Tag("pbr_material.metalness"), m);
}

void PbrMaterial::set_roughness(float r)
{
	roughness = r;
	shader_data.uniform(Tag("pbr_material.roughness"), r);
}

void PbrMaterial::get_program_setup(string& module, SpecValues& values) const
{
	module = "pbr_material.glsl";
	values["use_base_color_map"] = (base_color_map ? 1 : 0);
	values["use_normal_map"] = (normal_map ? 1 : 0);
	values["use_metalness_map"] = (metalness_map ? 1 : 0);
	values["use_roughness_map"] = (roughness_map ? 1 : 0);
	values["use_occlusion_map"] = (occlusion_map ? 1 : 0);
	// An emission map turns emission on even when the emission colour is black. With a colour and
	// no map the two values are 1 and 0, with a map 1 and 1.
	values["use_emission"] = (emission_map || Internal::is_not_black(emission) ? 1 : 0);
	values["use_emission_map"] = (emission_map ? 1 : 0);
}

const Tag* PbrMaterial::get_texture_tag_list() const
{
	return pbr_texture_tags;
}

const Texture* PbrMaterial::get_texture(Tag tag) const
{
	const Texture* const maps[] = { base_color_map, normal_map, metalness_map, roughness_map,
		occlusion_map, emission_map, fresnel_lookup };
	for(unsigned i=0; pbr_texture_tags[i]!=Tag(); ++i)
		if(pbr_texture_tags[i]==tag)
			return maps[i];
	return nullptr;
}

const Sampler* PbrMaterial::get_sampler(Tag tag) const
{
	// The shared table keeps the sampler fetched in the constructor; every other tag is answered
	// by the base class.
	if(tag==Tag("fresnel_lookup"))
		return fresnel_sampler;
	return Material::get_sampler(tag);
}

const Texture2D* PbrMaterial::get_or_create_fresnel_lookup()
{
	const string& name = fresnel_lookup_name();
	Resources& res = Resources::get_global();
	if(Texture2D* existing = res.find<Texture2D>(name))
		return existing;

	auto lookup = make_unique<Texture2D>();
	lookup->storage(RG8, 128, 128, 1);

	const Program& program = res.get<Program>("_pbr_fresnel_lookup.glsl.shader");
	ProgramData shdata;
	shdata.uniform("n_samples", 1024);
	shdata.uniform("roughness", 0.0f);
	Mesh& quad = res.get<Mesh>("_fullscreen_quad.mesh");

	{
		// The inner scope ends the renderer and the framebuffer before the texture changes hands.
		// shdata is declared outside it, so it outlives the renderer that was given its address.
		Framebuffer fbo(make_typed_attachment(COLOR_ATTACHMENT, RG8));
		fbo.attach(COLOR_ATTACHMENT, *lookup, 0);
		Renderer renderer;
		renderer.begin();
		renderer.set_framebuffer(&fbo);
		renderer.set_shader_program(&program, &shdata);
		quad.draw(renderer);
		renderer.end();
	}

	// Taken before the move, which leaves lookup null; from then on the resources own the texture.
	const Texture2D* result = lookup.get();
	res.add(name, move(lookup));
	return result;
}


PbrMaterial::Loader::Loader(PbrMaterial& m, DataFile::Collection* c):
	DerivedObjectLoader<PbrMaterial, Material::PropertyLoader<PbrMaterial>>(m, c)
{
	static ActionMap shared;
	set_actions(shared);
}

void PbrMaterial::Loader::init_actions()
{
	Material::Loader::init_actions();
	add_property("base_color", &PbrMaterial::set_base_color, &PbrMaterial::set_base_color_map, true);
	add_property("normal", &PbrMaterial::set_normal_map);
	add_property("metalness", &PbrMaterial::set_metalness, &PbrMaterial::set_metalness_map);
	add_property("roughness", &PbrMaterial::set_roughness, &PbrMaterial::set_roughness_map);
	add_property("occlusion", &PbrMaterial::set_occlusion_map);
	add_property("emission", &PbrMaterial::set_emission, &PbrMaterial::set_emission_map, false);
	// The tint has no texture map, hence the null pointer in place of a map setter.
	add_property("tint", &PbrMaterial::set_tint, nullptr, true);
}

} // namespace GL
} // namespace Qor
