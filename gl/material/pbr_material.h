#ifndef QOR_GL_MATERIAL_PBR_MATERIAL_H
#define QOR_GL_MATERIAL_PBR_MATERIAL_H

#include "gl/material/material.h"

namespace Qor {
namespace GL {

class Texture2D;

/**
The physically based material: base colour with tint, metalness, roughness,
occlusion and emission, each but the tint replaceable by a texture map, and
an optional normal map.  It is shaded with Cook-Torrance lighting and a
fresnel lookup table that every such material shares.
*/
class PbrMaterial: public Material
{
public:
	class Loader: public DataFile::DerivedObjectLoader<PbrMaterial, Material::PropertyLoader<PbrMaterial>>
	{
	public:
		Loader(PbrMaterial& material, DataFile::Collection& collection): Loader(material, &collection) { }
		/// Without a collection "sampler" and the "_map" keywords raise DataFile::no_collection.
		Loader(PbrMaterial& material, DataFile::Collection* collection);

	protected:
		void init_actions() override;
	};

private:
	Color base_color;
	const Texture* base_color_map = nullptr;
	const Texture* normal_map = nullptr;
	float metalness = 0.0f;
	const Texture* metalness_map = nullptr;
	float roughness = 0.0f;
	const Texture* roughness_map = nullptr;
	const Texture* occlusion_map = nullptr;
	Color tint;
	Color emission;
	const Texture* emission_map = nullptr;
	const Texture2D* fresnel_lookup = nullptr;
	const Sampler* fresnel_sampler = nullptr;

public:
	/// Needs the global resources and a current GL context: it may render the lookup.
	PbrMaterial();

	void set_base_color(const Color& c);
	const Color& get_base_color() const { return base_color; }
	void set_tint(const Color& c);
	const Color& get_tint() const { return tint; }
	void set_emission(const Color& c);
	const Color& get_emission() const { return emission; }
	void set_metalness(float m);
	float get_metalness() const { return metalness; }
	void set_roughness(float r);
	float get_roughness() const { return roughness; }

	void set_base_color_map(const Texture* t) { base_color_map = t; }
	void set_normal_map(const Texture* t) { normal_map = t; }
	void set_metalness_map(const Texture* t) { metalness_map = t; }
	void set_roughness_map(const Texture* t) { roughness_map = t; }
	void set_occlusion_map(const Texture* t) { occlusion_map = t; }
	void set_emission_map(const Texture* t) { emission_map = t; }

	void get_program_setup(std::string& module, SpecValues& values) const override;
	const Tag* get_texture_tag_list() const override;
	const Texture* get_texture(Tag tag) const override;
	const Sampler* get_sampler(Tag tag) const override;

	/** The shared scale-and-bias table of the specular term, "_pbr_fresnel_lookup.tex"
	of the global resources; rendered and stored there on first use. */
	static const Texture2D* get_or_create_fresnel_lookup();
};

} // namespace GL
} // namespace Qor

#endif
