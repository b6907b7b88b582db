/*
 * Describes an unlit surface to the render methods: its colour lives in the shader data, while the
 * texture and the vertex colour flag choose the program variant.
 */
#include "gl/material/unlit_material.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// The default Tag ends the list; get_texture compares against the first entry.
const Tag unlit_texture_tags[] = { Tag("color_tex"), Tag() };

} // namespace

UnlitMaterial::UnlitMaterial()
{
	// Goes through the setter so that the uniform exists even when no colour is loaded.
	set_color(Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void UnlitMaterial::set_color(const Color& c)
{
	color = c;
	shader_data.uniform(Tag("unlit_material.color"), c);
}

void UnlitMaterial::get_program_setup(string& module, SpecValues& values) const
{
	module = "unlit.glsl";
	values["use_texture"] = (texture ? 1 : 0);
	values["use_vertex_color"] = (vertex_color ? 1 : 0);
}

const Tag* UnlitMaterial::get_texture_tag_list() const
{
	return unlit_texture_tags;
}

const Texture* UnlitMaterial::get_texture(Tag tag) const
{
	return (tag==unlit_texture_tags[0] ? texture : nullptr);
}


UnlitMaterial::Loader::Loader(UnlitMaterial& m, DataFile::Collection* c):
	DerivedObjectLoader<UnlitMaterial, Material::PropertyLoader<UnlitMaterial>>(m, c)
{
	static ActionMap shared;
	set_actions(shared);
}

void UnlitMaterial::Loader::init_actions()
{
	// The actions common to materials are registered first, then the ones for this type.
	Material::Loader::init_actions();
	add_texture("texture", &UnlitMaterial::set_texture);
	add_property("color", &UnlitMaterial::set_color, nullptr, true);
	add("vertex_color", &UnlitMaterial::vertex_color);
}

} // namespace GL
} // namespace Qor
