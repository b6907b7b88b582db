#ifndef QOR_GL_MATERIAL_UNLIT_MATERIAL_H
#define QOR_GL_MATERIAL_UNLIT_MATERIAL_H

#include "gl/material/material.h"

namespace Qor {
namespace GL {

/// A flat colour, optionally times a texture and the vertex colours, without lighting.
class UnlitMaterial: public Material
{
public:
	class Loader: public DataFile::DerivedObjectLoader<UnlitMaterial, Material::PropertyLoader<UnlitMaterial>>
	{
	public:
		Loader(UnlitMaterial& material, DataFile::Collection& collection): Loader(material, &collection) { }
		/// Without a collection "texture" and "sampler" raise DataFile::no_collection.
		Loader(UnlitMaterial& material, DataFile::Collection* collection);

	protected:
		void init_actions() override;
	};

private:
	const Texture* texture = nullptr;
	Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
	bool vertex_color = false;

public:
	UnlitMaterial();

	void set_color(const Color& c);
	const Color& get_color() const { return color; }
	/// Changes the program: render methods ask again.
	void set_texture(const Texture* t) { texture = t; }
	/// Changes the program: render methods ask again.
	void set_vertex_color(bool v) { vertex_color = v; }
	bool get_vertex_color() const { return vertex_color; }

	void get_program_setup(std::string& module, SpecValues& values) const override;
	const Tag* get_texture_tag_list() const override;
	const Texture* get_texture(Tag tag) const override;
};

} // namespace GL
} // namespace Qor

#endif
